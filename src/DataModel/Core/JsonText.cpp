#include <DataModel/Core/JsonText.h>

#include <DataModel/Core/JsonAccess.h>
#include <DataModel/Core/PlainJson.h>
#include <DataModel/Core/VandoralMessages.h>
#include <DataModel/Platform/Beneath.h>
#include <DataModel/Platform/ClassicNumbers.h>
#include <DataModel/Platform/Files.h>
#include <DataModel/Platform/Text.h>

#include <json/reader.h>
#include <json/writer.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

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
    // JsonCpp formats real numbers with the C library, which follows the thread's locale, and it mends only a decimal
    // comma.
    const ClassicNumbers classicNumbers;
    std::string text = Json::writeString(builder, value);
    // This is how JsonCpp writes an infinity, and it cannot read it back.
    if (text.find("1e+9999") == std::string::npos) return text;
    Json::Value finite = value;
    limitInfinities(finite);
    return Json::writeString(builder, finite);
}

// JsonCpp reads each real number through a stream with the process's global locale, which is the host's to choose:
// under a decimal comma it takes "1.234" for 1234 and refuses "1.5". The library may not change that locale, not even
// for a moment, since the host's other threads go by it. So JsonCpp is given a text in which each of its real numbers
// is read here instead, as it reads them under the classic locale, and replaced by a token that it reads alike under
// any locale, with blanks around it to keep the length and the neighbours apart. Afterwards the values at those places
// take their numbers. Integers it reads without a locale, and they are left alone.

/// A real number in the text, where it begins, how long it is, and what JsonCpp makes of it. Null if it refuses it.
struct RealToken {
    std::size_t start;
    std::size_t size;
    std::optional<double> number;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t afterDigits(std::string_view text, std::size_t at) {
    while (at < text.size() && isDigit(text[at])) ++at;
    return at;
}

/// Where JsonCpp ends a number that begins at `start` with a digit or a sign: at the first character that cannot
/// continue digits, a point and digits, and an exponent with an optional sign, each part optional.
std::size_t endOfNumber(std::string_view text, std::size_t start) {
    std::size_t at = afterDigits(text, start + 1);
    if (at < text.size() && text[at] == '.') at = afterDigits(text, at + 1);
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        at = afterDigits(text, at);
    }
    return at;
}

/// After the quotation mark that opens a text, where JsonCpp ends it: past the next one that no backslash escapes.
std::size_t endOfString(std::string_view text, std::size_t at) {
    while (at < text.size()) {
        const char c = text[at++];
        if (c == '"') break;
        if (c == '\\' && at < text.size()) ++at;
    }
    return at;
}

/// After a slash, where JsonCpp ends the comment that it opens. A slash that opens none takes the next character with
/// it, as JsonCpp has it; that is refused anyway.
std::size_t endOfComment(std::string_view text, std::size_t at) {
    if (at == text.size()) return at;
    const char kind = text[at++];
    if (kind == '*') {
        while (at + 1 < text.size()) {
            if (text[at++] == '*' && text[at] == '/') break;
        }
        return std::min(at + 1, text.size());
    }
    if (kind == '/') {
        while (at < text.size()) {
            const char c = text[at++];
            if (c == '\n') break;
            if (c == '\r') {
                if (at < text.size() && text[at] == '\n') ++at;
                break;
            }
        }
    }
    return at;
}

/// What a stream makes of `token` under the classic locale, as JsonCpp takes it: it reads a sign, digits with at most
/// one point, and an exponent only after a digit; anything short of a whole number there, or a number too large for a
/// double, JsonCpp refuses. A number too small for one reads as zero or a denormal.
std::optional<double> classicValueOf(std::string_view token) {
    std::size_t at = token.starts_with('+') || token.starts_with('-') ? 1 : 0;
    const std::size_t integral = afterDigits(token, at);
    bool hasDigits = integral > at;
    at = integral;
    if (at < token.size() && token[at] == '.') {
        const std::size_t fraction = afterDigits(token, at + 1);
        hasDigits = hasDigits || fraction > at + 1;
        at = fraction;
    }
    if (!hasDigits) return std::nullopt;
    if (at < token.size()) {
        // An exponent, which needs a digit.
        std::size_t digits = at + 1;
        if (digits < token.size() && (token[digits] == '+' || token[digits] == '-')) ++digits;
        if (afterDigits(token, digits) == digits) return std::nullopt;
    }
    const std::optional<double> number = classicReal(token);
    if (!number || std::isinf(*number)) return std::nullopt;
    return number;
}

/// The real numbers among the tokens into which JsonCpp breaks `text`, in their order. Up to the first token that it
/// refuses these are its tokens; after that, what JsonCpp meets is only skipped, so the rest makes no difference.
std::vector<RealToken> realTokensIn(std::string_view text) {
    std::vector<RealToken> reals;
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (c == '"') {
            at = endOfString(text, at + 1);
        } else if (c == '/') {
            at = endOfComment(text, at + 1);
        } else if (isDigit(c) || c == '-' || c == '+') {
            const std::size_t end = endOfNumber(text, at);
            const std::string_view token = text.substr(at, end - at);
            // Digits alone, after a minus or not, make an integer or one that a stream reads alike in any locale.
            if (token.find_first_of("+.eE") != std::string_view::npos) {
                reals.push_back({at, token.size(), classicValueOf(token)});
            }
            at = end;
        } else {
            ++at;
        }
    }
    return reals;
}

/// A "0" that stands for a real number in the text given to JsonCpp.
struct StandIn {
    std::size_t at;
    const RealToken* real;
};

/// `text` with each real token blanked out but for one character that JsonCpp reads alike in any locale: "0" for a
/// number that it reads, and "+", which no locale makes a number of, for one that it refuses. Its tokens stay as they
/// were. A "0" goes in the place of a first digit, or after a sign, where no number just before could take it in; the
/// blank after it keeps apart what follows, but for a sign and one digit, which nothing after them continued.
std::string withoutReals(std::string_view text, const std::vector<RealToken>& reals, std::vector<StandIn>& standIns) {
    std::string replaced(text);
    for (const RealToken& real : reals) {
        replaced.replace(real.start, real.size, real.size, ' ');
        if (!real.number) {
            replaced[real.start] = '+';
            continue;
        }
        const std::size_t at = isDigit(text[real.start]) ? real.start : real.start + 1;
        replaced[at] = '0';
        standIns.push_back({at, &real});
    }
    return replaced;
}

/// Gives each integer that JsonCpp read from a stand-in the real number, and the extent of its token.
void restoreReals(Json::Value& value, const std::vector<StandIn>& standIns) {
    if (value.type() == Json::intValue) {
        const auto at = static_cast<std::size_t>(value.getOffsetStart());
        // Each lies within its own token, so they are in order.
        const auto standIn = std::lower_bound(standIns.begin(), standIns.end(), at,
                                              [](const StandIn& standIn, std::size_t at) { return standIn.at < at; });
        if (standIn != standIns.end() && standIn->at == at) {
            Json::Value number(*standIn->real->number);
            value.swapPayload(number);
            value.setOffsetStart(static_cast<std::ptrdiff_t>(standIn->real->start));
            value.setOffsetLimit(static_cast<std::ptrdiff_t>(standIn->real->start + standIn->real->size));
        }
        return;
    }
    for (Json::Value& child : value) restoreReals(child, standIns);
}

Json::CharReaderBuilder readerBuilder() {
    // A comment that stayed with a kept value would be written back, and that is not JSON.
    auto builder = builderWith<Json::CharReaderBuilder>("collectComments", false);
    // It counts the value inside the innermost array or object as a level too, and throws beyond the limit.
    builder["stackLimit"] = kMaxJsonDepth + 1;
    return builder;
}

/// `reader` has only what the library's own reader leaves to it, which takes nothing but a whole text of plain JSON:
/// that is read alike whether or not more may follow.
JsonReadResult readWith(Json::CharReader& reader, std::string_view text) {
    if (std::optional<Json::Value> value = readPlainJson(text)) return {MessageCode::Ok, std::move(*value)};

    // JsonCpp skips a byte order mark, and counts the places of its values from after it.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    const std::size_t begin = text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
    const std::vector<RealToken> reals = realTokensIn(text.substr(begin));
    std::vector<StandIn> standIns;
    const std::string replaced =
        reals.empty() ? std::string()
                      : std::string(text.substr(0, begin)) + withoutReals(text.substr(begin), reals, standIns);
    const std::string_view parsed = reals.empty() ? text : std::string_view(replaced);
    JsonReadResult result;
    try {
        std::string errors;
        if (!reader.parse(parsed.begin(), parsed.end(), &result.value, &errors)) {
            result.code = jsonParseErrorCode(errors);
        }
    } catch (const Json::Exception&) {
        // This is how it refuses deep nesting.
        result.code = MessageCode::JsonSyntax;
    }
    // Also into what it read of a text that it refused, which is left as JsonCpp leaves it.
    if (!standIns.empty()) restoreReals(result.value, standIns);
    return result;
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
    thread_local const std::unique_ptr<Json::CharReader> reader(readerBuilder().newCharReader());
    return readWith(*reader, text);
}

JsonReadResult readWholeJsonText(std::string_view text) {
    thread_local const std::unique_ptr<Json::CharReader> reader = [] {
        Json::CharReaderBuilder builder = readerBuilder();
        builder["failIfExtra"] = true;
        return std::unique_ptr<Json::CharReader>(builder.newCharReader());
    }();
    return readWith(*reader, text);
}

JsonReadResult readJsonFile(std::string_view path) {
    std::error_code failure;
    const std::optional<std::string> text = readFile(path, Reach::WithinItsFolder, &failure);
    if (text) return readJsonText(*text);
    return {failure == linkLeadsOut() ? MessageCode::PathNotFile : MessageCode::ReadingFile, {}, failure};
}

int jsonParseErrorCode(std::string_view errors) {
    const bool badNumber = (std::string(errors) + "\n").find("is not a number.\n") != std::string::npos;
    return badNumber ? MessageCode::JsonValueOutOfRange : MessageCode::JsonSyntax;
}

}  // namespace VandoralDataModel
