/*
 * Compares versions by their three numbers and reads those numbers from text, one dotted piece at
 * a time from the front.
 */
#include <DataModel/Core/Version.h>

#include <DataModel/Core/NumberText.h>

#include <algorithm>
#include <tuple>

namespace VandoralDataModel {
namespace {

// The first difference decides: 14.160.5 is higher than 14.99.9, as 160 exceeds 99.
auto numbers(const Version& version) { return std::tie(version.major, version.minor, version.patch); }

/// Takes one piece and its dot off `text`. What follows the digits within the piece is ignored.
bool takePiece(std::string_view& text, std::int32_t& number) {
    std::string_view piece = text.substr(0, text.find('.'));
    // A last piece has no dot after it, so the count is capped at what is left.
    text.remove_prefix(std::min(piece.size() + 1, text.size()));
    return takeInteger(piece, number);
}

}  // namespace

bool Version::operator==(const Version& other) const { return numbers(*this) == numbers(other); }

bool Version::isHigherThan(const Version& other) const { return numbers(*this) > numbers(other); }

Version libraryVersion() { return {}; }

bool parseVersion(Version& version, std::string_view text) {
    if (takePiece(text, version.major) && takePiece(text, version.minor) && takePiece(text, version.patch) &&
        text.empty()) {
        return true;
    }
    // Earlier numbers may already be set when a later piece fails, so all three are overwritten.
    version.major = version.minor = version.patch = -1;
    return false;
}

}  // namespace VandoralDataModel
