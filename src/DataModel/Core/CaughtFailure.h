#pragma once

#include <string>

// What a public call does with an exception that would otherwise leave it, and end a host that does not catch it: it
// becomes a failure with a message.

namespace VandoralDataModel {

/// Why the exception being handled stopped the work, as the end of a message: the system's text for a lack of memory,
/// or else what the exception says. Only to be called within a handler.
std::string reasonOfCaughtException();

/// Runs `report`, and gives up without a word should that throw as well: memory may still be short.
template <class Report>
void reportIfPossible(Report report) noexcept {
    try {
        report();
    } catch (...) {  // NOLINT(bugprone-empty-catch)
    }
}

}  // namespace VandoralDataModel
