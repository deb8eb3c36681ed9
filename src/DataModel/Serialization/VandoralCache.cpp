/*
 * Hands out the documents of one load by id, parsing them as late as their source allows. Requests
 * meet in `findDocument`: it takes a parsed document as it is, parses one known only as text, or,
 * in a folder of separate files, joins the document, its relationships file and its per-link files
 * into one value. Entries live in a deque that the map points into, so adding documents moves none
 * of them. What `addParsedFile` and `listRelationshipFiles` supply must be there before the
 * documents concerned are asked for. `Loan` bounds the memory in use, and `Reading` the depth and
 * number of readings.
 */
#include <DataModel/Serialization/VandoralCache.h>

#include <DataModel/Core/FileNames.h>
#include <DataModel/Core/JsonAccess.h>
#include <DataModel/Core/JsonText.h>
#include <DataModel/Platform/Beneath.h>
#include <DataModel/Platform/Files.h>
#include <DataModel/Platform/Paths.h>
#include <DataModel/Platform/Text.h>
#include <DataModel/Serialization/Arena.h>
#include <DataModel/Serialization/ProjectOutline.h>

#include <algorithm>
#include <utility>

namespace VandoralDataModel {
namespace {

// The classes nest at most twelve deep, but for those that may hold one another. Reading takes about 2 KiB of stack per
// level: with the deepest document that the readers take in, this many stay well within a thread of 64 KiB.
constexpr std::size_t kMaxDepth = 16;

// A document is read once for every way that leads to it. Owners that share an object add ways, but no more than they
// add links. Only sharing upon sharing multiplies them, and this much of that is tolerated.
constexpr std::size_t kSpareReads = 256;

}  // namespace

// Must be made before the document is asked for, since a value that is still null is what shows
// that it is parsed for this link. On the first loan `wasLent` turns true and the value goes at
// the end; on the second it is true already, so the value stays. A document not known yet is kept
// once it has been read.
VandoralCache::Loan::Loan(VandoralCache& cache, const std::string& id) : document_(cache.find(id)) {
    // One that is parsed already is in use further out. One that is asked for again stays, so none is parsed thrice.
    if (document_ != nullptr && (!document_->value.isNull() || std::exchange(document_->wasLent, true))) {
        document_ = nullptr;
    }
}

VandoralCache::Loan::~Loan() {
    if (document_ == nullptr) return;
    // Only a document that has its text is dropped, as `findDocument` can parse it from there
    // again. One added as a value is never null, so no loan takes it.
    document_->value = Json::Value();
    document_->unread.clear();
}

// Checks three limits: depth, number of readings, and circles. `astray_` is never taken back, so
// once one limit is passed, `isAllowed` turns false for the readings further out as well.
VandoralCache::Reading::Reading(VandoralCache& cache, const std::string& id, const Json::Value& value) : cache_(cache) {
    const bool wasAstray = cache.astray_;
    Document* document = cache.find(id);
    const std::size_t readings = document != nullptr ? ++document->readings : 0;
    // A link is distinct only if its owner is being read for the first time; the outermost reading
    // has no owner and counts too. Reading an owner again follows the same links, which must not
    // raise the limit.
    if (cache.isFirstReading_.empty() || cache.isFirstReading_.back()) ++cache.distinctLinks_;
    cache.isFirstReading_.push_back(readings == 1);
    // A seventeenth level goes astray. With `distinctLinks_` at 40, the 296th reading of a
    // document still passes and the 297th does not.
    if (cache.isFirstReading_.size() > kMaxDepth || readings > cache.distinctLinks_ + kSpareReads) cache.astray_ = true;

    // The address tells the document itself from a value with the same id that is embedded
    // elsewhere. Only the document itself is marked as being read.
    if (document != nullptr && &document->value == &value) {
        document_ = document;
        if (std::exchange(document->isBeingRead, true)) cache.astray_ = true;
    }
    isWhereItWentAstray_ = !wasAstray && cache.astray_;
}

VandoralCache::Reading::~Reading() {
    // In a circle the inner reading clears the flag while the outer one still runs. That changes
    // nothing, as `astray_` is set by then and stays so.
    if (document_ != nullptr) document_->isBeingRead = false;
    cache_.isFirstReading_.pop_back();
}

VandoralCache::VandoralCache(std::string folderPath, StorageMode mode)
    : location_(std::make_shared<StorageLocation>(StorageLocation{std::move(folderPath), mode, std::nullopt})) {}

int VandoralCache::readProjectFile(const std::string& path, std::error_code& failure) {
    std::optional<std::string> text = readFile(path, Reach::WithinItsFolder, &failure);
    if (!text) return failure == linkLeadsOut() ? MessageCode::PathNotFile : MessageCode::ReadingFile;
    projectText_ = std::move(*text);

    // The outline is taken of the member, not of the local text, because the documents keep views
    // into it and are parsed from them later. `projectText_` must not change while they are in
    // use.
    if (const auto outlines = outlineProject(projectText_)) {
        for (const DocumentOutline& outline : *outlines) {
            if (!VandoralUniqueId::isValidText(outline.id)) continue;
            documents_.push_back({.id = outline.id, .type = outline.type, .text = outline.text});
            // An id met again points the map at the later entry. The earlier one stays in the
            // deque, where no lookup by id reaches it.
            documentsById_.tryEmplace(outline.id).first = &documents_.back();
        }
        return MessageCode::Ok;
    }

    // Without an outline the whole text is parsed at once. The member is emptied, as these
    // documents get values and no views into it.
    JsonReadResult file = readJsonText(std::exchange(projectText_, {}));
    if (file.code != MessageCode::Ok) return file.code;
    const Json::Value& data = memberOf(file.value, "data");
    // Null is let through, so a file without "data" gives a project without documents, not a
    // failure.
    if (!isObjectOrNull(file.value) || !(data.isArray() || data.isNull())) return MessageCode::JsonSyntax;
    for (Json::Value& document : file.value["data"]) {
        const Json::Value* member = findMember(document, "id");
        const std::optional<std::string> id = member != nullptr ? textOf(*member) : std::nullopt;
        if (id && VandoralUniqueId::isValidText(*id)) addDocument(*id, std::move(document));
    }
    return MessageCode::Ok;
}

VandoralCache::Document* VandoralCache::find(std::string_view id) {
    const auto* entry = documentsById_.find(id);
    return entry != nullptr ? entry->value : nullptr;
}

// `id` is what the document is found by. It may differ from the one that the value states, which
// goes into the entry. The entry keeps only views, so the texts are copied to the arena before
// `value` is moved away.
VandoralCache::Document& VandoralCache::addDocument(std::string_view id, Json::Value value) {
    documents_.push_back(
        {.id = copyInto(arena_, memberText(value, "id")), .type = copyInto(arena_, typeMemberText(value))});
    setValue(documents_.back(), std::move(value));
    documentsById_.tryEmplace(copyInto(arena_, id)).first = &documents_.back();
    return documents_.back();
}

// Parsing again after a loan ends here too, so the renames are made each time.
void VandoralCache::setValue(Document& document, Json::Value value) {
    applyRenames(attributeRenameTable, "attributes", value);
    applyRenames(relationshipRenameTable, "relationships", value);
    document.value = std::move(value);
}

void VandoralCache::applyRenames(const RenameTable& table, const char* section, Json::Value& value) {
    for (const auto& [oldKey, newKey] : table) {
        // Without this test, the indexing below would create the section, and a null under the new
        // key, in documents that never had the old one.
        if (findMember(memberOf(value, section), oldKey) == nullptr) continue;
        // The new key's place is made first and then takes the old key's value. Where a document
        // has both keys, the value of the old one wins.
        value[section].removeMember(oldKey, &value[section][newKey]);
        renamesApplied_ = true;
    }
}

void VandoralCache::addParsedFile(const std::string& name, Json::Value content) {
    parsedFiles_.insert_or_assign(name, std::move(content));
}

void VandoralCache::listRelationshipFiles(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        if (const std::optional<LinkFileName> link = LinkFileName::parse(name)) {
            // The order of `names` is kept for each owner, and it matters: where several files
            // give a single link for one key, the first of them stands.
            linkFilesByOwner_[link->ownerId].push_back(name);
            linkedFromFiles_.insert(link->relatedId);
        }
    }
}

int VandoralCache::objectDocument(const std::string& id, const Json::Value*& document) {
    Document* found = nullptr;
    if (const int code = findDocument(id, nullptr, found); code != MessageCode::Ok) return code;
    // An earlier `documentToRead` may have parsed the document with members left out. They go in
    // before the pointer is handed on.
    readUnread(*found);
    document = &found->value;
    return MessageCode::Ok;
}

int VandoralCache::documentToRead(const std::string& id, const VandoralObject& reader, const Json::Value*& document) {
    Document* found = nullptr;
    if (const int code = findDocument(id, &reader, found); code != MessageCode::Ok) return code;
    document = &found->value;
    return MessageCode::Ok;
}

// A failure leaves the caller's pointer alone and stores no value, so the next request tries anew.
int VandoralCache::findDocument(const std::string& id, const VandoralObject* reader, Document*& document) {
    if (id.empty()) return MessageCode::UndefinedId;
    Document* found = find(id);
    if (found == nullptr) {
        // The documents of a single file are all known from the start, so an unknown id is final.
        // In a folder it may just not have been read yet.
        if (mode() == StorageMode::OneFile) return MessageCode::ObjectNotFound;
        Json::Value value;
        if (const int code = readDocument(id, value); code != MessageCode::Ok) return code;
        found = &addDocument(id, std::move(value));
    } else if (found->value.isNull()) {
        // Members are left out only for a reader. If the plain way does not succeed, the text is
        // parsed whole.
        std::optional<Json::Value> plain =
            reader != nullptr ? readPlainDocument(found->text, freeJsonNames(*reader), found->unread) : std::nullopt;
        JsonReadResult parsed = plain ? JsonReadResult{MessageCode::Ok, std::move(*plain)} : readJsonText(found->text);
        if (parsed.code != MessageCode::Ok) return parsed.code;
        setValue(*found, std::move(parsed.value));
    }
    document = found;
    return MessageCode::Ok;
}

// A copy, such as one in `carried_`, states the same id but has no unread members listed;
// comparing addresses keeps the two apart.
VandoralCache::Document* VandoralCache::parsedDocumentOf(const Json::Value& document) {
    Document* found = find(memberText(document, "id"));
    return found != nullptr && &found->value == &document ? found : nullptr;
}

const std::vector<UnreadMember>* VandoralCache::unreadMembers(const Json::Value& document) {
    const Document* found = parsedDocumentOf(document);
    return found != nullptr ? &found->unread : nullptr;
}

void VandoralCache::readUnreadMembers(const Json::Value& document) {
    if (Document* found = parsedDocumentOf(document)) readUnread(*found);
}

void VandoralCache::readUnread(Document& document) {
    // Returning early also keeps the indexing below from adding "attributes" to a document that
    // has none.
    if (document.unread.empty()) return;
    Json::Value& attributes = document.value["attributes"];
    for (const UnreadMember& member : document.unread) {
        // One there already was renamed to the key, and takes the place of the one that had it.
        if (findMember(attributes, member.key) == nullptr) attributes[member.key] = readJsonText(member.text).value;
    }
    document.unread.clear();
}

// Worked out once for each dynamic class. References into an `unordered_map` survive later
// insertions, so callers may hold on to the result.
const std::unordered_set<std::string>& VandoralCache::freeJsonNames(const VandoralObject& object) {
    const auto [entry, isNew] = freeJsonNames_.try_emplace(&typeid(object));
    if (!isNew) return entry->second;
    for (ClassDescriptor descriptor = object.classDescriptor();; descriptor = descriptor.base()) {
        for (const PropertyDescriptor& property : descriptor) {
            if (property.type == PropertyType::Json) entry->second.insert(property.name);
        }
        if (descriptor.base == nullptr) break;
    }
    // Read before the properties, and of another kind.
    entry->second.erase("ExternalData");
    return entry->second;
}

int VandoralCache::readDocument(const std::string& id, Json::Value& document) {
    // The id is checked first, because file names are made from it.
    if (!VandoralUniqueId::isValidText(id)) return MessageCode::InvalidId;
    // That file holds a whole project, whatever object it seems to be named for.
    if (isProjectFileName(documentFileName(id))) return MessageCode::PathNotFound;
    Json::Value file;
    if (const int code = takeFile(documentFileName(id), file); code != MessageCode::Ok) return code;

    const Json::Value& data = memberOf(file, "data");
    // An empty array yields null for its first element, so it fails here too.
    if (!data.isArray() || !data[0].isObject()) return MessageCode::JsonSyntax;
    document = std::move(file["data"][0]);
    return readRelationships(id, document);
}

int VandoralCache::readRelationships(const std::string& id, Json::Value& document) {
    Json::Value file;
    // Having no relationships file is no failure: `file` stays null and the document keeps the
    // relationships of its own.
    if (const int code = takeFile(relationshipsFileName(id), file);
        code == MessageCode::ReadingJson || code == MessageCode::PathNotFile) {
        return code;
    }
    if (!isObjectOrNull(file)) return MessageCode::JsonSyntax;
    // This replaces the whole section, so it has to come before the per-link files, whose links
    // would otherwise be lost.
    if (!memberOf(file, "relationships").isNull()) document["relationships"] = std::move(file["relationships"]);

    const auto linkFiles = linkFilesByOwner_.find(id);
    if (linkFiles == linkFilesByOwner_.end()) return MessageCode::Ok;
    std::unordered_set<std::string> singlesFromFiles;
    for (const std::string& name : linkFiles->second) {
        // These files were listed by name, so here one that is absent does fail the document.
        if (const int code = takeFile(name, file); code != MessageCode::Ok) {
            return code == MessageCode::PathNotFile ? code : MessageCode::ReadingJson;
        }
        const bool hasNothing = isObjectOrNull(file) && memberOf(file, "relationships").isNull();
        if (!hasNothing && !mergeRelationships(document, file, singlesFromFiles)) return MessageCode::JsonSyntax;
    }
    return MessageCode::Ok;
}

int VandoralCache::takeFile(const std::string& name, Json::Value& content) {
    // Content handed over goes out once: `extract` removes it, and a second request for the name
    // looks on the disk.
    if (auto parsed = parsedFiles_.extract(name)) {
        content = std::move(parsed.mapped());
        return MessageCode::Ok;
    }
    const std::string path = pathOf(name);
    if (path.empty() || !pathExists(path)) return MessageCode::PathNotFound;
    // What such a link leads to was never saved with the project.
    JsonReadResult result = readJsonFile(path);
    if (result.code == MessageCode::PathNotFile) {
        noteUnreadLinkOut(path);
        return MessageCode::PathNotFile;
    }
    content = std::move(result.value);
    return result.code == MessageCode::Ok ? MessageCode::Ok : MessageCode::ReadingJson;
}

std::string VandoralCache::pathOf(const std::string& name) const {
    return unfinishedSave_ ? unfinishedSave_->pathOf(name) : joinPath(folderPath(), name);
}

// The reference is good only while the document's value is, which may end with a `Loan`.
const Json::Value& VandoralCache::relationshipsDocument(const std::string& id) {
    // Nothing is left out of the relationships.
    Document* found = nullptr;
    if (findDocument(id, nullptr, found) != MessageCode::Ok) return Json::Value::nullSingleton();
    return memberOf(found->value, "relationships");
}

std::string VandoralCache::typeOfId(const std::string& id) const {
    std::string_view type;
    for (const auto& [key, document] : documentsById_) {
        // The first match counts until one whose key equals `id` to the letter turns up, so ids
        // that differ only in case do not depend on the order of the map.
        if (equalsIgnoringCase(document->id, id) && (type.empty() || key == id)) type = document->type;
    }
    return toLowerCase(type);
}

std::vector<std::string> VandoralCache::idsOfType(const std::string& type) const {
    std::vector<std::string> ids;
    for (const auto& [id, document] : documentsById_) {
        if (equalsIgnoringCase(document->type, type)) ids.emplace_back(id);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::shared_ptr<const DocumentsById> VandoralCache::collectRelatedDocuments(const std::vector<std::string>& ids) {
    walkDocuments(ids, [&](const std::string& id) -> const Json::Value* {
        const Json::Value* document = nullptr;
        // An id already carried ends the walk there, which also stops circles. Documents that
        // cannot be had are passed over. `carried_` grows from call to call, and results given out
        // earlier share it.
        if (carried_->contains(id) || objectDocument(id, document) != MessageCode::Ok) return nullptr;
        Json::Value& copy = carried_->emplace(id, *document).first->second;
        // A separate document is found by its file name, but within "project.json" only by what it says itself.
        if (memberText(copy, "id") != id) copy["id"] = id;
        return &copy;
    });
    return carried_;
}

const std::unordered_set<std::string>& VandoralCache::knownNames(const VandoralObject& object) {
    const auto [entry, isNew] = knownNames_.try_emplace(&typeid(object));
    if (isNew) {
        for (std::string& name : object.propertyNames()) entry->second.insert(std::move(name));
    }
    return entry->second;
}

// When this returns false, `target` may already hold some of the links. The caller must then give
// it up, as `findDocument` does by not adding the document.
bool mergeRelationships(Json::Value& target, const Json::Value& source,
                        std::unordered_set<std::string>& singlesFromFiles) {
    const Json::Value& entries = memberOf(source, "relationships");
    if (!target.isObject() || !entries.isObject() || !isObjectOrNull(memberOf(target, "relationships"))) return false;

    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        const std::string key = toLowerCase(keyAt(entry));
        const Json::Value& links = memberOf(*entry, "data");
        // If the document links a key to A, and two files give B and then C, B is the first single
        // and replaces A. For C the key is in the set already, so B stays.
        const bool isFirstSingle = !links.isArray() && singlesFromFiles.insert(key).second;
        Json::Value& merged = target["relationships"];
        const bool isKnown = merged.isMember(key);
        if (isKnown && memberOf(merged[key], "data").isArray()) {
            if (!links.isArray()) return false;
            for (const Json::Value& link : links) merged[key]["data"].append(link);
        } else if (!isKnown || isFirstSingle) {
            merged[key] = *entry;
        }
    }
    return true;
}

}  // namespace VandoralDataModel
