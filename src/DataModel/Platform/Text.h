#pragma once

#include <string>
#include <string_view>

namespace VandoralDataModel {

/// Changes the ASCII capitals only, whatever the locale. A null pointer counts as the empty text.
std::string toLowerCase(std::string_view text);
std::string toLowerCase(const char* text);

/// Whether `toLowerCase` would make the two texts the same.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

/// False for an empty affix.
bool startsWith(std::string_view text, std::string_view prefix);
bool endsWith(std::string_view text, std::string_view suffix);

/// Replaces from left to right and never looks into a replacement. An empty `search` gives the empty text.
std::string replaceAll(std::string_view text, std::string_view search, std::string_view replacement);

/// The same, but an empty `search` leaves the text as it is.
void replaceAllInPlace(std::string& text, std::string_view search, std::string_view replacement);

/// What follows the first colon if a second one follows it directly ("LoadType::Force" gives "Force"), else the text
/// from that colon on. A text without a colon is given back whole.
std::string_view stripScopePrefix(std::string_view text);

/// Both stop at the first zero character and put U+FFFD in the place of what is not Unicode.
std::wstring utf8ToWide(std::string_view text);
std::string wideToUtf8(std::wstring_view text);

}  // namespace VandoralDataModel
