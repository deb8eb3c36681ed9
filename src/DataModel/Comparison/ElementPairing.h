#pragma once

#include <DataModel/Comparison/Fingerprint.h>

#include <json/value.h>

#include <string>
#include <utility>
#include <vector>

namespace VandoralDataModel {

/// What an array element is recognised by on the other side.
struct ElementKey {
    const Json::Value* element = nullptr;
    std::size_t index = 0;
    std::string id;
    std::string type;  ///< In lower case.
    Fingerprint relationshipPath;
    Fingerprint signature;
    Fingerprint looseSignature;
};

/// Points into the keys that it was made from. Elements with an identical partner appear nowhere in it.
struct ElementPairing {
    /// In the order in which they were made.
    std::vector<std::pair<const ElementKey*, const ElementKey*>> pairs;

    /// In the order of their arrays.
    std::vector<const ElementKey*> unmatched1;
    std::vector<const ElementKey*> unmatched2;
};

/// Only elements with the same relationship path become partners: first the identical ones, then those with the same id
/// or loose signature, last those with the same type. Each element of side 1 in turn takes the first partner that is
/// still free. Takes linear time.
ElementPairing pairElements(const std::vector<ElementKey>& keys1, const std::vector<ElementKey>& keys2,
                            bool ignoreIdentifiers);

}  // namespace VandoralDataModel
