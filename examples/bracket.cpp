// Exports a small assembly as a generative-design project, into out/bracket: two drilled lugs and a base, which a
// solver is to join into one bracket, and the shaft that must stay clear. This program plays the CAD application.

#include "Example.h"

#include <VandoralDataModel/AddIn.h>
#include <host/Design/Design.h>
#include <host/Materials/MaterialLibrary.h>

using namespace Ap::Vdm;
using Pl::Shape;

// What the solver is to find, and how that may be made.
static void defineGoals(WriterStudy& study) {
    check(study.addOptimizationObjectiveMinimizeMass(/*safetyFactor=*/2), "add the objective");
    check(study.addOptimizationObjectiveGlobalDisplacementConstraint(/*limitX=*/false, /*limitY=*/false,
                                                                     /*limitZ=*/true, 0, 0, /*maximumZ=*/0.1 * mm),
          "limit the displacement");

    // The material is that of the new shape, so it goes on no body.
    using Method = StudyManufacturingMethods;
    const auto steel = study.addMaterialWithMethods(Pl::CorvelManager::get().material(L"Steel"),
                                                    {Method::Milling, Method::Additive}, {}, describeSteel);
    check(steel, "add the material");
    check(study.addMaterialVariation(steel), "have the material tried");

    check(study.addProcessConditionMilling(EMillingType::ThreeAxis, /*plusX=*/false, /*plusY=*/true, /*plusZ=*/true,
                                           /*minusX=*/false, /*minusY=*/true, /*minusZ=*/false,
                                           /*toolDiameter=*/6 * mm, /*headDiameter=*/40 * mm, /*toolLength=*/50 * mm,
                                           /*minimumThickness=*/2 * mm),
          "allow milling");
    check(study.addProcessConditionAdditive(/*maximumOverhangAngle=*/45 * degree, /*minimumWallThickness=*/3 * mm,
                                            VxGeVector3d::kZAxis),
          "allow additive manufacturing");
}

int main() {
    const std::string folder = "out/bracket";

    Pl::Design design(L"Bracket");
    const Pl::ObjectPath base = design.addPart(L"Base", Shape::box({0, 0, 0}, {80 * mm, 60 * mm, 8 * mm}));
    const Pl::ObjectPath shaft =
        design.addPart(L"Shaft", Shape::cylinder({40 * mm, -10 * mm, 60 * mm}, {0, 80 * mm, 0}, 5 * mm));

    // The lug is modelled once, around its hole, and placed twice. Each placing is exported as a body of its own.
    const Shape block = Shape::box({-15 * mm, 0, -15 * mm}, {15 * mm, 10 * mm, 15 * mm});
    const Shape drill = Shape::cylinder({0, 0, 0}, {0, 10 * mm, 0}, 6 * mm);
    auto& lug = design.addComponent(L"Lug");
    auto& lugBody = design.addBody(lug, L"Body", block.cut(drill));
    auto& front = design.place(lug, *design.root(), L"Front lug", VxGeMatrix3d::translation({40 * mm, 0, 60 * mm}));
    auto& back = design.place(lug, *design.root(), L"Back lug", VxGeMatrix3d::translation({40 * mm, 50 * mm, 60 * mm}));
    const Pl::ObjectPath frontLug = design.pathOf({front}, lugBody);
    const Pl::ObjectPath backLug = design.pathOf({back}, lugBody);

    // "modelMapping.json" lets the host find its own faces again in a solver's results.
    Writer writer(folder, WriterProject::EType::GenerativeDesign, WriterStudy::EType::GenerativeDesign);
    writer.project().name("Bracket");
    writer.writeMappingData(true);
    writer.mappingDataLocation(Writer::EMappingDataLocation::File);
    check(writer.cleanOutputDirecory() && writer.createOutputDirecory(), "prepare " + folder);

    writer.addModel(design.root(), /*ignoreOverrides=*/false);
    check(writer.writeModel(), "describe the model");
    for (const Pl::ObjectPath& body : {base, shaft, frontLug, backLug}) {
        check(writer.lookupVandoralBody(body).isValid(), "export every body");
    }

    // The bracket grows between the base and the lugs, and stays away from the shaft.
    WriterStudy& study = writer.study();
    study.name("Lightest bracket");
    check(study.addTarget({picked(base), picked(frontLug), picked(backLug)}, EGeometryType::KeepIn), "keep the parts");
    check(study.addTarget({picked(shaft)}, EGeometryType::KeepOut), "avoid the shaft");
    check(study.addObstacleOffset(0.5 * mm, {picked(shaft)}), "leave a clearance");

    const Pl::ObjectPath frontHole = Pl::faceNear(frontLug, {40 * mm, 5 * mm, 54 * mm});
    const Pl::ObjectPath backHole = Pl::faceNear(backLug, {40 * mm, 55 * mm, 54 * mm});
    beginLoadCase(study, 1, "Shaft load");
    clamp(study, "Floor", Pl::faceNear(base, {40 * mm, 30 * mm, 0}));
    check(study.addBearingLoad("Shaft", {0, 0, -2000 * newton}, false, {picked(frontHole), picked(backHole)}),
          "add the bearing load");
    study.popParent();

    defineGoals(study);

    check(writer.save(), "save the project");
    showFolder(folder);
}
