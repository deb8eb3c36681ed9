#include <Support/PowerCut.h>
#include <Support/ScratchFolder.h>
#include <VandoralDataModel/AddIn.h>

#include <sstream>

// Exports that the power fails in, at any point, and what the disk holds afterwards.

namespace {

namespace Model = VandoralDataModel;

bool holdsDocuments(const std::string& folder) {
    const std::vector<std::string> names = Model::listFolderNames(folder);
    return std::any_of(names.begin(), names.end(), [](const std::string& name) { return name.ends_with(".json"); });
}

/// What a solver finds in the folder: how many studies, and the kernel file of each geometry, which must belong to the
/// export that made the study.
std::string outlineOf(const std::string& folder) {
    Model::ProjectSimulation project;
    Model::VandoralMessages messages;
    if (!Model::loadProjectFromPath(project, folder, messages)) {
        return holdsDocuments(folder) ? "unreadable: " + messages.toText(true, true, false, false) : "no project";
    }
    std::ostringstream outline;
    outline << project.getProblemDefinitionStudies().size() << " studies";
    for (const auto& geometry : project.getGeometry()) {
        const std::string path = Model::nativePath(geometry->getExternalGeometry().sourcePath());
        const std::optional<std::string> kernelFile = Model::readFile(path);
        outline << ", " << geometry->getName() << " in " << Model::splitPath(path).fileName() << ": ";
        if (kernelFile) {
            outline << kernelFile->size() << " bytes hashed to " << std::hash<std::string>()(*kernelFile);
        } else {
            outline << "missing";
        }
    }
    for (const Model::VandoralMessage& warning : messages.warnings) outline << "; " << warning.toText();
    return outline.str();
}

struct ExportPowerCut : testing::Test {
    std::vector<std::string> exportOf(const char* shift) const { return {RECORDED_EXPORT, folder / "out", shift}; }

    Support::ScratchFolder folder;
};

TEST_F(ExportPowerCut, APowerCutInTheFirstExportLeavesNoProjectOrTheWholeOne) {
    Support::expectEachPowerCutToLeaveTheOldOrTheNew(exportOf("0"), folder.path(), folder / "out", outlineOf);
}

TEST_F(ExportPowerCut, APowerCutInAnExportOfAChangedBodyLeavesTheOldProjectOrTheNewOneWithItsOwnShape) {
    ASSERT_TRUE(Support::runProgram(exportOf("0")));
    Support::expectEachPowerCutToLeaveTheOldOrTheNew(exportOf("0.3"), folder.path(), folder / "out", outlineOf);
}

}  // namespace
