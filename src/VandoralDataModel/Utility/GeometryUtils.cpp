/*
 * Turns a tracked entity and a pair of surface parameters into a point and a normal in the
 * assembly's space. The path of each match is resolved to a kernel face through its leaf body and
 * qualifier, the face is evaluated in the body's own space, and the path's occurrence transform is
 * applied last.
 */
#include <VandoralDataModel/Utility/GeometryUtils.h>

#include <host/Design/Body.h>
#include <host/Design/OccurrencePath.h>

namespace Ap::Vdm::GeometryUtils {
namespace {

const FACE* faceFromPath(const Pl::ObjectPath& path) {
    // The client type is tested before the lookup, so the path of an edge gives null without being
    // resolved.
    const unsigned int type = path.leafClientType();
    return type == Pl::ClientType::Face || type == Pl::ClientType::Surface ? entityFromPath(path).ptrAsFace() : nullptr;
}

}  // namespace

Pl::GKMInterface::SafeEntityPtr entityFromPath(const Pl::ObjectPath& path) {
    const auto* body = Pl::queryInterface<Pl::BREP::Body>(path.leaf());
    return body != nullptr ? body->entityOfId(path.leafQualifier()) : Pl::GKMInterface::SafeEntityPtr();
}

std::optional<LocationAndNormal> findLocationAndNormal(Pl::EntityTracking::TrackedEntity* entity, double u, double v) {
    Pl::EntityTracking::TrackingMatches matches;
    if (entity != nullptr) entity->match(matches);
    for (std::size_t i = 0; i < matches.matches(); ++i) {
        const Pl::ObjectPath& path = matches[i].objectPath();
        const FACE* face = faceFromPath(path);
        if (face == nullptr) continue;

        // The Z axis set here is what remains if no normal is written; it is then transformed like
        // any other normal, so in a rotated occurrence it need not be the assembly's Z.
        LocationAndNormal found{Pl::GKMInterface::evalPointOnFace(face, u, v), VxGeVector3d::kZAxis};
        Pl::GKMInterface::getFaceNormal(face, found.location, found.normal);
        const VxGeMatrix3d intoAssembly = Pl::Comp::BaseOccurrencePath(path).transform();
        found.location.transformBy(intoAssembly);
        found.normal.transformBy(intoAssembly);
        return found;
    }
    return std::nullopt;
}

}  // namespace Ap::Vdm::GeometryUtils
