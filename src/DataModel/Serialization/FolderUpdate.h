#pragma once

#include <DataModel/Platform/Files.h>
#include <DataModel/Platform/FolderLock.h>
#include <DataModel/Platform/StagedFiles.h>
#include <DataModel/Platform/Stamps.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace VandoralDataModel {

/// What a save still has to do to its folder once every new file is on the disk beside the one that it replaces. Put
/// in the folder, it is the save's point of no return: whoever opens the folder next and finds it carries it out.
struct SaveJournal {
    /// No reader takes a file of this name for a document, a data file or a file that a killed save left behind.
    static constexpr const char* kFileName = "save.vandoral-journal";

    std::vector<std::string> renamed;    ///< Staged beside their names; they go in place first.
    std::vector<std::string> removed;    ///< Files that a load would take for part of the project.
    std::vector<std::string> discarded;  ///< Files that merely take up room.

    /// Nothing unless the folder holds something of that name. What is not a regular file that holds the lists of a
    /// journal lists nothing: it is none of ours. A journal is refused, and nothing is returned, where no part of it
    /// may be carried out: where it is damaged, where it names a file of no kind that a save writes, or where an entry
    /// stands in its way, a folder where a file is to be renamed or removed, or anything but a regular file where a
    /// new one waits to be renamed. `refusal` then names that file or entry. Any other entry at a name that is renamed
    /// or removed, such as a link, is no obstacle: it is replaced or removed, as a save would.
    static std::optional<SaveJournal> read(const std::string& folder, FileResult& refusal);

    /// With a checksum of itself, which `read` checks. One that names files of no kind that a save gives its own, such
    /// as the caller's, mixes the number of `folder`, where it is to be put, into the checksum: `read` lets it name
    /// them only in that folder, and refuses it, as damaged, in a copy.
    std::string text(const std::string& folder) const;

    /// Carries out what is listed, in order, and then removes the journal, or an empty folder of its name. A rename
    /// that fails stops it; so that nothing is lost, nothing is removed then. True if no journal is left; otherwise
    /// `refusal` tells why, if given. One too large to hold is refused at once.
    [[nodiscard]] bool carryOut(const std::string& folder, FileResult* refusal = nullptr) const;
};

/// What a save cut short has left undone in a folder.
struct LeftJournal {
    /// What is left to do, as a reader should see the folder: nothing if nothing is, or if no reader may read it.
    std::optional<SaveJournal> journal;
    /// Why anything is left, as when the folder cannot be written.
    FileResult reason;

    /// Whether the journal may not be carried out in any part, nor the folder read as it would leave it. It stays.
    bool isRefused() const { return reason.error && !journal; }
};

/// Carries out the journal that a save cut short left in `folder`, which the caller holds alone.
LeftJournal finishInterruptedSave(const std::string& folder);

/// The longest that a save or a load waits for another process that saves into its folder.
inline constexpr std::chrono::milliseconds kFolderWait = std::chrono::seconds(60);

/// A folder that a save cut short has left with a journal that cannot be carried out, seen as the save would leave it.
class UnfinishedSave {
public:
    UnfinishedSave(std::string folder, const SaveJournal& journal);

    /// Where the file of that name is to be read: beside it, if it waits there to take its place. Empty if it is to go.
    std::string pathOf(const std::string& name) const;

    /// `names`, of files in the folder, as the save would leave them. Sorted.
    std::vector<std::string> namesAfter(std::vector<std::string> names) const;

private:
    bool isStaged(const std::string& name) const;

    std::string folder_;
    std::unordered_set<std::string> renamed_;
    std::unordered_set<std::string> gone_;
};

/// All that one save does to its folder, all or nothing, even across a power cut: every new file is written whole
/// beside the one that it replaces and put on the disk, and only then is a journal of the renames and removals put in
/// place and on the disk, which `finishInterruptedSave` completes should the process die before this does. Without a
/// `commit` the project's files stay as they were; but once the construction holds the folder, it carries out the
/// journal of a save cut short, if it can, and removes what earlier saves left behind: a file of the queue that no one
/// waits in any more, and a folder that a host wrote into. Names are plain file names. The folder, which must exist, is
/// held against the saves and loads of other processes from construction to destruction.
class FolderUpdate {
public:
    /// Waits at most `wait` for the saves and loads of other processes to end, and then completes a save that was cut
    /// short.
    explicit FolderUpdate(std::string folder, std::chrono::milliseconds wait = kFolderWait);
    ~FolderUpdate();

    /// Whether the folder could not be held alone: another process, or another thread, kept it for longer than the
    /// wait, or this thread shares it already through another opening, which is refused at once. Nothing may be
    /// staged then.
    bool isBusy() const { return isBusy_; }

    const std::string& folder() const { return folder_; }
    std::string pathOf(const std::string& name) const;

    /// Whether `folder` is this one, however it is spelt.
    bool isTarget(const std::string& folder);

    /// What the folder held when the update began, sorted.
    const std::vector<std::string>& existingNames() const { return existingNames_; }
    bool exists(const std::string& name) const;

    /// Starts the next contents of a file, in the place of any started before. The caller closes it. Files are put in
    /// place in the order in which they were first staged.
    StagedFile& stage(const std::string& name);

    [[nodiscard]] bool write(const std::string& name, std::string_view content);

    /// Drops what was staged under the name, as if it never had been. The order of the others stays.
    void unstage(const std::string& name);

    /// Where someone else may write the next contents of a file, under the file's own name, for `stageWritten`. Empty
    /// if there is no such place.
    std::string placeToWrite(const std::string& name);

    /// Stages what was written at `placeToWrite(name)`. Nothing, and true, if nothing was written there.
    [[nodiscard]] bool stageWritten(const std::string& name);

    /// Does nothing if the file has been staged already, or is the source itself. A source of a project folder is
    /// copied with `Reach::WithinItsFolder`.
    [[nodiscard]] bool copy(const std::string& sourcePath, const std::string& name, Reach reach = Reach::Anywhere);

    /// Stages what `source` holds, in the place of anything staged before under the name. `sourcePath` is what it was
    /// opened as, for the failure.
    [[nodiscard]] bool copy(const ReadableFile& source, const std::string& sourcePath, const std::string& name);

    /// The same, but the file is the source itself under a second name where the file system allows, so that the disk
    /// takes its contents once, not twice. Only for a source that is replaced whole, never written in place.
    [[nodiscard]] bool copyAsSecondName(const std::string& sourcePath, const std::string& name);

    /// Notes that the saved project uses a file. It is not deleted then; nor is one that is staged, nor "project.json".
    void addReferencedFile(const std::string& name) { referenced_.insert(name); }
    bool isReferenced(const std::string& name) const;

    /// A file that would change what a load finds: `commit` fails if it cannot be deleted.
    void removeSuperseded(const std::string& name) { superseded_.push_back(name); }

    /// A file that merely takes up room.
    void removeStale(const std::string& name) { stale_.push_back(name); }

    /// A document of the other form, which a load would take instead of the new ones, or which would show a reader a
    /// project that is no more. It goes after the new files are in place and the superseded ones are gone, and only the
    /// stale ones go after it; `commit` fails if it cannot be deleted.
    void removeOtherForm(const std::string& name) { otherForm_.push_back(name); }

    /// Makes `commit` fail, for `reason`: a file that the save had to read and could not.
    void refuse(FileResult reason);

    /// Has `commit` call `stage` first, to stage what is made from all else that is staged. Once only.
    void stageLast(std::function<void()> stage) { stageLast_ = std::move(stage); }

    /// The folder as `commit` would leave it with what is staged and planned so far.
    UnfinishedSave afterCommit() const { return {folder_, plannedChanges()}; }

    /// After a failure either the folder is as it was, or a journal in it holds what is left to do. After a success all
    /// of it is on the disk.
    [[nodiscard]] bool commit();

    /// What the folder's entries were when the update began, by `entriesStampOf`; nothing if it could not be told.
    const std::optional<std::uint64_t>& stampAtStart() const { return stampAtStart_; }

    /// What the folder's entries are after a `commit` that succeeded, by `entriesStampOf`: those that the update may
    /// have changed are looked at again, the rest are taken as they were when it began. Where something else changed
    /// one of the rest meanwhile, this differs from what the folder holds, so that the folder cannot pass later for
    /// the one that the update left. Nothing if it cannot be told.
    std::optional<std::uint64_t> stamp() const;

    /// Why the first file that could not be staged or put in place failed, or else the journal or the last file that
    /// could not be removed.
    FileResult failure() const;

private:
    SaveJournal plannedChanges() const;
    /// Puts on the disk the staged files that are not there yet, and `journal` if given.
    bool syncStaged(const StagedFile* journal);
    bool putJournalInPlace(const SaveJournal& journal);
    bool commitInOneStep(const SaveJournal& journal);
    bool carryOut(const SaveJournal& journal);
    bool sync(FileResult synced);
    std::string writingFolder() const;

    std::string folder_;
    OpenFolder openFolder_;
    bool isBusy_ = false;
    bool isPreviousSaveDone_ = false;
    bool isRefused_ = false;
    bool hasWritingFolder_ = false;
    std::vector<std::string> existingNames_;
    std::vector<std::uint64_t> existingMarks_;
    std::optional<std::uint64_t> stampAtStart_;
    std::map<std::string, bool> isTargetByFolder_;
    std::vector<std::unique_ptr<StagedFile>> staged_;
    std::unordered_map<std::string, std::size_t> stagedIndices_;
    std::unordered_set<std::string> referenced_;
    std::vector<std::string> superseded_;
    std::vector<std::string> stale_;
    std::vector<std::string> otherForm_;
    std::function<void()> stageLast_;
    FileResult otherFailure_;
};

}  // namespace VandoralDataModel
