#include <Support/Projects.h>

// What a save that changes a folder's form deletes, which form a folder then loads as, and what a load never takes for
// a document.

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

    // Beside it: a user's files, another project and a lone object, and a load that a save of the study alone added.
    folder.write("results.json", R"({"data": [{"type": "ForceLoad", "id": "r1", "attributes": {}}]})");
    for (const char* name : {"x_y.relationships.z.json", "abc.relationships.json", "report.relationships.final.json"}) {
        folder.write(name, R"({"relationships": {}})");
    }
    const std::set<std::string> users = namesAdded(folder, ours);
    Project other;
    other.setDescription("theirs");
    ASSERT_TRUE(saves(other, folder, StorageMode::SeparatedFiles));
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

    // The folder loads what was saved, and the other project is still whole.
    EXPECT_TRUE(loadedFrom<ProjectSimulation>(folder.path()).isEqual(edited));
    EXPECT_EQ(loadedFrom<Project>(folder.path()).getDescription(), "theirs");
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

    // Another project's "project.json" stays, and the folder loads the separate documents.
    const ScratchFolder shared;
    Project other;
    ASSERT_TRUE(saves(other, shared, StorageMode::OneFile));
    const std::string theirs = shared.read("project.json");
    ASSERT_TRUE(saves(edited, shared, StorageMode::SeparatedFiles));
    EXPECT_EQ(shared.read("project.json"), theirs);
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

}  // namespace
}  // namespace VandoralDataModel
