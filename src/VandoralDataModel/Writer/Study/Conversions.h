#pragma once

// From the host's values to the model's.

#include <DataModel/Containers/VandoralObjectsArray.h>
#include <DataModel/Schema/GeometricValues.h>
#include <VandoralDataModel/Writer/SolverUnits.h>
#include <host/Geometry/Geometry.h>

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace Ap::Vdm {

inline constexpr double kNotGiven = std::numeric_limits<double>::quiet_NaN();

/// The unit of the temperatures of loads and settings, which is not the solver's own unit of temperature.
inline const Pl::Units::ComplexUnit& kelvin() {
    static const Pl::Units::ComplexUnit unit(Pl::Units::UnitKelvin::get(1.0));
    return unit;
}

inline double converted(double value, const Pl::Units::ComplexUnit& unit) {
    return SolverUnits::convertDbValueToValueInGivenUnits(value, unit);
}

inline double inMetres(double length) { return converted(length, SolverUnits::getSolverUnitForLength()); }
inline double inKelvin(double temperature) { return converted(temperature, kelvin()); }

inline VandoralDataModel::Vector3d asGiven(const VxGeVector3d& vector) {
    return VandoralDataModel::Vector3d(vector.x, vector.y, vector.z);
}

inline VandoralDataModel::Vector3d converted(const VxGeVector3d& vector, const Pl::Units::ComplexUnit& unit) {
    return asGiven({converted(vector.x, unit), converted(vector.y, unit), converted(vector.z, unit)});
}

inline VandoralDataModel::Vector3d inMetres(const VxGeVector3d& vector) {
    return converted(vector, SolverUnits::getSolverUnitForLength());
}

inline VandoralDataModel::Point3d inMetres(const VxGePoint3d& point) {
    return VandoralDataModel::Point3d(inMetres(point.x), inMetres(point.y), inMetres(point.z));
}

/// Appends the rows, each column converted into its own unit.
inline void appendRows(VandoralDataModel::VandoralObjectsArray<VandoralDataModel::PairFloat64>& sequence,
                       const std::vector<std::pair<double, double>>& rows,
                       const Pl::Units::ComplexUnit& firstUnit = SolverUnits::getSolverUnitForUnitless(),
                       const Pl::Units::ComplexUnit& secondUnit = SolverUnits::getSolverUnitForUnitless()) {
    for (const auto& [first, second] : rows) {
        VandoralDataModel::PairFloat64 pair;
        pair.setFirst(converted(first, firstUnit));
        pair.setSecond(converted(second, secondUnit));
        sequence.addCopy(pair);
    }
}

/// Rounds towards zero. What lies beyond the type gives its nearest value, and not-a-number gives 0.
template <std::integral Integer>
Integer truncated(double value) {
    using Limits = std::numeric_limits<Integer>;
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(Limits::min())) return Limits::min();
    if (value >= static_cast<double>(Limits::max())) return Limits::max();
    return static_cast<Integer>(value);
}

/// The value of a model enumeration that has the number of the host's code, if that lies from `first` to `last`.
template <class Value, class Code>
std::optional<Value> sameNumber(Code code, Value first, Value last) {
    const auto value = static_cast<Value>(code);
    return value >= first && value <= last ? std::optional(value) : std::nullopt;
}

}  // namespace Ap::Vdm
