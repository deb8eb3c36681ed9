#pragma once

#include <DataModel/Serialization/IVandoralSerializer.h>

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace VandoralDataModel {

struct AttributeEntry {
    std::string_view name;
    std::string text;
};

/// The links of one property.
struct Relationship {
    std::string key;  ///< As it stands in the document.
    bool isArray = false;
    std::vector<RelationshipEntry> entries = {};
    std::unordered_map<std::string, std::size_t> indexById = {};

    /// Set if it is carried for a newer version. It has `entries` as well only if they say all that it does.
    const Json::Value* kept = nullptr;

    /// False for a property that has only had its stored links replaced by none.
    bool hasContent() const { return !entries.empty() || kept != nullptr; }
};

/// By the name under which each was recorded, which decides their order in the document.
using Relationships = std::map<std::string, Relationship>;

struct CarriedDocument {
    std::string id;
    const Json::Value* document;
};

/// What a save has gathered under one id.
struct ObjectRecord {
    std::string id;
    const VandoralUniqueObject* object = nullptr;
    const char* typeName = nullptr;  ///< Null unless its document is to be written.
    std::vector<AttributeEntry> attributes = {};
    std::vector<AttributeEntry> dataFileAttributes = {};
    Relationships relationships = {};
    std::vector<CarriedDocument> carried = {};

    bool isToBeWritten() const { return typeName != nullptr; }

    /// The relationships that the object carries, but for those under a key that it has written itself.
    Json::Value keptRelationships() const;
};

}  // namespace VandoralDataModel
