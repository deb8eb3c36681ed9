#include <DataModel/Platform/Uuid.h>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <pthread.h>
#include <optional>

namespace VandoralDataModel {
namespace {

// Every object that a load creates asks for an id, so the system is asked only for a seed.
thread_local std::optional<boost::uuids::random_generator_mt19937> generator;

}  // namespace

std::string newUniqueId() {
    // A forked process would otherwise go on with the very ids of its parent.
    [[maybe_unused]] static const int reseedAfterFork = ::pthread_atfork(nullptr, nullptr, [] { generator.reset(); });
    try {
        if (!generator) generator.emplace();
        return boost::uuids::to_string((*generator)());
    } catch (const boost::uuids::entropy_error&) {
        return {};
    }
}

}  // namespace VandoralDataModel
