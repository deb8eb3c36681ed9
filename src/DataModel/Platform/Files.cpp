#include <DataModel/Platform/Files.h>

#include <DataModel/Platform/LargeBlocks.h>
#include <DataModel/Platform/Paths.h>
#include <DataModel/Platform/Text.h>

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
#include <numeric>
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

/// The reasons of our own, beside those of the system.
enum class FileError { Busy = 1, NotARegularFile, HeldForReadingHere };

class FileErrorCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "vandoral-files"; }
    std::string message(int code) const override {
        switch (static_cast<FileError>(code)) {
            case FileError::NotARegularFile: return "Not a regular file";
            case FileError::HeldForReadingHere:
                return "This thread holds the folder already, for reading, through another opening of it";
            case FileError::Busy: break;
        }
        return "The folder is being saved by another process";
    }
};

const FileErrorCategory& fileErrors() {
    static const FileErrorCategory category;
    return category;
}

/// Why the file of `status` is not a regular file, or nothing if it is one.
std::error_code irregularityOf(const struct stat& status) {
    if (S_ISREG(status.st_mode)) return {};
    return S_ISDIR(status.st_mode) ? std::make_error_code(std::errc::is_a_directory) : notARegularFile();
}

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

std::vector<std::string> listFolderNames(std::string_view folder, std::error_code* failure) {
    std::vector<std::string> names;
    boost::system::error_code error;
    for (fs::directory_iterator entry(nativePath(folder), error), end; !error && entry != end; entry.increment(error)) {
        names.push_back(entry->path().filename().string());
    }
    if (error && failure != nullptr) *failure = std::error_code(error.value(), std::generic_category());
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

FileResult removeWithItsFiles(std::string_view path) {
    const int folder = ::open(nativePath(path).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        if (errno == ENOENT) return {};
        // A link, whatever it leads to, or a file: the name goes, and nothing that it leads to.
        if (errno == ELOOP || errno == ENOTDIR) return removeFile(path);
        return {std::string(path), lastError()};
    }
    DIR* listing = ::fdopendir(folder);
    if (listing == nullptr) {
        FileResult refusal{std::string(path), lastError()};
        ::close(folder);
        return refusal;
    }
    // Each name is removed beneath the folder that was opened, so that no link on the way is followed.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    for (const std::string& name : names) ::unlinkat(folder, name.c_str(), 0);
    ::closedir(listing);
    return removeEmptyFolder(path);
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

std::optional<std::string> readFile(std::string_view path, Reach reach, std::error_code* failure) {
    InputFile file(path, reach);
    // A system that promises more memory than it has would grant the block, and end the process as it is filled.
    if (!couldHoldWholeFile(file.size())) {
        if (failure != nullptr) *failure = std::make_error_code(std::errc::not_enough_memory);
        return std::nullopt;
    }
    std::string content(file.size(), '\0');
    if (file.read(content.data(), content.size())) return content;
    if (failure != nullptr) *failure = file.isOpen() ? lastError() : file.failure();
    return std::nullopt;
}

bool replaceFile(std::string_view path, std::string_view content) {
    StagedFile file(path);
    return file.write(content) && file.commit();
}

bool copyFile(std::string_view source, std::string_view target) {
    // A link to a folder is no folder to copy into: it is replaced.
    const bool isIntoFolder = entryKindOf(target) == EntryKind::Folder;
    const std::string path = isIntoFolder ? joinPath(target, splitPath(source).fileName()) : std::string(target);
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

std::optional<std::uint64_t> folderNumberOf(std::string_view path) {
    struct stat status {};
    if (::stat(nativePath(path).c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(status.st_ino);
}

std::error_code notARegularFile() { return {static_cast<int>(FileError::NotARegularFile), fileErrors()}; }

bool leadsOutOfItsFolder(std::string_view path) {
    const fs::path link = nativePath(path);
    boost::system::error_code error;
    if (!fs::is_symlink(fs::symlink_status(link, error))) return false;
    const fs::path end = fs::canonical(link, error);
    // Links that run in a circle, or lead where this process may not look, count as leading out.
    if (error) return error != boost::system::errc::no_such_file_or_directory;
    const fs::path folder = fs::canonical(link.has_parent_path() ? link.parent_path() : fs::path("."), error);
    if (error) return true;
    // Both are free of links now, so the folder is one of the first parts of the end's path, or it is outside.
    auto part = end.begin();
    for (auto folderPart = folder.begin(); folderPart != folder.end(); ++folderPart, ++part) {
        if (part == end.end() || *part != *folderPart) return true;
    }
    return part == end.end();
}

bool mayBeProjectEntry(std::string_view name) {
    const auto endsWith = [&](std::string_view ending) {
        return name.size() >= ending.size() && equalsIgnoringCase(name.substr(name.size() - ending.size()), ending);
    };
    if (endsWith(".json")) return true;
    // No id holds a dot, so that the stem of an object's data file is all before the first one.
    if (const std::size_t dot = name.find('.'); dot != 0 && dot != std::string_view::npos) {
        const std::string_view after = name.substr(dot + 1);
        constexpr std::string_view kData = "file";
        if (after.size() >= kData.size() && equalsIgnoringCase(after.substr(0, kData.size()), kData) &&
            (after.size() == kData.size() || after[kData.size()] == '.')) {
            return true;
        }
    }
    // The staged files, the journal and the folder that a host writes into all have such a name.
    constexpr std::string_view kOwn = ".vandoral-";
    for (std::size_t dot = name.find('.'); dot != std::string_view::npos; dot = name.find('.', dot + 1)) {
        if (equalsIgnoringCase(name.substr(dot, kOwn.size()), kOwn)) return name != OpenFolder::kQueueFileName;
    }
    return false;
}

namespace {

/// What an entry adds to its folder's stamp. A file system may give the number of a removed file to the next new one,
/// but the new one's time of status change, which its creation and every rename set, is later; so are its times and
/// size, if it was written in place.
std::uint64_t markOf(std::string_view name, const struct stat& status) {
    const FileStamp stamp = stampFrom(status);
    const std::uint64_t change = mixed(static_cast<std::uint64_t>(stamp.changedNanoseconds)) ^
                                 mixed(static_cast<std::uint64_t>(stamp.modifiedNanoseconds) ^ mixed(stamp.size));
    return mixed(std::hash<std::string_view>{}(name) ^ mixed(stamp.inode ^ mixed(change)));
}

// Each thread that helps to look at the entries of a large folder takes this many at least, so that it pays for its
// start many times over.
constexpr std::size_t kEntriesPerHelper = 2048;
constexpr std::size_t kMostHelpers = 3;
constexpr std::size_t kEntriesAtATime = 64;

/// The names of the folder's entries, those that do not count too if `keepsOthers`, and the mark of each, all in the
/// order of the listing. False if the folder cannot be listed.
bool listWithMarks(std::string_view folder, bool keepsOthers, std::vector<std::string>& names,
                   std::vector<std::uint64_t>& marks) {
    DIR* listing = ::opendir(nativePath(folder).c_str());
    if (listing == nullptr) return false;
    std::vector<std::size_t> counted;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        // The times of the folder itself, and of the one above, change with whatever comes and goes there.
        if (name == "." || name == "..") continue;
        const bool counts = mayBeProjectEntry(name);
        if (!counts && !keepsOthers) continue;
        if (counts) counted.push_back(names.size());
        names.emplace_back(name);
    }
    marks.assign(names.size(), 0);
    const int descriptor = ::dirfd(listing);
    std::atomic<std::size_t> next = 0;
    const auto markSome = [&]() noexcept {
        for (std::size_t first = next.fetch_add(kEntriesAtATime); first < counted.size();
             first = next.fetch_add(kEntriesAtATime)) {
            for (std::size_t i = first; i < std::min(first + kEntriesAtATime, counted.size()); ++i) {
                const std::string& name = names[counted[i]];
                struct stat status {};
                // One that went since the listing is no more there than one that was never listed.
                if (::fstatat(descriptor, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
                    marks[counted[i]] = markOf(name, status);
                }
            }
        }
    };
    // A folder of many documents is looked at by a few threads at once, as far as they can be started.
    std::vector<std::thread> helpers;
    for (std::size_t wanted = std::min(kMostHelpers, counted.size() / kEntriesPerHelper); helpers.size() < wanted;) {
        try {
            helpers.emplace_back(markSome);
        } catch (const std::exception&) {
            break;
        }
    }
    markSome();
    for (std::thread& helper : helpers) helper.join();
    ::closedir(listing);
    return true;
}

}  // namespace

std::optional<std::uint64_t> entriesStampOf(std::string_view folder) {
    std::vector<std::string> names;
    std::vector<std::uint64_t> marks;
    if (!listWithMarks(folder, /*keepsOthers=*/false, names, marks)) return std::nullopt;
    // A sum does not depend on the order of the listing.
    return std::accumulate(marks.begin(), marks.end(), std::uint64_t{0});
}

FolderEntries listFolderEntries(std::string_view folder) {
    std::vector<std::string> names;
    std::vector<std::uint64_t> marks;
    const bool isListed = listWithMarks(folder, /*keepsOthers=*/true, names, marks);
    std::vector<std::size_t> order(names.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return names[a] < names[b]; });
    FolderEntries entries;
    entries.names.reserve(names.size());
    entries.marks.reserve(names.size());
    for (const std::size_t index : order) {
        entries.names.push_back(std::move(names[index]));
        entries.marks.push_back(marks[index]);
    }
    if (isListed) entries.stamp = std::accumulate(entries.marks.begin(), entries.marks.end(), std::uint64_t{0});
    return entries;
}

std::uint64_t entryMarkOf(std::string_view folder, std::string_view name) {
    struct stat status {};
    if (!mayBeProjectEntry(name)) return 0;
    if (::fstatat(AT_FDCWD, nativePath(joinPath(folder, name)).c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return 0;
    return markOf(name, status);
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

InputFile::InputFile(std::string_view path, Reach reach) : descriptor_(-1) {
    // The reason is declared after the descriptor, so it is set only once both are made.
    descriptor_ = openForReading(path, reach, failure_);
    if (!isOpen()) return;
    struct stat status {};
    failure_ = ::fstat(descriptor_, &status) == 0 ? irregularityOf(status) : lastError();
    if (failure_) {
        ::close(std::exchange(descriptor_, -1));
    } else {
        size_ = static_cast<std::uint64_t>(status.st_size);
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

ReadableFile::ReadableFile(std::string_view path, Reach reach) : descriptor_(-1) {
    // The reason is declared after the descriptor, so it is set only once both are made.
    descriptor_ = openForReading(path, reach, failure_);
    if (!isOpen()) return;
    struct stat status {};
    failure_ = ::fstat(descriptor_, &status) == 0 ? irregularityOf(status) : lastError();
    if (failure_) {
        ::close(std::exchange(descriptor_, -1));
    } else {
        stamp_ = stampFrom(status);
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

std::string ReadableFile::pathOfOpened() const {
    if (!isOpen()) return {};
    const std::string path = "/proc/self/fd/" + std::to_string(descriptor_);
    struct stat status {};
    const bool isThisFile = ::stat(path.c_str(), &status) == 0 && stampFrom(status).inode == stamp_->inode &&
                            stampFrom(status).device == stamp_->device;
    return isThisFile ? path : std::string();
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
    // A link at the name is replaced itself, as a file is, and nothing is read or written through it.
    struct stat old {};
    const bool replaces = ::lstat(target_.c_str(), &old) == 0;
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
    if (descriptor_ < 0 && errno == EEXIST) {
        // What cannot be removed there, such as a folder, is named in the failure, not the file that it keeps out.
        if (::unlink(temporary.c_str()) != 0) {
            fail(temporaryPathOf(path_));
            return;
        }
        descriptor_ = create();
    }
    good_ = ownsTemporary_ = descriptor_ >= 0;
    if (!good_) fail(path_);

    // Not every file system has access rights, so a refusal is no failure.
    if (good_ && replaces && !S_ISLNK(old.st_mode)) ::fchmod(descriptor_, old.st_mode & ACCESSPERMS);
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

bool StagedFile::copyFrom(std::string_view sourcePath, Reach reach) {
    InputFile source(sourcePath, reach);
    const bool copied = good_ && forEachBlock(source, [&](const std::string& block) { return write(block); });
    // A failed write has given its reason already, and so has a refused opening.
    return copied || fail(sourcePath, source.failure());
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

bool StagedFile::fail(std::string_view path, std::error_code reason) {
    if (!failure_.error) failure_ = {std::string(path), reason ? reason : lastError()};
    good_ = false;
    return false;
}

}  // namespace VandoralDataModel
