#include <Support/Projects.h>
#include <Support/Sanitizers.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

// Saves in a host that is short of threads or of files that it may open: each ends well, and is on the disk as it would
// be anywhere else.

namespace VandoralDataModel {
namespace {

using namespace Support;
using Study = ProblemDefinitionStudySimulation;

/// In a child process, where an assertion cannot stop the test, says what went wrong.
bool holds(const testing::AssertionResult& result) {
    if (!result) std::cerr << result.message() << '\n';
    return static_cast<bool>(result);
}

/// Runs `work` in a process of its own: a success only if that ends by itself, with a success. An exception that
/// leaves `work` would end a host as well.
testing::AssertionResult endsWellInAProcessOfItsOwn(const std::function<bool()>& work) {
    const pid_t child = fork();
    if (child == 0) {
        try {
            _exit(work() ? 0 : 1);
        } catch (const std::exception& exception) {
            std::cerr << "uncaught: " << exception.what() << '\n';
            _exit(1);
        }
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return testing::AssertionFailure() << "the child was lost";
    if (WIFSIGNALED(status)) return testing::AssertionFailure() << "the child died of " << strsignal(WTERMSIG(status));
    if (WEXITSTATUS(status) != 0) return testing::AssertionFailure() << "the child failed";
    return testing::AssertionSuccess();
}

/// `loads` force loads in a study, and `meshes` geometries whose mesh keeps its nodes in a data file. Always the same
/// ids, so that two of them save to the same files. As separate documents it takes 7 files, 3 more for each load and 7
/// more for each mesh.
ProjectSimulation projectOf(int loads, int meshes) {
    ProjectSimulation project;
    project.setId("simulation");
    Study& study = append<Study>(project.getProblemDefinitionStudies(), "study");
    study.getGravityLoad().setId("gravity");
    study.getGravityLoad().getDirectionUnitVector().setId("down");
    for (int i = 0; i < loads; ++i) {
        auto& load = append<ForceLoad>(study.getLoads(), "force" + std::to_string(i));
        load.setMagnitude(i + 0.5);
        load.getDirectionUnitVector().setId("direction" + std::to_string(i));
        load.getDirectionUnitVector().setZ(-1.0);
    }
    for (int i = 0; i < meshes; ++i) {
        SurfaceMesh mesh;
        mesh.setId("mesh" + std::to_string(i));
        mesh.getNodes().setId("nodes" + std::to_string(i));
        mesh.getElements().setId("elements" + std::to_string(i));
        mesh.getNodes().setDataType(BinaryVariableType::Float64);
        mesh.getNodes().setComponents(3);
        mesh.getNodes().getData().setData(std::vector<double>{1.0 * i, 2, 3, 4, 5, 6});
        append<Geometry>(project.getGeometry(), "geometry" + std::to_string(i)).getMesh().set(mesh);
    }
    return project;
}

/// Whether `folder` holds what a save of `project` into an empty folder holds, read by this process.
testing::AssertionResult holdsAsSaved(const ScratchFolder& folder, ProjectSimulation project, StorageMode mode) {
    ProjectSimulation reopened;
    if (testing::AssertionResult loaded = loads(reopened, folder); !loaded) return loaded;
    const ScratchFolder expected;
    if (testing::AssertionResult saved = saves(project, expected, mode); !saved) return saved;
    FolderComparison comparison;
    if (compareFolders(comparison, folder.path(), expected.path())) return testing::AssertionSuccess();
    testing::AssertionResult differs = testing::AssertionFailure();
    for (const FileDifference& difference : comparison.result.fileDifferences) differs << difference.text << '\n';
    return differs;
}

/// A limit that denies threads: on the processes of a user, which the system counts for one who is not root, so that
/// root becomes a user without rights for that, once the folder is that user's; or on the memory that the process may
/// map, which each thread's stack takes from.
struct ThreadLimit {
    const char* name;
    int resource;
    rlim_t value;
};

void PrintTo(const ThreadLimit& limit, std::ostream* out) { *out << limit.name; }

constexpr uid_t kNobody = 65534;
constexpr rlim_t kMegabyte = 1 << 20;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMapsItsMemoryFreely = false;
#elif defined(__has_feature)
constexpr bool kMapsItsMemoryFreely = !__has_feature(address_sanitizer);
#else
constexpr bool kMapsItsMemoryFreely = true;
#endif

bool limitThreads(const ThreadLimit& limit) {
    if (limit.resource == RLIMIT_NPROC && getuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
        return false;
    }
    const rlimit value{limit.value, limit.value};
    return setrlimit(limit.resource, &value) == 0;
}

class FewThreads : public testing::TestWithParam<ThreadLimit> {};

INSTANTIATE_TEST_SUITE_P(Limits, FewThreads,
                         testing::Values(ThreadLimit{"NoneBesidesItsOwn", RLIMIT_NPROC, 1},
                                         ThreadLimit{"ThreeProcesses", RLIMIT_NPROC, 3},
                                         ThreadLimit{"TwentyProcesses", RLIMIT_NPROC, 20},
                                         ThreadLimit{"FortyMegabytes", RLIMIT_AS, 40 * kMegabyte},
                                         ThreadLimit{"TwoHundredMegabytes", RLIMIT_AS, 200 * kMegabyte}),
                         [](const auto& test) { return std::string(test.param.name); });

// Of fewer than some hundreds of files, so that the save always syncs each file by itself, rather than the whole file
// system where that holds little else unwritten.
constexpr int kLoadsOfManyFiles = 80;

// A save of many files would sync them from many threads; with fewer, or none to spare, it syncs them from those that
// it can start, down to its own alone.
TEST_P(FewThreads, ASaveOfManyFilesSyncsThemWithTheThreadsThatItCanStart) {
    if (GetParam().resource == RLIMIT_AS && !kMapsItsMemoryFreely) GTEST_SKIP() << "the sanitizers map far more";
    const ScratchFolder folder;
    if (getuid() == 0) {
        ASSERT_EQ(chown(folder.path().c_str(), kNobody, kNobody), 0);
    }
    ASSERT_TRUE(endsWellInAProcessOfItsOwn([&] {
        if (!limitThreads(GetParam())) return false;
        ProjectSimulation project = projectOf(kLoadsOfManyFiles, 0);
        return holds(saves(project, folder, StorageMode::SeparatedFiles));
    }));
    EXPECT_TRUE(holdsAsSaved(folder, projectOf(kLoadsOfManyFiles, 0), StorageMode::SeparatedFiles));
}

/// A host that may open `limit` files, and has opened `hostFiles` of them itself, or all but `leftFree` by the time
/// that it saves. It saves a project of `loads` and `meshes` as `projectOf` gives it: the one that it has loaded from
/// another folder, if `isLoaded`.
struct DescriptorShortage {
    const char* name;
    rlim_t limit;
    int hostFiles;
    int leftFree;
    int loads;
    int meshes;
    bool isLoaded;
};

void PrintTo(const DescriptorShortage& shortage, std::ostream* out) { *out << shortage.name; }

bool lowerLimit(int resource, rlim_t soft) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0) return false;
    limit.rlim_cur = soft;
    return setrlimit(resource, &limit) == 0;
}

/// Opens `count` files, or as many as the process may if that is negative, and leaves them open.
std::vector<int> openFiles(int count) {
    std::vector<int> opened;
    for (int descriptor = 0; opened.size() != static_cast<std::size_t>(count); opened.push_back(descriptor)) {
        descriptor = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (descriptor < 0) break;
    }
    return opened;
}

class FewDescriptors : public testing::TestWithParam<DescriptorShortage> {};

INSTANTIATE_TEST_SUITE_P(
    Limits, FewDescriptors,
    testing::Values(DescriptorShortage{"OfManyFilesWithTwelveFree", 1024, 0, 12, kLoadsOfManyFiles, 0, false},
                    DescriptorShortage{"Of451FilesWithTwelveFree", 1024, 0, 12, 148, 0, false},
                    DescriptorShortage{"ElsewhereOf104FilesWithALimitOf40", 40, 0, 0, 2, 13, true},
                    DescriptorShortage{"ElsewhereOf204FilesWithALimitOf64", 64, 0, 0, 19, 20, true},
                    DescriptorShortage{"ElsewhereWhileTheHostHas200Of256", 256, 200, 0, 0, 60, true}),
    [](const auto& test) { return std::string(test.param.name); });

// A save syncs its files from many threads at once, each with a file open; with few descriptors to spare it takes
// fewer at once. The files that a load keeps open leave room for that.
TEST_P(FewDescriptors, ASaveSucceedsWithTheFilesThatTheHostMayStillOpen) {
    const DescriptorShortage& shortage = GetParam();
    const ScratchFolder source;
    if (shortage.isLoaded) {
        ProjectSimulation project = projectOf(shortage.loads, shortage.meshes);
        ASSERT_TRUE(saves(project, source, StorageMode::SeparatedFiles));
    }
    const ScratchFolder target;
    ASSERT_TRUE(endsWellInAProcessOfItsOwn([&] {
        ProjectSimulation project =
            shortage.isLoaded ? ProjectSimulation() : projectOf(shortage.loads, shortage.meshes);
        if (!lowerLimit(RLIMIT_NOFILE, shortage.limit) ||
            openFiles(shortage.hostFiles).size() != static_cast<std::size_t>(shortage.hostFiles)) {
            return false;
        }
        if (shortage.isLoaded && !holds(loads(project, source))) return false;
        if (shortage.leftFree > 0) {
            const std::vector<int> all = openFiles(-1);
            if (all.size() < static_cast<std::size_t>(shortage.leftFree)) return false;
            std::for_each(all.end() - shortage.leftFree, all.end(), close);
        }
        return holds(saves(project, target, StorageMode::SeparatedFiles));
    }));
    EXPECT_TRUE(holdsAsSaved(target, projectOf(shortage.loads, shortage.meshes), StorageMode::SeparatedFiles));
}

}  // namespace
}  // namespace VandoralDataModel

namespace VandoralDataModel {
namespace {

/// Whether one of the errors names `path` and the system's reason `reason`.
testing::AssertionResult failsWith(bool succeeded, const VandoralMessages& messages, const std::string& path,
                                   const std::string& reason) {
    std::string errors;
    for (const VandoralMessage& error : messages.errors) {
        const bool namesPath =
            error.text.find(toBackslashes(path)) != std::string::npos || error.text.find(path) != std::string::npos;
        if (!succeeded && namesPath && error.text.find(reason) != std::string::npos) {
            return testing::AssertionSuccess();
        }
        errors += error.text + " | ";
    }
    return testing::AssertionFailure() << "succeeded " << succeeded << ", errors: " << errors;
}

// With no descriptor left, or one alone, nothing can be read or written. Then what the load or the save says is the
// system's reason, for the folder or the file that it could not open.
TEST(FewDescriptors, ALoadOrASaveWithoutThemSaysWhyForTheFileConcerned) {
    if (kHasSanitizers) GTEST_SKIP() << "the sanitizers' checks open files of their own";
    for (const StorageMode mode : kBothModes) {
        const ScratchFolder source;
        ProjectSimulation saved = projectOf(2, 1);
        ASSERT_TRUE(saves(saved, source, mode));
        for (const int free : {0, 1}) {
            SCOPED_TRACE(free);
            const ScratchFolder target;
            EXPECT_TRUE(endsWellInAProcessOfItsOwn([&] {
                const std::vector<int> all = openFiles(-1);
                std::for_each(all.end() - free, all.end(), close);
                ProjectSimulation project;
                VandoralMessages loading;
                const bool loaded = loadProjectFromPath(project, source.path(), loading);
                VandoralMessages saving;
                const bool isSaved = saveProject(saved, target / "new", saving, mode);
                return holds(failsWith(loaded, loading, source.path(), "Too many open files")) &&
                       holds(failsWith(isSaved, saving, target.path(), "Too many open files"));
            }));
        }
    }
}

}  // namespace
}  // namespace VandoralDataModel
