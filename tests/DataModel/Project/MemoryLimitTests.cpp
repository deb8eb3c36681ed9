#include <Support/Projects.h>
#include <Support/Sanitizers.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>

// A file of a project folder may be far larger than the process could hold, and memory may run short in the middle of a
// save: each call fails with a message, and the folder keeps the project that it held.

namespace VandoralDataModel {
namespace {

using namespace Support;
using Study = ProblemDefinitionStudySimulation;

/// Runs `work` in a process of its own, which must end by itself with a success. As in a host, an exception that
/// leaves `work` ends the process.
testing::AssertionResult endsWellInAChild(const std::function<bool()>& work) {
    std::cout.flush();
    const pid_t child = fork();
    if (child == 0) {
        const auto host = [&]() noexcept { return work(); };
        _exit(host() ? 0 : 1);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return testing::AssertionFailure() << "the child was lost";
    if (WIFSIGNALED(status)) return testing::AssertionFailure() << "the child died of " << strsignal(WTERMSIG(status));
    if (WEXITSTATUS(status) != 0) return testing::AssertionFailure() << "the child failed";
    return testing::AssertionSuccess();
}

/// In a child, where an assertion cannot stop the test, says what went wrong.
bool holds(const testing::AssertionResult& result) {
    if (!result) std::cerr << result.message() << '\n';
    return static_cast<bool>(result);
}

bool holdsMessage(bool succeeded, const VandoralMessages& messages, int code, const std::string& text) {
    return holds(testing::AssertionResult(!succeeded && std::any_of(messages.errors.begin(), messages.errors.end(),
                                                                    [&](const VandoralMessage& message) {
                                                                        return message.code == code &&
                                                                               message.text == text;
                                                                    }))
                 << "expected " << code << " " << text << " among " << messages.toText(true, true, true, true));
}

/// A project "p" with a study "s" that holds `loads` force loads, and `geometries` geometries; `name` tells one save of
/// it from another.
ProjectSimulation projectOf(const std::string& name, int loads = 2, int geometries = 0) {
    ProjectSimulation project;
    project.setId("p");
    project.setName(name);
    Study& study = append<Study>(project.getProblemDefinitionStudies(), "s");
    for (int i = 0; i < loads; ++i) append<ForceLoad>(study.getLoads(), "f" + std::to_string(i)).setMagnitude(i);
    for (int i = 0; i < geometries; ++i) {
        append<Geometry>(project.getGeometry(), "g" + std::to_string(i)).setName("body " + std::to_string(i));
    }
    return project;
}

/// The name of the project that the folder holds, read by a process that holds nothing of it; "unreadable" if none.
std::string nameOfProjectIn(const ScratchFolder& folder) {
    int pipes[2];
    if (pipe(pipes) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        ProjectSimulation reopened;
        VandoralMessages messages;
        const std::string name =
            loadProjectFromPath(reopened, folder.path(), messages) ? reopened.getName() : "unreadable";
        _exit(write(pipes[1], name.data(), name.size()) == static_cast<ssize_t>(name.size()) ? 0 : 1);
    }
    close(pipes[1]);
    std::string name;
    char buffer[256];
    for (ssize_t count = 0; (count = read(pipes[0], buffer, sizeof buffer)) > 0;) name.append(buffer, count);
    close(pipes[0]);
    waitpid(child, nullptr, 0);
    return name;
}

std::string shown(const ScratchFolder& folder, const std::string& name) { return toBackslashes(folder / name); }

/// What the process cannot hold: a sparse file, which takes no room on the disk, of `fileSize`, and a limit on the
/// address space if `addressSpace` is not infinite.
struct Oversize {
    const char* name;
    std::uintmax_t fileSize;
    rlim_t addressSpace;
};

constexpr std::uintmax_t kGigabyte = std::uintmax_t{1} << 30;
constexpr Oversize kOversizes[] = {{"200 GB", 200 * kGigabyte, RLIM_INFINITY},
                                   {"3 GB in 2 GB", 3 * kGigabyte, 2 * kGigabyte}};

bool limitAddressSpace(rlim_t bytes) {
    const rlimit limit{bytes, bytes};
    return bytes == RLIM_INFINITY || setrlimit(RLIMIT_AS, &limit) == 0;
}

enum class Call { Load, LoadDocument, SaveInto, SaveAfterGrowth };

struct Case {
    const char* file;
    StorageMode mode;
    Call call;
    bool fails;  // Otherwise the file is one that the call needs not read.
};

// A load reads every document of the folder and its journal; a save in place of a project that another process might
// have saved there reads what leads to that project's files, and the journal. A document that a save replaces anyway
// is not read.
constexpr Case kCases[] = {
    {"p.json", StorageMode::SeparatedFiles, Call::Load, true},
    {"s.json", StorageMode::SeparatedFiles, Call::Load, true},
    {"p.relationships.json", StorageMode::SeparatedFiles, Call::Load, true},
    {"save.vandoral-journal", StorageMode::SeparatedFiles, Call::Load, true},
    {"project.json", StorageMode::OneFile, Call::Load, true},
    {"save.vandoral-journal", StorageMode::OneFile, Call::Load, true},
    {"p.json", StorageMode::SeparatedFiles, Call::LoadDocument, true},
    {"p.relationships.json", StorageMode::SeparatedFiles, Call::LoadDocument, true},
    {"p.relationships.json", StorageMode::SeparatedFiles, Call::SaveInto, true},
    {"s.relationships.json", StorageMode::SeparatedFiles, Call::SaveInto, true},
    {"save.vandoral-journal", StorageMode::SeparatedFiles, Call::SaveInto, true},
    {"save.vandoral-journal", StorageMode::OneFile, Call::SaveInto, true},
    {"project.json", StorageMode::OneFile, Call::SaveInto, false},
    {"p.relationships.json", StorageMode::SeparatedFiles, Call::SaveAfterGrowth, true},
    {"s.relationships.json", StorageMode::SeparatedFiles, Call::SaveAfterGrowth, true},
    {"project.json", StorageMode::OneFile, Call::SaveAfterGrowth, true},
    {"p.json", StorageMode::SeparatedFiles, Call::SaveAfterGrowth, false},
};

const char* callName(Call call) {
    switch (call) {
        case Call::Load: return "load";
        case Call::LoadDocument: return "load of the root's document";
        case Call::SaveInto: return "save into";
        case Call::SaveAfterGrowth: return "save after growth";
    }
    return "";
}

// The file is named in the failure, the process goes on, and the folder is as it was but for that file: with it back
// as it was, the folder reopens as the old project. A save that needs not read the file succeeds.
TEST(FilesTooLargeToHold, FailTheCallWithAMessageThatNamesThemAndLeaveTheFolder) {
    for (const Oversize& oversize : kOversizes) {
        if (oversize.addressSpace != RLIM_INFINITY && kHasSanitizers) continue;
        for (const Case& each : kCases) {
            SCOPED_TRACE(std::string(oversize.name) + ", " + callName(each.call) + ", " + each.file + ", " +
                         (each.mode == StorageMode::OneFile ? "one document" : "separate documents"));
            const ScratchFolder folder;
            ProjectSimulation old = projectOf("old");
            ASSERT_TRUE(saves(old, folder, each.mode));
            const std::string original = folder.has(each.file) ? folder.read(each.file) : "";
            std::set<std::string> names = folder.names();
            names.insert(each.file);
            const auto grow = [&] {
                if (!folder.has(each.file)) folder.write(each.file, "");
                std::filesystem::resize_file(folder / each.file, oversize.fileSize);
            };
            if (each.call != Call::SaveAfterGrowth) grow();

            ASSERT_TRUE(endsWellInAChild([&] {
                VandoralMessages messages;
                ProjectSimulation project = each.call == Call::SaveInto ? projectOf("new") : ProjectSimulation();
                if (each.call == Call::SaveAfterGrowth && !holds(loads(project, folder))) return false;
                if (!limitAddressSpace(oversize.addressSpace)) return false;
                if (each.call == Call::Load || each.call == Call::LoadDocument) {
                    const std::string path = each.call == Call::Load ? folder.path() : folder / "p.json";
                    return holdsMessage(loadProjectFromPath(project, path, messages), messages,
                                        MessageCode::ReadingFile,
                                        "Cannot read \"" + shown(folder, each.file) + "\": it does not fit in memory.");
                }
                if (each.call == Call::SaveAfterGrowth) {
                    grow();
                    project.setName("new");
                }
                const bool saved = saveProject(project, folder.path(), messages, each.mode);
                if (!each.fails) return holds(withMessages(saved, messages));
                return holdsMessage(saved, messages, MessageCode::WritingFile,
                                    shown(folder, each.file) + ": Cannot allocate memory");
            }));
            if (!each.fails) {
                // Replaced by the save.
                EXPECT_LT(std::filesystem::file_size(folder / each.file), oversize.fileSize);
                EXPECT_EQ(nameOfProjectIn(folder), "new");
                continue;
            }
            EXPECT_EQ(std::filesystem::file_size(folder / each.file), oversize.fileSize);
            EXPECT_EQ(folder.names(), names);
            if (original.empty()) {
                std::filesystem::remove(folder / each.file);
            } else {
                folder.write(each.file, original);
            }
            EXPECT_EQ(nameOfProjectIn(folder), "old");
        }
    }
}

/// Leaves the process `bytes` more than it has taken now, of its address space and of its data. The latter counts as
/// well what it had set aside without taking it, as the heaps of threads that have ended, and what its heap holds free
/// is taken from it: memory that earlier tests let go of would be there to take without asking the system.
bool leaveNoMoreThan(rlim_t bytes) {
    std::FILE* file = std::fopen("/proc/self/statm", "re");
    if (file == nullptr) return false;
    unsigned long long pages[6] = {};
    const bool isRead = std::fscanf(file, "%llu %llu %llu %llu %llu %llu", &pages[0], &pages[1], &pages[2], &pages[3],
                                    &pages[4], &pages[5]) == 6;
    std::fclose(file);
    const auto pageSize = static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
    const rlimit addressSpace{pages[0] * pageSize + bytes, pages[0] * pageSize + bytes};
    const rlim_t data = pages[5] * pageSize + bytes - std::min<rlim_t>(mallinfo2().fordblks, bytes);
    return isRead && setrlimit(RLIMIT_AS, &addressSpace) == 0 &&
           setrlimit(RLIMIT_DATA, &(const rlimit&)rlimit{data, data}) == 0;
}

constexpr int kManyGeometries = 3000;

// The project is made in the child, and the parent never holds one. A save that memory fails leaves the old project,
// and one that succeeds is on the disk; a load and a comparison fail with a message, or succeed.
TEST(MemoryThatRunsShort, FailsASaveALoadOrAComparisonWithAMessageAndLeavesTheFolder) {
    if (kHasSanitizers) GTEST_SKIP() << "the sanitizers map far more";
    int failedSaves = 0;
    for (const StorageMode mode : kBothModes) {
        for (const int geometries : {2, kManyGeometries}) {
            for (rlim_t megabytes = 12; megabytes <= 16; ++megabytes) {
                SCOPED_TRACE(std::to_string(geometries) + " geometries, " + std::to_string(megabytes) + " MB, " +
                             (mode == StorageMode::OneFile ? "one document" : "separate documents"));
                const ScratchFolder folder;
                ASSERT_TRUE(endsWellInAChild([&] {
                    ProjectSimulation old = projectOf("old", 2, geometries);
                    return holds(saves(old, folder, mode));
                }));
                const std::set<std::string> names = folder.names();
                const auto withLimit = [&](const std::function<bool(ProjectSimulation&)>& work) {
                    return endsWellInAChild([&] {
                        ProjectSimulation project = projectOf("new", 2, geometries);
                        return leaveNoMoreThan(megabytes << 20) && work(project);
                    });
                };
                const ScratchFolder outcome;
                ASSERT_TRUE(withLimit([&](ProjectSimulation& project) {
                    VandoralMessages messages;
                    if (saveProject(project, folder.path(), messages, mode)) {
                        outcome.write("saved", "");
                        return true;
                    }
                    return holdsMessage(false, messages, MessageCode::WritingFile,
                                        "Error during save to \"" + toBackslashes(folder.path()) + "\" directory");
                }));
                const bool saved = outcome.has("saved");
                EXPECT_EQ(nameOfProjectIn(folder), saved ? "new" : "old");
                if (!saved) {
                    ++failedSaves;
                    EXPECT_EQ(folder.names(), names);
                }
                const ScratchFolder twin;
                std::filesystem::copy(folder.path(), twin.path(), std::filesystem::copy_options::recursive);
                EXPECT_TRUE(withLimit([&](ProjectSimulation&) {
                    FolderComparison comparison;
                    return compareFolders(comparison, folder.path(), twin.path()) ||
                           (comparison.result.flags & FileDifferenceCode::AccessError) != 0;
                }));
                EXPECT_TRUE(withLimit([&](ProjectSimulation& project) {
                    VandoralMessages messages;
                    const bool loaded = loadProjectFromPath(project, folder.path(), messages);
                    return loaded ? project.getName() == (saved ? "new" : "old") &&
                                        project.getGeometry().size() == static_cast<std::size_t>(geometries)
                                  : !messages.errors.empty();
                }));
            }
        }
    }
    RecordProperty("saves that memory failed", failedSaves);
}

}  // namespace
}  // namespace VandoralDataModel
