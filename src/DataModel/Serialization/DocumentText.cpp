/*
 * Builds the JSON text of objects by appending to a single string in a fixed layout of tabs and
 * line breaks. `List` looks after commas and indentation; nested lists share the string, so an
 * inner one has to be closed before its parent starts another entry. An object's own members are
 * written first, followed by those of its kept document whose names are not accounted for yet. The
 * functions at the end differ mainly in what they wrap around this.
 */
#include <DataModel/Serialization/DocumentText.h>

#include <DataModel/Core/JsonAccess.h>
#include <DataModel/Core/JsonText.h>
#include <DataModel/Platform/Text.h>
#include <DataModel/Serialization/ExternalFile.h>

#include <algorithm>
#include <utility>

namespace VandoralDataModel {
namespace {

// The opening ends with the object's opening brace, and the closing starts after its closing
// brace. The text put between them must therefore supply the closing brace but not the opening
// one.
constexpr std::string_view kDocumentOpening = "{\n\t\"data\" :\n\t[{";
constexpr std::string_view kDocumentClosing = "]\n}";

// What follows a key. Two of the keys whose values begin on the next line have no blank after the colon.
constexpr std::string_view kBeforeValue = "\" : ";
constexpr std::string_view kAtLineEnd = "\" :";

// How many tabs deep the members of an object stand.
constexpr int kSeparateIndent = 2;
// One more than the two tabs before the brace in `appendProjectObject`, because `close` steps back
// by one to line its bracket up.
constexpr int kProjectIndent = 3;
constexpr int kExternalDataIndent = 3;  // In both forms.

// `indent` must not be negative, as the cast would turn it into an enormous count.
void newLine(std::string& out, int indent) {
    out += '\n';
    out.append(static_cast<std::size_t>(indent), '\t');
}

/// The members of one JSON object, or the elements of one array, each on a line of its own.
class List {
public:
    // The list keeps a reference, so the string must outlive it.
    List(std::string& out, int indent) : out_(out), indent_(indent) {}

    int indent() const { return indent_; }
    bool isEmpty() const { return isEmpty_; }

    /// These start an entry, and give the text to append the rest of it to. Our own keys need no escaping.
    std::string& element() { return elementAt(indent_); }
    std::string& member(std::string_view key, std::string_view afterKey = kBeforeValue) {
        return (element() += '"').append(key).append(afterKey);
    }
    std::string& foreignMember(std::string_view key) {
        appendQuotedJsonString(element(), key);
        return out_ += " : ";
    }
    std::string& elementAt(int indent) {
        // The comma goes before every entry but the first, at the end of the previous line.
        // Entries `a` and `b` at indent 1 give a line break, a tab and `a`, then a comma, a line
        // break, a tab and `b`.
        if (!std::exchange(isEmpty_, false)) out_ += ',';
        newLine(out_, indent);
        return out_;
    }

    void text(std::string_view key, std::string_view value) { appendQuotedJsonString(member(key), value); }

    /// Starts an object or an array on a line of its own, as the value of the member just started.
    List open(char bracket) {
        // The bracket stands as deep as the member's key, and the entries one deeper. For a key at
        // 3 tabs, the bracket is at 3, the entries are at 4, and `close` on the returned list puts
        // its bracket at 3 again.
        newLine(out_, indent_);
        out_ += bracket;
        return {out_, indent_ + 1};
    }

    void close(char bracket) {
        newLine(out_, indent_ - 1);
        out_ += bracket;
    }

private:
    std::string& out_;
    int indent_;
    bool isEmpty_ = true;
};

/// The members and the closing brace of an object, as JsonCpp lays it out.
std::string afterOpeningBrace(const Json::Value& object, int indent) {
    // `object` must be a JSON object. `indent` is the depth of its braces, not of its members.
    const std::string text = jsonToIndentedText(object, indent);
    return text.substr(text.find('{') + 1);
}

void appendKeptValue(std::string& out, const Json::Value& value, int indent) {
    if (value.isString()) {
        appendQuotedJsonString(out, value.asString());
    } else if (value.isObject()) {
        out.append("{").append(afterOpeningBrace(value, indent));
    } else if (value.isArray() && !value.empty()) {
        // An array `[1,2]` at indent 3 puts its elements on lines of 4 tabs and its closing
        // bracket on a line of 3. Empty arrays, numbers, booleans and null take the compact form
        // below.
        List elements(out += '[', indent + 1);
        for (const Json::Value& element : value) appendKeptValue(elements.element(), element, indent + 1);
        elements.close(']');
    } else {
        out += jsonToCompactText(value);
    }
}

/// Adds the members of a kept `section`, but for those that `isWritten` says the object answers for itself.
template <class IsWritten>
void addKeptMembers(List& list, const Json::Value& section, IsWritten isWritten) {
    // A section that is absent or of another kind adds nothing.
    if (!section.isObject()) return;
    for (auto member = section.begin(); member != section.end(); ++member) {
        if (!isWritten(keyAt(member))) appendKeptValue(list.foreignMember(keyAt(member)), *member, list.indent());
    }
}

/// Also true for what the object leaves out on purpose, or has turned into links: the kept value would undo that.
bool isOwnAttribute(const ObjectRecord& record, std::string_view name) {
    if (dynamic_cast<const ExternalBase*>(record.object) != nullptr) return name == ExternalBase::kExtensionKey;
    // Id properties do not count as own attributes, so a kept member with such a name is still
    // written.
    const auto isNamedSo = [&](const PropertyDescriptor& own) { return name == own.name && !isIdProperty(own); };
    return findProperty(record.object->classDescriptor(), isNamedSo) != nullptr;
}

bool hasEntry(const AttributeEntries& entries, std::string_view name) {
    return std::any_of(entries.begin(), entries.end(), [&](const AttributeEntry& entry) { return entry.name == name; });
}

void addExternalData(List& attributes, const ExternalData& data) {
    // Starting the entry at indent 0 adds the comma, if one is due, and an otherwise empty line.
    // `block` is a fresh list, so its key follows on the next line without a second comma.
    std::string& out = attributes.elementAt(0);
    List block(out, kExternalDataIndent);
    block.member("ExternalData");
    List sections = block.open('{');
    for (const auto& [key, section] : data) {
        sections.foreignMember(key);
        List entries = sections.open('{');
        for (const auto& [name, value] : section) appendQuotedJsonString(entries.foreignMember(name), value);
        entries.close('}');
    }
    sections.close('}');
}

void addAttributes(List& members, const ObjectRecord& record) {
    members.member("attributes");
    List attributes = members.open('{');
    if (!record.object->externalData().empty()) addExternalData(attributes, record.object->externalData());
    // The entry's text is appended as it is, so it must be valid JSON already, with quotes and
    // escapes in place.
    for (const AttributeEntry& entry : record.attributes) attributes.member(entry.name) += entry.text;
    addKeptMembers(attributes, memberOf(record.object->keptDocument(), "attributes"), [&](std::string_view name) {
        return hasEntry(record.attributes, name) || isOwnAttribute(record, name) ||
               equalsIgnoringCase(name, "ExternalData");
    });
    // An object without attributes gets one blank line between the braces.
    if (attributes.isEmpty()) attributes.elementAt(0);
    attributes.close('}');
}

void addDataFileAttributes(List& members, const ObjectRecord& record) {
    const Json::Value& kept = memberOf(record.object->keptDocument(), "datafileattributes");
    // A kept section that is an object is enough to write this one, even if both turn out empty.
    if (record.dataFileAttributes.empty() && !kept.isObject()) return;

    members.member("datafileattributes");
    List attributes = members.open('{');
    for (const AttributeEntry& entry : record.dataFileAttributes) attributes.member(entry.name) += entry.text;
    addKeptMembers(attributes, kept, [&](std::string_view name) { return hasEntry(record.dataFileAttributes, name); });
    attributes.close('}');
}

/// All but the relationships.
void addObjectMembers(List& members, const ObjectRecord& record) {
    members.text("type", record.typeName);
    members.text("id", record.id);
    addAttributes(members, record);
    addDataFileAttributes(members, record);
    // The first four names have been written above. Relationships are left to the caller, and
    // `objectDocumentText` does not add them.
    addKeptMembers(members, record.object->keptDocument(), [&](std::string_view name) {
        return name == "type" || name == "id" || name == "attributes" || name == "datafileattributes" ||
               name == "relationships" || isOwnAttribute(record, name);
    });
}

void addLink(List link, const RelationshipEntry& entry) {
    link.text("id", entry.id);
    link.text("type", entry.type);
    link.close('}');
}

void addRelationships(List& properties, const Relationships& relationships, const Drain& drain) {
    for (const auto& [name, relationship] : relationships) {
        if (!relationship.hasContent()) continue;
        std::string& out = properties.foreignMember(relationship.key);
        if (relationship.entries.empty()) {
            // An entry that has content but no links is expected to have a kept value, as `kept`
            // is dereferenced without a check.
            appendKeptValue(out, *relationship.kept, properties.indent());
            continue;
        }
        List entry = properties.open('{');
        entry.member("data", kAtLineEnd);
        if (relationship.isArray) {
            List links = entry.open('[');
            for (const RelationshipEntry& link : relationship.entries) {
                addLink({links.element() += '{', links.indent() + 1}, link);
                // The text ends with a finished link here. Nothing in this code looks back at what
                // was appended, since `List` remembers emptiness in a flag, so the callback may
                // take text out of the string.
                drain();
            }
            links.close(']');
        } else {
            // A relationship that is not an array writes its first entry only.
            addLink(entry.open('{'), relationship.entries.front());
        }
        entry.close('}');
    }
}

void addRelationshipsSection(List& members, const Relationships& relationships, const Json::Value& kept,
                             const Drain& drain) {
    std::string& out = members.member("relationships", kAtLineEnd);
    List properties = members.open('{');
    addRelationships(properties, relationships, drain);
    // A null value counts as empty too. Otherwise `properties` is not closed by itself, because
    // the kept text brings the closing brace along: own `A` and kept `B` give `A`, a comma, `B`
    // and one brace.
    if (kept.empty()) return properties.close('}');
    if (!properties.isEmpty()) out += ',';
    out += afterOpeningBrace(kept, members.indent());
}

}  // namespace

void appendProjectObject(std::string& out, const ObjectRecord& record, const Drain& drain) {
    List members(out += "\t\t{", kProjectIndent);
    addObjectMembers(members, record);
    // A kept section that is present but empty still gets its key and braces; only a null one is
    // left out.
    if (const Json::Value kept = record.keptRelationships(); !record.relationships.empty() || !kept.isNull()) {
        addRelationshipsSection(members, record.relationships, kept, drain);
    }
    members.close('}');

    // Carried documents follow as neighbours of the object, not inside it. The separator goes
    // before each, so none is left at the end.
    for (const CarriedDocument& carried : record.carried) {
        out.append(kProjectSeparator).append(jsonToIndentedText(*carried.document, kProjectIndent - 1));
    }
}

std::string objectDocumentText(const ObjectRecord& record) {
    std::string out(kDocumentOpening);
    List members(out, kSeparateIndent);
    addObjectMembers(members, record);
    // Puts the brace on a line of one tab, and the closing text continues right after it.
    members.close('}');
    return out.append(kDocumentClosing);
}

std::string carriedDocumentText(const Json::Value& document) {
    // The depth is that of the brace, so the members come out at `kSeparateIndent`, as in
    // `objectDocumentText`.
    return std::string(kDocumentOpening)
        .append(afterOpeningBrace(document, kSeparateIndent - 1))
        .append(kDocumentClosing);
}

std::string relationshipsDocumentText(const Relationships& relationships) {
    std::string out = "{";
    List members(out, 1);
    // With a null kept section and a callback that does nothing, the whole text stays in `out`
    // until it is returned.
    addRelationshipsSection(members, relationships, Json::Value::nullSingleton(), [] {});
    members.close('}');
    return out;
}

}  // namespace VandoralDataModel
