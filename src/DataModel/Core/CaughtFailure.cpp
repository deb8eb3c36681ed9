#include <DataModel/Core/CaughtFailure.h>

#include <atomic>
#include <cstdlib>
#include <exception>
#include <new>
#include <stdexcept>
#include <system_error>

namespace VandoralDataModel {
namespace {

/// Enough for a few messages that name a file.
constexpr std::size_t kReserveSize = std::size_t{64} << 10;

std::atomic<void*> reserve{std::malloc(kReserveSize)};  // NOLINT(cppcoreguidelines-no-malloc)

}  // namespace

void releaseReserve() noexcept {
    std::free(reserve.exchange(nullptr));  // NOLINT(cppcoreguidelines-no-malloc)
}

void restoreReserve() noexcept {
    if (reserve.load() != nullptr) return;
    void* taken = std::malloc(kReserveSize);  // NOLINT(cppcoreguidelines-no-malloc)
    void* none = nullptr;
    if (!reserve.compare_exchange_strong(none, taken)) std::free(taken);  // NOLINT(cppcoreguidelines-no-malloc)
}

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
