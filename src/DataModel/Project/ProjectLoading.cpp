#include <DataModel/Project/ProjectLoading.h>

#include <DataModel/Core/CaughtFailure.h>
#include <DataModel/Core/FileNames.h>
#include <DataModel/Core/JsonAccess.h>
#include <DataModel/Core/JsonText.h>
#include <DataModel/Core/Version.h>
#include <DataModel/Platform/Beneath.h>
#include <DataModel/Platform/Files.h>
#include <DataModel/Platform/FolderLock.h>
#include <DataModel/Platform/LargeBlocks.h>
#include <DataModel/Platform/Paths.h>
#include <DataModel/Platform/Stamps.h>
#include <DataModel/Platform/Text.h>
#include <DataModel/Project/ProjectFiles.h>
#include <DataModel/Serialization/FolderUpdate.h>
#include <DataModel/Serialization/ForwardCompatibility.h>
#include <DataModel/Serialization/LoadedFile.h>

#include <iterator>
#include <optional>
#include <unordered_set>

namespace VandoralDataModel {
namespace {

/// A root of this type takes either kind of project; of "project.json" the first kind that it has.
constexpr std::string_view kAnyProject = "projectbase";
constexpr const char* kProjectKinds[] = {"project", "projectsimulation"};

/// An object's folder is empty only while it has never been stored.
std::string folderOf(const PathParts& parts) { return parts.folder.empty() ? ".\\" : parts.folder; }

FolderReadResult failure(int code, std::string text) { return {VandoralCache::makeMessage(code, std::move(text))}; }

FolderReadResult unparsable(int code, const std::string& file) {
    return failure(code, "Cannot parse \"" + file + "\" file.");
}

/// Whatever such a file holds, it is not read at all.
FolderReadResult tooLargeToHold(const std::string& file) {
    return failure(MessageCode::ReadingFile, "Cannot read \"" + file + "\": " + kDoesNotFitInMemory + ".");
}

/// The reason that the system gave for a file that it could not open or read whole.
FolderReadResult unreadable(const std::string& file, const std::error_code& reason) {
    if (reason == std::errc::not_enough_memory) return tooLargeToHold(file);
    return failure(MessageCode::ReadingFile, "Cannot read \"" + file + "\": " + reason.message() + ".");
}

/// Whatever the folder holds besides, it is not the project that the save cut short meant to leave.
FolderReadResult refusedJournal(const std::string& folder, const FileResult& reason) {
    if (reason.error == std::errc::not_enough_memory) return tooLargeToHold(reason.path);
    return failure(MessageCode::ReadingFile, "Cannot finish the save that was cut short in \"" + folder +
                                                 "\": " + reason.path + ": " + reason.error.message());
}

/// What such a link leads to was never saved with the project, and may be any file of the user's.
FolderReadResult leadingOut(const std::string& file) {
    return failure(MessageCode::PathNotFile, "Cannot read \"" + file + "\": " + LoadedFile::kLeadsOut + ".");
}

bool canBeRoot(const Json::Value& document, const std::string& rootType) {
    const std::string type = toLowerCase(typeMemberText(document));
    const bool isProject = type == kProjectKinds[0] || type == kProjectKinds[1];
    return (type == rootType || (isProject && rootType == kAnyProject)) &&
           VandoralUniqueId::isValidText(memberText(document, "id"));
}

/// Parses the JSON files among `names` into `cache`, but none that a link out of the folder stands for. A folder whose
/// object documents hold no root is left for its "project.json", if it has one: a save as one document keeps the
/// separate documents of others.
FolderReadResult scanFolder(std::unique_ptr<VandoralCache> cache, const std::vector<std::string>& names,
                            const std::string& rootType, std::vector<std::string>& candidates) {
    std::string projectFile;
    for (const std::string& name : names) {
        const bool isProjectFile = isProjectFileName(name);
        if (!isProjectFile && !isScannedForDocuments(name)) continue;
        if (isProjectFile) {
            projectFile = joinPath(cache->folderPath(), name);
            continue;
        }
        const std::string path = cache->pathOf(name);
        JsonReadResult file = readJsonFile(path);
        // Not read, so not taken for the root; a load that needs it fails then.
        if (file.code == MessageCode::PathNotFile) {
            cache->noteUnreadLinkOut(path);
            continue;
        }
        if (file.code == MessageCode::ReadingFile) return unreadable(path, file.failure);
        if (file.code != MessageCode::Ok) return unparsable(file.code, path);
        if (isObjectDocument(file.value)) {
            const Json::Value& document = file.value["data"][0];
            if (canBeRoot(document, rootType)) candidates.push_back(memberText(document, "id"));
        }
        cache->addParsedFile(name, std::move(file.value));
    }
    // The folder stays held: in between, another process could make the separate documents the project's.
    if (candidates.empty() && !projectFile.empty()) return openOneFileProject(projectFile, cache->releaseFolder());
    return {.cache = std::move(cache)};
}

/// The root has not read its document yet, so a message names the id that the document gives.
int reportOnRoot(const VandoralObject& root, const Json::Value& document, VandoralMessages& messages, int code,
                 std::string text) {
    return root.reportReadingMessage(messages, code, std::move(text), memberText(document, "id"));
}

int reportBadVersion(const VandoralObject& root, const Json::Value& document, VandoralMessages& messages) {
    return reportOnRoot(root, document, messages, MessageCode::BadVersionFormat,
                        "Incorrect version format. Should be major.minor.patch (e.g. 9.1.0)");
}

int reportCorruptVersion(const VandoralObject& root, const Json::Value& document, VandoralMessages& messages) {
    return reportOnRoot(root, document, messages, MessageCode::ReadingJson,
                        "Corrupted Version member in Json file. Not proper file format.");
}

int checkVersion(const VandoralObject& root, const Json::Value& document, const Json::Value& member,
                 VandoralMessages& messages) {
    const std::optional<std::string> text = textOf(member);
    if (!text) return reportCorruptVersion(root, document, messages);
    Version stored;
    if (!parseVersion(stored, *text) || stored.major < 0 || stored.minor < 0 || stored.patch < 0) {
        return reportBadVersion(root, document, messages);
    }

    const Version library = libraryVersion();
    if (stored.major > library.major) {
        return reportOnRoot(root, document, messages, MessageCode::HigherVersion,
                            "Unable to load project saved with higher Major version (" + *text +
                                ") then current VandoralDataModel library version (" + library.text + ").");
    }
    if (stored.major == library.major && stored.minor > library.minor) {
        reportOnRoot(root, document, messages, MessageCode::HigherMinorVersion,
                     "Project with higher Minor version (" + *text +
                         ") than current VandoralDataModel library version loaded (" + library.text + ").");
    }
    return MessageCode::Ok;
}

void appendMessages(VandoralMessages&& from, VandoralMessages& to) {
    for (auto kind : {&VandoralMessages::errors, &VandoralMessages::warnings, &VandoralMessages::infos}) {
        std::move((from.*kind).begin(), (from.*kind).end(), std::back_inserter(to.*kind));
    }
}

/// How often a folder that another process keeps is read at most, each time after waiting for it once more, until
/// nothing has changed under a reading.
constexpr int kMostUnheldReadings = 8;

class ProjectLoader {
public:
    ProjectLoader(VandoralObject& root, std::string path, VandoralMessages& messages, const LoadOptions& options)
        : root_(root),
          path_(std::move(path)),
          callersMessages_(messages),
          options_(options),
          rootType_(toLowerCase(root.typeName())) {}

    int load(const VandoralUniqueId& id) {
        // Its documents are opened beneath one descriptor of the folder.
        const FolderInUse folder(path_);
        int code = openPath(id);
        if (code == MessageCode::Ok) code = isUnheld() ? readUntilWhole(id) : readFound(id);
        if (code != MessageCode::Ok) return code;
        if (isUnheld()) {
            // What was read is what that save will leave, if it ends well, or what it found, if it never ends.
            root_.reportMessage(*messages_, MessageCode::ReadingFutureObject,
                                "The folder \"" + cache_->folderPath() +
                                    "\" was read while another process was saving it: that save kept it longer than "
                                    "the wait of a minute.");
            // Nothing tells how the folder was left then, so the next save there writes the whole project.
            root_.noteFolderState(std::nullopt);
        } else if (isSameFile(root_.folderPath(), cache_->folderPath())) {
            // The folder is still held, so nothing has changed it since it was read.
            root_.noteFolderState(entriesStampOf(cache_->folderPath()));
        }

        const char* text = messages_->warnings.empty() ? "Load successful" : "Load successful with warnings";
        root_.reportMessage(*messages_, MessageCode::OperationSuccessful, withPathSuffix(text, path_));
        return messages_->warnings.empty() ? MessageCode::Ok : messages_->warnings.front().code;
    }

private:
    /// Until the root has read its document, a message names the id of that document once it is known.
    int report(int code, std::string text) {
        return target_->reportReadingMessage(*messages_, code, std::move(text), rootId_);
    }

    /// Whether the folder is read without its lock, which another process kept for longer than the wait.
    bool isUnheld() const { return cache_->holdsFolder() && cache_->heldFolder().gaveUpWaiting(); }

    int openPath(VandoralUniqueId id) {
        std::string folder = path_;
        if (!isDirectory(path_)) {
            const PathParts parts = splitPath(path_);
            if (parts.extension != ".json") {
                return report(MessageCode::ReadingJson, "Unsupported file type in " + path_);
            }
            if (parts.fileName() != kProjectFileName && parts.stem == parts.firstPart) {
                folder = folderOf(parts);
                if (id.isUndefined()) id.setText(parts.stem);
            }
        }
        auto [message, cache] = readProjectFolder(folder, rootType_, candidates_, id, options_.listRelationshipFiles);
        cache_ = std::move(cache);
        return cache_ ? MessageCode::Ok : report(message.code, message.text);
    }

    /// The root's document and all that it leads to, read into `target_`.
    int readFound(const VandoralUniqueId& id) {
        int code = id.isUndefined() ? findRootId() : MessageCode::Ok;
        if (code == MessageCode::Ok) code = readRoot(id.isUndefined() ? candidates_.front() : id.text());
        return code;
    }

    /// Nothing keeps the folder from changing while it is read without its lock, so a reading counts only where the
    /// folder's entries are at its end as they were when the lock was refused. Each reading goes into a copy of the
    /// root as it was before, which the root becomes once a reading counts; after one that does not, the lock is waited
    /// for again. A root that cannot be copied, or that is read only in part, is read once, into itself.
    int readUntilWhole(const VandoralUniqueId& id) {
        const std::shared_ptr<const VandoralObject> before = root_.clone();
        for (int reading = 1;; ++reading) {
            // A partial load leaves lists in its containers that no copy takes over.
            const std::shared_ptr<VandoralObject> copy =
                before && !options_.leavesPartiallyLoaded() ? before->clone() : nullptr;
            if (!copy) return readFound(id);
            // The callback sees the messages as they come, as it may change what the reading does; it sees those of
            // a reading that does not count as well.
            VandoralMessages found{.errors = {}, .warnings = {}, .infos = {}, .callback = callersMessages_.callback};
            target_ = copy.get();
            messages_ = &found;
            const int code = readFound(id);
            target_ = &root_;
            messages_ = &callersMessages_;
            const std::optional<std::uint64_t>& refused = cache_->heldFolder().entriesWhenRefused();
            if (refused && refused == entriesStampOf(cache_->folderPath())) {
                if (!root_.assignFrom(*copy)) return readFound(id);
                appendMessages(std::move(found), *messages_);
                return code;
            }
            if (reading == kMostUnheldReadings) {
                return report(MessageCode::ReadingFile, "Cannot read the folder \"" + cache_->folderPath() +
                                                            "\" whole: another process changed it while it was read.");
            }
            candidates_.clear();
            rootId_.clear();
            cache_.reset();
            if (const int reopened = openPath(id); reopened != MessageCode::Ok) return reopened;
            if (!isUnheld()) return readFound(id);
        }
    }

    /// On success there is exactly one candidate.
    int findRootId() {
        if (candidates_.empty()) candidates_ = cache_->idsOfType(rootType_);
        for (const char* kind : kProjectKinds) {
            if (candidates_.empty() && rootType_ == kAnyProject) candidates_ = cache_->idsOfType(kind);
        }
        if (candidates_.size() > 1 && rootType_ == kAnyProject) dropCarriedCandidates();
        // The root may be the document that a link out stands for, which is not read.
        if (candidates_.empty() && !cache_->unreadLinkOut().empty()) {
            return report(MessageCode::PathNotFile,
                          "Cannot read \"" + cache_->unreadLinkOut() + "\": " + LoadedFile::kLeadsOut + ".");
        }
        if (candidates_.empty()) return report(MessageCode::ObjectNotFound, "Cannot find object of type: " + rootType_);
        if (candidates_.size() > 1) {
            return report(MessageCode::MoreThanOneObjectFound, "Too many objects found of type: " + rootType_);
        }
        if (candidates_.front().empty()) {
            return report(MessageCode::PathNotFound, "Cannot find object in path: " + path_);
        }
        return MessageCode::Ok;
    }

    /// A project of the first kind that carries one of the second loads from "project.json", and so it must once it has
    /// been saved as separate documents.
    void dropCarriedCandidates() {
        const auto documentOf = [&](const std::string& id) {
            const Json::Value* document = &Json::Value::nullSingleton();
            cache_->objectDocument(id, document);
            return document;
        };
        std::unordered_set<std::string> roots;
        for (const std::string& id : candidates_) {
            if (equalsIgnoringCase(typeMemberText(*documentOf(id)), kProjectKinds[0])) roots.insert(id);
        }
        std::unordered_set<std::string> reached;
        walkDocuments({roots.begin(), roots.end()},
                      [&](const std::string& id) { return reached.insert(id).second ? documentOf(id) : nullptr; });
        std::erase_if(candidates_, [&](const std::string& id) { return reached.contains(id) && !roots.contains(id); });
    }

    /// Of the separate document of `id` and its relationships document, the one that the process could not hold, if
    /// either.
    std::string tooLargeDocumentOf(const std::string& id) const {
        if (cache_->mode() != StorageMode::SeparatedFiles) return {};
        for (const std::string& name : {documentFileName(id), relationshipsFileName(id)}) {
            if (std::string path = cache_->pathOf(name); !path.empty() && !couldHoldWholeFile(path)) return path;
        }
        return {};
    }

    int readRoot(const std::string& id) {
        rootId_ = id;
        const Json::Value* document = nullptr;
        if (const int code = cache_->objectDocument(id, document); code != MessageCode::Ok) {
            if (code == MessageCode::PathNotFile && !cache_->unreadLinkOut().empty()) {
                return report(code, "Cannot read \"" + cache_->unreadLinkOut() + "\": " + LoadedFile::kLeadsOut + ".");
            }
            if (const std::string file = tooLargeDocumentOf(id); !file.empty()) {
                return report(MessageCode::ReadingFile, "Cannot read \"" + file + "\": " + kDoesNotFitInMemory + ".");
            }
            return report(code, "Cannot get json file for object id: " + id);
        }
        if (const std::string type = cache_->typeOfId(id); type != rootType_ && !rootType_.ends_with("base")) {
            return report(MessageCode::InvalidType,
                          "Cannot load object of type '" + type + "' to object of type '" + rootType_ + "'");
        }
        if (rootType_ == kAnyProject) standIn(*target_, *cache_, typeMemberText(*document), *document);

        if (const int code = checkProjectVersion(*target_, *document, *messages_); code != MessageCode::Ok) return code;
        return target_->readJson(*cache_, *document, *messages_, options_);
    }

    VandoralObject& root_;
    const std::string path_;
    VandoralMessages& callersMessages_;
    const LoadOptions& options_;
    VandoralObject* target_ = &root_;                 // What is read into: the root, or a copy of it.
    VandoralMessages* messages_ = &callersMessages_;  // Where that reading reports.
    const std::string rootType_;
    std::unique_ptr<VandoralCache> cache_;
    std::vector<std::string> candidates_;  // The ids of the documents that may be the root's.
    std::string rootId_;                   // That of the one taken, once there is one.
};

}  // namespace

bool isScannedForDocuments(const std::string& name) {
    // An attached file, "<id>.file.json", need not be JSON at all.
    const PathParts parts = splitPath(toLowerCase(name));
    return parts.extension == ".json" && parts.stem.find(".file") == std::string::npos &&
           parts.fileName() != kProjectFileName && name != kMappingFileName;
}

bool isObjectDocument(const Json::Value& file) {
    const Json::Value& data = memberOf(file, "data");
    return data.isArray() && data.size() == 1 && memberOf(data[0], "type").isString() &&
           memberOf(data[0], "id").isString();
}

/// Holds the folder of `cache` against saves while it is read, so that none is seen half done, and carries out the
/// journal of a save that was cut short there. The journal if that cannot be done, as when the folder cannot be
/// written, or when another process is still saving there after the longest wait: a reader sees the folder as that
/// save will leave it. A journal that is refused leaves the folder unreadable.
LeftJournal holdForReading(VandoralCache& cache) {
    const auto read = [&] {
        LeftJournal left;
        left.journal = SaveJournal::read(cache.folderPath(), left.reason);
        return left;
    };
    // Held already, any journal that is left cannot be carried out.
    if (cache.holdsFolder()) return read();
    OpenFolder& folder = cache.heldFolder();
    FileResult locked = folder.lock(OpenFolder::Lock::Shared, kFolderWait);
    // Only one that holds the folder alone may finish a save.
    if (locked && folder.isLocked() && pathExists(cache.folderPath(), SaveJournal::kFileName)) {
        locked = folder.lock(OpenFolder::Lock::Exclusive, kFolderWait);
    }
    if (OpenFolder::isKeptByAnother(locked.error)) return read();
    return finishInterruptedSave(cache.folderPath());
}

FolderReadResult openOneFileProject(const std::string& path, std::unique_ptr<OpenFolder> heldFolder) {
    const PathParts parts = splitPath(path);
    if (parts.fileName() != kProjectFileName) {
        return failure(MessageCode::PathNotFound,
                       "Path \"" + path + R"(" does not contain path to "project.json" file.)");
    }
    auto cache = std::make_unique<VandoralCache>(folderOf(parts), StorageMode::OneFile);
    if (heldFolder) cache->holdFolder(std::move(heldFolder));
    // What a save cut short was putting in place is what the load must find.
    std::string source = path;
    LeftJournal left = holdForReading(*cache);
    if (left.isRefused()) return refusedJournal(cache->folderPath(), left.reason);
    if (const std::optional<SaveJournal>& unfinished = left.journal) {
        UnfinishedSave save(cache->folderPath(), *unfinished);
        if (std::string staged = save.pathOf(kProjectFileName); !staged.empty()) source = std::move(staged);
        cache->readAsAfter(std::move(save));
    }
    std::error_code reason;
    const int code = cache->readProjectFile(source, reason);
    if (code == MessageCode::PathNotFile) return leadingOut(source);
    if (code == MessageCode::ReadingFile) return unreadable(source, reason);
    if (code != MessageCode::Ok) return unparsable(code, path);
    return {.cache = std::move(cache)};
}

FolderReadResult readProjectFolder(const std::string& folder, const std::string& rootType,
                                   std::vector<std::string>& candidates, const VandoralUniqueId& id,
                                   bool listRelationshipFiles) {
    // Even a folder of that name: it is not scanned for documents.
    if (splitPath(folder).fileName() == kProjectFileName) return openOneFileProject(folder);
    if (!isDirectory(folder)) return failure(MessageCode::PathNotDirectory, "\"" + folder + "\" is not directory.");
    auto cache = std::make_unique<VandoralCache>(folder, StorageMode::SeparatedFiles);
    // What a save cut short was putting in place is what the load must find.
    const LeftJournal left = holdForReading(*cache);
    if (left.isRefused()) return refusedJournal(folder, left.reason);
    std::error_code listing;
    std::vector<std::string> names = listFolderNames(folder, &listing);
    if (listing) {
        return failure(MessageCode::ReadingFile,
                       "Cannot list the folder \"" + folder + "\": " + listing.message() + ".");
    }
    if (const std::optional<SaveJournal>& unfinished = left.journal) {
        UnfinishedSave save(folder, *unfinished);
        names = save.namesAfter(std::move(names));
        cache->readAsAfter(std::move(save));
    }
    if (listRelationshipFiles) cache->listRelationshipFiles(names);
    if (id.isUndefined()) return scanFolder(std::move(cache), names, rootType, candidates);

    candidates.push_back(id.text());
    return {.cache = std::move(cache)};
}

int checkProjectVersion(const VandoralObject& root, const Json::Value& document, VandoralMessages& messages) {
    bool needsVersion = false;
    for (const Json::Value* level = &document; level != nullptr; level = findMember(*level, "attributes")) {
        if (!isObjectOrNull(*level)) return reportCorruptVersion(root, document, messages);
        if (const Json::Value* version = findMember(*level, "Version")) {
            return checkVersion(root, document, *version, messages);
        }
        if (findMember(*level, "data") != nullptr) {
            return needsVersion ? reportBadVersion(root, document, messages) : MessageCode::Ok;
        }
        if (typeMemberText(*level) == "Project") needsVersion = true;
    }
    return MessageCode::Ok;
}

int loadProject(VandoralObject& root, const std::string& path, const VandoralUniqueId& id, VandoralMessages& messages,
                const LoadOptions& options) {
    return ProjectLoader(root, path, messages, options).load(id);
}

bool loadProjectFromPath(VandoralObject& root, const std::string& path, VandoralMessages& messages,
                         const LoadOptions& options) {
    messages.clear();
    try {
        const std::string source = toBackslashes(path);
        if (source.empty()) {
            root.reportReadingMessage(messages, MessageCode::EmptyPath, "Empty path.", {});
            return false;
        }
        if (!pathExists(source)) {
            root.reportReadingMessage(messages, MessageCode::PathNotFound, "Path \"" + source + "\" not found.", {});
            return false;
        }
        return loadProject(root, source, VandoralUniqueId::Undefined(), messages, options) >= MessageCode::Ok;
    } catch (...) {
        // The root keeps what was read until then, as after any failure.
        reportIfPossible([&] {
            root.reportReadingMessage(messages, MessageCode::ReadingFile,
                                      "Cannot load \"" + toBackslashes(path) + "\": " + reasonOfCaughtException(), {});
        });
        return false;
    }
}

}  // namespace VandoralDataModel
