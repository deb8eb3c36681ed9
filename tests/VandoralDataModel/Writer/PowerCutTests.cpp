/*
 * Runs the recorded export program on a scratch folder while Support cuts its power or kills it at
 * one point after another, and checks that the disk then holds the old project or the new one.
 * Each test first brings the folder to its old state, then hands Support the command line, the
 * folders and outlineOf. That function boils a project folder down to one text, so two states
 * count as the same only when their texts are equal. What outlineOf leaves out, these tests cannot
 * notice.
 */
#include <Support/PowerCut.h>
#include <Support/ScratchFolder.h>
#include <VandoralDataModel/AddIn.h>

#include <filesystem>
#include <functional>
#include <sstream>

// Exports that the power fails in, at any point, and what the disk holds afterwards.

namespace {

namespace Model = VandoralDataModel;

// Looks at names alone: one that ends in .json is enough, whatever the file holds, while stray
// kernel files do not count as a project.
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
        // A failed load has two meanings. With a document on the disk the project is damaged, and
        // its messages make a text that cannot pass for "no project", the valid state before a
        // first export.
        return holdsDocuments(folder) ? "unreadable: " + messages.toText(true, true, false, false) : "no project";
    }
    std::ostringstream outline;
    outline << project.getProblemDefinitionStudies().size() << " studies";
    for (const auto& geometry : project.getGeometry()) {
        const std::string path = Model::nativePath(geometry->getExternalGeometry().sourcePath());
        const std::optional<std::string> kernelFile = Model::readFile(path);
        outline << ", " << geometry->getName() << " in " << Model::splitPath(path).fileName() << ": ";
        if (kernelFile) {
            // The hash tells apart kernel files of equal name and size, so a new study beside an
            // old shape gives a text of its own. std::hash need only agree within one run of a
            // program: compare these texts, but do not store them.
            outline << kernelFile->size() << " bytes hashed to " << std::hash<std::string>()(*kernelFile);
        } else {
            outline << "missing";
        }
    }
    // A project that loads with warnings must not look like the one that loads without them.
    for (const Model::VandoralMessage& warning : messages.warnings) outline << "; " << warning.toText();
    if (const std::optional<std::string> mapping = Model::readFile(Model::joinPath(folder, "modelMapping.json"))) {
        outline << "; mapping data of " << mapping->size() << " bytes hashed to " << std::hash<std::string>()(*mapping);
    }
    return outline.str();
}

struct ExportPowerCut : testing::Test {
    std::vector<std::string> exportOf(const char* shift) const { return {RECORDED_EXPORT, folder / "out", shift}; }

    std::vector<std::string> exportWithMappingFileOf(const char* shift) const {
        return {RECORDED_EXPORT, folder / "out", shift, "file"};
    }

    /// Puts a folder that is not empty in the place of the writer's own copy of the plate's kernel file, so that no
    /// export can replace that copy.
    void blockWorkingCopy() const {
        for (const std::string& name : Model::listFolderNames(folder / "out")) {
            // A name such as "a.file.gkt" ends in ".gkt" too, hence the second condition: "a.gkt"
            // is taken and "a.file.gkt" is passed over.
            if (!name.ends_with(".gkt") || name.ends_with(".file.gkt")) continue;
            ASSERT_TRUE(Model::removeFile(folder / ("out/" + name)));
            // The folder takes the very name of the removed file, and the file inside keeps it
            // from being empty: a rename cannot put a file over it.
            folder.write("out/" + name + "/in the way", "");
            return;
        }
        FAIL() << "no working copy";
    }

    Support::ScratchFolder folder;
};

TEST_F(ExportPowerCut, APowerCutInTheFirstExportLeavesNoProjectOrTheWholeOne) {
    Support::expectEachPowerCutToLeaveTheOldOrTheNew(exportOf("0"), folder.path(), folder / "out", outlineOf);
}

TEST_F(ExportPowerCut, APowerCutInAnExportOfAChangedBodyLeavesTheOldProjectOrTheNewOneWithItsOwnShape) {
    // The shift of 0 makes the old project and 0.3 the new one. Were the shifts equal, a mix of
    // both exports would go unnoticed.
    ASSERT_TRUE(Support::runProgram(exportOf("0")));
    Support::expectEachPowerCutToLeaveTheOldOrTheNew(exportOf("0.3"), folder.path(), folder / "out", outlineOf);
}

TEST_F(ExportPowerCut, APowerCutInAnExportWithAMappingFileLeavesTheOldProjectOrTheNewOneWithItsOwnMapping) {
    // The first export, and one again of a changed body.
    ASSERT_TRUE(Support::expectEachPowerCutToLeaveTheOldOrTheNew(exportWithMappingFileOf("0"), folder.path(),
                                                                 folder / "out", outlineOf));
    Support::expectEachPowerCutToLeaveTheOldOrTheNew(exportWithMappingFileOf("0.3"), folder.path(), folder / "out",
                                                     outlineOf);
}

TEST_F(ExportPowerCut, APowerCutInAnExportWhoseWorkingCopyCannotBeReplacedLeavesTheOldProjectOrTheNewOne) {
    ASSERT_TRUE(Support::runProgram(exportWithMappingFileOf("0")));
    blockWorkingCopy();
    Support::expectEachPowerCutToLeaveTheOldOrTheNew(exportWithMappingFileOf("0.3"), folder.path(), folder / "out",
                                                     outlineOf);
}

TEST_F(ExportPowerCut, AKilledExportLeavesTheOldProjectOrTheNewOneWithItsOwnShapeAndMapping) {
    struct Case {
        const char* name;
        std::function<void()> before;
    };
    const Case cases[] = {
        {"a first export", [] {}},
        {"an export again", [&] { ASSERT_TRUE(Support::runProgram(exportWithMappingFileOf("0"))); }},
        {"an export again whose working copy cannot be replaced",
         [&] {
             ASSERT_TRUE(Support::runProgram(exportWithMappingFileOf("0")));
             blockWorkingCopy();
         }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // This also clears away the blocking folder of an earlier case, so it has to come before
        // the case prepares its own start.
        std::filesystem::remove_all(folder / "out");
        each.before();
        Support::expectEachKillToLeaveTheOldOrTheNew(exportWithMappingFileOf("0.3"), folder.path(), folder / "out",
                                                     outlineOf);
    }
}

}  // namespace
