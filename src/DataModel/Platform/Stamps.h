#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What tells one state of a file, or of a folder's entries, from another, so that a reader can see whether anyone
// changed them meanwhile. Nothing here writes, or reads a file's contents; a call that cannot look gives nothing, or
// 0, never the stamp of something else. Paths are the path texts of Paths.h.

namespace VandoralDataModel {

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

}  // namespace VandoralDataModel
