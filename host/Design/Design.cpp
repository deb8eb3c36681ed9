/*
 * Builds a design as one asset with a segment for each component, and turns routes of instances
 * into object paths. Routes are checked by walking them down from the root instance, before an
 * override or suppression is stored. Overrides and suppressions go into the root component's list,
 * wherever the occurrence lies, and body paths are then worked out through a context that takes
 * them into account. The functions that pick by point search in the body's own space and name what
 * they find by its id in the body.
 */
#include <host/Design/Design.h>

#include <host/Base/Uuid.h>
#include <host/Design/Traversal.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace Pl {
namespace {

void require(bool holds, const char* mistake) {
    if (!holds) throw std::invalid_argument(mistake);
}

// The walk has no context, so suppressed occurrences count as well. It starts with the assembly
// itself, so an assembly contains itself.
bool contains(Comp::Component& assembly, const Comp::Component& component) {
    const std::vector<Comp::OccurrencePath> occurrences = assembly.occurrencePaths(nullptr);
    return std::any_of(occurrences.begin(), occurrences.end(),
                       [&](const auto& occurrence) { return occurrence.component() == &component; });
}

template <class Kind>
Kind* nearest(const ObjectPath& path, bool (*list)(BODY*, std::vector<Kind*>&), VxGePoint3d point) {
    const auto* body = queryInterface<BREP::Body>(path.leaf());
    std::vector<Kind*> candidates;
    if (body != nullptr) list(body->gkmBody(), candidates);
    // The point is brought into the body's space once, instead of moving each candidate out. For a
    // body placed by a translation of (12, 0, 0), the point (13, 0, 0) is searched as (1, 0, 0).
    point.transformBy(Comp::OccurrencePath(path).transform().inverse());

    Kind* best = nullptr;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (Kind* candidate : candidates) {
        const double distance = GKMInterface::distanceToEntity(candidate, point);
        // The strict comparison lets the candidate that was listed first win a tie.
        if (distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

ObjectPath pathThrough(const ObjectPath& body, unsigned int clientType, ENTITY* entity) {
    if (entity == nullptr) return {};
    const GKMInterface::SafeEntityPtr named(entity);
    return body.qualified(clientType, queryInterface<BREP::Body>(body.leaf())->idOfEntity(named));
}

}  // namespace

// The order matters: the root component needs the asset, the root instance needs the component,
// and the adapter needs the instance. Until the adapter is set, isRootComponent answers false. The
// null parent is what marks the instance as the root one when a path is read.
Design::Design(const std::wstring& name) : asset_(std::make_shared<Asset>(UuidGenerator::generateSeededUuid(name))) {
    Comp::Component& root = addComponent(name);
    rootInstance_ = &root.segment()->create<Comp::ComponentInstance>(name, nullptr, root, VxGeMatrix3d());
    asset_->adapter(std::make_unique<Comp::ComponentAssetAdapter>(*rootInstance_));
}

ObjectPath Design::addPart(const std::wstring& name, const Shape& shape, const VxGeMatrix3d& placement) {
    Comp::Component& part = addComponent(name);
    BREP::Body& body = addBody(part, L"Body", shape);
    // The part lies directly in the root, so its new instance is the whole route.
    return pathOf({place(part, *root(), name, placement)}, body);
}

BREP::Body& Design::addBody(Comp::Component& component, const std::wstring& name, const Shape& shape) {
    auto& body = component.segment()->create<BREP::Body>(name, shape.makeBody());
    // Listing the body also sets its parent collection, which occurrenceHolding checks later.
    component.bodies()->add(body);
    return body;
}

Ap::ShellBody& Design::addShellBody(Comp::Component& component, const std::wstring& name, const Shape& surface,
                                    double thickness, Ap::ShellBody::Kind kind) {
    auto& body = component.segment()->create<Ap::ShellBody>(name, surface.makeBody(), thickness, kind);
    component.bodies()->add(body);
    return body;
}

Comp::ComponentInstance& Design::place(Comp::Component& component, Comp::Component& parent, const std::wstring& name,
                                       const VxGeMatrix3d& placement) {
    // The search goes down from the component being placed, looking for the parent. With Plate
    // inside Pair, placing Pair in Plate throws, while placing Plate in Pair a second time is
    // fine. This keeps the recursive walk over occurrences finite.
    require(!contains(component, parent), "A component cannot be placed inside itself.");
    auto& instance = parent.segment()->create<Comp::ComponentInstance>(name, &parent, component, placement);
    parent.componentInstances()->add(instance);
    return instance;
}

Comp::OccurrencePath Design::occurrenceOf(const Route& route) const {
    // Starting from a path that holds the root instance, rather than from the root component,
    // makes the resulting object paths begin with that instance.
    Comp::OccurrencePath occurrence(ObjectPath{rootInstance_});
    for (Comp::ComponentInstance& instance : route) occurrence = occurrence.child(instance);
    // Each step only appends, so the whole chain is checked once at the end. An empty route passes
    // and stands for the root component.
    require(occurrence.valid(), "These instances do not lead down from the root component.");
    return occurrence;
}

Comp::OccurrencePath Design::occurrenceHolding(const Route& route, const BREP::Body& body) const {
    Comp::OccurrencePath occurrence = occurrenceOf(route);
    // An overriding body has no parent collection and is refused here, so callers pass the
    // original body even where an override applies.
    require(body.parentBodies() == occurrence.component()->bodies(), "This body is not one of that component's.");
    return occurrence;
}

ObjectPath Design::pathOf(const Route& route) const {
    ObjectPath path;
    occurrenceOf(route).objectPath(path);
    return path;
}

ObjectPath Design::pathOf(const Route& route, BREP::Body& body) const {
    const Comp::ComponentTraversalContext context(occurrenceHolding(route, body));
    ObjectPath path = pathOf(route);
    // The two endings differ: an overridden body is reached through its override, any other
    // through the collection that lists it.
    if (Comp::BodyOverride* applying = context.bodyOverrideAfterOverrides(body)) {
        path.push(applying);
        path.push(applying->overridingBody().get());
    } else {
        path.push(body.parentBodies());
        path.push(&body);
    }
    return path.qualified(ClientType::Body);
}

ObjectPath Design::overrideBody(const Route& route, BREP::Body& body, const Shape& shape) {
    const Comp::OccurrencePath occurrence = occurrenceHolding(route, body);
    auto& overriding = segment()->create<BREP::Body>(body.name(), shape.makeBody());
    // Without a context this is the original's own material, not that of an earlier override. It
    // is passed by value, so later changes to the original do not reach the overriding body.
    overriding.setPhysicalMaterial(body.physicalMaterial());
    root()->overrides().add(std::make_unique<Comp::BodyOverride>(occurrence, body, overriding));
    // The path is worked out after the override is added, so that it can lead through it.
    return pathOf(route, body);
}

void Design::suppress(const Route& route) {
    require(!route.empty(), "The root component cannot be suppressed.");
    root()->overrides().add(std::make_unique<Comp::ComponentSuppressionOverride>(occurrenceOf(route)));
}

void Design::suppress(const Route& route, BREP::Body& body) {
    // An empty route is allowed here, unlike for a whole occurrence: it means a body of the root
    // component.
    root()->overrides().add(std::make_unique<Comp::BodySuppressionOverride>(occurrenceHolding(route, body), body));
}

ObjectPath faceNear(const ObjectPath& body, const VxGePoint3d& point) {
    return pathThrough(body, ClientType::Face, nearest(body, GKMInterface::getFacesFromBody, point));
}

ObjectPath edgeNear(const ObjectPath& body, const VxGePoint3d& point) {
    return pathThrough(body, ClientType::Edge, nearest(body, GKMInterface::getEdgesFromBody, point));
}

// Only faces and edges have ids in a body, so a vertex is named as the start or end of an edge
// that meets it.
ObjectPath vertexNear(const ObjectPath& body, const VxGePoint3d& point) {
    const VERTEX* vertex = nearest(body, GKMInterface::getVerticesFromBody, point);
    std::vector<EDGE*> edges;
    GKMInterface::getEdgesFromVertex(vertex, edges);
    for (EDGE* edge : edges) {
        // The first edge that starts at the vertex is preferred. If edge A ends there and edge B
        // starts there, the path names B's start, even when A is listed first.
        if (GKMInterface::getEdgeStartVertex(edge) == vertex) return pathThrough(body, ClientType::StartVertex, edge);
    }
    // No edge starts here, so the vertex is the end of the first one. Without edges, the null
    // gives an empty path.
    return pathThrough(body, ClientType::EndVertex, edges.empty() ? nullptr : edges.front());
}

}  // namespace Pl
