#include <DataModel/Core/CaughtFailure.h>

#include <exception>
#include <new>
#include <stdexcept>
#include <system_error>

namespace VandoralDataModel {

std::string reasonOfCaughtException() {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return std::make_error_code(std::errc::not_enough_memory).message();
    } catch (const std::length_error&) {
        // What would have to be held is larger than any block the process can have.
        return std::make_error_code(std::errc::not_enough_memory).message();
    } catch (const std::exception& exception) {
        return exception.what();
    } catch (...) {
        return "an unknown exception";
    }
}

}  // namespace VandoralDataModel
