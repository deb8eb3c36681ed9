/*
 * Answers questions about the structure and geometry of a body without changing its shape.
 * Structural queries explore the Open CASCADE shape or the model's lists, and hand out the model's
 * own entities, which last no longer than the body. Geometric queries work on the shape in the
 * entity's record, mostly within attempt, so that a kernel exception becomes a failure result.
 */
#include <host/Kernel/Model.h>

#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepGProp_Face.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Cylinder.hxx>

#include <limits>

namespace Pl::GKMInterface {
namespace {

// `member` picks the list. The entities come out in list order, which is also how a kernel file
// numbers them.
template <class Kind>
bool listOf(BODY* body, EntityList<Kind> Model::*member, std::vector<Kind*>& out) {
    out.clear();
    if (body == nullptr) return false;
    EntityList<Kind>& list = modelOf(*body).*member;
    out.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) out.push_back(&list[i]);
    return true;
}

const TopoDS_Face& shapeOf(const FACE& face) { return TopoDS::Face(face.record().shape); }
const TopoDS_Edge& shapeOf(const EDGE& edge) { return TopoDS::Edge(edge.record().shape); }

VxGePoint3d fromKernel(const gp_Pnt& point) { return {point.X(), point.Y(), point.Z()}; }
VxGeVector3d fromKernel(const gp_Dir& direction) { return {direction.X(), direction.Y(), direction.Z()}; }

// The explorer skips all that lies inside a `container`, so it has a face to show only if one lies
// outside.
bool hasFaceOutside(const BODY& body, TopAbs_ShapeEnum container) {
    return TopExp_Explorer(body.record().shape, TopAbs_FACE, container).More();
}

bool hasFaces(const BODY* body) { return body != nullptr && modelOf(*body).faces.size() > 0; }

}  // namespace

bool getLumpsFromBody(BODY* body, std::vector<LUMP*>& lumps) { return listOf(body, &Model::lumps, lumps); }

bool getFacesFromBody(BODY* body, std::vector<FACE*>& faces) { return listOf(body, &Model::faces, faces); }

bool getEdgesFromBody(BODY* body, std::vector<EDGE*>& edges) { return listOf(body, &Model::edges, edges); }

bool getVerticesFromBody(BODY* body, std::vector<VERTEX*>& vertices) {
    return listOf(body, &Model::vertices, vertices);
}

bool getEdgesFromFace(const FACE* face, std::vector<EDGE*>& edges) {
    edges.clear();
    if (face == nullptr) return false;
    TopTools_IndexedMapOfShape boundary;
    TopExp::MapShapes(shapeOf(*face), TopAbs_EDGE, boundary);
    // The map counts from 1 and holds an edge once, even a seam that the boundary runs along
    // twice.
    for (int i = 1; i <= boundary.Extent(); ++i) edges.push_back(modelOf(*face).edges.find(boundary(i)));
    return true;
}

bool getEdgesFromVertex(const VERTEX* vertex, std::vector<EDGE*>& edges) {
    edges.clear();
    if (vertex == nullptr) return false;
    edges = modelOf(*vertex).edgesAt(*vertex);
    return true;
}

std::size_t countEdgesInBody(const BODY* body) { return body != nullptr ? modelOf(*body).edges.size() : 0; }

// Start and end follow the edge's curve, since FirstVertex and LastVertex disregard the edge's
// orientation by default. On a closed edge both give the same entity.
VERTEX* getEdgeStartVertex(const EDGE* edge) {
    return edge != nullptr ? modelOf(*edge).vertices.find(TopExp::FirstVertex(shapeOf(*edge))) : nullptr;
}

VERTEX* getEdgeEndVertex(const EDGE* edge) {
    return edge != nullptr ? modelOf(*edge).vertices.find(TopExp::LastVertex(shapeOf(*edge))) : nullptr;
}

bool isSolidBody(const BODY* body) { return hasFaces(body) && !hasFaceOutside(*body, TopAbs_SOLID); }

bool isClosedBody(const BODY* body) {
    // A body without faces is refused here, as the loop below would pass one that has no shells.
    if (!hasFaces(body) || hasFaceOutside(*body, TopAbs_SHELL)) return false;
    for (TopExp_Explorer shell(body->record().shape, TopAbs_SHELL); shell.More(); shell.Next()) {
        if (!BRep_Tool::IsClosed(shell.Current())) return false;
    }
    return true;
}

bool isFaceDoubleSided(const FACE* face) {
    if (face == nullptr) return false;
    for (TopExp_Explorer free(modelOf(*face).shape(), TopAbs_FACE, TopAbs_SOLID); free.More(); free.Next()) {
        // IsSame disregards orientation, so the face matches whichever way round it is met.
        if (free.Current().IsSame(shapeOf(*face))) return true;
    }
    return false;
}

VxGePoint3d getPosFromVertex(const VERTEX* vertex) {
    if (vertex == nullptr) return VxGePoint3d::kOrigin;
    return fromKernel(BRep_Tool::Pnt(TopoDS::Vertex(vertex->record().shape)));
}

bool isFaceCylindrical(const FACE* face) {
    constexpr bool kFindBounds = false;
    return face != nullptr &&
           attempt([&] { return BRepAdaptor_Surface(shapeOf(*face), kFindBounds).GetType() == GeomAbs_Cylinder; });
}

bool getCylinderInfo(const FACE* face, double& radius, VxGePoint3d& axisPoint, VxGeVector3d& axisVector, bool& convex) {
    const auto measure = [&] {
        const BRepAdaptor_Surface surface(shapeOf(*face));
        const gp_Cylinder cylinder = surface.Cylinder();
        const VxGeVector3d direction = fromKernel(cylinder.Axis().Direction());
        radius = cylinder.Radius();
        // V on a cylinder is the distance along its axis. With the location at the origin, the
        // axis along z and V from 2 to 7, the point is (0, 0, 2) and the vector (0, 0, 5).
        axisPoint = fromKernel(cylinder.Location()) + direction * surface.FirstVParameter();
        axisVector = direction * (surface.LastVParameter() - surface.FirstVParameter());
        // The natural normal of a right-handed cylinder points away from the axis, and a reversed
        // face turns it round. Right-handed and forward is convex, right-handed and reversed is a
        // hole, left-handed and reversed is convex again.
        convex = cylinder.Direct() == (shapeOf(*face).Orientation() == TopAbs_FORWARD);
        return true;
    };
    return isFaceCylindrical(face) && attempt(measure);
}

// `u` and `v` are parameters of the underlying surface and are not checked against the face's
// boundary.
VxGePoint3d evalPointOnFace(const FACE* face, double u, double v) {
    VxGePoint3d point;
    const auto evaluate = [&] {
        point = fromKernel(BRepAdaptor_Surface(shapeOf(*face)).Value(u, v));
        return true;
    };
    return face != nullptr && attempt(evaluate) ? point : VxGePoint3d::kOrigin;
}

bool getFaceNormal(const FACE* face, const VxGePoint3d& point, VxGeVector3d& normal) {
    const auto evaluate = [&] {
        double u = 0.0;
        double v = 0.0;
        // The projection is onto the whole surface, so a point beyond the face's edges gets a
        // normal too.
        GeomAPI_ProjectPointOnSurf(toKernel(point), BRep_Tool::Surface(shapeOf(*face))).LowerDistanceParameters(u, v);
        gp_Pnt onFace;
        gp_Vec outwards;
        BRepGProp_Face(shapeOf(*face)).Normal(u, v, onFace, outwards);
        // gp_Dir throws on a zero vector, as at the apex of a cone; the result is then false and
        // `normal` stays as it was.
        normal = fromKernel(gp_Dir(outwards));
        return true;
    };
    return face != nullptr && attempt(evaluate);
}

double distanceToEntity(const ENTITY* entity, const VxGePoint3d& point) {
    double distance = 0.0;
    const auto measure = [&] {
        distance =
            BRepExtrema_DistShapeShape(BRepBuilderAPI_MakeVertex(toKernel(point)).Shape(), entity->record().shape)
                .Value();
        return true;
    };
    // Infinity keeps an entity that cannot be measured from being taken for the nearest.
    return entity != nullptr && attempt(measure) ? distance : std::numeric_limits<double>::infinity();
}

}  // namespace Pl::GKMInterface
