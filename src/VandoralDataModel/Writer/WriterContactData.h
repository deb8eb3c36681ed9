/*
 * Carries the choices for one contact as a plain value, from the code that sets them to the code
 * that stores them. The setters neither check nor convert what they are given and do not affect
 * one another, so they can be called in any order. A new object is a bonded, symmetric contact
 * that uses the maximum activation distance and has no numeric setting.
 */
#pragma once

#include <cstdint>
#include <optional>

namespace Ap::Vdm {

/// The settings of a contact, in the host's units. One that is left empty is stored as not-a-number.
class WriterContactData {
public:
    // The values are spelled out, so that the order of the names can change without changing the
    // numbers.
    enum class EContactType : std::int32_t {
        Bonded = 0,
        Separation = 1,
        Sliding = 2,
        Rough = 3,
        OffsetBonded = 4,
        Free = 5,
    };

    using Setting = std::optional<double>;

    EContactType contactType() const { return contactType_; }
    void contactType(EContactType value) { contactType_ = value; }

    bool isSymmetric() const { return isSymmetric_; }
    void isSymmetric(bool value) { isSymmetric_ = value; }

    bool useMaxActivationDistance() const { return useMaxActivationDistance_; }
    // Changes the flag alone: the activation distances keep their values when it is switched off.
    void useMaxActivationDistance(bool value) { useMaxActivationDistance_ = value; }

    // Gives a reference to the member, so a later call of the setter shows through it. Test that
    // it holds a value before reading it: an empty setting differs from one set to 0.0.
    const Setting& coefficientOfStaticFriction() const { return coefficientOfStaticFriction_; }
    // Accepts a plain number, or `std::nullopt` to empty the setting again.
    void coefficientOfStaticFriction(const Setting& value) { coefficientOfStaticFriction_ = value; }

    const Setting& frictionalStiffness() const { return frictionalStiffness_; }
    void frictionalStiffness(const Setting& value) { frictionalStiffness_ = value; }

    const Setting& activationDistance() const { return activationDistance_; }
    void activationDistance(const Setting& value) { activationDistance_ = value; }

    const Setting& capTolerance() const { return capTolerance_; }
    void capTolerance(const Setting& value) { capTolerance_ = value; }

    const Setting& stiffnessScalingFactor() const { return stiffnessScalingFactor_; }
    void stiffnessScalingFactor(const Setting& value) { stiffnessScalingFactor_ = value; }

    // The radial and the normal distance are held apart from `activationDistance`; setting one
    // leaves the other two as they were.
    const Setting& maxRadialActivationDistance() const { return maxRadialActivationDistance_; }
    void maxRadialActivationDistance(const Setting& value) { maxRadialActivationDistance_ = value; }

    const Setting& maxNormalActivationDistance() const { return maxNormalActivationDistance_; }
    void maxNormalActivationDistance(const Setting& value) { maxNormalActivationDistance_ = value; }

    const Setting& maxAllowablePenetrationDistance() const { return maxAllowablePenetrationDistance_; }
    void maxAllowablePenetrationDistance(const Setting& value) { maxAllowablePenetrationDistance_ = value; }

    const Setting& maxPenetrationSurfaceOffset() const { return maxPenetrationSurfaceOffset_; }
    void maxPenetrationSurfaceOffset(const Setting& value) { maxPenetrationSurfaceOffset_ = value; }

    const Setting& thermalConductance() const { return thermalConductance_; }
    void thermalConductance(const Setting& value) { thermalConductance_ = value; }

    const Setting& maxAllowableAdjustmentRatio() const { return maxAllowableAdjustmentRatio_; }
    void maxAllowableAdjustmentRatio(const Setting& value) { maxAllowableAdjustmentRatio_ = value; }

    // Kept as given, even when it lies outside 0 to 1.
    const Setting& fractionOfMaxAllowablePenetration() const { return fractionOfMaxAllowablePenetration_; }
    void fractionOfMaxAllowablePenetration(const Setting& value) { fractionOfMaxAllowablePenetration_ = value; }

    const Setting& maxAllowableSlip() const { return maxAllowableSlip_; }
    void maxAllowableSlip(const Setting& value) { maxAllowableSlip_ = value; }

private:
    EContactType contactType_ = EContactType::Bonded;
    bool isSymmetric_ = true;
    bool useMaxActivationDistance_ = true;
    // This and the settings below start empty. A contact given only a friction of 0.2 therefore
    // leaves the other twelve without a value.
    Setting coefficientOfStaticFriction_;
    Setting frictionalStiffness_;
    Setting activationDistance_;
    Setting capTolerance_;
    Setting stiffnessScalingFactor_;
    Setting maxRadialActivationDistance_;
    Setting maxNormalActivationDistance_;
    Setting maxAllowablePenetrationDistance_;
    Setting maxPenetrationSurfaceOffset_;
    Setting thermalConductance_;
    Setting maxAllowableAdjustmentRatio_;
    Setting fractionOfMaxAllowablePenetration_;
    Setting maxAllowableSlip_;
};

}  // namespace Ap::Vdm
