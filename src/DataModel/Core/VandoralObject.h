#pragma once

#include <DataModel/Core/Options.h>
#include <DataModel/Core/Reflection.h>
#include <DataModel/Core/VandoralObjectVisitor.h>
#include <DataModel/Core/VandoralUniqueId.h>

#include <json/forwards.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace VandoralDataModel {

class IVandoralSerializer;
class VandoralCache;
struct KeptData;
struct VandoralMessages;

enum class ObjectState : std::uint32_t {
    New = 0,              ///< Never read or written. Changes leave it so.
    PartiallyLoaded = 1,  ///< Read by a partial load; it cannot be saved.
    Loaded = 2,
    Modified = 3,  ///< Changed since it was read or written.
    Written = 4,
};

enum class DocumentKind : std::uint32_t { Object = 0, Relationships = 1 };

/// Where objects were last read from or written to. All those of one load or save share one.
struct StorageLocation {
    std::string folder;
    StorageMode mode = StorageMode::SeparatedFiles;
    /// Of the root alone: how its last load or save there left the folder's entries, so that the next save can tell
    /// another's changes; nothing inside where that load or save could not tell, as one that gave up waiting for
    /// another process. Nothing at all for a location that no load or save of the root noted.
    std::optional<std::optional<std::uint64_t>> folderState;
};

/// What an object is told when it is to save itself.
struct SaveRequest {
    const PropertyDescriptor* property;  ///< Under which its owner holds it. Null for the root.
    IVandoralSerializer& serializer;
    VandoralMessages& messages;
    int level;                        ///< How far value sequences are indented.
    std::uint32_t flags;              ///< `SaveFlags`.
    const VandoralUniqueId* ownerId;  ///< Never null; undefined for the root.
    const SaveOptions& options;

    const char* propertyName() const { return property != nullptr ? property->name : ""; }
    bool has(std::uint32_t flag) const { return (flags & flag) != 0; }
};

/// An object that has left a container since the last save, whose files are still in the project folder.
struct RemovedObject {
    std::shared_ptr<VandoralUniqueObject> element;
    RemovalInfo info;
};

/// Base of all objects and containers of the model. It reads, writes, compares and visits any class by that class's
/// property tables. Operations that give an `int` give a `MessageCode`.
class VandoralObject {
public:
    virtual ~VandoralObject() = 0;

    /// The name of the class, or the one that the object was stored under if it stands in for another class.
    const char* typeName() const;

    virtual ClassDescriptor classDescriptor() const { return staticClassDescriptor(); }
    static ClassDescriptor staticClassDescriptor() { return {.name = "VandoralObject"}; }

    /// In lower case: the class's own first, then the inherited ones from the root down, but for "Id".
    virtual std::vector<std::string> propertyNames() const;

    /// A copy of the same class, with the same id and state, whose containers hold the very same objects. Empty for a
    /// container.
    virtual std::shared_ptr<VandoralObject> clone() const { return nullptr; }

    /// Becomes what `other` is, as an assignment of its own class makes it, where `other` is of exactly that class.
    /// False, and nothing changes, otherwise.
    virtual bool assignFrom(const VandoralObject& /*other*/) { return false; }

    /// Whether `other` is of the same class and has the same id and properties. A "Name", a date and the state are not
    /// compared. `compareFileContents` counts only when file-backed members are compared directly.
    virtual bool isEqual(const VandoralObject& other, bool ignoreVersion = false,
                         bool compareFileContents = false) const;

    /// Takes the steps of a walk for all that this object holds.
    virtual void visit(VandoralObjectVisitor& visitor, VisitPath& path);

    virtual bool isArray() const { return false; }  ///< True for an object sequence.
    virtual bool isPtr() const { return false; }    ///< True for a single-object container.

    ObjectState state() const { return state_; }
    bool isNew() const { return state_ == ObjectState::New; }

    /// Whether the object or one of its value sequences is `Modified`. The objects that it holds answer for themselves.
    bool isModified() const;

    /// Gives back the state from before.
    ObjectState markModified();
    void markWritten() { markStored(ObjectState::Written); }
    void setLoadState(bool partial) { markStored(partial ? ObjectState::PartiallyLoaded : ObjectState::Loaded); }

    /// Whether the object has been assigned to since it was read or written. Its state is then that of the source, and
    /// says nothing about what the folder holds in this object's place.
    bool wasAssigned() const { return wasAssigned_; }

    /// Empty until the object has been read or written.
    const std::string& folderPath() const;
    StorageMode storageMode() const;
    const std::shared_ptr<const StorageLocation>& location() const { return location_; }
    void setLocation(std::shared_ptr<const StorageLocation> location) { location_ = std::move(location); }

    /// Ignores a value that is neither of the two modes.
    void setStorageMode(StorageMode mode);

    /// Of a root: how its last load or save left the folder's entries, for the next save to tell another's changes.
    /// Nothing where that cannot be told: the next save there then writes the whole project.
    void noteFolderState(std::optional<std::uint64_t> state);

    /// The name of the file that holds this object's document. Empty unless it has an id.
    virtual std::string fileName(DocumentKind kind = DocumentKind::Object) const;

    /// Whether the link to this object lies in a per-link file.
    bool hasRelationshipFile() const { return hasRelationshipFile_; }
    void setHasRelationshipFile(bool value) { hasRelationshipFile_ = value; }

    /// Whether the load that read this object renamed keys, so that its document is out of date.
    bool renamesApplied() const { return renamesApplied_; }

    /// What the object carries for a newer version; null if nothing.
    const KeptData* keptData() const { return kept_.get(); }
    void setKeptData(KeptData data);

    /// The same, piece by piece: empty or null where nothing is carried. The setters leave the state alone.
    const std::string& typeNameOverride() const;
    const Json::Value& keptDocument() const;
    const Json::Value& keptRelationships() const;
    std::vector<Json::Value> keptRelatedDocuments() const;
    void setTypeNameOverride(std::string name);
    void setKeptDocument(Json::Value document);
    void setKeptRelationships(Json::Value relationships);
    void setKeptRelatedDocuments(const std::vector<Json::Value>& documents);

    /// Fills the object from its document, and its members from those that it links to. After a failure the state is
    /// as it was, and the properties read until then have their new values.
    virtual int readJson(VandoralCache& cache, const Json::Value& document, VandoralMessages& messages,
                         const LoadOptions& options);

    /// Fills this member from the value that the attributes of `owner` hold for `property`: as `readJson` does, but a
    /// member may report what it found there for its owner.
    virtual int readAttribute(VandoralCache& cache, const Json::Value& value, const VandoralObject& owner,
                              const PropertyDescriptor& property, VandoralMessages& messages,
                              const LoadOptions& options);

    /// Fills this member from what the relationships of its owner hold for `property`, if anything.
    virtual int loadRelationships(VandoralCache& cache, const PropertyDescriptor& property,
                                  const VandoralUniqueId& ownerId, VandoralMessages& messages,
                                  const LoadOptions& options);

    /// Hands the object and all that it holds to the serializer. They become `Written` only once that has been flushed,
    /// and must stay alive until then.
    virtual int save(const SaveRequest& request);

    /// Whether a save with these `SaveFlags` records the links to this member.
    virtual bool shouldWrite(std::uint32_t flags) const;

    /// What has left this container since its last save.
    virtual std::vector<RemovedObject> removedObjects() const { return {}; }

    /// Adds a message about this object and gives back `code`.
    int reportMessage(VandoralMessages& messages, int code, std::string text) const;

    /// The same while this object is still to take its id from a document: the message names the id that the document
    /// gives, `documentId`, if that is one, and otherwise none.
    int reportReadingMessage(VandoralMessages& messages, int code, std::string text, std::string_view documentId) const;

protected:
    VandoralObject() = default;
    VandoralObject(const VandoralObject&) = default;

    /// Takes the source's state, except that `PartiallyLoaded` becomes `Modified`, but neither
    /// `hasRelationshipFile` nor `renamesApplied`.
    VandoralObject& operator=(const VandoralObject& other);

    /// How a walk takes its step on this member.
    virtual void accept(VandoralObjectVisitor& visitor, VisitPath& path);

    /// The context of this object's messages. If empty, an object with an id is named by its type.
    virtual std::string messageContext() const { return {}; }

    /// Ends a successful read.
    void finishReading(const VandoralCache& cache, const LoadOptions& options);

    void setRenamesApplied(bool value) { renamesApplied_ = value; }

private:
    void markStored(ObjectState state);
    KeptData& editKeptData();

    ObjectState state_ = ObjectState::New;
    bool hasRelationshipFile_ = false;
    bool renamesApplied_ = false;
    bool wasAssigned_ = false;
    std::shared_ptr<const StorageLocation> location_;
    std::shared_ptr<KeptData> kept_;  // Shared by copies until one of them changes it.
};

/// As `isEqual`, for the properties of one class and its bases. Both objects must be of that class or derived from it.
bool compareProperties(const VandoralObject& object, const ClassDescriptor& descriptor, const VandoralObject& other,
                       bool ignoreVersion);

/// The text property "Name" of `object`, or null if it has none.
const char* nameText(const VandoralObject& object);

bool isTypeInList(const ClassList& classes, const VandoralObject& object);

/// The member of `owner` that holds an embedded object, a container or a file-backed member.
VandoralObject& objectMember(VandoralObject& owner, const PropertyDescriptor& property);

/// Adds a message with the id of `object`, if it has one, and gives back `code`.
int reportObjectMessage(const VandoralObject& object, VandoralMessages& messages, int code, std::string text,
                        std::string context);

/// As `VandoralObject::reportReadingMessage`, with the context of `reportObjectMessage`.
int reportReadingMessage(const VandoralObject& object, VandoralMessages& messages, int code, std::string text,
                         std::string context, std::string_view documentId);

}  // namespace VandoralDataModel
