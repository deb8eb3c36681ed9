#pragma once

#include <gtest/gtest.h>

#include <locale>
#include <optional>
#include <stdexcept>

// Locales that a host may make its own, with another decimal mark than JSON's.

namespace Support {

// A decimal comma, and a point that groups thousands.
inline constexpr const char* kDecimalComma = "de_DE.UTF-8";
// A decimal mark that is not a byte of ASCII: U+066B, two bytes in UTF-8.
inline constexpr const char* kArabicDecimalMark = "ps_AF.UTF-8";

inline constexpr const char* kHostLocales[] = {kDecimalComma, kArabicDecimalMark};

/// A machine without the locale fails the test, rather than skipping it: `./dev test` installs both, and a test that
/// passes for want of its locale protects nothing.
inline std::optional<std::locale> localeNamed(const char* name) {
    try {
        return std::locale(name);
    } catch (const std::runtime_error&) {
        ADD_FAILURE() << "This machine lacks the locale " << name
                      << ", which this test needs; `./dev test` installs it (on Debian, from the package locales).";
        return std::nullopt;
    }
}

}  // namespace Support
