#include <Support/Assembly.h>
#include <Support/Sanitizers.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

// Memory may run short at any step of an export: each call then fails as it says it fails, and the export either saves
// what it made or fails with a message; no exception reaches the host.

namespace {

using namespace Ap::Vdm;
using Support::kHasSanitizers;

/// Leaves the process about `bytes` of memory, until `lift`: under a limit on its address space and its data, it takes
/// all that it can, free blocks of its heap included, and gives back `bytes` of it.
struct Limit {
    static constexpr rlim_t kMargin = rlim_t{64} << 20;

    explicit Limit(rlim_t bytes) {
        std::FILE* file = std::fopen("/proc/self/statm", "re");
        if (file == nullptr) return;
        unsigned long long pages[6] = {};
        const bool isRead = std::fscanf(file, "%llu %llu %llu %llu %llu %llu", &pages[0], &pages[1], &pages[2],
                                        &pages[3], &pages[4], &pages[5]) == 6;
        std::fclose(file);
        const auto pageSize = static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
        isSet =
            isRead && set(RLIMIT_AS, pages[0] * pageSize + kMargin) && set(RLIMIT_DATA, pages[5] * pageSize + kMargin);
        if (!isSet) return;
        // Each block taken holds the address of the one taken before it.
        for (const std::size_t size :
             {std::size_t{1} << 20, std::size_t{1} << 14, std::size_t{1} << 10, std::size_t{64}}) {
            while (void* block = std::malloc(size)) {
                *static_cast<void**>(block) = taken_;
                taken_ = block;
            }
        }
        for (std::size_t given = 0; taken_ != nullptr && given < bytes;) {
            void* next = *static_cast<void**>(taken_);
            given += malloc_usable_size(taken_);
            std::free(taken_);
            taken_ = next;
        }
    }

    /// Only the soft limits are lowered, so that they can be raised again.
    static bool set(int resource, rlim_t bytes) {
        rlimit limit{};
        if (getrlimit(resource, &limit) != 0) return false;
        limit.rlim_cur = std::min(bytes, limit.rlim_max);
        return setrlimit(resource, &limit) == 0;
    }

    bool lift() {
        while (taken_ != nullptr) {
            void* next = *static_cast<void**>(taken_);
            std::free(taken_);
            taken_ = next;
        }
        return set(RLIMIT_AS, RLIM_INFINITY) && set(RLIMIT_DATA, RLIM_INFINITY);
    }

    bool isSet = false;

private:
    void* taken_ = nullptr;
};

/// What the child of one export under a limit ends with.
enum Outcome : int { Saved = 0, Wrong = 1, FailedWithAMessage = 2 };

struct MemoryThatRunsShort : Support::AssemblyTest {
    static ModelRef picked(const Pl::ObjectPath& path) {
        ModelRef reference(path);
        reference.upToDate(true);
        return reference;
    }

    /// Exports the assembly with a study of loads, a constraint and a rigid body, with `bytes` of memory to spare from
    /// the first body on. A save that succeeds must reopen, in a process of its own, as the writer holds it.
    Outcome exportWith(rlim_t bytes) {
        Writer exporter(folder / "out", WriterProject::EType::Simulation, WriterStudy::EType::LinearStress);
        exporter.writeMappingData(true);
        if (!exporter.createOutputDirecory()) return Wrong;
        WriterStudy& study = exporter.study();
        auto& loadCases = ProjectUtils::getLoadCases(_vdm_internal_cast(study));
        study.mapLoadCase(1, appendCopy(loadCases, VandoralDataModel::LoadCase()));
        study.pushParent(1);
        // The arguments are made beforehand: what the test itself cannot make is not the export's failure.
        const WriterStudy::Targets side{picked(Pl::faceNear(cube, {2, 1, 1}))};
        const WriterStudy::Targets hole{picked(Pl::faceNear(rightPlate, {23.5, 2, 5.5}))};
        const WriterStudy::Targets sideAndHole{side[0], hole[0]};
        const WriterStudy::Targets wholeCube{picked(cube)};
        const std::string names[] = {"force", "pressure", "warmth", "fixed"};
        const std::size_t errorsBefore = log.errors.size();
        log.errors.reserve(errorsBefore + 100);

        Limit limit(bytes);
        if (!limit.isSet) return Wrong;
        exporter.addModel(design.root(), false);
        exporter.writeModel();
        study.addForceLoad(names[0], {0, 300, -400}, false, false, sideAndHole, false);
        study.addPressure(names[1], 5, true, side);
        study.addTemperatureLoad(names[2], 300, hole);
        study.addConstraint(names[3], EDOFType::Fixed, EDOFType::Fixed, EDOFType::Fixed, EDOFType::Release,
                            EDOFType::Release, EDOFType::Release, ECoordsysType::Global, hole, EConstraintType::Fixed);
        study.addRigidBody(wholeCube);
        const bool saved = exporter.save();
        if (!limit.lift()) return Wrong;

        if (!saved) return log.errors.size() > errorsBefore ? FailedWithAMessage : Wrong;
        const pid_t reader = fork();
        if (reader == 0) {
            const VandoralDataModel::ProjectBase& held = exporter.project().projectBase();
            const auto loaded = VandoralDataModel::createObject(held.typeName());
            VandoralDataModel::VandoralMessages messages;
            _exit(VandoralDataModel::loadProjectFromPath(*loaded, folder / "out", messages) && loaded->isEqual(held)
                      ? 0
                      : 1);
        }
        int status = 0;
        return waitpid(reader, &status, 0) == reader && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Saved : Wrong;
    }
};

TEST_F(MemoryThatRunsShort, AnExportSavesWhatItMadeOrFailsWithAMessage) {
    if (kHasSanitizers) GTEST_SKIP() << "the sanitizers map far more";
    int saved = 0;
    int failed = 0;
    for (rlim_t kilobytes = 0; kilobytes <= 480; kilobytes += 8) {
        SCOPED_TRACE(std::to_string(kilobytes) + " KiB");
        std::error_code ignored;
        std::filesystem::remove_all(folder / "out", ignored);
        std::cout.flush();
        const pid_t child = fork();
        if (child == 0) {
            const auto host = [&]() noexcept { return exportWith(kilobytes << 10); };
            _exit(host());
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_FALSE(WIFSIGNALED(status)) << "the export died of " << strsignal(WTERMSIG(status));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_NE(WEXITSTATUS(status), Wrong);
        (WEXITSTATUS(status) == Saved ? saved : failed) += 1;
    }
    // Both ends of the range are reached: too little for anything, and enough for the whole export.
    EXPECT_GT(saved, 0);
    EXPECT_GT(failed, 0);
    RecordProperty("exports saved", saved);
    RecordProperty("exports failed", failed);
}

}  // namespace
