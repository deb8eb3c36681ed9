/*
 * Numbers the faces and edges of a kernel body once, in the constructor, and resolves what a body
 * or a component's list of bodies amounts to in one context. The two id lookups read that
 * numbering in opposite directions, while material and listing both ask the context which override
 * applies.
 */
#include <host/Design/Body.h>

#include <host/Design/Traversal.h>

namespace Pl::BREP {

Body::Body(Segment& segment, std::wstring name, GKMInterface::OwnedBody gkmBody)
    : Entity(segment, std::move(name)), gkmBody_(std::move(gkmBody)) {
    std::vector<FACE*> faces;
    std::vector<EDGE*> edges;
    GKMInterface::getFacesFromBody(gkmBody_.get(), faces);
    GKMInterface::getEdgesFromBody(gkmBody_.get(), edges);
    // Faces come before edges: with 6 faces and 12 edges, the faces get ids 1 to 6 and the edges 7
    // to 18. Changing this order would change the ids that paths hold.
    entities_.assign(faces.begin(), faces.end());
    entities_.insert(entities_.end(), edges.begin(), edges.end());
    std::uint64_t id = 0;
    for (const ENTITY* entity : entities_) ids_[entity] = ++id;
}

BodyType Body::getBodyType() const {
    if (entities_.empty()) return BodyType::Empty;
    if (GKMInterface::isSolidBody(gkmBody())) return BodyType::Solid;
    // The list holds faces and edges, so it outnumbers the edges only if there is a face: one face
    // with 4 edges gives 5 > 4, a sheet.
    return entities_.size() > GKMInterface::countEdgesInBody(gkmBody()) ? BodyType::Sheet : BodyType::Wire;
}

std::uint64_t Body::idOfEntity(const GKMInterface::SafeEntityPtr& entity) const {
    const auto found = ids_.find(entity.ptr());
    return found != ids_.end() ? found->second : 0;
}

GKMInterface::SafeEntityPtr Body::entityOfId(std::uint64_t id) const {
    // The lower bound matters as much as the upper one: id 0 would wrap around in the unsigned
    // subtraction.
    return GKMInterface::SafeEntityPtr(id >= 1 && id <= entities_.size() ? entities_[id - 1] : nullptr);
}

const PhysicalMaterial& Body::physicalMaterial(const Comp::ComponentTraversalContext* context) const {
    const Comp::BodyOverride* applying = context != nullptr ? context->bodyOverrideAfterOverrides(*this) : nullptr;
    return applying != nullptr ? applying->overridingBody()->material_ : material_;
}

void Bodies::add(Body& body) {
    body.parentBodies_ = this;
    bodies_.push_back(&body);
}

std::vector<StrongRef<Body>> Bodies::bodies(const Comp::ComponentTraversalContext* context) const {
    std::vector<StrongRef<Body>> result;
    for (Body* body : bodies_) {
        // Suppression is tested first, so a suppressed body stays out even when an override
        // applies to it.
        if (context != nullptr && context->isSuppressed(*body)) continue;
        const Comp::BodyOverride* applying = context != nullptr ? context->bodyOverrideAfterOverrides(*body) : nullptr;
        result.push_back(applying != nullptr ? applying->overridingBody() : strongRef(body));
    }
    return result;
}

}  // namespace Pl::BREP
