#pragma once

#include <DataModel/Platform/Files.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

// The turns that processes and threads take at one folder, and the syncs of the folder as a whole. The lock is the
// system's advisory lock on the folder itself, so that it goes with the process, however that ends. The one file ever
// made is the queue's, in the folder, while a lock waits in it; the one that waited takes it away as it stops waiting,
// with its turn or without, and one that was killed leaves it until the next save. A failure to lock changes nothing
// else in the folder.

namespace VandoralDataModel {

/// What the system is asked to do to a folder as a whole: wait for other processes that save into it, and put on the
/// disk what has been done in it. Held open until this is destroyed.
class OpenFolder {
public:
    enum class Lock { Shared, Exclusive };

    /// Where a lock that has to wait queues, an exclusive one at once and a shared one after a moment, so that those
    /// that come later wait for it in turn. It is there while someone waits; one that was killed as it waited leaves it
    /// until the next save of the folder, and one that stopped as it waited until those behind it take it away. No load
    /// or save takes it for a part of the project.
    static constexpr const char* kQueueFileName = "save.vandoral-lock";

    /// Opening needs no right to write the folder.
    explicit OpenFolder(std::string_view path);
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    ~OpenFolder();

    /// The reason for a failure to lock that says that another process kept the folder.
    static std::error_code busy();

    /// The reason for a failure to lock exclusively a folder that this thread holds shared already, through another
    /// opening, as a load does while it reads. It comes at once: waiting would never end.
    static std::error_code heldForReadingHere();

    /// Whether a failure to lock was for one of those two reasons: someone else has the folder now.
    static bool isKeptByAnother(const std::error_code& reason) {
        return reason == busy() || reason == heldForReadingHere();
    }

    /// Takes the system's advisory lock on the folder itself, in the place of the one held, waiting at most `wait` for
    /// other processes, and other threads of this one, to let it go: any number may share it, one alone may hold it
    /// exclusively. It needs no file and goes with the process, however that ends. Fails with `busy()` after the wait;
    /// where the file system has no such locks, succeeds without one.
    ///
    /// Holders take turns: an exclusive lock that has to wait for shared ones keeps new ones from starting, through
    /// the lock of the file `kQueueFileName` in the folder, so it waits only for those that hold it now; a shared lock
    /// waits for the exclusive one that is held and the one that is waiting, and one that has waited for a moment keeps
    /// later exclusive ones out in the same way. Where that file cannot be made, as in
    /// a folder that cannot be written, the lock is waited for without it. A waiting one that leaves the folder free
    /// for longer than one that runs would, as a process stopped in a debugger does, is passed by shared locks and
    /// exclusive ones alike; and after the wait a shared lock takes a free folder whatever is queued.
    FileResult lock(Lock kind, std::chrono::milliseconds wait);

    /// Whether a lock is held. Where the same thread holds one on the folder already, through another opening, that one
    /// serves, if it is of the kind asked for or exclusive. Another thread's does not: it is waited for as another
    /// process's is.
    bool isLocked() const { return isLocked_; }

    /// Whether a lock was ever refused with `busy()`.
    bool gaveUpWaiting() const { return gaveUpWaiting_; }

    /// The folder's entries, by `entriesStampOf`, as they were when a lock was last refused: whoever reads the folder
    /// without one can tell by them whether it changed meanwhile.
    const std::optional<std::uint64_t>& entriesWhenRefused() const { return entriesWhenRefused_; }

    void unlock();

    /// Removes the file of the queue where no one waits in it any more. For one who holds the lock exclusively.
    void removeLeftQueue() const;

    /// Waits until the folder's own entries, the names in it, are on the disk.
    FileResult syncEntries() const;

    /// Waits until all that has been written to the folder's file system is on the disk, entries and contents alike.
    FileResult syncFileSystem() const;

    /// Who holds a lock: one folder, in one thread.
    struct Holder {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::thread::id thread;

        auto operator<=>(const Holder&) const = default;
    };

private:
    FileResult waitForLock(Lock kind, std::chrono::steady_clock::time_point deadline);

    std::string path_;
    int descriptor_ = -1;
    std::error_code openingFailure_;  ///< The system's reason, where the folder could not be opened.
    Holder holder_;
    bool isLocked_ = false;
    bool gaveUpWaiting_ = false;
    std::optional<std::uint64_t> entriesWhenRefused_;
};

}  // namespace VandoralDataModel
