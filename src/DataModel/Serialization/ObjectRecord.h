#pragma once

#include <DataModel/Core/IdMap.h>
#include <DataModel/Serialization/IVandoralSerializer.h>

#include <list>
#include <map>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

// A save gathers a dozen small things for each object and drops them all at once. So they are cut from one arena, and
// their texts are views: of the objects themselves, or of that arena.

namespace VandoralDataModel {

struct AttributeEntry {
    std::string_view name;
    std::string_view text;
};

using AttributeEntries = std::pmr::list<AttributeEntry>;

/// The links of one property.
struct Relationship {
    std::string_view key;  ///< As it stands in the document.
    bool isArray = false;
    std::pmr::vector<RelationshipEntry> entries = {};
    IdMap<std::size_t> indexById = {};

    /// Set if it is carried for a newer version. It has `entries` as well only if they say all that it does.
    const Json::Value* kept = nullptr;

    /// False for a property that has only had its stored links replaced by none.
    bool hasContent() const { return !entries.empty() || kept != nullptr; }
};

/// By the name under which each was recorded, which decides their order in the document.
using Relationships = std::pmr::multimap<std::string_view, Relationship>;

struct CarriedDocument {
    std::string id;
    const Json::Value* document;
};

/// What a save has gathered under one id.
struct ObjectRecord {
    ObjectRecord(std::string_view objectId, std::pmr::memory_resource& arena)
        : id(objectId), attributes(&arena), dataFileAttributes(&arena), relationships(&arena) {}

    std::string_view id;
    const VandoralUniqueObject* object = nullptr;
    const char* typeName = nullptr;  ///< Null unless its document is to be written.
    bool isOpen = false;             ///< While its members are being saved.
    AttributeEntries attributes;
    AttributeEntries dataFileAttributes;
    Relationships relationships;
    std::vector<CarriedDocument> carried;

    bool isToBeWritten() const { return typeName != nullptr; }

    /// The relationships that the object carries, but for those under a key that it has written itself.
    Json::Value keptRelationships() const;
};

using ObjectRecords = std::pmr::list<ObjectRecord>;

}  // namespace VandoralDataModel
