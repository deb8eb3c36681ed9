// Exports a steel beam, clamped at one end and loaded at the other, as a simulation project, into out/cantilever. This
// program plays the CAD application. A solver should find the tip deflection of beam theory: F·L³ / (3·E·I) = 0.8 mm.

#include "Example.h"

#include <VandoralDataModel/AddIn.h>
#include <host/Design/Design.h>
#include <host/Materials/MaterialLibrary.h>

using namespace Ap::Vdm;

static void defineStudy(WriterStudy& study, const Pl::ObjectPath& beam) {
    study.name("Bending");
    check(study.addLSSStudySettings(/*rigidBody=*/false), "choose the analysis");
    check(study.addAnalysisTarget(picked(beam)), "choose the body");
    check(study.addMaterial(Pl::CorvelManager::get().material(L"Steel"), beam, describeSteel), "add the material");

    const Pl::ObjectPath root = Pl::faceNear(beam, {0, 10 * mm, 5 * mm});
    const Pl::ObjectPath tip = Pl::faceNear(beam, {200 * mm, 10 * mm, 5 * mm});
    beginLoadCase(study, 1, "Tip load");
    clamp(study, "Wall", root);
    check(study.addForceLoad("Weight", {0, 0, -100 * newton}, /*reverse=*/false, /*alongNormal=*/false, {picked(tip)},
                             /*perEntity=*/false),
          "add the force");
    study.popParent();

    // Parabolic elements, because linear tetrahedra are far too stiff in bending.
    check(study.addMeshSettingsVariablesQUOLT(
              /*absoluteSize=*/5 * mm, /*conformingShellsAtContacts=*/false, /*partBased=*/false, /*hexahedral=*/false,
              /*mixed=*/false, /*quadrilateralShells=*/false, /*gradingFactor=*/1.5,
              WriterStudy::EMeshElementOrder::Parabolic, /*keepElementsCurved=*/true, /*maxAspectRatio=*/10,
              /*maxTurnAngle=*/60 * degree, /*sizeFraction=*/0.1, /*sizeFractionInShells=*/0.1,
              /*minSizeFraction=*/0.2, /*absoluteSizing=*/true),
          "set the mesh");
}

int main() {
    const std::string folder = "out/cantilever";

    // The design, as a user would have modelled it.
    Pl::Design design(L"Cantilever");
    const Pl::ObjectPath beam = design.addPart(L"Beam", Pl::Shape::box({0, 0, 0}, {200 * mm, 20 * mm, 10 * mm}));

    // A writer makes one project, with one study to begin with.
    Writer writer(folder, WriterProject::EType::Simulation, WriterStudy::EType::LinearStress);
    writer.project().name("Cantilever");
    check(writer.cleanOutputDirecory() && writer.createOutputDirecory(), "prepare " + folder);

    // Copy the bodies, and give each a geometry in the project.
    writer.addModel(design.root(), /*ignoreOverrides=*/false);
    check(writer.writeModel(), "describe the model");
    check(writer.lookupVandoralBody(beam).isValid(), "export the beam");

    defineStudy(writer.study(), beam);

    check(writer.save(), "save the project");
    showFolder(folder);
}
