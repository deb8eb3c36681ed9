#pragma once

#include <DataModel/Core/FileNames.h>
#include <DataModel/Platform/LargeBlocks.h>
#include <DataModel/Serialization/FolderProject.h>
#include <DataModel/Serialization/FolderUpdate.h>
#include <DataModel/Serialization/IVandoralSerializer.h>
#include <DataModel/Serialization/ObjectRecord.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace VandoralDataModel {

/// Gathers a save for one folder, which exists. Its subclasses turn what it has gathered into documents.
class FileVandoralSerializer : public IVandoralSerializer {
public:
    /// `rootLocation` is where the saved root was last read from or written to, if anywhere.
    explicit FileVandoralSerializer(std::string folder,
                                    const std::shared_ptr<const StorageLocation>& rootLocation = nullptr);

    FolderUpdate& files() override { return files_; }
    int beginObject(const VandoralUniqueObject& object, VandoralMessages& messages) override;
    void endObject(const VandoralUniqueObject& object) override { recordOf(object.id()).isOpen = false; }
    int writeObject(const VandoralUniqueObject& object, const char* typeName) override;
    void addAttribute(const VandoralUniqueId& id, std::string_view name, std::string_view text) override;
    void addDataFileAttribute(const VandoralUniqueId& id, std::string_view name, std::string_view text) override;
    int addRelationship(const VandoralUniqueId& ownerId, std::string_view property, bool isArray,
                        RelationshipEntry entry, VandoralMessages& messages) override;
    void discardFile(const std::string& path) override;
    void markWrittenOnFlush(VandoralObject& object) override { saved_.push_back(&object); }
    void onFlush(std::function<void()> action) override { flushActions_.push_back(std::move(action)); }
    void replaceOtherForm() override { replacesOtherForm_ = true; }
    int flush(const VandoralObject& root, VandoralMessages& messages) override;

protected:
    /// Stages the documents of `records`, which are in the order in which their objects were begun.
    virtual bool stageDocuments(ObjectRecords& records) = 0;

    /// Has the files of the other form that belong to `root`'s project removed.
    virtual void removeOtherForm(const VandoralObject& root, VandoralMessages& messages) = 0;

    /// Whether the folder's entries are those that the root's last load or save there left, as they are unless someone
    /// else, such as another process, has saved there since. Nothing can change them until this save is done.
    bool isFolderAsLeft() const { return isFolderAsLeft_; }

    /// What the folder holds that the save of a project replaces: the root's project where someone else has saved
    /// there since, and any other project that a load of the folder could find, as one saved there before this one.
    FolderProject projectSavedByOthers(const VandoralObject& root);

    /// Has the folder's data files removed with the commit of each object that `held`, read from the folder, holds and
    /// this save neither writes nor was told of as removed from `root`'s tree: its attached file or binary array, and
    /// the text dump of the array; and of each that this save writes, an attached file that the other save's document
    /// names and this save does not use. Only regular files go, and only under the names that a save gives them; any
    /// other name that begins like them, such as that of a user's copy, stays.
    void removeDataFilesOfOthers(const VandoralObject& root, const FolderProject& held);

    /// Whether this save writes the object with that id, or the document that another object carries for it.
    bool isSaved(const std::string& id) const { return recordsById_.contains(id) || carriedIds_.contains(id); }

    /// Whether `name` is the separate document of the root of another project that the save removes.
    bool isOtherRoot(const std::string& name) const {
        return std::any_of(otherRootIds_.begin(), otherRootIds_.end(),
                           [&](const std::string& id) { return name == documentFileName(id); });
    }

    Relationship& relationshipOf(const VandoralUniqueId& ownerId, std::string_view property, bool isArray);

private:
    /// `id` must be valid.
    void removeDataFilesOf(const std::string& id);
    /// For an object that this save writes: the attached file that `held`, the other save's project, gives it, if that
    /// is under another name than this save's, such as one with another extension.
    void removeAttachedFileOfOthers(const std::string& id, const FolderProject& held);
    void addUnlessFiled(AttributeEntries& entries, std::string_view name, std::string_view text);
    ObjectRecord& recordOf(const VandoralUniqueId& id);

    int gatherKeptData(VandoralMessages& messages);
    void gatherCarriedDocuments(ObjectRecord& record);
    int copyForwardFiles(const ObjectRecord& record, VandoralMessages& messages);
    const std::vector<std::string>& previousFolderFiles(const std::string& folder);
    void finishObjects();
    /// Finds the other projects of the folder, which the save of the project `root` removes; or fails, saying why, if
    /// it cannot remove one.
    int findOtherProjects(const VandoralObject& root, VandoralMessages& messages);

    FolderUpdate files_;
    bool isFolderAsLeft_ = true;
    std::pmr::monotonic_buffer_resource arena_{largeBlocks()};
    ObjectRecords records_{&arena_};
    IdMap<ObjectRecord*> recordsById_;
    ObjectRecord* lastRecord_ = nullptr;
    bool anyKeptData_ = false;
    bool replacesOtherForm_ = false;
    std::unordered_set<std::string> carriedIds_;
    std::vector<std::string> otherRootIds_;
    std::map<std::string, std::vector<std::string>> previousFolderFiles_;
    std::vector<std::string> discardedNames_;
    std::pmr::vector<VandoralObject*> saved_{largeBlocks()};
    std::vector<std::function<void()>> flushActions_;
};

}  // namespace VandoralDataModel
