#pragma once

#include <Support/HostLog.h>
#include <Support/ScratchFolder.h>
#include <Support/Shapes.h>
#include <VandoralDataModel/AddIn.h>

#include <memory>
#include <string>

namespace Support {

/// A design with one of everything that an export must cope with.
struct Assembly {
    Assembly() { design.suppress({hidden}, plateBody); }

    Pl::Design design{L"Assembly"};

    /// A pair of drilled plates, lifted by 5. The right one stands 20 along x.
    Pl::Comp::Component& plate = design.addComponent(L"Plate");
    Pl::BREP::Body& plateBody = design.addBody(plate, L"Plätte", drilledPlate());
    Pl::Comp::Component& pair = design.addComponent(L"Pair");
    Pl::Comp::ComponentInstance& left = design.place(plate, pair, L"Left");
    Pl::Comp::ComponentInstance& right = design.place(plate, pair, L"Right", VxGeMatrix3d::translation({20, 0, 0}));
    Pl::Comp::ComponentInstance& top = design.place(pair, *design.root(), L"Top", VxGeMatrix3d::translation({0, 0, 5}));

    /// The plate twice more: overridden by a cube, and suppressed.
    Pl::Comp::ComponentInstance& replaced = design.place(plate, *design.root(), L"Replaced");
    Pl::Comp::ComponentInstance& hidden = design.place(plate, *design.root(), L"Hidden");

    Pl::Comp::Component& cover = design.addComponent(L"Cover");
    Ap::ShellBody& coverBody =
        design.addShellBody(cover, L"Skin", Pl::Shape::sheet({0, 0, 9}, {4, 0, 0}, {0, 4, 0}), 0.2);
    Pl::Comp::ComponentInstance& lid = design.place(cover, *design.root(), L"Lid");

    // The bodies that are exported, in the order of the export.
    Pl::ObjectPath leftPlate = design.pathOf({top, left}, plateBody);
    Pl::ObjectPath rightPlate = design.pathOf({top, right}, plateBody);
    Pl::ObjectPath cube = design.overrideBody({replaced}, plateBody, Pl::Shape::box({0, 0, 0}, {2, 2, 2}));
    Pl::ObjectPath skin = design.pathOf({lid}, coverBody);
};

/// For tests that export the assembly.
struct AssemblyTest : testing::Test, Assembly {
    static std::unique_ptr<Ap::Vdm::Writer> makeWriter(const std::string& into, bool generative = false) {
        using namespace Ap::Vdm;
        auto made = generative ? std::make_unique<Writer>(into, WriterProject::EType::GenerativeDesign,
                                                          WriterStudy::EType::GenerativeDesign)
                               : std::make_unique<Writer>(into, WriterProject::EType::Simulation,
                                                          WriterStudy::EType::LinearStress);
        EXPECT_TRUE(made->createOutputDirecory());
        return made;
    }

    /// Everything up to the point where a study can be filled.
    bool describeModel() {
        writer->addModel(design.root(), false);
        return writer->writeModel();
    }

    VandoralDataModel::Geometry& geometryOf(const Pl::ObjectPath& path) const {
        const Ap::Vdm::LookupVandoralBodyData found = writer->lookupVandoralBody(path);
        EXPECT_TRUE(found.isValid());
        return *writer->project().projectBase().getGeometry().elements.at(found.geometryId());
    }

    std::string kernelFileOf(const Pl::ObjectPath& path) const {
        return VandoralDataModel::nativePath(geometryOf(path).getExternalGeometry().sourcePath());
    }

    HostLog log;
    ScratchFolder folder;
    std::unique_ptr<Ap::Vdm::Writer> writer = makeWriter(folder / "out");
};

}  // namespace Support
