// Makes one save of a small simulation project, so that a test can record what it does to the folder:
//
//   RecordedSave create FORM FOLDER SOURCES      saves a new project, making the missing folders on the way
//   RecordedSave edit-loads FORM FOLDER          loads it, changes every load, adds and removes some, and saves
//   RecordedSave edit-files FORM FOLDER SOURCES  loads it, changes its mesh data and its thumbnail, and saves
//   RecordedSave remove-mesh FORM FOLDER         loads it, removes the geometry that holds the mesh, and saves
//
// FORM is "separated" or "one". SOURCES holds "first.png" and "second.jpg", which become the thumbnail. A last argument
// "with-dumps" has the save write text dumps of the data files. The program succeeds if the save does.

#include <DataModel/DataModel.h>

#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace VandoralDataModel;
using Study = ProblemDefinitionStudySimulation;

constexpr int kLoads = 12;

void addForces(Study& study, int count, double magnitude) {
    for (int i = 0; i < count; ++i) {
        ForceLoad load;
        load.setName("Force " + std::to_string(magnitude) + ' ' + std::to_string(i));
        load.setMagnitude(magnitude);
        load.getDirectionUnitVector().setZ(-1.0);
        study.getLoads().addCopy(load);
    }
}

MeshField& nodesOf(ProjectSimulation& project) {
    return dynamic_cast<SurfaceMesh&>(*project.getGeometry()[0].getMesh()).getNodes();
}

ProjectSimulation created(const std::string& sources) {
    ProjectSimulation project;
    project.getThumbnail().setSourcePath(sources + "/first.png");
    Geometry geometry;
    SurfaceMesh mesh;
    mesh.getNodes().getData().setData<std::int32_t>({1, 2, 3});
    geometry.getMesh().set(mesh);
    project.getGeometry().addCopy(geometry);

    Study study;
    addForces(study, kLoads, 1.0);
    for (const char* name : {"Wall", "Floor", "Roof"}) {
        Constraint constraint;
        constraint.setName(name);
        study.getConstraints().addCopyOfNew(constraint);
    }
    project.getProblemDefinitionStudies().addCopy(study);
    return project;
}

void editLoads(ProjectSimulation& project) {
    Study& study = dynamic_cast<Study&>(project.getProblemDefinitionStudies()[0]);
    for (std::size_t i = 0; i < study.getLoads().size(); ++i) {
        dynamic_cast<ForceLoad&>(study.getLoads()[i]).setMagnitude(2.0);
    }
    addForces(study, 3, 3.0);
    study.getLoads().removeAt(0);
    study.getConstraints().removeAt(0);
}

void editFiles(ProjectSimulation& project, const std::string& sources) {
    nodesOf(project).getData().setData(std::vector<std::int32_t>(100, 9));
    project.getThumbnail().setSourcePath(sources + "/second.jpg");
}

}  // namespace

int main(int count, char** arguments) {
    std::vector<std::string> given(arguments + 1, arguments + count);
    const bool withDumps = !given.empty() && given.back() == "with-dumps";
    if (withDumps) given.pop_back();
    if (given.size() < 3) {
        std::cerr << "usage: RecordedSave create|edit-loads|edit-files|remove-mesh separated|one FOLDER [SOURCES] "
                     "[with-dumps]\n";
        return 2;
    }
    const std::string& action = given[0];
    const StorageMode mode = given[1] == "one" ? StorageMode::OneFile : StorageMode::SeparatedFiles;
    const std::string& folder = given[2];
    const std::string sources = given.size() > 3 ? given[3] : std::string();

    VandoralMessages messages;
    ProjectSimulation project;
    if (action == "create") {
        project = created(sources);
    } else if (!loadProjectFromPath(project, folder, messages)) {
        std::cerr << messages.toText(true, true, true, true) << '\n';
        return 1;
    } else if (action == "edit-loads") {
        editLoads(project);
    } else if (action == "remove-mesh") {
        project.getGeometry().removeAt(0);
    } else {
        editFiles(project, sources);
    }
    if (!saveProject(project, folder, messages, mode, {.writeTextDumps = withDumps}) || !messages.errors.empty() ||
        !messages.warnings.empty()) {
        std::cerr << messages.toText(true, true, true, true) << '\n';
        return 1;
    }
    return 0;
}
