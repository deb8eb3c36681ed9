#pragma once

#include <host/Design/Body.h>
#include <host/Design/OccurrencePath.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace Pl::Comp {

/// A change that an assembly makes to one occurrence, leaving the component's other occurrences alone. It is not an
/// entity: it has no id, and is found again through what it applies to.
class Override : public Object {
public:
    const OccurrencePath& occurrencePath() const { return occurrence_; }

    /// The instance or body that is changed.
    Entity& subject() const { return *subject_; }

protected:
    Override(OccurrencePath occurrence, Entity& subject) : occurrence_(std::move(occurrence)), subject_(&subject) {}

private:
    OccurrencePath occurrence_;
    Entity* subject_;
};

/// Leaves out an occurrence, which must not be the empty one, with everything below it.
class ComponentSuppressionOverride : public Override {
public:
    explicit ComponentSuppressionOverride(const OccurrencePath& occurrence);
};

/// Leaves out one body.
class BodySuppressionOverride : public Override {
public:
    BodySuppressionOverride(OccurrencePath occurrence, BREP::Body& body) : Override(std::move(occurrence), body) {}

    StrongRef<BREP::Body> overriddenBody() const { return strongRef(static_cast<BREP::Body*>(&subject())); }
};

/// Puts another body in the place of one.
class BodyOverride : public Override {
public:
    BodyOverride(OccurrencePath occurrence, BREP::Body& overridden, BREP::Body& overriding)
        : Override(std::move(occurrence), overridden), overriding_(&overriding) {
        overriding.overriddenBody(overridden);
    }

    StrongRef<BREP::Body> overridingBody() const { return strongRef(overriding_); }

private:
    BREP::Body* overriding_;
};

/// The overrides that one component holds.
class Overrides {
public:
    void add(std::unique_ptr<Override> added) {
        bySubject_[{&added->subject(), added->occurrencePath().backInstance()}].push_back(added.get());
        overrides_.push_back(std::move(added));
    }

    /// Oldest first.
    const std::vector<std::unique_ptr<Override>>& overridesVector() const { return overrides_; }

    /// The newest override of that kind on `subject` in `occurrence`; null when there is none.
    template <class Kind>
    Kind* find(const Entity& subject, const OccurrencePath& occurrence) const {
        const auto candidates = bySubject_.find({&subject, occurrence.backInstance()});
        if (candidates == bySubject_.end()) return nullptr;
        Kind* newest = nullptr;
        for (Override* candidate : candidates->second) {
            auto* ofKind = queryInterface<Kind>(candidate);
            if (ofKind != nullptr && ofKind->occurrencePath() == occurrence) newest = ofKind;
        }
        return newest;
    }

private:
    std::vector<std::unique_ptr<Override>> overrides_;
    std::map<std::pair<const Entity*, const ComponentInstance*>, std::vector<Override*>> bySubject_;
};

}  // namespace Pl::Comp
