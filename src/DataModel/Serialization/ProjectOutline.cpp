/*
 * Splits the text of a project into its documents in one forward pass. A view of what is still
 * unread shrinks as the scanner's rules match, from the project down through lists, documents and
 * values to strings and numbers. The first rule that fails makes the whole outline fail. What a
 * failed rule has passed over is not put back, so a choice between rules has to be made by looking
 * ahead. The results are views into the given text, which must outlive them.
 */
#include <DataModel/Serialization/ProjectOutline.h>

#include <DataModel/Core/PlainJson.h>

#include <algorithm>

namespace VandoralDataModel {
namespace {

// Counted from the values of a document's members, which stand three levels deep in the file: what is deeper the
// readers refuse, in a document alone as in the whole file.
constexpr int kMaxDepth = kMaxJsonDepth - 3;

bool isSpace(char c) { return c == '\t' || c == '\n' || c == ' ' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

/// Each operation passes over what it is named for, or is false.
class Scanner {
public:
    explicit Scanner(std::string_view text) : rest_(text) {}

    // "data" has to be the first member and the last. An element is added before it is scanned, so
    // a failure can leave a half-filled one behind, which outlineProject drops with the whole
    // vector.
    bool project(std::vector<DocumentOutline>& documents) {
        return token('{') && token('"') && word("data\"") && token(':') &&
               list('[', ']', [&] { return document(documents.emplace_back()); }) && token('}');
    }

private:
    template <class Predicate>
    std::size_t skipWhile(Predicate predicate) {
        std::size_t count = 0;
        while (count < rest_.size() && predicate(rest_[count])) ++count;
        rest_.remove_prefix(count);
        return count;
    }

    // Passes over space and gives '\0' at the end of the text. No rule accepts that character as a
    // start, so callers need no test of their own for the end.
    char peek() {
        skipWhile([](char c) { return isSpace(c); });
        return rest_.empty() ? '\0' : rest_.front();
    }

    bool token(char c) {
        if (peek() != c) return false;
        rest_.remove_prefix(1);
        return true;
    }

    bool word(std::string_view text) {
        if (!rest_.starts_with(text)) return false;
        rest_.remove_prefix(text.size());
        return true;
    }

    // After a comma another item must follow. For "[1,]" the item after the comma meets ']', fails
    // as a number, and the list is refused.
    template <class Item>
    bool list(char opening, char closing, Item item) {
        if (!token(opening)) return false;
        if (token(closing)) return true;
        while (item()) {
            if (!token(',')) return token(closing);
        }
        return false;
    }

    /// The part of a string up to its end or its next escape.
    std::string_view run() {
        // The start is saved first, because skipWhile moves `rest_` on to the end of the run.
        const char* start = rest_.data();
        return {start, skipWhile([](char c) { return c != '"' && c != '\\'; })};
    }

    /// One without escapes, whose text is what stands there.
    bool plainString(std::string_view& text) {
        if (!token('"')) return false;
        text = run();
        return word("\"");
    }

    bool string() {
        if (!token('"')) return false;
        for (run(); word("\\"); run()) {
            if (!escape()) return false;
        }
        return word("\"");
    }

    bool escape() {
        constexpr std::size_t kDigits = 4;
        // The four digits are only looked at here; the next run in `string` passes over them like
        // other characters. A first digit of d turns down the whole range from D000 to DFFF.
        if (word("u")) {
            // Whether surrogates pair up is left to JsonCpp.
            return rest_.size() >= kDigits && std::all_of(rest_.begin(), rest_.begin() + kDigits, isHexDigit) &&
                   rest_.front() != 'd' && rest_.front() != 'D';
        }
        return !rest_.empty() && std::string_view("\"\\/bfnrt").find(rest_.front()) != std::string_view::npos &&
               word(rest_.substr(0, 1));
    }

    bool digits(std::size_t most) {
        const std::size_t count = skipWhile([](char c) { return isDigit(c); });
        return count > 0 && count <= most;
    }

    /// One that is sure to fit a double.
    bool number() {
        // With at most 100 digits before the point and an exponent of at most 99, a number stays
        // below 10^199, while a double reaches about 1.8 * 10^308.
        constexpr std::size_t kMaxDigits = 100;
        constexpr std::size_t kMaxExponentDigits = 2;
        word("-");
        if (!digits(kMaxDigits) || (word(".") && !digits(kMaxDigits))) return false;
        if (!word("e") && !word("E")) return true;
        if (!word("+")) word("-");
        return digits(kMaxExponentDigits);
    }

    // A list or an object that would open at kMaxDepth is refused, while a string, number or
    // literal at that depth still passes. The spaces are gone after peek, so the words can be
    // matched directly.
    bool value(int depth) {
        switch (peek()) {
            case '"': return string();
            case '[': return depth < kMaxDepth && list('[', ']', [&] { return value(depth + 1); });
            case '{':
                return depth < kMaxDepth && list('{', '}', [&] { return string() && token(':') && value(depth + 1); });
            case 't': return word("true");
            case 'f': return word("false");
            case 'n': return word("null");
            default: return number();
        }
    }

    bool document(DocumentOutline& outline) {
        // Passes over leading space, so that `start` falls on the opening brace and the outline's
        // text runs from there through the closing one.
        peek();
        const char* start = rest_.data();
        const bool isSound = list('{', '}', [&] {
            std::string_view key;
            if (!plainString(key) || !token(':')) return false;
            if (key == "id") return plainString(outline.id);
            return key == "type" ? plainString(outline.type) : value(0);
        });
        outline.text = {start, rest_.data()};
        // A document without an id, or with an empty one, fails the whole outline, whereas a
        // missing type just stays empty.
        return isSound && !outline.id.empty();
    }

    std::string_view rest_;
};

}  // namespace

std::optional<std::vector<DocumentOutline>> outlineProject(std::string_view text) {
    std::vector<DocumentOutline> documents;
    if (!Scanner(text).project(documents)) return std::nullopt;
    return documents;
}

}  // namespace VandoralDataModel
