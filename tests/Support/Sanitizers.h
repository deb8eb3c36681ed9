#pragma once

#include <cstddef>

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

/// The stack of the smallest threads that hosts give the library: 64 KiB. Under the sanitizers each call takes several
/// times the stack that it takes without them (four times 64 KiB were too few for a load at the deepest nesting that is
/// taken in), so there a test gives such a thread eight times as much; it shows that nothing goes deeper without bound,
/// not that 64 KiB suffice.
inline constexpr std::size_t kSmallThreadStack = std::size_t{64} * 1024 * (kHasSanitizers ? 8 : 1);

}  // namespace Support
