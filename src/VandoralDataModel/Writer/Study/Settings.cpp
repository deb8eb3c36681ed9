// The settings of the kinds of analysis, and of meshing.

#include <VandoralDataModel/Utility/ProjectUtils.h>
#include <VandoralDataModel/Writer/Study/Appending.h>
#include <VandoralDataModel/Writer/Study/Conversions.h>
#include <VandoralDataModel/Writer/Study/GeometryReferences.h>

namespace Ap::Vdm {

using namespace VandoralDataModel;
using namespace SolverUnits;

namespace {

// Counts such as steps and modes arrive as doubles, while the settings take integers, so each one
// passes through here on its way to a setter.
std::uint64_t countOf(double value) { return truncated<std::uint64_t>(value); }

// This is a list of what is allowed, so any other kind, the Undefined of a path that names no
// known entity included, makes addLocalMeshRefinement give up before it writes anything.
bool canBeRefined(GeometryReferenceType::Value type) {
    return type == GeometryReferenceType::Body || type == GeometryReferenceType::Surface ||
           type == GeometryReferenceType::Edge;
}

}  // namespace

// The empty target list means that the attribute is assigned to no particular geometry. The lambda
// fills in the new attribute, and the function-level try passes any exception to refused, whose
// result becomes the returned handle. The other study settings below follow the same pattern.
WriterStudy::Handle WriterStudy::addLSSStudySettings(bool rigidBody) const try {
    return appendAttribute<LinearStaticStress>({}, [&](auto& settings) { settings.setIsRigidBody(rigidBody); });
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addNonLinearStressStudySettings(double numberOfSteps, bool rigidBodyModes) const try {
    return appendAttribute<NonlinearStaticStress>({}, [&](auto& settings) {
        // The step count comes in as a double and has to go through countOf, whereas the flag is
        // stored as given.
        settings.setNumberOfSteps(countOf(numberOfSteps));
        settings.setIsRigidBodyModes(rigidBodyModes);
    });
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addBucklingStudySettings(double numberOfModes) const try {
    return appendAttribute<LinearBuckling>({},
                                           [&](auto& settings) { settings.setNumberOfModes(countOf(numberOfModes)); });
} catch (...) {
    return refused(__func__);
}

// Both limits are optional and independent of each other: a search can be bounded by a number of
// modes, by a frequency range, by both or by neither. The frequencies are stored in the unit in
// which they arrive.
WriterStudy::Handle WriterStudy::addModalStudySettings(bool limitModes, double numberOfModes, bool useRange,
                                                       double lowerFrequency, double upperFrequency,
                                                       bool computePreloadedModes) const try {
    return appendAttribute<ModalFrequencies>({}, [&](auto& settings) {
        settings.setIsNumberOfModesOn(limitModes);
        // The count is forced to 0 when the limit is off, so a leftover argument cannot reach the
        // study. With limitModes false and numberOfModes 12, the stored count is 0; with
        // limitModes true it is 12.
        settings.setNumberOfModes(limitModes ? countOf(numberOfModes) : 0);
        // Both bounds become kNotGiven together when no range is wanted, so a reader never meets a
        // range with one end. A range of 10 to 200 is stored as those two numbers, and their order
        // is not checked here.
        settings.setFrequencyRangeLower(useRange ? lowerFrequency : kNotGiven);
        settings.setFrequencyRangeUpper(useRange ? upperFrequency : kNotGiven);
        settings.setIsComputePreloadedModes(computePreloadedModes);
    });
} catch (...) {
    return refused(__func__);
}

// No argument is converted or checked here: the duration and the reduction factor are stored
// exactly as passed, so the caller has to supply them in the units that the data model expects.
WriterStudy::Handle WriterStudy::addEventSimStudySettings(unsigned int solveType, unsigned int quasiStaticSteps,
                                                          double totalDuration, unsigned int resultIntervals,
                                                          unsigned int historyIntervals, unsigned int restartIntervals,
                                                          unsigned int heartbeat, double timeStepReductionFactor) const
    try {
    return appendAttribute<EventSimulation>({}, [&](auto& settings) {
        settings.setSolveType(solveType);
        settings.setNumberOfQuasiStaticSteps(quasiStaticSteps);
        settings.setTotalEventDuration(totalDuration);
        settings.setNumberOfResultIntervals(resultIntervals);
        settings.setNumberOfSaveHistoryIntervals(historyIntervals);
        settings.setNumberOfSaveHistoryRestartIntervals(restartIntervals);
        settings.setHeartbeat(heartbeat);
        settings.setTimeStepReductionFactor(timeStepReductionFactor);
    });
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addSteadyThermalStudySettings(double initialTemperature) const try {
    // Temperatures are held in kelvin, so the caller's value has to be converted before it is set.
    // The same holds for the thermal stress settings and the critical component temperature.
    return appendAttribute<SteadyThermal>(
        {}, [&](auto& settings) { settings.setGlobalInitialTemperature(inKelvin(initialTemperature)); });
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addThermalStressStudySettings(double stressFreeTemperature, bool rigidBodyModes) const
    try {
    return appendAttribute<ThermalStress>({}, [&](auto& settings) {
        // This is the default reference at which the model counts as free of thermal stress. It is
        // an absolute temperature and not a difference, which is why it takes the same kelvin
        // conversion as an initial temperature.
        settings.setDefaultStressFreeReferenceTemperature(inKelvin(stressFreeTemperature));
        settings.setIsRigidBodyModes(rigidBodyModes);
    });
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addDampingSettings(double alpha, double beta) const try {
    return appendAttribute<DampingSettings>({}, [&](auto& settings) {
        // The type has to be set along with the two factors, since they have a meaning only for
        // Rayleigh damping, where the damping matrix is alpha times the mass matrix plus beta
        // times the stiffness matrix.
        settings.setDampingType(DampingType::Rayleigh);
        settings.setRayleighDampingMassProportionalAlpha(alpha);
        settings.setRayleighDampingStiffnessProportionalBeta(beta);
    });
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addSurfaceContactSettings(double tolerance, double shellGapToleranceRatio) const try {
    return appendAttribute<SurfaceContactSettings>({}, [&](auto& settings) {
        // The tolerance is a length and is converted to metres. The shell gap value next to it is
        // a ratio, without a unit, and must not be converted.
        settings.setTolerance(inMetres(tolerance));
        settings.setShellGapToleranceRatio(shellGapToleranceRatio);
    });
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addRequestedResultSettings(const std::vector<EMeshFieldType>& results) const try {
    return appendAttribute<RequestedResults>({}, [&](auto& settings) {
        // The results are appended in the caller's order and without filtering: a type that is
        // listed twice is appended twice, and an empty vector appends nothing.
        for (const EMeshFieldType result : results) settings.getResults().append(result);
    });
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addElementDeletionCriteria(const std::string& name,
                                                            EElementDeletionCriteriaType criterion, double limit,
                                                            const Targets& targets) try {
    // Unlike the study-wide settings above, this attribute is given targets, so it applies to the
    // geometry that they name. The limit is stored without conversion whatever the criterion is,
    // so its unit has to suit the chosen criterion already.
    return appendAttribute<ElementDeletionCriteria>(targets, [&](auto& criteria) {
        criteria.setName(name);
        criteria.setElementDeletionCriteriaType(criterion);
        criteria.setValue(limit);
    });
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addShellSettings(double thickness, const Targets& targets) try {
    return appendAttribute<ShellSettings>(targets, [&](auto& settings) { settings.setThickness(inMetres(thickness)); });
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addCriticalComponentTemperature(double temperature, const Targets& targets) try {
    return appendAttribute<CriticalComponentTemperature>(
        targets, [&](auto& limit) { limit.setCriticalComponentTemperature(inKelvin(temperature)); });
} catch (...) {
    return refused(__func__);
}

// These settings do not go through appendAttribute. They are put together in a local object and
// then set into the one holder that the study has for them, so there is no list to append to and
// no target to assign.
WriterStudy::Handle WriterStudy::addMeshSettingsVariablesQUOLT(double absoluteSize, bool conformingShellsAtContacts,
                                                               bool partBased, bool hexahedral, bool mixed,
                                                               bool quadrilateralShells, double gradingFactor,
                                                               EMeshElementOrder elementOrder, bool keepElementsCurved,
                                                               double maxAspectRatio, double maxTurnAngle,
                                                               double sizeFraction, double sizeFractionInShells,
                                                               double minSizeFraction, bool absoluteSizing) try {
    MeshSettingsVariablesQUOLT settings;
    // Just one of the two sizes is written, and the other keeps the value that it has in a newly
    // made settings object. With absoluteSizing true, sizeFraction is ignored; with false,
    // absoluteSize is. The shell fraction and the minimum fraction are written either way.
    if (absoluteSizing) {
        settings.setAbsoluteSize(inMetres(absoluteSize));
    } else {
        settings.setMeshSizeFraction(sizeFraction);
    }
    settings.setMeshSizeFractionInShells(sizeFractionInShells);
    settings.setMinSizeFraction(minSizeFraction);
    // This setter is given a number, 1 or 0, where the neighbouring switches are passed as bool.
    settings.setConformingShellMeshAtContacts(conformingShellsAtContacts ? 1 : 0);
    settings.setEnablePartBased(partBased);
    settings.setGenerateHexMesh(hexahedral);
    settings.setGenerateMixedMesh(mixed);
    settings.setGenerateQuadMeshForShells(quadrilateralShells);
    settings.setGradingFactor(gradingFactor);
    settings.setMeshElementOrderType(elementOrder);
    settings.setKeepElementsCurved(keepElementsCurved);
    settings.setMaxAspectRatio(maxAspectRatio);
    settings.setMaxTurnAngle(maxTurnAngle);

    // The handle has to refer to the object inside the holder and not to the local settings, which
    // end with this call. If the holder does not accept the settings, a null handle is returned.
    auto& holder = ProjectUtils::getMeshSettingsVariables(*study_);
    return holder.set(settings) ? ObjectHandle::createHandleForHeldObject(holder, isInProject_) : nullptr;
} catch (...) {
    return refused(__func__);
}

// The work is done in two passes: the first resolves each target and may give up, the second
// writes the refinement and its assignments. Keep new checks in the first pass, so that a refused
// target leaves the study unchanged.
WriterStudy::Handle WriterStudy::addLocalMeshRefinement(double elementSize, const std::string& name,
                                                        const Targets& targets) try {
    // Nothing is assigned before the refinement is known to be in the study.
    std::vector<std::pair<const Geometry*, GeometryReference>> regions;
    for (const ModelRef& target : targets) {
        // A target that is out of date is passed over and does not count as a failure. If that
        // happens to all of them, the refinement is still appended, without any separate
        // assignment.
        if (!target.upToDate()) continue;
        // The address of the geometry is kept in regions after this turn of the loop has ended, so
        // Exported must refer to a geometry that lives on elsewhere, not hold one of its own.
        const std::optional<Exported> exported = resolveTarget(target);
        if (!exported) return nullptr;
        const EntityOrdinal entity = referenceTypeAndIndex(exported->body, target.objectPath());
        if (!canBeRefined(entity.type)) return nullptr;
        // Taken straight from the body's lookup, so that a face that it does not know is 2^64 - 1 here.
        regions.emplace_back(&exported->geometry, makeReference(entity.type, entity.widenedWithSign()));
    }

    LocalMeshRefinement refinement;
    refinement.setName(name);
    // The size is converted to the unit that the solver uses for mesh refinement, not with
    // inMetres as the other lengths in these settings are.
    refinement.setAverageSize(converted(elementSize, getSolverUnitForMeshRefinementSize()));
    Handle handle = append(study_->getAttributes(), refinement);
    // The assignments refer to the refinement by its id, so none may be written when the
    // refinement itself did not get into the study.
    if (!handle) return nullptr;

    // Stored projects have an assignment for each region as well as the usual ones.
    for (const auto& [geometry, reference] : regions) appendSeparateAssignment(refinement, *geometry, reference);
    // This takes the full target list, including any targets that the loop above skipped as out of
    // date. It comes in addition to the separate assignments, so a region is recorded both ways.
    assignAttributeToGeometries(targets, refinement);
    return handle;
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addAdaptiveMeshRefinementSettings(double threshold, bool globalRefinement,
                                                                   unsigned long long maxRefinements,
                                                                   double refinementThreshold,
                                                                   EMeshFieldType targetResult, int mode,
                                                                   bool resultDriven) try {
    return appendAttribute<AdaptiveMeshRefinementSettings>({}, [&](auto& settings) {
        settings.setAdaptiveMeshRefinementThreshold(threshold);
        settings.setGlobalRefinement(globalRefinement);
        settings.setMaxNumberOfMeshRefinements(maxRefinements);
        // The two ways of steering the refinement exclude each other. When it is driven by a
        // result, the mode argument is ignored; otherwise refinementThreshold and targetResult
        // are. The first threshold, the global switch and the maximum count are stored in both
        // cases.
        if (resultDriven) {
            settings.setRefinementThreshold(refinementThreshold);
            settings.setTargetResultComponent(targetResult);
        } else {
            // The mode is passed as an int but stored unsigned, so a negative number would wrap:
            // -1 becomes 4294967295.
            settings.setMode(static_cast<std::uint32_t>(mode));
        }
    });
} catch (...) {
    return refused(__func__);
}

}  // namespace Ap::Vdm
