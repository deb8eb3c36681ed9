#pragma once

#include <DataModel/Core/VandoralUniqueObject.h>
#include <DataModel/Serialization/LargeJsonTexts.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace VandoralDataModel {

class FolderUpdate;

/// A link from an owner to one of the objects that it holds.
struct RelationshipEntry {
    std::string_view id;
    std::string_view type;
    bool inOwnFile = false;  ///< Among separate documents it gets a per-link file.
};

/// What objects save themselves through. It serves one save, and changes no file and no object's state before `flush`.
/// The objects, with their ids and type names, and the names of attributes must live until then.
class IVandoralSerializer {
public:
    virtual ~IVandoralSerializer() = default;

    virtual bool isOneFile() const = 0;

    /// For the data files.
    virtual FolderUpdate& files() = 0;

    /// Whether the folder has a separate document that `object` was last read from or written to.
    virtual bool holdsDocumentOf(const VandoralUniqueObject& object) = 0;

    /// Notes that `object` belongs to the saved tree. "project.json" has the objects in this order. One id is one
    /// document, so it is an error if an object of an unrelated class has the same id, or one that is not yet ended:
    /// the folder would not load.
    virtual int beginObject(const VandoralUniqueObject& object, VandoralMessages& messages) = 0;
    virtual void endObject(const VandoralUniqueObject& object) = 0;

    /// Has a document written for `object`, of what has been filed under its id.
    virtual int writeObject(const VandoralUniqueObject& object, const char* typeName) = 0;

    /// The texts of the free JSON values that this save writes.
    LargeJsonTexts& jsonTexts() { return jsonTexts_; }

    /// Both take a finished JSON text. The first one filed under an id and a name wins.
    virtual void addAttribute(const VandoralUniqueId& id, std::string_view name, std::string_view text) = 0;
    virtual void addDataFileAttribute(const VandoralUniqueId& id, std::string_view name, std::string_view text) = 0;

    /// A property links to an id once. It is an error if one that is no sequence already links to another id.
    virtual int addRelationship(const VandoralUniqueId& ownerId, std::string_view property, bool isArray,
                                RelationshipEntry entry, VandoralMessages& messages) = 0;

    /// The links that the folder holds for `property` go, even if this save adds none in their place.
    virtual void replaceRelationships(const VandoralUniqueId& ownerId, std::string_view property, bool isArray) = 0;

    /// The per-link file for these two goes, unless this save asks for it.
    virtual void dropRelationshipFile(const VandoralUniqueId& ownerId, const VandoralUniqueId& relatedId) = 0;

    /// Deletes a file of a removed object, if it lies in this folder and the saved tree turns out not to use it.
    virtual void discardFile(const std::string& path) = 0;

    /// Both take effect when a `flush` has succeeded.
    virtual void markWrittenOnFlush(VandoralObject& object) = 0;
    virtual void onFlush(std::function<void()> action) = 0;

    /// Has `flush` delete the documents of the other storage form that belong to the saved project, and only those, so
    /// that a load of the folder finds the project in the form in which it is saved now. Where someone else has saved
    /// into the folder since the root's last load or save there, the documents of what the project that the folder
    /// then holds has and the saved one has not go too.
    virtual void replaceOtherForm() = 0;

    /// Puts everything on the disk. A failure is reported for `root`, or for the object that it concerns.
    virtual int flush(const VandoralObject& root, VandoralMessages& messages) = 0;

private:
    LargeJsonTexts jsonTexts_;
};

}  // namespace VandoralDataModel
