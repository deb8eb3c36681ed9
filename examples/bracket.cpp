// Exports a small assembly as a generative-design project, into out/bracket: two drilled lugs and a base, which a
// solver is to join into one bracket, and the shaft that must stay clear. This program plays the CAD application.

#include "Example.h"

#include <VandoralDataModel/AddIn.h>
#include <host/Design/Design.h>

using namespace Ap::Vdm;
using Pl::Shape;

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

    check(writer.save(), "save the project");
    showFolder(folder);
}
