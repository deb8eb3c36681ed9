#include <Support/Child.h>
#include <Support/Projects.h>

#include <DataModel/Core/FileNames.h>
#include <DataModel/Serialization/FolderUpdate.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <thread>

// Processes that save into one folder at the same time, and others that read it meanwhile; and threads that use
// folders of their own.

namespace VandoralDataModel {
namespace {

using namespace Support;
using Study = ProblemDefinitionStudySimulation;

constexpr int kLoads = 150;
constexpr int kRemovedLoads = 40;
constexpr int kAddedLoads = 20;
constexpr int kRounds = 8;

/// What a reader of the folder can tell of a project: its description, its loads by name and magnitude, and its
/// constraints.
struct Outline {
    std::string description;
    std::set<std::pair<std::string, double>> loads;
    std::size_t constraints = 0;

    bool operator==(const Outline&) const = default;
};

void PrintTo(const Outline& outline, std::ostream* out) {
    *out << outline.loads.size() << " loads, " << outline.constraints << " constraints";
}

Study& studyOf(ProjectSimulation& project) { return dynamic_cast<Study&>(project.getProblemDefinitionStudies()[0]); }

Outline outlineOf(ProjectSimulation& project) {
    Study& study = studyOf(project);
    Outline outline{.description = project.getDescription(), .loads = {}, .constraints = study.getConstraints().size()};
    for (std::size_t i = 0; i < study.getLoads().size(); ++i) {
        const auto& load = dynamic_cast<ForceLoad&>(study.getLoads()[i]);
        outline.loads.emplace(load.getName(), load.getMagnitude());
    }
    return outline;
}

void addForces(Study& study, int count, double magnitude, const std::string& prefix) {
    for (int i = 0; i < count; ++i) {
        ForceLoad load;
        load.setName(prefix + std::to_string(i));
        load.setMagnitude(magnitude);
        study.getLoads().addCopyOfNew(load);
    }
}

/// Two edits of one project that no mix of their files can pass for. The first removes loads that the second keeps and
/// changes, and leaves the rest as they were, so that a save of only what it changed would keep those of the second.
void removeSomeAndDescribe(ProjectSimulation& project) {
    auto& loads = studyOf(project).getLoads();
    for (int i = 0; i < kRemovedLoads; ++i) loads.removeAt(0);
    project.setDescription("first");
}

void changeAllAndAdd(ProjectSimulation& project) {
    Study& study = studyOf(project);
    for (std::size_t i = 0; i < study.getLoads().size(); ++i) {
        dynamic_cast<ForceLoad&>(study.getLoads()[i]).setMagnitude(5.0);
    }
    addForces(study, kAddedLoads, 5.0, "Added ");
    study.getConstraints().removeAt(0);
}

/// A child process that runs `prepare`, writes to `ready`, runs `work` once the parent writes to `start`, and reports
/// its answer as its exit status.
pid_t startChild(int ready, int start, const std::function<bool()>& prepare, const std::function<bool()>& work) {
    const pid_t child = fork();
    if (child == 0) {
        const bool prepared = prepare();
        char byte = 0;
        const bool released = write(ready, "!", 1) == 1 && read(start, &byte, 1) == 1;
        _exit(prepared && released && work() ? 0 : 1);
    }
    return child;
}

bool succeeded(pid_t child) {
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class ConcurrentSaves : public testing::TestWithParam<StorageMode> {
protected:
    void SetUp() override {
        ProjectSimulation project;
        Study study;
        addForces(study, kLoads, 1.0, "Force ");
        for (const char* name : {"Wall", "Floor"}) {
            Constraint constraint;
            constraint.setName(name);
            study.getConstraints().addCopyOfNew(constraint);
        }
        project.getProblemDefinitionStudies().addCopy(study);
        ASSERT_TRUE(saves(project, original, GetParam()));
        before = outlineOf(project);
        edited[0] = editedOutline(removeSomeAndDescribe);
        edited[1] = editedOutline(changeAllAndAdd);
        ASSERT_NE(edited[0], edited[1]);
    }

    Outline editedOutline(void (*edit)(ProjectSimulation&)) const {
        ProjectSimulation project;
        EXPECT_TRUE(loads(project, original));
        edit(project);
        return outlineOf(project);
    }

    /// Loads the folder, edits it and then, once released, saves it in place.
    pid_t startEditor(const ScratchFolder& folder, int ready, int start, void (*edit)(ProjectSimulation&)) const {
        auto project = std::make_shared<ProjectSimulation>();
        return startChild(
            ready, start,
            [&folder, project, edit] {
                if (!loads(*project, folder)) return false;
                edit(*project);
                return true;
            },
            [&folder, project, mode = GetParam()] {
                VandoralMessages messages;
                return saveProject(*project, folder.path(), messages, mode);
            });
    }

    /// Loads the folder again and again until `stop` can be read, and fails unless every load found a whole project.
    pid_t startReader(const ScratchFolder& folder, int stop) const {
        const pid_t child = fork();
        if (child == 0) {
            bool allWhole = true;
            int loaded = 0;
            for (pollfd done{.fd = stop, .events = POLLIN, .revents = 0}; poll(&done, 1, 0) == 0; ++loaded) {
                ProjectSimulation project;
                VandoralMessages messages;
                const bool ok = loadProjectFromPath(project, folder.path(), messages) && messages.errors.empty();
                const Outline found = ok ? outlineOf(project) : Outline{};
                allWhole = allWhole && (found == before || found == edited[0] || found == edited[1]);
            }
            _exit(allWhole && loaded > 0 ? 0 : 1);
        }
        return child;
    }

    ScratchFolder original;
    Outline before;
    Outline edited[2];
};

INSTANTIATE_TEST_SUITE_P(InBothForms, ConcurrentSaves, testing::ValuesIn(kBothModes));

TEST_P(ConcurrentSaves, TwoSavesAtOnceLeaveOneWholeEditAndReadersNeverSeeAMix) {
    int laterWins[2] = {0, 0};
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const ScratchFolder folder;
        std::filesystem::copy(original.path(), folder.path());

        int ready[2];
        int start[2];
        int stop[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(start), 0);
        ASSERT_EQ(pipe(stop), 0);
        const pid_t reader = startReader(folder, stop[0]);
        const pid_t editors[2] = {startEditor(folder, ready[1], start[0], removeSomeAndDescribe),
                                  startEditor(folder, ready[1], start[0], changeAllAndAdd)};
        // Both have loaded before either is released, or one would edit what the other saved; that they then save at
        // once is up to chance.
        char bytes[2];
        const bool bothLoaded = read(ready[0], bytes, 1) == 1 && read(ready[0], bytes + 1, 1) == 1;
        ASSERT_EQ(write(start[1], "go", 2), 2);
        const bool saved[2] = {succeeded(editors[0]), succeeded(editors[1])};
        ASSERT_EQ(write(stop[1], "", 1), 1);
        EXPECT_TRUE(succeeded(reader)) << "a reader found what is neither project";
        for (const int descriptor : {ready[0], ready[1], start[0], start[1], stop[0], stop[1]}) close(descriptor);
        ASSERT_TRUE(bothLoaded);

        // Each waits for the other, and none gives up within a round.
        EXPECT_TRUE(saved[0]);
        EXPECT_TRUE(saved[1]);
        ProjectSimulation reopened;
        ASSERT_TRUE(loads(reopened, folder));
        const Outline found = outlineOf(reopened);
        EXPECT_TRUE(found == edited[0] || found == edited[1]) << testing::PrintToString(found);
        for (int i = 0; i < 2; ++i) laterWins[i] += found == edited[i] ? 1 : 0;
        EXPECT_FALSE(folder.has(SaveJournal::kFileName));
    }
    RecordProperty("first edit last", laterWins[0]);
    RecordProperty("second edit last", laterWins[1]);
}

/// Loads the folder again and again until `stop` can be read, and writes to `started` once it has loaded it once. Fails
/// unless every load found a whole project of `loads` loads.
pid_t startViewer(const ScratchFolder& folder, int started, int stop, std::size_t loads) {
    const pid_t child = fork();
    if (child == 0) {
        bool allWhole = true;
        for (pollfd done{.fd = stop, .events = POLLIN, .revents = 0}; poll(&done, 1, 0) == 0;) {
            ProjectSimulation project;
            VandoralMessages messages;
            allWhole = allWhole && loadProjectFromPath(project, folder.path(), messages) && messages.errors.empty() &&
                       messages.warnings.empty() && studyOf(project).getLoads().size() == loads;
            if (started >= 0 && write(started, "!", 1) == 1) started = -1;
        }
        _exit(allWhole ? 0 : 1);
    }
    return child;
}

/// Changes every load of the project, so that a save in place writes each of them.
void setMagnitudes(ProjectSimulation& project, double magnitude) {
    Study& study = studyOf(project);
    for (std::size_t i = 0; i < study.getLoads().size(); ++i) {
        dynamic_cast<ForceLoad&>(study.getLoads()[i]).setMagnitude(magnitude);
    }
}

/// Viewers that reload the folder all the time would keep a save out for good if a save only waited for a moment when
/// none of them reads. A save that waits keeps new loads from starting, so it waits only for those that run.
TEST_P(ConcurrentSaves, LoadsInALoopKeepNoSaveOutForLongerThanTheLoadsThatRun) {
    constexpr int kSaves = 6;
    const ScratchFolder folder;
    std::filesystem::copy(original.path(), folder.path());
    ProjectSimulation project;
    ASSERT_TRUE(loads(project, folder));
    int magnitude = 10;
    const auto saveChanged = [&] {
        setMagnitudes(project, ++magnitude);
        const Clock::time_point begin = Clock::now();
        EXPECT_TRUE(saves(project, folder, GetParam()));
        return Clock::now() - begin;
    };
    Clock::duration alone{};
    for (int i = 0; i < 3; ++i) alone = std::max(alone, saveChanged());

    int started[2];
    int stop[2];
    ASSERT_EQ(pipe(started), 0);
    ASSERT_EQ(pipe(stop), 0);
    const pid_t viewers[2] = {startViewer(folder, started[1], stop[0], kLoads),
                              startViewer(folder, started[1], stop[0], kLoads)};
    char bytes[2];
    ASSERT_EQ(read(started[0], bytes, 1) + read(started[0], bytes + 1, 1), 2);
    const Clock::duration allowed = std::max(alone * 10, alone + std::chrono::seconds(2));
    Clock::duration longest{};
    for (int i = 0; i < kSaves; ++i) {
        SCOPED_TRACE(i);
        const Clock::duration length = saveChanged();
        longest = std::max(longest, length);
        EXPECT_LE(length, allowed) << std::chrono::duration_cast<std::chrono::milliseconds>(length).count()
                                   << " ms, against "
                                   << std::chrono::duration_cast<std::chrono::milliseconds>(alone).count()
                                   << " ms alone";
    }
    RecordProperty("alone, ms", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(alone).count()));
    RecordProperty("longest among viewers, ms",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(longest).count()));
    ASSERT_EQ(write(stop[1], "", 1), 1);
    for (const pid_t viewer : viewers) EXPECT_TRUE(succeeded(viewer)) << "a viewer found no whole project";
    for (const int descriptor : {started[0], started[1], stop[0], stop[1]}) close(descriptor);

    ProjectSimulation reopened;
    ASSERT_TRUE(loads(reopened, folder));
    EXPECT_EQ(outlineOf(reopened), outlineOf(project));
    EXPECT_FALSE(folder.has(OpenFolder::kQueueFileName));
}

/// The form of a step of a leftover case, told by the form that the project is saved in at the end.
enum class Form { AsLastSave, OtherThanLastSave, OneDocument, SeparateDocuments };

StorageMode modeOf(Form form, StorageMode last) {
    switch (form) {
        case Form::AsLastSave: return last;
        case Form::OtherThanLastSave:
            return last == StorageMode::OneFile ? StorageMode::SeparatedFiles : StorageMode::OneFile;
        case Form::OneDocument: return StorageMode::OneFile;
        case Form::SeparateDocuments: return StorageMode::SeparatedFiles;
    }
    return last;
}

/// One project is loaded by two processes; the second saves first, and then the first saves in place.
struct LeftoverCase {
    const char* name;
    Form original;           ///< That of the folder that both load.
    Form otherSave;          ///< That of the second process's save.
    int addedLoads;          ///< By the second process.
    bool removesConstraint;  ///< By the first, before the other saves.
};

void PrintTo(const LeftoverCase& leftoverCase, std::ostream* out) { *out << leftoverCase.name; }

constexpr LeftoverCase kLeftoverCases[] = {
    {"OtherAddsLoads", Form::AsLastSave, Form::AsLastSave, kAddedLoads, false},
    {"OtherAddsLoadsInTheOtherForm", Form::AsLastSave, Form::OtherThanLastSave, kAddedLoads, false},
    {"OtherSavesSeparatelyWhatWasRemovedFromOneDocument", Form::OneDocument, Form::SeparateDocuments, 0, true},
};

class SaveAfterAnother : public testing::TestWithParam<std::tuple<StorageMode, LeftoverCase>> {
protected:
    StorageMode mode() const { return std::get<0>(GetParam()); }
    const LeftoverCase& leftoverCase() const { return std::get<1>(GetParam()); }
};

std::string nameOfLeftoverCase(const testing::TestParamInfo<SaveAfterAnother::ParamType>& info) {
    const char* form = std::get<0>(info.param) == StorageMode::OneFile ? "OneDocument" : "SeparateDocuments";
    return std::string(std::get<1>(info.param).name) + "_SavedAs" + form;
}

INSTANTIATE_TEST_SUITE_P(InBothForms, SaveAfterAnother,
                         testing::Combine(testing::ValuesIn(kBothModes), testing::ValuesIn(kLeftoverCases)),
                         nameOfLeftoverCase);

TEST_P(SaveAfterAnother, LeavesTheFolderAsASaveIntoAnEmptyOneBesideTheUsersFiles) {
    const LeftoverCase& step = leftoverCase();
    const ScratchFolder folder;
    {
        ProjectSimulation project;
        Study study;
        addForces(study, 10, 1.0, "Force ");
        for (const char* name : {"Wall", "Floor"}) {
            Constraint constraint;
            constraint.setName(name);
            study.getConstraints().addCopyOfNew(constraint);
        }
        project.getProblemDefinitionStudies().addCopy(study);
        ASSERT_TRUE(saves(project, folder, modeOf(step.original, mode())));
    }
    // Beside the project: a user's file, a copy of a document under a name of the user's, and a document that no
    // project of the folder links to.
    const std::string lone = "5d6c1a2e-8f3b-4c7d-9e0a-1b2c3d4e5f60";
    const std::map<std::string, std::string> users = {
        {"notes.txt", "mine"},
        {lone + ".json.bak", R"({"data": [{"type": "ForceLoad", "id": ")" + lone + R"(", "attributes": {}}]})"},
        {lone + ".json", R"({"data": [{"type": "ForceLoad", "id": ")" + lone + R"(", "attributes": {}}]})"},
    };
    for (const auto& [name, content] : users) folder.write(name, content);

    ProjectSimulation ours;
    ASSERT_TRUE(loads(ours, folder));
    ours.setDescription("ours");
    if (step.removesConstraint) studyOf(ours).getConstraints().removeAt(0);

    const StorageMode otherMode = modeOf(step.otherSave, mode());
    runInChild(
        [&] {
            ProjectSimulation theirs;
            if (!loads(theirs, folder)) return false;
            theirs.setDescription("theirs");
            addForces(studyOf(theirs), step.addedLoads, 5.0, "Added ");
            VandoralMessages messages;
            return saveProject(theirs, folder.path(), messages, otherMode);
        },
        std::chrono::minutes(2));
    {
        ProjectSimulation theirs;
        ASSERT_TRUE(loads(theirs, folder));
        ASSERT_EQ(theirs.getDescription(), "theirs") << "the other process did not save";
    }

    VandoralMessages messages;
    ASSERT_TRUE(saveProject(ours, folder.path(), messages, mode())) << messages.toText(true, true, true, true);
    EXPECT_THAT(messages.errors, testing::IsEmpty());
    // Only the document that no project reaches may be named as one that looks like ours.
    for (const VandoralMessage& warning : messages.warnings) {
        EXPECT_THAT(warning.text, testing::HasSubstr("'" + lone + ".json'"));
        EXPECT_EQ(std::count(warning.text.begin(), warning.text.end(), '\''), 2) << warning.text;
    }

    const ScratchFolder alone;
    ASSERT_TRUE(saves(ours, alone, mode()));
    FolderComparison comparison;
    for (const auto& [name, content] : users) comparison.excludedNames.push_back(name);
    const bool isAsAlone = compareFolders(comparison, folder.path(), alone.path());
    std::string differences;
    for (const FileDifference& difference : comparison.result.fileDifferences) differences += difference.text + '\n';
    EXPECT_TRUE(isAsAlone) << differences;
    for (const auto& [name, content] : users) EXPECT_EQ(folder.read(name), content) << name;
}

/// Of what another program has put into the folder, a save deletes the documents that the links from the root reach,
/// through relationships documents and link files, and the data files of those objects, and another project's
/// "project.json"; and nothing that is no regular file, that a link which is no valid id names, or that only a file
/// which is no regular file leads to, nor a file whose name merely begins like a data file's. A file that is no JSON
/// leads nowhere.
class LeftoversOfAnotherSave : public testing::TestWithParam<StorageMode> {};

INSTANTIATE_TEST_SUITE_P(InBothForms, LeftoversOfAnotherSave, testing::ValuesIn(kBothModes));

TEST_P(LeftoversOfAnotherSave, OnlyFilesOfObjectsThatSoundLinksReachAreDeleted) {
    const ScratchFolder outside;
    const std::string folder = outside / "project";
    ProjectSimulation ours;
    {
        Study study;
        addForces(study, 2, 1.0, "Force ");
        ours.getProblemDefinitionStudies().addCopy(study);
        VandoralMessages messages;
        ASSERT_TRUE(withMessages(saveProject(ours, folder, messages, StorageMode::SeparatedFiles), messages));
    }
    ProjectSimulation loaded;
    VandoralMessages messages;
    ASSERT_TRUE(withMessages(loadProjectFromPath(loaded, folder, messages), messages));

    const std::string root = loaded.id().text();
    const auto relationships = [](const std::string& id) {
        return "{\"relationships\": {" + toOne("x", linkTo("ForceLoad", id)) + "}}";
    };
    std::string links = linkTo("ProblemDefinitionStudySimulation", studyOf(loaded).id().text());
    for (const char* id : {"../escape", "reached", "damaged", "aside", "folder"})
        links += ", " + linkTo("ForceLoad", id);
    const std::map<std::string, std::string> written = {
        {root + ".relationships.json", "{\"relationships\": {" + toMany("problemdefinitionstudies", links) + "}}"},
        {"reached.json", "{}"},
        {"reached.relationships.json", relationships("further")},
        {"further.json", "{}"},
        {"damaged.json", "{}"},
        {"damaged.relationships.json", "{ not JSON"},
        {root + ".relationships.linked.json", relationships("linked")},
        {"linked.json", "{}"},
        {"aside.json", "{}"},
        {"victim.json", "{}"},
        {"reached.file.vdl", "values"},
        {"reached.file.vdl.txt", "values as text"},
        {"further.file", "attached"},
        {"linked.file.gkt", "attached"},
        {"reached.file.vdl.bak", "a user's copy"},
        {"reached.file-notes.txt", "a user's notes"},
        {"victim.file.vdl", "values"},
    };
    for (const auto& [name, content] : written) outside.write("project/" + name, content);
    const std::string anotherProject = R"({"data": [{"type": "Project", "id": "another", "attributes": {}}]})";
    if (GetParam() == StorageMode::SeparatedFiles) outside.write("project/project.json", anotherProject);
    outside.write("escape.json", "{}");
    outside.write("escape.file.vdl", "values");
    outside.write("links.json", relationships("victim"));
    outside.write("shape.gkt", "attached");
    std::filesystem::create_symlink(outside / "links.json", folder + "/aside.relationships.json");
    std::filesystem::create_symlink(outside / "shape.gkt", folder + "/aside.file.gkt");
    std::filesystem::create_directory(folder + "/folder.json");
    std::filesystem::create_directory(folder + "/damaged.file.png");

    ASSERT_TRUE(withMessages(saveProject(loaded, folder, messages, GetParam()), messages));
    const std::set<std::string> names = outside.names("project");
    const std::vector<std::string> reached = {"reached.json",
                                              "reached.relationships.json",
                                              "further.json",
                                              "damaged.json",
                                              "damaged.relationships.json",
                                              root + ".relationships.linked.json",
                                              "linked.json",
                                              "aside.json",
                                              "reached.file.vdl",
                                              "reached.file.vdl.txt",
                                              "further.file",
                                              "linked.file.gkt"};
    for (const std::string& gone : reached) EXPECT_FALSE(names.contains(gone)) << gone;
    for (const char* kept : {"aside.relationships.json", "victim.json", "folder.json", "reached.file.vdl.bak",
                             "reached.file-notes.txt", "victim.file.vdl", "aside.file.gkt", "damaged.file.png"}) {
        EXPECT_TRUE(names.contains(kept)) << kept;
    }
    if (GetParam() == StorageMode::SeparatedFiles) {
        EXPECT_FALSE(names.contains("project.json"));
    }
    EXPECT_EQ(outside.read("escape.json"), "{}");
    EXPECT_EQ(outside.read("escape.file.vdl"), "values");
    EXPECT_EQ(outside.read("shape.gkt"), "attached");
    // A load takes a folder of that name for a document that it cannot read.
    std::filesystem::remove(folder + "/folder.json");
    std::filesystem::remove(folder + "/damaged.file.png");
    ProjectSimulation again;
    ASSERT_TRUE(withMessages(loadProjectFromPath(again, folder, messages), messages));
    EXPECT_TRUE(again.isEqual(loaded));
}

/// While another process holds the folder, a save waits no longer than it is allowed to, and then says why it gave up;
/// it stages nothing in the meantime.
TEST(FolderLock, ASaveGivesUpOnAFolderThatAnotherProcessKeepsAndSaysSo) {
    const ScratchFolder folder;
    folder.write("user.txt", "mine");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        const FolderUpdate held(folder.path());
        if (write(ready[1], "!", 1) == 1) pause();
        _exit(1);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);

    const auto begin = std::chrono::steady_clock::now();
    FolderUpdate waiting(folder.path(), std::chrono::milliseconds(300));
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(300));
    EXPECT_TRUE(waiting.isBusy());
    EXPECT_FALSE(waiting.commit());
    EXPECT_EQ(waiting.failure().path, folder.path());
    EXPECT_EQ(waiting.failure().error.message(), "The folder is being saved by another process");

    // Once the other process has gone, however it went, the folder is free again.
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    const FolderUpdate after(folder.path(), std::chrono::milliseconds(300));
    EXPECT_FALSE(after.isBusy());
    EXPECT_EQ(folder.names(), std::set<std::string>{"user.txt"});
    for (const int descriptor : ready) close(descriptor);
}

/// A save from the thread that reads the folder already cannot wait for itself: it fails at once, and says that it is
/// this thread that holds the folder, not another process.
TEST(FolderLock, ASaveInTheThreadThatHoldsTheFolderForReadingSaysSoAtOnce) {
    const ScratchFolder folder;
    ProjectSimulation project;
    ASSERT_TRUE(saves(project, folder, StorageMode::SeparatedFiles));
    const std::set<std::string> before = folder.names();
    OpenFolder reading(folder.path());
    ASSERT_TRUE(reading.lock(OpenFolder::Lock::Shared, std::chrono::seconds(1)));

    project.setDescription("changed");
    const std::string shown = toBackslashes(folder.path());
    const auto begin = std::chrono::steady_clock::now();
    VandoralMessages messages;
    EXPECT_FALSE(saveProject(project, folder.path(), messages, StorageMode::SeparatedFiles));
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
    EXPECT_THAT(messages.errors,
                testing::ElementsAre(isMessage(-9988, "Error during save to \"" + shown + "\" directory"),
                                     isMessage(-9988, shown + ": This thread holds the folder already, for reading, "
                                                              "through another opening of it")));
    EXPECT_EQ(folder.names(), before);

    reading.unlock();
    EXPECT_TRUE(saves(project, folder, StorageMode::SeparatedFiles));
}

/// A save killed while it waits in the queue leaves its file there, which holds no one up, and the next save deletes
/// it.
TEST(FolderLock, AQueueThatAKilledSaveLeftHoldsNoOneUp) {
    const ScratchFolder folder;
    ProjectSimulation project;
    ASSERT_TRUE(saves(project, folder, StorageMode::SeparatedFiles));
    folder.write("user.txt", "mine");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        const FolderUpdate held(folder.path());
        if (write(ready[1], "!", 1) == 1) pause();
        _exit(1);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    const pid_t queued = fork();
    if (queued == 0) _exit(FolderUpdate(folder.path()).isBusy() ? 1 : 0);
    while (!folder.has(OpenFolder::kQueueFileName)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (const pid_t child : {queued, holder}) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    for (const int descriptor : ready) close(descriptor);

    const Clock::time_point begin = Clock::now();
    ProjectSimulation reopened;
    EXPECT_TRUE(loads(reopened, folder));
    EXPECT_LT(Clock::now() - begin, std::chrono::seconds(1));
    EXPECT_TRUE(folder.has(OpenFolder::kQueueFileName));
    ASSERT_TRUE(saves(reopened, folder, StorageMode::SeparatedFiles));
    EXPECT_FALSE(folder.has(OpenFolder::kQueueFileName));
    EXPECT_EQ(folder.read("user.txt"), "mine");
}

/// A load that gives up waiting for another process's save still reads the project, and says that it may be reading
/// what that save is changing.
TEST(FolderLock, ALoadThatGaveUpWaitingForAnotherProcessSaysSo) {
    const ScratchFolder folder;
    ProjectSimulation project;
    project.setDescription("kept");
    ASSERT_TRUE(saves(project, folder, StorageMode::SeparatedFiles));
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // A save that stopped, as a process does in a debugger, keeps the folder as long as it likes.
    const pid_t holder = fork();
    if (holder == 0) {
        const FolderUpdate held(folder.path());
        if (write(ready[1], "!", 1) == 1) pause();
        _exit(1);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);

    ProjectSimulation reopened;
    VandoralMessages messages;
    const Clock::time_point begin = Clock::now();
    EXPECT_TRUE(loadProjectFromPath(reopened, folder.path(), messages));
    EXPECT_GE(Clock::now() - begin, std::chrono::seconds(60));
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    for (const int descriptor : ready) close(descriptor);

    EXPECT_EQ(reopened.getDescription(), "kept");
    EXPECT_THAT(messages.warnings,
                testing::ElementsAre(isMessage(MessageCode::ReadingFutureObject,
                                               testing::HasSubstr("was read while another process was saving it"))));
    EXPECT_THAT(messages.infos.back().text, testing::StartsWith("Load successful with warnings"));
}

/// Separate projects in separate folders, each used by a thread of its own at the same time: two that save again and
/// again, and one that loads a third folder meanwhile.
TEST(Threads, SeparateProjectsSaveAndLoadAtOnce) {
    constexpr int kSavesEach = 150;
    const auto makeProject = [] {
        auto project = std::make_unique<ProjectSimulation>();
        Study study;
        addForces(study, 10, 1.0, "Force ");
        project->getProblemDefinitionStudies().addCopy(study);
        return project;
    };
    for (const StorageMode mode : kBothModes) {
        SCOPED_TRACE(static_cast<int>(mode));
        const ScratchFolder folders[3];
        const std::unique_ptr<ProjectSimulation> projects[3] = {makeProject(), makeProject(), makeProject()};
        ASSERT_TRUE(saves(*projects[2], folders[2], mode));
        std::atomic<int> failures = 0;
        {
            const auto saveAgainAndAgain = [&](int index) {
                for (int i = 0; i < kSavesEach; ++i) {
                    setMagnitudes(*projects[index], i);
                    if (!saves(*projects[index], folders[index], mode)) ++failures;
                }
            };
            std::atomic<bool> isDone = false;
            const std::jthread reader([&] {
                while (!isDone) {
                    ProjectSimulation project;
                    if (!loads(project, folders[2]) || outlineOf(project) != outlineOf(*projects[2])) ++failures;
                }
            });
            {
                const std::jthread first(saveAgainAndAgain, 0);
                const std::jthread second(saveAgainAndAgain, 1);
            }
            isDone = true;
        }
        EXPECT_EQ(failures, 0);
        for (int i = 0; i < 2; ++i) {
            ProjectSimulation reopened;
            ASSERT_TRUE(loads(reopened, folders[i]));
            EXPECT_EQ(outlineOf(reopened), outlineOf(*projects[i]));
        }
    }
}

/// Those between `folder` and a save of `project` into an empty folder: none where the folder holds just that project.
std::string differencesFromASaveAlone(const ScratchFolder& folder, VandoralObject& project, StorageMode mode,
                                      const std::vector<std::string>& others = {}) {
    const ScratchFolder alone;
    EXPECT_TRUE(saves(project, alone, mode));
    return folderDifferences(folder, alone, others);
}

/// Each name of the folder with the number of the file that it stands for.
std::map<std::string, ino_t> inodesOf(const ScratchFolder& folder) {
    std::map<std::string, ino_t> inodes;
    for (const std::string& name : folder.names()) {
        const std::optional<FileStamp> stamp = stampOf(folder / name);
        inodes[name] = stamp ? stamp->inode : 0;
    }
    return inodes;
}

void setMagnitude(ProjectSimulation& project, std::size_t load, double magnitude) {
    dynamic_cast<ForceLoad&>(studyOf(project).getLoads()[load]).setMagnitude(magnitude);
}

/// Kills the children that a test has not waited for, should it end early.
class Children {
public:
    Children() = default;
    Children(const Children&) = delete;
    Children& operator=(const Children&) = delete;
    ~Children() {
        for (const pid_t child : running_) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
    }

    pid_t add(pid_t child) {
        if (child > 0) running_.insert(child);
        return child;
    }

    bool succeeded(pid_t child) {
        running_.erase(child);
        return VandoralDataModel::succeeded(child);
    }

private:
    std::set<pid_t> running_;
};

class SharedFolder : public testing::TestWithParam<StorageMode> {
protected:
    Children children;
};

INSTANTIATE_TEST_SUITE_P(InBothForms, SharedFolder, testing::ValuesIn(kBothModes));

/// Two saves of another process put files in place of those that this one loaded, and the file system may give the new
/// ones the numbers of the old: a save in place still sees that someone else has saved, and writes the whole project.
TEST_P(SharedFolder, ASaveInPlaceSeesAnothersSavesWhateverNumbersTheirFilesGet) {
    constexpr int kRuns = 20;
    int numbersCameBack = 0;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE(run);
        const ScratchFolder folder;
        {
            ProjectSimulation project;
            Study study;
            addForces(study, 60, 1.0, "Force ");
            project.getProblemDefinitionStudies().addCopy(study);
            ASSERT_TRUE(saves(project, folder, GetParam()));
        }
        ProjectSimulation ours;
        ASSERT_TRUE(loads(ours, folder));
        const std::map<std::string, ino_t> loaded = inodesOf(folder);
        for (int save = 0; save < 2; ++save) {
            runInChild(
                [&] {
                    ProjectSimulation theirs;
                    if (!loads(theirs, folder)) return false;
                    theirs.setDescription("theirs");
                    setMagnitude(theirs, 0, 7.0);
                    setMagnitude(theirs, 1, 7.0);
                    VandoralMessages messages;
                    return saveProject(theirs, folder.path(), messages, GetParam());
                },
                std::chrono::minutes(1));
        }
        numbersCameBack += inodesOf(folder) == loaded ? 1 : 0;

        ours.setDescription("ours");
        setMagnitude(ours, 2, 3.0);
        setMagnitude(ours, 3, 3.0);
        ASSERT_TRUE(saves(ours, folder, GetParam()));
        // Reopened by a process that has nothing of the project in memory.
        runInChild(
            [&, saved = outlineOf(ours)] {
                ProjectSimulation reopened;
                return loads(reopened, folder) && outlineOf(reopened) == saved;
            },
            std::chrono::minutes(1));
        EXPECT_EQ(differencesFromASaveAlone(folder, ours, GetParam()), "");
    }
    RecordProperty("runs in which every file had its number back", numbersCameBack);
}

/// Each kind of save notes the folder as a look at all of it then finds it, the user's files beside it and what a
/// killed save left included; so that the next save takes it for changed only where someone else has changed it since.
TEST_P(SharedFolder, EachSaveNotesTheFolderAsALookAtAllOfItFindsIt) {
    const StorageMode otherForm =
        GetParam() == StorageMode::OneFile ? StorageMode::SeparatedFiles : StorageMode::OneFile;
    const ScratchFolder folder;
    folder.write("notes.txt", "mine");
    ProjectSimulation project;
    {
        Study study;
        addForces(study, 30, 1.0, "Force ");
        project.getProblemDefinitionStudies().addCopy(study);
    }
    const auto expectNotedAsFound = [&](const ProjectSimulation& root, const char* step) {
        SCOPED_TRACE(step);
        const std::optional<std::uint64_t> found = entriesStampOf(folder.path());
        ASSERT_TRUE(found);
        ASSERT_TRUE(root.location() && root.location()->folderState);
        EXPECT_EQ(*root.location()->folderState, found);
    };
    ASSERT_TRUE(saves(project, folder, GetParam()));
    expectNotedAsFound(project, "a first save");

    setMagnitude(project, 0, 2.0);
    ASSERT_TRUE(saves(project, folder, GetParam()));
    expectNotedAsFound(project, "a change");

    for (int i = 0; i < 5; ++i) studyOf(project).getLoads().removeAt(0);
    addForces(studyOf(project), 3, 4.0, "Added ");
    folder.write(StagedFile::temporaryPathOf(kProjectFileName), "left by a killed save");
    ASSERT_TRUE(saves(project, folder, GetParam()));
    expectNotedAsFound(project, "removals and additions beside a killed save's file");

    const std::map<std::string, std::string> companions = {{"results.txt", "of the caller"}};
    setMagnitude(project, 1, 3.0);
    ASSERT_TRUE(saves(project, folder, GetParam(), {.companionFiles = &companions}));
    expectNotedAsFound(project, "the caller's file");
    const std::set<std::string> removed = {"results.txt"};
    ASSERT_TRUE(saves(project, folder, GetParam(), {.removedCompanionFiles = &removed}));
    expectNotedAsFound(project, "the caller's file removed");

    SurfaceMesh mesh;
    mesh.getNodes().getData().setData<double>({1.0, 2.0});
    append<Geometry>(project.getGeometry(), "body").getMesh().set(mesh);
    ASSERT_TRUE(saves(project, folder, GetParam(), {.writeTextDumps = true}));
    expectNotedAsFound(project, "a save with text dumps");
    project.getGeometry().removeAt(0);
    ASSERT_TRUE(saves(project, folder, GetParam(), {.writeTextDumps = true}));
    expectNotedAsFound(project, "a save that removes a dump");

    ASSERT_TRUE(saves(project, folder, otherForm));
    expectNotedAsFound(project, "a switch to the other form");
    ASSERT_TRUE(saves(project, folder, GetParam()));
    expectNotedAsFound(project, "a switch back");

    ProjectSimulation reopened;
    ASSERT_TRUE(loads(reopened, folder));
    expectNotedAsFound(reopened, "a load");
    setMagnitude(reopened, 2, 5.0);
    ASSERT_TRUE(saves(reopened, folder, GetParam()));
    expectNotedAsFound(reopened, "a save after the load");
    // Then the first root saves again, and its note tells it that another root has saved since.
    ASSERT_TRUE(saves(project, folder, GetParam()));
    expectNotedAsFound(project, "a save after another's");
    EXPECT_EQ(differencesFromASaveAlone(folder, project, GetParam(), {"notes.txt"}), "");
}

/// Whether another process holds the folder's lock exclusively, as a save does.
bool isHeldBySave(const ScratchFolder& folder) {
    const int descriptor = open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool isHeld = flock(descriptor, LOCK_SH | LOCK_NB) != 0;
    close(descriptor);
    return isHeld;
}

/// A load gives up waiting for a save that was stopped while it held the folder, and reads what was there. That save
/// goes on and commits; the root of the load cannot show that the folder is as it left it, so its save writes it whole.
TEST_P(SharedFolder, ASaveAfterALoadThatGaveUpWaitingWritesTheWholeProject) {
    const ScratchFolder folder;
    {
        ProjectSimulation project;
        Study study;
        addForces(study, 3000, 1.0, "Force ");
        project.getProblemDefinitionStudies().addCopy(study);
        ASSERT_TRUE(saves(project, folder, GetParam()));
    }
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    const pid_t stopped = children.add(fork());
    if (stopped == 0) {
        ProjectSimulation project;
        char byte = 0;
        if (!loads(project, folder) || read(go[0], &byte, 1) != 1) _exit(1);
        project.setDescription("stopped");
        setMagnitudes(project, 2.0);
        VandoralMessages messages;
        _exit(saveProject(project, folder.path(), messages, GetParam()) ? 0 : 1);
    }
    ASSERT_EQ(write(go[1], "!", 1), 1);
    while (!isHeldBySave(folder)) std::this_thread::sleep_for(std::chrono::microseconds(200));
    kill(stopped, SIGSTOP);

    // The other process loads while the save is stopped, and saves once it has gone on and finished.
    const ScratchFolder expected;
    int loaded[2];
    int release[2];
    ASSERT_EQ(pipe(loaded), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t other = children.add(fork());
    if (other == 0) {
        ProjectSimulation project;
        VandoralMessages messages;
        char byte = 0;
        const bool gaveUp = loadProjectFromPath(project, folder.path(), messages) && messages.warnings.size() == 1 &&
                            messages.warnings[0].code == MessageCode::ReadingFutureObject;
        if (!gaveUp || write(loaded[1], "!", 1) != 1 || read(release[0], &byte, 1) != 1) _exit(1);
        addForces(studyOf(project), 1, 9.0, "Added ");
        setMagnitude(project, 0, 8.0);
        setMagnitude(project, 1, 8.0);
        project.setDescription("other");
        _exit(saveProject(project, folder.path(), messages, GetParam()) && saves(project, expected, GetParam()) ? 0
                                                                                                                : 1);
    }
    char byte = 0;
    const bool gaveUp = read(loaded[0], &byte, 1) == 1;
    kill(stopped, SIGCONT);
    EXPECT_TRUE(children.succeeded(stopped));
    ASSERT_EQ(write(release[1], "!", 1), 1);
    EXPECT_TRUE(children.succeeded(other));
    for (const int descriptor : {go[0], go[1], loaded[0], loaded[1], release[0], release[1]}) close(descriptor);
    ASSERT_TRUE(gaveUp);

    EXPECT_EQ(folderDifferences(folder, expected), "");
    ProjectSimulation reopened;
    ProjectSimulation intended;
    ASSERT_TRUE(loads(reopened, folder));
    ASSERT_TRUE(loads(intended, expected));
    EXPECT_EQ(outlineOf(reopened), outlineOf(intended));
}

/// A load gives up waiting for a process that keeps the folder, which then saves there again and again while the load
/// reads: the load reads again until it finds a whole project.
TEST_P(SharedFolder, ALoadThatGaveUpWaitingReadsAWholeProjectWhileTheOtherSaves) {
    constexpr int kLoadsSaved = 2000;
    const ScratchFolder folder;
    {
        ProjectSimulation project;
        Study study;
        addForces(study, kLoadsSaved, 0.0, "Force ");
        project.getProblemDefinitionStudies().addCopy(study);
        project.setDescription("0");
        ASSERT_TRUE(saves(project, folder, GetParam()));
    }
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = children.add(fork());
    if (holder == 0) {
        ProjectSimulation project;
        if (!loads(project, folder)) _exit(1);
        // Saves within it are its own, and wait for nothing.
        const FolderUpdate held(folder.path());
        if (write(ready[1], "!", 1) != 1) _exit(1);
        std::this_thread::sleep_for(kFolderWait - std::chrono::milliseconds(500));
        bool allSaved = true;
        for (int magnitude = 1; allSaved && magnitude <= 10; ++magnitude) {
            setMagnitudes(project, magnitude);
            project.setDescription(std::to_string(magnitude));
            allSaved = saves(project, folder, GetParam());
        }
        _exit(allSaved ? 0 : 1);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ProjectSimulation project;
    VandoralMessages messages;
    ASSERT_TRUE(loadProjectFromPath(project, folder.path(), messages)) << messages.toText(true, true, true, true);
    EXPECT_TRUE(children.succeeded(holder));
    for (const int descriptor : ready) close(descriptor);

    EXPECT_THAT(messages.errors, testing::IsEmpty());
    const Outline found = outlineOf(project);
    EXPECT_EQ(found.loads.size(), static_cast<std::size_t>(kLoadsSaved));
    std::set<double> magnitudes;
    for (const auto& [name, magnitude] : found.loads) magnitudes.insert(magnitude);
    ASSERT_EQ(magnitudes.size(), 1U) << "a mix of " << magnitudes.size() << " saves";
    EXPECT_EQ(std::to_string(static_cast<int>(*magnitudes.begin())), found.description);
    RecordProperty("read while the other saved", messages.warnings.empty() ? 0 : 1);
}

/// A save that waits in the queue is stopped, as in a debugger, while the folder itself is free and another process
/// saves there again and again: loads neither wait for the stopped save nor read while the other one saves.
TEST_P(SharedFolder, ASaveStoppedInTheQueueKeepsNoLoadFromAFreeFolder) {
    constexpr int kLoadsRead = 12;
    const ScratchFolder folder;
    {
        ProjectSimulation project;
        Study study;
        addForces(study, 100, 0.0, "Force ");
        project.getProblemDefinitionStudies().addCopy(study);
        project.setDescription("0");
        ASSERT_TRUE(saves(project, folder, GetParam()));
    }
    // A reader holds the folder, so that the save has to queue.
    int held[2];
    int release[2];
    ASSERT_EQ(pipe(held), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t reader = children.add(fork());
    if (reader == 0) {
        OpenFolder opened(folder.path());
        char byte = 0;
        const bool locked = static_cast<bool>(opened.lock(OpenFolder::Lock::Shared, std::chrono::seconds(5)));
        _exit(locked && write(held[1], "!", 1) == 1 && read(release[0], &byte, 1) == 1 ? 0 : 1);
    }
    char byte = 0;
    ASSERT_EQ(read(held[0], &byte, 1), 1);
    const pid_t queued = children.add(fork());
    if (queued == 0) {
        ProjectSimulation project;
        if (!loads(project, folder)) _exit(1);
        project.setDescription("queued");
        VandoralMessages messages;
        _exit(saveProject(project, folder.path(), messages, GetParam()) ? 0 : 1);
    }
    while (!folder.has(OpenFolder::kQueueFileName)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    kill(queued, SIGSTOP);
    ASSERT_EQ(write(release[1], "!", 1), 1);
    EXPECT_TRUE(children.succeeded(reader));

    // Each save changes every load and the description alike, so that a load that reads a mix can tell.
    const ScratchFolder last;
    int saving[2];
    int stop[2];
    ASSERT_EQ(pipe(saving), 0);
    ASSERT_EQ(pipe(stop), 0);
    const pid_t saver = children.add(fork());
    if (saver == 0) {
        ProjectSimulation project;
        bool allSaved = loads(project, folder);
        int magnitude = 0;
        for (pollfd done{.fd = stop[0], .events = POLLIN, .revents = 0}; allSaved && poll(&done, 1, 0) == 0;) {
            setMagnitudes(project, ++magnitude);
            project.setDescription(std::to_string(magnitude));
            allSaved = saves(project, folder, GetParam()) && (magnitude > 1 || write(saving[1], "!", 1) == 1);
        }
        _exit(allSaved && saves(project, last, GetParam()) ? 0 : 1);
    }
    ASSERT_EQ(read(saving[0], &byte, 1), 1);
    for (int i = 0; i < kLoadsRead; ++i) {
        SCOPED_TRACE(i);
        ProjectSimulation project;
        VandoralMessages messages;
        const Clock::time_point begin = Clock::now();
        ASSERT_TRUE(loadProjectFromPath(project, folder.path(), messages)) << messages.toText(true, true, true, true);
        EXPECT_LT(Clock::now() - begin, std::chrono::seconds(10));
        EXPECT_THAT(messages.errors, testing::IsEmpty());
        EXPECT_THAT(messages.warnings, testing::IsEmpty());
        const Outline found = outlineOf(project);
        EXPECT_EQ(found.loads.size(), 100U);
        for (const auto& [name, magnitude] : found.loads) {
            EXPECT_EQ(std::to_string(static_cast<int>(magnitude)), found.description) << name;
        }
    }
    ASSERT_EQ(write(stop[1], "", 1), 1);
    EXPECT_TRUE(children.succeeded(saver)) << "a save among the loads failed";
    for (const int descriptor : {held[0], held[1], release[0], release[1], saving[0], saving[1], stop[0], stop[1]}) {
        close(descriptor);
    }

    ProjectSimulation reopened;
    ASSERT_TRUE(loads(reopened, last));
    EXPECT_EQ(differencesFromASaveAlone(folder, reopened, GetParam(), {OpenFolder::kQueueFileName}), "");
}

}  // namespace
}  // namespace VandoralDataModel
