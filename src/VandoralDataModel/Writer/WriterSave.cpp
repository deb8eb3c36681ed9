// The last stage of an export: writing the kernel files and the project.

#include <DataModel/Core/CaughtFailure.h>
#include <DataModel/Platform/Files.h>
#include <DataModel/Platform/Stamps.h>
#include <VandoralDataModel/Utility/Log.h>
#include <VandoralDataModel/Writer/Writer.h>
#include <host/Base/Text.h>

#include <filesystem>
#include <set>

namespace Ap::Vdm {

using namespace VandoralDataModel;
namespace Kernel = Pl::GKMInterface;

namespace {

// A kernel file has two names: "A.gkt" as the writer makes it, and "A.file.gkt" as the project keeps its copy.
std::string otherNameOf(const std::string& path) {
    const PathParts parts = splitPath(path);
    const PathParts stem = splitPath(parts.stem);
    if (toLowerCase(stem.extension) == ".file") return parts.folder + stem.stem + ".gkt";
    return stem.extension.empty() ? parts.folder + parts.stem + ".file.gkt" : path;
}

bool hasKernelFile(const Geometry& geometry) {
    const std::string& path = geometry.getExternalGeometry().sourcePath();
    return !path.empty() && (pathExists(path) || pathExists(otherNameOf(path)));
}

bool isRegularFile(const std::string& path) { return InputFile(path).isOpen(); }

bool hasContents(const std::string& path) { return InputFile(path).size() > 0; }

// The kernel writes the new file at `partial`, which then takes the name `path`; on failure the old file there is
// untouched. Neither is synced here: the save that takes the file into the project puts it on the disk.
bool replaceKernelFile(const std::string& path, const std::string& partial, const BODY& body, int majorVersion) {
    const std::string target = nativePath(path);
    const std::string written = nativePath(partial);
    // The kernel would write through a link that has this name.
    removeFile(written);
    std::error_code error;
    if (Kernel::saveSatFile(Pl::ToIString(written), &body, majorVersion)) {
        // Renaming over a file makes the system flush the new one, which an empty file is not worth.
        if (std::filesystem::file_size(target, error) == 0) removeFile(target);
        std::filesystem::rename(written, target, error);
        if (!error) return true;
    }
    removeFile(written);
    return false;
}

std::string partialNameOf(const std::string& path) { return path + ".partial"; }

// Where the new body goes when the writer's own file cannot take it: beside that file, with the same extension, so
// that the project's copy keeps its name.
std::string spareNameOf(const std::string& ownFile) {
    const PathParts parts = splitPath(ownFile);
    return parts.folder + parts.stem + ".next" + parts.extension;
}

// A second name of the same file, which costs the file system one operation where a copy costs several; neither name
// is ever written in place, only replaced. Where there are no such names, a copy is made. Should that fail too, the
// next export reads the project's copy instead.
bool refreshWorkingCopy(const std::string& path, const std::string& workingCopy) {
    removeFile(workingCopy);
    std::error_code error;
    std::filesystem::create_hard_link(nativePath(path), nativePath(workingCopy), error);
    return !error || copyFile(path, workingCopy);
}

}  // namespace

// The writer's own copy stays exact, for later lookups and saves.
Kernel::OwnedBody Writer::approximationOf(const BODY& body) {
    BODY* copy = nullptr;
    Kernel::OwnedBody approximation(Kernel::deepCopy(&body, copy) ? copy : nullptr);
    return Kernel::approxBody(approximation.get()) ? std::move(approximation) : nullptr;
}

bool Writer::save() {
    try {
        return saveAll();
    } catch (...) {
        reportIfPossible([&] {
            logError("*VANDORAL* Ap::Vdm::Writer cannot save project: " + outputPath() + ". " +
                     reasonOfCaughtException());
        });
        return false;
    }
}

bool Writer::saveAll() {
    isOutputFolder_.clear();
    bool hasAllKernelFiles = dropGeometriesWithoutFile();
    for (const auto& geometry : project_.projectBase().getGeometry()) {
        const auto registered = bodiesToWrite_.find(geometry->id().text());
        if (registered != bodiesToWrite_.end() && !saveKernelFile(*geometry, *registered->second)) {
            hasAllKernelFiles = false;
        }
    }

    // The writer's own kernel files are only ever replaced, so the project's copy of each may be a second name of it.
    std::set<std::string> workingCopies;
    for (const auto& [id, path] : kernelFiles_) workingCopies.insert(path);
    workingCopies.insert(spareKernelFiles_.begin(), spareKernelFiles_.end());
    VandoralMessages messages;
    const bool saved = saveProject(project_.projectBase(), outputPath(), messages, StorageMode::OneFile,
                                   {.companionFiles = &filesWithProject_,
                                    .removedCompanionFiles = &filesGoneWithProject_,
                                    .sourcesReplacedWhole = &workingCopies});
    if (saved) {
        filesWithProject_.clear();
        filesGoneWithProject_.clear();
        // The save has made each the project's copy, and has removed it in the same commit.
        spareKernelFiles_.clear();
    }
    const std::string report = "Messages: " + messages.toText(true, true, true, false);
    if (saved) {
        logInformation("Vandoral Data Model saved successfully. " + report);
    } else {
        logError("*VANDORAL* Ap::Vdm::Writer cannot save project: " + outputPath() + ". " + report);
    }
    return saved && hasAllKernelFiles;
}

bool Writer::dropGeometriesWithoutFile() {
    bool dropsOnlyLostFiles = true;
    auto& geometries = project_.projectBase().getGeometry();
    for (std::size_t i = 0; i < geometries.size();) {
        const std::string id = geometries[i].id().text();
        if (hasKernelFile(geometries[i]) || !geometries.removeAt(i)) {
            ++i;
        } else if (unmadeKernelFiles_.erase(id) > 0) {
            // Its body has been written nowhere, while the study may still refer to it.
            logError("*SIM* Ap::Vdm::Writer cannot save geometry without kernel file: " + kernelFiles_.at(id));
            dropsOnlyLostFiles = false;
        }
    }
    for (auto& [path, exported] : exportedBodies_) {
        exported.second = geometryIndexOf(geometryIds_.at(exported.first.get())).value_or(kNoGeometry);
    }
    return dropsOnlyLostFiles;
}

// A body that was kept from its kernel file, with the numbers that it had there, and that has been marked no further,
// is in that file already. The file stays as it is, byte for byte, while it holds what was read then and was written
// for this writer's kernel version.
bool Writer::isWrittenAlready(BODY& body, const std::string& path) const {
    const auto found = reloadsAsRead_.find(&body);
    if (found == reloadsAsRead_.end()) return false;
    const ReadFile& read = found->second;
    int majorVersion = 0;
    return KernelMarks::of(&body) == read.marks && read.stamp && stampOf(read.path) == read.stamp &&
           (isSameFile(read.path, path) || haveSameBytes(read.path, path)) &&
           Kernel::getSatFileVersion(Pl::ToIString(nativePath(path)), majorVersion) &&
           majorVersion == gkmMajorVersion(gkmVersion_);
}

bool Writer::writeKernelFile(const std::string& path, const std::string& partial, BODY& body,
                             const std::string& shownPath) {
    if (isWrittenAlready(body, path)) return true;
    reloadsAsRead_.erase(&body);
    Kernel::OwnedBody approximation;
    if (gkmVersion_ == EGkmVersion::Oldest) {
        approximation = approximationOf(body);
        if (!approximation) logError("*SIM* approxBody failed " + shownPath);
    }
    return replaceKernelFile(path, partial, approximation ? *approximation : body, gkmMajorVersion(gkmVersion_));
}

bool Writer::saveKernelFile(Geometry& geometry, BODY& body) {
    ExternalFile& file = geometry.getExternalGeometry();
    const std::string& ownFile = kernelFiles_.at(geometry.id().text());
    // The project's copy that an export into this folder has left. A source in another folder is not this writer's.
    const std::string projectsCopy =
        file.sourcePath() != ownFile && isInOutputFolder(file.sourcePath()) ? file.sourcePath() : std::string();

    // Messages name the project's copy here, or the writer's own file where the project has none in this folder.
    const std::string& path = projectsCopy.empty() ? ownFile : projectsCopy;
    const bool isKept = !projectsCopy.empty() && isWrittenAlready(body, projectsCopy);
    if (!isKept && writeKernelFile(ownFile, partialNameOf(ownFile), body, path)) {
        // The project save takes it into the project's copy, as a second name of this file, together with the rest
        // of the project. A save cut short before that leaves the project as it was, shape and study alike.
        file.setSourcePath(ownFile);
        return true;
    }
    // A kept body is in the project's copy already. Where the writer's own file cannot be written, the body goes into
    // a spare file, which the project save takes into the project's copy as it would the writer's own: the project's
    // copy changes in the save's commit or not at all. The kernel writes it as the partial file of the project's copy,
    // whose next contents it holds.
    std::string bodyFile = isKept ? projectsCopy : std::string();
    if (!isKept && !projectsCopy.empty()) {
        const std::string spare = spareNameOf(ownFile);
        if (writeKernelFile(spare, partialNameOf(projectsCopy), body, path)) {
            file.setSourcePath(spare);
            spareKernelFiles_.insert(spare);
            filesGoneWithProject_.insert(splitPath(spare).fileName());
            bodyFile = spare;
        }
    }
    // The next export reloads the writer's own file, and would lose every tag that only the project's copy has; so it
    // is made again unless it is that very file. What stands in its place that is not a file is left alone.
    if (!bodyFile.empty() && (isSameFile(bodyFile, ownFile) || (pathExists(ownFile) && !isRegularFile(ownFile)) ||
                              refreshWorkingCopy(bodyFile, ownFile))) {
        return true;
    }
    logError("*SIM* saveSatFile failed " + path);

    // The empty file that `writeModel` left must not be copied over the one that an earlier export has saved.
    const std::string savedCopy = outputPath(file.dataFileName());
    if (!hasContents(file.sourcePath()) && hasContents(savedCopy)) file.setSourcePath(savedCopy);
    return false;
}

}  // namespace Ap::Vdm
