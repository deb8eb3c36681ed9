#pragma once

#include <host/Base/ObjectPath.h>
#include <host/Geometry/Geometry.h>

#include <string>
#include <vector>

namespace Pl::Comp {

class Component;
class ComponentInstance;

/// One appearance of a component below a top component: the instances that lead down to it. The empty occurrence is
/// the top component itself. A design's root instance is not counted among the instances.
class BaseOccurrencePath {
public:
    BaseOccurrencePath() = default;
    explicit BaseOccurrencePath(Component& top) : top_(&top) {}

    /// The occurrence that an object path goes through.
    explicit BaseOccurrencePath(const ObjectPath& path);

    /// The occurrence one level further down.
    BaseOccurrencePath child(ComponentInstance& instance) const;

    bool empty() const { return instances_.empty(); }
    std::size_t size() const { return instances_.size(); }
    const std::vector<ComponentInstance*>& componentBaseInstances() const { return instances_; }

    /// Null when there is no such instance.
    ComponentInstance* componentInstance(std::size_t index) const {
        return index < size() ? instances_[index] : nullptr;
    }
    ComponentInstance* backInstance() const { return empty() ? nullptr : instances_.back(); }

    /// Where the occurrence starts, and the component that it is an appearance of. Null when made from nothing.
    Component* topComponent() const { return top_; }
    Component* component() const;

    /// Whether there is a top component, and each instance lies in the component that the one before it places.
    bool valid() const;

    /// Whether `other` is this occurrence or lies below it.
    bool isStartof(const BaseOccurrencePath& other) const;

    /// The instances' names, joined by "/"; for the empty occurrence, the top component's.
    std::wstring name() const;

    /// From the component's space into the top component's.
    VxGeMatrix3d transform() const;

    /// The path down to the component. It starts at the top component, or at the root instance when the occurrence
    /// was made from a path that did. False, with `path` empty, for an occurrence that is not valid.
    bool objectPath(ObjectPath& path) const;

    bool operator==(const BaseOccurrencePath& other) const {
        return top_ == other.top_ && instances_ == other.instances_;
    }

private:
    ComponentInstance* rootInstance_ = nullptr;
    Component* top_ = nullptr;
    std::vector<ComponentInstance*> instances_;
};

using OccurrencePath = BaseOccurrencePath;

}  // namespace Pl::Comp
