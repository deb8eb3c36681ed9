#pragma once

#include <host/Geometry/Geometry.h>
#include <host/Kernel/GKMInterface.h>

#include <memory>
#include <string>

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

    /// A parallelogram without thickness.
    static Shape sheet(const VxGePoint3d& corner, const VxGeVector3d& side, const VxGeVector3d& otherSide);

    /// The geometry of a kernel file, without its numbers and attributes, or of a plain BRep file.
    static Shape fromFile(const std::string& path);

    /// What is left when `tool` is taken away.
    Shape cut(const Shape& tool) const;

    /// A new kernel body; null when there is no geometry.
    GKMInterface::OwnedBody makeBody() const;

private:
    template <class Build>
    static Shape make(const std::string& what, Build build);

    std::shared_ptr<const BODY> body_;
};

}  // namespace Pl
