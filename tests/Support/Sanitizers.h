#pragma once

// Whether the address sanitizer is built in. It reserves far more address space than a limit on it would leave, and its
// checks open files of their own, which a test that takes the process's files away has to leave it.

namespace Support {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kHasSanitizers = true;
#elif defined(__has_feature)
inline constexpr bool kHasSanitizers = __has_feature(address_sanitizer);
#else
inline constexpr bool kHasSanitizers = false;
#endif

}  // namespace Support
