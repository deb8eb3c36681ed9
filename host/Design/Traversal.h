#pragma once

#include <host/Design/Component.h>

#include <map>
#include <utility>
#include <vector>

namespace Pl::Comp {

/// A position in an assembly, from which bodies are seen as the top component's overrides have them there.
class ComponentTraversalContext {
public:
    /// Starts at the component itself.
    explicit ComponentTraversalContext(const StrongRef<Component>& top) : occurrence_(*top) {}
    explicit ComponentTraversalContext(OccurrencePath occurrence) : occurrence_(std::move(occurrence)) {}

    const OccurrencePath& occurrencePath() const { return occurrence_; }
    void gotoOccurrencePath(const OccurrencePath& occurrence) { occurrence_ = occurrence; }

    /// The override that has the last word here on `body`, or on the body that it overrides; null when none has.
    BodyOverride* bodyOverrideAfterOverrides(const BREP::Body& body) const;

    bool isSuppressed(const BREP::Body& body) const;

    /// Whether this very occurrence is suppressed, whatever holds for those above it.
    bool isSuppressed(const OccurrencePath& occurrence) const;

    /// How many bodies the component has here.
    std::size_t bodiesAfterSuppressionAndOverrides() const;

private:
    const Overrides& overrides() const;

    OccurrencePath occurrence_;
};

/// Finds every body in and below a component, as the components themselves have them: without overrides.
class ComponentVisitor {
public:
    struct ByCreation {
        bool operator()(const StrongRef<BREP::Body>& a, const StrongRef<BREP::Body>& b) const {
            return a->id() < b->id();
        }
    };
    using OccurrencesByBody = std::map<StrongRef<BREP::Body>, std::vector<OccurrencePath>, ByCreation>;

    explicit ComponentVisitor(const StrongRef<Component>& component);

    /// Each occurrence starts at the visited component, and so does its object path.
    const OccurrencesByBody& occurrencePathsByTargetBody() const { return occurrences_; }

private:
    OccurrencesByBody occurrences_;
};

}  // namespace Pl::Comp
