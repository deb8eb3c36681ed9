#pragma once

#include <DataModel/DataModel.h>

#include <memory>
#include <string>

/// A simulation study holds its loads, constraints and materials itself; a generative-design study holds them in its
/// shape-generation setup. These functions hide the difference. Whatever takes a study throws `std::bad_cast` for one
/// of neither kind.
namespace Ap::Vdm::ProjectUtils {

namespace Model = VandoralDataModel;

/// Each has its default description.
std::unique_ptr<Model::ProjectBase> makeSimulationProject();
std::unique_ptr<Model::ProjectBase> makeGenerativeDesignProject();

/// False for null.
bool isSimulationProject(const Model::ProjectBase* project);
bool isGenerativeDesignProject(const Model::ProjectBase* project);

/// The description that a new study of that type is given.
std::string studyCaption(const Model::SimulationType& type);

/// Appends a new study to the project and gives it; null when the project refuses it. A generative-design project
/// takes only generative-design studies, a simulation project all others: a mismatch raises an alert and throws
/// `std::bad_cast`.
Model::ProblemDefinitionStudyBase* makeStudy(Model::ProjectBase& project, const Model::SimulationType& type);

/// Makes the study a new one of its type, id included, where it stands.
void resetStudy(Model::ProblemDefinitionStudyBase& study);

Model::VandoralObjectsArray<Model::ConstraintBase>& getConstraints(Model::ProblemDefinitionStudyBase& study);
Model::GravityLoad& getGravityLoad(Model::ProblemDefinitionStudyBase& study);
Model::VandoralObjectsArray<Model::LoadBase>& getLoads(Model::ProblemDefinitionStudyBase& study);
Model::VandoralObjectsArray<Model::LoadCase>& getLoadCases(Model::ProblemDefinitionStudyBase& study);
Model::VandoralObjectsArray<Model::Material>& getMaterials(Model::ProblemDefinitionStudyBase& study);

/// Generative-design studies have no mesh settings: they all share one holder, which is never saved.
Model::VandoralPtr<Model::MeshSettingsVariablesBase>& getMeshSettingsVariables(
    Model::ProblemDefinitionStudyBase& study);

// Checked casts, which throw `std::bad_cast` for the other kind.

namespace GenerativeDesign {
Model::Project& project(Model::ProjectBase& base);
const Model::Project& project(const Model::ProjectBase& base);
Model::ProblemDefinitionStudy& study(Model::ProblemDefinitionStudyBase& base);
const Model::ProblemDefinitionStudy& study(const Model::ProblemDefinitionStudyBase& base);
}  // namespace GenerativeDesign

namespace Simulation {
Model::ProjectSimulation& project(Model::ProjectBase& base);
const Model::ProjectSimulation& project(const Model::ProjectBase& base);
Model::ProblemDefinitionStudySimulation& study(Model::ProblemDefinitionStudyBase& base);
const Model::ProblemDefinitionStudySimulation& study(const Model::ProblemDefinitionStudyBase& base);
}  // namespace Simulation

}  // namespace Ap::Vdm::ProjectUtils
