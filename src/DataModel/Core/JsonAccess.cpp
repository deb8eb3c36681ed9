/*
 * Wraps JsonCpp's accessors with checks of the value's kind, since those accessors throw on kinds
 * they cannot convert. Lookups give null or the shared null value, and conversions give an empty
 * optional or a message code instead.
 */
#include <DataModel/Core/JsonAccess.h>

#include <DataModel/Core/VandoralMessages.h>
#include <DataModel/Platform/ClassicNumbers.h>

#include <limits>

namespace VandoralDataModel {

const Json::Value* findMember(const Json::Value& value, std::string_view key) {
    return value.isObject() ? value.find(key.begin(), key.end()) : nullptr;
}

const Json::Value& memberOf(const Json::Value& value, std::string_view key) {
    const Json::Value* member = findMember(value, key);
    // The null singleton lives as long as the program, so the reference returned for an absent
    // member stays valid.
    return member != nullptr ? *member : Json::Value::nullSingleton();
}

std::string_view keyAt(const Json::Value::const_iterator& position) {
    const char* end = nullptr;
    const char* begin = position.memberName(&end);
    return {begin, static_cast<std::size_t>(end - begin)};
}

std::optional<std::string> textOf(const Json::Value& value) {
    if (value.isArray() || value.isObject()) return std::nullopt;
    // Other kinds do not depend on the locale and skip the switch below.
    if (value.type() != Json::realValue) return value.asString();
    // JsonCpp writes a real number with the C library, in the thread's locale.
    const ClassicNumbers classicNumbers;
    return value.asString();
}

std::string memberText(const Json::Value& value, std::string_view key) {
    return textOf(memberOf(value, key)).value_or(std::string());
}

std::string typeMemberText(const Json::Value& value) { return memberText(value, "type"); }

Converted<double> jsonToDouble(const Json::Value& value) {
    // Null has to be caught first: it is neither numeric nor a truth value and would otherwise be
    // reported as not convertible.
    if (value.isNull()) return {.value = std::numeric_limits<double>::quiet_NaN()};
    if (!value.isNumeric() && !value.isBool()) return {.code = MessageCode::JsonValueNotConvertibleToReal};
    return {.value = value.asDouble()};
}

Converted<float> jsonToFloat(const Json::Value& value) {
    const Converted<double> real = jsonToDouble(value);
    // A failure code passes through unchanged, along with its zero value.
    return {real.code, static_cast<float>(real.value)};
}

Converted<bool> jsonToBool(const Json::Value& value) {
    // These kinds are turned away before `asBool`, which throws on them; null passes and gives
    // false.
    if (value.isString() || value.isArray() || value.isObject()) return {.code = MessageCode::JsonSyntax};
    return {.value = value.asBool()};
}

}  // namespace VandoralDataModel
