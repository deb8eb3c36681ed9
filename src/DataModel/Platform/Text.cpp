/*
 * Works on text with no locale and no state kept between calls. Case folding goes through
 * `lowered`, both UTF conversions through `transcode`, and replacement in place through
 * `replaceAll`. Results are new strings, except that `stripScopePrefix` returns a view into its
 * argument, which must outlive it.
 */
#include <DataModel/Platform/Text.h>

#include <boost/locale/utf.hpp>

#include <algorithm>
#include <iterator>

namespace VandoralDataModel {
namespace {

// The bytes of a multibyte UTF-8 character lie outside A to Z, so they pass unchanged.
char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

template <class To, class From>
std::basic_string<To> transcode(std::basic_string_view<From> text) {
    namespace utf = boost::locale::utf;
    constexpr utf::code_point kReplacement = 0xFFFD;

    text = text.substr(0, text.find(From{}));
    std::basic_string<To> result;
    for (auto position = text.begin(); position != text.end();) {
        const auto start = position;
        // The bytes C3 41 fail only after both are read; resuming at `start + 1` gives U+FFFD,
        // then "A".
        utf::code_point point = utf::utf_traits<From>::decode(position, text.end());
        if (point == utf::illegal || point == utf::incomplete) {
            // The decoder has also consumed the unit that broke the sequence, which may begin a sound one.
            position = start + 1;
            point = kReplacement;
        }
        utf::utf_traits<To>::encode(point, std::back_inserter(result));
    }
    return result;
}

}  // namespace

std::string toLowerCase(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), lowered);
    return result;
}

std::string toLowerCase(const char* text) {
    // Without the explicit view this overload would call itself endlessly.
    return text == nullptr ? std::string() : toLowerCase(std::string_view(text));
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // Passing both ends makes texts of different lengths unequal instead of reading past the
    // shorter.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) { return lowered(x) == lowered(y); });
}

bool startsWith(std::string_view text, std::string_view prefix) { return !prefix.empty() && text.starts_with(prefix); }

bool endsWith(std::string_view text, std::string_view suffix) { return !suffix.empty() && text.ends_with(suffix); }

std::string replaceAll(std::string_view text, std::string_view search, std::string_view replacement) {
    std::string result;
    // An empty search would be found at 0 forever, with nothing removed.
    if (search.empty()) return result;
    // Matches never overlap: "aa" to "b" turns "aaa" into "ba".
    for (auto found = text.find(search); found != std::string_view::npos; found = text.find(search)) {
        result.append(text.substr(0, found)).append(replacement);
        text.remove_prefix(found + search.size());
    }
    return result.append(text);
}

void replaceAllInPlace(std::string& text, std::string_view search, std::string_view replacement) {
    if (search.empty() || search == replacement) return;
    // The result is complete before `text` changes, so both views may point into it.
    text = replaceAll(text, search, replacement);
}

std::string_view stripScopePrefix(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) return text;
    text.remove_prefix(colon);
    // Only the first colon counts: "a:b::c" gives ":b::c".
    return text.starts_with("::") ? text.substr(2) : text;
}

std::wstring utf8ToWide(std::string_view text) { return transcode<wchar_t>(text); }

std::string wideToUtf8(std::wstring_view text) { return transcode<char>(text); }

}  // namespace VandoralDataModel
