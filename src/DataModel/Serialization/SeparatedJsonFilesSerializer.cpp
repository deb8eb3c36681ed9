#include <DataModel/Serialization/SeparatedJsonFilesSerializer.h>

#include <DataModel/Core/Constants.h>
#include <DataModel/Core/FileNames.h>
#include <DataModel/Core/JsonAccess.h>
#include <DataModel/Core/JsonText.h>
#include <DataModel/Core/VandoralMessages.h>
#include <DataModel/Platform/LargeBlocks.h>
#include <DataModel/Platform/Text.h>
#include <DataModel/Serialization/DocumentText.h>
#include <DataModel/Serialization/Link.h>

#include <algorithm>

namespace VandoralDataModel {
namespace {

/// `links` as the "data" of a relationship has them: a single link stands without brackets, and none as null.
Json::Value asData(Json::Value links, bool isArray) { return isArray ? std::move(links) : std::move(links[0]); }

std::string_view viewOf(const Json::Value& text) {
    const char* begin = nullptr;
    const char* end = nullptr;
    text.getString(&begin, &end);
    return {begin, end};
}

/// The links of a carried relationship; none unless they can be written like our own without losing anything.
std::pmr::vector<RelationshipEntry> plainEntries(const Json::Value& entry) {
    std::pmr::vector<RelationshipEntry> entries;
    const auto add = [&](const Json::Value& link) {
        if (link.size() != 2 || !memberOf(link, "id").isString() || !memberOf(link, "type").isString()) return false;
        entries.push_back({viewOf(link["id"]), viewOf(link["type"])});
        return true;
    };
    const Json::Value& data = memberOf(entry, "data");
    const bool isPlain = entry.size() == 1 && (data.isArray() ? std::all_of(data.begin(), data.end(), add) : add(data));
    if (!isPlain) entries.clear();
    return entries;
}

/// `kept` must outlive `relationships`.
void addKeptRelationships(Relationships& relationships, const Json::Value& kept) {
    for (auto entry = kept.begin(); entry != kept.end(); ++entry) {
        relationships.emplace(keyAt(entry), Relationship{.key = keyAt(entry),
                                                         .isArray = memberOf(*entry, "data").isArray(),
                                                         .entries = plainEntries(*entry),
                                                         .kept = &*entry});
    }
}

/// Makes `stored` hold `data` under the key of `relationship`. True if that changed it.
bool mergeEntry(Json::Value& stored, const Relationship& relationship, const Json::Value& data) {
    const std::string key(relationship.key);
    bool renamed = false;
    for (const auto& [oldKey, newKey] : relationshipRenameTable) {
        if (newKey == key && stored.removeMember(oldKey, nullptr)) renamed = true;
    }

    const Json::Value* old = findMember(stored, key);
    if (relationship.kept != nullptr) {
        if (old != nullptr && *old == *relationship.kept) return renamed;
        stored[key] = *relationship.kept;
    } else if (old != nullptr ? memberOf(*old, "data") == data : data.empty()) {
        return renamed;
    } else if (data.empty()) {
        stored.removeMember(key);
    } else {
        Json::Value& entry = stored[key];
        if (!entry.isObject()) entry = Json::Value();
        entry["data"] = data;
    }
    return true;
}

}  // namespace

SeparatedJsonFilesSerializer::SeparatedJsonFilesSerializer(std::string folder,
                                                           const std::shared_ptr<const StorageLocation>& rootLocation)
    : FileVandoralSerializer(std::move(folder), rootLocation) {
    for (const std::string& name : files().existingNames()) {
        if (const auto link = LinkFileName::parse(name)) linkFilesByOwner_[link->ownerId].push_back(name);
    }
}

bool SeparatedJsonFilesSerializer::holdsDocumentOf(const VandoralUniqueObject& object) {
    // The file is gone if the object was removed, saved as such, and then added again.
    return isFolderAsLeft() && object.storageMode() == StorageMode::SeparatedFiles &&
           files().isTarget(object.folderPath()) && files().exists(documentFileName(object.id().text()));
}

int SeparatedJsonFilesSerializer::beginObject(const VandoralUniqueObject& object, VandoralMessages& messages) {
    if (isProjectFileName(documentFileName(object.id().text()))) {
        return object.reportMessage(messages, MessageCode::InvalidId,
                                    "Cannot save object with ID=" + object.id().text() +
                                        " as a separate document: its file would be taken for \"" + kProjectFileName +
                                        "\", the document of a whole project.");
    }
    return FileVandoralSerializer::beginObject(object, messages);
}

void SeparatedJsonFilesSerializer::removeOtherForm(const VandoralObject& root, VandoralMessages& /*messages*/) {
    if (root.storageMode() == StorageMode::OneFile && files().isTarget(root.folderPath())) {
        files().removeOtherForm(kProjectFileName);
    }
    // What another save has put here of this project, or of a project saved here before, and this one does not hold,
    // no later save would remove. A "project.json" that holds no project stays, and the folder loads the separate
    // documents.
    const FolderProject held = projectSavedByOthers(root);
    if (held.isInProjectFile) files().removeOtherForm(kProjectFileName);
    for (const std::string& id : held.ids) {
        if (!isSaved(id)) removeDocumentsOf(id);
    }
    removeDataFilesOfOthers(root, held);
}

void SeparatedJsonFilesSerializer::removeDocumentsOf(const std::string& id) {
    std::vector<std::string> names = {documentFileName(id), relationshipsFileName(id)};
    if (const auto found = linkFilesByOwner_.find(id); found != linkFilesByOwner_.end()) {
        names.insert(names.end(), found->second.begin(), found->second.end());
    }
    // No save of ours leaves anything else under such a name, and a journal names nothing else.
    for (const std::string& name : names) {
        if (entryKindOf(files().pathOf(name)) == EntryKind::RegularFile) files().removeSuperseded(name);
    }
}

void SeparatedJsonFilesSerializer::replaceRelationships(const VandoralUniqueId& ownerId, std::string_view property,
                                                        bool isArray) {
    if (files().exists(relationshipsFileName(ownerId.text()))) relationshipOf(ownerId, property, isArray);
}

void SeparatedJsonFilesSerializer::dropRelationshipFile(const VandoralUniqueId& ownerId,
                                                        const VandoralUniqueId& relatedId) {
    droppedLinkFiles_.insert(LinkFileName{ownerId.text(), relatedId.text()}.text());
}

void SeparatedJsonFilesSerializer::dropLinkFilesOf(const std::string& ownerId) {
    if (const auto found = linkFilesByOwner_.find(ownerId); found != linkFilesByOwner_.end()) {
        droppedLinkFiles_.insert(found->second.begin(), found->second.end());
    }
}

void SeparatedJsonFilesSerializer::dropLinkFilesUnder(const std::string& ownerId, std::string_view key) {
    const auto owned = linkFilesByOwner_.find(ownerId);
    if (owned == linkFilesByOwner_.end()) return;
    const std::string wanted = toLowerCase(key);
    for (const std::string& name : owned->second) {
        const std::vector<std::string>& keys = keysOfLinkFile(name);
        if (std::find(keys.begin(), keys.end(), wanted) != keys.end()) droppedLinkFiles_.insert(name);
    }
}

void SeparatedJsonFilesSerializer::refuseIfTooLarge(const JsonReadResult& file, const std::string& name) {
    if (file.code != MessageCode::ReadingFile || couldHoldWholeFile(files().pathOf(name))) return;
    files().refuse({files().pathOf(name), std::make_error_code(std::errc::not_enough_memory)});
}

const std::vector<std::string>& SeparatedJsonFilesSerializer::keysOfLinkFile(const std::string& name) {
    const auto [known, isNew] = linkFileKeys_.try_emplace(name);
    if (!isNew) return known->second;
    const JsonReadResult file = readJsonFile(files().pathOf(name));
    refuseIfTooLarge(file, name);
    const Json::Value& relationships = memberOf(file.value, "relationships");
    for (auto entry = relationships.begin(); relationships.isObject() && entry != relationships.end(); ++entry) {
        known->second.push_back(toLowerCase(keyAt(entry)));
    }
    return known->second;
}

bool SeparatedJsonFilesSerializer::stageDocuments(ObjectRecords& records) {
    for (const ObjectRecord& record : records) {
        if (!record.isToBeWritten()) continue;
        // The per-link files of an object that comes from elsewhere belong to some earlier save of it.
        const std::string id(record.id);
        if (!holdsDocumentOf(*record.object)) dropLinkFilesOf(id);
        if (!stageDocument(id, objectDocumentText(record)) || !stageCarriedDocuments(record)) return false;
    }
    // Links come after the documents that they name, and an owner's after those of its members, so that a save that is
    // cut short leaves no link to something incomplete.
    for (auto record = records.rbegin(); record != records.rend(); ++record) {
        const Json::Value kept = record->isToBeWritten() ? record->keptRelationships() : Json::Value();
        Relationships relationships = std::move(record->relationships);
        addKeptRelationships(relationships, kept);
        if (!stageRelationships(std::string(record->id), relationships)) return false;
    }
    for (const std::string& name : droppedLinkFiles_) files().removeSuperseded(name);
    return true;
}

bool SeparatedJsonFilesSerializer::stageDocument(const std::string& id, const std::string& text) {
    // "project" is a valid id, but its document would be taken for a whole project, and replace one.
    const std::string name = documentFileName(id);
    return !isProjectFileName(name) && files().write(name, text);
}

bool SeparatedJsonFilesSerializer::stageCarriedDocuments(const ObjectRecord& record) {
    for (const CarriedDocument& carried : record.carried) {
        Json::Value document = *carried.document;
        Json::Value kept;
        const Json::Value& links = memberOf(document, "relationships");
        if (links.isObject() && !links.empty()) document.removeMember("relationships", &kept);

        Relationships relationships;
        addKeptRelationships(relationships, kept);
        if (!stageDocument(carried.id, carriedDocumentText(document)) ||
            !stageRelationships(carried.id, relationships)) {
            return false;
        }
    }
    return true;
}

bool SeparatedJsonFilesSerializer::stageRelationships(const std::string& ownerId, const Relationships& relationships) {
    if (relationships.empty()) return true;
    const std::string name = relationshipsFileName(ownerId);
    // A link out of the folder holds nothing of the project, since no load reads through it: it is replaced.
    if (files().exists(name) && !leadsOutOfItsFolder(files().pathOf(name))) {
        return mergeRelationshipsDocument(ownerId, relationships);
    }
    return files().write(name, relationshipsDocumentText(relationships));
}

bool SeparatedJsonFilesSerializer::mergeRelationshipsDocument(const std::string& ownerId,
                                                              const Relationships& relationships) {
    const std::string name = relationshipsFileName(ownerId);
    JsonReadResult file = readJsonFile(files().pathOf(name));
    refuseIfTooLarge(file, name);
    if (file.code != MessageCode::Ok || !isObjectOrNull(file.value)) return false;
    Json::Value& stored = file.value["relationships"];
    if (!isObjectOrNull(stored)) return false;

    bool changed = false;
    for (const auto& [property, relationship] : relationships) {
        Json::Value links(Json::arrayValue);
        bool anyInOwnFile = false;
        if (!stageLinkFiles(ownerId, relationship, links, anyInOwnFile)) return false;
        // A load that reads link files would take a single object from any of them over the one named here.
        if (!relationship.isArray && !anyInOwnFile) dropLinkFilesUnder(ownerId, relationship.key);
        // A load that reads no link files still finds the single object that the new one replaces, as it finds the
        // elements of a sequence that a file of its own extends.
        if (!relationship.isArray && anyInOwnFile && links.empty()) continue;
        if (mergeEntry(stored, relationship, asData(std::move(links), relationship.isArray))) changed = true;
    }
    if (!changed) return true;
    if (!stored.empty()) return files().write(name, jsonToIndentedText(file.value, 0));
    files().removeSuperseded(name);
    return true;
}

bool SeparatedJsonFilesSerializer::stageLinkFiles(const std::string& ownerId, const Relationship& relationship,
                                                  Json::Value& otherLinks, bool& anyInOwnFile) {
    for (const RelationshipEntry& entry : relationship.entries) {
        const std::string id(entry.id);
        const std::string name = LinkFileName{ownerId, id}.text();
        Json::Value link = Link{id, std::string(entry.type)}.toJson();

        // Two properties of one owner that hold the same object cannot both have the file.
        if (!entry.inOwnFile || files().isReferenced(name)) {
            otherLinks.append(std::move(link));
            if (files().exists(name)) files().removeSuperseded(name);
            continue;
        }
        files().addReferencedFile(name);
        anyInOwnFile = true;
        if (files().exists(name) && !droppedLinkFiles_.contains(name)) continue;
        // Of two files for a single object, a load would take whichever is first by name.
        if (!relationship.isArray) dropLinkFilesUnder(ownerId, relationship.key);

        Json::Value file;
        Json::Value& data = file["relationships"][std::string(relationship.key)]["data"];
        (relationship.isArray ? data[0] : data) = std::move(link);
        if (!files().write(name, jsonToIndentedText(file, 0))) return false;
    }
    return true;
}

}  // namespace VandoralDataModel
