#include <Support/Child.h>
#include <Support/Projects.h>

#include <filesystem>

// What a save that changes a folder's form deletes, which form a folder then loads as, what a load never takes for a
// document, and what becomes of a project that a folder held before another was saved into it.

namespace VandoralDataModel {
namespace {

using namespace Support;
using testing::ElementsAre;
using testing::HasSubstr;
using Study = ProblemDefinitionStudySimulation;

ProjectSimulation projectWithLoads(int count) {
    Study study;
    for (int i = 0; i < count; ++i) {
        ForceLoad load;
        load.setName("Force " + std::to_string(i));
        load.setMagnitude(10.0 + i);
        study.getLoads().addCopyOfNew(load);
    }
    ProjectSimulation project;
    project.setDescription("ours");
    project.getProblemDefinitionStudies().addCopy(study);
    return project;
}

template <class Root>
Root loadedFrom(const std::string& path, const LoadOptions& options = {}) {
    Root root;
    VandoralMessages messages;
    EXPECT_TRUE(loadProjectFromPath(root, path, messages, options)) << messages.toText(true, true, true, true);
    return root;
}

std::map<std::string, std::string> contentsOf(const ScratchFolder& folder, const std::set<std::string>& names) {
    std::map<std::string, std::string> contents;
    for (const std::string& name : names) contents[name] = folder.read(name);
    return contents;
}

std::set<std::string> namesAdded(const ScratchFolder& folder, const std::set<std::string>& before) {
    std::set<std::string> added;
    for (const std::string& name : folder.names()) {
        if (!before.contains(name)) added.insert(name);
    }
    return added;
}

TEST(FormSwitch, ToOneDocumentDeletesOnlyTheDocumentsOfTheSavedProject) {
    const ScratchFolder folder;
    ProjectSimulation original = projectWithLoads(3);
    ASSERT_TRUE(saves(original, folder, StorageMode::SeparatedFiles));
    const std::set<std::string> ours = folder.names();

    // Beside it: a user's files and a lone object, and a load that a save of the study alone added.
    folder.write("results.json", R"({"data": [{"type": "ForceLoad", "id": "r1", "attributes": {}}]})");
    for (const char* name : {"x_y.relationships.z.json", "abc.relationships.json", "report.relationships.final.json"}) {
        folder.write(name, R"({"relationships": {}})");
    }
    const std::set<std::string> users = namesAdded(folder, ours);
    ForceLoad lone;
    ASSERT_TRUE(saves(lone, folder, StorageMode::SeparatedFiles));
    {
        auto study = loadedFrom<Study>(folder.path() + "/" +
                                       original.getProblemDefinitionStudies()[0].fileName(DocumentKind::Object));
        study.getLoads().addCopyOfNew(ForceLoad());
        VandoralMessages messages;
        ASSERT_TRUE(saveProject(study, folder.path(), messages, StorageMode::SeparatedFiles, {.onlyChanged = true}));
    }
    std::set<std::string> others = namesAdded(folder, ours);
    const std::map<std::string, std::string> before = contentsOf(folder, others);

    auto edited = loadedFrom<ProjectSimulation>(folder.path());
    edited.setDescription("ours, as one document");
    VandoralMessages messages;
    ASSERT_TRUE(saveProject(edited, folder.path(), messages, StorageMode::OneFile));

    // Every document of ours has gone, and nothing else has changed.
    others.insert("project.json");
    EXPECT_EQ(folder.names(), others);
    others.erase("project.json");
    EXPECT_EQ(contentsOf(folder, others), before);

    // One warning names what looks like a document of this project, but the user's own files it leaves unnamed.
    ASSERT_THAT(messages.warnings, ElementsAre(isMessage(1000)));
    for (const std::string& name : others) {
        EXPECT_EQ(messages.warnings[0].text.find("'" + name + "'") != std::string::npos,
                  name != "results.json" && name != "x_y.relationships.z.json")
            << name;
    }

    // The folder loads what was saved.
    EXPECT_TRUE(loadedFrom<ProjectSimulation>(folder.path()).isEqual(edited));
    EXPECT_TRUE(users.contains("results.json"));
}

TEST(FormSwitch, ToSeparateDocumentsDeletesOnlyTheProjectsOwnOneDocument) {
    const ScratchFolder folder;
    ProjectSimulation original = projectWithLoads(2);
    ASSERT_TRUE(saves(original, folder, StorageMode::OneFile));
    folder.write("PROJECT.JSON", "a user's notes");
    auto edited = loadedFrom<ProjectSimulation>(folder.path());
    edited.setDescription("ours, as separate documents");
    ASSERT_TRUE(saves(edited, folder, StorageMode::SeparatedFiles));
    EXPECT_FALSE(folder.has("project.json"));
    EXPECT_EQ(folder.read("PROJECT.JSON"), "a user's notes");
    EXPECT_TRUE(loadedFrom<ProjectSimulation>(folder.path()).isEqual(edited));

    // A "project.json" that holds no project stays, and the folder loads the separate documents.
    const ScratchFolder shared;
    const std::string users = R"({"data": [{"type": "ForceLoad", "id": "r1", "attributes": {}}]})";
    shared.write("project.json", users);
    ASSERT_TRUE(saves(edited, shared, StorageMode::SeparatedFiles));
    EXPECT_EQ(shared.read("project.json"), users);
    EXPECT_TRUE(loadedFrom<ProjectSimulation>(shared.path()).isEqual(edited));
}

TEST(FormSwitch, AFolderWhoseSeparateDocumentsHoldNoRootLoadsItsOneDocument) {
    const ScratchFolder folder;
    ProjectSimulation project = projectWithLoads(2);
    ASSERT_TRUE(saves(project, folder, StorageMode::OneFile));
    ForceLoad lone;
    ASSERT_TRUE(saves(lone, folder, StorageMode::SeparatedFiles));
    EXPECT_TRUE(loadedFrom<ProjectSimulation>(folder.path()).isEqual(project));

    // A root among the separate documents wins, as ever.
    ProjectSimulation other = projectWithLoads(1);
    ASSERT_TRUE(saves(other, folder, StorageMode::SeparatedFiles));
    EXPECT_TRUE(loadedFrom<ProjectSimulation>(folder.path()).isEqual(other));
}

TEST(FormSwitch, AMappingFileBesideTheProjectIsNeverRead) {
    const ScratchFolder folder;
    ProjectSimulation project = projectWithLoads(2);
    ASSERT_TRUE(saves(project, folder, StorageMode::SeparatedFiles));
    folder.write("modelMapping.json", "{ not JSON");
    EXPECT_TRUE(loadedFrom<ProjectSimulation>(folder.path()).isEqual(project));
    ASSERT_TRUE(saves(project, folder, StorageMode::OneFile));
    EXPECT_TRUE(loadedFrom<ProjectSimulation>(folder.path()).isEqual(project));
    EXPECT_EQ(folder.read("modelMapping.json"), "{ not JSON");
}

TEST(FormSwitch, AnObjectWithTheIdProjectHasNoSeparateDocument) {
    // A link to "project" does not read the whole project's document as that object's.
    const ScratchFolder folder;
    writeProject(folder, StorageMode::SeparatedFiles,
                 {document("ProjectSimulation", "root", "",
                           toMany("problemdefinitionstudies", linkTo("ProblemDefinitionStudySimulation", "project")))});
    writeProject(folder, StorageMode::OneFile,
                 {document("ProblemDefinitionStudySimulation", "project", R"("Name": "in project.json")")});
    ProjectSimulation loaded;
    VandoralMessages messages;
    EXPECT_FALSE(loadProjectFromPath(loaded, folder.path(), messages));
    EXPECT_THAT(messages.errors, testing::Contains(isMessage(-9994, HasSubstr("project.json"))));

    // A save as separate documents refuses the id, and says why.
    ProjectSimulation project;
    Study study;
    study.setId("Project");
    project.getProblemDefinitionStudies().addCopy(study);
    const ScratchFolder target;
    EXPECT_FALSE(saveProject(project, target.path(), messages, StorageMode::SeparatedFiles));
    ASSERT_FALSE(messages.errors.empty());
    EXPECT_THAT(messages.errors.front(), isMessage(-9978, HasSubstr("ID=Project as a separate document")));
    EXPECT_TRUE(target.names().empty());
    EXPECT_TRUE(saves(project, target, StorageMode::OneFile));
}

/// The root of another project behind a link to a file of the folder is what a load would still find, and no save
/// removes a link: the save fails before it changes anything, and names it.
TEST(FormSwitch, ASaveBesideTheLinkedRootOfAnotherProjectFailsAndSaysWhy) {
    for (const StorageMode mode : kBothModes) {
        const ScratchFolder folder;
        ProjectSimulation ours = projectWithLoads(1);
        ASSERT_TRUE(saves(ours, folder, mode));
        folder.write("theirs.txt", R"({"data": [{"type": "Project", "id": "theirs", "attributes": {}}]})");
        std::filesystem::create_symlink("theirs.txt", folder / "theirs.json");
        const std::map<std::string, std::string> before = contentsOf(folder, folder.names());

        ours.setDescription("changed");
        VandoralMessages messages;
        EXPECT_FALSE(saveProject(ours, folder.path(), messages, mode));
        EXPECT_THAT(messages.errors, ElementsAre(isMessage(-9977, HasSubstr("theirs.json there is the root of "
                                                                            "another project, and a link"))));
        EXPECT_EQ(contentsOf(folder, folder.names()), before);
        EXPECT_TRUE(std::filesystem::is_symlink(folder / "theirs.json"));
    }
}

/// What can be told of a project without its paths: its description, the magnitudes of its loads, and the values of
/// its meshes' nodes.
std::pair<std::string, std::vector<double>> outlineOf(ProjectSimulation& project) {
    std::vector<double> values;
    for (const auto& load : dynamic_cast<Study&>(project.getProblemDefinitionStudies()[0]).getLoads()) {
        values.push_back(dynamic_cast<const ForceLoad&>(*load).getMagnitude());
    }
    for (const auto& geometry : project.getGeometry()) {
        auto& mesh = dynamic_cast<SurfaceMesh&>(*geometry->getMesh());
        if (!mesh.getNodes().getData().appendData(values)) values.push_back(-1.0);
    }
    return {project.getDescription(), values};
}

/// Each project of the folder in turn, and then the first again, is saved into it from a process of its own, which
/// loads the project from a folder where it was saved alone. After each save, the folder holds what that one does, as
/// a process that has never seen either project loads it, and the user's files beside them as they were.
class ProjectAfterAnother : public testing::TestWithParam<std::tuple<StorageMode, StorageMode>> {
protected:
    /// A study with loads, a mesh whose nodes are in a data file, and an attached thumbnail.
    void saveAlone(const std::string& name, int loads, const ScratchFolder& folder, StorageMode mode) const {
        ProjectSimulation project = projectWithLoads(loads);
        project.setDescription(name);
        sources.write(name + ".png", "a picture of " + name);
        project.getThumbnail().setSourcePath(sources / (name + ".png"));
        Geometry geometry;
        SurfaceMesh mesh;
        mesh.getNodes().setDataType(BinaryVariableType::Float64);
        mesh.getNodes().setComponents(3);
        mesh.getNodes().getData().setData(std::vector<double>(3 * static_cast<std::size_t>(loads), 0.5));
        geometry.getMesh().set(mesh);
        project.getGeometry().addCopy(geometry);
        ASSERT_TRUE(saves(project, folder, mode));
    }

    static void saveFrom(const ScratchFolder& alone, const ScratchFolder& folder, StorageMode mode) {
        runInChild(
            [&] {
                ProjectSimulation project;
                return loads(project, alone) && saves(project, folder, mode);
            },
            std::chrono::minutes(1));
    }

    /// In a process of its own, as either kind of project and as a simulation. A child that fails fails the test.
    static void expectLoadsAs(const ScratchFolder& folder, const ScratchFolder& alone) {
        runInChild(
            [&] {
                ProjectSimulation expected;
                ProjectBase any;
                ProjectSimulation simulation;
                // Attached files are named by their paths, which differ.
                const bool isSame = loads(expected, alone) && loads(any, folder) && loads(simulation, folder) &&
                                    any.getDescription() == expected.getDescription() &&
                                    outlineOf(simulation) == outlineOf(expected);
                if (!isSame) std::cerr << "the folder does not load as " << alone.path() << '\n';
                return isSame;
            },
            std::chrono::minutes(1));
    }

    const ScratchFolder sources;
};

INSTANTIATE_TEST_SUITE_P(InEachForm, ProjectAfterAnother,
                         testing::Combine(testing::ValuesIn(kBothModes), testing::ValuesIn(kBothModes)));

TEST_P(ProjectAfterAnother, TakesTheFolderOverAndLeavesTheUsersFiles) {
    const auto [firstForm, secondForm] = GetParam();
    const ScratchFolder first;
    const ScratchFolder second;
    saveAlone("first", 3, first, firstForm);
    saveAlone("second", 2, second, secondForm);

    const ScratchFolder folder;
    std::string nodes;
    for (const std::string& name : first.names()) {
        if (name.ends_with(".file.vdl")) nodes = name;
    }
    ASSERT_FALSE(nodes.empty());
    // Beside the projects: a user's notes, a document that is no project's, and a copy named like a data file.
    const std::map<std::string, std::string> users = {
        {"notes.txt", "mine"},
        {"results.json", R"({"data": [{"type": "ForceLoad", "id": "r1", "attributes": {}}]})"},
        {nodes + ".bak", "a copy of the nodes"},
    };
    for (const auto& [name, content] : users) folder.write(name, content);
    std::vector<std::string> excluded;
    for (const auto& [name, content] : users) excluded.push_back(name);

    for (const auto& [alone, mode] : {std::pair{&first, firstForm}, {&second, secondForm}, {&first, firstForm}}) {
        SCOPED_TRACE(alone == &first ? "first" : "second");
        saveFrom(*alone, folder, mode);
        EXPECT_EQ(folderDifferences(folder, *alone, excluded), "");
        std::set<std::string> names = alone->names();
        for (const std::string& name : excluded) names.insert(name);
        EXPECT_EQ(folder.names(), names);
        for (const auto& [name, content] : users) EXPECT_EQ(folder.read(name), content) << name;
        expectLoadsAs(folder, *alone);
    }
}

}  // namespace
}  // namespace VandoralDataModel
