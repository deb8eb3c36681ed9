#pragma once

#include <host/Units/Units.h>

/// The units in which a project holds its values: SI, with the degree Celsius. Each getter gives the same object on
/// every call.
namespace Ap::Vdm::SolverUnits {

using Pl::Units::ComplexUnit;

/// From the host's internal units into `unit`: the direction of an export.
inline double convertDbValueToValueInGivenUnits(double value, const ComplexUnit& unit) {
    return unit.toThisUnit(value);
}

/// From `unit` into the host's internal units.
inline double convertValueToDbValueInGivenUnits(double value, const ComplexUnit& unit) {
    return unit.toInternal(value);
}

const ComplexUnit& getSolverUnitForAcceleration();         ///< m/s²
const ComplexUnit& getSolverUnitForAlpha();                ///< 1/°C, for thermal expansion
const ComplexUnit& getSolverUnitForAngle();                ///< rad
const ComplexUnit& getSolverUnitForAngularAcceleration();  ///< rad/s²
const ComplexUnit& getSolverUnitForAngularVelocity();      ///< rad/s
const ComplexUnit& getSolverUnitForConvection();           ///< W/(m²·°C)
const ComplexUnit& getSolverUnitForDensity();              ///< kg/m³
const ComplexUnit& getSolverUnitForEnergyPerArea();        ///< W/m²
const ComplexUnit& getSolverUnitForEnergyPerLength();      ///< W/m
const ComplexUnit& getSolverUnitForEnergyRate();           ///< W
const ComplexUnit& getSolverUnitForForce();                ///< N
const ComplexUnit& getSolverUnitForHeatConductance();      ///< W/(°C·m²)
const ComplexUnit& getSolverUnitForHeatGeneration();       ///< W/m³
const ComplexUnit& getSolverUnitForLength();               ///< m
const ComplexUnit& getSolverUnitForMass();                 ///< kg
const ComplexUnit& getSolverUnitForMeshRefinementSize();   ///< m
const ComplexUnit& getSolverUnitForMoment();               ///< N·m
const ComplexUnit& getSolverUnitForPressure();             ///< Pa
const ComplexUnit& getSolverUnitForSpecificHeat();         ///< J/(kg·°C)
const ComplexUnit& getSolverUnitForTemperature();          ///< °C
const ComplexUnit& getSolverUnitForThermalConductivity();  ///< W/(m·°C)
const ComplexUnit& getSolverUnitForTime();                 ///< s
const ComplexUnit& getSolverUnitForUnitless();             ///< a plain number
const ComplexUnit& getSolverUnitForVelocity();             ///< m/s
const ComplexUnit& getSolverUnitForViscosity();            ///< kg/(m·s)
const ComplexUnit& getSolverUnitForVolume();               ///< m³
const ComplexUnit& getSolverUnitForVolumetricFlowRate();   ///< m³/s

/// The unit of a material's strengths and moduli.
const ComplexUnit& getPascal();

inline const ComplexUnit& getSolverUnitForCompressiveStrength() { return getPascal(); }
inline const ComplexUnit& getSolverUnitForCompressiveYieldStrength() { return getPascal(); }
inline const ComplexUnit& getSolverUnitForCyclicHardeningCoefficient() { return getPascal(); }
inline const ComplexUnit& getSolverUnitForEnduranceLimit() { return getPascal(); }
inline const ComplexUnit& getSolverUnitForShearModulus() { return getPascal(); }
inline const ComplexUnit& getSolverUnitForStrengthCoeff() { return getPascal(); }
inline const ComplexUnit& getSolverUnitForTangentModulus() { return getPascal(); }
inline const ComplexUnit& getSolverUnitForUltimateTensileStrength() { return getPascal(); }
inline const ComplexUnit& getSolverUnitForYieldStrength() { return getPascal(); }
inline const ComplexUnit& getSolverUnitForYieldStress() { return getPascal(); }
inline const ComplexUnit& getSolverUnitForYoungsModulus() { return getPascal(); }

inline const ComplexUnit& getSolverUnitForFrictionAngle() { return getSolverUnitForAngle(); }
inline const ComplexUnit& getSolverUnitForHarmonicPhase() { return getSolverUnitForAngle(); }

}  // namespace Ap::Vdm::SolverUnits
