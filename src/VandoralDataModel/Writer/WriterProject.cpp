/*
 * Wraps the root project object so that failures become return values or log lines rather than
 * exceptions. Both `makeAnnotation` overloads end in `annotate` and both `getAnnotation` overloads
 * in `readAnnotation`, which work on whichever annotation group they are handed. Writing creates
 * the project's group if it is missing; reading does not. The handles returned depend on
 * `project_` staying the same object, so `clear` cuts them off by replacing it.
 */
#include <VandoralDataModel/Writer/WriterProject.h>

#include <DataModel/Core/CaughtFailure.h>
#include <VandoralDataModel/Utility/ApplicationDataUtils.h>
#include <VandoralDataModel/Utility/HostJson.h>
#include <VandoralDataModel/Utility/Log.h>
#include <VandoralDataModel/Utility/ProjectUtils.h>
#include <host/Base/Uuid.h>

namespace Ap::Vdm {

using namespace VandoralDataModel;

namespace {

constexpr int kCompact = -1;

/// Within the handler of an operation that failed, such as for a lack of memory: logs the reason.
void logFailure(const char* operation) {
    reportIfPossible([&] {
        logError(std::string("*VANDORAL* Ap::Vdm::WriterProject::") + operation +
                 " failed: " + reasonOfCaughtException());
    });
}

std::unique_ptr<ProjectBase> makeProject(WriterProject::EType type) {
    return type == WriterProject::EType::GenerativeDesign ? ProjectUtils::makeGenerativeDesignProject()
                                                          : ProjectUtils::makeSimulationProject();
}

std::vector<std::string> idsOf(const ObjectSequence& sequence) {
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < sequence.size(); ++i) ids.push_back(sequence.objectAt(i).id().text());
    return ids;
}

}  // namespace

WriterProject::WriterProject(Writer& writer, EType type) : writer_(writer), project_(makeProject(type)) {}

// Asked of the project object itself, not stored, so it holds for whatever `project_` points to.
WriterProject::EType WriterProject::type() const {
    return ProjectUtils::isGenerativeDesignProject(project_.get()) ? EType::GenerativeDesign : EType::Simulation;
}

// `type()` reads the old project before the assignment replaces it. If building the new one
// throws, the old project stays in place and its handles remain valid.
void WriterProject::clear() try { project_ = makeProject(type()); } catch (...) {
    logFailure("clear");
}

void WriterProject::name(const std::string& text) try { project_->setName(text); } catch (...) {
    logFailure("name");
}

void WriterProject::description(const std::string& text) try { project_->setDescription(text); } catch (...) {
    logFailure("description");
}

bool WriterProject::load(const std::string& path) {
    try {
        // The messages are discarded on return, so a caller learns only whether the load
        // succeeded.
        VandoralMessages messages;
        return loadProjectFromPath(*project_, path, messages);
    } catch (...) {
        return false;
    }
}

std::shared_ptr<ObjectHandle> WriterProject::makeAnnotation(const std::string& name, const Pl::JSONNode& json) try {
    return annotate(ApplicationDataUtils::getOrCreateProjectApplicationData(*project_, true), name, json);
} catch (...) {
    logFailure("makeAnnotation");
    return nullptr;
}

std::shared_ptr<ObjectHandle> WriterProject::makeAnnotation(const ClientDataAnnotation& annotation) try {
    return makeAnnotation(Pl::HStringfromUuid(annotation.typeUuid()), annotation.jsonNode());
} catch (...) {
    logFailure("makeAnnotation");
    return nullptr;
}

bool WriterProject::getAnnotation(const std::string& name, Pl::JSONNode& json) const try {
    return readAnnotation(ApplicationDataUtils::getOrCreateProjectApplicationData(*project_, false), name, json);
} catch (...) {
    logFailure("getAnnotation");
    return false;
}

// Reads straight into the annotation's own node, so a name that is not found leaves that node
// reset, not with its former contents.
bool WriterProject::getAnnotation(const std::string& name, ClientDataAnnotation& annotation) const try {
    return getAnnotation(name, annotation.jsonNode());
} catch (...) {
    logFailure("getAnnotation");
    return false;
}

std::optional<std::vector<std::string>> WriterProject::lookupProblemDefinitionStudyIds() const try {
    return idsOf(project_->getProblemDefinitionStudies());
} catch (...) {
    logFailure("lookupProblemDefinitionStudyIds");
    return std::nullopt;
}

std::optional<std::vector<std::string>> WriterProject::lookupSolverStudyIds(std::uint64_t index) const try {
    const auto& studies = project_->getProblemDefinitionStudies();
    // With two studies, index 1 gives the second one's list and index 2 gives nullopt. A study
    // without solver studies gives an empty list instead, so callers can tell the two apart.
    if (index >= studies.size()) return std::nullopt;
    return idsOf(studies[index].getSolverStudies());
} catch (...) {
    logFailure("lookupSolverStudyIds");
    return std::nullopt;
}

std::shared_ptr<ObjectHandle> WriterProject::annotate(ApplicationData* group, const std::string& name,
                                                      const Pl::JSONNode& json) const {
    if (group == nullptr) return nullptr;
    // Going through the text makes sure that what is stored can be read again.
    auto [isJson, value] = parseJsonText(HostJson::compactTextOf(json));
    if (!isJson) return nullptr;

    ApplicationDataItem item;
    item.setName(name);
    item.setValue(std::move(value));
    // The lifeline watches the group, not the new item: the handle ends once the group leaves the
    // project's application data or the project is replaced. `group` must be an element of that
    // sequence, because `lifelineOf` dereferences its search result.
    return makeArrayItemHandle(group->getData(), group->getData().addCopy(item),
                               lifelineOf(project_->getApplicationData(), *group));
}

bool WriterProject::readAnnotation(const ApplicationData* group, const std::string& name, Pl::JSONNode& json) {
    // Reset before any return, so that a null group or an unknown name cannot leave the caller's
    // old contents behind.
    json = Pl::JSONNode();
    if (group == nullptr) return false;
    for (const auto& item : group->getData()) {
        if (item->getName() != name) continue;
        json = HostJson::nodeOf(item->getValue().toText(kCompact));
        return true;
    }
    return false;
}

}  // namespace Ap::Vdm
