#include <host/Kernel/Shape.h>

#include <host/Base/Text.h>
#include <host/Kernel/Model.h>

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <Precision.hxx>
#include <TopoDS_Iterator.hxx>
#include <gp_Ax2.hxx>

#include <stdexcept>

namespace Pl {
namespace {

using GKMInterface::Model;
using GKMInterface::toKernel;

// A Boolean operation wraps even a single solid in a compound.
TopoDS_Shape unwrapped(const TopoDS_Shape& shape) {
    const bool wrapsOne = shape.ShapeType() == TopAbs_COMPOUND && shape.NbChildren() == 1;
    return wrapsOne ? TopoDS_Iterator(shape).Value() : shape;
}

}  // namespace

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
    return make("make this box",
                [&] { return TopoDS_Shape(BRepPrimAPI_MakeBox(toKernel(corner), toKernel(oppositeCorner)).Shape()); });
}

Shape Shape::cylinder(const VxGePoint3d& base, const VxGeVector3d& axis, double radius) {
    return make("make this cylinder", [&]() -> TopoDS_Shape {
        if (!(radius > Precision::Confusion())) return {};
        const gp_Ax2 position(toKernel(base), gp_Dir(axis.x, axis.y, axis.z));
        return BRepPrimAPI_MakeCylinder(position, radius, axis.length()).Shape();
    });
}

Shape Shape::sheet(const VxGePoint3d& corner, const VxGeVector3d& side, const VxGeVector3d& otherSide) {
    return make("make this sheet", [&]() -> TopoDS_Shape {
        constexpr bool kClosed = true;
        constexpr bool kPlanar = true;
        BRepBuilderAPI_MakePolygon outline(toKernel(corner), toKernel(corner + side),
                                           toKernel(corner + side + otherSide), toKernel(corner + otherSide), kClosed);
        return BRepBuilderAPI_MakeFace(outline.Wire(), kPlanar).Shape();
    });
}

Shape Shape::fromFile(const std::string& path) {
    return make("read " + path, [&] { return GKMInterface::readShapeOfFile(ToIString(path)); });
}

Shape Shape::cut(const Shape& tool) const {
    if (!body_ || !tool.body_) return *this;
    return make("make this cut", [&]() -> TopoDS_Shape {
        TopTools_ListOfShape stock;
        TopTools_ListOfShape tools;
        stock.Append(body_->record().shape);
        tools.Append(tool.body_->record().shape);
        BRepAlgoAPI_Cut operation;
        operation.SetArguments(stock);
        operation.SetTools(tools);
        operation.SetNonDestructive(true);
        operation.Build();
        return operation.Shape();
    });
}

GKMInterface::OwnedBody Shape::makeBody() const {
    return GKMInterface::OwnedBody(body_ ? new Model(body_->record().shape) : nullptr);
}

}  // namespace Pl
