// Whether two bodies are one geometry. Entities are compared by position, as references name them, so a body whose
// entities are listed in another order differs even where its shape is the same.

#include <host/Kernel/Model.h>

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <TopExp.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Vertex.hxx>

#include <algorithm>
#include <optional>

namespace Pl::GKMInterface {
namespace {

// An approximation may have widened the tolerance of one side.
template <class Shape>
double toleranceOf(const Shape& shape, const Shape& other) {
    return std::max(BRep_Tool::Tolerance(shape), BRep_Tool::Tolerance(other));
}

template <class Kind>
std::optional<std::size_t> positionOf(EntityList<Kind>& list, const TopoDS_Shape& shape) {
    const Kind* entity = list.find(shape);
    return entity != nullptr ? std::optional(list.indexOf(*entity)) : std::nullopt;
}

bool isSameVertex(const TopoDS_Vertex& vertex, const TopoDS_Vertex& other) {
    return BRep_Tool::Pnt(vertex).Distance(BRep_Tool::Pnt(other)) <= toleranceOf(vertex, other);
}

// Its middle tells a line from an arc between the same ends, whatever the curves' parameters.
gp_Pnt middleOf(const TopoDS_Edge& edge) {
    const BRepAdaptor_Curve curve(edge);
    return curve.Value((curve.FirstParameter() + curve.LastParameter()) / 2);
}

bool liesOn(const gp_Pnt& point, const TopoDS_Edge& edge, double tolerance) {
    double first = 0.0;
    double last = 0.0;
    const Handle(Geom_Curve) curve = BRep_Tool::Curve(edge, first, last);
    if (curve.IsNull()) return false;
    const GeomAPI_ProjectPointOnCurve projection(point, curve, first, last);
    return projection.NbPoints() > 0 && projection.LowerDistance() <= tolerance;
}

bool isSameEdge(Model& model, const TopoDS_Edge& edge, Model& otherModel, const TopoDS_Edge& other) {
    const auto endsOf = [](Model& owner, const TopoDS_Edge& shape) {
        return std::pair(positionOf(owner.vertices, TopExp::FirstVertex(shape)),
                         positionOf(owner.vertices, TopExp::LastVertex(shape)));
    };
    const auto ends = endsOf(model, edge);
    if (!ends.first || !ends.second || ends != endsOf(otherModel, other)) return false;
    if (BRep_Tool::Degenerated(edge) || BRep_Tool::Degenerated(other)) {
        return BRep_Tool::Degenerated(edge) == BRep_Tool::Degenerated(other);
    }
    const double tolerance = toleranceOf(edge, other);
    return liesOn(middleOf(edge), other, tolerance) && liesOn(middleOf(other), edge, tolerance);
}

gp_Pnt middleOf(const TopoDS_Face& face) {
    double uFirst = 0.0;
    double uLast = 0.0;
    double vFirst = 0.0;
    double vLast = 0.0;
    BRepTools::UVBounds(face, uFirst, uLast, vFirst, vLast);
    return BRepAdaptor_Surface(face).Value((uFirst + uLast) / 2, (vFirst + vLast) / 2);
}

bool liesOn(const gp_Pnt& point, const TopoDS_Face& face, double tolerance) {
    const GeomAPI_ProjectPointOnSurf projection(point, BRep_Tool::Surface(face));
    return projection.NbPoints() > 0 && projection.LowerDistance() <= tolerance;
}

// The edges say where the face ends, and a point of each surface that the surfaces are one.
bool isSameFace(Model& model, const TopoDS_Face& face, Model& otherModel, const TopoDS_Face& other) {
    const auto boundaryOf = [](Model& owner, const TopoDS_Face& shape) {
        TopTools_IndexedMapOfShape edges;
        TopExp::MapShapes(shape, TopAbs_EDGE, edges);
        std::vector<std::optional<std::size_t>> positions;
        for (int i = 1; i <= edges.Extent(); ++i) positions.push_back(positionOf(owner.edges, edges(i)));
        return positions;
    };
    if (face.Orientation() != other.Orientation() || boundaryOf(model, face) != boundaryOf(otherModel, other)) {
        return false;
    }
    const double tolerance = toleranceOf(face, other);
    return liesOn(middleOf(face), other, tolerance) && liesOn(middleOf(other), face, tolerance);
}

template <class Kind, class Compare>
bool isSameList(EntityList<Kind> Model::*member, Model& model, Model& other, Compare isSame) {
    const EntityList<Kind>& list = model.*member;
    const EntityList<Kind>& otherList = other.*member;
    if (list.size() != otherList.size()) return false;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!isSame(list[i].record().shape, otherList[i].record().shape)) return false;
    }
    return true;
}

}  // namespace

bool isSameGeometry(const BODY* body, const BODY* other) {
    const auto compare = [&] {
        Model& model = modelOf(*body);
        Model& otherModel = modelOf(*other);
        return model.lumps.size() == otherModel.lumps.size() &&
               isSameList(&Model::vertices, model, otherModel,
                          [](const TopoDS_Shape& vertex, const TopoDS_Shape& otherVertex) {
                              return isSameVertex(TopoDS::Vertex(vertex), TopoDS::Vertex(otherVertex));
                          }) &&
               isSameList(&Model::edges, model, otherModel,
                          [&](const TopoDS_Shape& edge, const TopoDS_Shape& otherEdge) {
                              return isSameEdge(model, TopoDS::Edge(edge), otherModel, TopoDS::Edge(otherEdge));
                          }) &&
               isSameList(&Model::faces, model, otherModel,
                          [&](const TopoDS_Shape& face, const TopoDS_Shape& otherFace) {
                              return isSameFace(model, TopoDS::Face(face), otherModel, TopoDS::Face(otherFace));
                          });
    };
    return body != nullptr && other != nullptr && attempt(compare);
}

}  // namespace Pl::GKMInterface
