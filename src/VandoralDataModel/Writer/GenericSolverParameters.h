#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Ap::Vdm {

/// Each setting that holds a value becomes one parameter of a generic solver, unconverted.
struct GenericSolverParameters {
    std::optional<std::uint32_t> sectionType{};                   ///< A `SectionType`.
    std::optional<std::uint32_t> injectionMoldingAnalysisType{};  ///< An `InjectionMoldingAnalysisType`.
    std::optional<std::uint32_t> cfdAnalysisType{};               ///< A `CFDAnalysisType`.
    std::optional<std::uint32_t> hivernSolverType{};              ///< A `SolverHivernOptimizationMethodType`.
    std::optional<std::uint32_t> resolutionType{};                ///< A `ResolutionType`, for `resolution`.
    std::optional<double> resolution{};
    std::optional<double> environmentTemperature{};
    std::optional<double> maximumElementLength{};
    std::optional<bool> generateMultipleOutcomes{};
    std::optional<bool> inertialRelief{};
    std::optional<std::int32_t> numberOfIterations{};
    std::optional<std::vector<double>> outerDiametersPreferred{};
    std::optional<std::vector<double>> outerDiametersAll{};
    std::optional<std::string> materialId{};  ///< The text of an id.
    std::optional<bool> materialReductionOnly{};
};

}  // namespace Ap::Vdm
