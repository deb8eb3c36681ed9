#include <DataModel/DataModel.h>

#include <cstdlib>
#include <iostream>
#include <sstream>

using namespace VandoralDataModel;

static bool writeProject(const std::string& folder) {
    ForceLoad load;
    load.setName("Weight");
    load.setMagnitude(100.0);
    ProblemDefinitionStudySimulation study;
    study.setName("Bending");
    study.getLoads().addCopy(load);
    ProjectSimulation project;
    project.getProblemDefinitionStudies().addCopy(study);

    VandoralMessages messages;
    return saveProject(project, folder, messages, StorageMode::OneFile);
}

// The README shows this function.
static bool listForces(const std::string& folder, std::ostream& out) {
    ProjectSimulation project;
    VandoralMessages messages;
    if (!loadProjectFromPath(project, folder, messages)) {
        for (const VandoralMessage& error : messages.errors) std::cerr << error.toText() << '\n';
        return false;
    }
    for (const auto& element : project.getProblemDefinitionStudies()) {
        const auto study = std::dynamic_pointer_cast<ProblemDefinitionStudySimulation>(element);
        if (!study) continue;
        for (const auto& load : study->getLoads()) {
            if (const auto force = std::dynamic_pointer_cast<ForceLoad>(load)) {
                out << study->getName() << ", " << force->getName() << ": " << force->getMagnitude() << " N\n";
            }
        }
    }
    return true;
}

int main() {
    std::ostringstream forces;
    if (writeProject("beam") && listForces("beam", forces) && forces.str() == "Bending, Weight: 100 N\n") {
        return EXIT_SUCCESS;
    }
    std::cerr << "The project did not come back as it was saved: " << forces.str() << '\n';
    return EXIT_FAILURE;
}
