#pragma once

#include <DataModel/Core/JsonAccess.h>
#include <DataModel/Core/PlainJson.h>
#include <DataModel/DataModel.h>
#include <Support/JsonCpp.h>
#include <Support/ScratchFolder.h>

#include <optional>
#include <string>
#include <string_view>

namespace Fuzz {

using namespace VandoralDataModel;

/// Writes `input` as "project.json". If it has the member "separate", its objects become separate documents instead.
inline void writeFolder(const Support::ScratchFolder& folder, std::string_view input) {
    JsonReadResult file = readJsonText(input);
    if (findMember(file.value, "separate") == nullptr) return folder.write("project.json", input);

    for (Json::Value& document : file.value["data"]) {
        const std::string id = memberText(document, "id");
        if (!VandoralUniqueId::isValidText(id) || !document.isObject()) continue;
        if (Json::Value links; document.removeMember("relationships", &links["relationships"])) {
            const char* name = file.value["separate"].empty() ? ".relationships.json" : ".relationships.x.json";
            folder.write(id + name, jsonToCompactText(links));
        }
        folder.write(id + ".json", R"({"data": [)" + jsonToCompactText(document) + "]}");
    }
}

/// Whether the faster reader of plain JSON, where it reads `input` at all, gives what JsonCpp gives.
inline bool readsAsJsonCpp(std::string_view input) {
    const std::optional<Json::Value> plain = readPlainJson(input);
    return !plain || haveSameText(*plain, Support::readByJsonCpp(input));
}

/// Loads `input`, saves it in either form, loads that again and compares the folders. Gives what went wrong, if
/// anything did: a load or a save may fail, but it must say why, and what has been saved must load.
inline std::string exercise(std::string_view input) {
    if (!readsAsJsonCpp(input)) return "read otherwise than JsonCpp reads it";
    const Support::ScratchFolder source;
    writeFolder(source, input);
    source.write("a.file.vdl", "12345678");

    VandoralMessages messages;
    const auto failure = [&](const char* what) { return what + messages.toText(true, false, false, true); };
    const auto unexplained = [&] { return messages.errors.empty() ? "a failure without an error" : ""; };

    FolderComparison comparison;
    comparison.ignoreIdentifiers = input.size() % 2 == 0;
    comparison.unorderedRelationshipArrays = input.size() % 3 == 0;

    ProjectBase project;
    const bool loaded = loadProjectFromPath(project, source.path(), messages, {.listRelationshipFiles = true});
    if (!loaded) {
        const Support::ScratchFolder twin;
        writeFolder(twin, input);
        compareFolders(comparison, source.path(), twin.path());
        return unexplained();
    }
    for (const StorageMode mode : {StorageMode::OneFile, StorageMode::SeparatedFiles}) {
        const Support::ScratchFolder target;
        if (!saveProject(project, target.path(), messages, mode, {.writeTextDumps = true})) return unexplained();
        ProjectBase again;
        if (!loadProjectFromPath(again, target.path(), messages)) return failure("saved, but does not load: ");
        if (!saveProject(again, target.path(), messages, mode)) return failure("does not save in place: ");
        compareFolders(comparison, source.path(), target.path());
    }
    return {};
}

}  // namespace Fuzz
