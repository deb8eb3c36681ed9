#include <Support/Child.h>
#include <Support/Projects.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

// A project folder may come from anyone, and may hold a link under any name that the library uses for itself. No save
// changes anything outside the folder through it.

namespace VandoralDataModel {
namespace {

using namespace Support;
namespace fs = std::filesystem;

/// Every entry below `root`, with what it is and, for a file, its bytes; links are not followed.
std::map<std::string, std::string> snapshotOf(const fs::path& root) {
    std::map<std::string, std::string> entries;
    const auto note = [&](const fs::path& path) {
        const std::string name = fs::relative(path, root.parent_path()).string();
        const fs::file_status status = fs::symlink_status(path);
        if (fs::is_symlink(status)) {
            entries[name] = "link to " + fs::read_symlink(path).string();
        } else if (fs::is_directory(status)) {
            entries[name] = "folder";
        } else {
            std::ostringstream bytes;
            bytes << std::ifstream(path, std::ios::binary).rdbuf();
            entries[name] = bytes.str();
        }
    };
    note(root);
    if (fs::is_directory(fs::symlink_status(root))) {
        for (const auto& entry : fs::recursive_directory_iterator(root)) note(entry.path());
    }
    return entries;
}

bool holdsText(const std::vector<VandoralMessage>& errors, const std::string& part) {
    return std::any_of(errors.begin(), errors.end(),
                       [&](const VandoralMessage& error) { return error.text.find(part) != std::string::npos; });
}

class OutsideTheFolder : public testing::TestWithParam<StorageMode> {
protected:
    void SetUp() override {
        sources.write("view.png", "picture");
        sources.write("view.jpg", "another picture");
        saveSeeds();
    }

    /// A project with a file of each kind that a save writes: documents, links, a data file and its dump, an attached
    /// file and one that the host writes.
    ProjectSimulation original() const {
        ProjectSimulation project;
        project.setId("root");
        project.getThumbnail().setId("thumb");
        project.getThumbnail().setSourcePath(sources / "view.png");
        SurfaceMesh mesh;
        mesh.getNodes().setId("nodes");
        mesh.getNodes().getData().setData<std::int32_t>({1, 2, 3});
        Geometry& geometry = append<Geometry>(project.getGeometry(), "geometry");
        geometry.getMesh().set(mesh);
        geometry.getComponent().setId("component");
        geometry.getComponent().setWriteCallback(
            [](const char* path) { return replaceFile(path, "solid") ? 0 : -9988; });
        append<ForceLoad>(
            append<ProblemDefinitionStudySimulation>(project.getProblemDefinitionStudies(), "study").getLoads(),
            "load");
        append<ProblemDefinitionStudySimulation>(project.getProblemDefinitionStudies(), "gone");
        return project;
    }

    /// Changes what each kind of file holds, and removes a study with its files.
    void edit(ProjectSimulation& project) const {
        project.setDescription("edited");
        project.getThumbnail().setSourcePath(sources / "view.jpg");
        project.getProblemDefinitionStudies().removeAt(1);
        dynamic_cast<SurfaceMesh&>(*project.getGeometry()[0].getMesh())
            .getNodes()
            .getData()
            .setData<std::int32_t>({4, 5, 6, 7});
        project.getGeometry()[0].getComponent().setWriteCallback(
            [](const char* path) { return replaceFile(path, "another solid") ? 0 : -9988; });
    }

    /// The project in either form, with the ids that every save of it keeps.
    void saveSeeds() {
        ProjectSimulation project = original();
        ASSERT_TRUE(saves(project, seed(StorageMode::SeparatedFiles), StorageMode::SeparatedFiles, kWithDumps));
        ASSERT_TRUE(saves(project, seed(StorageMode::OneFile), StorageMode::OneFile, kWithDumps));
    }

    const ScratchFolder& seed(StorageMode mode) const { return mode == StorageMode::OneFile ? oneFile : separated; }

    /// The names that the library reads and writes in a folder of either form, those that it keeps for itself, and
    /// those under which a save in `mode` stages its files. The documents of the objects with generated ids stand for
    /// one another: those of one of them are enough.
    std::set<std::string> libraryNames(StorageMode mode) const {
        std::set<std::string> names = {"incoming.vandoral-tmp", OpenFolder::kQueueFileName, SaveJournal::kFileName};
        for (const std::string& name : seed(mode).names()) names.insert(name + ".vandoral-tmp");
        for (const StorageMode form : kBothModes) {
            for (const std::string& name : seed(form).names()) names.insert(name);
        }
        constexpr std::size_t kIdLength = 36;
        std::string generated;
        std::erase_if(names, [&](const std::string& name) {
            if (name.size() <= kIdLength || name[kIdLength] != '.' || std::count(name.begin(), name.end(), '-') < 4) {
                return false;
            }
            if (generated.empty()) generated = name.substr(0, kIdLength);
            return !name.starts_with(generated);
        });
        return names;
    }

    /// The user's files beside the project folder: a folder with a subfolder, and a file.
    static void writeUsersFiles(const ScratchFolder& outside) {
        outside.write("victim/notes.txt", "the user's notes");
        outside.write("victim/thesis.docx", "the user's thesis");
        outside.write("victim/sub/kept.txt", "kept");
        outside.write("file", "the user's file");
    }

    static constexpr SaveOptions kWithDumps{.writeTextDumps = true};

    const ScratchFolder sources;
    const ScratchFolder separated;
    const ScratchFolder oneFile;
};

// Each name in turn is a link to a folder, and to a file, outside the project folder, as the project folder is saved
// anew and in place. The save either succeeds, and the folder reopens in another process as saved, or it fails and
// names the entry. Nothing outside changes.
TEST_P(OutsideTheFolder, NothingOutsideChangesThroughALinkAtAnyOfTheLibrarysNames) {
    const StorageMode mode = GetParam();
    // What the edited project is as a clean save leaves it.
    const ScratchFolder expected;
    {
        ProjectSimulation project;
        ASSERT_TRUE(loads(project, seed(mode)));
        edit(project);
        ASSERT_TRUE(saves(project, expected, mode));
    }
    for (const std::string& name : libraryNames(mode)) {
        for (const char* target : {"victim", "file"}) {
            for (const bool isInPlace : {false, true}) {
                SCOPED_TRACE(name + " to " + std::string(target) + (isInPlace ? ", in place" : ", anew"));
                const ScratchFolder outside;
                writeUsersFiles(outside);
                const std::map<std::string, std::string> outsideBefore = snapshotOf(outside.path());
                const ScratchFolder folder;
                ProjectSimulation project;
                if (isInPlace) fs::copy(seed(mode).path(), folder.path());
                ASSERT_TRUE(loads(project, isInPlace ? folder : seed(mode)));
                edit(project);
                fs::remove_all(folder / name);
                fs::create_symlink(outside / target, folder / name);

                VandoralMessages messages;
                const bool isSaved = saveProject(project, folder.path(), messages, mode, kWithDumps);
                EXPECT_EQ(snapshotOf(outside.path()), outsideBefore);
                if (!isSaved) {
                    EXPECT_TRUE(holdsText(messages.errors, name)) << messages.toText(true, true, true, true);
                    continue;
                }
                // Reopened by a process that holds nothing of the project, and saved again where nothing is in the way.
                runInChild(
                    [&] {
                        ProjectSimulation reopened;
                        const ScratchFolder again;
                        // The child must not go on with the test, and unwind the folders of the parent.
                        try {
                            const testing::AssertionResult loaded = loads(reopened, folder);
                            const testing::AssertionResult saved = saves(reopened, again, mode);
                            const std::string differences = folderDifferences(again, expected);
                            if (loaded && saved && differences.empty()) return true;
                            std::cerr << loaded.message() << saved.message() << differences << std::endl;
                        } catch (const std::exception& exception) {
                            std::cerr << exception.what() << std::endl;
                        }
                        return false;
                    },
                    std::chrono::minutes(1));
            }
        }
    }
}

// A folder of someone else's at a name that a save needs stays as it is, and the failure names what is in the way.
TEST_P(OutsideTheFolder, AFolderInTheWayIsNamedAndKept) {
    const StorageMode mode = GetParam();
    const std::string document = mode == StorageMode::OneFile ? "project.json" : "root.json";
    const struct {
        std::string entry;
        std::string refusal;
    } cases[] = {
        {"save.vandoral-journal/mine.txt",
         "save.vandoral-journal\\mine.txt: Is in a folder that has the name of the save's journal"},
        {document + ".vandoral-tmp/mine.txt", document + ".vandoral-tmp: Is a directory"},
    };
    for (const auto& [entry, refusal] : cases) {
        for (const bool isInPlace : {false, true}) {
            SCOPED_TRACE(entry + (isInPlace ? ", in place" : ", anew"));
            const ScratchFolder folder;
            ProjectSimulation project;
            if (isInPlace) fs::copy(seed(mode).path(), folder.path());
            ASSERT_TRUE(loads(project, isInPlace ? folder : seed(mode)));
            edit(project);
            folder.write(entry, "mine");

            VandoralMessages messages;
            EXPECT_FALSE(saveProject(project, folder.path(), messages, mode));
            EXPECT_THAT(messages.errors,
                        testing::Contains(
                            isMessage(MessageCode::WritingFile, testing::EndsWith(toBackslashes(folder / refusal)))));
            EXPECT_EQ(folder.read(entry), "mine");
            if (isInPlace) {
                ProjectSimulation reopened;
                ASSERT_TRUE(loads(reopened, folder));
                EXPECT_EQ(reopened.getDescription(), "");
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(InBothForms, OutsideTheFolder, testing::ValuesIn(kBothModes),
                         [](const auto& test) { return test.param == StorageMode::OneFile ? "OneFile" : "Separated"; });

}  // namespace
}  // namespace VandoralDataModel
