#pragma once

#include <DataModel/Comparison/FolderComparison.h>

#include <json/value.h>

namespace VandoralDataModel {

struct ComparedDocument {
    const Json::Value& root;

    /// Takes the blame for differences outside every object that has an id.
    VandoralUniqueId id;
};

/// Compares two trees whose arrays are unordered collections, and adds to the object differences of `result` and to the
/// signatures that `options` ask for. The first array with ids holds the objects that relationships refer to, the root
/// first. False without a record if what differs has no name: an element without an id, or an object whose id is not
/// valid.
bool compareDocuments(const ComparedDocument& document1, const ComparedDocument& document2,
                      const FolderComparison& options, FolderComparisonResult& result);

}  // namespace VandoralDataModel
