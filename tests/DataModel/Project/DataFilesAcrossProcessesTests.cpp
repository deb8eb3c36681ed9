#include <Support/Projects.h>
#include <Support/Sanitizers.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <utility>

// Processes that load one project folder while another process saves data files of its own into it. Each keeps the
// files of the project that it loaded, or fails and says why; none takes the other's.

namespace VandoralDataModel {
namespace {

using namespace Support;
using namespace std::string_literals;
using testing::Contains;
using testing::HasSubstr;

const std::vector<double> kLoadedNodes = {1, 2, 3, 4, 5, 6};  // Three to a node.
const std::vector<double> kOtherNodes = {7, 8, 9, 10, 11};    // Two to a node, and one left over.

/// In a child process, where an assertion cannot stop the test, says what went wrong.
bool holds(const testing::AssertionResult& result) {
    if (!result) std::cerr << result.message() << '\n';
    return static_cast<bool>(result);
}

/// Runs `prepare` in a process of its own, and `rest` there once `resume` is called. It counts as a success only if
/// both succeed.
class PausedProcess {
public:
    PausedProcess(const std::function<bool()>& prepare, const std::function<bool()>& rest) {
        EXPECT_EQ(pipe(ready_), 0);
        EXPECT_EQ(pipe(resume_), 0);
        child_ = fork();
        // Each side keeps only its own ends, so that it reads the end of the pipe should the other die.
        closeEnd(child_ == 0 ? ready_[0] : ready_[1]);
        closeEnd(child_ == 0 ? resume_[1] : resume_[0]);
        if (child_ == 0) {
            const char prepared = prepare() ? 1 : 0;
            char byte = 0;
            const bool resumed = write(ready_[1], &prepared, 1) == 1 && read(resume_[0], &byte, 1) == 1;
            _exit(prepared == 1 && resumed && rest() ? 0 : 1);
        }
        char prepared = 0;
        isPrepared_ = read(ready_[0], &prepared, 1) == 1 && prepared == 1;
    }
    PausedProcess(const PausedProcess&) = delete;
    PausedProcess& operator=(const PausedProcess&) = delete;

    ~PausedProcess() {
        if (child_ > 0) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
        for (int* end : {&ready_[0], &resume_[1]}) closeEnd(*end);
    }

    bool isPrepared() const { return isPrepared_; }

    /// Lets the process go on, and waits for its end.
    bool resume() {
        const bool resumed = write(resume_[1], "", 1) == 1;
        int status = 0;
        waitpid(std::exchange(child_, -1), &status, 0);
        return resumed && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    static void closeEnd(int& end) {
        if (end >= 0) close(std::exchange(end, -1));
    }

    int ready_[2] = {-1, -1};
    int resume_[2] = {-1, -1};
    pid_t child_ = -1;
    bool isPrepared_ = false;
};

bool succeedsInAProcessOfItsOwn(const std::function<bool()>& work) {
    const pid_t child = fork();
    if (child == 0) _exit(work() ? 0 : 1);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void setNodes(MeshField& nodes, std::int64_t components, const std::vector<double>& values) {
    nodes.setDataType(BinaryVariableType::Float64);
    nodes.setComponents(components);
    nodes.getData().setData(values);
}

MeshField& nodesOf(ProjectSimulation& project, std::size_t geometry = 0) {
    return dynamic_cast<SurfaceMesh&>(*project.getGeometry()[geometry].getMesh()).getNodes();
}

/// Nothing if they cannot be read.
std::optional<std::vector<double>> valuesOf(MeshField& field) {
    std::vector<double> values;
    if (!field.getData().appendData(values)) return std::nullopt;
    return values;
}

ExternalSerializer::WriteCallback writing(const std::string& content) {
    return
        [content](const char* path) { return replaceFile(path, content) ? MessageCode::Ok : MessageCode::WritingFile; };
}

/// A project whose geometry has a mesh, a host's file and an attached thumbnail, saved into `folder`.
class AnotherSave : public testing::TestWithParam<StorageMode> {
protected:
    void SetUp() override {
        sources.write("view.png", "picture");
        sources.write("other.png", "another picture");
        saveProjectInto(folder);
    }

    void saveProjectInto(const ScratchFolder& target) const {
        ProjectSimulation project;
        project.getThumbnail().setId("thumb");
        project.getThumbnail().setSourcePath(sources / "view.png");
        Geometry& geometry = append<Geometry>(project.getGeometry(), "geometry");
        SurfaceMesh mesh;
        mesh.getNodes().setId("nodes");
        setNodes(mesh.getNodes(), 3, kLoadedNodes);
        geometry.getMesh().set(mesh);
        geometry.getComponent().setId("component");
        geometry.getComponent().setWriteCallback(writing("solid"));
        ASSERT_TRUE(saves(project, target, GetParam()));
    }

    /// What the other process does: it gives the nodes values of another shape, and the thumbnail and the host's file,
    /// where there are any, other contents, all under the names that they had.
    bool savesOtherFiles(const ScratchFolder& target) const {
        ProjectSimulation project;
        if (!holds(loads(project, target))) return false;
        for (std::size_t i = 0; i < project.getGeometry().size(); ++i) setNodes(nodesOf(project, i), 2, kOtherNodes);
        if (!project.getThumbnail().dataFilePath().empty()) {
            project.getThumbnail().setSourcePath(sources / "other.png");
            project.getGeometry()[0].getComponent().setWriteCallback(writing("another solid"));
        }
        return holds(saves(project, target, GetParam()));
    }

    const ScratchFolder sources;
    const ScratchFolder folder;
};

INSTANTIATE_TEST_SUITE_P(InBothForms, AnotherSave, testing::ValuesIn(kBothModes),
                         [](const auto& test) { return test.param == StorageMode::OneFile ? "OneFile" : "Separated"; });

// The later save writes its project whole, since the folder is no longer as it loaded it; its data files go with it,
// whether it has read their values or not.
TEST_P(AnotherSave, ALaterSaveKeepsTheFilesOfTheProjectThatItLoaded) {
    for (const bool readsValues : {false, true}) {
        SCOPED_TRACE(readsValues);
        const ScratchFolder shared;
        saveProjectInto(shared);
        auto project = std::make_shared<ProjectSimulation>();
        PausedProcess later(
            [&] {
                return holds(loads(*project, shared)) && (!readsValues || valuesOf(nodesOf(*project)) == kLoadedNodes);
            },
            [&] {
                project->setDescription("later");
                return holds(saves(*project, shared, GetParam()));
            });
        ASSERT_TRUE(later.isPrepared());
        ASSERT_TRUE(succeedsInAProcessOfItsOwn([&] { return savesOtherFiles(shared); }));
        ASSERT_TRUE(later.resume());

        ProjectSimulation reopened;
        ASSERT_TRUE(loads(reopened, shared));
        EXPECT_EQ(reopened.getDescription(), "later");
        EXPECT_EQ(nodesOf(reopened).getComponents(), 3);
        EXPECT_EQ(valuesOf(nodesOf(reopened)), kLoadedNodes);
        EXPECT_EQ(readFile(reopened.getThumbnail().sourcePath()), "picture"s);
        EXPECT_EQ(shared.read("component.file.vandoral"), "solid");
    }
}

TEST_P(AnotherSave, AReaderGetsTheValuesOfTheProjectThatItLoadedThroughEveryCopy) {
    auto project = std::make_shared<ProjectSimulation>();
    std::optional<MeshField> copy;
    PausedProcess reader(
        [&] {
            if (!holds(loads(*project, folder))) return false;
            copy.emplace(nodesOf(*project));
            return true;
        },
        [&] {
            const bool isOwn = nodesOf(*project).getComponents() == 3 && valuesOf(nodesOf(*project)) == kLoadedNodes;
            // The copy outlives the project that it was taken from.
            project.reset();
            return isOwn && copy->getComponents() == 3 && valuesOf(*copy) == kLoadedNodes;
        });
    ASSERT_TRUE(reader.isPrepared());
    ASSERT_TRUE(succeedsInAProcessOfItsOwn([&] { return savesOtherFiles(folder); }));
    EXPECT_TRUE(reader.resume());
}

// A process keeps open no more than a quarter of the files that it may open at once. A member whose file it could not
// keep open is known by the file's stamp alone: once another file has taken the place of that one, its values are
// gone, and reading them and saving the project fail.
TEST_P(AnotherSave, PastTheFilesThatItMayKeepOpenAReaderAndALaterSaveFailAndSayWhy) {
    constexpr rlim_t kOpenFiles = 64;
    constexpr int kKeptOpen = kOpenFiles / 4;
    constexpr int kFields = kKeptOpen + 3;
    const ScratchFolder many;
    {
        ProjectSimulation project;
        for (int i = 0; i < kFields; ++i) {
            SurfaceMesh mesh;
            mesh.getNodes().setId("nodes" + std::to_string(i));
            setNodes(mesh.getNodes(), 3, kLoadedNodes);
            append<Geometry>(project.getGeometry(), "geometry" + std::to_string(i)).getMesh().set(mesh);
        }
        ASSERT_TRUE(saves(project, many, GetParam()));
    }
    const std::string replaced = "': another file has taken its place since the project was loaded or saved";

    auto project = std::make_shared<ProjectSimulation>();
    PausedProcess later(
        [&] {
            rlimit limit{};
            getrlimit(RLIMIT_NOFILE, &limit);
            limit.rlim_cur = kOpenFiles;
            if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
            // What a project kept open is free again once it has gone.
            if (ProjectSimulation gone; !holds(loads(gone, many))) return false;
            return holds(loads(*project, many));
        },
        [&] {
            int own = 0;
            int refused = 0;
            for (int i = 0; i < kFields; ++i) {
                BinarySerializer& data = nodesOf(*project, static_cast<std::size_t>(i)).getData();
                std::vector<double> values;
                VandoralMessages messages;
                if (data.appendData(values, messages)) {
                    own += values == kLoadedNodes ? 1 : 0;
                } else if (testing::Value(messages.errors, Contains(isMessage(MessageCode::ReadingFile,
                                                                              "Cannot read binary file '" +
                                                                                  data.dataFilePath() + replaced)))) {
                    ++refused;
                }
            }
            project->setDescription("later");
            VandoralMessages messages;
            const bool saved = saveProject(*project, many.path(), messages, GetParam());
            const bool saysWhy = testing::Value(
                messages.errors,
                Contains(
                    isMessage(MessageCode::CopyingFile,
                              testing::AllOf(HasSubstr("Cannot save binary file '" + toBackslashes(many / "nodes")),
                                             HasSubstr(".file.vdl" + replaced + ", before its values were read")))));
            const bool isAsExpected = own == kKeptOpen && refused == kFields - kKeptOpen && !saved && saysWhy;
            if (!isAsExpected) {
                std::cerr << own << " read as loaded, " << refused << " refused; "
                          << messages.toText(true, true, true, true) << '\n';
            }
            return isAsExpected;
        });
    ASSERT_TRUE(later.isPrepared());
    ASSERT_TRUE(succeedsInAProcessOfItsOwn([&] { return savesOtherFiles(many); }));
    EXPECT_TRUE(later.resume());

    // The folder is as the other process saved it.
    ProjectSimulation reopened;
    ASSERT_TRUE(loads(reopened, many));
    EXPECT_EQ(reopened.getDescription(), "");
    for (int i = 0; i < kFields; ++i) {
        EXPECT_EQ(nodesOf(reopened, static_cast<std::size_t>(i)).getComponents(), 2);
        EXPECT_EQ(valuesOf(nodesOf(reopened, static_cast<std::size_t>(i))), kOtherNodes);
    }
}

// The other process attaches a picture of another kind, which the folder holds under another name. The later save
// leaves only its own, as a save in one process does when the kind changes; a user's files whose names look like the
// other's stay.
TEST_P(AnotherSave, ALaterSaveLeavesNoAttachedFileOfTheOtherUnderAnotherExtension) {
    const std::map<std::string, std::string> users = {
        {"thumb.file.gif", "a picture of mine"},
        {"thumb.file.jpg.bak", "a copy of mine"},
        {"thumb.files.jpg", "another of mine"},
    };
    sources.write("other.jpg", "a picture of another kind");
    auto project = std::make_shared<ProjectSimulation>();
    PausedProcess later([&] { return holds(loads(*project, folder)); },
                        [&] {
                            project->setDescription("later");
                            return holds(saves(*project, folder, GetParam()));
                        });
    ASSERT_TRUE(later.isPrepared());
    ASSERT_TRUE(succeedsInAProcessOfItsOwn([&] {
        ProjectSimulation other;
        if (!holds(loads(other, folder))) return false;
        other.getThumbnail().setSourcePath(sources / "other.jpg");
        return holds(saves(other, folder, GetParam()));
    }));
    ASSERT_TRUE(folder.has("thumb.file.jpg"));
    for (const auto& [name, content] : users) folder.write(name, content);
    ASSERT_TRUE(later.resume());

    EXPECT_TRUE(succeedsInAProcessOfItsOwn([&] {
        ProjectSimulation reopened;
        return holds(loads(reopened, folder)) && reopened.getDescription() == "later" &&
               readFile(reopened.getThumbnail().sourcePath()) == "picture"s;
    }));
    EXPECT_FALSE(folder.has("thumb.file.jpg"));
    EXPECT_EQ(folder.read("thumb.file.png"), "picture");
    for (const auto& [name, content] : users) EXPECT_EQ(folder.read(name), content) << name;
}

/// How many files the process has open.
std::size_t openFiles() {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) count += entry.exists() ? 1 : 0;
    // The listing itself has one open.
    return count - 1;
}

// A host that keeps most of the files that it may open leaves a load too few to keep the project's open. Each of those
// is known by the stamp of what the load found, so that once another process has saved files of its own under their
// names, a reader gets the values that it loaded or fails and says why, and a save elsewhere ships none of the other's.
TEST_P(AnotherSave, ALoadShortOfFilesTakesNoneThatAnotherProcessSavesForItsOwn) {
    constexpr int kGeometries = 50;
    const ScratchFolder many;
    const auto saveAll = [&](ProjectSimulation& project, std::int64_t components, const std::vector<double>& nodes,
                             const std::string& body) {
        sources.write("body.gkt", body);
        for (int i = 0; i < kGeometries; ++i) {
            const std::string id = std::to_string(i);
            if (project.getGeometry().size() <= static_cast<std::size_t>(i)) {
                SurfaceMesh mesh;
                mesh.getNodes().setId("nodes" + id);
                Geometry& added = append<Geometry>(project.getGeometry(), "geometry" + id);
                added.getMesh().set(mesh);
                added.getExternalGeometry().setId("body" + id);
            }
            setNodes(nodesOf(project, static_cast<std::size_t>(i)), components, nodes);
            project.getGeometry()[static_cast<std::size_t>(i)].getExternalGeometry().setSourcePath(sources /
                                                                                                   "body.gkt");
        }
        return holds(saves(project, many, GetParam()));
    };
    {
        ProjectSimulation project;
        ASSERT_TRUE(saveAll(project, 3, kLoadedNodes, "loaded body"));
    }

    auto project = std::make_shared<ProjectSimulation>();
    std::vector<int> hostsFiles;
    PausedProcess later(
        [&] {
            rlimit limit{};
            getrlimit(RLIMIT_NOFILE, &limit);
            limit.rlim_cur = 256;
            if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
            // The sanitizers' checks fail where the process has no file left for them.
            const std::size_t inUse = kHasSanitizers ? 150 : 200;
            while (openFiles() < inUse) hostsFiles.push_back(open("/dev/null", O_RDONLY | O_CLOEXEC));
            return holds(loads(*project, many));
        },
        [&] {
            // The host lets its own files go, so that reading and saving are short of nothing.
            for (const int file : hostsFiles) close(file);
            int own = 0;
            int refused = 0;
            for (int i = 0; i < kGeometries; ++i) {
                BinarySerializer& data = nodesOf(*project, static_cast<std::size_t>(i)).getData();
                std::vector<double> values;
                VandoralMessages messages;
                if (data.appendData(values, messages)) {
                    own += values == kLoadedNodes ? 1 : 0;
                } else if (testing::Value(messages.errors, testing::ElementsAre(isMessage(
                                                               MessageCode::ReadingFile,
                                                               "Cannot read binary file '" + data.dataFilePath() +
                                                                   "': another file has taken its place since the "
                                                                   "project was loaded or saved")))) {
                    ++refused;
                    // The host has them still, so that only the attached files are left to the save.
                    data.setData(kLoadedNodes);
                }
            }
            const ScratchFolder elsewhere;
            VandoralMessages messages;
            const bool saved = saveProject(*project, elsewhere.path(), messages, GetParam());
            const std::string otherValues(reinterpret_cast<const char*>(kOtherNodes.data()),
                                          kOtherNodes.size() * sizeof(double));
            bool shipsOthers = false;
            for (const std::string& name : elsewhere.names()) {
                const std::string bytes = elsewhere.read(name);
                shipsOthers = shipsOthers || bytes == "other body" || bytes == otherValues;
            }
            const bool saysWhy = testing::Value(
                messages.errors,
                Contains(isMessage(MessageCode::CopyingFile,
                                   testing::AllOf(testing::StartsWith("Cannot save external file "),
                                                  HasSubstr("another file has taken its place since the project was "
                                                            "loaded or saved")))));
            const bool isAsExpected = own + refused == kGeometries && refused > 0 && !saved && saysWhy && !shipsOthers;
            if (!isAsExpected) {
                std::cerr << own << " read as loaded, " << refused << " refused; "
                          << messages.toText(true, true, true, true) << '\n';
            }
            return isAsExpected;
        });
    ASSERT_TRUE(later.isPrepared());
    ASSERT_TRUE(succeedsInAProcessOfItsOwn([&] {
        ProjectSimulation other;
        return holds(loads(other, many)) && saveAll(other, 2, kOtherNodes, "other body");
    }));
    EXPECT_TRUE(later.resume());
}

/// A project of two bodies is loaded; another process adds a third and saves; the first then saves in place, with text
/// dumps, and without or with `onlyChanged`.
class SaveAfterAnotherWithDataFiles : public testing::TestWithParam<std::tuple<StorageMode, bool>> {
protected:
    void SetUp() override {
        sources.write("body.gkt", "a body");
        ProjectSimulation project;
        for (const char* suffix : {"1", "2"}) addBody(project, suffix);
        ASSERT_TRUE(saves(project, folder, mode(), options()));
    }

    StorageMode mode() const { return std::get<0>(GetParam()); }
    SaveOptions options() const { return {.writeTextDumps = true, .onlyChanged = std::get<1>(GetParam())}; }

    /// A body with a mesh whose nodes are in a data file, and its kernel file attached.
    void addBody(ProjectSimulation& project, const std::string& suffix) const {
        Geometry& geometry = append<Geometry>(project.getGeometry(), "geometry" + suffix);
        SurfaceMesh mesh;
        mesh.getNodes().setId("nodes" + suffix);
        setNodes(mesh.getNodes(), 3, kLoadedNodes);
        geometry.getMesh().set(mesh);
        geometry.getExternalGeometry().setId("shape" + suffix);
        geometry.getExternalGeometry().setSourcePath(sources / "body.gkt");
    }

    /// The third body has a host's file as well.
    testing::AssertionResult anotherProcessAddsABody() const {
        const bool saved = succeedsInAProcessOfItsOwn([&] {
            ProjectSimulation theirs;
            if (!holds(loads(theirs, folder))) return false;
            addBody(theirs, "3");
            theirs.getGeometry()[2].getComponent().setId("component3");
            theirs.getGeometry()[2].getComponent().setWriteCallback(writing("solid"));
            return holds(saves(theirs, folder, mode(), options()));
        });
        if (saved && folder.has("nodes3.file.vdl") && folder.has("shape3.file.gkt") &&
            folder.has("component3.file.vandoral")) {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure() << "the other process did not save";
    }

    const ScratchFolder sources;
    const ScratchFolder folder;
};

INSTANTIATE_TEST_SUITE_P(InBothForms, SaveAfterAnotherWithDataFiles,
                         testing::Combine(testing::ValuesIn(kBothModes), testing::Bool()), [](const auto& test) {
                             return std::string(std::get<0>(test.param) == StorageMode::OneFile ? "OneFile"
                                                                                                : "Separated") +
                                    (std::get<1>(test.param) ? "_OnlyChanged" : "_Whole");
                         });

// The third body's documents, data file, text dump, attached file and host's file all go; the user's files beside
// them stay, even those whose names begin like the third body's.
TEST_P(SaveAfterAnotherWithDataFiles, LeavesNoFileOfWhatOnlyTheOtherSaveHeld) {
    const std::map<std::string, std::string> users = {
        {"notes.txt", "mine"},
        {"shape3.file.gkt.bak", "a copy of mine"},
        {"nodes3.file.vdl.txt.old", "another copy of mine"},
    };
    for (const auto& [name, content] : users) folder.write(name, content);

    ProjectSimulation ours;
    ASSERT_TRUE(loads(ours, folder));
    ours.setDescription("ours");
    ASSERT_TRUE(anotherProcessAddsABody());

    EXPECT_TRUE(saves(ours, folder, mode(), options()));
    EXPECT_TRUE(succeedsInAProcessOfItsOwn([&] {
        ProjectSimulation reopened;
        return holds(loads(reopened, folder)) && reopened.getDescription() == "ours" &&
               reopened.getGeometry().size() == 2;
    }));
    const ScratchFolder alone;
    ASSERT_TRUE(saves(ours, alone, mode(), options()));
    std::vector<std::string> usersNames;
    for (const auto& [name, content] : users) usersNames.push_back(name);
    EXPECT_EQ(folderDifferences(folder, alone, usersNames), "");
    for (const auto& [name, content] : users) EXPECT_EQ(folder.read(name), content) << name;
}

// A body that the loaded project has removed, asking to keep its files, keeps them although the other save still holds
// it; only the third body's go.
TEST_P(SaveAfterAnotherWithDataFiles, KeepsTheFilesThatARemovalSpares) {
    ProjectSimulation ours;
    ASSERT_TRUE(loads(ours, folder));
    ours.getGeometry().removeAt(1, {.deleteFiles = false});
    ASSERT_TRUE(anotherProcessAddsABody());

    // Text dumps would be refused for an array that no document names.
    EXPECT_TRUE(saves(ours, folder, mode(), {.onlyChanged = std::get<1>(GetParam())}));
    const std::set<std::string> names = folder.names();
    for (const char* kept : {"nodes2.file.vdl", "shape2.file.gkt"}) EXPECT_TRUE(names.contains(kept)) << kept;
    for (const char* gone : {"nodes3.file.vdl", "nodes3.file.vdl.txt", "shape3.file.gkt", "component3.file.vandoral"}) {
        EXPECT_FALSE(names.contains(gone)) << gone;
    }
}

}  // namespace
}  // namespace VandoralDataModel
