#pragma once

// The codes by which the host states its choices for a study.

#include <DataModel/Schema/Constraints.h>

#include <cstdint>

namespace Ap::Vdm {

/// The role of a body in a generative design. Any other value means `Seed`.
enum class EGeometryType : std::int32_t { Seed = 1, KeepIn = 2, KeepOut = 3 };

/// The role of a face in the design of a flow path. Any other value means `Preserve`.
enum class EGeometryFluidType : std::int32_t { Inlet = 1, Outlet = 2, Preserve = 3 };

/// What a constraint does to one degree of freedom. Any other value means `Undefined`.
enum class EDOFType : std::int32_t { Undefined = 0, Fixed = 1, Release = 2 };

/// Any other value means `Global`.
enum class ECoordsysType : std::int32_t { Global = 0, Local = 1, LocalCylindrical = 2 };

/// Stored unchecked.
using EConstraintType = VandoralDataModel::ConstraintType::Value;

struct StudyManufacturingMethods {
    /// The ways in which a material can be worked. Any other value is passed over.
    enum EStudyManufacturingMethods : std::int32_t {
        Unrestricted = 0,
        Additive = 1,
        Milling = 2,
        Cutting = 3,
        Frame = 4,
        DieCasting = 5,
    };
};

/// `FourAxis` is not supported, nor is any other value.
enum class EMillingType : std::int32_t { TwoPointFiveAxis = 0, ThreeAxis = 1, FourAxis = 2, FiveAxis = 3 };

/// The axis along which a part is cut. Any other value means none.
enum class ECuttingOrientationType : std::int32_t { X = 0, Y = 1, Z = 2 };

/// How the thickness of a casting is limited. Any other value means `Automatic`.
enum class EMaximumThicknessScheme : std::int32_t {
    Off = 0,
    Automatic = 1,
    SensitivityFiltering = 2,
    CalculatedThickness = 3,
    SignedDistance = 4,
};

/// How the draft of a casting is ensured. Any other value means `Automatic`.
enum class EDraftScheme : std::int32_t { Off = 0, Automatic = 1, UndercutDepth = 2, UndercutLength = 3 };

}  // namespace Ap::Vdm
