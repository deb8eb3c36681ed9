#pragma once

#include <DataModel/Core/VandoralEnum.h>

namespace VandoralDataModel {

/// Whether the data file of an object is meant to last.
class PersistenceType final : public VandoralEnum {
public:
    enum Value : std::uint32_t {
        Persistent = 0,
        Transient = 1,
    };

    PersistenceType(Value value = Persistent) : VandoralEnum(value) {}
    explicit PersistenceType(std::uint32_t value) : VandoralEnum(value) {}
    operator Value() const { return static_cast<Value>(value()); }

    const EnumTable& table() const override;
};

}  // namespace VandoralDataModel
