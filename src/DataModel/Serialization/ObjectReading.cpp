// How the three base classes read themselves.

#include <DataModel/Core/Constants.h>
#include <DataModel/Core/FileNames.h>
#include <DataModel/Core/JsonAccess.h>
#include <DataModel/Core/VandoralMessages.h>
#include <DataModel/Core/VandoralUniqueObject.h>
#include <DataModel/Platform/Text.h>
#include <DataModel/Serialization/ForwardCompatibility.h>
#include <DataModel/Serialization/Link.h>
#include <DataModel/Serialization/PropertyReader.h>
#include <DataModel/Serialization/VandoralCache.h>

namespace VandoralDataModel {
namespace {

/// Nothing if a section or an entry is of the wrong kind.
std::optional<ExternalData> readCustomData(const Json::Value& sections) {
    // A null here counts as no external data: the loops find nothing to visit, and the result is
    // an empty map, which the caller must tell apart from the nothing that stands for a wrong
    // kind.
    if (!isObjectOrNull(sections)) return std::nullopt;
    ExternalData data;
    for (auto section = sections.begin(); section != sections.end(); ++section) {
        if (!isObjectOrNull(*section)) return std::nullopt;
        for (auto entry = section->begin(); entry != section->end(); ++entry) {
            std::optional<std::string> text = textOf(*entry);
            if (!text) return std::nullopt;
            // The section's key comes into being with its first entry, so a section without
            // entries leaves no trace in the result.
            data[section.name()][entry.name()] = std::move(*text);
        }
    }
    return data;
}

// Whether `type` names a class that this version can neither recognise nor create. An empty name,
// the object's own class name in any case, and an obsolete name all say no before createObject is
// tried.
bool isFutureType(const VandoralObject& object, const std::string& type) {
    return !type.empty() && !equalsIgnoringCase(type, object.classDescriptor().name) && !isObsoleteType(type) &&
           !createObject(type);
}

}  // namespace

// The kinds are checked first, so that the steps below can take the id and the sections for
// granted. The properties are read last of all, and they may lead back here for members that are
// objects themselves.
int VandoralObject::readJson(VandoralCache& cache, const Json::Value& document, VandoralMessages& messages,
                             const LoadOptions& options) {
    if (const int code = checkDocumentKinds(*this, document, messages); code != MessageCode::Ok) return code;

    const std::string id = memberText(document, "id");
    // Held until the return, so that it spans readProperties: a member that leads back to this id
    // is met while this reading still stands.
    const VandoralCache::Reading reading(cache, id, document);
    if (!reading.isAllowed()) {
        // The owner names the member that was not read; a message of this object's own would take it for a part of
        // the circle, which it need not be.
        if (!reading.isWhereItWentAstray()) return MessageCode::ReadingObject;
        return reportReadingMessage(messages, MessageCode::ReadingObject,
                                    "Relationships form a cycle or are nested too deeply at object: " + id, id);
    }
    // An object that already goes by a type name of its own skips this check. So does one with a
    // malformed id, which readProperties refuses later if the class has an id property.
    if (typeNameOverride().empty() && VandoralUniqueId::isValidText(id)) {
        if (const int code = forwardMembersCheck(*this, cache, id, messages); code != MessageCode::Ok) {
            return reportReadingMessage(messages, code, "Forward members check failed for " + documentFileName(id), id);
        }
    }
    const int code = readProperties(*this, cache, document, messages, options);
    // After a failure the load state and the location are not touched here, though properties that
    // were read before it keep their new values.
    if (code == MessageCode::Ok) finishReading(cache, options);
    return code;
}

void VandoralObject::finishReading(const VandoralCache& cache, const LoadOptions& options) {
    setLoadState(options.leavesPartiallyLoaded());
    setLocation(cache.location());
}

// The embedded value is treated as a complete document, so it passes through the same checks of
// kind and nesting as one that is reached by a link.
int VandoralObject::readAttribute(VandoralCache& cache, const Json::Value& value, const VandoralObject& /*owner*/,
                                  const PropertyDescriptor& /*property*/, VandoralMessages& messages,
                                  const LoadOptions& options) {
    return readJson(cache, value, messages, options);
}

// Fills this object from the one that the owner links to under the property's lower-case name. The
// owner's relationships give the link, the link fetches the document, and readJson reads it as
// usual.
int VandoralObject::loadRelationships(VandoralCache& cache, const PropertyDescriptor& property,
                                      const VandoralUniqueId& ownerId, VandoralMessages& messages,
                                      const LoadOptions& options) {
    const Json::Value& entry = memberOf(cache.relationshipsDocument(ownerId.text()), toLowerCase(property.name));
    const Json::Value& data = memberOf(entry, "data");
    // This must come before the test of kinds, which would take an array for a syntax error. An
    // array is left alone here and counts as success.
    if (data.isArray()) return MessageCode::Ok;
    if (!isObjectOrNull(entry) || !isObjectOrNull(data)) return MessageCode::JsonSyntax;
    // Null data has neither member, so a link to nothing ends here with success and leaves the
    // object as it was.
    if (!data.isMember("id") || !data.isMember("type")) return MessageCode::Ok;

    const std::optional<Link> link = Link::read(data);
    if (!link) return MessageCode::JsonSyntax;
    // The loan is taken before the fetch and lasts until the return, so it covers each use of
    // `document` below, including the look at its type after the read.
    const VandoralCache::Loan loan(cache, link->id);
    const Json::Value* document = nullptr;
    const auto report = [&](int code, std::string text) {
        return reportReadingMessage(messages, code, std::move(text), link->id);
    };
    if (const int code = link->fetch(cache, document, this, report); code != MessageCode::Ok) return code;

    // The code is kept rather than returned at once, because the type name is recorded even if the
    // read fails. It has to be recorded after the read: readJson runs its forward members check
    // only while no override is set.
    const int code = readJson(cache, *document, messages, options);
    // An embedded object cannot change its class, but it can go back under the name that it came with.
    if (std::string type = typeMemberText(*document); isFutureType(*this, type)) setTypeNameOverride(std::move(type));
    return code;
}

// The external data is converted up front, so a wrong kind there ends the read before any property
// has changed. It is stored only after the base has succeeded, so a failed read leaves the old
// data in place.
int VandoralUniqueObject::readJson(VandoralCache& cache, const Json::Value& document, VandoralMessages& messages,
                                   const LoadOptions& options) {
    std::optional<ExternalData> data = readCustomData(memberOf(memberOf(document, "attributes"), "ExternalData"));
    if (!data) return reportWrongKind(*this, document, "ExternalData", messages);
    if (const int code = VandoralObject::readJson(cache, document, messages, options); code != MessageCode::Ok) {
        return code;
    }
    externalData_ = std::move(*data);
    // This lookup needs `id_`, which the base's read has just filled from the document; asked
    // earlier, it would go by the id from before.
    setHasRelationshipFile(cache.isReferencedByRelationshipFile(id_.text()));
    setRenamesApplied(cache.renamesApplied());
    return MessageCode::Ok;
}

int VandoralUniqueFileObject::readJson(VandoralCache& cache, const Json::Value& document, VandoralMessages& messages,
                                       const LoadOptions& options) {
    if (const int code = readPersistence(document, messages); code != MessageCode::Ok) return code;
    return VandoralUniqueObject::readJson(cache, document, messages, options);
}

int VandoralUniqueFileObject::readPersistence(const Json::Value& document, VandoralMessages& messages) {
    const std::optional<std::string> text = textOf(memberOf(memberOf(document, "datafileattributes"), "Persistence"));
    if (!text) return reportWrongKind(*this, document, "Persistence", messages);
    for (const EnumEntry& entry : persistence_.table().entries) {
        // The names are compared exactly, including their case. A text that matches none leaves
        // the persistence as it was, and the read still succeeds.
        if (*text == entry.name) persistence_ = PersistenceType(entry.value);
    }
    return MessageCode::Ok;
}

}  // namespace VandoralDataModel
