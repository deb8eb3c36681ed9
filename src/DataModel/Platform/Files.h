#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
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

/// The names of the files and folders directly inside `folder`, sorted. Empty if it cannot be listed.
std::vector<std::string> listFolderNames(std::string_view folder);

/// The same entries, each joined to `folder`.
std::vector<std::string> listFolderFiles(std::string_view folder);

/// Creates the missing parents too. A success if `path` is a folder afterwards, and every folder made is on the disk
/// under its name.
[[nodiscard]] FileResult createFolder(std::string_view path);

/// A failure if there was no file to remove. Never removes a folder.
FileResult removeFile(std::string_view path);

/// Removes a folder only if it is empty.
FileResult removeEmptyFolder(std::string_view path);

/// What a name stands for itself: a link is not followed.
enum class EntryKind { None, RegularFile, Folder, Other };
EntryKind entryKindOf(std::string_view path);

/// Waits until the contents of the file at `path` are on the disk.
FileResult syncFile(std::string_view path);

/// The bytes of a regular file, or nothing if they cannot all be read.
std::optional<std::string> readFile(std::string_view path);

/// Replaces the file at `path` with `content`. On failure the old file is untouched.
[[nodiscard]] bool replaceFile(std::string_view path, std::string_view content);

/// Copies in constant memory; into `target` under the same name if that is a folder. Onto itself it changes nothing and
/// is true. On failure an existing target is untouched.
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

/// What tells one state of a folder's entries from another: each name with the file that it stands for. A file that
/// is replaced by another under its name changes it, even within one tick of the clock. Nothing if the folder cannot
/// be listed.
std::optional<std::uint64_t> entriesStampOf(std::string_view folder);

/// What the system is asked to do to a folder as a whole: wait for other processes that save into it, and put on the
/// disk what has been done in it. Held open until this is destroyed.
class OpenFolder {
public:
    enum class Lock { Shared, Exclusive };

    /// Opening needs no right to write the folder.
    explicit OpenFolder(std::string_view path);
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    ~OpenFolder();

    /// The reason for a failure to lock that says that another process kept the folder.
    static std::error_code busy();

    /// Takes the system's advisory lock on the folder itself, in the place of the one held, waiting at most `wait` for
    /// other processes to let it go: any number may share it, one alone may hold it exclusively. It needs no file and
    /// goes with the process, however that ends. Fails with `busy()` after the wait; where the file system has no such
    /// locks, succeeds without one.
    FileResult lock(Lock kind, std::chrono::milliseconds wait);

    /// Whether a lock is held. Where the process holds one on the folder already, through another opening, that one
    /// serves, if it is of the kind asked for or exclusive.
    bool isLocked() const { return isLocked_; }

    void unlock();

    /// Waits until the folder's own entries, the names in it, are on the disk.
    FileResult syncEntries() const;

    /// Waits until all that has been written to the folder's file system is on the disk, entries and contents alike.
    FileResult syncFileSystem() const;

private:
    std::string path_;
    int descriptor_ = -1;
    std::pair<std::uint64_t, std::uint64_t> identity_;
    bool isLocked_ = false;
};

/// A regular file, read from its start to its end.
class InputFile {
public:
    explicit InputFile(std::string_view path);
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    bool isOpen() const { return descriptor_ >= 0; }

    /// As it was when the file was opened.
    std::uint64_t size() const { return size_; }

    /// Reads exactly the next `count` bytes, or fails.
    [[nodiscard]] bool read(void* buffer, std::size_t count);

private:
    int descriptor_;
    std::uint64_t size_ = 0;
};

/// The next contents of a file, gathered beside it. The file itself changes only in `commit`, and then all at once;
/// without a successful `commit` nothing is left behind. After one failure every later step fails too.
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
    bool copyFrom(std::string_view sourcePath);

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

    /// Ends the writing with the reason that the system gave for the last call on `path`, unless it has ended before.
    bool fail(std::string_view path);

    std::string path_;
    std::string target_;
    int descriptor_ = -1;
    bool good_ = false;
    bool ownsTemporary_ = false;
    bool isSynced_ = false;
    FileResult failure_;
};

}  // namespace VandoralDataModel
