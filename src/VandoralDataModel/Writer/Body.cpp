#include <VandoralDataModel/Writer/Body.h>

#include <VandoralDataModel/Writer/SolverUnits.h>

#include <algorithm>

namespace Ap::Vdm {

namespace Kernel = Pl::GKMInterface;

bool Body::build(BODY* body, const BodyInfo& info, const Pl::Units::ComplexUnit& lengthUnit, bool withCylinders) {
    std::vector<FACE*> faces;
    if (!Kernel::getFacesFromBody(body, faces)) return false;
    storeBodyInformation(body, info);
    if (withCylinders) cylinderIdealization(faces, lengthUnit, info);
    return true;
}

bool Body::faceCylinderInfo(const Pl::ObjectPath& path, double* axisStart, double* axisEnd, double& radius) const {
    const auto found = cylinders_.find(path);
    if (found == cylinders_.end()) return false;
    const Cylinder& cylinder = found->second;
    std::copy(cylinder.axisStart.begin(), cylinder.axisStart.end(), axisStart);
    std::copy(cylinder.axisEnd.begin(), cylinder.axisEnd.end(), axisEnd);
    radius = cylinder.radius;
    return true;
}

int Body::lookup(const IdsByPath& entities, const Pl::ObjectPath& path, IDType type) {
    const auto found = entities.find(path);
    return found != entities.end() ? found->second.of(type) : NOENTITY;
}

void Body::rank(const BodyInfo::EntityMap& numbered, IdsByPath& entities) {
    int ordinal = 0;
    for (const auto& [number, path] : numbered) entities.try_emplace(path, Ids{number, ordinal++});
}

void Body::storeBodyInformation(BODY* body, const BodyInfo& info) {
    path_ = info.objectPath();
    Kernel::getPidIndex(body, ids_.number);
    rank(info.facesMap(), faces_);
    rank(info.edgesMap(), edges_);
    rank(info.verticesMap(), vertices_);
}

void Body::cylinderIdealization(const std::vector<FACE*>& faces, const Pl::Units::ComplexUnit& lengthUnit,
                                const BodyInfo& info) {
    for (FACE* face : faces) {
        CylinderInfoWithConvex cylinder;
        auto& [radius, point, axis, convex] = cylinder;
        if (!Kernel::isFaceCylindrical(face) || !Kernel::getCylinderInfo(face, radius, point, axis, convex)) continue;
        for (double* length : {&radius, &point.x, &point.y, &point.z, &axis.x, &axis.y, &axis.z}) {
            *length = SolverUnits::convertDbValueToValueInGivenUnits(*length, lengthUnit);
        }
        addFaceCylinderInfo(face, info, cylinder);
    }
}

void Body::addFaceCylinderInfo(FACE* face, const BodyInfo& info, const CylinderInfoWithConvex& cylinder) {
    int number = 0;
    if (!Kernel::getPidIndex(face, number)) return;
    const auto numbered = info.facesMap().find(number);
    if (numbered == info.facesMap().end()) return;

    const VxGePoint3d& start = cylinder.axisPoint;
    const VxGePoint3d end = start + cylinder.axisVector;
    cylinders_.try_emplace(numbered->second,
                           Cylinder{{start.x, start.y, start.z}, {end.x, end.y, end.z}, cylinder.radius});
}

}  // namespace Ap::Vdm
