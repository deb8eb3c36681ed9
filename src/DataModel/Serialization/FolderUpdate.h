#pragma once

#include <DataModel/Platform/Files.h>

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace VandoralDataModel {

/// All that one save does to its folder. No file is replaced until every new one has been written beside it, and none
/// is deleted until they are all in place. Without a `commit` the folder stays as it was. Names are plain file names.
class FolderUpdate {
public:
    explicit FolderUpdate(std::string folder);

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

    /// Does nothing if the file has been staged already, or is the source itself.
    [[nodiscard]] bool copy(const std::string& sourcePath, const std::string& name);

    /// Notes that the saved project uses a file. It is not deleted then; nor is one that is staged, nor "project.json".
    void addReferencedFile(const std::string& name) { referenced_.insert(name); }
    bool isReferenced(const std::string& name) const;

    /// A file that would change what a load finds: `commit` fails if it cannot be deleted.
    void removeSuperseded(const std::string& name) { superseded_.push_back(name); }

    /// A file that merely takes up room.
    void removeStale(const std::string& name) { stale_.push_back(name); }

    /// A document of the other form, which a load would take instead of the new ones, or which would show a reader a
    /// project that is no more. It goes last, once all else is done, and `commit` fails if it cannot be deleted.
    void removeOtherForm(const std::string& name) { otherForm_.push_back(name); }

    /// After a failure every file is whole, but some may be new and others old.
    [[nodiscard]] bool commit();

private:
    bool tryToRemove(const std::string& name) const;

    std::string folder_;
    std::vector<std::string> existingNames_;
    std::map<std::string, bool> isTargetByFolder_;
    std::vector<std::unique_ptr<StagedFile>> staged_;
    std::unordered_map<std::string, std::size_t> stagedIndices_;
    std::unordered_set<std::string> referenced_;
    std::vector<std::string> superseded_;
    std::vector<std::string> stale_;
    std::vector<std::string> otherForm_;
};

}  // namespace VandoralDataModel
