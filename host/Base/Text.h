#pragma once

#include <string>
#include <string_view>

namespace Pl {

/// Wide text to UTF-8 and back, whatever the locale. What is not Unicode is left out.
std::string ToHString(std::wstring_view text);
std::wstring ToIString(std::string_view text);

namespace Base64 {

/// The standard alphabet, padded, on one line.
std::string toBase64(std::string_view bytes);

/// Empty for a text that is not Base64.
std::string fromBase64(std::string_view text);

}  // namespace Base64
}  // namespace Pl
