#pragma once

#include <host/Design/Body.h>
#include <host/Design/Entity.h>
#include <host/Design/OccurrencePath.h>
#include <host/Design/Overrides.h>
#include <host/Geometry/Geometry.h>

#include <string>
#include <utility>
#include <vector>

namespace Pl::Comp {

/// One placing of a component inside another.
class ComponentInstance : public Entity {
public:
    ComponentInstance(Segment& segment, std::wstring name, Component* parent, Component& target,
                      const VxGeMatrix3d& placement)
        : Entity(segment, std::move(name)), parent_(parent), target_(&target), placement_(placement) {}

    /// Null for the root instance, which places the root component in the design.
    Component* parentComponent() const { return parent_; }
    Component* targetComponent() const { return target_; }

    /// From the target's space into the parent's.
    const VxGeMatrix3d& placement() const { return placement_; }

private:
    Component* parent_;
    Component* target_;
    VxGeMatrix3d placement_;
};

/// The instances inside one component, in the order in which they were added.
class ComponentInstances : public Entity {
public:
    using Entity::Entity;

    void add(ComponentInstance& instance) { instances_.push_back(&instance); }
    const std::vector<ComponentInstance*>& instances() const { return instances_; }

private:
    std::vector<ComponentInstance*> instances_;
};

/// A part or an assembly: bodies, and instances of other components.
class Component : public Entity {
public:
    Component(Segment& segment, std::wstring name);

    BREP::Bodies* bodies() const { return bodies_; }
    ComponentInstances* componentInstances() const { return instances_; }
    Overrides& overrides() { return overrides_; }
    const Overrides& overrides() const { return overrides_; }

    bool isRootComponent() const;

    /// The empty occurrence, then every one below it, depth first. With a context, not the suppressed ones.
    std::vector<OccurrencePath> occurrencePaths(const ComponentTraversalContext* context);

private:
    BREP::Bodies* bodies_;
    ComponentInstances* instances_;
    Overrides overrides_;
};

/// What the asset of a design offers as its adapter.
class ComponentAssetAdapter : public Object {
public:
    explicit ComponentAssetAdapter(ComponentInstance& rootInstance) : rootInstance_(&rootInstance) {}

    ComponentInstance* rootComponentInstance() const { return rootInstance_; }

private:
    ComponentInstance* rootInstance_;
};

}  // namespace Pl::Comp

namespace Ap {

/// A component of the CAD application. The segment of the topmost one holds a design's overriding bodies.
class TarvixComponent : public Pl::Comp::Component {
public:
    using Component::Component;
};

/// The component that a simulation works on. What lies above it does not count towards the identity of its bodies.
class WorkingComponent : public TarvixComponent {
public:
    using TarvixComponent::TarvixComponent;
};

}  // namespace Ap
