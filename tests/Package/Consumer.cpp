#include <DataModel/DataModel.h>

#include <cstdlib>
#include <iostream>
#include <sstream>

// The README shows this line and the function after it.
using namespace VandoralDataModel;

static bool listForces(const std::string& folder, std::ostream& out) {
    ProjectBase project;  // Takes either kind of project; getType() says which it was.
    VandoralMessages messages;
    if (!loadProjectFromPath(project, folder, messages)) {
        for (const VandoralMessage& error : messages.errors) std::cerr << error.toText() << '\n';
        return false;
    }
    for (const auto& study : project.getProblemDefinitionStudies()) {
        const VandoralObjectsArray<LoadBase>* loads = nullptr;
        if (const auto simulation = std::dynamic_pointer_cast<ProblemDefinitionStudySimulation>(study)) {
            loads = &simulation->getLoads();
        } else if (const auto design = std::dynamic_pointer_cast<ProblemDefinitionStudy>(study)) {
            loads = &design->getShapeGenerationSetup().getLoads();
        }
        if (loads == nullptr) continue;
        for (const auto& load : *loads) {
            if (const auto force = std::dynamic_pointer_cast<ForceLoad>(load)) {
                out << study->getName() << ", " << force->getName() << ": " << force->getMagnitude() << " N\n";
            }
        }
    }
    return true;
}

/// A simulation in "beam", and a generative design in "bracket".
static bool writeProjects() {
    ForceLoad load;
    load.setName("Weight");
    load.setMagnitude(100.0);

    ProblemDefinitionStudySimulation study;
    study.setName("Bending");
    study.getLoads().addCopy(load);
    ProjectSimulation simulation;
    simulation.getProblemDefinitionStudies().addCopy(study);

    ProblemDefinitionStudy problem;
    problem.setName("Lightening");
    problem.getShapeGenerationSetup().getLoads().addCopy(load);
    Project design;
    design.getProblemDefinitionStudies().addCopy(problem);

    VandoralMessages messages;
    return saveProject(simulation, "beam", messages, StorageMode::OneFile) &&
           saveProject(design, "bracket", messages, StorageMode::OneFile);
}

int main() {
    std::ostringstream forces;
    if (writeProjects() && listForces("beam", forces) && listForces("bracket", forces) &&
        forces.str() == "Bending, Weight: 100 N\nLightening, Weight: 100 N\n") {
        return EXIT_SUCCESS;
    }
    std::cerr << "The projects did not come back as they were saved: " << forces.str() << '\n';
    return EXIT_FAILURE;
}
