/*
 * Builds, changes and compares solids and sheets on top of the OpenCASCADE kernel. The builders
 * and most operations pass a lambda to `make`, which runs it under `GKMInterface::attempt`, keeps
 * the resulting shape in a shared body and turns a failure into an exception. Operations read the
 * shape of an existing body and produce a new `Shape`, leaving the old body as it was.
 * `deviationFrom` takes sample points on the faces of one shape, looks for the nearest points
 * square to them on the other, and does so in both directions.
 */
#include <host/Kernel/Shape.h>

#include <host/Base/Text.h>
#include <host/Kernel/Model.h>

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepExtrema_ExtPF.hxx>
#include <BRepGProp_Face.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <ElSLib.hxx>
#include <Geom2d_Circle.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Plane.hxx>
#include <Precision.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>
#include <gp_Pln.hxx>
#include <gp_Vec2d.hxx>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>

namespace Pl {
namespace {

using GKMInterface::Model;
using GKMInterface::toKernel;

// A Boolean operation wraps even a single solid in a compound.
TopoDS_Shape unwrapped(const TopoDS_Shape& shape) {
    // An empty compound and one with several children come back as they are. Just one layer is
    // taken off, so a compound inside a compound stays a compound.
    const bool wrapsOne = shape.ShapeType() == TopAbs_COMPOUND && shape.NbChildren() == 1;
    return wrapsOne ? TopoDS_Iterator(shape).Value() : shape;
}

// `gp_Dir` scales the vector to unit length and raises an error for one without length, so this is
// called inside the build step, where `attempt` is in charge.
gp_Dir directionOf(const VxGeVector3d& vector) { return {vector.x, vector.y, vector.z}; }

/// Spread evenly along a spline with `poles` control points, and clamped at both ends, so that the curve runs from
/// the first of them to the last.
struct Knots {
    // With 5 poles of degree 3 there are 5 - 3 + 1 = 3 knots, at 0, 0.5 and 1, with multiplicities
    // 4, 1 and 4. Their sum, 9, is poles + degree + 1, as a B-spline requires. `degree` must be
    // less than `poles`, or a single knot would be left and the division below would be by zero.
    Knots(int poles, int degree) : values(1, poles - degree + 1), multiplicities(1, poles - degree + 1) {
        for (int i = values.Lower(); i <= values.Upper(); ++i) {
            values(i) = static_cast<double>(i - values.Lower()) / (values.Length() - 1);
            multiplicities(i) = i == values.Lower() || i == values.Upper() ? degree + 1 : 1;
        }
    }

    TColStd_Array1OfReal values;
    TColStd_Array1OfInteger multiplicities;
};

/// A point inside a face, with the normal there that points out of the material.
struct Sample {
    gp_Pnt point;
    // Not of unit length: it is the cross product of the surface's derivatives, so its direction
    // counts and its size does not.
    gp_Vec normal;
};

// On a grid over the face's parameters; a grid point on the boundary would have no one nearest face.
std::vector<Sample> samplesOf(const TopoDS_Face& face) {
    constexpr int kSteps = 4;
    double uFirst = 0.0;
    double uLast = 0.0;
    double vFirst = 0.0;
    double vLast = 0.0;
    BRepTools::UVBounds(face, uFirst, uLast, vFirst, vLast);
    const BRepGProp_Face surface(face);
    BRepClass_FaceClassifier classifier;
    std::vector<Sample> samples;
    for (int i = 0; i < kSteps; ++i) {
        for (int j = 0; j < kSteps; ++j) {
            // Takes the centre of each grid cell: over a range from 0 to 8 the parameters are 1,
            // 3, 5 and 7. The half step keeps the points off the limits of the range.
            const gp_Pnt2d at(uFirst + (uLast - uFirst) * (i + 0.5) / kSteps,
                              vFirst + (vLast - vFirst) * (j + 0.5) / kSteps);
            classifier.Perform(face, at, Precision::Confusion());
            // The parameter range is a rectangle around the face's outline, so a grid point can
            // fall into a hole, beyond a slanted edge or onto the boundary. Those are dropped, and
            // a face gives between none and 16 samples.
            if (classifier.State() != TopAbs_IN) continue;
            Sample& sample = samples.emplace_back();
            // `BRepGProp_Face` takes the face's orientation into account, so a reversed face gives
            // the opposite normal.
            surface.Normal(at.X(), at.Y(), sample.point, sample.normal);
        }
    }
    return samples;
}

/// The faces of a shape, each ready to find the points on it that lie square to a given point.
class SquareFeet {
public:
    // The boxes and the searches are set up once here, because `nearest` runs again for each
    // sample point.
    explicit SquareFeet(const TopoDS_Shape& shape) {
        for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next()) {
            Face& face = faces_.emplace_back();
            face.shape = TopoDS::Face(it.Current());
            BRepBndLib::Add(face.shape, face.box);
            face.feet.Initialize(face.shape);
        }
    }

    /// The distance to the nearest of those points, and whether the face there faces the way of `normal`. None when no
    /// face has such a point: the nearest point then lies on an edge or a vertex, and is farther from some other one.
    std::optional<std::pair<double, bool>> nearest(const gp_Pnt& point, const gp_Vec& normal) {
        Bnd_Box at;
        at.Set(point);
        const TopoDS_Vertex vertex = BRepBuilderAPI_MakeVertex(point);
        std::optional<std::pair<double, bool>> found;
        for (Face& face : faces_) {
            // The box encloses the face, so its distance is never more than that of the face
            // itself. With a foot already found at 0.2, a face whose box is 0.5 away cannot do
            // better, and the costly search is skipped.
            if (found && face.box.Distance(at) > found->first) continue;
            face.feet.Perform(vertex, face.shape);
            // The kernel counts its solutions from 1. One face can have several feet: a sphere has
            // one on the near side and one on the far side, so all of them are looked at.
            for (int i = 1; face.feet.IsDone() && i <= face.feet.NbExt(); ++i) {
                const double distance = std::sqrt(face.feet.SquareDistance(i));
                if (found && distance >= found->first) continue;
                double u = 0.0;
                double v = 0.0;
                face.feet.Parameter(i, u, v);
                gp_Pnt foot;
                gp_Vec otherNormal;
                BRepGProp_Face(face.shape).Normal(u, v, foot, otherNormal);
                // The sign of the dot product tells whether the angle between the normals is under
                // 90 degrees; at exactly 90 degrees the faces count as not facing the same way.
                found.emplace(distance, normal.Dot(otherNormal) > 0);
            }
        }
        return found;
    }

private:
    struct Face {
        TopoDS_Face shape;
        Bnd_Box box;
        BRepExtrema_ExtPF feet;
    };

    std::deque<Face> faces_;  // The kernel's search cannot be moved.
};

// The greatest distance of a sample of `shape` from `other`. A sample whose nearest point has no face square to it
// is measured to the nearest of the points that have one, which overstates the distance but never hides it.
double strayOf(const TopoDS_Shape& shape, const TopoDS_Shape& other) {
    SquareFeet feet(other);
    double stray = 0.0;
    for (TopExp_Explorer face(shape, TopAbs_FACE); face.More(); face.Next()) {
        for (const Sample& sample : samplesOf(TopoDS::Face(face.Current()))) {
            const auto nearest = feet.nearest(sample.point, sample.normal);
            // One sample without a foot, or with a nearest foot on a face turned away, settles the
            // result. Two sheets in the same place but with opposite normals are therefore
            // infinitely far apart, not 0.
            if (!nearest || !nearest->second) return std::numeric_limits<double>::infinity();
            stray = std::max(stray, nearest->first);
        }
    }
    return stray;
}

/// How many solids, shells outside them and faces outside those the shape has.
std::array<int, 3> lumpKindsOf(const TopoDS_Shape& shape) {
    // `outside` makes the explorer skip what lies within a shape of that kind, and `TopAbs_SHAPE`
    // skips nothing. A box gives {1, 0, 0}, its bare shell {0, 1, 0} and a single sheet {0, 0, 1}.
    const auto count = [&](TopAbs_ShapeEnum kind, TopAbs_ShapeEnum outside) {
        int found = 0;
        for (TopExp_Explorer it(shape, kind, outside); it.More(); it.Next()) ++found;
        return found;
    };
    return {count(TopAbs_SOLID, TopAbs_SHAPE), count(TopAbs_SHELL, TopAbs_SOLID), count(TopAbs_FACE, TopAbs_SHELL)};
}

}  // namespace

// `build` returns a null shape to refuse its input, which ends in the same exception as a failure
// inside the kernel. `what` completes the message, so it has to read as a verb phrase. A `Shape`
// that comes back from here has a body.
template <class Build>
Shape Shape::make(const std::string& what, Build build) {
    Shape result;
    const bool made = GKMInterface::attempt([&] {
        const TopoDS_Shape shape = build();
        if (!shape.IsNull()) result.body_ = std::make_shared<Model>(unwrapped(shape));
        return !shape.IsNull();
    });
    if (!made) throw std::runtime_error("The kernel cannot " + what + ".");
    return result;
}

Shape Shape::box(const VxGePoint3d& corner, const VxGePoint3d& oppositeCorner) {
    // The two corners may come in any order, since the kernel sorts their coordinates. A box
    // without extent along one of the axes is an error there.
    return make("make this box",
                [&] { return TopoDS_Shape(BRepPrimAPI_MakeBox(toKernel(corner), toKernel(oppositeCorner)).Shape()); });
}

Shape Shape::cylinder(const VxGePoint3d& base, const VxGeVector3d& axis, double radius) {
    return make("make this cylinder", [&]() -> TopoDS_Shape {
        // The test is written as a negation so that a radius that is not a number is refused too.
        if (!(radius > Precision::Confusion())) return {};
        const gp_Ax2 position(toKernel(base), gp_Dir(axis.x, axis.y, axis.z));
        // The axis serves twice: its direction orients the cylinder and its length is the height,
        // so an axis of {0, 0, 3} gives a cylinder 3 high along z.
        return BRepPrimAPI_MakeCylinder(position, radius, axis.length()).Shape();
    });
}

Shape Shape::sheet(const VxGePoint3d& corner, const VxGeVector3d& side, const VxGeVector3d& otherSide) {
    return make("make this sheet", [&]() -> TopoDS_Shape {
        constexpr bool kClosed = true;
        constexpr bool kPlanar = true;
        // The order of the corners decides which way the sheet faces. With sides {2, 0, 0} and {0,
        // 1, 0} the outline runs (0, 0), (2, 0), (2, 1), (0, 1), counterclockwise seen from +z,
        // which is the direction of the cross product.
        BRepBuilderAPI_MakePolygon outline(toKernel(corner), toKernel(corner + side),
                                           toKernel(corner + side + otherSide), toKernel(corner + otherSide), kClosed);
        return BRepBuilderAPI_MakeFace(outline.Wire(), kPlanar).Shape();
    });
}

Shape Shape::sheetWithHole(const VxGePoint3d& corner, const VxGeVector3d& side, const VxGeVector3d& otherSide,
                           const VxGePoint3d& centre, const VxGePoint3d& rimStart) {
    // Made outside the lambda, so that a bad parallelogram is reported as a sheet that cannot be
    // made. `sheet` throws on failure, so `body_` is not null here.
    const TopoDS_Face plain = TopoDS::Face(sheet(corner, side, otherSide).body_->record().shape);
    return make("make this sheet with a hole", [&]() -> TopoDS_Shape {
        const Handle(Geom_Surface) surface = BRep_Tool::Surface(plain);
        // The cast succeeds because the face was made from a planar outline; for another kind of
        // surface the handle would be null.
        const gp_Pln plane = Handle(Geom_Plane)::DownCast(surface)->Pln();
        const auto onPlane = [&](const VxGePoint3d& point) {
            double u = 0.0;
            double v = 0.0;
            ElSLib::Parameters(plane, toKernel(point), u, v);
            return gp_Pnt2d(u, v);
        };
        const gp_Pnt2d middle = onPlane(centre);
        const gp_Pnt2d start = onPlane(rimStart);
        const double radius = middle.Distance(start);
        // Has to come before the circle is made: with both points in one place there would be no
        // direction for its axis.
        if (!(radius > Precision::Confusion())) return {};
        // The circle's axis points from the centre to `rimStart`, so parameter 0, where the closed
        // edge gets its vertex, falls on that point. For a middle of (5, 3) and a start of (6, 3)
        // the radius is 1 and the rim starts at (6, 3).
        const Handle(Geom2d_Circle) rim = new Geom2d_Circle(gp_Ax2d(middle, gp_Vec2d(middle, start)), radius);
        // The edge refers to the very surface that `plain` lies on, which is how the face finds
        // the edge's parameter curve again.
        const TopoDS_Wire hole = BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(rim, surface).Edge()).Wire();
        // An inner wire runs the other way round.
        BRepBuilderAPI_MakeFace face(plain);
        face.Add(TopoDS::Wire(hole.Reversed()));
        return face.Shape();
    });
}

Shape Shape::disc(const VxGePoint3d& centre, const VxGeVector3d& normal, double radius) {
    return make("make this disc", [&]() -> TopoDS_Shape {
        if (!(radius > Precision::Confusion())) return {};
        constexpr bool kPlanar = true;
        // The circle runs counterclockwise about the normal, which makes the disc face along it.
        // Given the normal alone, `gp_Ax2` picks the x direction itself, so callers cannot choose
        // where on the rim the vertex lies.
        const gp_Circ rim(gp_Ax2(toKernel(centre), directionOf(normal)), radius);
        return BRepBuilderAPI_MakeFace(BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(rim).Edge()).Wire(), kPlanar)
            .Shape();
    });
}

Shape Shape::torus(const VxGePoint3d& centre, const VxGeVector3d& axis, double radius, double tubeRadius) {
    return make("make this torus", [&]() -> TopoDS_Shape {
        // The tube must stay clear of the axis, or the surface would touch or cross itself: a
        // radius of 2 with a tube radius of 2 is refused.
        if (!(tubeRadius > Precision::Confusion() && radius > tubeRadius)) return {};
        return BRepPrimAPI_MakeTorus(gp_Ax2(toKernel(centre), directionOf(axis)), radius, tubeRadius).Shape();
    });
}

Shape Shape::spline(const std::vector<std::vector<VxGePoint3d>>& rows) {
    return make("make this spline", [&]() -> TopoDS_Shape {
        const int rowCount = static_cast<int>(rows.size());
        const int columnCount = rows.empty() ? 0 : static_cast<int>(rows.front().size());
        // Each row must be as long as the first. Without rows this is true as well, and the count
        // of rows then refuses the input.
        const bool isGrid = std::all_of(rows.begin(), rows.end(),
                                        [&](const auto& row) { return std::cmp_equal(row.size(), columnCount); });
        if (rowCount < 2 || columnCount < 2 || !isGrid) return {};
        TColgp_Array2OfPnt poles(1, rowCount, 1, columnCount);
        for (int i = 0; i < rowCount; ++i) {
            for (int j = 0; j < columnCount; ++j) poles(i + 1, j + 1) = toKernel(rows[i][j]);
        }
        // A spline needs at least one pole more than its degree: 2 rows give degree 1, 3 rows
        // degree 2, and 4 or more degree 3.
        const int uDegree = std::min(3, rowCount - 1);
        const int vDegree = std::min(3, columnCount - 1);
        const Knots u(rowCount, uDegree);
        const Knots v(columnCount, vDegree);
        const Handle(Geom_BSplineSurface) surface =
            new Geom_BSplineSurface(poles, u.values, v.values, u.multiplicities, v.multiplicities, uDegree, vDegree);
        return BRepBuilderAPI_MakeFace(surface, Precision::Confusion()).Shape();
    });
}

Shape Shape::fromFile(const std::string& path) {
    return make("read " + path, [&] { return GKMInterface::readShapeOfFile(ToIString(path)); });
}

Shape Shape::of(const BODY& body) {
    // Going through `make` means that a body with a null shape is refused instead of passing for a
    // `Shape` without geometry.
    return make("take this body", [&] { return body.record().shape; });
}

Shape Shape::cut(const Shape& tool) const {
    // Taking nothing away, or cutting nothing, leaves this shape as it is, so no kernel operation
    // is needed.
    if (!body_ || !tool.body_) return *this;
    return make("make this cut", [&]() -> TopoDS_Shape {
        TopTools_ListOfShape stock;
        TopTools_ListOfShape tools;
        stock.Append(body_->record().shape);
        tools.Append(tool.body_->record().shape);
        BRepAlgoAPI_Cut operation;
        operation.SetArguments(stock);
        operation.SetTools(tools);
        // By default the operation may modify its arguments, such as their tolerances. Copies of a
        // `Shape` share one body, so the arguments must stay untouched.
        operation.SetNonDestructive(true);
        operation.Build();
        return operation.Shape();
    });
}

Shape Shape::moved(const VxGeMatrix3d& placement) const {
    // `transformBody` changes the body it is given, so it works on a new one and the shared body
    // keeps its place.
    const GKMInterface::OwnedBody body = makeBody();
    Status status;
    if (!body) return *this;
    if (!GKMInterface::transformBody(body.get(), placement, status))
        throw std::runtime_error("The kernel cannot move this shape.");
    return of(*body);
}

Shape Shape::reversed() const {
    if (!body_) return *this;
    // Only the orientation flag of the outermost shape changes; the faces take theirs from it when
    // they are explored.
    return make("turn this shape over", [&] { return body_->record().shape.Reversed(); });
}

Shape Shape::shells() const {
    if (!body_) return *this;
    return make("take these shells", [&] {
        TopoDS_Compound shells;
        BRep_Builder builder;
        builder.MakeCompound(shells);
        // Visits the inner shells around cavities as well as the outer one. A shape without
        // shells, such as a single sheet, yields an empty compound. That is not null, so the
        // result has a body but no faces.
        for (TopExp_Explorer shell(body_->record().shape, TopAbs_SHELL); shell.More(); shell.Next()) {
            builder.Add(shells, shell.Current());
        }
        return unwrapped(shells);
    });
}

double Shape::deviationFrom(const Shape& other) const {
    // Two shapes without geometry are equal; one without and one with are infinitely far apart.
    if (!body_ || !other.body_) return !body_ && !other.body_ ? 0.0 : std::numeric_limits<double>::infinity();
    const TopoDS_Shape& shape = body_->record().shape;
    const TopoDS_Shape& otherShape = other.body_->record().shape;
    double deviation = std::numeric_limits<double>::infinity();
    const bool measured = GKMInterface::attempt([&] {
        if (lumpKindsOf(shape) == lumpKindsOf(otherShape)) {
            // Both directions are needed. For a 1 x 1 sheet in the corner of a 4 x 4 sheet, the
            // small one's samples all lie on the large one and give 0. The large one is sampled at
            // 0.5, 1.5, 2.5 and 3.5, and those beyond 1 have no foot on the small one, which gives
            // infinity.
            deviation = std::max(strayOf(shape, otherShape), strayOf(otherShape, shape));
        }
        // Differing counts are a valid result, with `deviation` still infinite. The exception
        // below is for a measurement that failed.
        return true;
    });
    if (!measured) throw std::runtime_error("The kernel cannot measure how far these shapes lie apart.");
    return deviation;
}

GKMInterface::OwnedBody Shape::makeBody() const {
    // Each call makes a separate `Model`, so the caller owns the result and the shared body stays
    // with this shape.
    return GKMInterface::OwnedBody(body_ ? new Model(body_->record().shape) : nullptr);
}

}  // namespace Pl
