#pragma once

#include <DataModel/Core/Constants.h>
#include <DataModel/Core/KeptData.h>
#include <DataModel/Core/VandoralObject.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace VandoralDataModel {

/// The context of one load. It hands out the documents of a project folder by id; they stay where they are for as long
/// as it lives. Separate documents are read when they are first asked for. It reports no messages.
class VandoralCache {
    struct Visits {
        std::size_t count = 0;
        bool underWay = false;
    };

public:
    /// Lives while an object reads a document, and tells when relationships are leading the load astray: in a circle,
    /// deeper than the stack allows, or to one document along ever more ways. From then on nothing more may be read.
    class Reading {
    public:
        Reading(VandoralCache& cache, const Json::Value& document);
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;
        ~Reading();

        bool isAllowed() const { return !cache_.astray_; }

    private:
        VandoralCache& cache_;
        Visits& visits_;
    };

    VandoralCache(std::string folderPath, StorageMode mode);

    const std::string& folderPath() const { return location_->folder; }
    StorageMode mode() const { return location_->mode; }
    const std::shared_ptr<const StorageLocation>& location() const { return location_; }

    /// Whether a key of any document so far had to be renamed.
    bool renamesApplied() const { return renamesApplied_; }

    /// Takes a document from "project.json", in the place of an earlier one with that id.
    void addDocument(const std::string& id, Json::Value document);

    /// Takes what a file of the folder holds, so that it is not parsed a second time.
    void addParsedFile(const std::string& name, Json::Value content);

    /// Has the per-link files among `names` merged into the documents of their owners.
    void listRelationshipFiles(const std::vector<std::string>& names);
    bool isReferencedByRelationshipFile(const std::string& id) const { return linkedFromFiles_.contains(id); }

    /// Points `document` at the document with that id, relationships included, or leaves it alone and fails.
    int objectDocument(const std::string& id, const Json::Value*& document);

    /// Null if the object has no relationships, or no document.
    const Json::Value& relationshipsDocument(const std::string& id);

    /// Both look only at the documents held so far, and ignore letter case. The type is in lower case.
    std::string typeOfId(const std::string& id) const;
    std::vector<std::string> idsOfType(const std::string& type) const;

    /// Documents that outlive the load: at least those with these ids and all that they relate to, if they can be had.
    std::shared_ptr<const DocumentsById> collectRelatedDocuments(const std::vector<std::string>& ids);

    /// The `propertyNames` of the class of `object`.
    const std::unordered_set<std::string>& knownNames(const VandoralObject& object);

private:
    int readDocument(const std::string& id, Json::Value& document);
    int readRelationships(const std::string& id, Json::Value& document);
    int takeFile(const std::string& name, Json::Value& content);
    void applyRenames(const RenameTable& table, const char* section, Json::Value& document);

    std::shared_ptr<const StorageLocation> location_;
    DocumentsById documents_;
    std::unordered_map<std::string, Json::Value> parsedFiles_;
    std::shared_ptr<DocumentsById> carried_ = std::make_shared<DocumentsById>();
    std::unordered_map<const std::type_info*, std::unordered_set<std::string>> knownNames_;
    bool renamesApplied_ = false;

    std::unordered_map<std::string, std::vector<std::string>> linkFilesByOwner_;
    std::unordered_set<std::string> linkedFromFiles_;

    std::unordered_map<const Json::Value*, Visits> visits_;
    std::vector<const Visits*> readings_;
    std::size_t distinctLinks_ = 0;
    bool astray_ = false;
};

/// Adds the relationships of the per-link file `source` to the document `target`. Links are appended to a sequence; a
/// single object stays. False if `source` has no relationships or something is of the wrong kind.
bool mergeRelationships(Json::Value& target, const Json::Value& source);

}  // namespace VandoralDataModel
