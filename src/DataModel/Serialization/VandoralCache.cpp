#include <DataModel/Serialization/VandoralCache.h>

#include <DataModel/Core/FileNames.h>
#include <DataModel/Core/JsonAccess.h>
#include <DataModel/Core/JsonText.h>
#include <DataModel/Core/VandoralMessages.h>
#include <DataModel/Platform/Files.h>
#include <DataModel/Platform/Paths.h>
#include <DataModel/Platform/Text.h>

#include <algorithm>

namespace VandoralDataModel {
namespace {

// Real projects nest about ten deep.
constexpr std::size_t kMaxDepth = 256;

// A document is read once for every way that leads to it. Owners that share an object add ways, but no more than they
// add links. Only sharing upon sharing multiplies them, and this much of that is tolerated.
constexpr std::size_t kSpareReads = 256;

}  // namespace

VandoralCache::Reading::Reading(VandoralCache& cache, const Json::Value& document)
    : cache_(cache), visits_(cache.visits_[&document]) {
    if (cache.readings_.empty() || cache.readings_.back()->count == 1) ++cache.distinctLinks_;
    ++visits_.count;
    if (visits_.underWay || cache.readings_.size() >= kMaxDepth || visits_.count > cache.distinctLinks_ + kSpareReads) {
        cache.astray_ = true;
    }
    visits_.underWay = true;
    cache.readings_.push_back(&visits_);
}

VandoralCache::Reading::~Reading() {
    visits_.underWay = false;
    cache_.readings_.pop_back();
}

VandoralCache::VandoralCache(std::string folderPath, StorageMode mode)
    : location_(std::make_shared<StorageLocation>(StorageLocation{std::move(folderPath), mode})) {}

void VandoralCache::addDocument(const std::string& id, Json::Value document) {
    applyRenames(attributeRenameTable, "attributes", document);
    applyRenames(relationshipRenameTable, "relationships", document);
    documents_.insert_or_assign(id, std::move(document));
}

void VandoralCache::addParsedFile(const std::string& name, Json::Value content) {
    parsedFiles_.insert_or_assign(name, std::move(content));
}

void VandoralCache::listRelationshipFiles(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        if (const std::optional<LinkFileName> link = LinkFileName::parse(name)) {
            linkFilesByOwner_[link->ownerId].push_back(name);
            linkedFromFiles_.insert(link->relatedId);
        }
    }
}

int VandoralCache::objectDocument(const std::string& id, const Json::Value*& document) {
    if (id.empty()) return MessageCode::UndefinedId;
    if (!documents_.contains(id)) {
        if (mode() == StorageMode::OneFile) return MessageCode::ObjectNotFound;
        Json::Value read;
        if (const int code = readDocument(id, read); code != MessageCode::Ok) return code;
        addDocument(id, std::move(read));
    }
    document = &documents_.at(id);
    return MessageCode::Ok;
}

int VandoralCache::readDocument(const std::string& id, Json::Value& document) {
    if (!VandoralUniqueId::isValidText(id)) return MessageCode::InvalidId;
    Json::Value file;
    if (const int code = takeFile(documentFileName(id), file); code != MessageCode::Ok) return code;

    const Json::Value& data = memberOf(file, "data");
    if (!data.isArray() || !data[0].isObject()) return MessageCode::JsonSyntax;
    document = std::move(file["data"][0]);
    return readRelationships(id, document);
}

int VandoralCache::readRelationships(const std::string& id, Json::Value& document) {
    Json::Value file;
    if (takeFile(relationshipsFileName(id), file) == MessageCode::ReadingJson) return MessageCode::ReadingJson;
    if (!isObjectOrNull(file)) return MessageCode::JsonSyntax;
    if (!memberOf(file, "relationships").isNull()) document["relationships"] = std::move(file["relationships"]);

    const auto linkFiles = linkFilesByOwner_.find(id);
    if (linkFiles == linkFilesByOwner_.end()) return MessageCode::Ok;
    for (const std::string& name : linkFiles->second) {
        if (takeFile(name, file) != MessageCode::Ok) return MessageCode::ReadingJson;
        const bool hasNothing = isObjectOrNull(file) && memberOf(file, "relationships").isNull();
        if (!hasNothing && !mergeRelationships(document, file)) return MessageCode::JsonSyntax;
    }
    return MessageCode::Ok;
}

int VandoralCache::takeFile(const std::string& name, Json::Value& content) {
    if (auto parsed = parsedFiles_.extract(name)) {
        content = std::move(parsed.mapped());
        return MessageCode::Ok;
    }
    if (!pathExists(folderPath(), name)) return MessageCode::PathNotFound;
    JsonReadResult result = readJsonFile(joinPath(folderPath(), name));
    content = std::move(result.value);
    return result.code == MessageCode::Ok ? MessageCode::Ok : MessageCode::ReadingJson;
}

void VandoralCache::applyRenames(const RenameTable& table, const char* section, Json::Value& document) {
    for (const auto& [oldKey, newKey] : table) {
        if (findMember(memberOf(document, section), oldKey) == nullptr) continue;
        document[section].removeMember(oldKey, &document[section][newKey]);
        renamesApplied_ = true;
    }
}

const Json::Value& VandoralCache::relationshipsDocument(const std::string& id) {
    const Json::Value* document = &Json::Value::nullSingleton();
    objectDocument(id, document);
    return memberOf(*document, "relationships");
}

std::string VandoralCache::typeOfId(const std::string& id) const {
    const auto hasThatId = [&](const auto& entry) { return equalsIgnoringCase(memberText(entry.second, "id"), id); };
    auto found = documents_.find(id);
    if (found == documents_.end() || !hasThatId(*found)) {
        found = std::find_if(documents_.begin(), documents_.end(), hasThatId);
    }
    return found != documents_.end() ? toLowerCase(typeMemberText(found->second)) : std::string();
}

std::vector<std::string> VandoralCache::idsOfType(const std::string& type) const {
    std::vector<std::string> ids;
    for (const auto& [id, document] : documents_) {
        if (equalsIgnoringCase(typeMemberText(document), type)) ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::shared_ptr<const DocumentsById> VandoralCache::collectRelatedDocuments(const std::vector<std::string>& ids) {
    walkDocuments(ids, [&](const std::string& id) -> const Json::Value* {
        const Json::Value* document = nullptr;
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

bool mergeRelationships(Json::Value& target, const Json::Value& source) {
    const Json::Value& entries = memberOf(source, "relationships");
    if (!target.isObject() || !entries.isObject() || !isObjectOrNull(memberOf(target, "relationships"))) return false;

    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        const std::string key = toLowerCase(keyAt(entry));
        Json::Value& merged = target["relationships"];
        if (!merged.isMember(key)) {
            merged[key] = *entry;
        } else if (memberOf(merged[key], "data").isArray()) {
            const Json::Value& links = memberOf(*entry, "data");
            if (!links.isArray()) return false;
            for (const Json::Value& link : links) merged[key]["data"].append(link);
        }
    }
    return true;
}

}  // namespace VandoralDataModel
