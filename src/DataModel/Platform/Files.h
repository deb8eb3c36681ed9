#pragma once

#include <DataModel/Platform/Beneath.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

// Everything here takes the path texts of Paths.h, throws nothing of its own and reports no message.

namespace VandoralDataModel {

/// True for a success. A failure holds the reason that the system gave, and the path that it concerns as it was given.
struct FileResult {
    std::string path;
    std::error_code error;

    explicit operator bool() const { return !error; }
};

/// Whether `folder`, joined with `name` if that is not empty, exists. A file followed by a separator does not.
bool pathExists(std::string_view folder, std::string_view name = {});

bool isDirectory(std::string_view path);

/// True for equal texts, even if nothing is there, and for two ways to one file or folder.
bool isSameFile(std::string_view a, std::string_view b);

/// The names of the files and folders directly inside `folder`, sorted. Empty if it cannot be listed, and then
/// `failure`, if given, holds the reason.
std::vector<std::string> listFolderNames(std::string_view folder, std::error_code* failure = nullptr);

/// The same entries, each joined to `folder`.
std::vector<std::string> listFolderFiles(std::string_view folder);

/// Creates the missing parents too. A success if `path` is a folder afterwards, and every folder made is on the disk
/// under its name.
[[nodiscard]] FileResult createFolder(std::string_view path);

/// A failure if there was no file to remove. Never removes a folder.
FileResult removeFile(std::string_view path);

/// Removes a folder only if it is empty.
FileResult removeEmptyFolder(std::string_view path);

/// Removes what has the name `path`. A link, wherever it leads, and a file go themselves; a folder goes once the files
/// and links directly in it are removed, and stays, with a failure, if it holds anything else. Nothing that a link
/// leads to is changed. A success as well if nothing has the name.
FileResult removeWithItsFiles(std::string_view path);

/// What a name stands for itself: a link is not followed.
enum class EntryKind { None, RegularFile, Folder, Other };
EntryKind entryKindOf(std::string_view path);

/// Waits until the contents of the file at `path` are on the disk.
FileResult syncFile(std::string_view path);

/// The bytes of a regular file, or nothing if they cannot all be read, as when the process could not hold them all
/// (`couldHoldWholeFile`); then `failure`, if given, holds the reason.
std::optional<std::string> readFile(std::string_view path, Reach reach = Reach::Anywhere,
                                    std::error_code* failure = nullptr);

/// Replaces the file at `path` with `content`. On failure the old file is untouched.
[[nodiscard]] bool replaceFile(std::string_view path, std::string_view content);

/// Copies in constant memory; into `target` under the same name if that is a folder, and not a link to one: a link is
/// replaced, never written through. Onto itself it changes nothing and is true. On failure an existing target is
/// untouched.
[[nodiscard]] bool copyFile(std::string_view source, std::string_view target);

/// Compares in constant memory. False if either file cannot be read.
bool haveSameBytes(std::string_view a, std::string_view b);

/// Which file a name stands for, and what a write to it changes. A process may set the time of modification back, as
/// copy and sync tools do; the time of the last change of status, which any write, new name or change of rights sets,
/// no process can.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedNanoseconds = 0;

    bool operator==(const FileStamp&) const = default;
};

/// Nothing for what is not a regular file.
std::optional<FileStamp> stampOf(std::string_view path);

/// The number that the file system gives the folder at `path`: a copy of the folder, or a folder unpacked from an
/// archive, has another. Nothing for what is not a folder.
std::optional<std::uint64_t> folderNumberOf(std::string_view path);

/// The reason given where a regular file is needed and something else, such as a pipe or a device, has the name. A
/// folder is refused with `std::errc::is_a_directory`.
std::error_code notARegularFile();

/// Whether `path` is a symbolic link, or a chain of them, that ends outside the folder that holds the name: a file of
/// that folder, or of a folder within it, is inside. A link that leads nowhere yet does not count; nothing can be read
/// through it.
bool leadsOutOfItsFolder(std::string_view path);

/// Whether a save or a load may take an entry of that name for one of a project's files, or for one that the library
/// keeps for itself: any JSON file, a data file or its text dump (a name that goes on after its first dot with "file",
/// alone or before another dot), and the names of the library's own files, but for the one in which saves wait for the
/// folder. Letter case aside.
bool mayBeProjectEntry(std::string_view name);

/// What tells one state of a folder's entries from another: each name that `mayBeProjectEntry` accepts, with the file
/// that it stands for, its size and its times. A file put in place under such a name changes it, even where the file
/// system has given the new file the number of one that was removed, unless the old and the new one were both made
/// within one tick of the file system's clock. Other entries, such as a user's files beside the project, cost no more
/// than their listing. Nothing if the folder cannot be listed.
std::optional<std::uint64_t> entriesStampOf(std::string_view folder);

/// A folder's entries as one listing found them.
struct FolderEntries {
    std::vector<std::string> names;  ///< Sorted.
    /// For each name, what it adds to the stamp: 0 for one that does not count.
    std::vector<std::uint64_t> marks;
    /// As `entriesStampOf` tells it. Nothing if the folder cannot be listed.
    std::optional<std::uint64_t> stamp;
};

/// The names of `folder` and their stamp, which each entry is looked at once for.
FolderEntries listFolderEntries(std::string_view folder);

/// What the entry `name` of `folder` adds to the folder's stamp now: 0 where nothing of that name counts.
std::uint64_t entryMarkOf(std::string_view folder, std::string_view name);

/// Waits until the contents of each file are on the disk. A few it syncs from the caller's thread; more it works on
/// many at once, with as many threads as it can start, down to the caller's alone, and with fewer open files at once
/// where the process may open no more. The first failure, if any.
FileResult syncFiles(const std::vector<std::string>& paths);

/// How much data the system as a whole holds that is not on the disk yet, as far as it tells.
std::optional<std::uint64_t> unwrittenBytes();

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

/// A regular file, read from its start to its end.
class InputFile {
public:
    explicit InputFile(std::string_view path, Reach reach = Reach::Anywhere);
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    bool isOpen() const { return descriptor_ >= 0; }

    /// Why nothing was opened, if nothing was.
    const std::error_code& failure() const { return failure_; }

    /// As it was when the file was opened.
    std::uint64_t size() const { return size_; }

    /// Reads exactly the next `count` bytes, or fails.
    [[nodiscard]] bool read(void* buffer, std::size_t count);

private:
    int descriptor_;
    std::uint64_t size_ = 0;
    std::error_code failure_;
};

/// A regular file opened for reading. It reads at any offset and moves no position, so that any number of readers may
/// share it, and it goes on reading the file that it opened whatever takes that file's name later, until it is
/// destroyed.
class ReadableFile {
public:
    /// Opens nothing unless `path` names a regular file.
    explicit ReadableFile(std::string_view path, Reach reach = Reach::Anywhere);
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;
    ~ReadableFile();

    bool isOpen() const { return descriptor_ >= 0; }

    /// Why nothing was opened, if nothing was.
    const std::error_code& failure() const { return failure_; }

    /// Of the file that was opened, as the opening found it. Empty if nothing was opened.
    const std::optional<FileStamp>& stamp() const { return stamp_; }

    std::uint64_t size() const { return stamp_ ? stamp_->size : 0; }

    /// Reads exactly `count` bytes from `offset` on, or fails.
    [[nodiscard]] bool readAt(std::uint64_t offset, void* buffer, std::size_t count) const;

    /// A path by which the system opens this very file again while it is open, whatever has its name by then: for a
    /// reader that takes nothing but a path. Empty if nothing was opened, or the system offers no such path.
    std::string pathOfOpened() const;

private:
    int descriptor_;
    std::optional<FileStamp> stamp_;
    std::error_code failure_;
};

/// Compares in constant memory. False unless both are open.
bool haveSameBytes(const ReadableFile& a, const ReadableFile& b);

/// A claim on one of the files that the process keeps open for later. All claims together, from every thread, take at
/// most a quarter of the process's limit on open files, as the limit is when each is made, and at most `kMost`; the
/// rest of the limit is left to the process's other files. Nor is a claim made unless more than a quarter of the limit
/// lies at or above the lowest descriptor that is free, since all below that are taken: a host that has opened most of
/// its files itself keeps that room for them, and for a save.
class HeldFileSlot {
public:
    static constexpr std::size_t kMost = 4096;

    /// Claims a slot, if one is free.
    HeldFileSlot();
    HeldFileSlot(const HeldFileSlot&) = delete;
    HeldFileSlot& operator=(const HeldFileSlot&) = delete;
    /// Frees the slot claimed.
    ~HeldFileSlot();

    bool isClaimed() const { return isClaimed_; }

private:
    bool isClaimed_ = false;
};

/// The next contents of a file, gathered beside it. The file itself changes only in `commit`, and then all at once;
/// without a successful `commit` nothing is left behind. After one failure every later step fails too. A link at the
/// file's name, or at the name beside it, is replaced itself, wherever it leads; a folder at either name fails the
/// staging, naming that folder.
class StagedFile {
public:
    explicit StagedFile(std::string_view path);
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    ~StagedFile();

    /// Whether `name` is that of a staged file, such as a killed process leaves.
    static bool isTemporaryName(std::string_view name);

    /// Where the next contents of the file at `path` are gathered.
    static std::string temporaryPathOf(std::string_view path);

    bool write(std::string_view bytes);
    bool copyFrom(std::string_view sourcePath, Reach reach = Reach::Anywhere);
    /// A failure to read `source` is given as one of `sourcePath`, which it was opened as.
    bool copyFrom(const ReadableFile& source, std::string_view sourcePath);

    /// Takes the file at `sourcePath` itself for the new contents, in the place of what was written here: it gets a
    /// second name, and a sync of this one puts its contents on the disk. Where the file system gives it none, its
    /// contents are copied. Whoever writes the source must only ever replace it, never write it in place, or the
    /// change shows here as well.
    bool takeSecondNameOf(std::string_view sourcePath);

    /// Has the disk begin on what was written, so that `sync` has less to wait for.
    void startSync() const;

    /// Waits until what was written is on the disk.
    bool sync();

    /// Whether all that was written has been synced.
    bool isSynced() const { return isSynced_; }

    /// For one who syncs the file by its path, once it is closed: where it is, and how much was written.
    std::string stagedPath() const { return temporaryPath(); }
    std::uint64_t bytesWritten() const { return bytesWritten_; }
    void noteSynced() { isSynced_ = good_; }

    /// Takes the file at `path`, written by someone else, for the new contents, in the place of what was written here.
    /// It must be on the same file system.
    bool takeOver(std::string_view path);

    /// Ends the writing. True if all of it succeeded.
    [[nodiscard]] bool close();

    /// Closes if need be, and puts the new contents in place.
    [[nodiscard]] bool commit();

    /// Leaves the new contents beside the file even if this is destroyed before `commit`, for `commitLeftover`.
    void keepTemporary() { ownsTemporary_ = false; }

    /// Puts in place what a `StagedFile` for `path` left beside it. A success as well if nothing is left there.
    [[nodiscard]] static FileResult commitLeftover(std::string_view path);

    /// Why the first step that failed did, of the file that is staged or, for `copyFrom`, of the source.
    const FileResult& failure() const { return failure_; }

private:
    std::string temporaryPath() const { return temporaryPathOf(target_); }

    /// Ends the writing with `reason`, or else the one that the system gave for the last call on `path`, unless it has
    /// ended before.
    bool fail(std::string_view path, std::error_code reason = {});

    std::string path_;
    std::string target_;
    int descriptor_ = -1;
    bool good_ = false;
    bool ownsTemporary_ = false;
    bool isSynced_ = false;
    std::uint64_t bytesWritten_ = 0;
    FileResult failure_;
};

}  // namespace VandoralDataModel
