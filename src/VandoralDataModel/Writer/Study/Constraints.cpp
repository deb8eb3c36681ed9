// Supports and prescribed motions.

#include <VandoralDataModel/Writer/Study/Appending.h>
#include <VandoralDataModel/Writer/Study/Conversions.h>

#include <array>

namespace Ap::Vdm {

using namespace VandoralDataModel;
using namespace SolverUnits;

namespace {

// Builds supports and prescribed motions from the host's codes and vectors. Each add method gives
// appendConstraint a callback that fills in the new constraint, and turns an exception into the
// result of refused(). Fixed and remote supports share initializeConstraint, which maps the host's
// codes to the model's by number, with a fallback for codes out of range. Prescribed rotations and
// translations first copy their multiplier curve, then let an overload of prescribe() store the
// motion in the field and unit that its type calls for. Those two callbacks return a bool, so that
// an unknown type is reported to appendConstraint.
ConstraintDOFType freedomOf(EDOFType code) {
    return sameNumber(code, ConstraintDOFType::Fixed, ConstraintDOFType::Release)
        .value_or(ConstraintDOFType::Undefined);
}

// Fills in what plain and remote constraints share. A freedom whose code lies outside the range
// from Fixed to Release becomes Undefined, so a bad code is neither held nor released by accident.
void initializeConstraint(Constraint& constraint, const std::array<EDOFType, 6>& freedoms,
                          ECoordsysType coordinateSystem, ConstraintType type) {
    using System = CoordinateSystemType;
    // The order is fixed: three translations, then three rotations. Callers pass a plain braced
    // list of one element type, so the compiler would not notice two swapped entries.
    const auto [ux, uy, uz, rx, ry, rz] = freedoms;
    constraint.setUX(freedomOf(ux));
    constraint.setUY(freedomOf(uy));
    constraint.setUZ(freedomOf(uz));
    constraint.setRX(freedomOf(rx));
    constraint.setRY(freedomOf(ry));
    constraint.setRZ(freedomOf(rz));
    // Only codes from Local to LocalCylindrical are taken over by number; any other code gives
    // Global.
    constraint.setCoordinateSystem(
        sameNumber(coordinateSystem, System::Local, System::LocalCylindrical).value_or(System::Global));
    constraint.setConstraintType(type);
}

// Both give false for a type that they do not know.

bool prescribe(PrescribedRotationConstraint& constraint, PrescribedRotationType::Value type,
               const VxGeVector3d& motion) {
    // The type is stored before the switch, so it is already set on the constraint when the
    // default branch returns false.
    constraint.setPrescribedRotationType(type);
    switch (type) {
        case PrescribedRotationType::Angle:
            // Each type has its own field and its own unit, and only the field that matches the
            // type is written. A new type needs a case here as well as a value in the enumeration,
            // or it ends in the default branch.
            constraint.getAngle() = converted(motion, getSolverUnitForAngle());
            return true;
        case PrescribedRotationType::RotationalVelocity:
            constraint.getRotationalVelocity() = converted(motion, getSolverUnitForAngularVelocity());
            return true;
        case PrescribedRotationType::RotationalAcceleration:
            constraint.getRotationalAcceleration() = converted(motion, getSolverUnitForAngularAcceleration());
            return true;
        default: return false;
    }
}

// The counterpart for translations. Overloading on the constraint class lets both add methods make
// the same call, and keeps a rotation type from being paired with a translation constraint.
bool prescribe(PrescribedTranslationConstraint& constraint, PrescribedTranslationType::Value type,
               const VxGeVector3d& motion) {
    constraint.setPrescribedTranslationType(type);
    switch (type) {
        case PrescribedTranslationType::Displacement:
            constraint.getDisplacement() = converted(motion, getSolverUnitForLength());
            return true;
        case PrescribedTranslationType::Velocity:
            constraint.getVelocity() = converted(motion, getSolverUnitForVelocity());
            return true;
        case PrescribedTranslationType::Acceleration:
            constraint.getAcceleration() = converted(motion, getSolverUnitForAcceleration());
            return true;
        default: return false;
    }
}

}  // namespace

WriterStudy::Handle WriterStudy::addConstraint(const std::string& name, EDOFType ux, EDOFType uy, EDOFType uz,
                                               EDOFType rx, EDOFType ry, EDOFType rz, ECoordsysType coordinateSystem,
                                               const Targets& targets, EConstraintType type) try {
    return appendConstraint<Constraint>(name, "", targets, [&](auto& constraint) {
        // The braces build the array in the order ux, uy, uz, rx, ry, rz, which
        // initializeConstraint unpacks by position.
        initializeConstraint(constraint, {ux, uy, uz, rx, ry, rz}, coordinateSystem, type);
    });
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addRemoteConstraint(const std::string& name, const EDOFType& ux, const EDOFType& uy,
                                                     const EDOFType& uz, const EDOFType& rx, const EDOFType& ry,
                                                     const EDOFType& rz, const ECoordsysType& coordinateSystem,
                                                     const VxGePoint3d& position, const Targets& targets) try {
    return appendConstraint<RemoteConstraint>(name, "Remote Constraint", targets, [&](auto& constraint) {
        // Solvers expect Fixed here, and know a remote constraint by its class.
        initializeConstraint(constraint, {ux, uy, uz, rx, ry, rz}, coordinateSystem, ConstraintType::Fixed);
        // The position is a point, so the overload of inMetres for points converts each coordinate
        // and yields the model's Point3d.
        constraint.getPosition() = inMetres(position);
    });
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addPrescribedDisplacementConstraint(const std::string& name,
                                                                     const VxGeVector3d& displacement, ECoordsysType,
                                                                     const Targets& targets) try {
    const char* caption = "Prescribed Displacement Constraint";
    // This constraint has no type to choose and no curve: all three components are lengths and are
    // stored with their signs.
    return appendConstraint<PrescribedDisplacementConstraint>(
        name, caption, targets, [&](auto& constraint) { constraint.getDisplacement() = inMetres(displacement); });
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addPrescribedRotationConstraint(const std::string& name, EPrescribedRotationType type,
                                                                 const VxGeVector3d& motion, ECoordsysType,
                                                                 const Table& multipliers, const Targets& targets) try {
    const char* caption = "Prescribed Rotation Constraint";
    return appendConstraint<PrescribedRotationConstraint>(name, caption, targets, [&](auto& constraint) {
        // The first column is time and is converted as such; the second is a plain factor and uses
        // the unitless default of appendRows. An empty table adds no rows.
        appendRows(constraint.getMultiplierCurveData(), multipliers, getSolverUnitForTime());
        // The result has to be returned, not dropped, because it is how an unknown rotation type
        // reaches appendConstraint.
        return prescribe(constraint, type, motion);
    });
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addPrescribedTranslationConstraint(const std::string& name,
                                                                    EPrescribedTranslationType type,
                                                                    const VxGeVector3d& motion, ECoordsysType,
                                                                    const Table& multipliers,
                                                                    const Targets& targets) try {
    const char* caption = "Prescribed Translation Constraint";
    return appendConstraint<PrescribedTranslationConstraint>(name, caption, targets, [&](auto& constraint) {
        // As for rotations, the curve scales the motion over time, so its second column stays
        // unitless whether the motion is a displacement, a velocity or an acceleration.
        appendRows(constraint.getMultiplierCurveData(), multipliers, getSolverUnitForTime());
        return prescribe(constraint, type, motion);
    });
} catch (...) {
    return refused(__func__);
}

}  // namespace Ap::Vdm
