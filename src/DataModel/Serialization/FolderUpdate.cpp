#include <DataModel/Serialization/FolderUpdate.h>

#include <DataModel/Core/FileNames.h>
#include <DataModel/Platform/Paths.h>
#include <DataModel/Platform/Text.h>

#include <algorithm>

namespace VandoralDataModel {

FolderUpdate::FolderUpdate(std::string folder) : folder_(std::move(folder)), existingNames_(listFolderNames(folder_)) {
    // What a killed save has left goes with the first one that succeeds.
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
    return referenced_.contains(name) || stagedIndices_.contains(name) || equalsIgnoringCase(name, kProjectFileName);
}

bool FolderUpdate::tryToRemove(const std::string& name) const {
    return !exists(name) || isReferenced(name) || removeFile(pathOf(name)) || !pathExists(folder_, name);
}

bool FolderUpdate::commit() {
    for (const std::unique_ptr<StagedFile>& file : staged_) {
        if (!file->commit()) return false;
    }
    for (const std::string& name : superseded_) {
        if (!tryToRemove(name)) return false;
    }
    for (const std::string& name : stale_) tryToRemove(name);
    return std::all_of(otherForm_.begin(), otherForm_.end(), [&](const std::string& name) {
        return stagedIndices_.contains(name) || removeFile(pathOf(name)) || !pathExists(folder_, name);
    });
}

}  // namespace VandoralDataModel
