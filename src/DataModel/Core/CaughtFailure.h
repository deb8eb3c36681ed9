#pragma once

#include <string>

// What a public call does with an exception that would otherwise leave it, and end a host that does not catch it: it
// becomes a failure with a message.

namespace VandoralDataModel {

/// Why the exception being handled stopped the work, as the end of a message: the system's text for a lack of memory,
/// or else what the exception says. Only to be called within a handler.
std::string reasonOfCaughtException();

/// Memory that the process holds back from its start, so that a failure for a lack of memory can still be reported:
/// `releaseReserve` gives it up, and `restoreReserve` takes it again if it can.
void releaseReserve() noexcept;
void restoreReserve() noexcept;

/// Runs `report`, and again with the reserve given up should that throw; gives up without a word should it throw once
/// more: memory may still be short.
template <class Report>
void reportIfPossible(Report report) noexcept {
    try {
        report();
        return;
    } catch (...) {  // NOLINT(bugprone-empty-catch): tried again below
    }
    releaseReserve();
    try {
        report();
    } catch (...) {  // NOLINT(bugprone-empty-catch)
    }
    restoreReserve();
}

}  // namespace VandoralDataModel
