#include <DataModel/Serialization/OneJsonFileSerializer.h>

#include <DataModel/Core/FileNames.h>
#include <DataModel/Core/VandoralMessages.h>
#include <DataModel/Core/VandoralObjectVisitor.h>
#include <DataModel/Platform/Files.h>
#include <DataModel/Platform/Paths.h>
#include <DataModel/Platform/StagedFiles.h>
#include <DataModel/Platform/Text.h>
#include <DataModel/Serialization/DocumentText.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <unordered_set>
#include <utility>

namespace VandoralDataModel {
namespace {

/// The ids of every object below a removed element that was read from or written to the folder as separate documents.
class RemovedFromFolder final : public VandoralObjectVisitor {
public:
    explicit RemovedFromFolder(FolderUpdate& files) : files_(files) {}

    void visitObject(VandoralObject& object, const VisitPath& /*path*/) override {
        for (const RemovedObject& removed : object.removedObjects()) {
            if (removed.element->storageMode() != StorageMode::SeparatedFiles ||
                !files_.isTarget(removed.element->folderPath())) {
                continue;
            }
            ++depth_;
            walkObject(*removed.element, *this);
            --depth_;
        }
    }

    void visitUniqueObject(VandoralUniqueObject& object, const VisitPath& /*path*/) override {
        if (depth_ > 0) ids.insert(object.id().text());
    }

    std::unordered_set<std::string> ids;

private:
    FolderUpdate& files_;
    int depth_ = 0;
};

/// The ids that a file of separate documents is named by: an object's document, a relationships document or the file
/// of one link. Nothing for any other file.
std::vector<std::string> idsInDocumentName(const std::string& name) {
    if (const std::optional<LinkFileName> link = LinkFileName::parse(name)) {
        if (!VandoralUniqueId::isValidText(link->ownerId, false) ||
            !VandoralUniqueId::isValidText(link->relatedId, false)) {
            return {};
        }
        return {link->ownerId, link->relatedId};
    }
    if (isRelationshipsFileName(name)) return {splitPath(name).firstPart};
    const PathParts parts = splitPath(name);
    if (parts.extension != ".json" || !VandoralUniqueId::isValidText(parts.stem, false)) return {};
    return {parts.stem};
}

/// Our own ids have the form of a UUID, and a name built from one is no user's.
bool isUuidText(std::string_view text) {
    constexpr std::size_t kDashes[] = {8, 13, 18, 23};
    if (text.size() != VandoralUniqueId::kMaxLength) return false;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const bool isDash = std::find(std::begin(kDashes), std::end(kDashes), index) != std::end(kDashes);
        if (isDash != (text[index] == '-') || (!isDash && !std::isxdigit(static_cast<unsigned char>(text[index])))) {
            return false;
        }
    }
    return true;
}

/// One warning names all the files that stay although they look like documents of the project.
void reportLookAlikes(const VandoralObject& root, VandoralMessages& messages, const std::vector<std::string>& kept) {
    std::string names;
    for (const std::string& name : kept) names.append(names.empty() ? "'" : ", '").append(name).append("'");
    root.reportMessage(messages, MessageCode::ReadingFutureObject,
                       "The folder keeps files that look like separate documents of the project, but which it never "
                       "loaded: " +
                           names + ". A load that finds its root among them would not show this save.");
}

}  // namespace

bool OneJsonFileSerializer::stageDocuments(ObjectRecords& records) {
    constexpr std::size_t kChunkSize = std::size_t{1024} * 1024;

    StagedFile& file = files().stage(kProjectFileName);
    std::string text(kProjectOpening);
    // The file remembers a failure, so the last write answers for all.
    const Drain drain = [&] {
        if (text.size() < kChunkSize) return;
        file.write(text);
        file.startSync();
        text.clear();
    };
    std::string_view separator;
    for (const ObjectRecord& record : records) {
        if (!record.isToBeWritten()) continue;
        text += std::exchange(separator, kProjectSeparator);
        appendProjectObject(text, record, drain);
        drain();
    }
    return file.write(text.append(kProjectClosing)) && file.sync() && file.close();
}

void OneJsonFileSerializer::removeOtherForm(const VandoralObject& root, VandoralMessages& messages) {
    // Only the names tell, and the ids that the project knows: no other file is read, a user's least of all. Only
    // after someone else's save are the ids of its project learned from the folder.
    const FolderProject held = projectSavedByOthers(root);
    std::optional<RemovedFromFolder> removed;
    const auto isKnown = [&](const std::string& id) {
        if (isSaved(id)) return true;
        if (!removed) {
            removed.emplace(files());
            // The walk only looks.
            walkObject(const_cast<VandoralObject&>(root), *removed);  // NOLINT(cppcoreguidelines-pro-type-const-cast)
        }
        return removed->ids.contains(id);
    };
    // What only the project that someone else saved holds goes where it is a regular file: no save of ours leaves
    // anything else under such a name, and a journal names nothing else.
    const auto isOwn = [&](const std::string& name, const std::vector<std::string>& ids) {
        if (std::all_of(ids.begin(), ids.end(), isKnown)) return true;
        const auto isHeld = [&](const std::string& id) { return held.ids.contains(id) || isKnown(id); };
        return std::all_of(ids.begin(), ids.end(), isHeld) &&
               entryKindOf(files().pathOf(name)) == EntryKind::RegularFile;
    };
    const auto* unique = dynamic_cast<const VandoralUniqueObject*>(&root);
    const std::string rootId = unique != nullptr ? unique->id().text() : std::string();

    std::vector<std::string> own;
    std::vector<std::string> kept;
    for (const std::string& name : files().existingNames()) {
        if (name == kMappingFileName) continue;
        const std::vector<std::string> ids = idsInDocumentName(name);
        if (ids.empty()) continue;
        if (isOwn(name, ids)) {
            own.push_back(name);
        } else if (ids.size() > 1 || isRelationshipsFileName(name) || isUuidText(ids.front())) {
            kept.push_back(name);
        }
    }
    // Once the root's document has gone, the folder loads from "project.json" even if the rest is still there; and so
    // once those of the roots of other projects have gone too.
    std::stable_partition(own.begin(), own.end(), [&](const std::string& name) {
        return name == documentFileName(rootId) || name == relationshipsFileName(rootId) || isOtherRoot(name);
    });
    for (const std::string& name : own) files().removeOtherForm(name);
    removeDataFilesOfOthers(root, held);
    if (!kept.empty()) reportLookAlikes(root, messages, kept);
}

}  // namespace VandoralDataModel
