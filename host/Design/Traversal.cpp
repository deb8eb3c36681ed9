/*
 * Looks up, for one position in an assembly, the overrides held by the component at the top of its
 * path, and separately indexes the bodies of a component tree with no overrides applied.
 */
#include <host/Design/Traversal.h>

namespace Pl::Comp {
namespace {

// Lookups go by the replaced body, so a replacement and its original get the same answer.
const BREP::Body& originalOf(const BREP::Body& body) { return body.isOverriding() ? *body.overriddenBody() : body; }

}  // namespace

const Overrides& ComponentTraversalContext::overrides() const {
    static const Overrides none;
    const Component* top = occurrence_.topComponent();
    return top != nullptr ? top->overrides() : none;
}

BodyOverride* ComponentTraversalContext::bodyOverrideAfterOverrides(const BREP::Body& body) const {
    return overrides().find<BodyOverride>(originalOf(body), occurrence_);
}

bool ComponentTraversalContext::isSuppressed(const BREP::Body& body) const {
    return overrides().find<BodySuppressionOverride>(originalOf(body), occurrence_) != nullptr;
}

bool ComponentTraversalContext::isSuppressed(const OccurrencePath& occurrence) const {
    // The empty path names no instance, so it is ruled out before the dereference.
    return !occurrence.empty() &&
           overrides().find<ComponentSuppressionOverride>(*occurrence.backInstance(), occurrence) != nullptr;
}

std::size_t ComponentTraversalContext::bodiesAfterSuppressionAndOverrides() const {
    const Component* component = occurrence_.component();
    return component != nullptr ? component->bodies()->bodies(this).size() : 0;
}

ComponentVisitor::ComponentVisitor(const StrongRef<Component>& component) {
    for (const OccurrencePath& occurrence : component->occurrencePaths(nullptr)) {
        for (const auto& body : occurrence.component()->bodies()->bodies(nullptr)) {
            // A component placed twice gives its body two paths under one key.
            occurrences_[body].push_back(occurrence);
        }
    }
}

}  // namespace Pl::Comp
