/*
 * Creates projects and studies of two kinds, generative design and simulation, and gives uniform
 * access to what both kinds of study hold. The dynamic type of an object decides its kind, and
 * callers work with the base classes. The shared getters find the object that holds the data,
 * which is the shape generation setup in a generative study and the study itself in a simulation.
 * A cast to the wrong kind throws `std::bad_cast`, as does a request for a study that does not fit
 * its project.
 */
#include <VandoralDataModel/Utility/ProjectUtils.h>

#include <VandoralDataModel/Utility/SequenceIndex.h>
#include <host/Base/AppLog.h>

#include <typeinfo>

namespace Ap::Vdm::ProjectUtils {

using namespace VandoralDataModel;

namespace {

template <class Kind>
std::unique_ptr<ProjectBase> makeProject(const char* description) {
    auto project = std::make_unique<Kind>();
    project->setDescription(description);
    return project;
}

template <class Study>
Study captioned(Study study) {
    // The caption follows from the study's own type, so the study must already have its type when
    // it gets here.
    study.setDescription(studyCaption(study.getType()));
    return study;
}

[[noreturn]] void refuseStudy(const wchar_t* message) {
    Pl::bugAlertInternal(message, "Ap::Vdm::ProjectUtils::makeStudy", __FILE__, __LINE__);
    // The throw keeps the promise of `[[noreturn]]` even if the alert returns. Its type is that of
    // a failed reference cast, so callers meet one exception for both.
    throw std::bad_cast();
}

// Gives `get` whichever object holds the study's loads, constraints and materials.
template <class Get>
auto& fromProblem(ProblemDefinitionStudyBase& study, Get get) {
    auto* generative = dynamic_cast<ProblemDefinitionStudy*>(&study);
    // `get` is called with two unrelated types, hence the generic lambdas below, and must return a
    // reference to the same type for both. A study of neither kind throws in `Simulation::study`.
    return generative != nullptr ? get(generative->getShapeGenerationSetup()) : get(Simulation::study(study));
}

}  // namespace

std::unique_ptr<ProjectBase> makeSimulationProject() {
    return makeProject<ProjectSimulation>("Velmora Simulation project for Tarvix");
}

std::unique_ptr<ProjectBase> makeGenerativeDesignProject() {
    return makeProject<Project>("Velmora Generative Design project for Tarvix");
}

bool isSimulationProject(const ProjectBase* project) {
    // A null project gives false, here and in the function below.
    return dynamic_cast<const ProjectSimulation*>(project) != nullptr;
}

bool isGenerativeDesignProject(const ProjectBase* project) { return dynamic_cast<const Project*>(project) != nullptr; }

// Any type not named here gets the general simulation caption.
std::string studyCaption(const SimulationType& type) {
    if (type == SimulationType::GenerativeDesign) return "Tarvix Generative Design study";
    if (type == SimulationType::InjectionMolding) return "Basic Tarvix Injection Molding study";
    return "Tarvix Simulation study";
}

// The study is captioned first and then copied into the project's array; the result points to what
// `appendCopy` returns, not to the temporary. A refused request leaves the project unchanged.
ProblemDefinitionStudyBase* makeStudy(ProjectBase& project, const SimulationType& type) {
    const bool wantsGenerative = type == SimulationType::GenerativeDesign;
    if (isGenerativeDesignProject(&project)) {
        if (!wantsGenerative) refuseStudy(L"You attempted to create a simulation study in a generative project.");
        return appendCopy(project.getProblemDefinitionStudies(), captioned(ProblemDefinitionStudy()));
    }
    // Reached by every project that is not generative. One that is no simulation project either is
    // refused with the same message.
    if (wantsGenerative || !isSimulationProject(&project)) {
        refuseStudy(L"You attempted to create a generative study in a simulation project.");
    }
    return appendCopy(project.getProblemDefinitionStudies(), captioned(ProblemDefinitionStudySimulation(type)));
}

// Assigns a fresh study over the old one, so that references to the study object stay valid while
// its contents return to their defaults.
void resetStudy(ProblemDefinitionStudyBase& study) {
    if (auto* generative = dynamic_cast<ProblemDefinitionStudy*>(&study)) {
        *generative = captioned(ProblemDefinitionStudy());
    } else {
        // The new study is built in full from the old one's type before the assignment overwrites
        // it, so the type survives the reset.
        Simulation::study(study) = captioned(ProblemDefinitionStudySimulation(study.getType()));
    }
}

VandoralObjectsArray<ConstraintBase>& getConstraints(ProblemDefinitionStudyBase& study) {
    // The `auto&` return type keeps the result a reference into the study, so changes made through
    // it reach the study. The getters below rely on the same.
    return fromProblem(
        study, [](auto& problem) -> auto& { return problem.getConstraints(); });
}

GravityLoad& getGravityLoad(ProblemDefinitionStudyBase& study) {
    return fromProblem(
        study, [](auto& problem) -> auto& { return problem.getGravityLoad(); });
}

VandoralObjectsArray<LoadBase>& getLoads(ProblemDefinitionStudyBase& study) {
    return fromProblem(
        study, [](auto& problem) -> auto& { return problem.getLoads(); });
}

VandoralObjectsArray<LoadCase>& getLoadCases(ProblemDefinitionStudyBase& study) {
    return fromProblem(
        study, [](auto& problem) -> auto& { return problem.getLoadCases(); });
}

VandoralObjectsArray<Material>& getMaterials(ProblemDefinitionStudyBase& study) {
    return fromProblem(
        study, [](auto& problem) -> auto& { return problem.getMaterials(); });
}

VandoralPtr<MeshSettingsVariablesBase>& getMeshSettingsVariables(ProblemDefinitionStudyBase& study) {
    // A generative study has no mesh settings of its own, yet a reference must be returned. This
    // one object serves all such studies for the life of the program, and what is put into it
    // belongs to none of them.
    static VandoralPtr<MeshSettingsVariablesBase> unsaved;
    if (dynamic_cast<ProblemDefinitionStudy*>(&study) != nullptr) return unsaved;
    return Simulation::study(study).getMeshSettingsVariables();
}

namespace GenerativeDesign {

// A reference cast cannot give null, so the wrong kind throws; use the `is...Project` tests first
// where the kind is not known.
Project& project(ProjectBase& base) { return dynamic_cast<Project&>(base); }

const Project& project(const ProjectBase& base) { return dynamic_cast<const Project&>(base); }

ProblemDefinitionStudy& study(ProblemDefinitionStudyBase& base) { return dynamic_cast<ProblemDefinitionStudy&>(base); }

const ProblemDefinitionStudy& study(const ProblemDefinitionStudyBase& base) {
    return dynamic_cast<const ProblemDefinitionStudy&>(base);
}

}  // namespace GenerativeDesign

namespace Simulation {

ProjectSimulation& project(ProjectBase& base) { return dynamic_cast<ProjectSimulation&>(base); }

const ProjectSimulation& project(const ProjectBase& base) { return dynamic_cast<const ProjectSimulation&>(base); }

ProblemDefinitionStudySimulation& study(ProblemDefinitionStudyBase& base) {
    // `fromProblem` and `resetStudy` rely on this throwing for a study that is of neither kind.
    return dynamic_cast<ProblemDefinitionStudySimulation&>(base);
}

const ProblemDefinitionStudySimulation& study(const ProblemDefinitionStudyBase& base) {
    return dynamic_cast<const ProblemDefinitionStudySimulation&>(base);
}

}  // namespace Simulation
}  // namespace Ap::Vdm::ProjectUtils
