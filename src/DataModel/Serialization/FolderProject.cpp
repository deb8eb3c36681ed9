#include <DataModel/Serialization/FolderProject.h>

#include <DataModel/Core/FileNames.h>
#include <DataModel/Core/JsonAccess.h>
#include <DataModel/Core/JsonText.h>
#include <DataModel/Core/KeptData.h>
#include <DataModel/Core/VandoralMessages.h>
#include <DataModel/Core/VandoralUniqueId.h>
#include <DataModel/Platform/Files.h>
#include <DataModel/Platform/LargeBlocks.h>
#include <DataModel/Platform/Text.h>
#include <DataModel/Serialization/ProjectOutline.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace VandoralDataModel {
namespace {

/// Whether the id is valid and can have a separate document: that of "project" would be taken for the whole project's.
bool hasDocumentName(const std::string& id) {
    return VandoralUniqueId::isValidText(id, /*allowUndefined=*/false) && !isProjectFileName(documentFileName(id));
}

/// Notes in `project` the file at `path`, which could not be read, if that was for the process could not hold it.
void noteIfTooLarge(const std::string& path, FolderProject& project) {
    if (project.tooLarge.error || couldHoldWholeFile(path)) return;
    project.tooLarge = {path, std::make_error_code(std::errc::not_enough_memory)};
}

/// Null unless the folder holds a regular file of that name, with JSON in it. A symbolic link is not followed: what it
/// leads to was never saved here.
Json::Value readFolderFile(const FolderUpdate& files, const std::string& name, FolderProject& project) {
    if (!files.exists(name) || entryKindOf(files.pathOf(name)) != EntryKind::RegularFile) return {};
    JsonReadResult file = readJsonFile(files.pathOf(name));
    if (file.code == MessageCode::ReadingFile) noteIfTooLarge(files.pathOf(name), project);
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
            const Json::Value file = readFolderFile(files, name, project);
            const Json::Value& relationships = memberOf(file, "relationships");
            if (!relationships.isObject()) continue;
            for (const Json::Value& entry : relationships) links[std::to_string(links.size())] = entry;
        }
        return &entered;
    });
}

/// The ids of the documents of "project.json", if it can be read.
std::optional<std::vector<std::string>> idsInProjectFile(const FolderUpdate& files, FolderProject& project) {
    if (!files.exists(kProjectFileName) || entryKindOf(files.pathOf(kProjectFileName)) != EntryKind::RegularFile) {
        return std::nullopt;
    }
    const std::optional<std::string> text = readFile(files.pathOf(kProjectFileName), Reach::WithinItsFolder);
    if (!text) {
        noteIfTooLarge(files.pathOf(kProjectFileName), project);
        return std::nullopt;
    }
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
    const std::optional<std::vector<std::string>> ids = idsInProjectFile(files, project);
    if (!ids || std::find(ids->begin(), ids->end(), rootId) == ids->end()) return;
    project.isInProjectFile = true;
    for (const std::string& id : *ids) {
        if (hasDocumentName(id)) project.ids.insert(id);
    }
}

/// Whether a load could take an object of the type for the root of a project, in any letter case.
bool isProjectType(std::string_view type) {
    const std::string lower = toLowerCase(type);
    return lower == "project" || lower == "projectsimulation" || lower == "projectbase";
}

bool isProjectDocument(const Json::Value& document) { return isProjectType(typeMemberText(document)); }

/// Whether the separate document `name`, read through any link within the folder, is that of a project's root.
bool holdsProjectRoot(const FolderUpdate& files, const std::string& name) {
    const JsonReadResult file = readJsonFile(files.pathOf(name));
    const Json::Value& data = memberOf(file.value, "data");
    return file.code == MessageCode::Ok && data.isArray() && data.size() == 1 && isProjectDocument(data[0]);
}

/// The id of the first project in "project.json", unless it holds `rootId`; empty if there is none.
std::string otherProjectInProjectFile(const FolderUpdate& files, const std::string& rootId) {
    if (!files.exists(kProjectFileName) || entryKindOf(files.pathOf(kProjectFileName)) != EntryKind::RegularFile) {
        return {};
    }
    const std::optional<std::string> text = readFile(files.pathOf(kProjectFileName), Reach::WithinItsFolder);
    if (!text) return {};
    std::vector<std::pair<std::string, bool>> documents;  // Each id, and whether it is a project's.
    if (const auto outlines = outlineProject(*text)) {
        for (const DocumentOutline& outline : *outlines)
            documents.emplace_back(outline.id, isProjectType(outline.type));
    } else {
        const JsonReadResult file = readJsonText(*text);
        const Json::Value& data = memberOf(file.value, "data");
        if (file.code != MessageCode::Ok || !data.isArray()) return {};
        for (const Json::Value& document : data) {
            documents.emplace_back(memberText(document, "id"), isProjectDocument(document));
        }
    }
    std::string first;
    for (const auto& [id, isProject] : documents) {
        if (id == rootId) return {};
        if (isProject && first.empty()) first = id;
    }
    return first;
}

}  // namespace

OtherProjects findOtherProjects(const FolderUpdate& files, const std::string& rootId,
                                const std::function<bool(const std::string& id)>& isSaved) {
    OtherProjects others;
    constexpr std::string_view kEnding = ".json";
    for (const std::string& name : files.existingNames()) {
        // Most of a folder's files are the saved project's own documents, or no documents at all.
        if (!name.ends_with(kEnding) || name == kMappingFileName) continue;
        const std::string stem = name.substr(0, name.size() - kEnding.size());
        if (stem == rootId || !hasDocumentName(stem) || isSaved(stem)) continue;
        // A link is followed as a load follows it; what else is no regular file cannot be read.
        const EntryKind kind = entryKindOf(files.pathOf(name));
        const bool isFollowed = kind == EntryKind::Other && !leadsOutOfItsFolder(files.pathOf(name));
        if ((kind != EntryKind::RegularFile && !isFollowed) || !holdsProjectRoot(files, name)) continue;
        if (isFollowed) {
            others.irregularRoots.push_back(name);
        } else {
            others.rootIds.push_back(stem);
        }
    }
    if (std::string id = otherProjectInProjectFile(files, rootId); hasDocumentName(id)) {
        others.rootIds.push_back(std::move(id));
    }
    return others;
}

FolderProject readFolderProject(const FolderUpdate& files, const std::string& rootId) {
    FolderProject project;
    if (!VandoralUniqueId::isValidText(rootId, /*allowUndefined=*/false)) return project;
    addSeparateDocuments(files, rootId, project);
    addProjectFileDocuments(files, rootId, project);
    return project;
}

}  // namespace VandoralDataModel
