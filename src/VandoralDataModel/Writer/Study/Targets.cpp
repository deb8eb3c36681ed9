// The roles that bodies and faces play in a study.

#include <VandoralDataModel/Utility/Log.h>
#include <VandoralDataModel/Writer/Study/Conversions.h>
#include <VandoralDataModel/Writer/Study/GeometryReferences.h>
#include <VandoralDataModel/Writer/WriterStudy.h>

#include <iomanip>
#include <locale>
#include <set>
#include <sstream>
#include <tuple>

namespace Ap::Vdm {

using namespace VandoralDataModel;

namespace {

// A designation leaves the edges of its faces free to be merged.
constexpr bool kAddNoMerge = false;

// The body is referred to by its ordinal, widened to the unsigned 64-bit number that references
// hold. addAnalysisTarget and addObstacleOffset use this because they always act on entire bodies,
// whatever the target's path points at.
GeometryReference wholeBody(const Body& body) {
    return makeReference(GeometryReferenceType::Body, static_cast<std::uint64_t>(body.bodyID(Body::ORDINAL)));
}

DesignationGenerativeDesignGeometry designate(const GeometryReference& reference, EGeometryType type) {
    using Role = DesignationGenerativeDesignGeometryType;
    DesignationGenerativeDesignGeometry designation;
    // Any type that matches neither KeepIn nor KeepOut falls back to Seed, so a new geometry type
    // would be written as a seed until it gets a case of its own.
    designation.setType(sameNumber(type, Role::KeepIn, Role::KeepOut).value_or(Role::Seed));
    designation.getGeometryReferences().addCopy(reference);
    return designation;
}

/// The designation for faces of that type, appended if there is none. Null when that is refused.
Designation* fluidDesignation(DesignationAssignment& assignment, EGeometryFluidType type) {
    using Role = DesignationGDGeometryFluidType;
    // Faces that are neither inlet nor outlet are written as Preserve. The search below compares
    // this role and not the caller's type, so that faces with the same role gather in one
    // designation.
    const Role::Value role = sameNumber(type, Role::Inlet, Role::Outlet).value_or(Role::Preserve);
    for (const auto& existing : assignment.getDesignations().getAllOfType<DesignationGDGeometryFluid>()) {
        if (existing->getType() == role) return existing.get();
    }
    DesignationGDGeometryFluid designation;
    designation.setType(role);
    return appendCopy(assignment.getDesignations(), designation);
}

TransformationOffset makeTransformationOffset(double metres) {
    std::ostringstream name;
    // The classic locale keeps the name the same on every machine. Under a global locale with a
    // decimal comma, the number in it would otherwise be written differently.
    name.imbue(std::locale::classic());
    // Six fixed decimals give 0.0025 the name "Transformation Offset 0.002500m". Offsets that
    // differ by less than a micrometre can share a name, but the value set below keeps full
    // precision.
    name << "Transformation Offset " << std::fixed << std::setprecision(6) << metres << 'm';

    TransformationOffset offset;
    offset.setName(name.str());
    offset.setDescription("Transformation Offset");
    offset.setValue(metres);
    return offset;
}

}  // namespace

// Both failures give an empty result and differ just in the warning that is logged. Callers that
// tolerate a missing body, or that need no log entry, call findExported directly.
std::optional<WriterStudy::Exported> WriterStudy::resolveTarget(const ModelRef& target) const {
    if (target.objectPath().empty()) {
        logWarning("*SIM* Could not resolve object path of target");
        return std::nullopt;
    }
    const std::optional<Exported> exported = findExported(target.objectPath());
    if (!exported) logWarning("*SIM* target didn't have a VandoralBody");
    return exported;
}

void WriterStudy::appendSeparateAssignment(const Attribute& attribute, const Geometry& geometry,
                                           const GeometryReference& reference) const {
    // The attribute is named by its id alone, so the object passed in must carry the same id as
    // the one in the study. Each call adds a new assignment and does not look for an existing one
    // of the same geometry: two faces of one body give two assignments.
    AttributeGeometryAssignment record;
    record.setAttributeId(attribute.id());
    record.getGeometryReferences().addCopy(reference);

    AttributeAssignment assignment;
    assignment.setGeometryId(geometry.id());
    assignment.getAttributes().addCopy(record);
    study_->getAttributesAssignment().addCopy(assignment);
}

// Targets are resolved and written one at a time, so when one fails, the designations of those
// before it stay in the study. addFluidTarget resolves them all first.
bool WriterStudy::addTarget(const Targets& targets, EGeometryType type) try {
    std::set<std::tuple<const Geometry*, GeometryReferenceType::Value, int>> designated;
    for (const ModelRef& target : targets) {
        if (!target.upToDate()) continue;
        const std::optional<Exported> exported = resolveTarget(target);
        if (!exported) return false;
        const EntityOrdinal entity = referenceTypeAndIndex(exported->body, target.objectPath());
        // A target that leads to the same geometry, kind and index as an earlier one is skipped,
        // so a face that is selected twice is designated and tagged once.
        if (!designated.emplace(&exported->geometry, entity.type, entity.index).second) continue;

        // The index is widened without its sign here, whereas addFluidTarget and
        // addLocalMeshRefinement keep it. The two are not interchangeable, as they give different
        // references for a negative index.
        const GeometryReference reference = makeReference(entity.type, entity.widenedWithoutSign());
        auto* assignment = assignmentFor(exported->geometry, study_->getDesignationsAssignment(), index_);
        // A negative result from addCopy means that the designation was not accepted. The tag
        // below is written only after this succeeds, so no tag refers to a designation that is
        // absent.
        if (assignment == nullptr || assignment->getDesignations().addCopy(designate(reference, type)) < 0) {
            return false;
        }
        // A path of no known kind names no entity. Tagged as the body, it would take that body's own tag away.
        if (entity.type != GeometryReferenceType::Undefined) {
            addGKMVandoralTag(exported->geometry, reference, kAddNoMerge);
        }
    }
    return true;
} catch (...) {
    refused(__func__);
    return false;
}

bool WriterStudy::addFluidTarget(const Targets& targets, EGeometryFluidType type) try {
    // Nothing is written until all are resolved, and then in the order of the geometries' ids.
    std::multimap<VandoralUniqueId, std::pair<const Geometry*, GeometryReference>> faces;
    for (const ModelRef& target : targets) {
        if (!target.upToDate()) continue;
        const std::optional<Exported> exported = resolveTarget(target);
        if (!exported) return false;
        // Each target is looked up as a face, without asking what kind of entity its path names,
        // since fluid roles are given to faces alone.
        const EntityOrdinal face{GeometryReferenceType::Surface,
                                 exported->body.lookupFaceID(target.objectPath(), Body::ORDINAL)};
        faces.emplace(exported->geometry.id(),
                      std::pair(&exported->geometry, makeReference(face.type, face.widenedWithSign())));
    }

    // A multimap keeps entries with equal keys in the order of insertion, so faces of one geometry
    // stay in the order of the targets. Targets on geometries B, A, B, with A's id the smaller,
    // are written as A, then the first B, then the second.
    for (const auto& entry : faces) {
        const auto& [geometry, reference] = entry.second;
        auto* assignment = assignmentFor(*geometry, study_->getDesignationsAssignment(), index_);
        Designation* designation = assignment != nullptr ? fluidDesignation(*assignment, type) : nullptr;
        // The face joins the designation for its role, so several inlets on one geometry end up as
        // references of a single designation.
        if (designation == nullptr || designation->getGeometryReferences().addCopy(reference) < 0) return false;
        addGKMVandoralTag(*geometry, reference, kAddNoMerge);
    }
    return true;
} catch (...) {
    refused(__func__);
    return false;
}

WriterStudy::Handle WriterStudy::addAnalysisTarget(const ModelRef& target) try {
    // The target is looked up directly, so a body that was not exported gives a null handle
    // without a warning, and whether the target is up to date is not asked.
    const std::optional<Exported> exported = findExported(target.objectPath());
    if (!exported) return nullptr;

    const GeometryReference reference = wholeBody(exported->body);
    Designation designation(DesignationType::SimulationGeometry);
    designation.getGeometryReferences().addCopy(reference);

    // A new assignment is made for each analysis target instead of extending the geometry's
    // existing one, because the returned handle has to stand for this entry in the array.
    DesignationAssignment assignment;
    assignment.setGeometryId(exported->geometry.id());
    assignment.getDesignations().addCopy(designation);
    addGKMVandoralTag(exported->geometry, reference, kAddNoMerge);
    return append(study_->getDesignationsAssignment(), assignment);
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addObstacleOffset(double offset, const Targets& targets) try {
    // The offset is converted once, before the transformation is made, so the name and the stored
    // value both are in metres.
    const TransformationOffset transformation = makeTransformationOffset(inMetres(offset));
    Handle handle = append(generativeShapeSetup().getTransformations(), transformation);
    for (const ModelRef& target : targets) {
        // A target without an exported body is passed over, and the rest still get the offset.
        // Each body found gets its own assignment, which refers to the one shared transformation
        // by id.
        if (const std::optional<Exported> exported = findExported(target.objectPath())) {
            appendSeparateAssignment(transformation, exported->geometry, wholeBody(exported->body));
        }
    }
    return handle;
} catch (...) {
    return refused(__func__);
}

}  // namespace Ap::Vdm
