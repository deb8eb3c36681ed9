#include <DataModel/Project/ProjectFiles.h>

#include <DataModel/Core/FileNames.h>
#include <DataModel/Core/JsonAccess.h>
#include <DataModel/Core/JsonText.h>
#include <DataModel/Core/Version.h>
#include <DataModel/Platform/Files.h>
#include <DataModel/Platform/Paths.h>
#include <DataModel/Platform/Text.h>
#include <DataModel/Serialization/ForwardCompatibility.h>
#include <DataModel/Serialization/VandoralCache.h>

#include <optional>

namespace VandoralDataModel {
namespace {

/// A root of this type takes either kind of project; of "project.json" the first kind that it has.
constexpr std::string_view kAnyProject = "projectbase";
constexpr const char* kProjectKinds[] = {"project", "projectsimulation"};

bool isObjectDocument(const Json::Value& file) {
    const Json::Value& data = memberOf(file, "data");
    return data.isArray() && data.size() == 1 && memberOf(data[0], "type").isString() &&
           memberOf(data[0], "id").isString();
}

/// An object's folder is empty only while it has never been stored.
std::string folderOf(const PathParts& parts) { return parts.folder.empty() ? ".\\" : parts.folder; }

class ProjectLoader {
public:
    ProjectLoader(VandoralObject& root, std::string path, VandoralMessages& messages, const LoadOptions& options)
        : root_(root),
          path_(std::move(path)),
          messages_(messages),
          options_(options),
          rootType_(toLowerCase(root.typeName())) {}

    int loadProject() {
        int code = openPath();
        if (code == MessageCode::Ok) code = findRootId();
        if (code == MessageCode::Ok) code = readRoot(candidates_.front());
        if (code != MessageCode::Ok) return code;

        const char* text = messages_.warnings.empty() ? "Load successful" : "Load successful with warnings";
        report(MessageCode::OperationSuccessful, withPathSuffix(text, path_));
        return MessageCode::Ok;
    }

private:
    int report(int code, std::string text) { return root_.reportMessage(messages_, code, std::move(text)); }

    int reportUnparsable(int code, const std::string& file) {
        return report(code, "Cannot parse \"" + file + "\" file.");
    }

    int openPath() {
        if (path_.empty()) return report(MessageCode::EmptyPath, "Empty path.");
        if (!pathExists(path_)) return report(MessageCode::PathNotFound, "Path \"" + path_ + "\" not found.");
        if (isDirectory(path_)) return readProjectFolder(path_);

        const PathParts parts = splitPath(path_);
        if (parts.extension != ".json") return report(MessageCode::ReadingJson, "Unsupported file type in " + path_);
        if (parts.fileName() == kProjectFileName) return openOneFileProject(path_);
        if (parts.stem != parts.firstPart) {
            return report(MessageCode::PathNotDirectory, "\"" + path_ + "\" is not directory.");
        }
        if (VandoralUniqueId::isValidText(parts.stem, /*allowUndefined=*/false)) candidates_.push_back(parts.stem);
        return readProjectFolder(folderOf(parts));
    }

    int readProjectFolder(const std::string& folder) {
        const std::vector<std::string> names = listFolderNames(folder);
        cache_.emplace(folder, StorageMode::SeparatedFiles);
        if (options_.listRelationshipFiles) cache_->listRelationshipFiles(names);
        if (!candidates_.empty()) return MessageCode::Ok;

        std::string projectFile;
        bool hasObjectDocuments = false;
        for (const std::string& name : names) {
            // An attached file, "<id>.file.json", need not be JSON at all.
            const PathParts parts = splitPath(toLowerCase(name));
            if (parts.extension != ".json" || parts.stem.find(".file") != std::string::npos) continue;
            const std::string path = joinPath(folder, name);
            if (parts.fileName() == kProjectFileName) {
                projectFile = path;
                continue;
            }
            JsonReadResult file = readJsonFile(path);
            if (file.code != MessageCode::Ok) return reportUnparsable(file.code, path);
            if (isObjectDocument(file.value)) {
                hasObjectDocuments = true;
                considerAsRoot(file.value["data"][0]);
            }
            cache_->addParsedFile(name, std::move(file.value));
        }
        return hasObjectDocuments || projectFile.empty() ? MessageCode::Ok : openOneFileProject(projectFile);
    }

    void considerAsRoot(const Json::Value& document) {
        const std::string type = toLowerCase(typeMemberText(document));
        const bool isProject = type == kProjectKinds[0] || type == kProjectKinds[1];
        std::string id = memberText(document, "id");
        if ((type == rootType_ || (isProject && rootType_ == kAnyProject)) && VandoralUniqueId::isValidText(id)) {
            candidates_.push_back(std::move(id));
        }
    }

    int openOneFileProject(const std::string& path) {
        const PathParts parts = splitPath(path);
        if (parts.fileName() != kProjectFileName) {
            return report(MessageCode::PathNotFound,
                          "Path \"" + path + R"(" does not contain path to "project.json" file.)");
        }
        const int code = cache_.emplace(folderOf(parts), StorageMode::OneFile).readProjectFile(path);
        return code == MessageCode::Ok ? code : reportUnparsable(code, path);
    }

    /// On success there is exactly one candidate.
    int findRootId() {
        if (candidates_.empty()) candidates_ = cache_->idsOfType(rootType_);
        for (const char* kind : kProjectKinds) {
            if (candidates_.empty() && rootType_ == kAnyProject) candidates_ = cache_->idsOfType(kind);
        }
        if (candidates_.empty()) return report(MessageCode::ObjectNotFound, "Cannot find object of type: " + rootType_);
        if (candidates_.size() > 1) {
            return report(MessageCode::MoreThanOneObjectFound, "Too many objects found of type: " + rootType_);
        }
        if (candidates_.front().empty())
            return report(MessageCode::PathNotFound, "Cannot find object in path: " + path_);
        return MessageCode::Ok;
    }

    int readRoot(const std::string& id) {
        const Json::Value* document = nullptr;
        if (const int code = cache_->objectDocument(id, document); code != MessageCode::Ok) {
            return report(code, "Cannot get json file for object id: " + id);
        }
        if (const std::string type = cache_->typeOfId(id); type != rootType_ && !rootType_.ends_with("base")) {
            return report(MessageCode::InvalidType,
                          "Cannot load object of type '" + type + "' to object of type '" + rootType_ + "'");
        }
        if (rootType_ == kAnyProject) standIn(root_, *cache_, typeMemberText(*document), *document);

        if (const int code = checkProjectVersion(*document); code != MessageCode::Ok) return code;
        return root_.readJson(*cache_, *document, messages_, options_);
    }

    int reportBadVersion() {
        return report(MessageCode::BadVersionFormat,
                      "Incorrect version format. Should be major.minor.patch (e.g. 9.1.0)");
    }

    int reportCorruptVersion() {
        return report(MessageCode::ReadingJson, "Corrupted Version member in Json file. Not proper file format.");
    }

    /// Looks for "Version" in the document, then down through its "attributes". Without one there is nothing to check.
    int checkProjectVersion(const Json::Value& document) {
        bool needsVersion = false;
        for (const Json::Value* level = &document; level != nullptr; level = findMember(*level, "attributes")) {
            if (!isObjectOrNull(*level)) return reportCorruptVersion();
            if (const Json::Value* version = findMember(*level, "Version")) return checkVersion(*version);
            if (findMember(*level, "data") != nullptr) return needsVersion ? reportBadVersion() : MessageCode::Ok;
            if (typeMemberText(*level) == "Project") needsVersion = true;
        }
        return MessageCode::Ok;
    }

    int checkVersion(const Json::Value& member) {
        const std::optional<std::string> text = textOf(member);
        if (!text) return reportCorruptVersion();
        Version stored;
        if (!parseVersion(stored, *text) || stored.major < 0 || stored.minor < 0 || stored.patch < 0) {
            return reportBadVersion();
        }

        const Version library = libraryVersion();
        if (stored.major > library.major) {
            return report(MessageCode::HigherVersion, "Unable to load project saved with higher Major version (" +
                                                          *text + ") then current VandoralDataModel library version (" +
                                                          library.text + ").");
        }
        if (stored.major == library.major && stored.minor > library.minor) {
            report(MessageCode::HigherMinorVersion, "Project with higher Minor version (" + *text +
                                                        ") than current VandoralDataModel library version loaded (" +
                                                        library.text + ").");
        }
        return MessageCode::Ok;
    }

    VandoralObject& root_;
    const std::string path_;
    VandoralMessages& messages_;
    const LoadOptions& options_;
    const std::string rootType_;
    std::optional<VandoralCache> cache_;
    std::vector<std::string> candidates_;  // The ids of the documents that may be the root's.
};

}  // namespace

bool loadProjectFromPath(VandoralObject& root, const std::string& path, VandoralMessages& messages,
                         const LoadOptions& options) {
    messages.clear();
    return ProjectLoader(root, toBackslashes(path), messages, options).loadProject() >= MessageCode::Ok;
}

}  // namespace VandoralDataModel
