#include <host/Kernel/Model.h>

#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_NurbsConvert.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepLib.hxx>
#include <BRep_Tool.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Iterator.hxx>
#include <gp_Trsf.hxx>

namespace Pl::GKMInterface {
namespace {

constexpr int kMajorVersion = 232;
constexpr int kMinorVersion = 0;

template <class Kind>
void copyMarks(const EntityList<Kind>& from, EntityList<Kind>& to) {
    for (std::size_t i = 0; i < from.size(); ++i) to[i].record().marks = from[i].record().marks;
}

/// With a curve in space for each edge that is given only by its curves on faces. The kernel's move and approximation
/// both need one: a move drops the curves on planes, and an approximation fails without it. Any other shape is left
/// as it is.
TopoDS_Shape withCurvesInSpace(const TopoDS_Shape& shape) {
    const auto lacksCurve = [](const TopoDS_Shape& shape) {
        const TopoDS_Edge& edge = TopoDS::Edge(shape);
        TopLoc_Location location;
        double first = 0.0;
        double last = 0.0;
        return !BRep_Tool::Degenerated(edge) && BRep_Tool::Curve(edge, location, first, last).IsNull();
    };
    bool isComplete = true;
    for (TopExp_Explorer edge(shape, TopAbs_EDGE); edge.More() && isComplete; edge.Next()) {
        isComplete = !lacksCurve(edge.Current());
    }
    if (isComplete) return shape;
    // The shape may share its entities with others, which must not change.
    TopoDS_Shape copy = BRepBuilderAPI_Copy(shape).Shape();
    BRepLib::BuildCurves3d(copy);
    return copy;
}

gp_Trsf toKernel(const VxGeMatrix3d& m) {
    gp_Trsf motion;
    motion.SetValues(m(0, 0), m(0, 1), m(0, 2), m(0, 3), m(1, 0), m(1, 1), m(1, 2), m(1, 3), m(2, 0), m(2, 1), m(2, 2),
                     m(2, 3));
    // The scale is derived from the determinant, whose rounding would otherwise creep into every radius.
    motion.SetScaleFactor(1.0);
    return motion;
}

}  // namespace

struct Model::Parts {
    explicit Parts(const TopoDS_Shape& shape) {
        TopExp::MapShapes(shape, TopAbs_SOLID, lumps);
        for (TopExp_Explorer it(shape, TopAbs_SHELL, TopAbs_SOLID); it.More(); it.Next()) lumps.Add(it.Current());
        for (TopExp_Explorer it(shape, TopAbs_FACE, TopAbs_SHELL); it.More(); it.Next()) lumps.Add(it.Current());
        TopExp::MapShapes(shape, TopAbs_FACE, faces);
        TopExp::MapShapes(shape, TopAbs_EDGE, edges);
        TopExp::MapShapes(shape, TopAbs_VERTEX, vertices);
    }

    TopTools_IndexedMapOfShape lumps;
    TopTools_IndexedMapOfShape faces;
    TopTools_IndexedMapOfShape edges;
    TopTools_IndexedMapOfShape vertices;
};

Model::Model(const TopoDS_Shape& shape) {
    record().model = this;
    bind(shape, Parts(shape));
}

bool Model::reshape(const TopoDS_Shape& shape) {
    const Parts parts(shape);
    const bool fits =
        lumps.fits(parts.lumps) && faces.fits(parts.faces) && edges.fits(parts.edges) && vertices.fits(parts.vertices);
    if (fits) bind(shape, parts);
    return fits;
}

void Model::bind(const TopoDS_Shape& shape, const Parts& parts) {
    record().shape = shape;
    lumps.bind(*this, parts.lumps);
    faces.bind(*this, parts.faces);
    edges.bind(*this, parts.edges);
    vertices.bind(*this, parts.vertices);
}

const std::vector<EDGE*>& Model::edgesAt(const VERTEX& vertex) {
    if (edgesByVertex_.empty()) {
        for (std::size_t i = 0; i < edges.size(); ++i) {
            for (TopoDS_Iterator end(edges[i].record().shape); end.More(); end.Next()) {
                std::vector<EDGE*>& meeting = edgesByVertex_[vertices.find(end.Value())];
                if (meeting.empty() || meeting.back() != &edges[i]) meeting.push_back(&edges[i]);
            }
        }
    }
    return edgesByVertex_[&vertex];
}

void versionNumber(int& major, int& minor) {
    major = kMajorVersion;
    minor = kMinorVersion;
}

void deleteEntity(ENTITY* entity) { delete dynamic_cast<BODY*>(entity); }

bool deepCopy(const BODY* body, BODY*& copy) {
    const auto duplicate = [&] {
        const Model& source = modelOf(*body);
        auto result = std::make_unique<Model>(BRepBuilderAPI_Copy(source.shape()).Shape());
        result->record().marks = source.record().marks;
        copyMarks(source.lumps, result->lumps);
        copyMarks(source.faces, result->faces);
        copyMarks(source.edges, result->edges);
        copyMarks(source.vertices, result->vertices);
        copy = result.release();
        return true;
    };
    return body != nullptr && attempt(duplicate);
}

bool transformBody(BODY* body, const VxGeMatrix3d& placement, Status& status) {
    const auto move = [&] {
        if (placement == VxGeMatrix3d()) return true;
        // The geometry itself is moved, so that a reader of the kernel file has no placement to apply.
        constexpr bool kMoveGeometry = true;
        Model& model = modelOf(*body);
        return model.reshape(
            BRepBuilderAPI_Transform(withCurvesInSpace(model.shape()), toKernel(placement), kMoveGeometry).Shape());
    };
    if (body != nullptr && attempt(move)) return true;
    status.addError(L"The body cannot be moved.");
    return false;
}

bool approxBody(BODY* body) {
    const auto convert = [&] {
        Model& model = modelOf(*body);
        // The conversion may widen tolerances in the shape that it is given.
        return model.reshape(
            BRepBuilderAPI_NurbsConvert(BRepBuilderAPI_Copy(withCurvesInSpace(model.shape())).Shape()).Shape());
    };
    return body != nullptr && attempt(convert);
}

}  // namespace Pl::GKMInterface
