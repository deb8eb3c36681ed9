#pragma once

#include <host/Geometry/Geometry.h>
#include <host/Kernel/GKMInterface.h>

#include <memory>
#include <string>
#include <vector>

namespace Pl {

/// Geometry to build a design from, in centimetres. A shape never changes, and copies are cheap.
///
///     Shape::box({0, 0, 0}, {10, 6, 1}).cut(Shape::cylinder({5, 3, 0}, {0, 0, 1}, 0.5))
///
/// This is for programs that play the host: unlike the kernel, it throws std::runtime_error for what it cannot make.
class Shape {
public:
    /// No geometry at all.
    Shape() = default;

    /// With edges along the axes.
    static Shape box(const VxGePoint3d& corner, const VxGePoint3d& oppositeCorner);

    /// From `base` to `base + axis`.
    static Shape cylinder(const VxGePoint3d& base, const VxGeVector3d& axis, double radius);

    /// A parallelogram without thickness, facing along `side` x `otherSide`.
    static Shape sheet(const VxGePoint3d& corner, const VxGeVector3d& side, const VxGeVector3d& otherSide);

    /// A parallelogram as `sheet` makes it, with a round hole about `centre` whose rim starts and ends at its one
    /// vertex, `rimStart`; both points lie on the sheet. The rim has a curve on the sheet's plane and none in space, as
    /// the edges of imported and tolerant bodies may have.
    static Shape sheetWithHole(const VxGePoint3d& corner, const VxGeVector3d& side, const VxGeVector3d& otherSide,
                               const VxGePoint3d& centre, const VxGePoint3d& rimStart);

    /// A round sheet, facing along `normal`. Its rim starts and ends at its one vertex.
    static Shape disc(const VxGePoint3d& centre, const VxGeVector3d& normal, double radius);

    /// A ring around `axis` whose tube is `tubeRadius` thick, as an O-ring is: a solid of one face and one vertex.
    static Shape torus(const VxGePoint3d& centre, const VxGeVector3d& axis, double radius, double tubeRadius);

    /// A sheet on the spline surface that the rows of control points span, cubic where there are enough of them. Its
    /// boundary follows the outer rows and columns alone, and the inner points only pull at what lies inside it.
    static Shape spline(const std::vector<std::vector<VxGePoint3d>>& rows);

    /// The geometry of a kernel file, without its numbers and attributes, or of a plain BRep file.
    static Shape fromFile(const std::string& path);

    /// The geometry of a kernel body as it is now, without its numbers and attributes.
    static Shape of(const BODY& body);

    /// What is left when `tool` is taken away.
    Shape cut(const Shape& tool) const;

    /// Moved as a placement in a design moves it.
    Shape moved(const VxGeMatrix3d& placement) const;

    /// The same faces, each turned to face the other way: a sheet's normal is reversed, a solid is turned inside out.
    Shape reversed() const;

    /// The shells of its solids, without the material inside them.
    Shape shells() const;

    /// How far a solver would find the two apart: the greatest distance of a point spread over the faces of either
    /// from the other. Infinite where a face faces away from the other's face nearest to it, or where the two differ
    /// in their solids, shells or lone faces; 0 for two without geometry.
    double deviationFrom(const Shape& other) const;

    /// A new kernel body; null when there is no geometry.
    GKMInterface::OwnedBody makeBody() const;

private:
    template <class Build>
    static Shape make(const std::string& what, Build build);

    std::shared_ptr<const BODY> body_;
};

}  // namespace Pl
