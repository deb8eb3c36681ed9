/*
 * Keeps an ordered sequence of objects with ids, loads it from links or embedded JSON and saves it
 * element by element. Both ways of loading go through `appendUnlessHeld`, so an id that is already
 * present is not added again. Edits are tracked in `addedElements` and `removedElements`, which a
 * later save uses to choose link files and to clean up. These lists are emptied at the flush, not
 * during the save. Elements that a partial load leaves out are remembered in `unloadedIds` and
 * block saving until they are held.
 */
#include <DataModel/Containers/VandoralObjectsArray.h>

#include <DataModel/Core/JsonAccess.h>
#include <DataModel/Core/VandoralMessages.h>
#include <DataModel/Serialization/FolderUpdate.h>
#include <DataModel/Serialization/IVandoralSerializer.h>
#include <DataModel/Serialization/Link.h>

#include <algorithm>
#include <typeinfo>

namespace VandoralDataModel {

// The old elements must still be in place here, as their ids are noted before anything is
// replaced. Without the check for self-assignment, the sequence would note its own remaining
// elements as displaced.
ObjectSequence& ObjectSequence::operator=(const ObjectSequence& other) {
    if (this == &other) return *this;
    for (std::size_t i = 0; i < size(); ++i) noteDisplaced(objectAt(i));
    ObjectContainer::operator=(other);
    return *this;
}

// Refuses an object without an id, and one whose id is already in the sequence, with -1.
std::int64_t ObjectSequence::addCopy(const VandoralObject& object) {
    const auto* unique = dynamic_cast<const VandoralUniqueObject*>(&object);
    return unique == nullptr || containsId(*unique) ? -1 : addCopyOfNew(object);
}

// Does not look for a duplicate id, so the caller must know that the object is new here. Returns
// the index of the copy: with three elements before, it is 3. A partially loaded sequence or an
// object of a foreign class gives -1 and leaves the state untouched.
std::int64_t ObjectSequence::addCopyOfNew(const VandoralObject& object) {
    const ObjectPointer copy = cloneElement(object);
    if (state() == ObjectState::PartiallyLoaded || !copy) return -1;
    markModified();
    pushBack(copy);
    // The sequence and this list share the same copy, so `saveElements` sees its current id.
    addedElements.push_back(copy);
    return static_cast<std::int64_t>(size() - 1);
}

bool ObjectSequence::removeAt(std::size_t index, const RemovalInfo& info) {
    if (state() == ObjectState::PartiallyLoaded || index >= size()) return false;
    markModified();
    // The object lives on in this list because the next save still needs its id, its folder and
    // the removal info to clean up.
    removedElements.push_back({takeAt(index), info});
    return true;
}

std::int64_t ObjectSequence::indexOf(std::string_view id) const {
    for (std::size_t i = 0, count = size(); i < count; ++i) {
        if (objectAt(i).id().text() == id) return static_cast<std::int64_t>(i);
    }
    return -1;
}

// Compares position by position, so the same objects in another order are unequal. The type check
// makes the `static_cast` valid, but it comes after the base comparison: if that already differs,
// the result is false and nothing is thrown.
bool ObjectSequence::isEqual(const VandoralObject& other, bool ignoreVersion, bool /*compareFileContents*/) const {
    if (!VandoralObject::isEqual(other, ignoreVersion)) return false;
    if (typeid(other) != typeid(*this)) throw std::bad_cast();

    const auto& sequence = static_cast<const ObjectSequence&>(other);
    if (size() != sequence.size()) return false;
    for (std::size_t i = 0; i < size(); ++i) {
        if (!objectAt(i).isEqual(sequence.objectAt(i), ignoreVersion)) return false;
    }
    return true;
}

void ObjectSequence::visit(VandoralObjectVisitor& visitor, VisitPath& path) {
    for (std::size_t i = 0; i < size(); ++i) visitObject(objectAt(i), visitor, path);
}

// Names the type of the first element, or the element class while the sequence is empty.
std::string ObjectSequence::messageContext() const {
    return std::string("VandoralObjectsArray<") + (empty() ? elementClass().name : objectAt(0).typeName()) + ">";
}

ObjectSequence::IdSet ObjectSequence::heldIds() const {
    IdSet ids;
    for (std::size_t i = 0; i < size(); ++i) ids.tryEmplace(objectAt(i).id().text());
    return ids;
}

// The first object with an id wins and a later one is dropped without a message. Neither
// `markModified` nor `addedElements` is touched, because loading is not an edit.
void ObjectSequence::appendUnlessHeld(ObjectPointer object, IdSet& held) {
    if (held.tryEmplace(object->id().text()).second) pushBack(std::move(object));
}

// Elements already present stay, unlike in `ValueSequence::readJson`, and those read are added
// behind them. A bad item does not stop the loop; its code is combined with the others, and
// `finishReading` is called just for a result of `Ok`.
int ObjectSequence::readJson(VandoralCache& cache, const Json::Value& document, VandoralMessages& messages,
                             const LoadOptions& options) {
    int code = MessageCode::Ok;
    if (document.isArray()) {
        IdSet held = heldIds();
        for (const Json::Value& item : document) {
            code = combineCodes(code, readElement(cache, item, messages, options, held));
        }
    }
    if (code == MessageCode::Ok) finishReading(cache, options);
    return code;
}

// An item that is null or has no class name is read as the element class.
int ObjectSequence::readElement(VandoralCache& cache, const Json::Value& item, VandoralMessages& messages,
                                const LoadOptions& options, IdSet& held) {
    const std::optional<std::string> className = embeddedClassName(item, elementClass().name);
    if (!className) return MessageCode::JsonSyntax;
    ObjectPointer object = createObject(*className);
    if (!object) {
        return reportMessage(messages, MessageCode::UnknownObject,
                             "Cannot create object of \"" + *className + "\" type.");
    }
    if (!accepts(*object)) return reportWrongType(messages, *className);

    const int code = object->readJson(cache, item, messages, options);
    // The object is added even if reading it gave a code other than `Ok`. This differs from
    // `follow`, which hands out no object after an error.
    appendUnlessHeld(std::move(object), held);
    return code;
}

// With no entry for the property, `links` stays null and the code `Ok`, so the sequence counts as
// loaded and empty of new elements. "data" that is present but no array is a syntax error,
// reported under the owner's id.
int ObjectSequence::loadRelationships(VandoralCache& cache, const PropertyDescriptor& property,
                                      const VandoralUniqueId& ownerId, VandoralMessages& messages,
                                      const LoadOptions& options) {
    const Json::Value* links = nullptr;
    int code = findLinks(cache, property, ownerId, messages, links);
    if (links != nullptr) {
        code = links->isArray() ? loadElements(cache, *links, ownerId, messages, options)
                                : reportOnLink(messages, MessageCode::JsonSyntax,
                                               badSyntaxText(ownerId, R"(. "data" is not an array)"), {}, ownerId);
    }
    if (code == MessageCode::Ok) setLoadState(options.leavesPartiallyLoaded());
    return code;
}

int ObjectSequence::loadElements(VandoralCache& cache, const Json::Value& links, const VandoralUniqueId& ownerId,
                                 VandoralMessages& messages, const LoadOptions& options) {
    IdSet held = heldIds();
    std::vector<VandoralUniqueId> deferred;
    int code = MessageCode::Ok;
    // The first error ends the loop, but the bookkeeping below still runs for the elements handled
    // until then.
    for (auto entry = links.begin(); entry != links.end() && !isError(code); ++entry) {
        Link link;
        Followed followed = follow(cache, *entry, link, ownerId, messages, options);
        if (followed.object) {
            appendUnlessHeld(std::move(followed.object), held);
        } else if (followed.code == MessageCode::Ok) {
            // No object and no complaint is how `follow` signals a deferred element; its id is all
            // that is kept.
            deferred.emplace_back(VandoralUniqueId::Undefined()).setText(link.id);
        } else if (!isError(followed.code)) {
            continue;  // A skipped element has had its warning, and does not decide the result.
        }
        code = followed.code;
    }

    const auto isHeld = [&](const VandoralUniqueId& id) { return held.contains(id.text()); };
    // Ids that have arrived meanwhile leave the list before the newly deferred ones join. With B
    // and C outstanding, a load that brings B and defers D leaves C and D.
    std::erase_if(unloadedIds, isHeld);
    unloadedIds.insert(unloadedIds.end(), deferred.begin(), deferred.end());
    // Asks whether each listed id is held rather than whether the list is empty, since a deferred
    // link may name an object that an earlier load already brought. Such an id alone does not
    // block a save.
    setHasDeferredObjects(!std::all_of(unloadedIds.begin(), unloadedIds.end(), isHeld));
    return code;
}

// Refuses an incomplete sequence before anything has reached the serializer. Removals go before
// elements because `saveRemovals` may replace the list of links that `saveElements` then fills.
int ObjectSequence::save(const SaveRequest& request) {
    if (!canBeSaved()) return MessageCode::NotFullyLoaded;

    // After a save into another folder or form, the removed objects wait for the next save in place. One that writes
    // all because the folder has been changed by others is a save in place all the same.
    const bool cleansUp = !request.has(SaveFlags::WriteAll) || areRemovalsInPlace(request.serializer);
    saveRemovals(request, cleansUp);
    if (const int code = saveElements(request); code != MessageCode::Ok) return code;

    request.serializer.markWrittenOnFlush(*this);
    // Waiting for the flush keeps both lists intact if the save fails on the way, so the next
    // attempt can use them again. The callbacks hold `this`, so the sequence must outlive the
    // flush.
    if (!addedElements.empty()) request.serializer.onFlush([this] { addedElements.clear(); });
    if (cleansUp && !removedElements.empty()) request.serializer.onFlush([this] { removedElements.clear(); });
    return MessageCode::Ok;
}

// Each removed object must have the storage form of this save and lie in its target folder. With
// nothing removed the answer is true.
bool ObjectSequence::areRemovalsInPlace(IVandoralSerializer& serializer) const {
    const StorageMode mode = serializer.isOneFile() ? StorageMode::OneFile : StorageMode::SeparatedFiles;
    return std::all_of(removedElements.begin(), removedElements.end(), [&](const RemovedObject& removed) {
        return removed.element->storageMode() == mode && serializer.files().isTarget(removed.element->folderPath());
    });
}

// Saves each element and then its link, so no link is recorded for an element whose save failed.
// The first code other than `Ok` ends the loop.
int ObjectSequence::saveElements(const SaveRequest& request) {
    // In a folder, an unchanged sequence can skip its links while its elements are still asked to
    // save themselves.
    const bool recordsLinks = request.serializer.isOneFile() || shouldWrite(request.flags);
    const bool usesLinkFiles = request.has(SaveFlags::OnlyChanged) && !isNew();
    IdSet added;
    if (usesLinkFiles) {
        for (const ObjectPointer& element : addedElements) added.tryEmplace(element->id().text());
    }

    SaveRequest forElements = request;
    // Elements start at level 1 whatever level the request came with; the copy leaves the caller's
    // request as it is.
    forElements.level = 1;
    for (std::size_t i = 0; i < size(); ++i) {
        VandoralUniqueObject& element = objectAt(i);
        int code = element.save(forElements);
        if (code == MessageCode::Ok && recordsLinks) {
            // Suppose a loaded sequence holds A, whose link has no file of its own, and B is
            // added. A save with `OnlyChanged` gives B a link file and A none. Without that flag
            // neither gets one.
            const bool inOwnFile =
                usesLinkFiles && (element.hasRelationshipFile() || added.contains(element.id().text()));
            code = saveLink(request, element, inOwnFile);
        }
        if (code != MessageCode::Ok) return code;
    }
    return MessageCode::Ok;
}

}  // namespace VandoralDataModel
