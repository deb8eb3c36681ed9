/*
 * Reads a whole text of strict JSON into a JsonCpp value by recursive descent, and gives up at the
 * first thing that it does not take, such as a comment, a trailing comma or half of a surrogate
 * pair. A refusal therefore does not mean that the text is malformed: `readWith` then hands it to
 * JsonCpp. The read methods start with `at_` on the first character of their item and leave it
 * just past the last; after a failure neither the position nor the partly filled value counts.
 * Given a set of names, the reader only checks large attributes so named, and lists their
 * stretches of text instead.
 */
#include <DataModel/Core/PlainJson.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

namespace VandoralDataModel {
namespace {

// Smaller ones cost little to read, and are read at once.
constexpr std::size_t kLeftUnreadFrom = std::size_t{64} * 1024;

// The longest text that a value of JsonCpp can hold, and the longest key that it keeps whole. A value throws on a
// longer text and cuts a longer key short, where JsonCpp's reader gives up on either by throwing.
constexpr std::size_t kLongestText = std::numeric_limits<int>::max() - sizeof(unsigned) - 1;
constexpr std::size_t kLongestKey = (std::size_t{1} << 30) - 1;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexDigit(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Three bytes are enough, since a code point comes from four hexadecimal digits and is at most
// 0xFFFF. For example, 0x20AC becomes E2 82 AC.
void appendUtf8(std::string& out, unsigned codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

/// Reads into a value, or, where it has none to read into, only checks.
class Reader {
public:
    // The two pointers go together: `unread` is used without a check wherever `unreadNames` is
    // given.
    Reader(std::string_view text, const std::unordered_set<std::string>* unreadNames = nullptr,
           std::vector<UnreadMember>* unread = nullptr)
        : at_(text.data()), end_(text.data() + text.size()), unreadNames_(unreadNames), unread_(unread) {}

    bool readWhole(Json::Value& value) {
        skipBlanks();
        if (!readValue(&value, 0, Place::Root)) return false;
        skipBlanks();
        return at_ == end_;
    }

private:
    // Which object a member belongs to: the outermost one, the one under its "attributes" key, or
    // any other. Only members directly in the attributes can be left unread.
    enum class Place { Root, Attributes, Inside };

    void skipBlanks() {
        while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\t' || *at_ == '\r')) ++at_;
    }

    bool take(char c) {
        if (at_ == end_ || *at_ != c) return false;
        ++at_;
        return true;
    }

    // Only for kinds that JsonCpp makes without taking memory, since a check makes them for nothing.
    static bool put(Json::Value* value, Json::Value meaning) {
        if (value != nullptr) *value = std::move(meaning);
        return true;
    }

    // What follows the word is not looked at here. In "truex" the "x" is refused by the caller,
    // which expects a comma, a closing bracket or the end.
    bool readWord(std::string_view word, Json::Value meaning, Json::Value* value) {
        if (static_cast<std::size_t>(end_ - at_) < word.size() || std::string_view(at_, word.size()) != word) {
            return false;
        }
        at_ += word.size();
        return put(value, std::move(meaning));
    }

    // `depth` counts the arrays and objects around the value, so `kMaxJsonDepth` of them may be
    // nested and one more is refused. This also bounds the recursion.
    bool readValue(Json::Value* value, int depth, Place place = Place::Inside) {
        if (at_ == end_) return false;
        switch (*at_) {
            case '{': return depth < kMaxJsonDepth && readObject(value, depth + 1, place);
            case '[': return depth < kMaxJsonDepth && readArray(value, depth + 1);
            case '"': return readString(value);
            case 't': return readWord("true", true, value);
            case 'f': return readWord("false", false, value);
            case 'n': return readWord("null", Json::Value(), value);
            default: return readNumber(value);
        }
    }

    /// The elements of an array or the members of an object, up to `close`, with what `readOne` reads.
    template <class ReadOne>
    bool readList(char close, ReadOne readOne) {
        ++at_;
        skipBlanks();
        // The one place where the closing bracket may come without an element before it. After a
        // comma `readOne` must succeed, so "[1,]" is refused.
        if (take(close)) return true;
        do {
            skipBlanks();
            if (!readOne()) return false;
            skipBlanks();
        } while (take(','));
        return take(close);
    }

    bool readObject(Json::Value* value, int depth, Place place) {
        if (value != nullptr) *value = Json::Value(Json::objectValue);
        return readList('}', [&] {
            std::string_view key;
            // `key` may point into `text_`, so it holds only until the next text with an escape is
            // read.
            if (at_ == end_ || *at_ != '"' || !readText(key) || key.size() > kLongestKey) return false;
            skipBlanks();
            if (!take(':')) return false;
            skipBlanks();
            return readMember(value, key, depth, place);
        });
    }

    // Makes the member if there is none, and otherwise gives the one that is there, to be
    // overwritten.
    static Json::Value* memberNamed(Json::Value& object, std::string_view key) {
        return object.demand(key.data(), key.data() + key.size());
    }

    bool readMember(Json::Value* object, std::string_view key, int depth, Place place) {
        // Without names to leave out, when only checking, and below the attributes' own members,
        // everything is read in the plain way.
        if (unreadNames_ == nullptr || object == nullptr || place == Place::Inside) {
            // Of two equal keys, the later one's value stays, as JsonCpp has it.
            return readValue(object != nullptr ? memberNamed(*object, key) : nullptr, depth);
        }
        if (place == Place::Root) {
            const bool isAttributes = key == "attributes";
            // Only the last of them counts.
            if (isAttributes) unread_->clear();
            return readValue(memberNamed(*object, key), depth, isAttributes ? Place::Attributes : Place::Inside);
        }
        // The key may lie in a buffer that the value's own texts reuse.
        const std::string name(key);
        const auto read = [&] { return readValue(memberNamed(*object, name), depth); };
        // An earlier member of this name may have been left unread. It is dropped whatever becomes
        // of the later one, so that a name is never both in the object and in the list.
        std::erase_if(*unread_, [&](const UnreadMember& member) { return member.key == name; });
        if (!unreadNames_->contains(name)) return read();

        const char* start = at_;
        // Reading into nothing checks the syntax, and moves `at_` past the value, which gives its
        // size.
        if (!readValue(nullptr, depth)) return false;
        const auto size = static_cast<std::size_t>(at_ - start);
        if (size < kLeftUnreadFrom) {
            // Back to the start of the value, to read it a second time and keep it. 65535 bytes
            // are read so, while 65536 are left unread.
            at_ = start;
            return read();
        }
        // An earlier, smaller member of the same name may have been read into the object; the
        // later one replaces it by being in the list alone.
        object->removeMember(name);
        unread_->push_back({name, std::string_view(start, size)});
        return true;
    }

    bool readArray(Json::Value* value, int depth) {
        if (value != nullptr) *value = Json::Value(Json::arrayValue);
        // Each element is appended as null and then filled in place. The reference is done with
        // before the next element is appended.
        return readList(']',
                        [&] { return readValue(value != nullptr ? &value->append(Json::Value()) : nullptr, depth); });
    }

    bool readString(Json::Value* value) {
        std::string_view text;
        if (!readText(text) || text.size() > kLongestText) return false;
        if (value != nullptr) *value = Json::Value(text.data(), text.data() + text.size());
        return true;
    }

    /// From the opening quotation mark on. Where there is nothing to unescape, the text is a part of the input.
    bool readText(std::string_view& text) {
        const char* start = at_ + 1;
        const char* end = start;
        while (end != end_ && *end != '"' && *end != '\\') ++end;
        // A backslash sends the whole text through the slower way, again from its opening
        // quotation mark. So does a text without an end, which is refused there.
        if (end == end_ || *end != '"') return readEscapedText(text);
        text = std::string_view(start, static_cast<std::size_t>(end - start));
        at_ = end + 1;
        return true;
    }

    /// Into `text_`.
    bool readEscapedText(std::string_view& text) {
        text_.clear();
        for (++at_; at_ != end_;) {
            const char c = *at_++;
            if (c == '"') {
                // The view lasts until the next text with an escape clears the buffer.
                text = text_;
                return true;
            }
            if (c != '\\') {
                text_ += c;
                continue;
            }
            if (at_ == end_) return false;
            switch (*at_++) {
                case '"': text_ += '"'; break;
                case '\\': text_ += '\\'; break;
                case '/': text_ += '/'; break;
                case 'b': text_ += '\b'; break;
                case 'f': text_ += '\f'; break;
                case 'n': text_ += '\n'; break;
                case 'r': text_ += '\r'; break;
                case 't': text_ += '\t'; break;
                case 'u': {
                    // Checked once for all four digits, so that the loop needs no check of its own
                    // against the end.
                    if (end_ - at_ < 4) return false;
                    unsigned codePoint = 0;
                    for (int i = 0; i < 4; ++i) {
                        const int digit = hexDigit(*at_++);
                        if (digit < 0) return false;
                        codePoint = codePoint * 16 + static_cast<unsigned>(digit);
                    }
                    // Halves of a pair, and halves alone, are JsonCpp's to judge.
                    if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return false;
                    appendUtf8(text_, codePoint);
                    break;
                }
                default: return false;
            }
        }
        return false;
    }

    // False if there is no digit, which is how "-", "1." and "1e" are refused.
    bool skipDigits() {
        const char* start = at_;
        while (at_ != end_ && isDigit(*at_)) ++at_;
        return at_ != start;
    }

    bool readNumber(Json::Value* value) {
        const char* start = at_;
        const bool isNegative = take('-');
        const char* digits = at_;
        if (take('0')) {
            // A leading zero stands alone: "0" and "0.5" pass, "01" does not.
            if (at_ != end_ && isDigit(*at_)) return false;
        } else if (!skipDigits()) {
            return false;
        }
        bool isInteger = true;
        if (take('.')) {
            isInteger = false;
            if (!skipDigits()) return false;
        }
        if (take('e') || take('E')) {
            isInteger = false;
            // One sign at most: in "1e+-5" the plus is taken, and the minus then fails as a digit.
            if (!take('+')) (void)take('-');
            if (!skipDigits()) return false;
        }
        if (isInteger) {
            // Whole numbers are 64-bit integers, signed where they fit, as long as they fit; then they are reals.
            std::uint64_t magnitude = 0;
            // Read without the sign, as a magnitude. One beyond 64 bits, such as
            // 18446744073709551616, fails here and goes on to be read as a real.
            if (std::from_chars(digits, at_, magnitude).ec == std::errc()) {
                constexpr auto kMaxSigned = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
                if (!isNegative) {
                    return put(value, magnitude <= kMaxSigned ? Json::Value(static_cast<Json::Int64>(magnitude))
                                                              : Json::Value(static_cast<Json::UInt64>(magnitude)));
                }
                // The negative side reaches one further: 9223372036854775808 is the magnitude of
                // the smallest signed integer. Subtracting in unsigned arithmetic wraps round
                // without overflow, and the cast gives the negative number. A larger magnitude
                // falls through to a real.
                if (magnitude <= kMaxSigned + 1) return put(value, static_cast<Json::Int64>(0 - magnitude));
            }
        }
        double real = 0;
        const auto [end, error] = std::from_chars(start, at_, real);
        // A number too large for a double, such as 1e999, is an error here, and so the whole text
        // is refused.
        return error == std::errc() && end == at_ && put(value, real);
    }

    const char* at_;
    const char* end_;
    const std::unordered_set<std::string>* unreadNames_;
    std::vector<UnreadMember>* unread_;
    std::string text_;
};

}  // namespace

// The optional starts out holding a null value, which the reader fills in place. A refused text
// may have filled a part of it, so it is emptied again.
std::optional<Json::Value> readPlainJson(std::string_view text) {
    std::optional<Json::Value> value(std::in_place);
    if (!Reader(text).readWhole(*value)) value.reset();
    return value;
}

std::optional<Json::Value> readPlainDocument(std::string_view text, const std::unordered_set<std::string>& unreadNames,
                                             std::vector<UnreadMember>& unread) {
    unread.clear();
    std::optional<Json::Value> value(std::in_place);
    if (!Reader(text, &unreadNames, &unread).readWhole(*value)) {
        // Neither a partial value nor the members listed up to the failure reach the caller.
        value.reset();
        unread.clear();
    }
    return value;
}

}  // namespace VandoralDataModel
