#include <DataModel/Core/JsonText.h>

#include <DataModel/Core/JsonAccess.h>
#include <DataModel/Core/PlainJson.h>
#include <DataModel/Core/VandoralMessages.h>
#include <DataModel/Platform/ClassicNumbers.h>
#include <DataModel/Platform/Files.h>
#include <DataModel/Platform/Text.h>

#include <json/reader.h>
#include <json/writer.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

namespace VandoralDataModel {
namespace {

constexpr auto kNeedsEscape = [] {
    std::array<bool, 256> table{};
    std::fill_n(table.begin(), ' ', true);
    table['"'] = table['\\'] = true;
    return table;
}();

void appendEscape(std::string& out, unsigned char c) {
    constexpr std::string_view kHexDigits = "0123456789abcdef";
    switch (c) {
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default: out.append("\\u00").append({kHexDigits[c / 16], kHexDigits[c % 16]});
    }
}

void appendEscaped(std::string& out, std::string_view text) {
    for (const char* run = text.begin();;) {
        const char* special = std::find_if(run, text.end(), [](unsigned char c) { return kNeedsEscape[c]; });
        out.append(run, static_cast<std::size_t>(special - run));
        if (special == text.end()) return;
        appendEscape(out, *special);
        run = special + 1;
    }
}

template <class Builder>
Builder builderWith(const char* setting, const Json::Value& value) {
    Builder builder;
    builder[setting] = value;
    return builder;
}

void limitInfinities(Json::Value& value) {
    if (value.type() == Json::realValue && std::isinf(value.asDouble())) {
        value = std::copysign(std::numeric_limits<double>::max(), value.asDouble());
    }
    for (Json::Value& child : value) limitInfinities(child);
}

std::string writeWith(const Json::StreamWriterBuilder& builder, const Json::Value& value) {
    std::string text = Json::writeString(builder, value);
    // This is how JsonCpp writes an infinity, and it cannot read it back.
    if (text.find("1e+9999") == std::string::npos) return text;
    Json::Value finite = value;
    limitInfinities(finite);
    return Json::writeString(builder, finite);
}

}  // namespace

std::string escapeJsonString(std::string_view text) {
    std::string escaped;
    appendEscaped(escaped, text);
    return escaped;
}

std::string quoteJsonString(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    appendQuotedJsonString(quoted, text);
    return quoted;
}

void appendQuotedJsonString(std::string& out, std::string_view text) {
    out += '"';
    appendEscaped(out, text);
    out += '"';
}

std::string jsonToIndentedText(const Json::Value& value, int indent) {
    static const auto builder = builderWith<Json::StreamWriterBuilder>("indentation", "\t");
    std::string text = writeWith(builder, value);
    if (indent <= 0 || text == "null") return text;
    const std::string tabs(static_cast<std::size_t>(indent), '\t');
    replaceAllInPlace(text, "\n", "\n" + tabs);
    return tabs + text;
}

std::string jsonToCompactText(const Json::Value& value) {
    static const auto builder = builderWith<Json::StreamWriterBuilder>("indentation", "");
    return writeWith(builder, value);
}

bool haveSameText(const Json::Value& value, const Json::Value& other) {
    if (value.type() != other.type() || value.size() != other.size()) return false;
    for (const Json::CommentPlacement placement :
         {Json::commentBefore, Json::commentAfterOnSameLine, Json::commentAfter}) {
        if (value.hasComment(placement) != other.hasComment(placement)) return false;
        if (value.hasComment(placement) && value.getComment(placement) != other.getComment(placement)) return false;
    }
    switch (value.type()) {
        case Json::realValue:
            return std::bit_cast<std::uint64_t>(value.asDouble()) == std::bit_cast<std::uint64_t>(other.asDouble());
        case Json::arrayValue:
            for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
                if (!haveSameText(value[i], other[i])) return false;
            }
            return true;
        case Json::objectValue:
            // Both are in the order of their keys, which is the order in which they are written.
            for (auto member = value.begin(), otherMember = other.begin(); member != value.end();
                 ++member, ++otherMember) {
                if (keyAt(member) != keyAt(otherMember) || !haveSameText(*member, *otherMember)) return false;
            }
            return true;
        default: return value == other;
    }
}

JsonReadResult readJsonText(std::string_view text) {
    if (std::optional<Json::Value> value = readPlainJson(text)) return {MessageCode::Ok, std::move(*value)};

    // A comment that stayed with a kept value would be written back, and that is not JSON.
    thread_local const std::unique_ptr<Json::CharReader> reader(
        builderWith<Json::CharReaderBuilder>("collectComments", false).newCharReader());

    // JsonCpp reads real numbers through a stream with the global locale.
    const ClassicNumbers classicNumbers;
    JsonReadResult result;
    try {
        std::string errors;
        if (!reader->parse(text.begin(), text.end(), &result.value, &errors)) result.code = jsonParseErrorCode(errors);
    } catch (const Json::Exception&) {
        // This is how it refuses deep nesting.
        result.code = MessageCode::JsonSyntax;
    }
    return result;
}

JsonReadResult readJsonFile(std::string_view path) {
    const std::optional<std::string> text = readFile(path);
    return text ? readJsonText(*text) : JsonReadResult{MessageCode::ReadingFile, {}};
}

int jsonParseErrorCode(std::string_view errors) {
    const bool badNumber = (std::string(errors) + "\n").find("is not a number.\n") != std::string::npos;
    return badNumber ? MessageCode::JsonValueOutOfRange : MessageCode::JsonSyntax;
}

}  // namespace VandoralDataModel
