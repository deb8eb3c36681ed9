/*
 * Creates an object from the name of its class, in any letter case.
 */
#include <DataModel/Schema/Factory.h>

#include <DataModel/Platform/Text.h>

#include <algorithm>
#include <string>

namespace VandoralDataModel {

std::shared_ptr<VandoralUniqueObject> createObject(std::string_view className) {
    const std::string key = toLowerCase(className);
    const std::span<const FactoryEntry> table = factoryTable();
    // Binary search for the first key not below `key`, which need not equal it; an unknown name
    // gives null.
    const auto entry =
        std::partition_point(table.begin(), table.end(), [&](const FactoryEntry& each) { return each.key < key; });
    return entry != table.end() && entry->key == key ? entry->create() : nullptr;
}

}  // namespace VandoralDataModel
