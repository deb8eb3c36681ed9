#pragma once

#include <DataModel/Comparison/Fingerprint.h>
#include <DataModel/Comparison/LookupTable.h>

#include <json/value.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace VandoralDataModel {

/// The names and values of an object's members, in byte order. A value of any other kind has none.
std::vector<std::pair<std::string_view, const Json::Value&>> membersOf(const Json::Value& value);

/// Nothing unless `value` is an object whose "id" has a text.
std::optional<std::string> idOf(const Json::Value& value);

/// The objects of one side's document and where each hangs below the root. It points into the document.
class ObjectGraph {
public:
    /// Of two elements with one id the later counts.
    void indexObjectsById(const Json::Value& array);

    /// Follows the relationships from `root` depth first. The first way to an id becomes its path, which reads like
    /// "project/studies[0]/study/loads[2]", or has no indices if the arrays are `unordered`.
    void mapRelationshipPaths(const Json::Value& root, bool unordered);

    bool hasObjects() const { return hasObjects_; }

    /// Null for an unknown id.
    const Json::Value* findObject(std::string_view id) const;

    /// Empty for an id that the root does not lead to.
    Fingerprint relationshipPath(std::string_view id) const;

private:
    struct Node {
        const Json::Value* object = nullptr;
        std::optional<Fingerprint> path;
        bool isVisited = false;
    };

    struct IdHash {
        std::size_t operator()(const Fingerprint& id) const { return hash_value(id); }
    };

    LookupTable<Fingerprint, Node, IdHash> nodesById_;
    bool hasObjects_ = false;
};

}  // namespace VandoralDataModel
