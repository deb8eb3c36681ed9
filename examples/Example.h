#pragma once

// What the examples share: the host's units, a few steps of every study, and showing what was written.

#include <VandoralDataModel/AddIn.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <numbers>
#include <set>
#include <string>

/// The host measures in centimetres, kilograms, seconds and radians. The add-in converts into the solver's SI units.
constexpr double mm = 0.1;
constexpr double newton = 100.0;
constexpr double degree = std::numbers::pi / 180.0;

/// Ends the program unless the step gave true, or a handle. The add-in has written the reason to the host's log.
template <class Result>
void check(const Result& result, const std::string& step) {
    if (result) return;
    std::cerr << "Could not " << step << ".\n";
    std::exit(EXIT_FAILURE);
}

/// A body or face as the user has just picked it.
inline Ap::Vdm::ModelRef picked(const Pl::ObjectPath& path) {
    Ap::Vdm::ModelRef reference(path);
    reference.upToDate(true);
    return reference;
}

/// Adds a load case, to which the loads and constraints that follow belong. `number` is the host's own name for it.
inline void beginLoadCase(Ap::Vdm::WriterStudy& study, std::uint64_t number, const std::string& name) {
    VandoralDataModel::LoadCase loadCase;
    loadCase.setName(name);
    auto& loadCases = Ap::Vdm::ProjectUtils::getLoadCases(_vdm_internal_cast(study));
    const std::int64_t index = loadCases.addCopy(loadCase);
    check(index >= 0, "add the load case");
    study.mapLoadCase(number, &loadCases[static_cast<std::size_t>(index)]);
    study.pushParent(number);
}

/// Holds a face still in all six degrees of freedom.
inline void clamp(Ap::Vdm::WriterStudy& study, const std::string& name, const Pl::ObjectPath& face) {
    using namespace Ap::Vdm;
    constexpr EDOFType fixed = EDOFType::Fixed;
    check(study.addConstraint(name, fixed, fixed, fixed, fixed, fixed, fixed, ECoordsysType::Global, {picked(face)},
                              EConstraintType::Fixed),
          "add the constraint");
}

/// The add-in takes only names and appearance from the host's library. The rest is filled in by a function like this
/// one, which writes into the project's own material and therefore uses SI units.
inline void describeSteel(VandoralDataModel::Material& material) {
    VandoralDataModel::MaterialMechanicalBehaviorIsotropic behavior;
    behavior.setYoungModulus(200e9);
    behavior.setPoissonRatio(0.3);
    behavior.setShearModulus(behavior.getYoungModulus() / (2 * (1 + behavior.getPoissonRatio())));
    behavior.setDensity(7850);
    material.getMechanical().getBehavior().set(behavior);
}

inline void showFolder(const std::string& folder) {
    std::cout << "Wrote " << std::filesystem::absolute(folder).string() << ":\n";
    const std::set<std::filesystem::directory_entry> files(std::filesystem::directory_iterator(folder), {});
    for (const auto& file : files) {
        std::cout << "  " << file.path().filename().string() << " (" << file.file_size() << " bytes)\n";
    }
}
