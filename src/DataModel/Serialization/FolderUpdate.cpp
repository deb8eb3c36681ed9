#include <DataModel/Serialization/FolderUpdate.h>

#include <DataModel/Core/FileNames.h>
#include <DataModel/Core/JsonText.h>
#include <DataModel/Core/VandoralMessages.h>
#include <DataModel/Platform/Paths.h>
#include <DataModel/Platform/Text.h>

#include <algorithm>
#include <utility>

namespace VandoralDataModel {
namespace {

constexpr std::pair<std::vector<std::string> SaveJournal::*, const char*> kJournalLists[] = {
    {&SaveJournal::renamed, "renamed"},
    {&SaveJournal::removed, "removed"},
    {&SaveJournal::discarded, "discarded"},
};

// A file takes at least a page of the system's memory until it is written.
constexpr std::uint64_t kPageSize = 4096;
// From this many files on, one wait for the whole file system may be quicker than one for each file.
constexpr std::size_t kManyFiles = 256;
// What other programs may have left unwritten for that wait still to be quicker.
constexpr std::uint64_t kOthersUnwritten = std::uint64_t{32} << 20;

// Where a host writes the files that a save then stages. Its name is one of those that the system keeps for itself.
constexpr const char* kWritingFolderName = "incoming.vandoral-tmp";

/// Only regular files are ever staged, replaced or removed by a save; and a file that is gone may have been so already.
bool isRegularOrGone(const std::string& path) {
    const EntryKind kind = entryKindOf(path);
    return kind == EntryKind::RegularFile || kind == EntryKind::None;
}

bool readNames(const std::string& folder, const Json::Value& list, std::vector<std::string>& names) {
    if (!list.isArray()) return false;
    for (const Json::Value& name : list) {
        if (!name.isString() || !isPlainFileName(name.asString())) return false;
        const std::string path = joinPath(folder, name.asString());
        if (!isRegularOrGone(path) || !isRegularOrGone(StagedFile::temporaryPathOf(path))) return false;
        names.push_back(name.asString());
    }
    return true;
}

bool refuse(FileResult* refusal, FileResult reason) {
    if (refusal != nullptr) *refusal = std::move(reason);
    return false;
}

bool removeUnlessGone(const std::string& folder, const std::string& name, FileResult* refusal = nullptr) {
    FileResult removed = removeFile(joinPath(folder, name));
    return removed || !pathExists(folder, name) || refuse(refusal, std::move(removed));
}

/// What stands in the journal's place goes, if it can go without loss: a journal, a link, or an empty folder.
bool removeJournal(const std::string& folder, FileResult* refusal) {
    const std::string path = joinPath(folder, SaveJournal::kFileName);
    if (entryKindOf(path) != EntryKind::Folder) return removeUnlessGone(folder, SaveJournal::kFileName, refusal);
    FileResult removed = removeEmptyFolder(path);
    return removed || refuse(refusal, std::move(removed));
}

bool syncEntries(const std::string& folder, FileResult* refusal) {
    FileResult synced = OpenFolder(folder).syncEntries();
    return synced || refuse(refusal, std::move(synced));
}

/// Removes the files that a host has left in a folder of ours, and then the folder.
void removeWritingFolder(const std::string& path) {
    for (const std::string& file : listFolderFiles(path)) (void)removeFile(file);
    (void)removeEmptyFolder(path);
}

}  // namespace

std::optional<SaveJournal> SaveJournal::read(const std::string& folder) {
    const std::string path = joinPath(folder, kFileName);
    const EntryKind kind = entryKindOf(path);
    if (kind == EntryKind::None) return std::nullopt;
    // A link is not followed: whatever it leads to was never written as a journal here.
    if (kind != EntryKind::RegularFile) return SaveJournal();
    const JsonReadResult file = readJsonFile(path);
    SaveJournal journal;
    const bool isOurs = file.code == MessageCode::Ok && file.value.isObject() &&
                        std::all_of(std::begin(kJournalLists), std::end(kJournalLists), [&](const auto& list) {
                            return readNames(folder, file.value[list.second], journal.*list.first);
                        });
    return isOurs ? journal : SaveJournal();
}

std::string SaveJournal::text() const {
    Json::Value value(Json::objectValue);
    for (const auto& [names, key] : kJournalLists) {
        Json::Value& list = value[key] = Json::Value(Json::arrayValue);
        for (const std::string& name : this->*names) list.append(name);
    }
    return jsonToCompactText(value);
}

bool SaveJournal::carryOut(const std::string& folder, FileResult* refusal) const {
    for (const std::string& name : renamed) {
        if (FileResult committed = StagedFile::commitLeftover(joinPath(folder, name)); !committed) {
            return refuse(refusal, std::move(committed));
        }
    }
    bool isDone = true;
    for (const std::string& name : removed) {
        if (!removeUnlessGone(folder, name, refusal)) isDone = false;
    }
    for (const std::string& name : discarded) (void)removeFile(joinPath(folder, name));
    // Were the journal's removal on the disk before the renames, a power cut could leave neither project.
    return isDone && syncEntries(folder, refusal) && removeJournal(folder, refusal) && syncEntries(folder, refusal);
}

std::optional<SaveJournal> finishInterruptedSave(const std::string& folder, FileResult* refusal) {
    std::optional<SaveJournal> journal = SaveJournal::read(folder);
    if (journal && journal->carryOut(folder, refusal)) journal.reset();
    return journal;
}

UnfinishedSave::UnfinishedSave(std::string folder, const SaveJournal& journal)
    : folder_(std::move(folder)), renamed_(journal.renamed.begin(), journal.renamed.end()) {
    gone_.insert(journal.removed.begin(), journal.removed.end());
    gone_.insert(journal.discarded.begin(), journal.discarded.end());
}

bool UnfinishedSave::isStaged(const std::string& name) const {
    return renamed_.contains(name) && pathExists(StagedFile::temporaryPathOf(joinPath(folder_, name)));
}

std::string UnfinishedSave::pathOf(const std::string& name) const {
    if (gone_.contains(name)) return {};
    const std::string path = joinPath(folder_, name);
    return isStaged(name) ? StagedFile::temporaryPathOf(path) : path;
}

std::vector<std::string> UnfinishedSave::namesAfter(std::vector<std::string> names) const {
    std::erase_if(names, [&](const std::string& name) { return gone_.contains(name); });
    const std::unordered_set<std::string> listed(names.begin(), names.end());
    for (const std::string& name : renamed_) {
        if (!listed.contains(name) && isStaged(name)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

FolderUpdate::FolderUpdate(std::string folder, std::chrono::milliseconds wait)
    : folder_(std::move(folder)), openFolder_(folder_) {
    // While another process saves here, its staged files are no leftovers, and its journal is its own to carry out.
    if (FileResult locked = openFolder_.lock(OpenFolder::Lock::Exclusive, wait); locked.error == OpenFolder::busy()) {
        isBusy_ = true;
        otherFailure_ = std::move(locked);
        return;
    }
    openFolder_.removeLeftQueue();
    isPreviousSaveDone_ = !finishInterruptedSave(folder_, &otherFailure_);
    if (pathExists(writingFolder())) removeWritingFolder(writingFolder());
    FolderEntries entries = listFolderEntries(folder_);
    existingNames_ = std::move(entries.names);
    existingMarks_ = std::move(entries.marks);
    stampAtStart_ = entries.stamp;
    // What a save killed before its journal has left goes with the first one that succeeds.
    for (const std::string& name : existingNames_) {
        if (StagedFile::isTemporaryName(name) && entryKindOf(pathOf(name)) != EntryKind::Folder) stale_.push_back(name);
    }
}

FolderUpdate::~FolderUpdate() {
    // Should the save have failed, what the host wrote goes with it.
    if (hasWritingFolder_) removeWritingFolder(writingFolder());
}

std::string FolderUpdate::pathOf(const std::string& name) const { return joinPath(folder_, name); }

bool FolderUpdate::isTarget(const std::string& folder) {
    const auto [known, isNew] = isTargetByFolder_.try_emplace(folder);
    if (isNew) known->second = isSameFile(folder, folder_);
    return known->second;
}

bool FolderUpdate::exists(const std::string& name) const {
    return std::binary_search(existingNames_.begin(), existingNames_.end(), name);
}

StagedFile& FolderUpdate::stage(const std::string& name) {
    const auto [index, isNew] = stagedIndices_.try_emplace(name, staged_.size());
    std::unique_ptr<StagedFile>& file = isNew ? staged_.emplace_back() : staged_[index->second];
    // The earlier one must go first: it takes the temporary file with it.
    file.reset();
    file = std::make_unique<StagedFile>(pathOf(name));
    return *file;
}

bool FolderUpdate::write(const std::string& name, std::string_view content) {
    StagedFile& file = stage(name);
    return file.write(content) && file.close();
}

std::string FolderUpdate::writingFolder() const { return pathOf(kWritingFolderName); }

std::string FolderUpdate::placeToWrite(const std::string& name) {
    if (!hasWritingFolder_) {
        // Only a file staged under the name "incoming" would be in the way.
        if (entryKindOf(writingFolder()) == EntryKind::RegularFile) (void)removeFile(writingFolder());
        hasWritingFolder_ = static_cast<bool>(createFolder(writingFolder()));
        if (!hasWritingFolder_) return {};
    }
    return joinPath(writingFolder(), name);
}

bool FolderUpdate::stageWritten(const std::string& name) {
    const std::string written = joinPath(writingFolder(), name);
    if (!hasWritingFolder_ || entryKindOf(written) == EntryKind::None) return true;
    StagedFile& file = stage(name);
    return file.takeOver(written) && file.close();
}

bool FolderUpdate::copy(const std::string& sourcePath, const std::string& name) {
    addReferencedFile(name);
    if (stagedIndices_.contains(name) || isSameFile(sourcePath, pathOf(name))) return true;
    StagedFile& file = stage(name);
    return file.copyFrom(sourcePath) && file.close();
}

bool FolderUpdate::copy(const ReadableFile& source, const std::string& sourcePath, const std::string& name) {
    StagedFile& file = stage(name);
    return file.copyFrom(source, sourcePath) && file.close();
}

bool FolderUpdate::copyAsSecondName(const std::string& sourcePath, const std::string& name) {
    addReferencedFile(name);
    if (stagedIndices_.contains(name) || isSameFile(sourcePath, pathOf(name))) return true;
    StagedFile& file = stage(name);
    return file.takeSecondNameOf(sourcePath) && file.close();
}

bool FolderUpdate::isReferenced(const std::string& name) const {
    return referenced_.contains(name) || stagedIndices_.contains(name) || isProjectFileName(name);
}

SaveJournal FolderUpdate::plannedChanges() const {
    SaveJournal journal;
    journal.renamed.resize(staged_.size());
    for (const auto& [name, index] : stagedIndices_) journal.renamed[index] = name;

    std::unordered_set<std::string> listed;
    const auto list = [&](std::vector<std::string>& names, const std::string& name, bool isKept) {
        if (exists(name) && !isKept && listed.insert(name).second) names.push_back(name);
    };
    for (const std::string& name : superseded_) list(journal.removed, name, isReferenced(name));
    // "project.json" is among these, and must go unless it is staged anew.
    for (const std::string& name : otherForm_) list(journal.removed, name, stagedIndices_.contains(name));
    for (const std::string& name : stale_) list(journal.discarded, name, isReferenced(name));
    return journal;
}

bool FolderUpdate::sync(FileResult synced) {
    if (synced) return true;
    if (!otherFailure_.error) otherFailure_ = std::move(synced);
    return false;
}

bool FolderUpdate::syncStaged(const StagedFile* journal) {
    std::vector<StagedFile*> files;
    for (const std::unique_ptr<StagedFile>& staged : staged_) {
        if (!staged->isSynced()) files.push_back(staged.get());
    }
    std::vector<std::string> paths;
    std::uint64_t bytes = 0;
    for (const StagedFile* file : files) {
        paths.push_back(file->stagedPath());
        bytes += file->bytesWritten() + kPageSize;
    }
    if (journal != nullptr) paths.push_back(journal->stagedPath());
    if (paths.empty()) return true;

    // One wait for the whole file system writes many files in one pass, and costs far less than one wait for each; but
    // it also waits for all that other programs have written there. So it is taken only for many files, and only while
    // the system holds little unwritten data besides this save's.
    const std::optional<std::uint64_t> unwritten = paths.size() >= kManyFiles ? unwrittenBytes() : std::nullopt;
    const bool syncsWholeFileSystem = unwritten && *unwritten <= bytes + kOthersUnwritten;
    if (syncsWholeFileSystem) {
        if (!sync(openFolder_.syncFileSystem())) return false;
    } else {
        // Before a journal may name them, the files must be found under their staged names as well.
        if (!sync(syncFiles(paths)) || (journal != nullptr && !sync(openFolder_.syncEntries()))) return false;
    }
    for (StagedFile* file : files) file->noteSynced();
    return true;
}

bool FolderUpdate::putJournalInPlace(const SaveJournal& journal) {
    StagedFile file(pathOf(SaveJournal::kFileName));
    if (!file.write(journal.text()) || !file.close()) {
        otherFailure_ = file.failure();
        return false;
    }
    // Once the journal is found, the files that it renames must be whole, and found under their names.
    if (!syncStaged(&file)) return false;
    if (!file.commit()) {
        otherFailure_ = file.failure();
        return false;
    }
    // From here on the new files are the project's, even if this process goes no further.
    for (const std::unique_ptr<StagedFile>& staged : staged_) staged->keepTemporary();
    // The journal must be found after a power cut that comes after the first rename.
    return sync(openFolder_.syncEntries());
}

bool FolderUpdate::commitInOneStep(const SaveJournal& journal) {
    bool isDone = true;
    if (!staged_.empty()) {
        isDone = syncStaged(nullptr) && staged_[0]->commit();
    } else if (!journal.removed.empty()) {
        isDone = removeUnlessGone(folder_, journal.removed[0], &otherFailure_);
    }
    for (const std::string& name : journal.discarded) (void)removeFile(pathOf(name));
    return isDone && sync(openFolder_.syncEntries());
}

bool FolderUpdate::commit() {
    if (isBusy_ || !isPreviousSaveDone_) return false;
    for (const std::unique_ptr<StagedFile>& file : staged_) {
        if (!file->close()) return false;
    }
    const SaveJournal journal = plannedChanges();
    // A single step is all or nothing in itself.
    const bool isDone = journal.renamed.size() + journal.removed.size() > 1
                            ? putJournalInPlace(journal) && journal.carryOut(folder_, &otherFailure_)
                            : commitInOneStep(journal);
    // What the host wrote is in place now. The folder goes before anyone notes how the save has left the folder.
    if (isDone && std::exchange(hasWritingFolder_, false)) removeWritingFolder(writingFolder());
    return isDone;
}

std::optional<std::uint64_t> FolderUpdate::stamp() const {
    if (!stampAtStart_) return std::nullopt;
    // All that a commit may have put in place, removed or left behind. A staged file that it has put in place is gone
    // from beside its name, and so are those that killed saves left there, as it removed them.
    std::unordered_set<std::string> changed = {SaveJournal::kFileName, kWritingFolderName};
    for (const auto& [name, index] : stagedIndices_) changed.insert(name);
    for (const std::vector<std::string>* names : {&superseded_, &stale_, &otherForm_}) {
        changed.insert(names->begin(), names->end());
    }
    std::uint64_t sum = *stampAtStart_;
    for (const std::string& name : changed) {
        const auto found = std::lower_bound(existingNames_.begin(), existingNames_.end(), name);
        if (found != existingNames_.end() && *found == name) {
            sum -= existingMarks_[static_cast<std::size_t>(found - existingNames_.begin())];
        }
        sum += entryMarkOf(folder_, name);
    }
    return sum;
}

FileResult FolderUpdate::failure() const {
    for (const std::unique_ptr<StagedFile>& file : staged_) {
        if (file->failure().error) return file->failure();
    }
    return otherFailure_;
}

}  // namespace VandoralDataModel
