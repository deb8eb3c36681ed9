#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace VandoralDataModel {

/// A moment in UTC. One that is unset when its object is saved becomes the time of that save.
struct DateTime {
    std::int32_t second = -1;
    std::int32_t minute = -1;
    std::int32_t hour = -1;
    std::int32_t day = -1;
    std::int32_t month = -1;  ///< From 1 to 12.
    std::int32_t year = -1;   ///< In full, as 2024.

    static DateTime now();

    /// Reads "2024-03-05T07:08:09Z" as far as it matches. The fields after that are 0; without even a year it is unset.
    static DateTime fromText(std::string_view text);

    std::string toText() const;
    bool isUnset() const;

    bool operator==(const DateTime&) const = default;
};

}  // namespace VandoralDataModel
