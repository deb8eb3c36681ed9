#include <DataModel/Platform/FolderLock.h>

#include <DataModel/Platform/FileInternals.h>
#include <DataModel/Platform/Paths.h>
#include <DataModel/Platform/Stamps.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <utility>

namespace VandoralDataModel {
namespace {

/// The folders that this process holds locked, by device, inode and thread. The system's lock belongs to one opening
/// of a folder; another opening in the same thread, as by a load within a save, would wait for it in vain. Threads
/// that use separate folders share the table, so it has a mutex of its own.
struct HeldLock {
    OpenFolder::Lock kind;
    const OpenFolder* owner;  ///< The opening that holds the system's lock.
    int holders;
};
struct HeldLocks {
    std::mutex mutex;
    std::map<OpenFolder::Holder, HeldLock> locks;
};
HeldLocks& heldLocks() {
    static HeldLocks held;
    return held;
}

using Deadline = std::chrono::steady_clock::time_point;

/// Waits for ever longer between the tries of something that the system offers no wait with a time limit for.
class Pauses {
public:
    void next() {
        std::this_thread::sleep_for(pause_);
        pause_ = std::min(pause_ * 2, kLongest);
    }

    /// Longer than any holder that is running waits between its tries.
    static constexpr auto kLongest = std::chrono::milliseconds(20);

private:
    std::chrono::milliseconds pause_{1};
};

/// The lock is tried again and again, ever less often, until `deadline`. False after the deadline; true as well where
/// the file system has no such locks, which is as good as it gets there.
bool pollLock(int descriptor, int operation, Deadline deadline) {
    Pauses pauses;
    while (::flock(descriptor, operation | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        pauses.next();
    }
    return true;
}

/// Whether the opening `descriptor` could take the lock `operation` at once. It holds none afterwards.
bool couldLock(int descriptor, int operation) {
    if (::flock(descriptor, operation | LOCK_NB) != 0) return errno != EWOULDBLOCK && errno != EINTR;
    ::flock(descriptor, LOCK_UN);
    return true;
}

bool isSameNode(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

/// How long one that waits in the queue may leave the folder free before those behind it take it for one that has
/// stopped, as a process in a debugger does, and go past it. One that runs takes a free folder within a pause of its
/// own.
constexpr auto kStoppedInQueue = std::chrono::seconds(1);

/// How long a shared lock waits for the folder before it takes a place in the queue, where exclusive ones that come
/// later wait behind it: saves one after the other would otherwise keep it out for good.
constexpr auto kSharedPatience = std::chrono::milliseconds(100);

/// Tells a queue that moves from one that has stopped: the folder has been seen free, at tries that followed one
/// another, for longer than one that waits in the queue and runs would leave it so.
class QueueWatch {
public:
    explicit QueueWatch(int folderDescriptor) : folder_(folderDescriptor) {}

    bool hasStopped() {
        const auto now = std::chrono::steady_clock::now();
        const bool isFree = couldLock(folder_, LOCK_EX);
        if (isFree && wasFree_) freeFor_ += now - lastLook_;
        wasFree_ = isFree;
        lastLook_ = now;
        return freeFor_ >= kStoppedInQueue;
    }

private:
    int folder_;
    bool wasFree_ = false;
    std::chrono::steady_clock::time_point lastLook_;
    std::chrono::steady_clock::duration freeFor_{};
};

/// The place of a lock in the queue of a folder: the exclusive lock of the queue's file. Shared locks that come later
/// pass through that file's lock, and exclusive ones queue behind it, while those held already run to their end.
class QueuePlace {
public:
    QueuePlace() = default;
    QueuePlace(const QueuePlace&) = delete;
    QueuePlace& operator=(const QueuePlace&) = delete;
    ~QueuePlace() { leave(); }

    enum class Outcome {
        InPlace,  ///< First in the queue.
        NoQueue,  ///< The file cannot be made, as in a folder that cannot be written; the caller waits without one.
        TooLate,  ///< The deadline passed.
    };

    bool isInPlace() const { return descriptor_ >= 0; }

    /// Waits for those queued before, watching the folder's lock through `folderDescriptor`, which holds none.
    Outcome join(const std::string& folder, int folderDescriptor, Deadline deadline) {
        path_ = joinPath(folder, OpenFolder::kQueueFileName);
        const std::string path = nativePath(path_);
        for (;;) {
            descriptor_ = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, kNewFileMode);
            struct stat opened {};
            if (descriptor_ < 0 || ::fstat(descriptor_, &opened) != 0 || !S_ISREG(opened.st_mode)) {
                if (descriptor_ >= 0) ::close(std::exchange(descriptor_, -1));
                return Outcome::NoQueue;
            }
            const std::optional<Outcome> waited = waitForPlace(folderDescriptor, deadline);
            if (waited != Outcome::InPlace) {
                // The file is another's place in the queue, or was, until it was taken away from one that stopped.
                ::close(std::exchange(descriptor_, -1));
                if (waited) return *waited;
                continue;
            }
            // The one before took the file away as it left: a lock on it keeps no one out any more.
            struct stat named {};
            if (::lstat(path.c_str(), &named) == 0 && isSameNode(opened, named)) return Outcome::InPlace;
            ::close(std::exchange(descriptor_, -1));
        }
    }

    /// Lets those queued behind go on: the name goes first, so that none that come later take the file for a queue.
    void leave() {
        if (descriptor_ < 0) return;
        removeIfStill(path_, descriptor_);
        ::close(std::exchange(descriptor_, -1));
    }

    /// Whether someone waits in the queue of `folder`. Uncontended, as nearly always, there is no file to look at.
    static bool isTaken(const std::string& folder) {
        const int descriptor = openExisting(folder);
        if (descriptor < 0) return false;
        const bool isTaken = !couldLock(descriptor, LOCK_SH);
        ::close(descriptor);
        return isTaken;
    }

    enum class Passage {
        Passed,   ///< No one is queued, or the one who was has gone.
        Stopped,  ///< The one queued leaves the folder free for longer than one that runs would.
        TooLate,  ///< The deadline passed.
    };

    /// Waits for the one queued in `folder`, if any, watching the folder's lock through `folderDescriptor`, which
    /// holds none.
    static Passage passBehind(const std::string& folder, int folderDescriptor, Deadline deadline) {
        const int descriptor = openExisting(folder);
        if (descriptor < 0) return Passage::Passed;
        QueueWatch watch(folderDescriptor);
        Pauses pauses;
        Passage passage = Passage::Passed;
        while (::flock(descriptor, LOCK_SH | LOCK_NB) != 0 && (errno == EWOULDBLOCK || errno == EINTR)) {
            if (watch.hasStopped()) {
                removeIfStill(joinPath(folder, OpenFolder::kQueueFileName), descriptor);
                passage = Passage::Stopped;
                break;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                passage = Passage::TooLate;
                break;
            }
            pauses.next();
        }
        ::close(descriptor);
        return passage;
    }

    /// Removes the file of the queue of `folder` if no one waits in it: a process that was killed while it waited
    /// left it.
    static void removeIfLeft(const std::string& folder) {
        QueuePlace left;
        left.path_ = joinPath(folder, OpenFolder::kQueueFileName);
        left.descriptor_ = openExisting(folder);
        if (left.descriptor_ >= 0 && ::flock(left.descriptor_, LOCK_EX | LOCK_NB) != 0) {
            ::close(std::exchange(left.descriptor_, -1));
        }
    }

private:
    /// The queue's file, if it is there and a regular file; what else has the name is no queue.
    static int openExisting(const std::string& folder) {
        const std::string path = nativePath(joinPath(folder, OpenFolder::kQueueFileName));
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        struct stat status {};
        if (descriptor < 0 || (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode))) return descriptor;
        ::close(descriptor);
        return -1;
    }

    /// Nothing where the one queued before has stopped: its file is taken away, so that none wait for it any more,
    /// and the queue begins anew.
    std::optional<Outcome> waitForPlace(int folderDescriptor, Deadline deadline) const {
        QueueWatch watch(folderDescriptor);
        Pauses pauses;
        for (;;) {
            if (::flock(descriptor_, LOCK_EX | LOCK_NB) == 0) return Outcome::InPlace;
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK) return Outcome::InPlace;
            if (watch.hasStopped()) {
                removeIfStill(path_, descriptor_);
                return std::nullopt;
            }
            if (std::chrono::steady_clock::now() >= deadline) return Outcome::TooLate;
            pauses.next();
        }
    }

    /// Removes the file at `path` if it is the one open as `descriptor`, and not one that has taken its name since.
    static void removeIfStill(const std::string& path, int descriptor) {
        struct stat opened {};
        struct stat named {};
        const std::string native = nativePath(path);
        if (::fstat(descriptor, &opened) == 0 && ::lstat(native.c_str(), &named) == 0 && isSameNode(opened, named)) {
            ::unlink(native.c_str());
        }
    }

    std::string path_;
    int descriptor_ = -1;
};

}  // namespace

void OpenFolder::removeLeftQueue() const {
    if (isLocked_) QueuePlace::removeIfLeft(path_);
}

OpenFolder::OpenFolder(std::string_view path)
    : path_(path), descriptor_(::open(nativePath(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (descriptor_ < 0) openingFailure_ = lastError();
    struct stat status {};
    if (descriptor_ >= 0 && ::fstat(descriptor_, &status) == 0) {
        holder_.device = status.st_dev;
        holder_.inode = status.st_ino;
    }
}

OpenFolder::~OpenFolder() {
    unlock();
    // Closing lets the system's lock go.
    if (descriptor_ >= 0) ::close(descriptor_);
}

std::error_code OpenFolder::busy() { return {static_cast<int>(FileError::Busy), fileErrors()}; }

std::error_code OpenFolder::heldForReadingHere() {
    return {static_cast<int>(FileError::HeldForReadingHere), fileErrors()};
}

void OpenFolder::unlock() {
    if (!isLocked_) return;
    isLocked_ = false;
    HeldLocks& held = heldLocks();
    const std::lock_guard guard(held.mutex);
    const auto found = held.locks.find(holder_);
    if (found == held.locks.end()) return;
    if (found->second.owner == this) {
        ::flock(descriptor_, LOCK_UN);
        held.locks.erase(found);
    } else if (--found->second.holders == 0) {
        held.locks.erase(found);
    }
}

FileResult OpenFolder::lock(Lock kind, std::chrono::milliseconds wait) {
    if (descriptor_ < 0) return {path_, openingFailure_};
    holder_.thread = std::this_thread::get_id();
    {
        HeldLocks& held = heldLocks();
        const std::lock_guard guard(held.mutex);
        const auto found = held.locks.find(holder_);
        if (found != held.locks.end()) {
            HeldLock& lock = found->second;
            // Within what this thread holds already; but a lock that others share cannot be made exclusive here.
            const bool isCovered = lock.kind == Lock::Exclusive || kind == Lock::Shared;
            const bool isSoleOwner = lock.owner == this && lock.holders == 1;
            if (!isCovered && !isSoleOwner) return {path_, heldForReadingHere()};
            if (isCovered) {
                if (!isLocked_) ++lock.holders;
                isLocked_ = true;
                return {};
            }
        }
    }

    if (FileResult waited = waitForLock(kind, std::chrono::steady_clock::now() + wait); !waited) {
        // A lock that was to be made exclusive may be gone.
        unlock();
        entriesWhenRefused_ = entriesStampOf(path_);
        return waited;
    }
    HeldLocks& held = heldLocks();
    const std::lock_guard guard(held.mutex);
    held.locks[holder_] = {kind, this, 1};
    isLocked_ = true;
    return {};
}

FileResult OpenFolder::waitForLock(Lock kind, std::chrono::steady_clock::time_point deadline) {
    const auto refuse = [&] {
        gaveUpWaiting_ = true;
        return FileResult{path_, busy()};
    };
    const auto queue = [&](QueuePlace& place) {
        return place.join(path_, descriptor_, deadline) == QueuePlace::Outcome::TooLate;
    };
    const int operation = kind == Lock::Shared ? LOCK_SH : LOCK_EX;
    QueuePlace place;
    // Whoever waits in the queue goes first. A shared lock would be granted beside others at once, so it passes behind
    // the one queued; past one that has stopped, or once the wait is over, it goes for the folder itself, which no one
    // may hold. An exclusive one queues behind it.
    if (kind == Lock::Shared) {
        if (QueuePlace::passBehind(path_, descriptor_, deadline) == QueuePlace::Passage::TooLate &&
            ::flock(descriptor_, LOCK_SH | LOCK_NB) != 0) {
            return refuse();
        }
    } else if (QueuePlace::isTaken(path_) && queue(place)) {
        return refuse();
    }
    // Uncontended, as nearly always, a lock touches nothing but the folder.
    if (::flock(descriptor_, operation | LOCK_NB) == 0 || (errno != EWOULDBLOCK && errno != EINTR)) return {};
    // An exclusive lock keeps new ones from starting while it waits, so that it waits only for those held now. A shared
    // one does so once it has waited for a while.
    if (!place.isInPlace()) {
        const Deadline patience = std::min(deadline, std::chrono::steady_clock::now() + kSharedPatience);
        if (kind == Lock::Shared && pollLock(descriptor_, operation, patience)) return {};
        if (queue(place)) return refuse();
    }
    if (!pollLock(descriptor_, operation, deadline)) return refuse();
    return {};
}

FileResult OpenFolder::syncEntries() const {
    if (descriptor_ >= 0 && ::fsync(descriptor_) == 0) return {};
    return {path_, descriptor_ >= 0 ? lastError() : openingFailure_};
}

FileResult OpenFolder::syncFileSystem() const {
    if (descriptor_ >= 0 && ::syncfs(descriptor_) == 0) return {};
    return {path_, descriptor_ >= 0 ? lastError() : openingFailure_};
}

}  // namespace VandoralDataModel
