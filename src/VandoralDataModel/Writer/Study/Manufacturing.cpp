// The processes by which the outcomes of a generative design are to be made.

#include <VandoralDataModel/Utility/Log.h>
#include <VandoralDataModel/Writer/Study/Conversions.h>
#include <VandoralDataModel/Writer/WriterStudy.h>

#include <array>

namespace Ap::Vdm {

using namespace VandoralDataModel;
using namespace SolverUnits;

namespace {

// The order is a contract: flags are matched to these directions by position, the three positive
// axes first and then the three negative ones. Reordering the rows would turn the tools of both
// milling and cutting.
constexpr std::array<VxGeVector3d, 6> kToolDirections{
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};

// Picks directions by position. A flag list of fewer than six entries is filled up with false,
// which lets cutting pass only three. With plusY and minusZ set, the flags are {0, 1, 0, 0, 0, 1},
// and (0, 1, 0) and (0, 0, -1) are added, in that order.
void setMillingTypeAndDirections(ProcessConditionsMilling& milling, ProcessConditionsMillingType type,
                                 const std::array<bool, kToolDirections.size()>& isUsed) {
    milling.setMillingType(type);
    for (std::size_t i = 0; i < isUsed.size(); ++i) {
        if (isUsed[i]) milling.getMillingDirections().addCopy(asGiven(kToolDirections[i]));
    }
}

}  // namespace

// New conditions need two entries: the conditions themselves in the shape setup, and a variation
// that points to them by id alone. The id must therefore be final before this is called; the
// handle returned is that of the conditions, not of the variation.
WriterStudy::Handle WriterStudy::appendProcessConditions(const ProcessConditionsBase& conditions) const {
    ProcessConditionsVariation variation;
    variation.setProcessConditionsId(conditions.id());
    generativeStudy().getVariationSpecification().getProcessConditionsVariations().addCopy(variation);
    return append(generativeShapeSetup().getProcessesConditions(), conditions);
}

// There is no record type of its own for this case. It is stored as additive conditions with a
// zero angle, a zero wall thickness and a default direction.
WriterStudy::Handle WriterStudy::addProcessConditionUnrestricted() { return addProcessConditionAdditive(0.0, 0.0, {}); }

// The angle goes into the solver's unit and the thickness into metres before they are stored. As
// with the other public methods here, the try block spans the whole body, so an exception from a
// conversion also ends in refused(), whose result the caller gets.
WriterStudy::Handle WriterStudy::addProcessConditionAdditive(double maximumOverhangAngle, double minimumWallThickness,
                                                             const VxGeVector3d& makeDirection) try {
    ProcessConditions additive;
    additive.setMaximumOverhangAngle(converted(maximumOverhangAngle, getSolverUnitForAngle()));
    additive.setMinimumWallThickness(inMetres(minimumWallThickness));
    additive.getMakeDirection() = asGiven(makeDirection);
    return appendProcessConditions(additive);
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addProcessConditionMilling(EMillingType type, bool plusX, bool plusY, bool plusZ,
                                                            bool minusX, bool minusY, bool minusZ, double toolDiameter,
                                                            double headDiameter, double toolLength,
                                                            double minimumThickness) try {
    using Type = ProcessConditionsMillingType;
    ProcessConditionsMilling milling;
    // Only these types carry tool directions. The flags must be listed in the order of
    // kToolDirections, since nothing but their position tells the axes apart.
    if (const auto alongAxes = sameNumber(type, Type::TwoPointFiveAxis, Type::ThreeAxis)) {
        setMillingTypeAndDirections(milling, *alongAxes, {plusX, plusY, plusZ, minusX, minusY, minusZ});
    } else if (type == EMillingType::FiveAxis) {
        // The six direction flags are not consulted for five axes, so the list of directions stays
        // as it was constructed.
        milling.setMillingType(Type::FiveAxis);
    } else {
        logWarning(
            "*SIM* Missing Milling serialization! Milling paramertes are not saved, so calcualtions will not take "
            "milling into account => wrong results.");
    }
    // The tool's measures do not depend on the branch taken above; every length is stored in
    // metres.
    milling.setToolDiameter(inMetres(toolDiameter));
    milling.setHeadDiameter(inMetres(headDiameter));
    milling.setToolLength(inMetres(toolLength));
    milling.setMinimumMaterialThickness(inMetres(minimumThickness));
    return appendProcessConditions(milling);
} catch (...) {
    return refused(__func__);
}

// Cutting is kept as milling of type TwoAxis, so it shares that record type and its list of
// directions. Exactly one positive axis is entered: Axis::Y gives {0, 1, 0} plus three flags
// filled with false, hence (0, 1, 0). The tool's diameter, head and length are left at their
// defaults.
WriterStudy::Handle WriterStudy::addProcessConditionCutting(ECuttingOrientationType orientation,
                                                            double minimumThickness) try {
    using Axis = ECuttingOrientationType;
    ProcessConditionsMilling cutting;
    setMillingTypeAndDirections(cutting, ProcessConditionsMillingType::TwoAxis,
                                {orientation == Axis::X, orientation == Axis::Y, orientation == Axis::Z});
    cutting.setMinimumMaterialThickness(inMetres(minimumThickness));
    return appendProcessConditions(cutting);
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addProcessConditionDiecasting(EMaximumThicknessScheme thicknessScheme,
                                                               EDraftScheme draftScheme, double draftAngle,
                                                               double minimumThickness, double maximumThickness,
                                                               std::vector<VxGeVector3d>& ejectionDirections) try {
    using Thickness = ProcessConditionsDieCastingMaxThicknessType;
    using Draft = ProcessConditionsDieCastingDraftType;
    ProcessConditionsDieCasting casting;
    // Both schemes are carried over by number between the two bounds named in the call. Where
    // sameNumber yields no value, Automatic is the fallback, so the type is set in either case.
    casting.setDieCastingMaxThicknessType(
        sameNumber(thicknessScheme, Thickness::Off, Thickness::SignedDistance).value_or(Thickness::Automatic));
    casting.setDieCastingDraftType(
        sameNumber(draftScheme, Draft::Off, Draft::UndercutLength).value_or(Draft::Automatic));
    casting.setDieCastingDraftAngle(converted(draftAngle, getSolverUnitForAngle()));
    casting.setDieCastingMinimumThickness(inMetres(minimumThickness));
    casting.setDieCastingMaximumThickness(inMetres(maximumThickness));
    // The directions keep the caller's order, and repeated ones are not merged. An empty vector
    // leaves the list without entries.
    for (const VxGeVector3d& direction : ejectionDirections) {
        casting.getDieCastingEjectionDirections().addCopy(asGiven(direction));
    }
    return appendProcessConditions(casting);
} catch (...) {
    return refused(__func__);
}

}  // namespace Ap::Vdm
