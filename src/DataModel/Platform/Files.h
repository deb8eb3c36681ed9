#pragma once

#include <DataModel/Platform/Beneath.h>
#include <DataModel/Platform/Stamps.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// Calls on single files and folders, each asking the system for one thing. What replaces or copies a file's contents
// writes them beside it first, so that a failure leaves the old file as it was; what makes or removes names does so
// one name at a time, and a failure keeps those that it made or removed before. A reading leaves no trace.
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

/// The reason given where a regular file is needed and something else, such as a pipe or a device, has the name. A
/// folder is refused with `std::errc::is_a_directory`.
std::error_code notARegularFile();

/// Whether `path` is a symbolic link, or a chain of them, that ends outside the folder that holds the name: a file of
/// that folder, or of a folder within it, is inside. A link that leads nowhere yet does not count; nothing can be read
/// through it.
bool leadsOutOfItsFolder(std::string_view path);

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

}  // namespace VandoralDataModel
