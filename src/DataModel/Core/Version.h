#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace VandoralDataModel {

/// The version of a stored object. By default, that of this library.
struct Version {
    std::int32_t major = 14;
    std::int32_t minor = 160;
    std::int32_t patch = 5;
    std::string text = "14.160.5";

    /// Both go by the numbers alone.
    bool operator==(const Version& other) const;
    bool isHigherThan(const Version& other) const;
};

Version libraryVersion();

/// Sets the numbers of `version` from "major.minor.patch", or all to -1 and is false. Its text is left alone.
bool parseVersion(Version& version, std::string_view text);

}  // namespace VandoralDataModel
