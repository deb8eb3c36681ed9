// What a generative design strives for, and within which limits.

#include <VandoralDataModel/Writer/Study/Appending.h>
#include <VandoralDataModel/Writer/Study/Conversions.h>

namespace Ap::Vdm {

using namespace VandoralDataModel;
using namespace SolverUnits;

namespace {

// A maximum is written only for an axis that is limited; for the others the flag is false and the
// number keeps its default. With only limitY set and maxima (5, 2, 7), the 2 is converted to
// metres and stored, and 5 and 7 are dropped.
OptimizationDisplacementLimit displacementLimit(OptimizationDisplacementType type, bool limitX, bool limitY,
                                                bool limitZ, const VxGeVector3d& maxima) {
    OptimizationDisplacementLimit limit;
    limit.setDisplacementType(type);
    limit.setHasMaximumX(limitX);
    limit.setHasMaximumY(limitY);
    limit.setHasMaximumZ(limitZ);
    if (limitX) limit.setMaximumX(inMetres(maxima.x));
    if (limitY) limit.setMaximumY(inMetres(maxima.y));
    if (limitZ) limit.setMaximumZ(inMetres(maxima.z));
    return limit;
}

}  // namespace

// Adds a variation that names the objective by id, then the objective itself, whose handle is
// returned. The id must not change between the two steps.
WriterStudy::Handle WriterStudy::appendObjective(const OptimizationObjectiveBase& objective) const {
    OptimizationVariation variation;
    variation.setOptimizationObjectiveId(objective.id());
    generativeStudy().getVariationSpecification().getOptimizationVariations().addCopy(variation);
    return append(generativeShapeSetup().getOptimizationObjectives(), objective);
}

// A limit is stored inside an objective, and always in the first one, so an objective has to be
// added before any limit. With several objectives the later ones do not receive it.
WriterStudy::Handle WriterStudy::appendLimit(const OptimizationLimitBase& limit, const Targets& targets) const {
    const Handle firstObjective =
        makeArrayItemHandle(generativeShapeSetup().getOptimizationObjectives(), 0, isInProject_);
    // This check precedes the assignment below, so without an objective no geometry is tied to a
    // limit that is stored nowhere.
    if (!firstObjective) return nullptr;
    assignAttributeToGeometries(targets, limit);
    // The member pointer tells appendWithin which list of the objective is to take the limit.
    return appendWithin(firstObjective, &OptimizationObjectiveBase::getOptimizationLimits, limit);
}

// Both numbers pass through a conversion, the factor as a unitless quantity and the mass into the
// solver's unit for mass.
WriterStudy::Handle WriterStudy::addOptimizationObjectiveMaximizeStiffness(double safetyFactor, double targetMass) try {
    OptimizationObjectiveMaximizeStiffness objective;
    objective.setSafetyFactor(converted(safetyFactor, getSolverUnitForUnitless()));
    objective.setTargetMass(converted(targetMass, getSolverUnitForMass()));
    return appendObjective(objective);
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addOptimizationObjectiveMinimizeMass(double safetyFactor) try {
    OptimizationObjectiveMinimizeMass objective;
    objective.setSafetyFactor(safetyFactor);
    return appendObjective(objective);
} catch (...) {
    return refused(__func__);
}

// The volume is converted, but the percentage is stored as passed: 30 stays 30 and is not turned
// into 0.3.
WriterStudy::Handle WriterStudy::addOptimizationObjectiveMinimizePressureDrop(double targetVolume,
                                                                              double volumeReductionPercentage) try {
    OptimizationObjectiveMinimizePressureDrop objective;
    objective.setTargetVolume(converted(targetVolume, getSolverUnitForVolume()));
    objective.setTargetVolumeReductionPercentage(volumeReductionPercentage);
    return appendObjective(objective);
} catch (...) {
    return refused(__func__);
}

// Adds a limit to the first objective, not an objective of its own, and so gives a null handle if
// there is none yet. No targets are passed, as it is not meant for particular geometry.
WriterStudy::Handle WriterStudy::addOptimizationObjectiveBucklingSafetyFactor(double safetyFactor) try {
    OptimizationBucklingSafetyFactorLimit limit;
    limit.setSafetyFactor(safetyFactor);
    return appendLimit(limit);
} catch (...) {
    return refused(__func__);
}

// Also a limit within the first objective. The frequency is stored as passed, without conversion.
WriterStudy::Handle WriterStudy::addOptimizationObjectiveModalFrequencyConstraint(double minimumFrequency) try {
    OptimizationModalFrequencyLimit limit;
    limit.setMinimumFrequency(minimumFrequency);
    return appendLimit(limit);
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addOptimizationObjectiveGlobalDisplacementConstraint(bool limitX, bool limitY,
                                                                                      bool limitZ, double maximumX,
                                                                                      double maximumY,
                                                                                      double maximumZ) try {
    // The three numbers are bundled so that the global and the local limit can share
    // displacementLimit, which does the conversion to metres.
    const VxGeVector3d maxima(maximumX, maximumY, maximumZ);
    return appendLimit(displacementLimit(OptimizationDisplacementType::Global, limitX, limitY, limitZ, maxima));
} catch (...) {
    return refused(__func__);
}

// Differs from the global limit in its type and in the targets, which appendLimit assigns to the
// limit before storing it.
WriterStudy::Handle WriterStudy::addOptimizationObjectiveLocalDisplacementConstraint(bool limitX, bool limitY,
                                                                                     bool limitZ, VxGeVector3d maxima,
                                                                                     const Targets& targets) try {
    return appendLimit(displacementLimit(OptimizationDisplacementType::Local, limitX, limitY, limitZ, maxima), targets);
} catch (...) {
    return refused(__func__);
}

// The plane goes into the transformations of the shape setup, so it needs no objective to be
// present. Normal and distance are stored as passed; the normal is not scaled to unit length here.
WriterStudy::Handle WriterStudy::addSymmetryPlane(double normalX, double normalY, double normalZ, double distance) try {
    TransformationSymmetryPlane symmetry;
    symmetry.getSymmetryPlane().getNormal() = Vector3d(normalX, normalY, normalZ);
    symmetry.getSymmetryPlane().setDistance(distance);
    return append(generativeShapeSetup().getTransformations(), symmetry);
} catch (...) {
    return refused(__func__);
}

}  // namespace Ap::Vdm
