/*
 * Builds object paths that lead to a body within an occurrence, and tells whether a path is
 * suppressed there. The public overloads reduce their input to an object path, look up the
 * override that applies, and leave the assembly of the path to `extend`. A `Context` that the
 * caller passes in is shared state: it is moved to the occurrence in question and left there.
 */
#include <VandoralDataModel/Utility/BodyPathUtils.h>

#include <algorithm>

namespace Ap::Vdm::BodyPathUtils {
namespace {

using Pl::queryInterface;
using Pl::Comp::BodyOverride;
using Pl::Comp::Component;
using Pl::Comp::OccurrencePath;

BodyOverride* overrideAt(const Pl::ObjectPath& path, const Pl::BREP::Body& body, Context* context) {
    const OccurrencePath occurrence(path);
    if (context == nullptr) return Context(occurrence).bodyOverrideAfterOverrides(body);
    // The context is moved only when it stands elsewhere, so successive bodies of one occurrence
    // need no further move.
    if (context->occurrencePath() != occurrence) context->gotoOccurrencePath(occurrence);
    return context->bodyOverrideAfterOverrides(body);
}

// `path` is a copy and `output` is written last. Input and output may therefore be the same
// object, and a failure leaves `output` as it was.
bool extend(Pl::ObjectPath path, Pl::BREP::Body& body, BodyOverride* bodyOverride, Pl::ObjectPath& output) {
    while (!path.empty() && queryInterface<Component>(path.leaf()) == nullptr) path.pop();
    // Popping stops at the innermost component; a path that has none ends up empty.
    if (path.empty()) return false;
    if (bodyOverride != nullptr) {
        path.push(bodyOverride);
        path.push(bodyOverride->overridingBody().get());
    } else {
        if (body.parentBodies() == nullptr) return false;
        path.push(body.parentBodies());
        path.push(&body);
    }
    output = path;
    return true;
}

const Component* firstComponent(const Pl::ObjectPath& path) {
    for (Pl::Object* object : path.stack()) {
        if (const auto* component = queryInterface<Component>(object)) return component;
    }
    return nullptr;
}

// An override counts for everything below its own occurrence: suppressing component A also covers
// a path through A to B. One for a body counts only if that body is the leaf.
bool suppresses(Pl::Comp::Override& candidate, const OccurrencePath& occurrence, const Pl::Object* leaf) {
    if (!candidate.occurrencePath().isStartof(occurrence)) return false;
    if (queryInterface<Pl::Comp::ComponentSuppressionOverride>(&candidate) != nullptr) return true;
    const auto* ofBody = queryInterface<Pl::Comp::BodySuppressionOverride>(&candidate);
    return ofBody != nullptr && ofBody->overriddenBody().get() == leaf;
}

}  // namespace

bool makeBodyObjectPath(const Pl::ObjectPath& input, const BodyRef& body, Pl::ObjectPath& output, Context* context) {
    if (!body) return false;
    if (!body->isOverriding()) return extend(input, *body, nullptr, output);
    // The override is looked up by the body that it replaces. Without one at this occurrence there
    // is no path, unlike in `makeBodyObjectPathAfterOverrides`, which then uses the body itself.
    BodyOverride* bodyOverride = overrideAt(input, *body->overriddenBody(), context);
    return bodyOverride != nullptr && extend(input, *body, bodyOverride, output);
}

bool makeBodyObjectPath(const Pl::Comp::BaseOccurrencePath& occurrence, const BodyRef& body, Pl::ObjectPath& output,
                        Context* context) {
    Pl::ObjectPath input;
    return occurrence.objectPath(input) && makeBodyObjectPath(input, body, output, context);
}

bool makeBodyObjectPath(Pl::ObjectPath& path, const BodyRef& body, Context* context) {
    return makeBodyObjectPath(path, body, path, context);
}

bool makeBodyObjectPathAfterOverrides(const Pl::ObjectPath& input, const BodyRef& body, Pl::ObjectPath& output,
                                      Context* context) {
    // The test of `body` comes first, as both calls after it dereference it.
    return body && extend(input, *body, overrideAt(input, *body, context), output);
}

bool makeBodyObjectPathAfterOverrides(const Pl::Comp::BaseOccurrencePath& occurrence, const BodyRef& body,
                                      Pl::ObjectPath& output, Context* context) {
    Pl::ObjectPath input;
    return occurrence.objectPath(input) && makeBodyObjectPathAfterOverrides(input, body, output, context);
}

bool makeBodyObjectPathAfterOverrides(Pl::ObjectPath& path, const BodyRef& body, Context* context) {
    return makeBodyObjectPathAfterOverrides(path, body, path, context);
}

bool isModelPathSuppressed(const Pl::ObjectPath& path) {
    const OccurrencePath occurrence(path);
    const Component* root = firstComponent(path);
    // A path that does not start from a root component is reported as not suppressed.
    if (!occurrence.valid() || root == nullptr || !root->isRootComponent()) return false;

    const auto& overrides = root->overrides().overridesVector();
    const auto applies = [&](const auto& candidate) { return suppresses(*candidate, occurrence, path.leaf()); };
    if (std::any_of(overrides.begin(), overrides.end(), applies)) return true;
    // A collection of bodies has no override of its own to find above. If it holds two bodies and
    // both are suppressed, the count is 0 and the collection counts as suppressed.
    return queryInterface<Pl::BREP::Bodies>(path.leaf()) != nullptr &&
           Context(occurrence).bodiesAfterSuppressionAndOverrides() == 0;
}

}  // namespace Ap::Vdm::BodyPathUtils
