#include <DataModel/Platform/Files.h>

#include <DataModel/Platform/Paths.h>

#include <boost/filesystem/directory.hpp>
#include <boost/filesystem/operations.hpp>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace VandoralDataModel {
namespace {

namespace fs = boost::filesystem;

// No reader takes a file that ends like this for a document or a data file.
constexpr std::string_view kTemporarySuffix = ".vandoral-tmp";
constexpr std::uint64_t kBlockSize = std::uint64_t{128} * 1024;
constexpr mode_t kNewFileMode = 0666;

/// The reason for the failure of the call just made. A few failures give none.
std::error_code lastError() { return {errno != 0 ? errno : EIO, std::generic_category()}; }

/// Spreads the bits of `value` over all 64.
std::uint64_t mixed(std::uint64_t value) {
    value ^= value >> 33U;
    value *= 0xff51afd7ed558ccdULL;
    value ^= value >> 33U;
    value *= 0xc4ceb9fe1a85ec53ULL;
    return value ^ (value >> 33U);
}

class FileErrorCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "vandoral-files"; }
    std::string message(int /*code*/) const override { return "The folder is being saved by another process"; }
};

/// Calls `transfer(done)`, a read or a write, until `count` bytes have passed.
template <class Transfer>
bool transferAll(std::size_t count, Transfer transfer) {
    for (std::size_t done = 0; done < count;) {
        const ssize_t step = transfer(done);
        if (step < 0 && errno == EINTR) continue;
        if (step <= 0) return false;
        done += static_cast<std::size_t>(step);
    }
    return true;
}

/// Hands the whole of `file` to `consume`, block by block, while that answers true.
template <class Consume>
bool forEachBlock(InputFile& file, Consume consume) {
    std::string block;
    for (std::uint64_t left = file.size(); left > 0; left -= block.size()) {
        block.resize(std::min(left, kBlockSize));
        if (!file.read(block.data(), block.size()) || !consume(block)) return false;
    }
    return file.isOpen();
}

}  // namespace

bool pathExists(std::string_view folder, std::string_view name) {
    boost::system::error_code error;
    return fs::exists(name.empty() ? nativePath(folder) : nativePath(joinPath(folder, name)), error);
}

bool isDirectory(std::string_view path) {
    boost::system::error_code error;
    return fs::is_directory(nativePath(path), error);
}

bool isSameFile(std::string_view a, std::string_view b) {
    boost::system::error_code error;
    return a == b || fs::equivalent(nativePath(a), nativePath(b), error);
}

std::vector<std::string> listFolderNames(std::string_view folder) {
    std::vector<std::string> names;
    boost::system::error_code error;
    for (fs::directory_iterator entry(nativePath(folder), error), end; !error && entry != end; entry.increment(error)) {
        names.push_back(entry->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> listFolderFiles(std::string_view folder) {
    std::vector<std::string> paths = listFolderNames(folder);
    for (std::string& path : paths) path = joinPath(folder, path);
    return paths;
}

FileResult createFolder(std::string_view path) {
    // Those to make, the deepest first.
    std::vector<fs::path> missing;
    boost::system::error_code error;
    for (fs::path folder = nativePath(stripTrailingSeparators(path)); !folder.empty() && !fs::exists(folder, error);
         folder = folder.parent_path()) {
        missing.push_back(folder);
    }
    fs::create_directories(nativePath(stripTrailingSeparators(path)), error);
    if (isDirectory(path)) {
        // A new folder is lost in a power cut unless its name is on the disk in the folder above it.
        for (const fs::path& made : missing) {
            const fs::path parent = made.has_parent_path() ? made.parent_path() : fs::path(".");
            if (FileResult synced = OpenFolder(parent.string()).syncEntries(); !synced) return synced;
        }
        return {};
    }
    // Without a reason, something other than a folder is in the way.
    return {std::string(path), error ? std::error_code(error.value(), std::generic_category())
                                     : std::make_error_code(std::errc::not_a_directory)};
}

FileResult removeFile(std::string_view path) {
    if (::unlink(nativePath(path).c_str()) == 0) return {};
    return {std::string(path), lastError()};
}

FileResult removeEmptyFolder(std::string_view path) {
    if (::rmdir(nativePath(path).c_str()) == 0) return {};
    return {std::string(path), lastError()};
}

EntryKind entryKindOf(std::string_view path) {
    struct stat status {};
    if (::lstat(nativePath(path).c_str(), &status) != 0) return EntryKind::None;
    if (S_ISREG(status.st_mode)) return EntryKind::RegularFile;
    return S_ISDIR(status.st_mode) ? EntryKind::Folder : EntryKind::Other;
}

FileResult syncFile(std::string_view path) {
    const int descriptor = ::open(nativePath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    const bool synced = descriptor >= 0 && ::fsync(descriptor) == 0;
    FileResult result = synced ? FileResult{} : FileResult{std::string(path), lastError()};
    if (descriptor >= 0) ::close(descriptor);
    return result;
}

std::optional<std::string> readFile(std::string_view path) {
    InputFile file(path);
    std::string content(file.size(), '\0');
    if (!file.read(content.data(), content.size())) return std::nullopt;
    return content;
}

bool replaceFile(std::string_view path, std::string_view content) {
    StagedFile file(path);
    return file.write(content) && file.commit();
}

bool copyFile(std::string_view source, std::string_view target) {
    const std::string path = isDirectory(target) ? joinPath(target, splitPath(source).fileName()) : std::string(target);
    if (isSameFile(source, path)) return InputFile(source).isOpen();
    StagedFile file(path);
    return file.copyFrom(source) && file.commit();
}

bool haveSameBytes(std::string_view a, std::string_view b) {
    InputFile first(a);
    InputFile second(b);
    std::string other;
    return second.isOpen() && first.size() == second.size() && forEachBlock(first, [&](const std::string& block) {
               other.resize(block.size());
               return second.read(other.data(), other.size()) && block == other;
           });
}

namespace {

FileStamp stampFrom(const struct stat& status) {
    const auto nanosecondsOf = [](const timespec& time) {
        constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
        return std::int64_t{time.tv_sec} * kNanosecondsPerSecond + time.tv_nsec;
    };
    return FileStamp{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
                     static_cast<std::uint64_t>(status.st_size), nanosecondsOf(status.st_mtim),
                     nanosecondsOf(status.st_ctim)};
}

}  // namespace

std::optional<FileStamp> stampOf(std::string_view path) {
    struct stat status {};
    if (::stat(nativePath(path).c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return stampFrom(status);
}

std::optional<std::uint64_t> entriesStampOf(std::string_view folder) {
    DIR* listing = ::opendir(nativePath(folder).c_str());
    if (listing == nullptr) return std::nullopt;
    // A sum does not depend on the order of the listing.
    std::uint64_t sum = 0;
    while (const dirent* entry = ::readdir(listing)) {
        if (std::string_view(entry->d_name) == OpenFolder::kQueueFileName) continue;
        const std::size_t name = std::hash<std::string_view>{}(entry->d_name);
        sum += mixed(name ^ mixed(static_cast<std::uint64_t>(entry->d_ino)));
    }
    ::closedir(listing);
    return sum;
}

namespace {

/// The files of one `syncFiles`, handed out to the threads that sync them.
class SharedSyncs {
public:
    explicit SharedSyncs(const std::vector<std::string>& paths) : paths_(paths) {
        // Reserved here, so that a helper thread never needs memory to give a file back.
        left_.reserve(paths.size());
    }

    /// Takes file after file until none is left. A file that cannot be opened for want of descriptors, or that meets
    /// any other trouble of this thread's own, is given back for `syncLeft`, and this thread takes no more: those
    /// still at work then share what the process has left.
    void syncSome() noexcept {
        for (std::size_t index = next_++; index < paths_.size(); index = next_++) {
            try {
                FileResult synced = syncFile(paths_[index]);
                if (synced) continue;
                const std::lock_guard guard(mutex_);
                if (isForWantOfDescriptors(synced.error)) {
                    left_.push_back(index);
                    return;
                }
                if (!failure_.error) failure_ = std::move(synced);
            } catch (const std::exception&) {
                const std::lock_guard guard(mutex_);
                left_.push_back(index);
                return;
            }
        }
    }

    /// Once every other thread is done: what they gave back or never took, one file after the other. The first
    /// failure of all, if any.
    FileResult syncLeft() {
        for (std::size_t index = next_++; index < paths_.size(); index = next_++) left_.push_back(index);
        for (const std::size_t index : left_) {
            if (FileResult synced = syncFile(paths_[index]); !synced && !failure_.error) failure_ = std::move(synced);
        }
        return std::move(failure_);
    }

private:
    // The reasons come from `lastError`. This asks nothing of their category, since a checker of dynamic types that
    // watches such a call may need a descriptor itself.
    static bool isForWantOfDescriptors(const std::error_code& error) {
        return &error.category() == &std::generic_category() && (error.value() == EMFILE || error.value() == ENFILE);
    }

    const std::vector<std::string>& paths_;
    std::atomic<std::size_t> next_ = 0;
    std::mutex mutex_;
    std::vector<std::size_t> left_;
    FileResult failure_;
};

}  // namespace

FileResult syncFiles(const std::vector<std::string>& paths) {
    // The disk takes many requests at once far faster than one after the other. But starting a thread costs about as
    // much as the wait for one small file, so a few files are synced from this thread alone: on ext4, threads saved
    // nothing for five files, about a sixth of the wait for six to eight, and a quarter or more from ten on; where a
    // sync costs next to nothing, as in memory, they only add to it.
    constexpr std::size_t kFewestForHelpers = 8;
    constexpr std::size_t kFilesPerThread = 4;
    constexpr std::size_t kMostThreads = 128;
    SharedSyncs syncs(paths);
    {
        const std::size_t threads = std::min((paths.size() + kFilesPerThread - 1) / kFilesPerThread, kMostThreads);
        const std::size_t helperCount = paths.size() >= kFewestForHelpers ? threads - 1 : 0;
        // Joined on the way out, however that is left.
        std::vector<std::jthread> helpers;
        // A process may be allowed no more threads, or lack the memory for them; then the syncs are shared among
        // those that did start, down to this one alone.
        try {
            helpers.reserve(helperCount);
            while (helpers.size() < helperCount) helpers.emplace_back([&syncs] { syncs.syncSome(); });
        } catch (const std::exception&) {
        }
        syncs.syncSome();
    }
    return syncs.syncLeft();
}

std::optional<std::uint64_t> unwrittenBytes() {
    std::FILE* file = std::fopen("/proc/meminfo", "re");
    if (file == nullptr) return std::nullopt;
    // Data waiting to be written, and data on its way to the disk, in kilobytes.
    std::uint64_t bytes = 0;
    int found = 0;
    char line[256];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        unsigned long long kilobytes = 0;
        if (std::sscanf(line, "Dirty: %llu kB", &kilobytes) == 1 ||
            std::sscanf(line, "Writeback: %llu kB", &kilobytes) == 1) {
            bytes += std::uint64_t{kilobytes} * 1024;
            ++found;
        }
    }
    std::fclose(file);
    if (found != 2) return std::nullopt;
    return bytes;
}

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

/// The system offers no wait with a time limit, so a lock is tried again and again, ever less often, until
/// `deadline`. False after the deadline; true as well where the file system has no such locks, which is as good as it
/// gets there.
bool pollLock(int descriptor, int operation, std::chrono::steady_clock::time_point deadline) {
    auto pause = std::chrono::milliseconds(1);
    constexpr auto kLongestPause = std::chrono::milliseconds(20);
    while (::flock(descriptor, operation | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, kLongestPause);
    }
    return true;
}

bool isSameNode(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

/// The place of an exclusive lock in the queue of a folder: the exclusive lock of the queue's file. Shared locks that
/// come later pass through that file's lock, and so wait behind it, while those held already run to their end.
class QueuePlace {
public:
    QueuePlace() = default;
    QueuePlace(const QueuePlace&) = delete;
    QueuePlace& operator=(const QueuePlace&) = delete;
    ~QueuePlace() { leave(); }

    /// Waits for those queued before. False only after the deadline; where the file cannot be made, there is no
    /// queue, and the caller waits without one.
    bool join(const std::string& folder, std::chrono::steady_clock::time_point deadline) {
        path_ = joinPath(folder, OpenFolder::kQueueFileName);
        const std::string path = nativePath(path_);
        for (;;) {
            descriptor_ = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, kNewFileMode);
            struct stat opened {};
            if (descriptor_ < 0 || ::fstat(descriptor_, &opened) != 0 || !S_ISREG(opened.st_mode)) {
                if (descriptor_ >= 0) ::close(std::exchange(descriptor_, -1));
                return true;
            }
            if (!pollLock(descriptor_, LOCK_EX, deadline)) {
                // The file is another's place in the queue.
                ::close(std::exchange(descriptor_, -1));
                return false;
            }
            // The one before took the file away as it left: a lock on it keeps no one out any more.
            struct stat named {};
            if (::lstat(path.c_str(), &named) == 0 && isSameNode(opened, named)) return true;
            ::close(std::exchange(descriptor_, -1));
        }
    }

    /// Lets those queued behind go on: the name goes first, so that none that come later take the file for a queue.
    void leave() {
        if (descriptor_ < 0) return;
        ::unlink(nativePath(path_).c_str());
        ::close(std::exchange(descriptor_, -1));
    }

    /// Waits for the exclusive lock that is queued in `folder`, if any. False after the deadline.
    static bool passBehind(const std::string& folder, std::chrono::steady_clock::time_point deadline) {
        const std::string path = nativePath(joinPath(folder, OpenFolder::kQueueFileName));
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (descriptor < 0) return true;
        struct stat status {};
        const bool passed =
            ::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || pollLock(descriptor, LOCK_SH, deadline);
        ::close(descriptor);
        return passed;
    }

    /// Removes the file of the queue of `folder` if no one waits in it: a process that was killed while it waited
    /// left it.
    static void removeIfLeft(const std::string& folder) {
        QueuePlace left;
        left.path_ = joinPath(folder, OpenFolder::kQueueFileName);
        left.descriptor_ = ::open(nativePath(left.path_).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        struct stat status {};
        const bool isFree = left.descriptor_ >= 0 && ::fstat(left.descriptor_, &status) == 0 &&
                            S_ISREG(status.st_mode) && ::flock(left.descriptor_, LOCK_EX | LOCK_NB) == 0;
        if (!isFree && left.descriptor_ >= 0) ::close(std::exchange(left.descriptor_, -1));
    }

private:
    std::string path_;
    int descriptor_ = -1;
};

}  // namespace

void OpenFolder::removeLeftQueue() const {
    if (isLocked_) QueuePlace::removeIfLeft(path_);
}

OpenFolder::OpenFolder(std::string_view path)
    : path_(path), descriptor_(::open(nativePath(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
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

std::error_code OpenFolder::busy() {
    static const FileErrorCategory category;
    return {1, category};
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
    if (descriptor_ < 0) return {path_, std::make_error_code(std::errc::bad_file_descriptor)};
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
            if (!isCovered && !isSoleOwner) return {path_, busy()};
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
        gaveUpWaiting_ = true;
        return waited;
    }
    HeldLocks& held = heldLocks();
    const std::lock_guard guard(held.mutex);
    held.locks[holder_] = {kind, this, 1};
    isLocked_ = true;
    return {};
}

FileResult OpenFolder::waitForLock(Lock kind, std::chrono::steady_clock::time_point deadline) {
    const int operation = kind == Lock::Shared ? LOCK_SH : LOCK_EX;
    // A shared lock would be granted beside the others at once, so it has to look for a queue first.
    if (kind == Lock::Shared && !QueuePlace::passBehind(path_, deadline)) return {path_, busy()};
    // Uncontended, as nearly always, an exclusive lock touches nothing but the folder.
    if (::flock(descriptor_, operation | LOCK_NB) == 0 || (errno != EWOULDBLOCK && errno != EINTR)) return {};
    QueuePlace place;
    if (kind == Lock::Exclusive && !place.join(path_, deadline)) return {path_, busy()};
    if (!pollLock(descriptor_, operation, deadline)) return {path_, busy()};
    return {};
}

FileResult OpenFolder::syncEntries() const {
    if (descriptor_ >= 0 && ::fsync(descriptor_) == 0) return {};
    return {path_, descriptor_ >= 0 ? lastError() : std::make_error_code(std::errc::bad_file_descriptor)};
}

FileResult OpenFolder::syncFileSystem() const {
    if (descriptor_ >= 0 && ::syncfs(descriptor_) == 0) return {};
    return {path_, descriptor_ >= 0 ? lastError() : std::make_error_code(std::errc::bad_file_descriptor)};
}

// Without O_NONBLOCK a pipe in the place of a file would keep the open waiting for ever.
InputFile::InputFile(std::string_view path)
    : descriptor_(::open(nativePath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
    if (!isOpen()) return;
    struct stat status {};
    if (::fstat(descriptor_, &status) == 0 && S_ISREG(status.st_mode)) {
        size_ = static_cast<std::uint64_t>(status.st_size);
    } else {
        ::close(std::exchange(descriptor_, -1));
    }
}

InputFile::~InputFile() {
    if (isOpen()) ::close(descriptor_);
}

bool InputFile::read(void* buffer, std::size_t count) {
    return isOpen() && transferAll(count, [&](std::size_t done) {
               return ::read(descriptor_, static_cast<char*>(buffer) + done, count - done);
           });
}

// Without O_NONBLOCK a pipe in the place of a file would keep the open waiting for ever.
ReadableFile::ReadableFile(std::string_view path)
    : descriptor_(::open(nativePath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
    if (!isOpen()) return;
    struct stat status {};
    if (::fstat(descriptor_, &status) == 0 && S_ISREG(status.st_mode)) {
        stamp_ = stampFrom(status);
    } else {
        ::close(std::exchange(descriptor_, -1));
    }
}

ReadableFile::~ReadableFile() {
    if (isOpen()) ::close(descriptor_);
}

bool ReadableFile::readAt(std::uint64_t offset, void* buffer, std::size_t count) const {
    return isOpen() && transferAll(count, [&](std::size_t done) {
               return ::pread(descriptor_, static_cast<char*>(buffer) + done, count - done,
                              static_cast<off_t>(offset + done));
           });
}

bool haveSameBytes(const ReadableFile& a, const ReadableFile& b) {
    std::string block;
    std::string other;
    if (!a.isOpen() || !b.isOpen() || a.size() != b.size()) return false;
    for (std::uint64_t done = 0; done < a.size(); done += block.size()) {
        block.resize(std::min(a.size() - done, kBlockSize));
        other.resize(block.size());
        if (!a.readAt(done, block.data(), block.size()) || !b.readAt(done, other.data(), other.size()) ||
            block != other) {
            return false;
        }
    }
    return true;
}

namespace {

/// Of the limit on open files, the part that held files may take: a quarter. No more is held unless as much again is
/// still free beyond the lowest free descriptor, for the rest of the process and for a save.
constexpr rlim_t kHeldShare = 4;

std::atomic<std::size_t>& heldFileCount() {
    static std::atomic<std::size_t> count{0};
    return count;
}

/// The system gives each file that is opened the lowest free number, so all those below it are taken. The limit
/// itself if there is none.
rlim_t lowestFreeDescriptor(rlim_t limit) {
    if (::fcntl(0, F_GETFD) < 0 && errno == EBADF) return 0;
    const int free = ::fcntl(0, F_DUPFD_CLOEXEC, 0);
    if (free < 0) return limit;
    ::close(free);
    return static_cast<rlim_t>(free);
}

/// How many files may be held now, all together: none while the process has little room left for its other files.
std::size_t heldFileAllowance() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    if (limit.rlim_cur == RLIM_INFINITY) return HeldFileSlot::kMost;
    const rlim_t share = limit.rlim_cur / kHeldShare;
    if (lowestFreeDescriptor(limit.rlim_cur) + share >= limit.rlim_cur) return 0;
    return static_cast<std::size_t>(std::min<rlim_t>(share, HeldFileSlot::kMost));
}

}  // namespace

HeldFileSlot::HeldFileSlot() {
    const std::size_t allowance = heldFileAllowance();
    std::size_t held = heldFileCount().load();
    while (held < allowance && !isClaimed_) isClaimed_ = heldFileCount().compare_exchange_weak(held, held + 1);
}

HeldFileSlot::~HeldFileSlot() {
    if (isClaimed_) heldFileCount().fetch_sub(1);
}

StagedFile::StagedFile(std::string_view path) : path_(path), target_(nativePath(path)) {
    struct stat old {};
    const bool replaces = ::stat(target_.c_str(), &old) == 0;
    if (target_.empty() || (replaces && S_ISDIR(old.st_mode))) {
        failure_ = {path_, std::make_error_code(replaces ? std::errc::is_a_directory : std::errc::invalid_argument)};
        return;
    }

    // Always a file of our own making: a link that lies there is removed, not followed.
    const std::string temporary = temporaryPath();
    const auto create = [&] {
        return ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
    };
    descriptor_ = create();
    if (descriptor_ < 0 && errno == EEXIST && ::unlink(temporary.c_str()) == 0) descriptor_ = create();
    good_ = ownsTemporary_ = descriptor_ >= 0;
    if (!good_) fail(path_);

    // Not every file system has access rights, so a refusal is no failure.
    if (good_ && replaces) ::fchmod(descriptor_, old.st_mode & ACCESSPERMS);
}

StagedFile::~StagedFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
    if (ownsTemporary_) ::unlink(temporaryPath().c_str());
}

bool StagedFile::isTemporaryName(std::string_view name) { return name.ends_with(kTemporarySuffix); }

bool StagedFile::write(std::string_view bytes) {
    if (!bytes.empty()) isSynced_ = false;
    bytesWritten_ += bytes.size();
    const bool written = good_ && transferAll(bytes.size(), [&](std::size_t done) {
                             return ::write(descriptor_, bytes.data() + done, bytes.size() - done);
                         });
    return written || fail(path_);
}

bool StagedFile::copyFrom(std::string_view sourcePath) {
    InputFile source(sourcePath);
    const bool copied = good_ && forEachBlock(source, [&](const std::string& block) { return write(block); });
    // A failed write has given its reason already.
    return copied || fail(sourcePath);
}

bool StagedFile::copyFrom(const ReadableFile& source, std::string_view sourcePath) {
    std::string block;
    for (std::uint64_t done = 0; good_ && done < source.size(); done += block.size()) {
        block.resize(std::min(source.size() - done, kBlockSize));
        if (!source.readAt(done, block.data(), block.size())) return fail(sourcePath);
        if (!write(block)) return false;
    }
    return (good_ && source.isOpen()) || fail(sourcePath);
}

bool StagedFile::takeSecondNameOf(std::string_view sourcePath) {
    struct stat begun {};
    if (!good_ || descriptor_ < 0 || ::fstat(descriptor_, &begun) != 0) return fail(path_);
    // The empty file begun here gives way to the second name, and is begun again where there can be none.
    const std::string temporary = temporaryPath();
    ::close(std::exchange(descriptor_, -1));
    if (::unlink(temporary.c_str()) != 0) return fail(path_);
    isSynced_ = false;
    if (::link(nativePath(sourcePath).c_str(), temporary.c_str()) == 0) {
        // Held open, so that it can be synced as a file that was written here.
        descriptor_ = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
        return descriptor_ >= 0 || fail(path_);
    }
    const mode_t rights = begun.st_mode & ACCESSPERMS;
    descriptor_ = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, rights);
    if (descriptor_ < 0) return fail(path_);
    ::fchmod(descriptor_, rights);
    return copyFrom(sourcePath);
}

void StagedFile::startSync() const { ::sync_file_range(descriptor_, 0, 0, SYNC_FILE_RANGE_WRITE); }

bool StagedFile::sync() {
    isSynced_ = (good_ && ::fsync(descriptor_) == 0) || fail(path_);
    return isSynced_;
}

bool StagedFile::takeOver(std::string_view path) {
    if (descriptor_ >= 0) ::close(std::exchange(descriptor_, -1));
    isSynced_ = false;
    return (good_ && std::rename(nativePath(path).c_str(), temporaryPath().c_str()) == 0) || fail(path);
}

bool StagedFile::close() {
    if (descriptor_ >= 0 && ::close(std::exchange(descriptor_, -1)) != 0) fail(path_);
    return good_;
}

bool StagedFile::commit() {
    if (close() && std::rename(temporaryPath().c_str(), target_.c_str()) != 0) fail(path_);
    if (good_) ownsTemporary_ = false;
    return good_;
}

std::string StagedFile::temporaryPathOf(std::string_view path) { return std::string(path).append(kTemporarySuffix); }

FileResult StagedFile::commitLeftover(std::string_view path) {
    const std::string target = nativePath(path);
    const std::string temporary = temporaryPathOf(target);
    if (std::rename(temporary.c_str(), target.c_str()) == 0) return {};
    FileResult refusal{std::string(path), lastError()};
    struct stat status {};
    if (::lstat(temporary.c_str(), &status) != 0 && errno == ENOENT) return {};
    return refusal;
}

bool StagedFile::fail(std::string_view path) {
    if (!failure_.error) failure_ = {std::string(path), lastError()};
    good_ = false;
    return false;
}

}  // namespace VandoralDataModel
