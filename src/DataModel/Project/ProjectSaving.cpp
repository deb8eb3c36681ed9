#include <DataModel/Project/ProjectFiles.h>

#include <DataModel/Core/CaughtFailure.h>
#include <DataModel/Core/FileNames.h>
#include <DataModel/Core/JsonText.h>
#include <DataModel/Platform/Beneath.h>
#include <DataModel/Platform/Files.h>
#include <DataModel/Platform/Paths.h>
#include <DataModel/Platform/StagedFiles.h>
#include <DataModel/Platform/Text.h>
#include <DataModel/Project/ProjectLoading.h>
#include <DataModel/Project/TextDumps.h>
#include <DataModel/Schema/Schema.h>
#include <DataModel/Serialization/FolderUpdate.h>
#include <DataModel/Serialization/OneJsonFileSerializer.h>
#include <DataModel/Serialization/SeparatedJsonFilesSerializer.h>

#include <memory>

namespace VandoralDataModel {
namespace {

std::unique_ptr<IVandoralSerializer> makeSerializer(const VandoralObject& root, const std::string& folder,
                                                    StorageMode mode) {
    switch (mode) {
        case StorageMode::SeparatedFiles:
            return std::make_unique<SeparatedJsonFilesSerializer>(folder, root.location());
        case StorageMode::OneFile: return std::make_unique<OneJsonFileSerializer>(folder, root.location());
    }
    return nullptr;
}

bool isProject(const VandoralObject& root) { return dynamic_cast<const ProjectBase*>(&root) != nullptr; }

std::uint32_t saveFlags(const VandoralObject& root, const std::string& folder, StorageMode mode,
                        const SaveOptions& options) {
    if (root.storageMode() != mode || !isSameFile(root.folderPath(), folder)) return SaveFlags::WriteAll;
    return options.onlyChanged && mode == StorageMode::SeparatedFiles && !isProject(root) ? SaveFlags::OnlyChanged : 0;
}

/// Follows the message of a failure with the reason that the system gave for it, if it gave one.
int reportRefusal(const VandoralObject& root, VandoralMessages& messages, int code, const FileResult& refusal) {
    if (code != MessageCode::Ok && refusal.error) {
        root.reportMessage(messages, code, refusal.path + ": " + refusal.error.message());
    }
    return code;
}

int reportSaveFailure(const VandoralObject& root, VandoralMessages& messages, const std::string& folder,
                      const FileResult& refusal) {
    root.reportMessage(messages, MessageCode::WritingFile, "Error during save to \"" + folder + "\" directory");
    return reportRefusal(root, messages, MessageCode::WritingFile, refusal);
}

bool isCallersName(const FolderUpdate& files, const std::string& name) {
    return isPlainFileName(name) && !files.isReferenced(name) && name != SaveJournal::kFileName &&
           !StagedFile::isTemporaryName(name);
}

int refuseCallersName(const VandoralObject& root, VandoralMessages& messages, const std::string& name) {
    return root.reportMessage(messages, MessageCode::NameNotUnique,
                              "Cannot save a file of the caller's as " + name + ": the project's files use it.");
}

/// Stages the caller's files beside the project's, to go into place with them, and the removal of those that go.
int stageCompanionFiles(const VandoralObject& root, FolderUpdate& files, VandoralMessages& messages,
                        const SaveOptions& options) {
    if (options.companionFiles != nullptr) {
        for (const auto& [name, content] : *options.companionFiles) {
            if (!isCallersName(files, name)) return refuseCallersName(root, messages, name);
            if (!files.write(name, content)) {
                root.reportMessage(messages, MessageCode::WritingFile, "Cannot save " + files.pathOf(name));
                return reportRefusal(root, messages, MessageCode::WritingFile, files.failure());
            }
        }
    }
    if (options.removedCompanionFiles != nullptr) {
        for (const std::string& name : *options.removedCompanionFiles) {
            if (!isCallersName(files, name)) return refuseCallersName(root, messages, name);
            // Whatever else has the name was not written as the caller's file.
            if (entryKindOf(files.pathOf(name)) == EntryKind::RegularFile) files.removeSuperseded(name);
        }
    }
    return MessageCode::Ok;
}

/// Leaves in `serializer` what holds the folder against other processes until the caller is done with it, and in
/// `dumped` the code of the text dumps, if asked for.
int saveTree(VandoralObject& root, const std::string& folder, VandoralMessages& messages, StorageMode mode,
             const SaveOptions& options, std::unique_ptr<IVandoralSerializer>& serializer, int& dumped) {
    if (folder.empty()) return root.reportMessage(messages, MessageCode::EmptyName, "Folder name cannot be empty.");
    if (const FileResult created = createFolder(folder); !created) {
        root.reportMessage(messages, MessageCode::CannotCreateDir, "Cannot create directory " + folder);
        return reportRefusal(root, messages, MessageCode::CannotCreateDir, created);
    }
    // The files of the folder that the save reads are opened beneath one descriptor of it.
    const FolderInUse within(folder);
    serializer = makeSerializer(root, folder, mode);
    if (!serializer) return root.reportMessage(messages, MessageCode::WritingFile, "Error while saving");
    if (serializer->files().isBusy()) return reportSaveFailure(root, messages, folder, serializer->files().failure());

    const int code = root.save({.property = nullptr,
                                .serializer = *serializer,
                                .messages = messages,
                                .level = 0,
                                .flags = saveFlags(root, folder, mode, options),
                                .ownerId = &VandoralUniqueId::Undefined(),
                                .options = options});
    // Whatever code stopped the walk, the tree was not gathered whole.
    if (code != MessageCode::Ok) return reportRefusal(root, messages, code, serializer->files().failure());
    if (const int staged = stageCompanionFiles(root, serializer->files(), messages, options);
        staged != MessageCode::Ok) {
        return staged;
    }
    if (isProject(root)) serializer->replaceOtherForm();
    // The dumps go in place with their data files, from what the folder will hold.
    if (options.writeTextDumps) {
        FolderUpdate& files = serializer->files();
        files.stageLast([&root, &files, &dumped] { dumped = stageFolderTextDumps(root, files); });
    }
    const int flushed = serializer->flush(root, messages);
    return reportRefusal(root, messages, flushed, serializer->files().failure());
}

/// `isSaved` is set once the folder holds the tree.
bool saveAndReport(VandoralObject& root, const std::string& folder, VandoralMessages& messages, StorageMode mode,
                   const SaveOptions& options, bool& isSaved) {
    // The caller may have passed the root's own `folderPath`, which the save replaces.
    const std::string givenFolder = folder;  // NOLINT(performance-unnecessary-copy-initialization)
    const std::string target = toBackslashes(folder);
    std::unique_ptr<IVandoralSerializer> serializer;
    int dumped = MessageCode::Ok;
    if (saveTree(root, target, messages, mode, options, serializer, dumped) != MessageCode::Ok) return false;
    isSaved = true;

    const char* text = messages.warnings.empty() ? "Save successful" : "Save successful with warnings";
    root.reportMessage(messages, MessageCode::OperationSuccessful, withPathSuffix(text, givenFolder));
    if (options.writeTextDumps && dumped != MessageCode::Ok) {
        root.reportMessage(
            messages, MessageCode::VdlTextFileNotSaved,
            withPathSuffix("One or more vdl binary files failed to be saved as text files.", givenFolder));
    }
    // So that the next save can tell whether someone else has changed the folder since.
    root.noteFolderState(serializer->files().stamp());
    return true;
}

}  // namespace

bool saveProject(VandoralObject& root, const std::string& folder, VandoralMessages& messages, StorageMode mode,
                 const SaveOptions& options) {
    messages.clear();
    bool isSaved = false;
    try {
        return saveAndReport(root, folder, messages, mode, options, isSaved);
    } catch (...) {
        // What was staged went with the serializer, unless the folder holds the whole tree already.
        if (isSaved) {
            // The next save there cannot tell what the folder holds then, and writes all of it.
            reportIfPossible([&] { root.noteFolderState(std::nullopt); });
            return true;
        }
        reportIfPossible([&] {
            const std::string target = toBackslashes(folder);
            root.reportMessage(messages, MessageCode::WritingFile, "Error during save to \"" + target + "\" directory");
            root.reportMessage(messages, MessageCode::WritingFile, target + ": " + reasonOfCaughtException());
        });
        return false;
    }
}

}  // namespace VandoralDataModel
