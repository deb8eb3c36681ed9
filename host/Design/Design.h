#pragma once

#include <host/Base/ObjectPath.h>
#include <host/Design/Component.h>
#include <host/Geometry/Geometry.h>
#include <host/Kernel/Shape.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Pl {

/// Builds a design, for programs that play the host. Lengths are in centimetres. The design must outlive the paths
/// into it, and a mistake in building it throws std::invalid_argument.
///
/// A single part takes one line:
///
///     Design design(L"Cantilever");
///     const ObjectPath beam = design.addPart(L"Beam", Shape::box({0, 0, 0}, {20, 2, 1}));
///     const ObjectPath tip = faceNear(beam, {20, 1, 0.5});
///
/// An assembly places components, as often and as deeply as it likes:
///
///     auto& plate = design.addComponent(L"Plate");
///     auto& body = design.addBody(plate, L"Body", shape);
///     auto& pair = design.addComponent(L"Pair");
///     auto& left = design.place(plate, pair, L"Left");
///     auto& right = design.place(plate, pair, L"Right", VxGeMatrix3d::translation({12, 0, 0}));
///     auto& top = design.place(pair, *design.root(), L"Pair");
///     const ObjectPath rightPlate = design.pathOf({top, right}, body);
class Design {
public:
    /// The instances that lead from the root component down to an occurrence.
    using Route = std::vector<std::reference_wrapper<Comp::ComponentInstance>>;

    /// The design's GUID follows from its name.
    explicit Design(const std::wstring& name);

    StrongRef<Comp::Component> root() const { return strongRef(rootInstance_->targetComponent()); }

    /// Where the stored text of a path into this design starts its search.
    Segment* segment() const { return rootInstance_->segment(); }

    /// A new component with one body, placed once in the root. Gives the body's path.
    ObjectPath addPart(const std::wstring& name, const Shape& shape, const VxGeMatrix3d& placement = {});

    /// A new, empty component that is placed nowhere yet.
    template <class Kind = Ap::TarvixComponent>
    Kind& addComponent(const std::wstring& name) {
        return asset_->addSegment().create<Kind>(name);
    }

    BREP::Body& addBody(Comp::Component& component, const std::wstring& name, const Shape& shape);
    Ap::ShellBody& addShellBody(Comp::Component& component, const std::wstring& name, const Shape& surface,
                                double thickness, Ap::ShellBody::Kind kind = Ap::ShellBody::Kind::Thin);

    /// Places `component` inside `parent`.
    Comp::ComponentInstance& place(Comp::Component& component, Comp::Component& parent, const std::wstring& name,
                                   const VxGeMatrix3d& placement = {});

    /// The path of an occurrence's component; with no instances, of the root component.
    ObjectPath pathOf(const Route& route) const;

    /// The path of a body in one occurrence, as an export records it: through its override if it has one there.
    ObjectPath pathOf(const Route& route, BREP::Body& body) const;

    /// Gives the body another shape in this one occurrence. Gives the path of the overriding body.
    ObjectPath overrideBody(const Route& route, BREP::Body& body, const Shape& shape);

    /// Leaves one occurrence out, or one body of it.
    void suppress(const Route& route);
    void suppress(const Route& route, BREP::Body& body);

private:
    Comp::OccurrencePath occurrenceOf(const Route& route) const;
    Comp::OccurrencePath occurrenceHolding(const Route& route, const BREP::Body& body) const;

    std::shared_ptr<Asset> asset_;
    Comp::ComponentInstance* rootInstance_;
};

/// The path of the body's face, edge or vertex that is nearest to a point in the assembly's space, as an export
/// records it. `body` is the path of a body; for any other, or a body without such entities, the result is empty.
ObjectPath faceNear(const ObjectPath& body, const VxGePoint3d& point);
ObjectPath edgeNear(const ObjectPath& body, const VxGePoint3d& point);
ObjectPath vertexNear(const ObjectPath& body, const VxGePoint3d& point);

}  // namespace Pl
