// How the objects of a study are tied to exported geometry.

#include <VandoralDataModel/Utility/Log.h>
#include <VandoralDataModel/Utility/VandoralDataUtils.h>
#include <VandoralDataModel/Writer/Study/Conversions.h>
#include <VandoralDataModel/Writer/Study/GeometryReferences.h>
#include <VandoralDataModel/Writer/Writer.h>

#include <array>

namespace Ap::Vdm {

using namespace VandoralDataModel;
namespace Kernel = Pl::GKMInterface;

namespace {

// Copies x, y and z as they come. Unlike `pointFromVertex`, it converts no units.
void setCoordinates(Point3d& point, const std::array<double, 3>& coordinates) {
    point.setX(coordinates[0]);
    point.setY(coordinates[1]);
    point.setZ(coordinates[2]);
}

// In the space of the host's own body, not of the assembly.
Point3d pointFromVertex(const VERTEX* vertex) { return inMetres(Kernel::getPosFromVertex(vertex)); }

// Finds the record by the attribute's id, or appends one, so several targets on the same geometry
// share one record. Only the id is stored, which lets the builder assign an attribute before it
// appends the copy to the study.
AttributeGeometryAssignment* recordFor(const Attribute& attribute, AttributeAssignment& assignment,
                                       SequenceIndex& index) {
    const auto attributeIdOf = [](const auto& record) -> auto& { return record.getAttributeId().text(); };
    return index.findOrAppend(assignment.getAttributes(), attribute.id().text(), attributeIdOf, [&] {
        AttributeGeometryAssignment record;
        record.setAttributeId(attribute.id());
        return record;
    });
}

// The type is part of the key because faces, edges and vertices are numbered separately. The colon
// keeps type 1 with index 12 apart from type 11 with index 2. The index is cut to 32 bits, so ids
// that differ only in their upper half match: 7 and 4294967303 both end in 7.
std::string entityKey(GeometryReferenceType::Value type, std::uint64_t index) {
    return std::to_string(type) + ':' + std::to_string(static_cast<std::uint32_t>(index));
}

// One that is there already may be of another class than `Reference`, and is then left without the details.
template <class Reference>
GeometryReference* referenceTo(const EntityOrdinal& entity, AttributeGeometryAssignment& record, SequenceIndex& index) {
    // Stored references and the new entity must go through the same key function, or a target
    // given twice would be appended twice.
    const auto keyOf = [](const GeometryReference& reference) {
        return entityKey(reference.getType(), reference.getGeometryComponentId());
    };
    return index.findOrAppend(record.getGeometryReferences(), entityKey(entity.type, entity.widenedWithoutSign()),
                              keyOf,
                              [&] { return makeReference<Reference>(entity.type, entity.widenedWithoutSign()); });
}

// A face that is targeted again takes the latest location. A null reference passes through
// unchanged, because the cast then gives null. The parameters are narrowed from double to float.
GeometryReference* withSurfacePoint(GeometryReference* reference, const VxGePoint2d& location) {
    if (auto* onSurface = dynamic_cast<GeometryReferenceUV*>(reference)) {
        onSurface->setU(static_cast<float>(location.x));
        onSurface->setV(static_cast<float>(location.y));
    }
    return reference;
}

// Gives null when the path does not lead to an edge, and the caller then adds neither a cylinder
// nor a tag.
GeometryReference* withEndPoints(GeometryReference* reference, const Pl::ObjectPath& path) {
    const EDGE* edge = GeometryUtils::entityFromPath(path).ptrAsEdge();
    if (edge == nullptr) return nullptr;
    auto* toEdge = dynamic_cast<GeometryReferenceEdge*>(reference);
    // The reference may come from an earlier target on the same edge. Without the check for empty,
    // a second pass would leave four points instead of two.
    if (toEdge != nullptr && toEdge->getEdgePoints().empty()) {
        toEdge->getEdgePoints().addCopy(pointFromVertex(Kernel::getEdgeStartVertex(edge)));
        toEdge->getEdgePoints().addCopy(pointFromVertex(Kernel::getEdgeEndVertex(edge)));
    }
    return reference;
}

// The host names a vertex as the start or end of an edge, so the path is resolved to the edge
// first and its leaf type picks the end. The point is overwritten, not appended, so repeating a
// target does no harm to it.
GeometryReference* withPoint(GeometryReference* reference, const Pl::ObjectPath& path) {
    const EDGE* edge = GeometryUtils::entityFromPath(path).ptrAsEdge();
    const bool isStart = path.leafClientType() == Pl::ClientType::StartVertex;
    const VERTEX* vertex = isStart ? Kernel::getEdgeStartVertex(edge) : Kernel::getEdgeEndVertex(edge);
    if (vertex == nullptr) return nullptr;
    if (auto* toPoint = dynamic_cast<GeometryReferencePoint*>(reference)) toPoint->getPoint() = pointFromVertex(vertex);
    return reference;
}

// Picks the class of reference by the kind of entity. A location counts only for a face; edges and
// vertices ignore it, and a face without one gets a plain reference, as a body does. An undefined
// kind returns before any reference is added to the record.
GeometryReference* createGeometryReference(const Body& body, const ModelRef& target,
                                           AttributeGeometryAssignment& record, SequenceIndex& index) {
    const Pl::ObjectPath& path = target.objectPath();
    const std::optional<VxGePoint2d> location = target.location();
    const EntityOrdinal entity = referenceTypeAndIndex(body, path);
    if (entity.type == GeometryReferenceType::Undefined) return nullptr;
    if (entity.type == GeometryReferenceType::Edge) {
        return withEndPoints(referenceTo<GeometryReferenceEdge>(entity, record, index), path);
    }
    if (entity.type == GeometryReferenceType::Vertex) {
        return withPoint(referenceTo<GeometryReferencePoint>(entity, record, index), path);
    }
    if (entity.type == GeometryReferenceType::Surface && location) {
        return withSurfacePoint(referenceTo<GeometryReferenceUV>(entity, record, index), *location);
    }
    return referenceTo<GeometryReference>(entity, record, index);
}

void idealizeCylinder(const Body& body, const Pl::ObjectPath& path, GeometryReference& reference) {
    std::array<double, 3> axisStart{};
    std::array<double, 3> axisEnd{};
    double radius = 0.0;
    if (!body.faceCylinderInfo(path, axisStart.data(), axisEnd.data(), radius)) return;
    // A cylinder that an earlier target stored is kept. An empty idealization, or one of another
    // class, makes the cast give null and is replaced below.
    if (dynamic_cast<const CylinderIdealization*>(reference.getIdealization().get()) != nullptr) return;

    CylinderIdealization cylinder;
    cylinder.setRadius(radius);
    setCoordinates(cylinder.getAxisStart(), axisStart);
    setCoordinates(cylinder.getAxisEnd(), axisEnd);
    reference.getIdealization().set(cylinder);
}

// An ordinal is a position in the kernel's list, because the writer numbers entities in that order.
template <class Kind>
Kind* entityAt(BODY* body, bool (*list)(BODY*, std::vector<Kind*>&), std::uint64_t index) {
    // The list is fetched again on each call, so the index must refer to the body's present order.
    // A body with six faces accepts 0 to 5, and anything above gives null.
    std::vector<Kind*> entities;
    list(body, entities);
    return index < entities.size() ? entities[index] : nullptr;
}

// Faces, edges and vertices are looked up by ordinal. Any other type, undefined included, stands
// for the body itself, whatever the index.
ENTITY* referencedEntity(BODY* body, const GeometryReference& reference) {
    const std::uint64_t index = reference.getGeometryComponentId();
    switch (reference.getType()) {
        case GeometryReferenceType::Surface: return entityAt(body, Kernel::getFacesFromBody, index);
        case GeometryReferenceType::Edge: return entityAt(body, Kernel::getEdgesFromBody, index);
        case GeometryReferenceType::Vertex: return entityAt(body, Kernel::getVerticesFromBody, index);
        default: return body;
    }
}

// A face passes the mark on to all its edges and an edge takes it itself. For a body or a vertex
// the list stays empty.
void addNoMergeAttributes(const Kernel::SafeEntityPtr& entity) {
    std::vector<EDGE*> edges;
    if (const FACE* face = entity.ptrAsFace()) Kernel::getEdgesFromFace(face, edges);
    if (EDGE* edge = entity.ptrAsEdge()) edges.push_back(edge);
    Kernel::addNoMergeAttrib(edges);
}

}  // namespace

// A path without a leaf type counts as the whole body. Both ends of an edge become the same vertex
// type, and the lookup tells them apart by the path.
EntityOrdinal referenceTypeAndIndex(const Body& body, const Pl::ObjectPath& path) {
    switch (path.leafClientType()) {
        case Pl::ClientType::None:
        case Pl::ClientType::Body: return {GeometryReferenceType::Body, body.bodyID(Body::ORDINAL)};
        case Pl::ClientType::Face: return {GeometryReferenceType::Surface, body.lookupFaceID(path, Body::ORDINAL)};
        case Pl::ClientType::Edge: return {GeometryReferenceType::Edge, body.lookupEdgeID(path, Body::ORDINAL)};
        case Pl::ClientType::StartVertex:
        case Pl::ClientType::EndVertex:
            return {GeometryReferenceType::Vertex, body.lookupVertexID(path, Body::ORDINAL)};
        default: return {GeometryReferenceType::Undefined, Body::NOENTITY};
    }
}

std::optional<WriterStudy::Exported> WriterStudy::findExported(const Pl::ObjectPath& path) const {
    const LookupVandoralBodyData found = writer().lookupVandoralBody(path);
    // The project check has to come before the geometry list is read, since the project may be
    // gone.
    if (!found.isValid() || !isInProject_()) return std::nullopt;
    return Exported{*found.vandoralBody(), projectBase().getGeometry()[found.geometryId()]};
}

// Works inwards from the geometry to its assignment, the attribute's record in it and the
// reference in that record. Each step may find nothing, and the target is then passed over without
// a message.
void WriterStudy::assignAttributeToGeometry(const ModelRef& target, const Attribute& attribute) const {
    const std::optional<Exported> exported = findExported(target.objectPath());
    if (!exported) return;
    AttributeAssignment* assignment = assignmentFor(exported->geometry, study_->getAttributesAssignment(), index_);
    if (assignment == nullptr) return;
    AttributeGeometryAssignment* record = recordFor(attribute, *assignment, index_);
    if (record == nullptr) return;
    GeometryReference* reference = createGeometryReference(exported->body, target, *record, index_);
    if (reference == nullptr) return;

    idealizeCylinder(exported->body, target.objectPath(), *reference);
    addGKMVandoralTag(exported->geometry, *reference, ADD_NO_MERGE_ATTRIBUTE);
}

// Targets are independent: one that was not exported does not stop those after it.
void WriterStudy::assignAttributeToGeometries(const std::vector<ModelRef>& targets, const Attribute& attribute) const {
    for (const ModelRef& target : targets) assignAttributeToGeometry(target, attribute);
}

// Collects all paths into one assignment, which can name only one geometry. The first path that is
// not empty decides which, and if it was not exported the call ends with the assignment untouched.
void WriterStudy::processGeometryAssignments(const std::vector<Pl::ObjectPath>& paths,
                                             GeometryAssignment& assignment) const {
    Sequence<GeometryReference> references;
    std::optional<Exported> first;
    for (const Pl::ObjectPath& path : paths) {
        if (path.empty()) continue;
        const std::optional<Exported> exported = findExported(path);
        if (!first) {
            if (!exported) return;
            first.emplace(*exported);
            assignment.setGeometryId(first->geometry.id());
        } else if (exported && &exported->body != &first->body) {
            // A path into another exported body drops the whole list: two faces of one body and
            // one of a second store no components.
            return;
        }
        const EntityOrdinal entity = referenceTypeAndIndex(first->body, path);
        const bool isKnownKind = entity.type != GeometryReferenceType::Undefined;
        // An undefined kind has no usable ordinal, so 0 is stored in its place.
        const GeometryReference reference = makeReference(entity.type, isKnownKind ? entity.widenedWithSign() : 0);
        references.addCopy(reference);
        addGKMVandoralTag(first->geometry, reference, ADD_NO_MERGE_ATTRIBUTE);
    }
    // Replaces what the assignment held. If every path was empty, that leaves an empty list.
    assignment.getGeometryComponents() = references;
}

// Only the paths of the targets are used, not their locations or radii. Since they share one
// assignment, they must lie on one body.
void WriterStudy::assignGeometryAssignments(const std::vector<ModelRef>& targets,
                                            GeometryAssignment& assignment) const {
    std::vector<Pl::ObjectPath> paths;
    paths.reserve(targets.size());
    for (const ModelRef& target : targets) paths.push_back(target.objectPath());
    processGeometryAssignments(paths, assignment);
}

// Each target gets an assignment of its own, so targets may lie on different bodies. One that
// resolves to nothing still adds an assignment, without components.
void WriterStudy::processGeometryAssignments(const std::vector<ModelRef>& targets,
                                             Sequence<GeometryAssignment>& assignments) const {
    for (const ModelRef& target : targets) {
        GeometryAssignment assignment;
        assignGeometryAssignments({target}, assignment);
        assignments.addCopy(assignment);
    }
}

void WriterStudy::collectBodiesGeomAssignments(const std::vector<Pl::ObjectPath>& paths,
                                               Sequence<GeometryAssignment>& assignments) const {
    for (const Pl::ObjectPath& path : paths) {
        // Skipping empty paths here keeps them from adding blank assignments.
        if (!path.empty()) processGeometryAssignments({ModelRef(path)}, assignments);
    }
}

// Writes the geometry's id and the reference's component id onto the kernel entity. The body must
// be registered for writing under that geometry id; otherwise a warning is logged and nothing is
// tagged.
void WriterStudy::addGKMVandoralTag(const Geometry& geometry, const GeometryReference& reference,
                                    bool addNoMerge) const {
    const auto registered = writer().gktsForWriting().find(geometry.id().text());
    if (registered == writer().gktsForWriting().end()) {
        logWarning("*VANDORAL* VandoralDataWriter was given GKM geometry to tag that wasn't in its map");
        return;
    }
    ENTITY* entity = referencedEntity(registered->second, reference);
    if (entity == nullptr) return;

    using namespace VandoralDataUtils;
    std::vector<std::string> oldTags;
    // Old tags go before the new one is written, so an entity that several attributes refer to
    // does not gather a tag for each.
    if (readGkmVandoralAttributes(entity, oldTags)) removeGkmVandoralAttributes(entity, oldTags.size());
    writeGkmVandoralAttribute(entity, makeVandoralAttribute(geometry.id().text(), reference.getGeometryComponentId()));
    if (addNoMerge) addNoMergeAttributes(Kernel::SafeEntityPtr(entity));
}

}  // namespace Ap::Vdm
