/*
 * Finds or creates the groups that hold annotations in a project's application data. The project
 * and study variants differ only in the name they pass to `getOrCreateApplicationData`, which does
 * the search and the version check.
 */
#include <VandoralDataModel/Utility/ApplicationDataUtils.h>

#include <VandoralDataModel/Utility/SequenceIndex.h>

#include <boost/lexical_cast/try_lexical_convert.hpp>

#include <cstdint>

namespace Ap::Vdm::ApplicationDataUtils {

using namespace VandoralDataModel;

namespace {

// Written into new groups, and the highest version that is accepted when reading.
constexpr std::int32_t kGroupVersion = 1;

bool isUnderstood(const ApplicationData& group) {
    std::int32_t version = 0;
    // "1" passes; "2" is too new, and "1.0" or an empty text does not convert to an integer.
    return boost::conversion::try_lexical_convert(group.getVersion(), version) && version <= kGroupVersion;
}

}  // namespace

const std::string& applicationId() {
    static const std::string id = "com.velmora.tarvix";
    return id;
}

const std::string& annotationsGroupKey() {
    static const std::string key = applicationId() + ".simulation.annotations";
    return key;
}

std::string studyApplicationDataName(const ProblemDefinitionStudyBase& study) {
    return annotationsGroupKey() + '/' + study.id().text();
}

ApplicationData* getOrCreateApplicationData(const std::string& name, ProjectBase& project, bool create) {
    for (const auto& group : project.getApplicationData()) {
        if (group->getApplicationName() == applicationId() && group->getName() == name) {
            // A group that is not understood gives null even if `create` is true, so it is neither
            // changed nor joined by a second one of the same name.
            return isUnderstood(*group) ? group.get() : nullptr;
        }
    }
    if (!create) return nullptr;

    ApplicationData group;
    group.setApplicationName(applicationId());
    group.setName(name);
    group.setVersion(std::to_string(kGroupVersion));
    // The pointer returned is to the project's copy, not to the local group.
    return appendCopy(project.getApplicationData(), group);
}

ApplicationData* getOrCreateProjectApplicationData(ProjectBase& project, bool create) {
    return getOrCreateApplicationData(annotationsGroupKey(), project, create);
}

ApplicationData* getOrCreateStudyApplicationData(ProjectBase& project, const ProblemDefinitionStudyBase& study,
                                                 bool create) {
    return getOrCreateApplicationData(studyApplicationDataName(study), project, create);
}

}  // namespace Ap::Vdm::ApplicationDataUtils
