/*
 * Gives each component its own lists of bodies and instances, and walks the instances to find the
 * occurrences below it.
 */
#include <host/Design/Component.h>

#include <host/Design/Traversal.h>

namespace Pl::Comp {
namespace {

void collect(const OccurrencePath& occurrence, const ComponentTraversalContext* context,
             std::vector<OccurrencePath>& found) {
    found.push_back(occurrence);
    for (ComponentInstance* instance : occurrence.component()->componentInstances()->instances()) {
        const OccurrencePath child = occurrence.child(*instance);
        // A suppressed child is not entered, so everything below it drops out too. The occurrence
        // that the walk starts from is not tested.
        if (context == nullptr || !context->isSuppressed(child)) collect(child, context, found);
    }
}

}  // namespace

// The occurrence must not be empty, because its last instance is dereferenced.
ComponentSuppressionOverride::ComponentSuppressionOverride(const OccurrencePath& occurrence)
    : Override(occurrence, *occurrence.backInstance()) {}

// The base takes its id first, so the component's id precedes those of its two lists, which the
// same segment owns.
Component::Component(Segment& segment, std::wstring name)
    : Entity(segment, std::move(name)),
      bodies_(&segment.create<BREP::Bodies>()),
      instances_(&segment.create<ComponentInstances>()) {}

bool Component::isRootComponent() const {
    const auto* adapter = asset() != nullptr ? queryInterface<ComponentAssetAdapter>(asset()->adapter()) : nullptr;
    return adapter != nullptr && adapter->rootComponentInstance()->targetComponent() == this;
}

std::vector<OccurrencePath> Component::occurrencePaths(const ComponentTraversalContext* context) {
    std::vector<OccurrencePath> found;
    collect(OccurrencePath(*this), context, found);
    return found;
}

}  // namespace Pl::Comp
