/*
 * Builds each solver unit from simple units as a quotient of two lists of factors. Every getter
 * keeps its unit in a function-local static, which the first call builds and later calls return,
 * so callers may hold on to the reference. Getters with equal factors still return separate
 * objects, so units should not be told apart by address.
 */
#include <VandoralDataModel/Writer/SolverUnits.h>

#include <initializer_list>

namespace Ap::Vdm::SolverUnits {
namespace {

using namespace Pl::Units;

const SimpleUnit* metre() { return UnitMeter::get(1.0); }
const SimpleUnit* second() { return UnitSecond::get(1.0); }
// Mass is based on the gram, so the kilogram is a gram scaled by 1000.
const SimpleUnit* kilogram() { return UnitGram::get(1000.0); }
const SimpleUnit* newton() { return UnitNewton::get(1.0); }
const SimpleUnit* pascal() { return UnitPascal::get(1.0); }
const SimpleUnit* watt() { return UnitWatt::get(1.0); }
const SimpleUnit* joule() { return UnitJoule::get(1.0); }
const SimpleUnit* radian() { return UnitRadian::get(); }
const SimpleUnit* celsius() { return UnitCelsius::get(); }

using Factors = std::initializer_list<const SimpleUnit*>;

// A factor that is listed n times counts as its nth power: one metre over two seconds gives m/s².
// Either list may be empty.
ComplexUnit unitOf(Factors numerator, Factors denominator = {}) {
    ComplexUnit unit;
    for (const SimpleUnit* factor : numerator) unit.addToNumerator(factor);
    for (const SimpleUnit* factor : denominator) unit.addToDenominator(factor);
    return unit;
}

}  // namespace

const ComplexUnit& getSolverUnitForAcceleration() {
    static const ComplexUnit unit = unitOf({metre()}, {second(), second()});
    return unit;
}

// With no numerator this is a pure reciprocal. A coefficient of 0.00001 lengthens a 1 m bar by
// 0.001 m when it warms by 100 °C.
const ComplexUnit& getSolverUnitForAlpha() {
    static const ComplexUnit unit = unitOf({}, {celsius()});
    return unit;
}

const ComplexUnit& getSolverUnitForAngle() {
    static const ComplexUnit unit = unitOf({radian()});
    return unit;
}

const ComplexUnit& getSolverUnitForAngularAcceleration() {
    static const ComplexUnit unit = unitOf({radian()}, {second(), second()});
    return unit;
}

// The radian is kept as a factor of its own, so values are not in turns: one turn per second is
// about 6.283.
const ComplexUnit& getSolverUnitForAngularVelocity() {
    static const ComplexUnit unit = unitOf({radian()}, {second()});
    return unit;
}

const ComplexUnit& getSolverUnitForConvection() {
    static const ComplexUnit unit = unitOf({watt()}, {metre(), metre(), celsius()});
    return unit;
}

const ComplexUnit& getSolverUnitForDensity() {
    static const ComplexUnit unit = unitOf({kilogram()}, {metre(), metre(), metre()});
    return unit;
}

// The factor is the watt, not the joule, so values are rates: 1000 W spread over 2 m² is 500.
const ComplexUnit& getSolverUnitForEnergyPerArea() {
    static const ComplexUnit unit = unitOf({watt()}, {metre(), metre()});
    return unit;
}

// Also a rate: 100 W along 4 m is 25.
const ComplexUnit& getSolverUnitForEnergyPerLength() {
    static const ComplexUnit unit = unitOf({watt()}, {metre()});
    return unit;
}

const ComplexUnit& getSolverUnitForEnergyRate() {
    static const ComplexUnit unit = unitOf({watt()});
    return unit;
}

const ComplexUnit& getSolverUnitForForce() {
    static const ComplexUnit unit = unitOf({newton()});
    return unit;
}

// The same quantity as the convection unit, with the factors of the denominator in another order.
// 200 W through 0.5 m² at a difference of 10 °C is 40.
const ComplexUnit& getSolverUnitForHeatConductance() {
    static const ComplexUnit unit = unitOf({watt()}, {celsius(), metre(), metre()});
    return unit;
}

const ComplexUnit& getSolverUnitForHeatGeneration() {
    static const ComplexUnit unit = unitOf({watt()}, {metre(), metre(), metre()});
    return unit;
}

const ComplexUnit& getSolverUnitForLength() {
    static const ComplexUnit unit = unitOf({metre()});
    return unit;
}

const ComplexUnit& getSolverUnitForMass() {
    static const ComplexUnit unit = unitOf({kilogram()});
    return unit;
}

const ComplexUnit& getSolverUnitForMeshRefinementSize() {
    static const ComplexUnit unit = unitOf({metre()});
    return unit;
}

// Both factors belong in the numerator: 10 N at an arm of 0.5 m is 5. The joule has the same
// dimension but is not used here.
const ComplexUnit& getSolverUnitForMoment() {
    static const ComplexUnit unit = unitOf({newton(), metre()});
    return unit;
}

const ComplexUnit& getSolverUnitForPressure() {
    static const ComplexUnit unit = unitOf({pascal()});
    return unit;
}

// Heating 2 kg by 5 °C with 9000 J means a value of 900.
const ComplexUnit& getSolverUnitForSpecificHeat() {
    static const ComplexUnit unit = unitOf({joule()}, {kilogram(), celsius()});
    return unit;
}

const ComplexUnit& getSolverUnitForTemperature() {
    static const ComplexUnit unit = unitOf({celsius()});
    return unit;
}

const ComplexUnit& getSolverUnitForThermalConductivity() {
    static const ComplexUnit unit = unitOf({watt()}, {metre(), celsius()});
    return unit;
}

const ComplexUnit& getSolverUnitForTime() {
    static const ComplexUnit unit = unitOf({second()});
    return unit;
}

// Both lists are empty, so the unit has no factors at all.
const ComplexUnit& getSolverUnitForUnitless() {
    static const ComplexUnit unit = unitOf({});
    return unit;
}

const ComplexUnit& getSolverUnitForVelocity() {
    static const ComplexUnit unit = unitOf({metre()}, {second()});
    return unit;
}

// Equal to the pascal second, since 1 Pa is 1 kg/(m·s²).
const ComplexUnit& getSolverUnitForViscosity() {
    static const ComplexUnit unit = unitOf({kilogram()}, {metre(), second()});
    return unit;
}

const ComplexUnit& getSolverUnitForVolume() {
    static const ComplexUnit unit = unitOf({metre(), metre(), metre()});
    return unit;
}

// One litre per second is 0.001 in this unit.
const ComplexUnit& getSolverUnitForVolumetricFlowRate() {
    static const ComplexUnit unit = unitOf({metre(), metre(), metre()}, {second()});
    return unit;
}

// The getters for strengths and moduli in the header all return this object, so a change here
// reaches every one of them, but not the pressure unit.
const ComplexUnit& getPascal() {
    static const ComplexUnit unit = unitOf({pascal()});
    return unit;
}

}  // namespace Ap::Vdm::SolverUnits
