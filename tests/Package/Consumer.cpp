#include <DataModel/DataModel.h>

#include <cstdlib>
#include <iostream>
#include <memory>

using namespace VandoralDataModel;

int main() {
    const auto load = std::dynamic_pointer_cast<ForceLoad>(createObject("ForceLoad"));
    if (!load) {
        std::cerr << "The factory made no ForceLoad.\n";
        return EXIT_FAILURE;
    }

    ProblemDefinitionStudySimulation study;
    study.getLoads().addCopy(*load);
    if (study.getLoads().size() != 1 || study.getLoads()[0].getLoadType() != LoadType::Force) {
        std::cerr << "The study does not hold the load.\n";
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
