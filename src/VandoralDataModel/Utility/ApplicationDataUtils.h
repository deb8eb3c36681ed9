#pragma once

#include <DataModel/DataModel.h>

#include <string>

/// Annotations are kept in groups among a project's application data: one for the project and one for each study.
namespace Ap::Vdm::ApplicationDataUtils {

/// The host application's reverse-domain name. Groups of other applications are never touched.
const std::string& applicationId();

/// The name of the project's group, and the start of that of every study's.
const std::string& annotationsGroupKey();
std::string studyApplicationDataName(const VandoralDataModel::ProblemDefinitionStudyBase& study);

/// The group of that name, which belongs to the project. Null when there is none and `create` is false, and always
/// when the group's version is newer than this library's or cannot be read.
VandoralDataModel::ApplicationData* getOrCreateApplicationData(const std::string& name,
                                                               VandoralDataModel::ProjectBase& project, bool create);
VandoralDataModel::ApplicationData* getOrCreateProjectApplicationData(VandoralDataModel::ProjectBase& project,
                                                                      bool create);
VandoralDataModel::ApplicationData* getOrCreateStudyApplicationData(
    VandoralDataModel::ProjectBase& project, const VandoralDataModel::ProblemDefinitionStudyBase& study, bool create);

}  // namespace Ap::Vdm::ApplicationDataUtils
