// Exports a beam as a simulation project, into out/cantilever. This program plays the CAD application.

#include "Example.h"

#include <VandoralDataModel/AddIn.h>
#include <host/Design/Design.h>

using namespace Ap::Vdm;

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

    check(writer.save(), "save the project");
    showFolder(folder);
}
