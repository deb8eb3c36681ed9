#pragma once

#include <DataModel/Core/Constants.h>
#include <DataModel/Core/IdMap.h>
#include <DataModel/Core/KeptData.h>
#include <DataModel/Core/PlainJson.h>
#include <DataModel/Core/VandoralMessages.h>
#include <DataModel/Core/VandoralObject.h>
#include <DataModel/Platform/FolderLock.h>
#include <DataModel/Serialization/FolderUpdate.h>

#include <deque>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace VandoralDataModel {

/// The context of one load. It hands out the documents of a project folder by id, parsing each when it is first asked
/// for. They stay where they are for as long as it lives, unless a `Loan` says otherwise. It reports no messages.
class VandoralCache {
    struct Document {
        std::string_view id;  ///< As the document itself has them.
        std::string_view type;
        std::string_view text = {};             ///< Within "project.json", if the value can be had from there.
        Json::Value value = {};                 ///< Null while it is not parsed.
        std::vector<UnreadMember> unread = {};  ///< Members of its attributes that the value leaves out, as yet.
        std::size_t readings = 0;
        bool isBeingRead = false;
        bool wasLent = false;
    };

public:
    /// Lives while a link is followed. If the linked document is parsed for that alone, its value goes again at the
    /// end: a large project never has more than a few of them in memory, which is also far faster than holding them
    /// all.
    class Loan {
    public:
        Loan(VandoralCache& cache, const std::string& id);
        Loan(const Loan&) = delete;
        Loan& operator=(const Loan&) = delete;
        ~Loan();

    private:
        Document* document_;
    };

    /// Lives while an object reads a document, and tells when relationships are leading the load astray: in a circle,
    /// deeper than the stack allows, or to one document along ever more ways. From then on nothing more may be read.
    class Reading {
    public:
        Reading(VandoralCache& cache, const std::string& id, const Json::Value& value);
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;
        ~Reading();

        bool isAllowed() const { return !cache_.astray_; }

        /// Whether this is the reading that led the load astray, and so one of the objects of the circle or chain; the
        /// readings after it are refused whatever they are.
        bool isWhereItWentAstray() const { return isWhereItWentAstray_; }

    private:
        VandoralCache& cache_;
        Document* document_ = nullptr;  // Null if the value is embedded in another document.
        bool isWhereItWentAstray_ = false;
    };

    VandoralCache(std::string folderPath, StorageMode mode);

    const std::string& folderPath() const { return location_->folder; }
    StorageMode mode() const { return location_->mode; }
    const std::shared_ptr<const StorageLocation>& location() const { return location_; }

    /// For telling why a folder cannot be opened.
    static VandoralMessage makeMessage(int code, std::string text) {
        return {code, std::move(text), {}, "VandoralCache"};
    }

    /// Whether a key of any document so far had to be renamed.
    bool renamesApplied() const { return renamesApplied_; }

    /// Takes the documents of "project.json", or fails with the code of `readJsonFile`, and then, where the file could
    /// not be read, with the reason in `failure`. One without a valid id is ignored; of two with the same id, the later
    /// counts.
    int readProjectFile(const std::string& path, std::error_code& failure);

    /// Takes what a file of the folder holds, so that it is not parsed a second time.
    void addParsedFile(const std::string& name, Json::Value content);

    /// The folder, held open for as long as this lives, so that a lock taken on it lasts the whole load.
    OpenFolder& heldFolder() {
        if (!heldFolder_) heldFolder_ = std::make_unique<OpenFolder>(folderPath());
        return *heldFolder_;
    }
    bool holdsFolder() const { return heldFolder_ != nullptr; }

    /// Hands the folder, and any lock on it, to another load context of the same load.
    std::unique_ptr<OpenFolder> releaseFolder() { return std::move(heldFolder_); }
    void holdFolder(std::unique_ptr<OpenFolder> folder) { heldFolder_ = std::move(folder); }

    /// The path of the last file of the folder that was not read because it is a link that leads out of the folder.
    /// Empty if there was none.
    const std::string& unreadLinkOut() const { return unreadLinkOut_; }
    void noteUnreadLinkOut(std::string path) { unreadLinkOut_ = std::move(path); }

    /// Has the files of the folder read as `save` would leave them.
    void readAsAfter(UnfinishedSave save) { unfinishedSave_.emplace(std::move(save)); }

    /// Where the file of the folder with that name is read from. Empty if there is to be none.
    std::string pathOf(const std::string& name) const;

    /// Has the per-link files among `names` merged into the documents of their owners.
    void listRelationshipFiles(const std::vector<std::string>& names);
    bool isReferencedByRelationshipFile(const std::string& id) const { return linkedFromFiles_.contains(id); }

    /// Points `document` at the document with that id, relationships included, or leaves it alone and fails.
    int objectDocument(const std::string& id, const Json::Value*& document);

    /// As `objectDocument`, for `reader` to read. Large free JSON values of its attributes that are the reader's
    /// properties may be left out, to be read once they are looked at: `unreadMembers` lists them.
    int documentToRead(const std::string& id, const VandoralObject& reader, const Json::Value*& document);

    /// What was left out of the attributes of `document`, a document of this cache; else null.
    const std::vector<UnreadMember>* unreadMembers(const Json::Value& document);

    /// Puts what was left out of `document` in.
    void readUnreadMembers(const Json::Value& document);

    /// Null if the object has no relationships, or no document.
    const Json::Value& relationshipsDocument(const std::string& id);

    /// In lower case, of the document known so far that says it has this id, in any letter case. Empty if there is
    /// none.
    std::string typeOfId(const std::string& id) const;

    /// The documents known so far that are of `type`, in any letter case. Sorted.
    std::vector<std::string> idsOfType(const std::string& type) const;

    /// Documents that outlive the load: at least those with these ids and all that they relate to, if they can be had.
    std::shared_ptr<const DocumentsById> collectRelatedDocuments(const std::vector<std::string>& ids);

    /// The `propertyNames` of the class of `object`.
    const std::unordered_set<std::string>& knownNames(const VandoralObject& object);

private:
    Document* find(std::string_view id);
    Document* parsedDocumentOf(const Json::Value& document);
    void readUnread(Document& document);
    int findDocument(const std::string& id, const VandoralObject* reader, Document*& document);
    const std::unordered_set<std::string>& freeJsonNames(const VandoralObject& object);
    Document& addDocument(std::string_view id, Json::Value value);
    void setValue(Document& document, Json::Value value);
    void applyRenames(const RenameTable& table, const char* section, Json::Value& value);
    int readDocument(const std::string& id, Json::Value& document);
    int readRelationships(const std::string& id, Json::Value& document);
    int takeFile(const std::string& name, Json::Value& content);

    std::shared_ptr<const StorageLocation> location_;
    std::optional<UnfinishedSave> unfinishedSave_;
    std::unique_ptr<OpenFolder> heldFolder_;
    std::string unreadLinkOut_;
    bool renamesApplied_ = false;

    std::string projectText_;
    std::pmr::monotonic_buffer_resource arena_;
    std::deque<Document> documents_;
    IdMap<Document*> documentsById_;
    std::unordered_map<std::string, Json::Value> parsedFiles_;
    std::unordered_map<std::string, std::vector<std::string>> linkFilesByOwner_;
    std::unordered_set<std::string> linkedFromFiles_;

    std::shared_ptr<DocumentsById> carried_ = std::make_shared<DocumentsById>();
    std::unordered_map<const std::type_info*, std::unordered_set<std::string>> knownNames_;
    std::unordered_map<const std::type_info*, std::unordered_set<std::string>> freeJsonNames_;

    std::vector<bool> isFirstReading_;  // For each reading under way, the outermost first.
    std::size_t distinctLinks_ = 0;
    bool astray_ = false;
};

/// Adds the relationships of the per-link file `source` to the document `target`. Links are appended to a sequence. A
/// single object's link takes the place of the one that the document had, which a later save replaced, but not of one
/// that an earlier file gave: `singlesFromFiles` holds the keys of those. False if `source` has no relationships or
/// something is of the wrong kind.
bool mergeRelationships(Json::Value& target, const Json::Value& source,
                        std::unordered_set<std::string>& singlesFromFiles);

}  // namespace VandoralDataModel
