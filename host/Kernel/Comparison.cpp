// Whether two bodies are one geometry: whether they would write the same geometry into their kernel files, entity by
// entity. Every lump must be of the same kind with the same faces, every face on the same surface with the same edges,
// every edge on the same curve between the same ends, every vertex at the same point, each part at the same position
// among those of its kind and taken on the same side. Curves and surfaces must have the same definition: the same kind
// with the same numbers, as a kernel file writes them.
//
// The curves of an edge in the parameters of its faces are left out where it has a curve in space: the kernel may work
// them out when they are needed, and a copy stores what the body did not. Where it has none, as edges of imported and
// tolerant bodies may not, they are all that gives its shape, and are compared as the curve in space would be, each
// with its surface. Left out are the tolerances and the flags that the kernel keeps of what it has checked, and the
// numbers and attributes.

#include <host/Kernel/Model.h>

#include <BRep_GCurve.hxx>
#include <BRep_TEdge.hxx>
#include <BRep_Tool.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <Geom2d_Circle.hxx>
#include <Geom2d_Ellipse.hxx>
#include <Geom2d_Line.hxx>
#include <GeomTools.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Circle.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Ellipse.hxx>
#include <Geom_Line.hxx>
#include <Geom_Plane.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Vertex.hxx>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <locale>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

namespace Pl::GKMInterface {
namespace {

// A number that is written with 17 digits is read back only to within a unit of the last one.
constexpr double kDigits = 1e-12;

bool isSame(double number, double other) {
    return std::abs(number - other) <= kDigits * std::max({1.0, std::abs(number), std::abs(other)});
}

bool isSame(const gp_XYZ& point, const gp_XYZ& other) {
    return isSame(point.X(), other.X()) && isSame(point.Y(), other.Y()) && isSame(point.Z(), other.Z());
}

bool isSame(const gp_XY& point, const gp_XY& other) {
    return isSame(point.X(), other.X()) && isSame(point.Y(), other.Y());
}

bool isSame(const gp_Ax3& position, const gp_Ax3& other) {
    return isSame(position.Location().XYZ(), other.Location().XYZ()) &&
           isSame(position.Direction().XYZ(), other.Direction().XYZ()) &&
           isSame(position.XDirection().XYZ(), other.XDirection().XYZ()) &&
           isSame(position.YDirection().XYZ(), other.YDirection().XYZ());
}

bool isSame(const gp_Ax2& position, const gp_Ax2& other) { return isSame(gp_Ax3(position), gp_Ax3(other)); }

bool isSame(const gp_Ax22d& position, const gp_Ax22d& other) {
    return isSame(position.Location().XY(), other.Location().XY()) &&
           isSame(position.XDirection().XY(), other.XDirection().XY()) &&
           isSame(position.YDirection().XY(), other.YDirection().XY());
}

bool isSame(const gp_Ax1& axis, const gp_Ax1& other) {
    return isSame(axis.Location().XYZ(), other.Location().XYZ()) &&
           isSame(axis.Direction().XYZ(), other.Direction().XYZ());
}

bool isSame(const gp_Ax2d& axis, const gp_Ax2d& other) {
    return isSame(axis.Location().XY(), other.Location().XY()) && isSame(axis.Direction().XY(), other.Direction().XY());
}

template <class Array, class Compare>
bool isSameArray(const Array& array, const Array& other, Compare isSameValue) {
    return std::equal(array.begin(), array.end(), other.begin(), other.end(), isSameValue);
}

bool isSameNumbers(const TColStd_Array1OfReal* numbers, const TColStd_Array1OfReal* other) {
    if (numbers == nullptr || other == nullptr) return numbers == other;
    return isSameArray(*numbers, *other, [](double a, double b) { return isSame(a, b); });
}

bool isSameNumbers(const TColStd_Array1OfInteger& numbers, const TColStd_Array1OfInteger& other) {
    return isSameArray(numbers, other, std::equal_to<>());
}

template <class Grid, class Compare>
bool isSameGrid(const Grid& grid, const Grid& other, Compare isSameValue) {
    if (grid.ColLength() != other.ColLength() || grid.RowLength() != other.RowLength()) return false;
    for (int row = 0; row < grid.ColLength(); ++row) {
        for (int column = 0; column < grid.RowLength(); ++column) {
            if (!isSameValue(grid(grid.LowerRow() + row, grid.LowerCol() + column),
                             other(other.LowerRow() + row, other.LowerCol() + column))) {
                return false;
            }
        }
    }
    return true;
}

// The definition as a kernel file writes it, for the kinds that are not compared number by number.
std::string textOf(const auto& geometry) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(std::numeric_limits<double>::max_digits10);
    GeomTools::Write(geometry, out);
    return std::move(out).str();
}

std::vector<std::string_view> tokensOf(std::string_view text) {
    std::vector<std::string_view> tokens;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find_first_of(" \n", start), text.size());
        if (end > start) tokens.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return tokens;
}

std::optional<double> numberIn(std::string_view token) {
    double number = 0.0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), number);
    return error == std::errc() && end == token.data() + token.size() ? std::optional(number) : std::nullopt;
}

bool isSameText(std::string_view text, std::string_view other) {
    const auto isSameToken = [](std::string_view token, std::string_view otherToken) {
        if (token == otherToken) return true;
        const std::optional<double> number = numberIn(token);
        const std::optional<double> otherNumber = numberIn(otherToken);
        return number && otherNumber && isSame(*number, *otherNumber);
    };
    const std::vector<std::string_view> tokens = tokensOf(text);
    const std::vector<std::string_view> otherTokens = tokensOf(other);
    return std::equal(tokens.begin(), tokens.end(), otherTokens.begin(), otherTokens.end(), isSameToken);
}

/// A spline curve in space or in the parameters of a surface.
template <class Spline>
bool isSameSplineCurve(const Spline& curve, const Spline& other) {
    return curve.Degree() == other.Degree() && curve.IsPeriodic() == other.IsPeriodic() &&
           isSameArray(curve.Poles(), other.Poles(),
                       [](const auto& a, const auto& b) { return isSame(a.Coord(), b.Coord()); }) &&
           isSameNumbers(curve.Weights(), other.Weights()) && isSameNumbers(&curve.Knots(), &other.Knots()) &&
           isSameNumbers(curve.Multiplicities(), other.Multiplicities());
}

bool isSameSpline(const Geom_BSplineSurface& surface, const Geom_BSplineSurface& other) {
    const auto isSamePoint = [](const gp_Pnt& a, const gp_Pnt& b) { return isSame(a.XYZ(), b.XYZ()); };
    const auto isSameWeight = [](double a, double b) { return isSame(a, b); };
    return surface.UDegree() == other.UDegree() && surface.VDegree() == other.VDegree() &&
           surface.IsUPeriodic() == other.IsUPeriodic() && surface.IsVPeriodic() == other.IsVPeriodic() &&
           surface.NbUPoles() == other.NbUPoles() && surface.NbVPoles() == other.NbVPoles() &&
           isSameGrid(surface.Poles(), other.Poles(), isSamePoint) &&
           (surface.Weights() == nullptr) == (other.Weights() == nullptr) &&
           (surface.Weights() == nullptr || isSameGrid(*surface.Weights(), *other.Weights(), isSameWeight)) &&
           isSameNumbers(&surface.UKnots(), &other.UKnots()) && isSameNumbers(&surface.VKnots(), &other.VKnots()) &&
           isSameNumbers(surface.UMultiplicities(), other.UMultiplicities()) &&
           isSameNumbers(surface.VMultiplicities(), other.VMultiplicities());
}

/// The kind of `geometry` and of `other` as `Kind`, when both are of it.
template <class Kind, class Geometry>
std::optional<std::pair<const Kind*, const Kind*>> bothAs(const Geometry& geometry, const Geometry& other) {
    const auto* first = dynamic_cast<const Kind*>(geometry.get());
    const auto* second = dynamic_cast<const Kind*>(other.get());
    return first != nullptr && second != nullptr ? std::optional(std::pair(first, second)) : std::nullopt;
}

/// The kinds of curve that are compared number by number, in space and in the parameters of a surface.
template <class Curve>
struct CurveKinds;

template <>
struct CurveKinds<Geom_Curve> {
    using Line = Geom_Line;
    using Circle = Geom_Circle;
    using Ellipse = Geom_Ellipse;
    using Spline = Geom_BSplineCurve;
};

template <>
struct CurveKinds<Geom2d_Curve> {
    using Line = Geom2d_Line;
    using Circle = Geom2d_Circle;
    using Ellipse = Geom2d_Ellipse;
    using Spline = Geom2d_BSplineCurve;
};

template <class Curve>
bool isSameCurve(const opencascade::handle<Curve>& curve, const opencascade::handle<Curve>& other) {
    using Kinds = CurveKinds<Curve>;
    if (curve.IsNull() || other.IsNull() || curve->DynamicType() != other->DynamicType()) {
        return curve.IsNull() && other.IsNull();
    }
    if (const auto lines = bothAs<typename Kinds::Line>(curve, other)) {
        return isSame(lines->first->Position(), lines->second->Position());
    }
    if (const auto circles = bothAs<typename Kinds::Circle>(curve, other)) {
        return isSame(circles->first->Position(), circles->second->Position()) &&
               isSame(circles->first->Radius(), circles->second->Radius());
    }
    if (const auto ellipses = bothAs<typename Kinds::Ellipse>(curve, other)) {
        return isSame(ellipses->first->Position(), ellipses->second->Position()) &&
               isSame(ellipses->first->MajorRadius(), ellipses->second->MajorRadius()) &&
               isSame(ellipses->first->MinorRadius(), ellipses->second->MinorRadius());
    }
    if (const auto splines = bothAs<typename Kinds::Spline>(curve, other)) {
        return isSameSplineCurve(*splines->first, *splines->second);
    }
    return isSameText(textOf(curve), textOf(other));
}

bool isSameSurface(const opencascade::handle<Geom_Surface>& surface, const opencascade::handle<Geom_Surface>& other) {
    if (surface.IsNull() || other.IsNull() || surface->DynamicType() != other->DynamicType()) {
        return surface.IsNull() && other.IsNull();
    }
    if (const auto planes = bothAs<Geom_Plane>(surface, other)) {
        return isSame(planes->first->Position(), planes->second->Position());
    }
    if (const auto cylinders = bothAs<Geom_CylindricalSurface>(surface, other)) {
        return isSame(cylinders->first->Position(), cylinders->second->Position()) &&
               isSame(cylinders->first->Radius(), cylinders->second->Radius());
    }
    if (const auto cones = bothAs<Geom_ConicalSurface>(surface, other)) {
        return isSame(cones->first->Position(), cones->second->Position()) &&
               isSame(cones->first->RefRadius(), cones->second->RefRadius()) &&
               isSame(cones->first->SemiAngle(), cones->second->SemiAngle());
    }
    if (const auto spheres = bothAs<Geom_SphericalSurface>(surface, other)) {
        return isSame(spheres->first->Position(), spheres->second->Position()) &&
               isSame(spheres->first->Radius(), spheres->second->Radius());
    }
    if (const auto tori = bothAs<Geom_ToroidalSurface>(surface, other)) {
        return isSame(tori->first->Position(), tori->second->Position()) &&
               isSame(tori->first->MajorRadius(), tori->second->MajorRadius()) &&
               isSame(tori->first->MinorRadius(), tori->second->MinorRadius());
    }
    if (const auto splines = bothAs<Geom_BSplineSurface>(surface, other)) {
        return isSameSpline(*splines->first, *splines->second);
    }
    return isSameText(textOf(surface), textOf(other));
}

/// The curves of an edge in the parameters of its faces, in the order in which the edge keeps them, which a copy and
/// a kernel file keep too.
std::vector<const BRep_GCurve*> curvesOnFacesOf(const TopoDS_Edge& edge) {
    std::vector<const BRep_GCurve*> curves;
    for (const opencascade::handle<BRep_CurveRepresentation>& each :
         static_cast<const BRep_TEdge&>(*edge.TShape()).Curves()) {
        if (each->IsCurveOnSurface()) curves.push_back(static_cast<const BRep_GCurve*>(each.get()));
    }
    return curves;
}

/// The surface of a curve on a face, where the edge places it.
opencascade::handle<Geom_Surface> surfaceOf(const BRep_GCurve& curve, const TopoDS_Edge& edge) {
    const TopLoc_Location location = edge.Location() * curve.Location();
    if (location.IsIdentity()) return curve.Surface();
    return opencascade::handle<Geom_Surface>::DownCast(curve.Surface()->Transformed(location.Transformation()));
}

/// The curves on faces of two edges, with the surfaces that they lie on and the parameters at their ends. An edge on
/// a closed surface, such as a seam, has two curves there.
bool isSameCurvesOnFaces(const TopoDS_Edge& edge, const TopoDS_Edge& other) {
    const std::vector<const BRep_GCurve*> curves = curvesOnFacesOf(edge);
    const std::vector<const BRep_GCurve*> otherCurves = curvesOnFacesOf(other);
    return std::equal(
        curves.begin(), curves.end(), otherCurves.begin(), otherCurves.end(),
        [&](const BRep_GCurve* curve, const BRep_GCurve* otherCurve) {
            return curve->IsCurveOnClosedSurface() == otherCurve->IsCurveOnClosedSurface() &&
                   isSame(curve->First(), otherCurve->First()) && isSame(curve->Last(), otherCurve->Last()) &&
                   isSameCurve(curve->PCurve(), otherCurve->PCurve()) &&
                   (!curve->IsCurveOnClosedSurface() || isSameCurve(curve->PCurve2(), otherCurve->PCurve2())) &&
                   isSameSurface(surfaceOf(*curve, edge), surfaceOf(*otherCurve, other));
        });
}

/// Walks the two bodies side by side.
class Comparison {
public:
    Comparison(Model& model, Model& other) : model_(model), other_(other) {}

    // The cheapest first: most changes move a point.
    bool holds() const {
        return isSameEach(&Model::vertices, &Comparison::isSameVertex) &&
               isSameEach(&Model::edges, &Comparison::isSameEdge) &&
               isSameEach(&Model::faces, &Comparison::isSameFace) && isSameEach(&Model::lumps, &Comparison::isSameLump);
    }

private:
    template <class Kind>
    bool isSameEach(EntityList<Kind> Model::*member,
                    bool (Comparison::*isSameOne)(const TopoDS_Shape&, const TopoDS_Shape&) const) const {
        EntityList<Kind>& list = model_.*member;
        EntityList<Kind>& otherList = other_.*member;
        if (list.size() != otherList.size()) return false;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (!(this->*isSameOne)(list[i].record().shape, otherList[i].record().shape)) return false;
        }
        return true;
    }

    /// Whether the parts that the iterators give are at the same positions, each taken on the same side.
    template <class Kind, class Iterator>
    static bool isSameParts(EntityList<Kind>& list, Iterator parts, EntityList<Kind>& otherList, Iterator otherParts) {
        for (; parts.More() && otherParts.More(); parts.Next(), otherParts.Next()) {
            const Kind* part = list.find(parts.Current());
            const Kind* otherPart = otherList.find(otherParts.Current());
            if (part == nullptr || otherPart == nullptr || list.indexOf(*part) != otherList.indexOf(*otherPart) ||
                parts.Current().Orientation() != otherParts.Current().Orientation()) {
                return false;
            }
        }
        return !parts.More() && !otherParts.More();
    }

    bool isSameLump(const TopoDS_Shape& lump, const TopoDS_Shape& other) const {
        return lump.ShapeType() == other.ShapeType() && lump.Orientation() == other.Orientation() &&
               isSameParts(model_.faces, TopExp_Explorer(lump, TopAbs_FACE), other_.faces,
                           TopExp_Explorer(other, TopAbs_FACE));
    }

    bool isSameFace(const TopoDS_Shape& face, const TopoDS_Shape& other) const {
        if (face.Orientation() != other.Orientation() ||
            !isSameSurface(BRep_Tool::Surface(TopoDS::Face(face)), BRep_Tool::Surface(TopoDS::Face(other)))) {
            return false;
        }
        TopoDS_Iterator wire(face);
        TopoDS_Iterator otherWire(other);
        for (; wire.More() && otherWire.More(); wire.Next(), otherWire.Next()) {
            if (wire.Value().Orientation() != otherWire.Value().Orientation() ||
                !isSameParts(model_.edges, TopExp_Explorer(wire.Value(), TopAbs_EDGE), other_.edges,
                             TopExp_Explorer(otherWire.Value(), TopAbs_EDGE))) {
                return false;
            }
        }
        return !wire.More() && !otherWire.More();
    }

    bool isSameEdge(const TopoDS_Shape& shape, const TopoDS_Shape& otherShape) const {
        const TopoDS_Edge& edge = TopoDS::Edge(shape);
        const TopoDS_Edge& other = TopoDS::Edge(otherShape);
        double first = 0.0;
        double last = 0.0;
        double otherFirst = 0.0;
        double otherLast = 0.0;
        const Handle(Geom_Curve) curve = BRep_Tool::Curve(edge, first, last);
        const Handle(Geom_Curve) otherCurve = BRep_Tool::Curve(other, otherFirst, otherLast);
        return edge.Orientation() == other.Orientation() &&
               BRep_Tool::Degenerated(edge) == BRep_Tool::Degenerated(other) &&
               isSameParts(model_.vertices, TopExp_Explorer(edge, TopAbs_VERTEX), other_.vertices,
                           TopExp_Explorer(other, TopAbs_VERTEX)) &&
               isSameCurve(curve, otherCurve) &&
               (curve.IsNull() ? isSameCurvesOnFaces(edge, other)
                               : isSame(first, otherFirst) && isSame(last, otherLast));
    }

    bool isSameVertex(const TopoDS_Shape& vertex, const TopoDS_Shape& other) const {
        return isSame(BRep_Tool::Pnt(TopoDS::Vertex(vertex)).XYZ(), BRep_Tool::Pnt(TopoDS::Vertex(other)).XYZ());
    }

    Model& model_;
    Model& other_;
};

}  // namespace

bool isSameGeometry(const BODY* body, const BODY* other) {
    return body != nullptr && other != nullptr &&
           attempt([&] { return Comparison(modelOf(*body), modelOf(*other)).holds(); });
}

}  // namespace Pl::GKMInterface
