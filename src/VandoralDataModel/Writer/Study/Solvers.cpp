// The solvers that a study is run with.

#include <VandoralDataModel/Writer/WriterStudy.h>

namespace Ap::Vdm {

using namespace VandoralDataModel;

namespace {

// The ids by which the flow solver knows its two fluids.
constexpr const char* kAirId = "e0e35035-383c-4aad-9ff5-27f81463b9bc";
constexpr const char* kOtherFluidId = "f0f0bd12-aa45-4fe8-ba1f-d76a0eeebc15";

/// A new id when the text is not a valid one.
VandoralUniqueId idFromText(const std::string& text) {
    VandoralUniqueId id;
    id.setText(text);
    return id;
}

Pl::JSONNode emptyArray() {
    // The node is made an array explicitly, so that a list without elements is still written as an
    // array and not as a node of no particular kind.
    Pl::JSONNode array;
    array.makeEmptyArray();
    return array;
}

/// An array of objects that have one member each.
Pl::JSONNode asJson(const std::map<std::string, std::vector<std::string>>& parameters) {
    // A map of "a" to {"1", "2"} and "b" to {} becomes [{"a": ["1", "2"]}, {"b": []}]. The entries
    // follow the map's order, which is sorted by name, and the values stay text even when they
    // look like numbers.
    Pl::JSONNode document = emptyArray();
    for (const auto& [name, texts] : parameters) {
        Pl::JSONNode values = emptyArray();
        for (const std::string& text : texts) values.push_back(text);
        Pl::JSONNode entry;
        entry[name] = std::move(values);
        document.push_back(std::move(entry));
    }
    return document;
}

/// Appends a parameter of the class that `set` belongs to, if the setting is given.
template <class Parameter, class Value, class Setting>
void appendIfGiven(Solver& solver, void (Parameter::*set)(Value), const std::optional<Setting>& setting) {
    // A setting that is not given leaves no entry in the list at all, which keeps it distinct from
    // an entry with a default value.
    if (!setting) return;
    // The class is deduced from the setter, so a call names the setter alone. The explicit
    // conversion to the setter's argument type then lets the setting be held as another type, such
    // as a plain number for an enumeration.
    Parameter parameter;
    (parameter.*set)(Value(*setting));
    solver.getSolverParameters().addCopy(parameter);
}

void appendResolution(Solver& solver, const GenericSolverParameters& settings) {
    // The type and the resolution go into one parameter, so both are needed; if just one is given,
    // nothing is written.
    if (!settings.resolutionType || !settings.resolution) return;
    SolverParameterResolution parameter;
    parameter.setResolutionType(ResolutionType(*settings.resolutionType));
    parameter.setResolution(*settings.resolution);
    solver.getSolverParameters().addCopy(parameter);
}

void appendDiameters(Solver& solver, const GenericSolverParameters& settings, bool includeAll) {
    // Both lists have to be given, even when includeAll is false and the full list goes unused. In
    // that case the parameter is still appended, with the preferred diameters alone.
    if (!settings.outerDiametersPreferred || !settings.outerDiametersAll) return;
    SolverParameterSectionDiameters parameter;
    parameter.getOuterDiametersPreferred().assign(*settings.outerDiametersPreferred);
    if (includeAll) parameter.getOuterDiametersAll().assign(*settings.outerDiametersAll);
    solver.getSolverParameters().addCopy(parameter);
}

}  // namespace

WriterStudy::Handle WriterStudy::addCFDParameters(
    int resolutionType, double resolution, int analysisType, int numberOfIterations, int boundingBoxMin,
    double boundingBoxPercent, int boundingBoxType, bool gpu, double environmentTemperature,
    const std::wstring& fluidName, const std::map<std::string, std::vector<std::string>>& experimentalParameters) try {
    SolverCFD solver;
    solver.setName("CfdTest");
    // The kinds arrive as plain ints and are cast without a range check, here and for the analysis
    // and bounding box types, so the caller's numbers have to match those of the enumerations.
    solver.setResolutionType(static_cast<ResolutionType::Value>(resolutionType));
    solver.setResolution(resolution);
    solver.setAnalysisType(static_cast<CFDAnalysisType::Value>(analysisType));
    solver.setEnvironmentTemperature(environmentTemperature);
    solver.setNumberOfIterations(numberOfIterations);
    solver.setBoundingBoxMin(boundingBoxMin);
    solver.setBoundingBoxPercent(boundingBoxPercent);
    solver.setBoundingBoxType(static_cast<BoundingBoxType::Value>(boundingBoxType));
    solver.setGPU(gpu);
    // The comparison is exact and case-sensitive: L"Air" selects the id for air, and any other
    // name, L"air" or an empty one included, selects the second fluid.
    solver.setMaterialId(idFromText(fluidName == L"Air" ? kAirId : kOtherFluidId));

    // The experimental parameters are not part of the solver but a separate data item, written
    // before the solver is appended. An empty map still produces the item, holding an empty array.
    addCustomExternalDataItem("EXPERIMENTAL_PARAMETERS", asJson(experimentalParameters), "ExperimentalParameters");
    return append(study_->getSolutionParameters(), solver);
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addGenericSolverParameters(
    const GenericSolverParameters& settings, bool includeAllDiameters,
    std::unordered_map<std::string, std::string> customEntries) try {
    // The text is turned into an id first, so that appendIfGiven can treat it like the other
    // settings. Without a text there is no material parameter, while a text that is not a valid id
    // still gives one, with a new id.
    const auto materialId = settings.materialId ? std::optional(idFromText(*settings.materialId)) : std::nullopt;

    Solver solver;
    solver.setName("GenericSolver");
    // The order of these calls is the order of the parameters in the solver's list. Each call adds
    // at most one, so with no settings given the solver has a name and an empty list.
    appendResolution(solver, settings);
    appendIfGiven(solver, &SolverParameterAlternativeOutcomes::setGenerateMultipleOutcomes,
                  settings.generateMultipleOutcomes);
    appendIfGiven(solver, &SolverParameterCFDAnalysis::setAnalysisType, settings.cfdAnalysisType);
    appendIfGiven(solver, &SolverParameterInjectionMoldingAnalysis::setAnalysisType,
                  settings.injectionMoldingAnalysisType);
    appendIfGiven(solver, &SolverParameterEnvironmentTemperature::setValue, settings.environmentTemperature);
    appendIfGiven(solver, &SolverParameterInertialRelief::setValue, settings.inertialRelief);
    appendIfGiven(solver, &SolverParameterNumberOfIterations::setNumberOfIterations, settings.numberOfIterations);
    appendIfGiven(solver, &SolverParameterMaximumElementLength::setValue, settings.maximumElementLength);
    appendDiameters(solver, settings, includeAllDiameters);
    appendIfGiven(solver, &SolverParameterTypeOfSection::setSectionType, settings.sectionType);
    appendIfGiven(solver, &SolverParameterHivernAnalysis::setSolverType, settings.hivernSolverType);
    appendIfGiven(solver, &SolverParameterMaterialId::setMaterialId, materialId);
    appendIfGiven(solver, &SolverParameterMaterialReductionOnly::setValue, settings.materialReductionOnly);
    // The map was passed by value, so its texts can be moved out here without touching the
    // caller's data. The names are keys and stay const.
    for (auto& [name, text] : customEntries) solver.setCustomEntry(name, std::move(text));
    return append(study_->getSolutionParameters(), solver);
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addSolverParams() try {
    auto& solvers = study_->getSolutionParameters();
    // Repeated calls do not pile up solvers: if the study already has one of this type, a handle
    // to it is returned and its settings are left as they are. Its place in the array is looked up
    // by id, because the handle is made from an index.
    if (const auto existing = solvers.getFirstOfType<SolverInjectionMolding>()) {
        return makeArrayItemHandle(solvers, solvers.indexOf(existing->id().text()), isInProject_);
    }
    SolverInjectionMolding solver;
    solver.setAnalysisType(InjectionMoldingAnalysisType::FillPackWarp);
    return append(solvers, solver);
} catch (...) {
    return refused(__func__);
}

}  // namespace Ap::Vdm
