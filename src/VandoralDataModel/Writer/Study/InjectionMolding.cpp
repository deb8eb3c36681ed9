// Gates, visible faces and the settings of the moulding machine.

#include <VandoralDataModel/Utility/ProjectUtils.h>
#include <VandoralDataModel/Writer/Study/Appending.h>
#include <VandoralDataModel/Writer/Study/Conversions.h>

namespace Ap::Vdm {

using namespace VandoralDataModel;

// Adds gates, visual surfaces and machine settings for injection moulding. Gates and surfaces are
// appended to the study's attributes and then tied to geometry, while process settings and
// profiles go into the process parameters of the solver entry that addSolverParams returns.
// Exceptions end in refused().
WriterStudy::Handle WriterStudy::addInjectionPoint(const std::string&, const std::string& materialRecord,
                                                   const ModelRef& location) try {
    // A gate needs a material to refer to. The record is added only when the list is empty;
    // otherwise the first existing material is used and the record is ignored.
    if (materials().empty() && !addGlobalMaterial(materialRecord)) return nullptr;
    InjectionLocation gate;
    gate.setMaterialId(materials()[0].id());
    Handle handle = append(ProjectUtils::Simulation::study(*study_).getAttributes(), gate);
    assignAttributeToGeometry(location, gate);
    return handle;
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addVisualSurface(const Targets& faces) try {
    const VisualSurface surface;
    Handle handle = append(ProjectUtils::Simulation::study(*study_).getAttributes(), surface);
    assignAttributeToGeometries(faces, surface);
    return handle;
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addProcessSetting(EProcessType type, double value) try {
    using Type = InjectionMoldingProcessSettingType;
    const Handle solver = addSolverParams();
    // The host's code is matched by number, both ends of the range included. A code outside it
    // gives null, and no setting is appended.
    const auto settingType = sameNumber(type, Type::MeshingScaleFactor, Type::FillInjectionFlowRate);
    if (!settingType) return nullptr;

    InjectionMoldingProcessSetting setting;
    setting.setSettingType(*settingType);
    setting.setValue(value);
    return appendWithin(solver, &SolverInjectionMolding::getProcessParameters, setting);
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addProfileSetting(EProfileType type, const std::vector<VxGePoint2d>& points) try {
    using Type = InjectionMoldingProfileType;
    const Handle solver = addSolverParams();
    const auto profileType = sameNumber(type, Type::PressureVsTimePackingProfile, Type::FillSpeedVsStrokeProfile);
    if (!profileType) return nullptr;

    InjectionMoldingProfile profile;
    profile.setInjectionMoldingProfileType(*profileType);
    // The points keep their order and their numbers as given, without unit conversion; an empty
    // list gives a profile with no points.
    for (const VxGePoint2d& given : points) {
        Point2d point;
        point.setX(given.x);
        point.setY(given.y);
        profile.getProfile().addCopy(point);
    }
    return appendWithin(solver, &SolverInjectionMolding::getProcessParameters, profile);
} catch (...) {
    return refused(__func__);
}

}  // namespace Ap::Vdm
