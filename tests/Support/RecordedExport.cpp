// Exports one drilled plate into a folder, as a host does after each change of its design, so that a test can record
// what the export does to the folder:
//
//   RecordedExport FOLDER SHIFT [MAPPING]
//
// The plate's holes are moved by SHIFT along its length. A project that the folder holds already is loaded first, and
// the export adds its study to it. A rigid body holds the face of the first hole. With MAPPING "file", the export
// writes its mapping data into "modelMapping.json". The program succeeds if the export does.

#include <VandoralDataModel/AddIn.h>
#include <host/Design/Design.h>

#include <iostream>
#include <string>

namespace {

using namespace Ap::Vdm;
using Pl::Shape;

/// 20 by 12 by 1, with 4 holes of radius 0.4 in a row, the first around (2 + shift, 2).
Shape drilledPlate(double shift) {
    Shape plate = Shape::box({0, 0, 0}, {20, 12, 1});
    for (int hole = 0; hole < 4; ++hole) {
        plate = plate.cut(Shape::cylinder({2 + shift + 4.0 * hole, 2, -1}, {0, 0, 3}, 0.4));
    }
    return plate;
}

bool exportPlate(const std::string& folder, double shift, bool writesMappingFile) {
    Pl::Design design(L"Drilled");
    const Pl::ObjectPath plate = design.addPart(L"Plate", drilledPlate(shift));
    Writer writer(folder, WriterProject::EType::Simulation, WriterStudy::EType::LinearStress);
    writer.writeMappingData(writesMappingFile);
    writer.mappingDataLocation(Writer::EMappingDataLocation::File);
    if (!writer.createOutputDirecory()) return false;
    const bool hasProject = VandoralDataModel::pathExists(folder, "project.json");
    if (hasProject && !writer.project().load(folder)) return false;
    writer.addModel(design.root(), /*ignoreOverrides=*/false);
    if (!writer.writeModel()) return false;
    ModelRef target(Pl::faceNear(plate, {2.4 + shift, 2, 0.5}));
    target.upToDate(true);
    return writer.study().addRigidBody({target}) && writer.save();
}

}  // namespace

int main(int count, char** arguments) {
    const bool writesMappingFile = count == 4 && std::string(arguments[3]) == "file";
    if (count != 3 && !writesMappingFile) {
        std::cerr << "usage: RecordedExport FOLDER SHIFT [file]\n";
        return 2;
    }
    return exportPlate(arguments[1], std::stod(arguments[2]), writesMappingFile) ? 0 : 1;
}
