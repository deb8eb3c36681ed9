#include <DataModel/Serialization/FileVandoralSerializer.h>

#include <DataModel/Core/KeptData.h>
#include <DataModel/Core/VandoralMessages.h>
#include <DataModel/Platform/Paths.h>
#include <DataModel/Platform/Text.h>

#include <algorithm>

namespace VandoralDataModel {
namespace {

void addUnlessFiled(std::vector<AttributeEntry>& entries, std::string_view name, std::string text) {
    if (std::none_of(entries.begin(), entries.end(), [&](const AttributeEntry& entry) { return entry.name == name; })) {
        entries.push_back({name, std::move(text)});
    }
}

/// An attached JSON file, "<id>.file.json", is no document.
bool isDataFileName(const std::string& name) {
    return !StagedFile::isTemporaryName(name) && (!name.ends_with(".json") || name.ends_with(".file.json"));
}

/// Those of the sorted `names` that begin with `id`, and not merely with a longer id.
std::vector<std::string> namesOfObject(const std::vector<std::string>& names, const std::string& id) {
    std::vector<std::string> matches;
    for (auto name = std::lower_bound(names.begin(), names.end(), id); name != names.end() && name->starts_with(id);
         ++name) {
        const std::string_view next = std::string_view(*name).substr(id.size(), 1);
        if (!VandoralUniqueId::isValidText(next, /*allowUndefined=*/false)) matches.push_back(*name);
    }
    return matches;
}

}  // namespace

ObjectRecord& FileVandoralSerializer::recordOf(const VandoralUniqueId& id) {
    if (lastRecord_ != nullptr && lastRecord_->id == id.text()) return *lastRecord_;
    if (const auto found = recordsById_.find(id.text()); found != recordsById_.end()) {
        lastRecord_ = found->second;
    } else {
        lastRecord_ = &records_.emplace_back(ObjectRecord{.id = id.text()});
        recordsById_.emplace(lastRecord_->id, lastRecord_);
    }
    return *lastRecord_;
}

void FileVandoralSerializer::beginObject(const VandoralUniqueObject& object) {
    ObjectRecord& record = recordOf(object.id());
    if (record.object == nullptr) record.object = &object;
}

int FileVandoralSerializer::writeObject(const VandoralUniqueObject& object, const char* typeName) {
    if (object.id().isUndefined()) return MessageCode::UndefinedId;
    ObjectRecord& record = recordOf(object.id());
    record.object = &object;
    record.typeName = typeName;
    return MessageCode::Ok;
}

void FileVandoralSerializer::addAttribute(const VandoralUniqueId& id, std::string_view name, std::string text) {
    addUnlessFiled(recordOf(id).attributes, name, std::move(text));
}

void FileVandoralSerializer::addDataFileAttribute(const VandoralUniqueId& id, std::string_view name, std::string text) {
    addUnlessFiled(recordOf(id).dataFileAttributes, name, std::move(text));
}

Relationship& FileVandoralSerializer::relationshipOf(const VandoralUniqueId& ownerId, const std::string& property,
                                                     bool isArray) {
    const auto [found, isNew] = recordOf(ownerId).relationships.try_emplace(property);
    if (isNew) {
        found->second.key = toLowerCase(property);
        found->second.isArray = isArray;
    }
    return found->second;
}

int FileVandoralSerializer::addRelationship(const VandoralUniqueId& ownerId, const std::string& property, bool isArray,
                                            RelationshipEntry entry, VandoralMessages& messages) {
    if (ownerId.isUndefined()) return MessageCode::UndefinedId;
    Relationship& relationship = relationshipOf(ownerId, property, isArray);
    std::vector<RelationshipEntry>& entries = relationship.entries;

    const std::size_t index =
        relationship.isArray ? relationship.indexById.try_emplace(entry.id, entries.size()).first->second : 0;
    if (index == entries.size()) {
        entries.push_back(std::move(entry));
    } else if (entries[index].id == entry.id) {
        entries[index].type = std::move(entry.type);
    } else {
        return messages.add(MessageCode::InconsistentId,
                            "Corrupted relationship, inconsistent id found. This situation may happen when adding "
                            "object that was modified outside of the project, and it contains id already defined in "
                            "the project.",
                            std::move(entry.id), std::move(entry.type));
    }
    return MessageCode::Ok;
}

void FileVandoralSerializer::discardFile(const std::string& path) {
    const PathParts parts = splitPath(path);
    if (files_.isTarget(parts.folder)) discardedNames_.push_back(parts.fileName());
}

int FileVandoralSerializer::flush(const VandoralObject& root, VandoralMessages& messages) {
    // Only now is it known which ids are those of live objects, which win over carried copies.
    for (ObjectRecord& record : records_) {
        if (record.object == nullptr || record.object->keptData() == nullptr) continue;
        gatherCarriedDocuments(record);
        if (const int code = copyForwardFiles(record, messages); code != MessageCode::Ok) return code;
    }
    for (const std::string& name : discardedNames_) {
        if (!isSaved(splitPath(name).firstPart)) files_.removeStale(name);
    }
    if (!stageDocuments(records_) || !files_.commit()) {
        return root.reportMessage(messages, MessageCode::WritingFile,
                                  "Error during save to \"" + files_.folder() + "\" directory");
    }
    finishObjects();
    return MessageCode::Ok;
}

void FileVandoralSerializer::gatherCarriedDocuments(ObjectRecord& record) {
    const KeptData& kept = *record.object->keptData();
    walkDocuments(kept.relatedIds, [&](const std::string& id) -> const Json::Value* {
        const auto found = kept.documents->find(id);
        if (found == kept.documents->end() || isSaved(id)) return nullptr;
        carriedIds_.insert(id);
        record.carried.push_back({id, &found->second});
        return &found->second;
    });
}

int FileVandoralSerializer::copyForwardFiles(const ObjectRecord& record, VandoralMessages& messages) {
    const std::string& folder = record.object->folderPath();
    if (files_.isTarget(folder)) return MessageCode::Ok;

    std::vector<std::string> ids = {record.id};
    for (const CarriedDocument& carried : record.carried) ids.push_back(carried.id);
    for (const std::string& id : ids) {
        for (const std::string& name : namesOfObject(previousFolderFiles(folder), id)) {
            const std::string source = joinPath(folder, name);
            if (files_.isReferenced(name) || isDirectory(source) || files_.copy(source, name)) continue;
            return record.object->reportMessage(messages, MessageCode::CopyingFile,
                                                "Forward compatibility: Copying " + source + " file failed.");
        }
    }
    return MessageCode::Ok;
}

const std::vector<std::string>& FileVandoralSerializer::previousFolderFiles(const std::string& folder) {
    const auto [found, isNew] = previousFolderFiles_.try_emplace(folder);
    if (isNew) {
        found->second = listFolderNames(folder);
        std::erase_if(found->second, std::not_fn(isDataFileName));
    }
    return found->second;
}

void FileVandoralSerializer::finishObjects() {
    const auto location = std::make_shared<const StorageLocation>(
        StorageLocation{files_.folder(), isOneFile() ? StorageMode::OneFile : StorageMode::SeparatedFiles});
    for (VandoralObject* object : saved_) {
        object->markWritten();
        object->setLocation(location);
    }
    for (const std::function<void()>& action : flushActions_) action();
}

}  // namespace VandoralDataModel
