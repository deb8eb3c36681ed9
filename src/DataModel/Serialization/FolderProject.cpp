#include <DataModel/Serialization/FolderProject.h>

#include <DataModel/Core/FileNames.h>
#include <DataModel/Core/JsonAccess.h>
#include <DataModel/Core/JsonText.h>
#include <DataModel/Core/KeptData.h>
#include <DataModel/Core/VandoralMessages.h>
#include <DataModel/Core/VandoralUniqueId.h>
#include <DataModel/Platform/Files.h>
#include <DataModel/Serialization/ProjectOutline.h>

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <vector>

namespace VandoralDataModel {
namespace {

/// Whether the id is valid and can have a separate document: that of "project" would be taken for the whole project's.
bool hasDocumentName(const std::string& id) {
    return VandoralUniqueId::isValidText(id, /*allowUndefined=*/false) && !isProjectFileName(documentFileName(id));
}

/// Null unless the folder holds a regular file of that name, with JSON in it. A symbolic link is not followed: what it
/// leads to was never saved here.
Json::Value readFolderFile(const FolderUpdate& files, const std::string& name) {
    if (!files.exists(name) || entryKindOf(files.pathOf(name)) != EntryKind::RegularFile) return {};
    JsonReadResult file = readJsonFile(files.pathOf(name));
    return file.code == MessageCode::Ok ? std::move(file.value) : Json::Value();
}

void addSeparateDocuments(const FolderUpdate& files, const std::string& rootId, FolderProject& project) {
    if (!files.exists(documentFileName(rootId))) return;
    std::unordered_map<std::string, std::vector<std::string>> linkFilesByOwner;
    for (const std::string& name : files.existingNames()) {
        if (const auto link = LinkFileName::parse(name)) linkFilesByOwner[link->ownerId].push_back(name);
    }

    // The links of the object entered last, from all its files, each under a key of its own.
    Json::Value entered;
    walkDocuments({rootId}, [&](const std::string& id) -> const Json::Value* {
        if (!hasDocumentName(id) || !project.ids.insert(id).second) return nullptr;
        std::vector<std::string> names = {relationshipsFileName(id)};
        if (const auto found = linkFilesByOwner.find(id); found != linkFilesByOwner.end()) {
            names.insert(names.end(), found->second.begin(), found->second.end());
        }
        Json::Value& links = entered["relationships"] = Json::Value(Json::objectValue);
        for (const std::string& name : names) {
            const Json::Value file = readFolderFile(files, name);
            const Json::Value& relationships = memberOf(file, "relationships");
            if (!relationships.isObject()) continue;
            for (const Json::Value& entry : relationships) links[std::to_string(links.size())] = entry;
        }
        return &entered;
    });
}

/// The ids of the documents of "project.json", if it can be read.
std::optional<std::vector<std::string>> idsInProjectFile(const FolderUpdate& files) {
    if (!files.exists(kProjectFileName) || entryKindOf(files.pathOf(kProjectFileName)) != EntryKind::RegularFile) {
        return std::nullopt;
    }
    const std::optional<std::string> text = readFile(files.pathOf(kProjectFileName), Reach::WithinItsFolder);
    if (!text) return std::nullopt;
    std::vector<std::string> ids;
    if (const auto outlines = outlineProject(*text)) {
        for (const DocumentOutline& outline : *outlines) ids.emplace_back(outline.id);
        return ids;
    }
    const JsonReadResult file = readJsonText(*text);
    const Json::Value& data = memberOf(file.value, "data");
    if (file.code != MessageCode::Ok || !data.isArray()) return std::nullopt;
    for (const Json::Value& document : data) {
        if (const std::optional<std::string> id = textOf(memberOf(document, "id"))) ids.push_back(*id);
    }
    return ids;
}

void addProjectFileDocuments(const FolderUpdate& files, const std::string& rootId, FolderProject& project) {
    const std::optional<std::vector<std::string>> ids = idsInProjectFile(files);
    if (!ids || std::find(ids->begin(), ids->end(), rootId) == ids->end()) return;
    project.isInProjectFile = true;
    for (const std::string& id : *ids) {
        if (hasDocumentName(id)) project.ids.insert(id);
    }
}

}  // namespace

FolderProject readFolderProject(const FolderUpdate& files, const std::string& rootId) {
    FolderProject project;
    if (!VandoralUniqueId::isValidText(rootId, /*allowUndefined=*/false)) return project;
    addSeparateDocuments(files, rootId, project);
    addProjectFileDocuments(files, rootId, project);
    return project;
}

}  // namespace VandoralDataModel
