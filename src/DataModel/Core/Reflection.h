#pragma once

#include <cstdint>
#include <iterator>
#include <string>
#include <type_traits>
#include <variant>

namespace VandoralDataModel {

class VandoralEnum;
class VandoralJson;
class VandoralObject;
class VandoralUniqueId;
struct DateTime;
struct Version;

enum class PropertyType : std::uint32_t {
    End = 0,  ///< Closes a property table.
    String = 1,
    Object = 2,        ///< An object that is embedded in its owner.
    ObjectsArray = 3,  ///< A sequence, of objects or of values.
    Enum = 4,
    Bool = 5,
    Int8 = 6,
    UInt8 = 7,
    Int16 = 8,
    UInt16 = 9,
    Int32 = 10,
    UInt32 = 11,
    Int64 = 12,
    UInt64 = 13,
    Float = 14,
    Double = 15,
    Ptr = 16,
    Json = 17,
    ExternalSerializer = 18,
    BinaryArray = 19,
    ExternalFile = 20,
    UniqueId = 21,
    Version = 22,
    DateTime = 23,
};

/// The member that holds a property. Embedded objects, containers and file-backed members are all `VandoralObject`s.
using MemberPointer =
    std::variant<std::string*, VandoralObject*, VandoralEnum*, bool*, std::int8_t*, std::uint8_t*, std::int16_t*,
                 std::uint16_t*, std::int32_t*, std::uint32_t*, std::int64_t*, std::uint64_t*, float*, double*,
                 VandoralJson*, VandoralUniqueId*, Version*, DateTime*>;

/// The `defaultText` that stands for the undefined id.
inline constexpr const char* kUndefinedIdDefault = "VandoralUniqueId::Undefined()";

/// One row of a property table. A default-constructed one closes the table.
struct PropertyDescriptor {
    const char* name = nullptr;  ///< Also its key in documents.
    PropertyType type = PropertyType::End;
    MemberPointer (*member)(VandoralObject& owner) = nullptr;

    /// If there is one, the property is left out of documents while it has this value.
    const char* defaultText = nullptr;
};

/// The properties that one class declares itself, in the order of reading and writing, and the way to its base class.
struct ClassDescriptor {
    const char* name = nullptr;
    const PropertyDescriptor* properties = nullptr;  ///< Null for `VandoralObject` and the containers.
    ClassDescriptor (*base)() = nullptr;

    const PropertyDescriptor* begin() const { return properties; }
    std::default_sentinel_t end() const { return {}; }

    /// Whether this is the class `other`, or one derived from it.
    bool isKindOf(const ClassDescriptor& other) const {
        return properties == other.properties || (base != nullptr && base().isKindOf(other));
    }
};

inline bool operator==(const PropertyDescriptor* row, std::default_sentinel_t /*end*/) {
    return row == nullptr || row->type == PropertyType::End;
}

/// The first property, from the root class down, for which `accept` is true; null if there is none.
template <class Predicate>
const PropertyDescriptor* findProperty(const ClassDescriptor& descriptor, Predicate&& accept) {
    if (descriptor.base != nullptr) {
        if (const PropertyDescriptor* inherited = findProperty(descriptor.base(), accept)) return inherited;
    }
    for (const PropertyDescriptor& property : descriptor) {
        if (accept(property)) return &property;
    }
    return nullptr;
}

/// The table row for a data member, as in `makeProperty<&ForceLoad::magnitude_>("Magnitude", PropertyType::Double)`.
template <auto Member>
constexpr PropertyDescriptor makeProperty(const char* name, PropertyType type, const char* defaultText = nullptr) {
    return []<class Owner, class T>(T Owner::*, PropertyDescriptor row) {
        row.member = [](VandoralObject& owner) -> MemberPointer { return &(static_cast<Owner&>(owner).*Member); };
        return row;
    }(Member, {name, type, nullptr, defaultText});
}

}  // namespace VandoralDataModel
