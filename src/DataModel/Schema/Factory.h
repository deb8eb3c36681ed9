#pragma once

#include <DataModel/Core/VandoralUniqueObject.h>

#include <memory>
#include <span>
#include <string_view>

namespace VandoralDataModel {

struct FactoryEntry {
    std::string_view key;  ///< The name of the class, in lower case.
    std::shared_ptr<VandoralUniqueObject> (*create)();
};

/// The generated sources instantiate it for each class.
template <class T>
std::shared_ptr<VandoralUniqueObject> makeObject() {
    return std::make_shared<T>();
}

/// What `createObject` chooses from: one entry for each class of the schema, in ascending order of their keys.
std::span<const FactoryEntry> factoryTable();

}  // namespace VandoralDataModel
