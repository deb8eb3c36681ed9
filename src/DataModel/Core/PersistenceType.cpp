/*
 * Pairs the persistence values with their names in one constant table that all objects of the
 * class share.
 */
#include <DataModel/Core/PersistenceType.h>

namespace VandoralDataModel {

const EnumTable& PersistenceType::table() const {
    static constexpr EnumEntry kEntries[] = {{Persistent, "Persistent"}, {Transient, "Transient"}};
    static constexpr EnumTable kTable{"PersistenceType", kEntries};
    return kTable;
}

}  // namespace VandoralDataModel
