/*
 * Turns the properties of an object into attribute texts and relationships that go to the
 * serializer of a save request. `writeAll` walks the descriptors, and `std::visit` picks the
 * `write` overload for the member's type. Plain values pass `equalsDefault` and then `valueText`,
 * while JSON, ids, nested objects and binary arrays have overloads of their own. The walk ends at
 * the first code other than `Ok`, and what was filed before it stays with the serializer.
 */
#include <DataModel/Serialization/PropertyWriter.h>

#include <DataModel/Core/DateTime.h>
#include <DataModel/Core/JsonText.h>
#include <DataModel/Core/NumberText.h>
#include <DataModel/Core/VandoralJson.h>
#include <DataModel/Core/VandoralMessages.h>
#include <DataModel/Core/Version.h>
#include <DataModel/Platform/Text.h>
#include <DataModel/Serialization/BinarySerializer.h>
#include <DataModel/Serialization/IVandoralSerializer.h>

#include <charconv>
#include <concepts>
#include <limits>

namespace VandoralDataModel {
namespace {

std::string valueText(const std::string& value) { return quoteJsonString(value); }
std::string valueText(const VandoralEnum& value) { return quoteJsonString(value.toString()); }
std::string valueText(const VandoralUniqueId& value) { return quoteJsonString(value.text()); }
std::string valueText(bool value) { return value ? "true" : "false"; }
std::string valueText(float value) { return floatToJsonText(value); }
std::string valueText(double value) { return doubleToJsonText(value); }
std::string valueText(std::integral auto value) { return std::to_string(value); }

// Takes the member by reference and changes the object itself, so that object and document agree.
// A version higher than the library's is kept.
std::string valueText(Version& value) {
    if (!value.isHigherThan(libraryVersion())) value = libraryVersion();
    return quoteJsonString(value.text);
}

std::string valueText(DateTime& value) {
    if (value.isUnset()) value = DateTime::now();
    return quoteJsonString(value.toText());
}

template <class T>
bool equalsDefault(const T& value, std::string_view text) {
    if constexpr (std::same_as<T, std::string>) {
        return value == text;
    } else if constexpr (std::same_as<T, VandoralEnum>) {
        return value.toString() == text;
    } else if constexpr (std::same_as<T, VandoralUniqueId>) {
        return value.text() == (text == kUndefinedIdDefault ? "" : text);
    } else if constexpr (std::same_as<T, bool>) {
        // Has to come before the arithmetic branch, since `bool` is arithmetic too and
        // `std::from_chars` does not take it. A default text other than "true" counts as false.
        return value == (text == "true");
    } else if constexpr (std::is_arithmetic_v<T>) {
        // `std::from_chars` leaves `number` alone if the text does not parse, so such a default
        // counts as 0 for an integer. With the text "7", an integer member of 7 equals its
        // default.
        T number = std::numeric_limits<T>::quiet_NaN();  // Which is 0 for an integer.
        std::from_chars(text.begin(), text.end(), number);
        return std::integral<T> ? value == number : areSameNumber(value, number);
    } else {
        // `Version` and `DateTime` end here, so they are written whatever their default, and
        // `valueText` gets to raise or stamp them.
        return false;
    }
}

class PropertyWriter {
public:
    PropertyWriter(VandoralObject& object, const SaveRequest& request) : object_(object), request_(request) {}

    PropertyWriteResult writeAll() {
        const auto fails = [&](const PropertyDescriptor& property) {
            if (isIdProperty(property)) return false;
            // Set before the write, because nested members and binary arrays are handed `request_`
            // and can see which property they are saved for.
            request_.property = &property;
            result_.code = std::visit([&](auto* member) { return write(property, *member); }, property.member(object_));
            return result_.code != MessageCode::Ok;
        };
        if (findProperty(object_.classDescriptor(), fails) != nullptr) {
            object_.reportMessage(request_.messages, result_.code,
                                  "Cannot save object with ID=" + request_.ownerId->text() + " internal or binary");
        }
        return result_;
    }

private:
    template <class T>
    int write(const PropertyDescriptor& property, T& member) {
        // The null test comes first, as a `std::string_view` cannot be made from a null pointer.
        // Without a default the value is always written.
        if (property.defaultText == nullptr || !equalsDefault(member, property.defaultText)) {
            request_.serializer.addAttribute(*request_.ownerId, property.name, valueText(member));
        }
        return MessageCode::Ok;
    }

    int write(const PropertyDescriptor& property, VandoralJson& member) {
        request_.serializer.addAttribute(*request_.ownerId, property.name,
                                         request_.serializer.jsonTexts().textOf(member));
        return MessageCode::Ok;
    }

    /// An id kept as a text that is not valid would make the load of the folder fail.
    int write(const PropertyDescriptor& property, VandoralUniqueId& member) {
        // The explicit template argument matters: a plain call would choose this overload again
        // and recurse without end.
        return member.isValid() ? write<VandoralUniqueId>(property, member) : MessageCode::InvalidId;
    }

    // `property.type` alone justifies the casts, so a descriptor must state the type that its
    // member really has.
    int write(const PropertyDescriptor& property, VandoralObject& member) {
        if (property.type == PropertyType::BinaryArray) {
            return writeBinaryArray(property, static_cast<BinarySerializer&>(member));
        }
        if (property.type == PropertyType::Object) {
            recordObjectRelationship(property, static_cast<VandoralUniqueObject&>(member));
        }
        return member.save(request_);
    }

    // The attribute holds the file name, not the data, and is filed only once the data is saved.
    int writeBinaryArray(const PropertyDescriptor& property, BinarySerializer& member) {
        std::string fileName;
        if (const int code = member.saveBinaryArray(request_, fileName); code != MessageCode::Ok) return code;
        if (fileName != member.storedFileName()) result_.renamedDataFile = true;
        return write(property, fileName);
    }

    /// The serializer reports a link that it refuses, and the save goes on without it.
    void recordObjectRelationship(const PropertyDescriptor& property, const VandoralUniqueObject& member) {
        // A new owner has no links in the folder, however old the members that it was given.
        if (!object_.isNew() && !member.shouldWrite(request_.flags)) return;
        // In a save of changes only, the link to a new member is marked for a file of its own;
        // otherwise it belongs in the owner's relationships document.
        const bool inOwnFile = request_.has(SaveFlags::OnlyChanged) && member.isNew();
        request_.serializer.addRelationship(*request_.ownerId, toLowerCase(property.name), /*isArray=*/false,
                                            {member.id().text(), member.typeName(), inOwnFile}, request_.messages);
    }

    VandoralObject& object_;
    // A copy, so that setting `property` leaves the caller's request as it was.
    SaveRequest request_;
    PropertyWriteResult result_;
};

}  // namespace

PropertyWriteResult writeProperties(VandoralObject& object, const SaveRequest& request) {
    return PropertyWriter(object, request).writeAll();
}

}  // namespace VandoralDataModel
