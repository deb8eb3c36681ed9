#include <DataModel/Serialization/FolderUpdate.h>

#include <DataModel/Core/FileNames.h>
#include <DataModel/Core/JsonText.h>
#include <DataModel/Core/VandoralMessages.h>
#include <DataModel/Platform/Paths.h>
#include <DataModel/Platform/Text.h>

#include <algorithm>

namespace VandoralDataModel {
namespace {

constexpr std::pair<std::vector<std::string> SaveJournal::*, const char*> kJournalLists[] = {
    {&SaveJournal::renamed, "renamed"},
    {&SaveJournal::removed, "removed"},
    {&SaveJournal::discarded, "discarded"},
};

bool readNames(const Json::Value& list, std::vector<std::string>& names) {
    if (!list.isArray()) return false;
    for (const Json::Value& name : list) {
        if (!name.isString() || !isPlainFileName(name.asString())) return false;
        names.push_back(name.asString());
    }
    return true;
}

bool removeUnlessGone(const std::string& folder, const std::string& name, FileResult* refusal = nullptr) {
    FileResult removed = removeFile(joinPath(folder, name));
    if (removed || !pathExists(folder, name)) return true;
    if (refusal != nullptr) *refusal = std::move(removed);
    return false;
}

}  // namespace

std::optional<SaveJournal> SaveJournal::read(const std::string& folder) {
    if (!pathExists(folder, kFileName)) return std::nullopt;
    const JsonReadResult file = readJsonFile(joinPath(folder, kFileName));
    SaveJournal journal;
    const bool isOurs = file.code == MessageCode::Ok && file.value.isObject() &&
                        std::all_of(std::begin(kJournalLists), std::end(kJournalLists), [&](const auto& list) {
                            return readNames(file.value[list.second], journal.*list.first);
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
        if (!StagedFile::commitLeftover(joinPath(folder, name))) return false;
    }
    bool isDone = true;
    for (const std::string& name : removed) {
        if (!removeUnlessGone(folder, name, refusal)) isDone = false;
    }
    for (const std::string& name : discarded) (void)removeFile(joinPath(folder, name));
    return isDone && removeUnlessGone(folder, kFileName, refusal);
}

std::optional<SaveJournal> finishInterruptedSave(const std::string& folder) {
    std::optional<SaveJournal> journal = SaveJournal::read(folder);
    if (journal && journal->carryOut(folder)) journal.reset();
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

FolderUpdate::FolderUpdate(std::string folder)
    : folder_(std::move(folder)),
      isPreviousSaveDone_(!finishInterruptedSave(folder_)),
      existingNames_(listFolderNames(folder_)) {
    // What a save killed before its journal has left goes with the first one that succeeds.
    std::copy_if(existingNames_.begin(), existingNames_.end(), std::back_inserter(stale_), StagedFile::isTemporaryName);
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

bool FolderUpdate::copy(const std::string& sourcePath, const std::string& name) {
    addReferencedFile(name);
    if (stagedIndices_.contains(name) || isSameFile(sourcePath, pathOf(name))) return true;
    StagedFile& file = stage(name);
    return file.copyFrom(sourcePath) && file.close();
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

bool FolderUpdate::putJournalInPlace(const SaveJournal& journal) {
    StagedFile file(pathOf(SaveJournal::kFileName));
    if (!file.write(journal.text()) || !file.commit()) {
        otherFailure_ = file.failure();
        return false;
    }
    // From here on the new files are the project's, even if this process goes no further.
    for (const std::unique_ptr<StagedFile>& staged : staged_) staged->keepTemporary();
    return true;
}

bool FolderUpdate::commit() {
    if (!isPreviousSaveDone_) return false;
    for (const std::unique_ptr<StagedFile>& file : staged_) {
        if (!file->close()) return false;
    }
    const SaveJournal journal = plannedChanges();
    if (journal.renamed.size() + journal.removed.size() > 1) {
        return putJournalInPlace(journal) && journal.carryOut(folder_, &otherFailure_);
    }
    // A single step is all or nothing in itself.
    const bool isDone = staged_.empty()
                            ? journal.removed.empty() || removeUnlessGone(folder_, journal.removed[0], &otherFailure_)
                            : staged_[0]->commit();
    for (const std::string& name : journal.discarded) (void)removeFile(pathOf(name));
    return isDone;
}

FileResult FolderUpdate::failure() const {
    for (const std::unique_ptr<StagedFile>& file : staged_) {
        if (file->failure().error) return file->failure();
    }
    return otherFailure_;
}

}  // namespace VandoralDataModel
