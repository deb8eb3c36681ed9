#include <Support/Child.h>
#include <Support/Projects.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>

// Saves that a kill stops at any moment, and what the folder holds then.

namespace VandoralDataModel {
namespace {

using namespace Support;
using Study = ProblemDefinitionStudySimulation;

constexpr int kLoads = 400;
constexpr int kAddedLoads = 40;
constexpr int kKills = 12;

constexpr const char* kJournal = "save.vandoral-journal";

/// What a reader of the folder can tell of a project: how many loads and constraints, and the magnitudes it found.
struct Outline {
    std::size_t loads = 0;
    std::size_t constraints = 0;
    std::set<double> magnitudes;

    bool operator==(const Outline&) const = default;
};

void PrintTo(const Outline& outline, std::ostream* out) {
    *out << outline.loads << " loads, " << outline.constraints << " constraints, magnitudes";
    for (const double magnitude : outline.magnitudes) *out << ' ' << magnitude;
}

Study& studyOf(ProjectSimulation& project) { return dynamic_cast<Study&>(project.getProblemDefinitionStudies()[0]); }

Outline outlineOf(ProjectSimulation& project) {
    Study& study = studyOf(project);
    Outline outline{.loads = study.getLoads().size(), .constraints = study.getConstraints().size(), .magnitudes = {}};
    for (std::size_t i = 0; i < study.getLoads().size(); ++i) {
        outline.magnitudes.insert(dynamic_cast<ForceLoad&>(study.getLoads()[i]).getMagnitude());
    }
    return outline;
}

void addForces(Study& study, int count, double magnitude) {
    for (int i = 0; i < count; ++i) {
        auto load = std::make_shared<ForceLoad>();
        load->setName("Force " + std::to_string(i));
        load->setMagnitude(magnitude);
        study.getLoads().elements.push_back(std::move(load));
    }
}

struct Switch {
    StorageMode from;
    StorageMode to;
};

std::string nameOf(const testing::TestParamInfo<Switch>& info) {
    const auto name = [](StorageMode mode) { return mode == StorageMode::OneFile ? "OneFile" : "Separated"; };
    return std::string("From") + name(info.param.from) + "To" + name(info.param.to);
}

/// A study of many loads, saved in one form and then, edited throughout, saved in place in the other or the same.
class InterruptedSave : public testing::TestWithParam<Switch> {
protected:
    void SetUp() override {
        ProjectSimulation project;
        Study study;
        addForces(study, kLoads, 1.0);
        for (const char* name : {"Wall", "Floor"}) {
            Constraint constraint;
            constraint.setName(name);
            study.getConstraints().addCopyOfNew(constraint);
        }
        project.getProblemDefinitionStudies().addCopy(study);
        ASSERT_TRUE(saves(project, folder, GetParam().from));
        before = outlineOf(project);
    }

    /// The project as the user edits it: every magnitude changed, loads added and a constraint removed.
    ProjectSimulation editedFrom(const ScratchFolder& copy) const {
        ProjectSimulation project;
        EXPECT_TRUE(loads(project, copy));
        Study& study = studyOf(project);
        for (std::size_t i = 0; i < study.getLoads().size(); ++i) {
            dynamic_cast<ForceLoad&>(study.getLoads()[i]).setMagnitude(2.0);
        }
        addForces(study, kAddedLoads, 2.0);
        study.getConstraints().removeAt(0);
        return project;
    }

    /// Saves `project` into `copy` in a process of its own, killed after `delay` unless it is done by then. Gives how
    /// long the save ran, up to its return.
    Clock::duration saveInChild(ProjectSimulation& project, const ScratchFolder& copy, Clock::duration delay) const {
        return runInChild(
            [&] {
                VandoralMessages messages;
                return saveProject(project, copy.path(), messages, GetParam().to);
            },
            delay);
    }

    ScratchFolder folder;
    Outline before;
};

INSTANTIATE_TEST_SUITE_P(EachFormAndSwitch, InterruptedSave,
                         testing::Values(Switch{StorageMode::SeparatedFiles, StorageMode::SeparatedFiles},
                                         Switch{StorageMode::OneFile, StorageMode::OneFile},
                                         Switch{StorageMode::SeparatedFiles, StorageMode::OneFile},
                                         Switch{StorageMode::OneFile, StorageMode::SeparatedFiles}),
                         nameOf);

TEST_P(InterruptedSave, AKillLeavesTheWholeOldProjectOrTheWholeNewOne) {
    ProjectSimulation edited = editedFrom(folder);
    const Outline after = outlineOf(edited);
    ASSERT_NE(after, before);

    // An uninterrupted save tells how long one takes, and that a reader finds all of it.
    Clock::duration length{};
    {
        const ScratchFolder copy;
        std::filesystem::copy(folder.path(), copy.path());
        ProjectSimulation project = editedFrom(copy);
        length = saveInChild(project, copy, std::chrono::seconds(60));
        ProjectSimulation reopened;
        ASSERT_TRUE(loads(reopened, copy));
        ASSERT_EQ(outlineOf(reopened), after);
    }

    std::minstd_rand random(static_cast<unsigned>(std::random_device()()));
    int foundBefore = 0;
    int foundAfter = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        // Over the whole save, each somewhere within its own stretch, and the stretches the shorter the earlier: a
        // switch to one document reaches its point of no return early, and then spends most of its time deleting the
        // separate documents and waiting for the disk.
        const double stretch = (kill + std::uniform_real_distribution<double>(0.0, 1.0)(random)) / kKills;
        const double share = stretch * stretch;
        ASSERT_LT(share, 1.0);
        const auto delay = std::chrono::duration_cast<Clock::duration>(length * share);
        SCOPED_TRACE(testing::Message() << "killed after " << std::chrono::duration<double>(delay).count() << " s");

        const ScratchFolder copy;
        std::filesystem::copy(folder.path(), copy.path());
        ProjectSimulation project = editedFrom(copy);
        saveInChild(project, copy, delay);

        ProjectSimulation reopened;
        ASSERT_TRUE(loads(reopened, copy));
        const Outline found = outlineOf(reopened);
        EXPECT_TRUE(found == before || found == after) << testing::PrintToString(found);
        foundBefore += found == before ? 1 : 0;
        foundAfter += found == after ? 1 : 0;
        EXPECT_FALSE(copy.has(kJournal));

        // Whatever the kill left, saving again puts the edited project in place.
        ASSERT_TRUE(saves(project, copy, GetParam().to));
        ProjectSimulation saved;
        ASSERT_TRUE(loads(saved, copy));
        EXPECT_EQ(outlineOf(saved), after);
        const std::set<std::string> names = copy.names();
        EXPECT_EQ(names.contains("project.json"), GetParam().to == StorageMode::OneFile);
        EXPECT_TRUE(std::none_of(names.begin(), names.end(),
                                 [](const std::string& name) { return name.ends_with(".vandoral-tmp"); }));
    }
    // Otherwise the kills fell where they prove little. (One document goes in place at the save's very end, so a kill
    // seldom finds the new one there.)
    EXPECT_GT(foundBefore, 0) << foundAfter << " found the new project";
}

}  // namespace
}  // namespace VandoralDataModel
