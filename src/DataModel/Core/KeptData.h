#pragma once

#include <json/value.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace VandoralDataModel {

using DocumentsById = std::unordered_map<std::string, Json::Value>;

/// What an object carries for a newer version of the library, to write it back whenever it is saved.
struct KeptData {
    std::string typeName;       ///< Empty unless the object stands in for one of another class.
    Json::Value document;       ///< The whole document that the object was read from.
    Json::Value relationships;  ///< Those that its class does not read, by key.

    /// The carried objects: those with these ids, and all that they relate to in turn.
    std::vector<std::string> relatedIds;

    /// Holds the documents of the carried objects. All objects of one load share it, so none is held twice.
    std::shared_ptr<const DocumentsById> documents;
};

/// The ids that a "relationships" object links to, in the order of its keys. What is no link to a valid id is left out.
std::vector<std::string> linkedIds(const Json::Value& relationships);

/// Walks depth first from `ids` along relationships, without recursion. `enter` gives the document to go on from, or
/// null to turn back; to end on a cycle it must do so for an id that it has seen.
void walkDocuments(const std::vector<std::string>& ids,
                   const std::function<const Json::Value*(const std::string& id)>& enter);

}  // namespace VandoralDataModel
