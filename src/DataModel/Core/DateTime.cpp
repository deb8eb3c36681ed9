/*
 * Converts between the system clock, six separate integer fields and ISO-style text in UTC. A
 * field of -1 means unset, while 0 stands for a part that the text did not give, so a shortened
 * text still yields a set moment.
 */
#include <DataModel/Core/DateTime.h>

#include <DataModel/Core/NumberText.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>

namespace VandoralDataModel {

DateTime DateTime::now() {
    namespace chrono = std::chrono;
    const auto moment = chrono::floor<chrono::seconds>(chrono::system_clock::now());
    // Rounding down to the day leaves a remainder from 0 to 86399 seconds, which splits into hour,
    // minute and second.
    const auto midnight = chrono::floor<chrono::days>(moment);
    const chrono::year_month_day date(midnight);
    const chrono::hh_mm_ss<chrono::seconds> time(moment - midnight);
    return {.second = static_cast<std::int32_t>(time.seconds().count()),
            .minute = static_cast<std::int32_t>(time.minutes().count()),
            .hour = static_cast<std::int32_t>(time.hours().count()),
            .day = static_cast<std::int32_t>(static_cast<unsigned>(date.day())),
            .month = static_cast<std::int32_t>(static_cast<unsigned>(date.month())),
            .year = static_cast<std::int32_t>(date.year())};
}

DateTime DateTime::fromText(std::string_view text) {
    DateTime result{0, 0, 0, 0, 0, 0};
    if (!takeInteger(text, result.year)) return {};

    // The separators must come in this order, and the first mismatch ends the reading: "2024-03"
    // gives year 2024 and month 3 and leaves the rest 0.
    const std::pair<char, std::int32_t*> fields[] = {
        {'-', &result.month}, {'-', &result.day}, {'T', &result.hour}, {':', &result.minute}, {':', &result.second}};
    for (const auto& [separator, field] : fields) {
        if (!text.starts_with(separator)) break;
        text.remove_prefix(1);
        if (!takeInteger(text, *field)) break;
    }
    return result;
}

std::string DateTime::toText() const {
    // Six fields of at most 11 characters, six separators and the final zero make 73, so no value
    // is cut off.
    std::array<char, 80> text{};
    std::snprintf(text.data(), text.size(), "%04d-%02d-%02dT%02d:%02d:%02dZ", year, month, day, hour, minute, second);
    return text.data();
}

bool DateTime::isUnset() const { return std::min({second, minute, hour, day, month, year}) < 0; }

}  // namespace VandoralDataModel
