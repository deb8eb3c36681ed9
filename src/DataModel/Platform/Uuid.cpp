#include <DataModel/Platform/Uuid.h>

#include <boost/uuid/random_generator.hpp>

#include <pthread.h>
#include <optional>
#include <string_view>

namespace VandoralDataModel {
namespace {

// Every object that a load creates asks for an id, so the system is asked only for a seed.
thread_local std::optional<boost::uuids::basic_random_generator<boost::mt19937_64>> generator;

/// Several times faster than the conversion that Boost has.
std::string textOf(const boost::uuids::uuid& uuid) {
    constexpr std::string_view kHexDigits = "0123456789abcdef";
    constexpr std::size_t kPlaces[] = {0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};
    std::string text = "00000000-0000-0000-0000-000000000000";
    for (std::size_t i = 0; i < uuid.size(); ++i) {
        text[kPlaces[i]] = kHexDigits[uuid.data[i] / 16];
        text[kPlaces[i] + 1] = kHexDigits[uuid.data[i] % 16];
    }
    return text;
}

}  // namespace

std::string newUniqueId() {
    // A forked process would otherwise go on with the very ids of its parent.
    [[maybe_unused]] static const int reseedAfterFork = ::pthread_atfork(nullptr, nullptr, [] { generator.reset(); });
    try {
        if (!generator) generator.emplace();
        return textOf((*generator)());
    } catch (const boost::uuids::entropy_error&) {
        return {};
    }
}

}  // namespace VandoralDataModel
