#include "Measurements.h"

#include <Support/ScratchFolder.h>
#include <VandoralDataModel/AddIn.h>
#include <host/Base/AppLog.h>
#include <host/Base/Text.h>
#include <host/Design/Design.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace Benchmarks {
namespace {

using namespace Ap::Vdm;
using Support::ScratchFolder;
namespace Kernel = Pl::GKMInterface;

constexpr int kLarge = 1'000;
constexpr int kSmall = kLarge / 10;

constexpr const char* kChanged = "*SIM* Vandoral GKT reload: the body has changed and is written anew";

/// A stack of plates with one hole each. So small a body leaves the kernel little to do, and the export no slack.
/// Stacks built with another shift of the holes are the same design, changed.
struct Plates {
    explicit Plates(int count, double shift = 0) {
        const Pl::Shape drill = Pl::Shape::cylinder({3 + shift, 2, 0}, {0, 0, 1}, 0.5);
        auto& plate = design.addComponent(L"Plate");
        auto& hostBody = design.addBody(plate, L"Body", Pl::Shape::box({0, 0, 0}, {10, 6, 1}).cut(drill));
        body = hostBody.gkmBody();
        for (int i = 1; i <= count; ++i) {
            const VxGeMatrix3d& placement = placements.emplace_back(VxGeMatrix3d::translation({0, 0, 2.0 * i}));
            auto& instance = design.place(plate, *design.root(), L"Plate " + std::to_wstring(i), placement);
            holes.emplace_back(Pl::faceNear(design.pathOf({instance}, hostBody), {3 + shift, 2, 2.0 * i + 0.5}));
        }
    }

    Pl::Design design{L"Plates"};
    const BODY* body = nullptr;
    std::vector<VxGeMatrix3d> placements;
    std::vector<ModelRef> holes;
};

/// The cheapest way there is: one copy at a time, without numbers or tags, written once and straight to its place.
void copyMoveAndWrite(const Plates& plates, const ScratchFolder& folder) {
    const int version = Writer::gkmMajorVersion(Writer::EGkmVersion::Default);
    int number = 0;
    for (const VxGeMatrix3d& placement : plates.placements) {
        BODY* copy = nullptr;
        require(Kernel::deepCopy(plates.body, copy), "a copy");
        const Kernel::OwnedBody owned(copy);
        Pl::Status status;
        require(Kernel::transformBody(copy, placement, status), "a move");
        require(Kernel::saveSatFile(Pl::ToIString(folder / std::to_string(++number)), copy, version), "a write");
    }
}

/// The writer's whole life, its destruction included. Into a folder that holds a project, the export goes as a host's
/// export again does: it loads the project, and keeps each body that has not changed, which `kept` counts.
void exportWithLoads(const Plates& plates, const ScratchFolder& folder, std::size_t kept = 0) {
    Writer writer(folder.path(), WriterProject::EType::Simulation, WriterStudy::EType::LinearStress);
    writer.writeMappingData(true);
    require(!folder.has("project.json") || writer.project().load(folder.path()), "a load of the earlier export");
    writer.addModel(plates.design.root(), /*ignoreOverrides=*/false);
    require(writer.writeModel() && writer.vandoralBodies().size() == plates.holes.size(), "a description");
    std::set<const BODY*> copies;
    for (const auto& copy : writer.gkmBodies()) copies.insert(copy.get());
    const auto& written = writer.gktsForWriting();
    const auto isCopy = [&](const auto& entry) { return copies.contains(entry.second); };
    require(std::cmp_equal(std::count_if(written.begin(), written.end(), isCopy), written.size() - kept),
            "the bodies that have not changed kept");

    WriterStudy& study = writer.study();
    auto& loadCases = ProjectUtils::getLoadCases(_vdm_internal_cast(study));
    study.mapLoadCase(1, appendCopy(loadCases, VandoralDataModel::LoadCase()));
    study.pushParent(1);
    for (const ModelRef& hole : plates.holes) {
        const auto load = study.addForceLoad("Pin", {0, 100, 0}, /*reverse=*/false, /*alongNormal=*/false, {hole},
                                             /*perEntity=*/false);
        require(load != nullptr, "a load on a plate");
    }
    require(writer.save(), "an export");
}

void addWork(const std::string& name, int plateCount, void (*work)(const Plates&, const ScratchFolder&),
             bool syncsAll = true) {
    add(name, [=](benchmark::State& state) {
        const Plates plates(plateCount);
        const ScratchFolder folder;
        if (syncsAll) {
            measure(state, [&] { work(plates, folder); });
        } else {
            measureSyncingOnlyFiles(state, [&] { work(plates, folder); });
        }
    });
}

/// An export of the plates into the project of an earlier one, with the holes moved by `shift` since then.
void addExportAgain(const std::string& name, double shift) {
    add(name, [=](benchmark::State& state) {
        const Plates earlier(kLarge);
        const Plates plates(kLarge, shift);
        const ScratchFolder folder;
        exportWithLoads(earlier, folder);
        measure(state, [&] { exportWithLoads(plates, folder, shift == 0 ? plates.holes.size() : 0); });
    });
}

}  // namespace

void addExportBenchmarks() {
    Pl::AppLogMgr::get().setLogSink([](Pl::LogLevel level, const std::string& text) {
        const bool isChange = level == Pl::LogLevel::Warning && text.starts_with(kChanged);
        require(level == Pl::LogLevel::Information || isChange, text.c_str());
    });
    addWork("kernel/large", kLarge, copyMoveAndWrite);
    const auto firstExport = [](const Plates& plates, const ScratchFolder& folder) { exportWithLoads(plates, folder); };
    addWork("export/small", kSmall, firstExport);
    addWork("export/large", kLarge, firstExport);
    addWork("export/large/files-synced", kLarge, firstExport, /*syncsAll=*/false);
    addExportAgain("export-again/unchanged/large", 0);
    addExportAgain("export-again/changed/large", 0.5);
}

}  // namespace Benchmarks
