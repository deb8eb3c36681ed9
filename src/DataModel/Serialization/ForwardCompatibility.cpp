/*
 * Finds what a document holds that the class of an object cannot take in, and hands it to the
 * object to carry. `forwardMembersCheck` starts from nothing and adds the relationships whose
 * names are unknown, while `standIn` starts from all of them and takes away those that live
 * members fill. Both end in `keep`, which stores the whole document, the chosen relationships and
 * the documents that these link to as the object's kept data.
 */
#include <DataModel/Serialization/ForwardCompatibility.h>

#include <DataModel/Core/Constants.h>
#include <DataModel/Core/FileNames.h>
#include <DataModel/Core/JsonAccess.h>
#include <DataModel/Core/VandoralMessages.h>
#include <DataModel/Core/Version.h>
#include <DataModel/Platform/Text.h>
#include <DataModel/Serialization/ExternalFile.h>
#include <DataModel/Serialization/VandoralCache.h>

namespace VandoralDataModel {
namespace {

void keep(VandoralObject& object, VandoralCache& cache, const std::string& typeName, const Json::Value& document,
          Json::Value relationships) {
    // The ids and their documents are collected first, because `relationships` and `relatedIds`
    // are moved from in the last statement.
    std::vector<std::string> relatedIds = linkedIds(relationships);
    auto documents = cache.collectRelatedDocuments(relatedIds);
    object.setKeptData({typeName, document, std::move(relationships), std::move(relatedIds), std::move(documents)});
}

/// The keys of `section` that, in lower case, are neither `known` nor among those that any class may have.
std::vector<std::string> unknownKeys(const Json::Value& section, const std::unordered_set<std::string>& known) {
    std::vector<std::string> keys;
    if (!section.isObject()) return keys;
    for (auto member = section.begin(); member != section.end(); ++member) {
        // Only the comparison is in lower case, so `known` must hold lower-case names; the key is
        // returned as the document spells it. With "weight" known, "Weight" is passed over, while
        // an unknown "NewLimit" comes back as "NewLimit".
        const std::string name = toLowerCase(keyAt(member));
        if (known.contains(name)) continue;
        if (name != ExternalFile::kSectionKey && name != ExternalSerializer::kSectionKey && name != "meshes") {
            keys.emplace_back(keyAt(member));
        }
    }
    return keys;
}

bool linksToObsoleteType(const Json::Value& entry) {
    const Json::Value& data = memberOf(entry, "data");
    // The first link speaks for a whole array. An empty array gives a null value here, not an
    // error.
    return isObsoleteType(typeMemberText(data.isArray() ? data[0] : data));
}

std::string joinNames(const std::vector<std::string>& names) {
    // `names` must not be empty, which the caller makes sure of by returning early. "a" and "b"
    // give "a, b".
    std::string text = names.front();
    for (std::size_t i = 1; i < names.size(); ++i) text.append(", ").append(names[i]);
    return text;
}

/// The key under which the owner's relationships fill this member; empty if they do not.
std::string relationshipKey(VandoralObject& owner, const PropertyDescriptor& property) {
    switch (property.type) {
        case PropertyType::Object:
        case PropertyType::Ptr: return toLowerCase(property.name);
        case PropertyType::ObjectsArray:
            // An array member that is not held as a JSON array gives no key, so `standIn` leaves
            // its links among those carried.
            return objectMember(owner, property).isArray() ? toLowerCase(property.name) : std::string();
        case PropertyType::ExternalFile: return ExternalFile::kSectionKey;
        case PropertyType::ExternalSerializer: return ExternalSerializer::kSectionKey;
        default: return {};
    }
}

}  // namespace

int forwardMembersCheck(VandoralObject& object, VandoralCache& cache, const std::string& id,
                        VandoralMessages& messages) {
    const Json::Value* document = nullptr;
    if (const int code = cache.documentToRead(id, object, document); code != MessageCode::Ok) {
        return reportReadingMessage(object, messages, code, "Cannot load " + documentFileName(id), {}, id);
    }
    const Json::Value* attributes = findMember(*document, "attributes");
    if (attributes == nullptr) return MessageCode::Ok;

    const std::unordered_set<std::string>& known = cache.knownNames(object);
    std::vector<std::string> names = unknownKeys(*attributes, known);
    // Matches this exact spelling only. A document with no other unknown name ends the check
    // without a message.
    std::erase(names, "ExternalData");

    const Json::Value& relationships = memberOf(*document, "relationships");
    Json::Value unknownRelationships;
    for (std::string& key : unknownKeys(relationships, known)) {
        // Such a link is neither named in the message nor carried.
        if (linksToObsoleteType(relationships[key])) continue;
        unknownRelationships[key] = relationships[key];
        names.push_back(toLowerCase(key));
    }
    if (names.empty()) return MessageCode::Ok;

    // What is kept goes back as it came.
    cache.readUnreadMembers(*document);
    // `keep` copies the document, so members that the cache had left unread must be filled in
    // before this call.
    keep(object, cache, object.typeNameOverride(), *document, std::move(unknownRelationships));
    // The result of the report is not passed on: unknown data still ends in Ok.
    reportReadingMessage(object, messages, MessageCode::FutureObjectLoaded,
                         "Type '" + typeMemberText(*document) + "' contains (" + joinNames(names) +
                             ") properties that are " + unknownForThisVersion() +
                             ". Object has been loaded but unknown data will be not accessible. Object id: '" + id +
                             "'",
                         {}, id);
    return MessageCode::Ok;
}

void standIn(VandoralObject& object, VandoralCache& cache, const std::string& typeName, const Json::Value& document) {
    // What the class reads is written from the live objects; a carried copy would bring back what the user changed.
    Json::Value relationships = memberOf(document, "relationships");
    // Members can be removed only from an object, so anything else is kept as it is.
    if (relationships.isObject() && !relationships.empty()) {
        findProperty(object.classDescriptor(), [&](const PropertyDescriptor& property) {
            if (const std::string key = relationshipKey(object, property); !key.empty()) {
                relationships.removeMember(key);
            }
            // False for each property keeps the search going, so that every one of them is
            // visited.
            return false;
        });
        // With no link left, null stands for the relationships, as where there were none.
        if (relationships.empty()) relationships = Json::Value();
    }
    keep(object, cache, typeName, document, std::move(relationships));
}

std::string unknownForThisVersion() { return "unknown for VandoralDataModel library version " + libraryVersion().text; }

}  // namespace VandoralDataModel
