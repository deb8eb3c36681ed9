#pragma once

#include <host/Design/EntityTracking.h>
#include <host/Geometry/Geometry.h>
#include <host/Kernel/GKMInterface.h>

#include <optional>

namespace Ap::Vdm::GeometryUtils {

/// In the assembly's space and the host's units.
struct LocationAndNormal {
    VxGePoint3d location;
    VxGeVector3d normal;
};

/// The point at the surface parameters of the first face that the tracked entity matches, and the face's normal
/// there; where it has none, the body's Z axis. Empty when no match is a face.
std::optional<LocationAndNormal> findLocationAndNormal(Pl::EntityTracking::TrackedEntity* entity, double u, double v);

/// The face or edge of the host's own body that the path's qualifier names; null when there is none.
Pl::GKMInterface::SafeEntityPtr entityFromPath(const Pl::ObjectPath& path);

}  // namespace Ap::Vdm::GeometryUtils
