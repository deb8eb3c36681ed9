#pragma once

#include <DataModel/Core/VandoralUniqueId.h>

#include <cstdint>
#include <string>

namespace VandoralDataModel {

enum class DifferenceKind : std::uint32_t {
    Unknown = 0,
    AdditionalProperty = 1,
    PropertyValueMismatch = 2,
    PropertyTypeMismatch = 4,
    AdditionalObject = 8,
};

/// One sentence for people to read. Empty for a kind that has no name.
const char* differenceDescription(DifferenceKind kind);

/// A difference between two documents, as one of the two sides sees it. A mismatch is recorded on both sides, something
/// additional only on the side that has it.
struct ObjectDifference {
    /// The object around the difference: the nearest one with an id, or else the one that the file is named after.
    VandoralUniqueId objectId = VandoralUniqueId::Undefined();

    DifferenceKind kind = DifferenceKind::Unknown;

    /// The member names from the root of the document, such as "data/attributes/Name". Only the path of an additional
    /// object has an index: "data[3]".
    std::string path;

    /// For an additional property its name, for an additional object its id.
    std::string value;

    std::string otherValue;
    std::string description;
};

}  // namespace VandoralDataModel
