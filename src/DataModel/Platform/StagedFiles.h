#pragma once

#include <DataModel/Platform/Files.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Files written beside their names and put in place all at once, so that a reader finds the old contents or the new,
// never a part; and the share of the process's open files that it keeps open for later. Until a commit, a failure
// leaves the old file untouched, and what was written beside it goes with the staged file; only a killed process, or a
// caller that asks for it, leaves such a file behind, under a name that no reader takes for one of the project's.

namespace VandoralDataModel {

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
