/*
 * Makes, finds, clears and removes the studies of a writer's project, and keeps the builder state
 * needed to fill one. A builder shares ownership of its study and holds a lifeline that tells
 * whether the study is still in the project. Load cases take two steps: `mapLoadCase` ties a
 * number to an id and `pushParent` makes a number current, then `currentLoadCaseId` joins the two.
 * Operations written as function-try-blocks hand their failures to `refused`, which logs them or,
 * for two exception types, lets them pass on.
 */
#include <VandoralDataModel/Writer/WriterStudy.h>

#include <DataModel/Core/CaughtFailure.h>
#include <VandoralDataModel/Utility/ApplicationDataUtils.h>
#include <VandoralDataModel/Utility/HostJson.h>
#include <VandoralDataModel/Utility/Log.h>
#include <VandoralDataModel/Utility/ProjectUtils.h>
#include <host/Base/AppLog.h>
#include <host/Base/Uuid.h>

#include <functional>
#include <stdexcept>
#include <typeinfo>
#include <utility>

namespace Ap::Vdm {

using namespace VandoralDataModel;

// The order of the members matters: `projectBase()` reads `project_`, and the lifeline needs
// `study_`, as the parameter is empty once moved from.
WriterStudy::WriterStudy(WriterProject& project, std::shared_ptr<ProblemDefinitionStudyBase> study)
    : project_(&project),
      study_(std::move(study)),
      isInProject_(project.lifelineOf(projectBase().getProblemDefinitionStudies(), *study_)) {}

WriterStudy::WriterStudy(WriterStudy&& source) noexcept : project_(source.project_) { *this = std::move(source); }

// The first three members are copied, so that the source still has a study to work on; the rest
// are taken and left empty.
WriterStudy& WriterStudy::operator=(WriterStudy&& source) noexcept {
    project_ = source.project_;
    study_ = source.study_;
    isInProject_ = source.isInProject_;
    parents_ = std::exchange(source.parents_, {});
    loadCaseIds_ = std::exchange(source.loadCaseIds_, {});
    materialsByKey_ = std::exchange(source.materialsByKey_, {});
    index_ = std::exchange(source.index_, {});
    return *this;
}

WriterStudy WriterStudy::make(WriterProject& project, EType type) {
    if (ProjectUtils::makeStudy(project.projectBase(), SimulationType(static_cast<std::uint32_t>(type))) == nullptr) {
        throw std::logic_error("A study cannot be added to a project that is only partly loaded.");
    }
    // Relies on `makeStudy` having put the new study last in the sequence.
    return {project, project.projectBase().getProblemDefinitionStudies().elements.back()};
}

std::shared_ptr<WriterStudy> WriterStudy::make_shared(WriterProject& project, EType type) {
    // The constructor from a study is private and out of reach of `std::make_shared`, so a
    // temporary builder is moved in.
    return std::make_shared<WriterStudy>(make(project, type));
}

std::optional<WriterStudy> WriterStudy::findExisting(WriterProject& project, const std::string& id) try {
    const auto& studies = project.projectBase().getProblemDefinitionStudies();
    const std::int64_t index = studies.indexOf(id);
    if (index < 0) return std::nullopt;
    return WriterStudy(project, studies.elements[static_cast<std::size_t>(index)]);
} catch (...) {
    refused(__func__);
    return std::nullopt;
}

void WriterStudy::remove(WriterProject& project, const std::string& id) try {
    auto& studies = project.projectBase().getProblemDefinitionStudies();
    if (const std::int64_t index = studies.indexOf(id); index >= 0) studies.removeAt(static_cast<std::size_t>(index));
} catch (...) {
    refused(__func__);
}

// The builder's own records go only after the reset has succeeded. `parents_` is kept: after
// `pushParent(3)` and `clear()`, 3 is still current but has no id until it is mapped again.
void WriterStudy::clear() try {
    ProjectUtils::resetStudy(*study_);
    loadCaseIds_.clear();
    materialsByKey_.clear();
    index_ = {};
} catch (...) {
    refused(__func__);
}

// The plain cast holds only while `EType` and `SimulationType` agree in their values, such as 3
// for linear stress.
WriterStudy::EType WriterStudy::type() const { return static_cast<EType>(SimulationType(study_->getType()).value()); }

bool WriterStudy::hasMaterials() const try { return !generativeShapeSetup().getMaterials().empty(); } catch (...) {
    refused(__func__);
    return false;
}

void WriterStudy::initialShapeVolume(double volume) try {
    generativeStudy().getStudyOptimizationData().setInitialShapeVolume(volume);
} catch (...) {
    refused(__func__);
}

void WriterStudy::pushParent(std::uint64_t loadCaseNumber) try { parents_.push_back(loadCaseNumber); } catch (...) {
    // With no load case, what follows is refused, and not taken as belonging to an outer one.
    parents_.clear();
    refused(__func__);
}

void WriterStudy::popParent() {
    // The list may be shorter than the caller's nesting, since a failed push empties it, and
    // `pop_back` on an empty vector is undefined.
    if (!parents_.empty()) parents_.pop_back();
}

void WriterStudy::mapLoadCase(std::uint64_t loadCaseNumber, const LoadCase* loadCase) try {
    // Only the id is kept, since the load case may leave the study before this builder is done.
    if (loadCase != nullptr) loadCaseIds_.try_emplace(loadCaseNumber, loadCase->id());
} catch (...) {
    refused(__func__);
}

WriterStudy::Handle WriterStudy::refused(const char* operation) {
    try {
        // Rethrows the exception being handled so that the clauses below can sort it by type.
        // Outside a handler this would end the program through `std::terminate`.
        throw;
    } catch (const std::bad_cast&) {
        throw;
    } catch (const std::bad_function_call&) {
        throw;
    } catch (...) {
        reportIfPossible([&] {
            logError(std::string("*VANDORAL* Ap::Vdm::WriterStudy::") + operation +
                     " failed: " + reasonOfCaughtException());
        });
    }
    return nullptr;
}

VandoralUniqueId WriterStudy::currentLoadCaseId() const {
    constexpr const char* kFunction = "Ap::Vdm::WriterStudy::currentLoadCaseId";
    if (parents_.empty()) {
        Pl::bugAlertInternal(L"Load case map is empty!", kFunction, __FILE__, __LINE__);
        return VandoralUniqueId::Undefined();
    }
    // Only the innermost number is tried. With 1 and then 4 pushed and only 1 mapped, the result
    // is undefined, not the id of 1.
    const auto found = loadCaseIds_.find(parents_.back());
    if (found == loadCaseIds_.end()) {
        Pl::bugAlertInternal(R"(false && _DNGI("Load case not found"))", kFunction, __FILE__, __LINE__);
        return VandoralUniqueId::Undefined();
    }
    return found->second;
}

std::shared_ptr<ObjectHandle> WriterStudy::makeAnnotation(const std::string& name, const Pl::JSONNode& json) try {
    // Tested first, so that no application data is requested for a study that has left the
    // project.
    if (!isInProject_()) return nullptr;
    return project_->annotate(ApplicationDataUtils::getOrCreateStudyApplicationData(projectBase(), *study_, true), name,
                              json);
} catch (...) {
    return refused(__func__);
}

std::shared_ptr<ObjectHandle> WriterStudy::makeAnnotation(const ClientDataAnnotation& annotation) try {
    // The type's UUID as text serves as the name, so reading this annotation back takes that same
    // text.
    return makeAnnotation(Pl::HStringfromUuid(annotation.typeUuid()), annotation.jsonNode());
} catch (...) {
    return refused(__func__);
}

bool WriterStudy::getAnnotation(const std::string& name, Pl::JSONNode& json) const try {
    return WriterProject::readAnnotation(
        ApplicationDataUtils::getOrCreateStudyApplicationData(projectBase(), *study_, false), name, json);
} catch (...) {
    refused(__func__);
    return false;
}

bool WriterStudy::getAnnotation(const std::string& name, ClientDataAnnotation& annotation) const try {
    // The name is used as given and `typeUuid()` is not consulted; the node inside `annotation` is
    // filled in place.
    return getAnnotation(name, annotation.jsonNode());
} catch (...) {
    refused(__func__);
    return false;
}

void WriterStudy::addCustomExternalDataItem(const std::string& /*label*/, const Pl::JSONNode& json,
                                            const std::string& entryName) try {
    // `externalData` deals with its own failures, so the handler below mainly serves the
    // conversion to text.
    externalData(entryName, HostJson::compactTextOf(json));
} catch (...) {
    refused(__func__);
}

VandoralObjectsArray<LoadBase>& WriterStudy::loads() const { return ProjectUtils::getLoads(*study_); }

VandoralObjectsArray<ConstraintBase>& WriterStudy::constraints() const { return ProjectUtils::getConstraints(*study_); }

VandoralObjectsArray<Material>& WriterStudy::materials() const { return ProjectUtils::getMaterials(*study_); }

// The source of the `std::bad_cast` for a simulation study, which `refused` lets through to the
// callers of `hasMaterials` and `initialShapeVolume`.
ProblemDefinitionStudy& WriterStudy::generativeStudy() const { return ProjectUtils::GenerativeDesign::study(*study_); }

ShapeGenerationSetup& WriterStudy::generativeShapeSetup() const { return generativeStudy().getShapeGenerationSetup(); }

ProblemDefinitionStudyBase& _vdm_internal_cast(WriterStudy& builder) { return *builder.study_; }

}  // namespace Ap::Vdm
