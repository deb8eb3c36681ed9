#pragma once

#include <host/Design/Entity.h>
#include <host/Kernel/GKMInterface.h>
#include <host/Materials/PhysicalMaterial.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Pl::Comp {
class ComponentTraversalContext;
}

namespace Pl::BREP {

class Bodies;

enum class BodyType { Empty = 0, Solid = 1, Sheet = 2, Wire = 3 };

/// A body of a design: a kernel body in its component's space, with a name, a material, and an id for each of its
/// faces and edges.
class Body : public Entity {
public:
    /// `gkmBody` may be null.
    Body(Segment& segment, std::wstring name, GKMInterface::OwnedBody gkmBody);

    BODY* gkmBody() const { return gkmBody_.get(); }
    BodyType getBodyType() const;

    /// The id of a face or edge of the kernel body, as an object path's qualifier holds it; 0 for anything else.
    std::uint64_t idOfEntity(const GKMInterface::SafeEntityPtr& entity) const;

    /// Null for an id that names nothing.
    GKMInterface::SafeEntityPtr entityOfId(std::uint64_t id) const;

    /// The collection that lists the body; null for an overriding body, which is listed only in place of another.
    Bodies* parentBodies() const { return parentBodies_; }

    bool isOverriding() const { return overriddenBody_ != nullptr; }
    StrongRef<Body> overriddenBody() const { return strongRef(overriddenBody_); }
    void overriddenBody(Body& body) { overriddenBody_ = &body; }

    /// With a context, the material of the body that stands in for this one there, if any does.
    const PhysicalMaterial& physicalMaterial(const Comp::ComponentTraversalContext* context = nullptr) const;
    void setPhysicalMaterial(PhysicalMaterial material) { material_ = std::move(material); }

private:
    friend class Bodies;

    GKMInterface::OwnedBody gkmBody_;
    std::vector<ENTITY*> entities_;
    std::unordered_map<const ENTITY*, std::uint64_t> ids_;
    Bodies* parentBodies_ = nullptr;
    Body* overriddenBody_ = nullptr;
    PhysicalMaterial material_;
};

/// The bodies of one component.
class Bodies : public Entity {
public:
    using Entity::Entity;

    void add(Body& body);

    /// In the order in which they were added. With a context, as its occurrence has them: suppressed bodies left
    /// out, overridden ones replaced.
    std::vector<StrongRef<Body>> bodies(const Comp::ComponentTraversalContext* context) const;

private:
    std::vector<Body*> bodies_;
};

}  // namespace Pl::BREP

namespace Ap {

/// A surface that stands for a thin wall.
class ShellBody : public Pl::BREP::Body {
public:
    enum class Kind { Unknown = 0, Thin = 1, Offset = 2, NativeSurface = 3 };

    ShellBody(Pl::Segment& segment, std::wstring name, Pl::GKMInterface::OwnedBody gkmBody, double thickness, Kind kind)
        : Body(segment, std::move(name), std::move(gkmBody)), thickness_(thickness), kind_(kind) {}

    /// In centimetres.
    double shellThickness() const { return thickness_; }
    Kind kind() const { return kind_; }

private:
    double thickness_;
    Kind kind_;
};

}  // namespace Ap
