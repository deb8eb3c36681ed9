#include <DataModel/Serialization/FileVandoralSerializer.h>

#include <DataModel/Core/FileNames.h>
#include <DataModel/Core/JsonAccess.h>
#include <DataModel/Core/JsonText.h>
#include <DataModel/Core/KeptData.h>
#include <DataModel/Core/VandoralMessages.h>
#include <DataModel/Core/VandoralObjectVisitor.h>
#include <DataModel/Platform/Files.h>
#include <DataModel/Platform/Paths.h>
#include <DataModel/Platform/StagedFiles.h>
#include <DataModel/Platform/Text.h>
#include <DataModel/Serialization/Arena.h>
#include <DataModel/Serialization/ExternalFile.h>
#include <DataModel/Serialization/ProjectOutline.h>

#include <algorithm>
#include <new>
#include <unordered_set>

namespace VandoralDataModel {
namespace {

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

/// Whether a save gives one of an object's data files that name, `stem` being what all their names begin with: the stem
/// alone, the stem and one extension, or the text dump of the object's array.
bool isDataFileNameOf(std::string_view name, const std::string& stem) {
    const std::string_view ending = name.substr(stem.size());
    const bool isOneExtension = ending.size() > 1 && ending[0] == '.' && ending.find('.', 1) == std::string_view::npos;
    return ending.empty() || isOneExtension || name == textDumpName(stem + ".vdl");
}

/// The ids of every object below an element that was removed from the tree, and of the file-backed members there.
class RemovedIds final : public VandoralObjectVisitor {
public:
    void visitObject(VandoralObject& object, const VisitPath& /*path*/) override {
        for (const RemovedObject& removed : object.removedObjects()) {
            ++depth_;
            walkObject(*removed.element, *this);
            --depth_;
        }
    }

    void visitUniqueObject(VandoralUniqueObject& object, const VisitPath& /*path*/) override { add(object.id()); }
    void visitExternalSerializer(ExternalSerializer& member, const VisitPath& /*path*/) override { add(member.id()); }
    void visitExternalFile(ExternalFile& member, const VisitPath& /*path*/) override { add(member.id()); }

    std::unordered_set<std::string> ids;

private:
    void add(const VandoralUniqueId& id) {
        if (depth_ > 0) ids.insert(id.text());
    }

    int depth_ = 0;
};

/// The one document in the separate file of that id, if the folder holds it as a regular file; else null.
Json::Value separateDocument(const FolderUpdate& files, const std::string& id) {
    const std::string name = documentFileName(id);
    if (!files.exists(name) || entryKindOf(files.pathOf(name)) != EntryKind::RegularFile) return {};
    const JsonReadResult file = readJsonFile(files.pathOf(name));
    const Json::Value& data = memberOf(file.value, "data");
    return file.code == MessageCode::Ok && data.isArray() && data.size() == 1 ? data[0] : Json::Value();
}

/// The document with that id in "project.json"; null if there is none, or it cannot be read.
Json::Value documentInProjectFile(const FolderUpdate& files, const std::string& id) {
    if (!files.exists(kProjectFileName) || entryKindOf(files.pathOf(kProjectFileName)) != EntryKind::RegularFile) {
        return {};
    }
    const std::optional<std::string> text = readFile(files.pathOf(kProjectFileName), Reach::WithinItsFolder);
    if (!text) return {};
    if (const auto outlines = outlineProject(*text)) {
        for (const DocumentOutline& outline : *outlines) {
            if (outline.id != id) continue;
            JsonReadResult document = readJsonText(outline.text);
            return document.code == MessageCode::Ok ? std::move(document.value) : Json::Value();
        }
        return {};
    }
    const JsonReadResult file = readJsonText(*text);
    const Json::Value& data = memberOf(file.value, "data");
    for (const Json::Value& document : data.isArray() ? data : Json::Value(Json::arrayValue)) {
        if (textOf(memberOf(document, "id")) == id) return document;
    }
    return {};
}

/// The name that the document of an attached file gives the file. Nothing for a document of any other kind.
std::optional<std::string> attachedFileNameIn(const Json::Value& document, const std::string& id) {
    if (memberOf(document, "type") != ExternalBase::kDocumentType) return std::nullopt;
    const Json::Value& ending = memberOf(memberOf(document, "attributes"), ExternalBase::kExtensionKey);
    if (ending.isNull()) return dataFileStem(id);
    if (!ending.isString() || !isPlainFileName(ending.asString())) return std::nullopt;
    return dataFileStem(id) + "." + ending.asString();
}

bool isExternal(const VandoralObject& object) { return dynamic_cast<const ExternalBase*>(&object) != nullptr; }

bool areRelated(const VandoralObject& a, const VandoralObject& b) {
    // An external member has no property table of its own, and would pass for a base of anything.
    if (isExternal(a) != isExternal(b)) return false;
    return a.classDescriptor().isKindOf(b.classDescriptor()) || b.classDescriptor().isKindOf(a.classDescriptor());
}

int reportInconsistentId(VandoralMessages& messages, std::string_view id, std::string_view type) {
    return messages.add(MessageCode::InconsistentId,
                        "Corrupted relationship, inconsistent id found. This situation may happen when adding object "
                        "that was modified outside of the project, and it contains id already defined in the project.",
                        std::string(id), std::string(type));
}

}  // namespace

FileVandoralSerializer::FileVandoralSerializer(std::string folder,
                                               const std::shared_ptr<const StorageLocation>& rootLocation)
    : files_(std::move(folder)) {
    // The folder is held by now, so what it is like cannot change until the save is done.
    if (rootLocation && rootLocation->folderState && files_.isTarget(rootLocation->folder)) {
        // Where the root's last load or save could not tell how it left the folder, nothing shows that it is so still.
        const std::optional<std::uint64_t>& left = *rootLocation->folderState;
        isFolderAsLeft_ = left && files_.stampAtStart() == left;
    }
}

void FileVandoralSerializer::addUnlessFiled(AttributeEntries& entries, std::string_view name, std::string_view text) {
    if (std::none_of(entries.begin(), entries.end(), [&](const AttributeEntry& entry) { return entry.name == name; })) {
        entries.push_back({name, copyInto(arena_, text)});
    }
}

ObjectRecord& FileVandoralSerializer::recordOf(const VandoralUniqueId& id) {
    if (lastRecord_ == nullptr || lastRecord_->id != id.text()) {
        ObjectRecord*& record = recordsById_.tryEmplace(id.text()).first;
        if (record == nullptr) record = &records_.emplace_back(id.text(), arena_);
        lastRecord_ = record;
    }
    return *lastRecord_;
}

int FileVandoralSerializer::beginObject(const VandoralUniqueObject& object, VandoralMessages& messages) {
    ObjectRecord& record = recordOf(object.id());
    if (record.object == nullptr) {
        record.object = &object;
    } else if (!record.id.empty() && (record.isOpen || !areRelated(*record.object, object))) {
        return reportInconsistentId(messages, record.id, object.typeName());
    }
    record.isOpen = true;
    anyKeptData_ = anyKeptData_ || object.keptData() != nullptr;
    return MessageCode::Ok;
}

int FileVandoralSerializer::writeObject(const VandoralUniqueObject& object, const char* typeName) {
    if (object.id().isUndefined()) return MessageCode::UndefinedId;
    ObjectRecord& record = recordOf(object.id());
    record.object = &object;
    record.typeName = typeName;
    return MessageCode::Ok;
}

void FileVandoralSerializer::addAttribute(const VandoralUniqueId& id, std::string_view name, std::string_view text) {
    addUnlessFiled(recordOf(id).attributes, name, text);
}

void FileVandoralSerializer::addDataFileAttribute(const VandoralUniqueId& id, std::string_view name,
                                                  std::string_view text) {
    addUnlessFiled(recordOf(id).dataFileAttributes, name, text);
}

Relationship& FileVandoralSerializer::relationshipOf(const VandoralUniqueId& ownerId, std::string_view property,
                                                     bool isArray) {
    Relationships& relationships = recordOf(ownerId).relationships;
    if (const auto found = relationships.find(property); found != relationships.end()) return found->second;
    Relationship added{.key = copyInto(arena_, toLowerCase(property)),
                       .isArray = isArray,
                       .entries = decltype(added.entries)(&arena_)};
    return relationships.emplace(copyInto(arena_, property), std::move(added))->second;
}

int FileVandoralSerializer::addRelationship(const VandoralUniqueId& ownerId, std::string_view property, bool isArray,
                                            RelationshipEntry entry, VandoralMessages& messages) {
    if (ownerId.isUndefined()) return MessageCode::UndefinedId;
    Relationship& relationship = relationshipOf(ownerId, property, isArray);
    std::pmr::vector<RelationshipEntry>& entries = relationship.entries;

    const std::size_t index =
        relationship.isArray ? relationship.indexById.tryEmplace(entry.id, entries.size()).first : 0;
    if (index == entries.size()) {
        entries.push_back(entry);
    } else if (entries[index].id == entry.id) {
        entries[index].type = entry.type;
    } else {
        return reportInconsistentId(messages, entry.id, entry.type);
    }
    return MessageCode::Ok;
}

FolderProject FileVandoralSerializer::projectSavedByOthers(const VandoralObject& root) {
    const auto* unique = dynamic_cast<const VandoralUniqueObject*>(&root);
    if (unique == nullptr) return {};
    FolderProject held = isFolderAsLeft_ ? FolderProject() : readFolderProject(files_, unique->id().text());
    // A folder holds one project: the one saved before this goes as what this one no longer holds.
    for (const std::string& id : otherRootIds_) {
        FolderProject other = readFolderProject(files_, id);
        held.ids.merge(other.ids);
        held.isInProjectFile = held.isInProjectFile || other.isInProjectFile;
        if (!held.tooLarge.error) held.tooLarge = std::move(other.tooLarge);
    }
    // Without all of it, the save would leave some of that project's files for a load to take as this one's.
    if (held.tooLarge.error) files_.refuse(held.tooLarge);
    return held;
}

int FileVandoralSerializer::findOtherProjects(const VandoralObject& root, VandoralMessages& messages) {
    const auto* unique = dynamic_cast<const VandoralUniqueObject*>(&root);
    if (unique == nullptr) return MessageCode::Ok;
    OtherProjects others = VandoralDataModel::findOtherProjects(files_, unique->id().text(),
                                                                [this](const std::string& id) { return isSaved(id); });
    if (!others.irregularRoots.empty()) {
        return root.reportMessage(messages, MessageCode::MoreThanOneObjectFound,
                                  "Cannot save the project into \"" + files_.folder() +
                                      "\": " + others.irregularRoots.front() +
                                      " there is the root of another project, and a link, which the save does not "
                                      "remove, so that a load would still find that project.");
    }
    otherRootIds_ = std::move(others.rootIds);
    return MessageCode::Ok;
}

void FileVandoralSerializer::removeDataFilesOfOthers(const VandoralObject& root, const FolderProject& held) {
    if (held.ids.empty()) return;
    // What the root has removed keeps its files or loses them as its removal asked.
    RemovedIds removed;
    // The walk only looks.
    walkObject(const_cast<VandoralObject&>(root), removed);  // NOLINT(cppcoreguidelines-pro-type-const-cast)
    for (const std::string& id : held.ids) {
        if (!isSaved(id) && !removed.ids.contains(id)) removeDataFilesOf(id);
        if (isSaved(id)) removeAttachedFileOfOthers(id, held);
    }
}

void FileVandoralSerializer::removeAttachedFileOfOthers(const std::string& id, const FolderProject& held) {
    const std::string stem = dataFileStem(id);
    const std::vector<std::string>& names = files_.existingNames();
    std::vector<std::string> unused;
    for (auto name = std::lower_bound(names.begin(), names.end(), stem); name != names.end() && name->starts_with(stem);
         ++name) {
        if (isDataFileNameOf(*name, stem) && !files_.isReferenced(*name)) unused.push_back(*name);
    }
    // As a rule this save uses the file that the other one left; only the document can tell which of the others is its.
    if (unused.empty()) return;
    const Json::Value document =
        held.isInProjectFile ? documentInProjectFile(files_, id) : separateDocument(files_, id);
    const std::optional<std::string> named = attachedFileNameIn(document, id);
    if (named && std::find(unused.begin(), unused.end(), *named) != unused.end() &&
        entryKindOf(files_.pathOf(*named)) == EntryKind::RegularFile) {
        files_.removeStale(*named);
    }
}

void FileVandoralSerializer::removeDataFilesOf(const std::string& id) {
    // No id holds a dot, so that no other object's files begin like these.
    const std::string stem = dataFileStem(id);
    const std::vector<std::string>& names = files_.existingNames();
    for (auto name = std::lower_bound(names.begin(), names.end(), stem); name != names.end() && name->starts_with(stem);
         ++name) {
        // A link is not followed, and no save of ours leaves anything but a regular file under such a name.
        if (isDataFileNameOf(*name, stem) && entryKindOf(files_.pathOf(*name)) == EntryKind::RegularFile) {
            files_.removeStale(*name);
        }
    }
}

void FileVandoralSerializer::discardFile(const std::string& path) {
    const PathParts parts = splitPath(path);
    if (files_.isTarget(parts.folder)) discardedNames_.push_back(parts.fileName());
}

int FileVandoralSerializer::flush(const VandoralObject& root, VandoralMessages& messages) {
    // Only now is it known which ids are those of live objects, which win over carried copies.
    if (const int code = gatherKeptData(messages); code != MessageCode::Ok) return code;
    for (const std::string& name : discardedNames_) {
        if (!isSaved(splitPath(name).firstPart)) files_.removeStale(name);
    }
    if (replacesOtherForm_) {
        if (const int code = findOtherProjects(root, messages); code != MessageCode::Ok) return code;
        removeOtherForm(root, messages);
    }
    if (!stageDocuments(records_) || !files_.commit()) {
        return root.reportMessage(messages, MessageCode::WritingFile,
                                  "Error during save to \"" + files_.folder() + "\" directory");
    }
    try {
        finishObjects();
    } catch (const std::bad_alloc&) {
        // The folder holds the saved tree now, so the objects must say so; and what ran out is free again. Each step
        // may be taken twice.
        finishObjects();
    }
    return MessageCode::Ok;
}

int FileVandoralSerializer::gatherKeptData(VandoralMessages& messages) {
    if (!anyKeptData_) return MessageCode::Ok;
    for (ObjectRecord& record : records_) {
        if (record.object == nullptr || record.object->keptData() == nullptr) continue;
        gatherCarriedDocuments(record);
        if (const int code = copyForwardFiles(record, messages); code != MessageCode::Ok) return code;
    }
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

    std::vector<std::string> ids = {std::string(record.id)};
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
    const auto location = std::make_shared<const StorageLocation>(StorageLocation{
        files_.folder(), isOneFile() ? StorageMode::OneFile : StorageMode::SeparatedFiles, std::nullopt});
    for (VandoralObject* object : saved_) {
        object->markWritten();
        object->setLocation(location);
    }
    for (const std::function<void()>& action : flushActions_) action();
}

}  // namespace VandoralDataModel
