#include "Measurements.h"

#include <DataModel/DataModel.h>
#include <Support/ScratchFolder.h>

#include <json/reader.h>
#include <json/writer.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <fstream>
#include <numeric>
#include <random>

namespace Benchmarks {
namespace {

using namespace VandoralDataModel;
using Support::ScratchFolder;

// Each load is two objects: itself and its direction.
constexpr int kLarge = 50'000;
constexpr int kSmall = kLarge / 10;

/// Two of the same size have the same contents, but other ids and another order.
ProjectSimulation makeProject(int loadCount) {
    static std::minstd_rand random;
    std::vector<int> numbers(loadCount);
    std::iota(numbers.begin(), numbers.end(), 0);
    std::shuffle(numbers.begin(), numbers.end(), random);

    ProblemDefinitionStudySimulation study;
    auto& loads = study.getLoads().elements;
    for (const int i : numbers) {
        auto load = std::make_shared<ForceLoad>();
        load->setName("Force " + std::to_string(i));
        load->setMagnitude(100.0 + i * 0.1);
        load->getDirectionUnitVector().setY(0.6);
        load->getDirectionUnitVector().setZ(-0.8);
        loads.push_back(std::move(load));
    }

    ProjectSimulation project;
    project.getProblemDefinitionStudies().addCopy(study);
    return project;
}

void save(ProjectSimulation& project, const ScratchFolder& folder, StorageMode mode) {
    VandoralMessages messages;
    require(saveProject(project, folder.path(), messages, mode), "a save");
}

void load(ProjectSimulation& project, const ScratchFolder& folder) {
    VandoralMessages messages;
    require(loadProjectFromPath(project, folder.path(), messages), "a load");
}

struct SavedProject : ScratchFolder {
    explicit SavedProject(int loadCount, StorageMode mode = StorageMode::OneFile) {
        ProjectSimulation project = makeProject(loadCount);
        save(project, *this, mode);
    }
};

/// The cheapest way there is: one read, and a parse straight from that memory.
Json::Value bareParse(const ScratchFolder& folder) {
    const std::string text = readFile(folder / "project.json").value();
    const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    Json::Value value;
    require(reader->parse(text.data(), text.data() + text.size(), &value, nullptr), "a parse");
    return value;
}

template <class Work>
double peakMegabytesOf(Work work) {
    if (fork() == 0) {
        work();
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    require(wait3(&status, 0, &usage) > 0 && status == 0, "a measurement of memory");
    return static_cast<double>(usage.ru_maxrss) / 1024;
}

/// A save whose commit syncs only files, as before it put all that it commits on the disk.
void addSaveSyncingOnlyFiles(const std::string& suffix, int loadCount, StorageMode mode) {
    add("save/" + suffix + "/files-synced", [=](benchmark::State& state) {
        const ScratchFolder folder;
        ProjectSimulation project = makeProject(loadCount);
        measureSyncingOnlyFiles(state, [&] { save(project, folder, mode); });
    });
}

void addLoadAndSave(const std::string& suffix, int loadCount, StorageMode mode) {
    add("load/" + suffix, [=](benchmark::State& state) {
        const SavedProject folder(loadCount, mode);
        ProjectSimulation project;
        measure(state, [&] { load(project, folder); });
    });
    add("save/" + suffix, [=](benchmark::State& state) {
        const ScratchFolder folder;
        ProjectSimulation project = makeProject(loadCount);
        measure(state, [&] { save(project, folder, mode); });
    });
}

/// The file that an export leaves beside its project, as large as that of a large design.
void writeMappingFile(const ScratchFolder& folder) {
    constexpr int kEntries = 300'000;
    std::ofstream file(folder / "modelMapping.json", std::ios::binary);
    file << "{\n\t\"data\" : \n\t[";
    for (int i = 0; i < kEntries; ++i) {
        file << (i == 0 ? "\n" : ",\n") << "\t\t{\n\t\t\t\"gkmId\" : " << 5000 + i
             << ",\n\t\t\t\"refKey\" : \"Design/Component 12/Body 3/Face " << i << "\"\n\t\t}";
    }
    file << "\n\t]\n}";
}

/// A small project, loaded and saved in place as an export's is, with or without the mapping file beside it.
void addBesideMappingFile(const std::string& suffix, bool withMappingFile) {
    constexpr int kLoads = 100;
    add("load/small-project/" + suffix, [=](benchmark::State& state) {
        const SavedProject folder(kLoads);
        if (withMappingFile) writeMappingFile(folder);
        ProjectSimulation project;
        measure(state, [&] { load(project, folder); });
    });
    add("save/small-project/" + suffix, [=](benchmark::State& state) {
        const SavedProject folder(kLoads);
        if (withMappingFile) writeMappingFile(folder);
        ProjectSimulation project;
        load(project, folder);
        measure(state, [&] { save(project, folder, StorageMode::OneFile); });
    });
}

/// A project in separate documents whose every load has changed, saved in place in either form.
void addSaveInPlace(const std::string& name, StorageMode mode, bool syncsAll = true) {
    constexpr int kLoads = 6'000;
    add(name, [=](benchmark::State& state) {
        const SavedProject folder(kLoads, StorageMode::SeparatedFiles);
        ProjectSimulation project;
        load(project, folder);
        auto& loads =
            dynamic_cast<ProblemDefinitionStudySimulation&>(project.getProblemDefinitionStudies()[0]).getLoads();
        for (std::size_t i = 0; i < loads.size(); ++i) dynamic_cast<ForceLoad&>(loads[i]).setMagnitude(1.0 + i);
        // The files that a save replaces were written long before, and are on the disk.
        ::sync();
        if (syncsAll) {
            measure(state, [&] { save(project, folder, mode); });
        } else {
            measureSyncingOnlyFiles(state, [&] { save(project, folder, mode); });
        }
    });
}

/// Has another process write `megabytes` into a new file in `folder` and leave it to the system to put on the disk, as
/// a solver that writes its results does.
void writeUnsynced(const ScratchFolder& folder, int megabytes) {
    if (fork() == 0) {
        const std::string block(std::size_t{1} << 20, 'r');
        std::ofstream file(folder / "results.bin", std::ios::binary);
        for (int i = 0; i < megabytes; ++i) file << block;
        _exit(file.good() ? 0 : 1);
    }
    int status = 0;
    require(wait(&status) > 0 && status == 0, "the other program's writing");
}

/// A project of 10 objects in separate documents, with one load changed and saved in place: alone, or right after
/// another program has written a lot to the same file system.
void addSmallSaveInPlace(const std::string& name, int othersMegabytes) {
    constexpr int kLoads = 4;
    add(name, [=](benchmark::State& state) {
        const SavedProject folder(kLoads, StorageMode::SeparatedFiles);
        const ScratchFolder others;
        ProjectSimulation project;
        load(project, folder);
        auto& loads =
            dynamic_cast<ProblemDefinitionStudySimulation&>(project.getProblemDefinitionStudies()[0]).getLoads();
        dynamic_cast<ForceLoad&>(loads[0]).setMagnitude(1.0);
        ::sync();
        if (othersMegabytes > 0) writeUnsynced(others, othersMegabytes);
        measure(state, [&] { save(project, folder, StorageMode::SeparatedFiles); });
    });
}

/// A project of `loadCount` loads in separate documents, each of its objects changed, saved in place: where threads can
/// be started, or where none can, so that the save syncs its files from its own thread alone.
void addChangedSaveInPlace(const std::string& name, int loadCount, bool startsThreads) {
    add(name, [=](benchmark::State& state) {
        const SavedProject folder(loadCount, StorageMode::SeparatedFiles);
        ProjectSimulation project;
        load(project, folder);
        project.setDescription("changed");
        auto& study = dynamic_cast<ProblemDefinitionStudySimulation&>(project.getProblemDefinitionStudies()[0]);
        study.setName("changed");
        for (std::size_t i = 0; i < study.getLoads().size(); ++i) {
            auto& load = dynamic_cast<ForceLoad&>(study.getLoads()[i]);
            load.setMagnitude(1.0 + static_cast<double>(i));
            load.getDirectionUnitVector().setX(0.1);
        }
        ::sync();
        if (startsThreads) {
            measure(state, [&] { save(project, folder, StorageMode::SeparatedFiles); });
        } else {
            measureWithoutThreads(state, [&] { save(project, folder, StorageMode::SeparatedFiles); });
        }
    });
}

/// A project of `loadCount` loads in separate documents, beside `otherFiles` files that are not the project's, with ten
/// of its objects changed (itself, its study and four loads with their directions), saved in place: with or without the
/// look at the folder's entries that tells whether someone else has saved there since the load.
void addSaveInPlaceInLargeFolder(const std::string& name, int loadCount, int otherFiles) {
    for (const bool looks : {true, false}) {
        add(name + (looks ? "" : "/without-look-at-entries"), [=](benchmark::State& state) {
            const SavedProject folder(loadCount, StorageMode::SeparatedFiles);
            for (int i = 0; i < otherFiles; ++i) std::ofstream(folder / ("result-" + std::to_string(i) + ".dat"));
            // The look must be the same for the load as for the save, or the save would take the folder for changed.
            Benchmarks::looksAtNoEntry = !looks;
            ProjectSimulation project;
            load(project, folder);
            project.setDescription("changed");
            auto& study = dynamic_cast<ProblemDefinitionStudySimulation&>(project.getProblemDefinitionStudies()[0]);
            study.setName("changed");
            for (std::size_t i = 0; i < 4; ++i) {
                auto& load = dynamic_cast<ForceLoad&>(study.getLoads()[i]);
                load.setMagnitude(1.0);
                load.getDirectionUnitVector().setX(0.1);
            }
            ::sync();
            measure(state, [&] { save(project, folder, StorageMode::SeparatedFiles); });
            Benchmarks::looksAtNoEntry = false;
        });
    }
}

void addComparison(const std::string& size, int loadCount) {
    add("compare/" + size, [=](benchmark::State& state) {
        const SavedProject first(loadCount);
        const SavedProject second(loadCount);
        FolderComparison comparison;
        comparison.ignoreIdentifiers = comparison.unorderedRelationshipArrays = true;
        measure(state, [&] { require(compareFolders(comparison, first.path(), second.path()), "a comparison"); });
    });
}

void addBareWork() {
    add("parse/large", [](benchmark::State& state) {
        const SavedProject folder(kLarge);
        measure(state, [&] { bareParse(folder); });
    });
    add("parse-both/small", [](benchmark::State& state) {
        const SavedProject folders[] = {SavedProject(kSmall), SavedProject(kSmall)};
        measure(state, [&] { std::for_each(std::begin(folders), std::end(folders), bareParse); });
    });
    add("write/large", [](benchmark::State& state) {
        const SavedProject folder(kLarge);
        const Json::Value value = bareParse(folder);
        const std::unique_ptr<Json::StreamWriter> writer(Json::StreamWriterBuilder().newStreamWriter());
        measure(state, [&] {
            std::ofstream file(folder / "bare.json", std::ios::binary);
            writer->write(value, &file);
        });
    });
}

}  // namespace

PeakMemory measurePeakMemory() {
    const ScratchFolder folder;
    peakMegabytesOf([&] {
        ProjectSimulation project = makeProject(kLarge);
        save(project, folder, StorageMode::OneFile);
    });
    ProjectSimulation project;
    return {.load = peakMegabytesOf([&] { load(project, folder); }),
            .bareParse = peakMegabytesOf([&] { bareParse(folder); })};
}

void addProjectBenchmarks() {
    addBareWork();
    addBesideMappingFile("alone", false);
    addBesideMappingFile("beside-mapping", true);
    addSaveInPlace("save/separate-in-place", StorageMode::SeparatedFiles);
    addSaveInPlace("save/separate-in-place/files-synced", StorageMode::SeparatedFiles, /*syncsAll=*/false);
    addSaveSyncingOnlyFiles("one/large", kLarge, StorageMode::OneFile);
    addSaveInPlace("switch/separate-to-one", StorageMode::OneFile);
    addSmallSaveInPlace("save/ten-objects-in-place", 0);
    addSmallSaveInPlace("save/ten-objects-in-place/beside-unsynced-writes", 512);
    addChangedSaveInPlace("save/ten-changed-objects-in-place", 4, /*startsThreads=*/true);
    addChangedSaveInPlace("save/ten-changed-objects-in-place/own-thread", 4, /*startsThreads=*/false);
    addSaveInPlaceInLargeFolder("save/ten-changed-objects-in-place/beside-100,000-files", 4, 100'000);
    addSaveInPlaceInLargeFolder("save/ten-changed-objects-in-place/of-10,000-objects", 5'000, 0);
    for (const auto& [size, loadCount] : {std::pair<std::string, int>{"small", kSmall}, {"large", kLarge}}) {
        addLoadAndSave("one/" + size, loadCount, StorageMode::OneFile);
        addLoadAndSave("separate/" + size, loadCount, StorageMode::SeparatedFiles);
        addComparison(size, loadCount);
    }
}

}  // namespace Benchmarks
