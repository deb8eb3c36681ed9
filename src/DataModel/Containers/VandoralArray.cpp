#include <DataModel/Containers/VandoralArray.h>

#include <DataModel/Core/JsonText.h>
#include <DataModel/Core/VandoralMessages.h>
#include <DataModel/Serialization/IVandoralSerializer.h>

#include <cmath>
#include <limits>
#include <utility>

namespace VandoralDataModel {
namespace {

template <class T>
int store(const Converted<T>& converted, T& value) {
    value = converted.value;
    return converted.code;
}

/// More lenient than an integer property: fractions are cut off, and null and truth values count as numbers.
template <class T>
int readInteger(const Json::Value& item, T& value) {
    if (item.isString() || item.isArray() || item.isObject()) return MessageCode::JsonSyntax;
    if (item.isInt64()) {
        if (!std::in_range<T>(item.asInt64())) return MessageCode::JsonValueOutOfRange;
        value = static_cast<T>(item.asInt64());
        return MessageCode::Ok;
    }
    if (std::abs(item.asDouble()) >= static_cast<double>(std::numeric_limits<T>::max())) {
        return MessageCode::JsonValueOutOfRange;
    }
    value = static_cast<T>(item.asDouble());
    return MessageCode::Ok;
}

}  // namespace

int ValueSequence::readJson(VandoralCache& cache, const Json::Value& document, VandoralMessages& /*messages*/,
                            const LoadOptions& options) {
    dropValues();
    if (document.isArray()) {
        for (const Json::Value& item : document) {
            if (const int code = appendItem(item); code != MessageCode::Ok) return code;
        }
    }
    finishReading(cache, options);
    return MessageCode::Ok;
}

int ValueSequence::save(const SaveRequest& request) {
    const std::string newLine = "\n" + std::string(static_cast<std::size_t>(request.level) + 2, '\t');
    std::string text = "[";
    for (std::size_t i = 0; i < size(); ++i) {
        text.append(i > 0 ? "," : "").append(newLine).append("\t").append(itemText(i));
    }
    if (!empty()) text += newLine;
    text += ']';

    request.serializer.addAttribute(*request.ownerId, request.propertyName(), text);
    request.serializer.markWrittenOnFlush(*this);
    return MessageCode::Ok;
}

int ValueSequence::readArrayElement(const Json::Value& item, bool& value) { return store(jsonToBool(item), value); }

int ValueSequence::readArrayElement(const Json::Value& item, std::int32_t& value) { return readInteger(item, value); }

int ValueSequence::readArrayElement(const Json::Value& item, std::int64_t& value) { return readInteger(item, value); }

int ValueSequence::readArrayElement(const Json::Value& item, float& value) {
    // Unlike with doubles, an empty array or object counts as null.
    return store(jsonToFloat(item.empty() ? Json::Value::nullSingleton() : item), value);
}

int ValueSequence::readArrayElement(const Json::Value& item, double& value) { return store(jsonToDouble(item), value); }

int ValueSequence::readArrayElement(const Json::Value& item, std::string& value) {
    std::optional<std::string> text = textOf(item);
    if (!text) return MessageCode::JsonSyntax;
    value = std::move(*text);
    return MessageCode::Ok;
}

int ValueSequence::readArrayElement(const Json::Value& item, VandoralUniqueId& value) {
    const std::optional<std::string> text = textOf(item);
    if (!text) return MessageCode::JsonSyntax;
    // For a text that is not valid, the newly generated id stays.
    value.setText(*text);
    return MessageCode::Ok;
}

int ValueSequence::readArrayElement(const Json::Value& item, VandoralEnum& value) {
    const std::optional<std::string> text = textOf(item);
    if (!text) return MessageCode::JsonSyntax;
    value.fromString(*text, /*allowUnknown=*/true);
    return MessageCode::Ok;
}

std::string ValueSequence::elementText(bool value) { return value ? "true" : "false"; }
std::string ValueSequence::elementText(std::int32_t value) { return std::to_string(value); }
std::string ValueSequence::elementText(std::int64_t value) { return std::to_string(value); }
std::string ValueSequence::elementText(float value) { return floatToJsonText(value); }
std::string ValueSequence::elementText(double value) { return doubleToJsonText(value); }
std::string ValueSequence::elementText(const std::string& value) { return quoteJsonString(value); }
std::string ValueSequence::elementText(const VandoralUniqueId& value) { return quoteJsonString(value.text()); }
std::string ValueSequence::elementText(const VandoralEnum& value) { return quoteJsonString(value.toString()); }

}  // namespace VandoralDataModel
