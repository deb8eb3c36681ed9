/*
 * Reduces an object path to a top component and the chain of instances below it, and writes such a
 * chain back as a path. Chains are extended without checks, so valid() has to confirm that the
 * links fit.
 */
#include <host/Design/OccurrencePath.h>

#include <host/Design/Component.h>

#include <algorithm>

namespace Pl::Comp {

BaseOccurrencePath::BaseOccurrencePath(const ObjectPath& path) {
    for (Object* object : path.stack()) {
        auto* instance = queryInterface<ComponentInstance>(object);
        if (instance == nullptr) {
            // Only a component met before the first instance can be the top; later ones are merely
            // targets of instances.
            if (top_ == nullptr) top_ = queryInterface<Component>(object);
        } else if (instance->parentComponent() == nullptr) {
            // Kept apart from the chain, so its placement does not enter transform() and it does
            // not count in size().
            rootInstance_ = instance;
        } else {
            if (top_ == nullptr) {
                // The path named no component before this instance, so the top is inferred from
                // the root instance or else from the parent.
                top_ = rootInstance_ != nullptr ? rootInstance_->targetComponent() : instance->parentComponent();
            }
            instances_.push_back(instance);
        }
    }
    if (top_ == nullptr && rootInstance_ != nullptr) top_ = rootInstance_->targetComponent();
}

BaseOccurrencePath BaseOccurrencePath::child(ComponentInstance& instance) const {
    BaseOccurrencePath result = *this;
    result.instances_.push_back(&instance);
    return result;
}

Component* BaseOccurrencePath::component() const { return empty() ? top_ : backInstance()->targetComponent(); }

bool BaseOccurrencePath::valid() const {
    const Component* parent = top_;
    for (const ComponentInstance* instance : instances_) {
        if (instance->parentComponent() != parent) return false;
        parent = instance->targetComponent();
    }
    return top_ != nullptr;
}

bool BaseOccurrencePath::isStartof(const BaseOccurrencePath& other) const {
    // The size test must come first, because std::equal reads as many instances from `other` as
    // this chain has.
    return top_ == other.top_ && size() <= other.size() &&
           std::equal(instances_.begin(), instances_.end(), other.instances_.begin());
}

std::wstring BaseOccurrencePath::name() const {
    if (empty()) return top_ != nullptr ? top_->name() : std::wstring();
    std::wstring result = instances_.front()->name();
    for (std::size_t i = 1; i < size(); ++i) result += L'/' + instances_[i]->name();
    return result;
}

VxGeMatrix3d BaseOccurrencePath::transform() const {
    VxGeMatrix3d result;
    // Outermost placement first: with translations of 10 and then 2 along x, a point at 1 ends up
    // at 13.
    for (const ComponentInstance* instance : instances_) result = result * instance->placement();
    return result;
}

bool BaseOccurrencePath::objectPath(ObjectPath& path) const {
    // Clearing before the check is what leaves the path empty on failure.
    path.clear();
    if (!valid()) return false;
    if (rootInstance_ != nullptr) path.push(rootInstance_);
    path.push(top_);
    // Each level adds three objects, so one instance below a root instance gives a path of 2 + 3 =
    // 5.
    for (ComponentInstance* instance : instances_) {
        path.push(instance->parentComponent()->componentInstances());
        path.push(instance);
        path.push(instance->targetComponent());
    }
    return true;
}

}  // namespace Pl::Comp
