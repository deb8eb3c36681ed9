/*
 * Turns links in an owner's relationships into objects and, on a save, objects back into links. On
 * loading, `findLinks` locates the data for a property and `follow` takes one entry of it through
 * fetching, creating, checking and reading. On saving, `saveRemovals` takes out the links of
 * departed objects and `saveLink` records those of present ones. Changes to the state in memory
 * are handed to the serializer's `onFlush`, so they wait until the save is flushed. The report
 * methods put problems into `VandoralMessages` and return a code for the caller to pass on.
 */
#include <DataModel/Containers/ObjectContainer.h>

#include <DataModel/Core/JsonAccess.h>
#include <DataModel/Core/VandoralMessages.h>
#include <DataModel/Platform/Text.h>
#include <DataModel/Serialization/FileCleanup.h>
#include <DataModel/Serialization/ForwardCompatibility.h>
#include <DataModel/Serialization/IVandoralSerializer.h>
#include <DataModel/Serialization/Link.h>
#include <DataModel/Serialization/VandoralCache.h>

namespace VandoralDataModel {
namespace {

std::string unknownTypeText(const Link& link, const std::string& outcome, const VandoralUniqueId& ownerId) {
    return "Type '" + link.type + "' (" + link.id + ") is " + unknownForThisVersion() + ". Object has been " + outcome +
           ". Object id: '" + ownerId.text() + "'";
}

// An empty class list defers everything in a partial load, while a list that is not empty defers
// just the types in it. In `Full` mode the list is not looked at.
bool isDeferred(const VandoralObject& object, const LoadOptions& options) {
    return options.partialMode != PartialMode::Full &&
           (options.deferredClasses.empty() || isTypeInList(options.deferredClasses, object));
}

}  // namespace

// `displacedIds_` is not taken over: it tells which link files this container's own former objects
// had, and the next save of this container still needs it. The flag for deferred objects does come
// along, because a copy of an incomplete container is just as incomplete.
ObjectContainer& ObjectContainer::operator=(const ObjectContainer& other) {
    if (this == &other) return *this;
    VandoralObject::operator=(other);
    hasDeferredObjects_ = other.hasDeferredObjects_;
    markModified();
    return *this;
}

bool ObjectContainer::shouldWrite(std::uint32_t flags) const {
    return isModified() || VandoralObject::shouldWrite(flags);
}

bool ObjectContainer::accepts(const VandoralObject& object) const {
    return object.classDescriptor().isKindOf(elementClass());
}

// The check comes before the cast because `static_pointer_cast` verifies nothing at run time.
ObjectContainer::ObjectPointer ObjectContainer::cloneElement(const VandoralObject& object) const {
    const std::shared_ptr<VandoralObject> copy = object.clone();
    return copy && accepts(*copy) ? std::static_pointer_cast<VandoralUniqueObject>(copy) : nullptr;
}

// Three outcomes are kept apart. No relationships at all for the owner is a failure with a
// message, no entry for the property is `Ok` with `data` null, and an entry without "data" is bad
// syntax. The property name is put into lower case before the lookup, so a property `Items` is
// found under "items".
int ObjectContainer::findLinks(VandoralCache& cache, const PropertyDescriptor& property,
                               const VandoralUniqueId& ownerId, VandoralMessages& messages,
                               const Json::Value*& data) const {
    data = nullptr;
    const Json::Value& relationships = cache.relationshipsDocument(ownerId.text());
    if (relationships.isNull()) {
        return reportMessage(messages, MessageCode::ReadingJson,
                             "Cannot find relationships for object: " + ownerId.text());
    }
    const Json::Value* entry = findMember(relationships, toLowerCase(property.name));
    if (entry == nullptr) return MessageCode::Ok;
    data = findMember(*entry, "data");
    return data != nullptr ? MessageCode::Ok : reportBadSyntax(messages, ownerId);
}

// The steps depend on each other: the type must be known before an object can be created, and the
// object is needed as the reader for the usual fetch. `link` is filled early and stays filled when
// the object is deferred, because `ObjectSequence::loadElements` then takes the id from it.
ObjectContainer::Followed ObjectContainer::follow(VandoralCache& cache, const Json::Value& entry, Link& link,
                                                  const VandoralUniqueId& ownerId, VandoralMessages& messages,
                                                  const LoadOptions& options) const {
    const char* const missingMember = R"(. "data" array has missing "id" or "type" member)";
    std::optional<Link> read = Link::read(entry, /*mayLackType=*/true);
    if (!read) return {reportBadSyntax(messages, ownerId, missingMember)};
    link = std::move(*read);

    // Declared before the first fetch and alive until the return, so the loan spans every use of
    // `document` below.
    const VandoralCache::Loan loan(cache, link.id);
    const auto reportOnIt = [&](int code, std::string text) {
        return reportOnLink(messages, code, std::move(text), link.id, ownerId);
    };
    const Json::Value* document = nullptr;
    // Where the link gives no type, the document's own decides, as it does for every load after the first save.
    if (Link::lacksType(entry)) {
        // No object exists yet that could act as reader, hence the null. As `document` is set from
        // here on, the second fetch further down is skipped.
        if (const int code = link.fetch(cache, document, nullptr, reportOnIt); code != MessageCode::Ok) return {code};
        link.type = typeMemberText(*document);
        // The entry is malformed if neither side has a type to offer. An entry that does have a
        // "type" member passes on, and its type is then treated as an unknown one if no object can
        // be created from it.
        if (link.type.empty() && findMember(entry, "type") == nullptr) {
            return {reportBadSyntax(messages, ownerId, missingMember)};
        }
    }

    // A null result means that the type is unknown. The element class then takes its place, and if
    // that cannot be created either, the link is skipped with a code that `loadElements` does not
    // count as an error.
    ObjectPointer object = createObject(link.type);
    const bool isUnknownType = !object;
    if (isUnknownType) object = createObject(elementClass().name);
    if (!object) {
        const char* outcome = "skipped during load - could not create base class object to save forward class data";
        return {reportOnIt(MessageCode::ReadingFutureObject, unknownTypeText(link, outcome, ownerId))};
    }
    // Guards against a link to a known class that does not belong in this container. An object
    // made from the element class itself passes.
    if (!accepts(*object)) return {reportWrongType(messages, link.type)};

    if (document == nullptr) {
        // A stand-in keeps all of the document.
        const VandoralObject* reader = isUnknownType ? nullptr : object.get();
        if (const int code = link.fetch(cache, document, reader, reportOnIt); code != MessageCode::Ok) return {code};
    }
    // The result of the report is dropped on purpose of the flow: the message is recorded, but the
    // object goes on to be read like any other and its own reading decides the code.
    if (isUnknownType) {
        standIn(*object, cache, link.type, *document);
        const std::string outcome =
            std::string("loaded as '") + elementClass().name + "' type, unknown data will not be modified";
        reportOnIt(MessageCode::FutureObjectLoaded, unknownTypeText(link, outcome, ownerId));
    }
    if (isDeferred(*object, options)) return {};

    const int code = object->readJson(cache, *document, messages, options);
    // A code that is no error, such as a warning, still delivers the object.
    return {code, isError(code) ? nullptr : std::move(object)};
}

// A null value counts as having no name and gets the fallback. A name that `textOf` cannot turn
// into text gives nothing, which `ObjectSequence::readElement` reports as a syntax error.
std::optional<std::string> ObjectContainer::embeddedClassName(const Json::Value& embedded, const char* fallback) {
    if (!isObjectOrNull(embedded)) return std::nullopt;
    const Json::Value* name = findMember(embedded, "VandoralDerivedTemplateName");
    return name != nullptr ? textOf(*name) : fallback;
}

int ObjectContainer::reportWrongType(VandoralMessages& messages, const std::string& type) const {
    const char quote = isArray() ? '\'' : '"';
    // The inner parentheses matter: a string literal plus a `char` would move the pointer instead
    // of joining texts.
    return reportMessage(messages, MessageCode::ReadingObject,
                         "Error while reading object of type " + (quote + type + quote) +
                             " from .json file. C++ type doesn't match type from .json. Object has been skipped.");
}

int ObjectContainer::reportBadSyntax(VandoralMessages& messages, const VandoralUniqueId& ownerId,
                                     const char* detail) const {
    return reportMessage(messages, MessageCode::JsonSyntax, badSyntaxText(ownerId, detail));
}

std::string ObjectContainer::badSyntaxText(const VandoralUniqueId& ownerId, const char* detail) {
    return std::string("Incorrect syntax in relationships") + detail + ": " + ownerId.text();
}

int ObjectContainer::reportOnLink(VandoralMessages& messages, int code, std::string text, const std::string& linkedId,
                                  const VandoralUniqueId& ownerId) const {
    const bool namesObject = VandoralUniqueId::isValidText(linkedId, /*allowUndefined=*/false);
    return messages.add(code, std::move(text), namesObject ? linkedId : ownerId.text(), messageContext());
}

// The flag on the object changes at the flush, so a save that stops before then leaves it as it
// was. The callback holds a reference, so `object` must live until the flush.
int ObjectContainer::saveLink(const SaveRequest& request, VandoralUniqueObject& object, bool inOwnFile) const {
    // An array saved into one file leaves the flags of its elements alone, so they still tell
    // which links have files of their own in a folder.
    const bool leavesFlag = isArray() && request.serializer.isOneFile();
    if (!leavesFlag && object.hasRelationshipFile() != inOwnFile) {
        request.serializer.onFlush([&object, inOwnFile] { object.setHasRelationshipFile(inOwnFile); });
    }
    return request.serializer.addRelationship(*request.ownerId, request.propertyName(), isArray(),
                                              {object.id().text(), object.typeName(), inOwnFile}, request.messages);
}

// Ids are stored rather than objects, since the container may give up its hold on the object right
// after this call.
void ObjectContainer::noteDisplaced(const VandoralUniqueObject& object) {
    if (object.hasRelationshipFile()) displacedIds_.push_back(object.id());
}

// Must run before the present links are recorded with `saveLink`, so that they are added after the
// old list has been replaced. The link files of removed objects are dropped in every case;
// `deleteFiles` decides about the files of the objects themselves.
void ObjectContainer::saveRemovals(const SaveRequest& request, bool deleteFiles) {
    // An unchanged container says nothing, so links that another program has added to the folder meanwhile stay.
    if (isNew() || isModified() || wasAssigned() || request.has(SaveFlags::WriteAll)) {
        request.serializer.replaceRelationships(*request.ownerId, request.propertyName(), isArray());
    }
    for (const RemovedObject& removed : removedObjects()) {
        request.serializer.dropRelationshipFile(*request.ownerId, removed.element->id());
        if (deleteFiles) {
            runFileCleanup(*removed.element, removed.info, request.serializer, request.options.writeTextDumps);
        }
    }
    // The list is cleared at the flush, so after an unfinished save the next one drops these link
    // files again.
    for (const VandoralUniqueId& id : displacedIds_) request.serializer.dropRelationshipFile(*request.ownerId, id);
    if (!displacedIds_.empty()) request.serializer.onFlush([this] { displacedIds_.clear(); });
}

}  // namespace VandoralDataModel
