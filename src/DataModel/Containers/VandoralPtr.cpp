/*
 * Keeps the held object apart from the one last loaded or saved, so that a save can tell what to
 * write and what to remove. Changes go through `set` and the loader into `replace`, which moves
 * `storedObject` to `replacedObject`. `save` deals with the replaced object first, then writes the
 * held one and its link, and leaves the two pointers as they are until the flush. The class of the
 * object is known to the derived template alone, reached through `heldObject` and `hold`.
 */
#include <DataModel/Containers/VandoralPtr.h>

#include <DataModel/Core/JsonAccess.h>
#include <DataModel/Core/VandoralMessages.h>
#include <DataModel/Serialization/IVandoralSerializer.h>
#include <DataModel/Serialization/Link.h>

#include <typeinfo>

namespace VandoralDataModel {

// Both pointers are about to be overwritten, so the objects they name are passed to
// `noteDisplaced` while the target still has them.
SingleObject& SingleObject::operator=(const SingleObject& other) {
    if (this == &other) return *this;
    if (storedObject) noteDisplaced(*storedObject);
    if (replacedObject) noteDisplaced(*replacedObject);
    ObjectContainer::operator=(other);
    storedObject = other.storedObject;
    replacedObject = other.replacedObject;
    return *this;
}

bool SingleObject::set(const VandoralUniqueObject& object) {
    if (const ObjectPointer held = heldObject(); held && held->id() == object.id()) return false;
    ObjectPointer copy = cloneElement(object);
    return copy && replace(std::move(copy));
}

bool SingleObject::replace(ObjectPointer object) {
    if (state() == ObjectState::PartiallyLoaded) return false;
    // This moves once between saves: if A is stored and B and then C are set, A stays in
    // `replacedObject`, and B, which no save has seen, is simply dropped.
    if (storedObject) replacedObject = std::move(storedObject);
    hold(std::move(object));
    setHasDeferredObjects(false);
    markModified();
    return true;
}

// The types differ when `other` is a bare object, which is then compared with the held one. Of two
// holders with an empty one among them, the pointer comparison gives true just when both are
// empty.
bool SingleObject::isEqual(const VandoralObject& other, bool ignoreVersion, bool /*compareFileContents*/) const {
    const ObjectPointer held = heldObject();
    if (typeid(other) != typeid(*this)) {
        return held ? held->isEqual(other, ignoreVersion) : VandoralObject::isEqual(other, ignoreVersion);
    }
    const ObjectPointer otherHeld = static_cast<const SingleObject&>(other).heldObject();
    return held && otherHeld ? held->isEqual(*otherHeld, ignoreVersion) : held == otherHeld;
}

void SingleObject::visit(VandoralObjectVisitor& visitor, VisitPath& path) {
    if (const ObjectPointer held = heldObject()) visitObject(*held, visitor, path);
}

std::vector<RemovedObject> SingleObject::removedObjects() const {
    if (!replacedObject) return {};
    return {{replacedObject, RemovalInfo()}};
}

std::string SingleObject::messageContext() const {
    const ObjectPointer held = heldObject();
    return std::string("VandoralPtr<") + (held ? held->typeName() : elementClass().name) + ">";
}

int SingleObject::readJson(VandoralCache& cache, const Json::Value& document, VandoralMessages& messages,
                           const LoadOptions& options) {
    const std::optional<std::string> className = embeddedClassName(document, "");
    if (!className) return MessageCode::JsonSyntax;
    ObjectPointer object = createObject(*className);
    if (object && !accepts(*object)) object.reset();
    // Held before it is read, so an object whose reading fails stays in the holder. A class that
    // does not fit leaves an empty pointer here, and the result is still `Ok`.
    hold(object);

    const int code = object ? object->readJson(cache, document, messages, options) : MessageCode::Ok;
    if (code == MessageCode::Ok) finishReading(cache, options);
    return code;
}

int SingleObject::loadRelationships(VandoralCache& cache, const PropertyDescriptor& property,
                                    const VandoralUniqueId& ownerId, VandoralMessages& messages,
                                    const LoadOptions& options) {
    const Json::Value* entry = nullptr;
    if (const int code = findLinks(cache, property, ownerId, messages, entry); code != MessageCode::Ok) return code;
    if (entry != nullptr) {
        // A single holder takes one link, so a list of them is a syntax error even if it has one
        // element.
        if (entry->isArray()) return reportBadSyntax(messages, ownerId);
        Link link;
        const Followed followed = follow(cache, *entry, link, ownerId, messages, options);
        // An object that came with a failure code is held too, before that code is returned.
        if (followed.object) replace(followed.object);
        if (followed.code != MessageCode::Ok) return followed.code;
        if (!followed.object) {
            pendingId.setText(link.id);
            setHasDeferredObjects(true);
        }
    }
    // The loaded object becomes the baseline for the next save. The load state comes last because
    // `replace` refuses to work on a `PartiallyLoaded` holder.
    storedObject = heldObject();
    setLoadState(options.leavesPartiallyLoaded());
    return MessageCode::Ok;
}

int SingleObject::save(const SaveRequest& request) {
    if (!canBeSaved()) return MessageCode::NotFullyLoaded;

    const ObjectPointer held = heldObject();
    const bool linksHeld = held && shouldWrite(request.flags);
    const bool linksInOwnFile = request.has(SaveFlags::OnlyChanged) && !isNew();
    // The owner's relationships document goes on naming the replaced object, for loads that read no link files.
    const bool keepsReplaced = linksHeld && linksInOwnFile && replacedObject && !replacedObject->hasRelationshipFile();
    saveRemovals(request, /*deleteFiles=*/!keepsReplaced);
    if (held) {
        int code = held->save(request);
        if (code == MessageCode::Ok && linksHeld) code = saveLink(request, *held, linksInOwnFile);
        if (code != MessageCode::Ok) return code;
    }

    request.serializer.markWrittenOnFlush(*this);
    if (storedObject != held || replacedObject) {
        // Deferred to the flush, so that a save that fails before it still knows which object was
        // replaced. The callback holds a bare `this`, so the holder must still exist when it runs.
        request.serializer.onFlush([this] {
            storedObject = heldObject();
            replacedObject.reset();
        });
    }
    return MessageCode::Ok;
}

}  // namespace VandoralDataModel
