/*
 * Reads JSON arrays into sequences of plain values and writes them back as text within the owner's
 * document. `ValueSequence` runs the loops and leaves storing and formatting a single item to the
 * virtual methods of `VandoralArray<T>`, whose `appendItem` calls `readArrayElement` for the
 * conversion. Conversion failures travel upwards as codes, and the first one ends the reading.
 * Texts kept in the place of ids are no failure and are gathered into one warning after the
 * reading.
 */
#include <DataModel/Containers/VandoralArray.h>

#include <DataModel/Core/VandoralMessages.h>
#include <DataModel/Core/VandoralUniqueObject.h>
#include <DataModel/Serialization/IVandoralSerializer.h>

#include <limits>
#include <utility>

namespace VandoralDataModel {
namespace {

// Takes whole numbers by an exact comparison and everything else by way of `double`. For `int`,
// 3.7 gives 3, -3.7 gives -3, and null gives 0.
template <class T>
Converted<T> readInteger(const Json::Value& item) {
    if (item.isString() || item.isArray() || item.isObject()) return {.code = MessageCode::JsonSyntax};
    if (item.isInt64()) {
        // `in_range` compares by value without a conversion first, so 3000000000 is refused for an
        // `int` instead of wrapping round.
        if (!std::in_range<T>(item.asInt64())) return {.code = MessageCode::JsonValueOutOfRange};
        return {.value = static_cast<T>(item.asInt64())};
    }
    const double real = item.asDouble();
    // The limits themselves are excluded. For a 64-bit type the maximum rounds up to 2^63 as a
    // `double`, which no longer fits, so `>` would let a value through whose cast is undefined.
    // For a 32-bit `int`, 2147483647.5 is refused here, whereas the whole number 2147483647 has
    // already been accepted above.
    if (real <= static_cast<double>(std::numeric_limits<T>::min()) ||
        real >= static_cast<double>(std::numeric_limits<T>::max())) {
        return {.code = MessageCode::JsonValueOutOfRange};
    }
    return {.value = static_cast<T>(real)};
}

Converted<std::string> readText(const Json::Value& item) {
    std::optional<std::string> text = textOf(item);
    if (!text) return {.code = MessageCode::JsonSyntax};
    return {.value = std::move(*text)};
}

// A text that is no valid id stays as it is: a new id in its place would be written back as a reference to nothing.
Converted<VandoralUniqueId> readId(const Json::Value& item) {
    // After a failure the value is just made from whatever text came back, so callers check the
    // code before they use it.
    Converted<std::string> text = readText(item);
    return {text.code, VandoralUniqueId::fromStoredText(std::move(text.value))};
}

std::string quotedList(const std::vector<std::string>& texts) {
    std::string list;
    for (const std::string& text : texts) list.append(list.empty() ? "" : ", ").append("'" + text + "'");
    return list;
}

}  // namespace

// The order of the branches counts: `bool` is itself an integral type and would end up in
// `readInteger` if it were not tested first. The last branch is meant for ids, and a type that
// cannot be made from one does not compile.
template <class T>
Converted<T> readArrayElement(const Json::Value& item) {
    if constexpr (std::same_as<T, bool>) {
        return jsonToBool(item);
    } else if constexpr (std::integral<T>) {
        return readInteger<T>(item);
    } else if constexpr (std::same_as<T, float>) {
        // Unlike with doubles, an empty array or object counts as null.
        return jsonToFloat(item.empty() ? Json::Value::nullSingleton() : item);
    } else if constexpr (std::same_as<T, double>) {
        return jsonToDouble(item);
    } else if constexpr (std::same_as<T, std::string>) {
        return readText(item);
    } else {
        return readId(item);
    }
}

// The template is defined in this source file, so the element types that others can link against
// are those listed here. Enumerations need no entry, because `VandoralArray` reads them as
// `std::string`.
template Converted<bool> readArrayElement(const Json::Value& item);
template Converted<int> readArrayElement(const Json::Value& item);
template Converted<long> readArrayElement(const Json::Value& item);
template Converted<long long> readArrayElement(const Json::Value& item);
template Converted<float> readArrayElement(const Json::Value& item);
template Converted<double> readArrayElement(const Json::Value& item);
template Converted<std::string> readArrayElement(const Json::Value& item);
template Converted<VandoralUniqueId> readArrayElement(const Json::Value& item);

// Old values go first, so a second read replaces the sequence rather than extending it.
// `finishReading` is reached for an array without bad items and for a value that is no array, but
// not after a failure.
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

// `messages` gets at most one entry for the whole array, with the offending texts listed as 'a',
// 'b'. The code of that report is not returned.
int ValueSequence::readAttribute(VandoralCache& cache, const Json::Value& value, const VandoralObject& owner,
                                 const PropertyDescriptor& property, VandoralMessages& messages,
                                 const LoadOptions& options) {
    if (const int code = readJson(cache, value, messages, options); code != MessageCode::Ok) return code;
    // A warning, but one that must not keep the owner from reading its other properties.
    if (const std::vector<std::string> texts = invalidIdTexts(); !texts.empty()) {
        // An owner need not have an id; for one without, the message shows empty quotes.
        const auto* unique = dynamic_cast<const VandoralUniqueObject*>(&owner);
        reportObjectMessage(owner, messages, MessageCode::ReadingFutureObject,
                            std::string("Array '") + property.name + "' contains (" + quotedList(texts) +
                                ") values that are not valid ids. Object has been loaded, but they refer to no object "
                                "and will be written back unchanged. Object id: '" +
                                (unique != nullptr ? unique->id().text() : std::string()) + "'",
                            {});
    }
    return MessageCode::Ok;
}

// The text is made at once, while the sequence counts as written only from the flush on. Values
// changed between the two are not in the saved text. `request.ownerId` must be set.
int ValueSequence::save(const SaveRequest& request) {
    request.serializer.addAttribute(*request.ownerId, request.propertyName(), toJsonText(request.level));
    request.serializer.markWrittenOnFlush(*this);
    return MessageCode::Ok;
}

// At level 1 the closing bracket gets three tabs and each value four. An empty sequence gives `[]`
// on one line.
std::string ValueSequence::toJsonText(int level) const {
    const std::string newLine = "\n" + std::string(static_cast<std::size_t>(level) + 2, '\t');
    std::string text = "[";
    for (std::size_t i = 0; i < size(); ++i) {
        text.append(i > 0 ? "," : "").append(newLine).append("\t").append(itemText(i));
    }
    if (!empty()) text += newLine;
    text += ']';
    return text;
}

}  // namespace VandoralDataModel
