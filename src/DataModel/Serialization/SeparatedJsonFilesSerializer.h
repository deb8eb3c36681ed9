#pragma once

#include <DataModel/Core/JsonText.h>
#include <DataModel/Serialization/FileVandoralSerializer.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace VandoralDataModel {

/// Writes a document for each object that has changed, and merges the links of each owner into its relationships
/// document. Where the folder is not as the root's last load or save left it, as after another process's save, every
/// object is written with all its links, as into a folder of its own, and a project's save deletes the documents of
/// the objects that the folder's project holds and the saved one does not, and a "project.json" that holds its root.
class SeparatedJsonFilesSerializer final : public FileVandoralSerializer {
public:
    SeparatedJsonFilesSerializer(std::string folder, const std::shared_ptr<const StorageLocation>& rootLocation);

    bool isOneFile() const override { return false; }
    bool holdsDocumentOf(const VandoralUniqueObject& object) override;
    int beginObject(const VandoralUniqueObject& object, VandoralMessages& messages) override;
    void replaceRelationships(const VandoralUniqueId& ownerId, std::string_view property, bool isArray) override;
    void dropRelationshipFile(const VandoralUniqueId& ownerId, const VandoralUniqueId& relatedId) override;

private:
    bool stageDocuments(ObjectRecords& records) override;
    void removeOtherForm(const VandoralObject& root, VandoralMessages& messages) override;
    /// Its document, its relationships document and the files of its own links.
    void removeDocumentsOf(const std::string& id);
    bool stageDocument(const std::string& id, const std::string& text);
    bool stageCarriedDocuments(const ObjectRecord& record);
    bool stageRelationships(const std::string& ownerId, const Relationships& relationships);
    bool mergeRelationshipsDocument(const std::string& ownerId, const Relationships& relationships);
    /// `otherLinks` gets the links that stay in the relationships document.
    bool stageLinkFiles(const std::string& ownerId, const Relationship& relationship, Json::Value& otherLinks,
                        bool& anyInOwnFile);
    void dropLinkFilesOf(const std::string& ownerId);
    /// Drops the per-link files of the owner that a load would read for the relationship `key`.
    void dropLinkFilesUnder(const std::string& ownerId, std::string_view key);
    /// The keys of a per-link file of the folder, in lower case as a load takes them. Each file is read once.
    const std::vector<std::string>& keysOfLinkFile(const std::string& name);
    /// Fails the save, naming the file, where it could not be read for the process could not hold it.
    void refuseIfTooLarge(const JsonReadResult& file, const std::string& name);

    std::unordered_map<std::string, std::vector<std::string>> linkFilesByOwner_;
    std::unordered_set<std::string> droppedLinkFiles_;
    std::unordered_map<std::string, std::vector<std::string>> linkFileKeys_;
};

}  // namespace VandoralDataModel
