#pragma once

// What the study builder's source files share about references to exported geometry.

#include <DataModel/DataModel.h>
#include <VandoralDataModel/Utility/SequenceIndex.h>
#include <VandoralDataModel/Writer/Body.h>

#include <cstdint>

namespace Ap::Vdm {

/// An entity of an exported body, as a project names it.
struct EntityOrdinal {
    VandoralDataModel::GeometryReferenceType::Value type;
    int index;  ///< `Body::NOENTITY` when the body does not have it.

    // Stored projects have both forms of "no entity", 2^32 - 1 and 2^64 - 1, depending on what made the reference.
    std::uint64_t widenedWithoutSign() const { return static_cast<std::uint32_t>(index); }
    std::uint64_t widenedWithSign() const { return static_cast<std::uint64_t>(std::int64_t{index}); }
};

/// The type is `Undefined` for a path that means no body, face, edge or vertex.
EntityOrdinal referenceTypeAndIndex(const Body& body, const Pl::ObjectPath& path);

template <class Reference = VandoralDataModel::GeometryReference>
Reference makeReference(VandoralDataModel::GeometryReferenceType::Value type, std::uint64_t index) {
    Reference reference;
    reference.setType(type);
    reference.setGeometryComponentId(index);
    return reference;
}

/// The first of a study's attribute or designation assignments that is for the geometry, appended if there is none.
/// Null when the sequence refuses that.
template <class Assignment>
Assignment* assignmentFor(const VandoralDataModel::Geometry& geometry,
                          VandoralDataModel::VandoralObjectsArray<Assignment>& assignments, SequenceIndex& index) {
    const auto geometryIdOf = [](const Assignment& assignment) -> auto& { return assignment.getGeometryId().text(); };
    return index.findOrAppend(assignments, geometry.id().text(), geometryIdOf, [&] {
        Assignment assignment;
        assignment.setGeometryId(geometry.id());
        return assignment;
    });
}

}  // namespace Ap::Vdm
