#pragma once

#include <json/value.h>

#include <optional>
#include <string>
#include <string_view>

// Looks into JSON from outside, where any value may be of any kind. Nothing here throws, adds a member or copies a
// tree.

namespace VandoralDataModel {

/// Null unless `value` is an object with that member.
const Json::Value* findMember(const Json::Value& value, std::string_view key);

/// The member, or the null value where `findMember` finds none.
const Json::Value& memberOf(const Json::Value& value, std::string_view key);

/// The key of the member at `position`; it lives as long as the member does.
std::string_view keyAt(const Json::Value::const_iterator& position);

/// Null stands for an object without members.
inline bool isObjectOrNull(const Json::Value& value) { return value.isObject() || value.isNull(); }

/// A text as it is, null as the empty text, a number or a truth value as JSON has it. Arrays and objects have none.
std::optional<std::string> textOf(const Json::Value& value);

/// The empty text if there is no such member or it has no text.
std::string memberText(const Json::Value& value, std::string_view key);
std::string typeMemberText(const Json::Value& value);

template <class T>
struct Converted {
    int code = 0;  ///< If it is not `Ok`, the value is zero or empty.
    T value{};
};

/// Null is not-a-number, and truth values are 0 and 1. Texts, arrays and objects are `JsonValueNotConvertibleToReal`.
Converted<double> jsonToDouble(const Json::Value& value);
Converted<float> jsonToFloat(const Json::Value& value);

/// Null, zero and not-a-number are false. Texts, arrays and objects are `JsonSyntax`.
Converted<bool> jsonToBool(const Json::Value& value);

}  // namespace VandoralDataModel
