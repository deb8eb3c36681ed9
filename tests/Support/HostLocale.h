#pragma once

#include <Support/Child.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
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

/// Runs `work` in a process of its own under each of those locales, made the process's global one; each must succeed.
inline void runUnderEachHostLocale(const std::function<bool()>& work) {
    for (const char* name : kHostLocales) {
        SCOPED_TRACE(name);
        const std::optional<std::locale> host = localeNamed(name);
        if (!host) continue;
        runInChild(
            [&] {
                std::locale::global(*host);
                return work();
            },
            std::chrono::seconds(60));
    }
}

}  // namespace Support
