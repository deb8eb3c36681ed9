/*
 * Spells out one value as signature text and leaves a gap wherever an object found by its id, or a
 * geometry id, is to be filled in. outlineSignature starts a writer at the subject; the writer
 * goes down through members and array elements and derives their places from that of the parent.
 * The place decides whether a value is ignored, looked up as a related object or written as a type
 * name. Gaps are recorded as the text grows, so their offsets ascend, which a reader going from
 * start to end depends on.
 */
#include <DataModel/Comparison/SignatureOutline.h>

#include <DataModel/Core/JsonAccess.h>
#include <DataModel/Platform/Text.h>

namespace VandoralDataModel {
namespace {

/// Recurses only as deep as the JSON is nested, which the parser limits.
class OutlineWriter {
public:
    OutlineWriter(const SignatureRules& rules, SignatureOutline& outline)
        : rules_(rules), text_(outline.text), gaps_(outline.gaps) {}

    void writeValue(const Json::Value& value, const SignaturePlace& place) {
        if (value.isNull()) return;
        // withoutPath also clears the relationship mark. Otherwise an entry whose id is unknown
        // would pass back and forth between this method and writeRelatedObject without end.
        if (place.isInRelationships()) return writeRelatedObject(value, place.withoutPath());
        if (place.isIgnored()) return;
        if (!value.isArray() && !value.isObject()) return writeScalar(value, place);

        if (place.isElement()) text_ += "[]";
        if (value.isArray()) {
            for (const Json::Value& element : value) writeValue(element, place.element());
        } else {
            writeMembers(value, place);
            writeRelationships(value, place);
        }
    }

private:
    void writeScalar(const Json::Value& value, const SignaturePlace& place) {
        const std::string text = textOf(value).value_or(std::string());
        text_ += ':';
        if (value.isString() && rules_.masksIdentifiers() && isValidUuidText(text)) {
            text_ += "UUID";
        } else if (place.isTypeName()) {
            text_ += toLowerCase(text);
        } else {
            text_ += text;
        }
    }

    void writeMembers(const Json::Value& object, const SignaturePlace& place) {
        for (const auto& [name, value] : membersOf(object)) {
            if (name == "relationships" || isIgnoredMember(name, rules_.options)) continue;
            // The name is written before the value is looked at, so a null or a value at an
            // ignored path still leaves its name: {"Name": "F1", "Note": null} gives
            // "/Name:F1/Note".
            text_.append("/").append(name);
            writeValue(value, place.member(name));
        }
    }

    void writeRelationships(const Json::Value& object, const SignaturePlace& place) {
        // An object that belongs to a geometry is known by that, not by what it holds.
        const Json::Value& geometryId = memberOf(memberOf(object, "attributes"), "GeometryId");
        if (!geometryId.empty()) return leaveGap(geometryId, place, "-");

        const auto relationships = membersOf(memberOf(object, "relationships"));
        if (!relationships.empty()) text_ += '-';
        for (const auto& [name, relationship] : relationships) {
            text_.append(name).append("/");
            const Json::Value& data = memberOf(relationship, "data");
            // Of a relationship to a single object only the name counts, not where it leads.
            if (!data.isArray()) continue;
            // Related objects get the place of their owner, so the paths ignored below the owner
            // are ignored below them too.
            for (const Json::Value& entry : data) writeRelatedObject(entry, place);
        }
    }

    void writeRelatedObject(const Json::Value& entry, const SignaturePlace& place) {
        if (findMember(entry, "id") == nullptr) return;
        const std::optional<std::string> id = idOf(entry);
        if (const Json::Value* object = id ? rules_.graph.findObject(*id) : nullptr) return leaveGap(*object, place);
        // An entry that leads to no indexed object is spelled out itself.
        writeValue(entry, place);
    }

    void leaveGap(const Json::Value& value, const SignaturePlace& place, std::string_view lead = {}) {
        gaps_.push_back({text_.size(), {&value, place}, lead});
    }

    const SignatureRules& rules_;
    std::string& text_;
    std::vector<SignatureOutline::Gap>& gaps_;
};

}  // namespace

SignaturePlace SignaturePlace::member(std::string_view name) const {
    SignaturePlace place(*ignored_);
    place.path_ = pathTo(name);
    place.isInRelationships_ = isInRelationships_ || name.find("relationships") != std::string_view::npos;
    place.endsInData_ = name.ends_with("data");
    place.isTypeName_ = (endsInData_ && name == "type") || name.ends_with("data/type");
    return place;
}

SignaturePlace SignaturePlace::element() const {
    SignaturePlace place = *this;
    place.isElement_ = true;
    return place;
}

SignaturePlace SignaturePlace::withoutPath() const {
    // The path starts again as empty, so the ignored paths are matched from their beginning.
    SignaturePlace place(*ignored_);
    place.isElement_ = isElement_;
    return place;
}

std::optional<std::string_view> SignaturePlace::pathTo(std::string_view name) const {
    if (!path_) return std::nullopt;
    const std::string_view separator = path_->empty() ? "" : "/";
    const std::size_t nameStart = path_->size() + separator.size();
    // With the path "data" and the name "attributes", the ignored path "data/attributes/Version"
    // is cut to 15 characters, and the result "data/attributes" is a view into it. A cut in the
    // middle of a name is returned too, but the next step finds no "/" after it in that ignored
    // path.
    for (const std::string_view ignored : *ignored_) {
        const std::string_view start = ignored.substr(0, nameStart + name.size());
        if (start.size() == nameStart + name.size() && start.ends_with(name) && start.starts_with(*path_) &&
            start.substr(path_->size()).starts_with(separator)) {
            return start;
        }
    }
    return std::nullopt;
}

SignatureOutline outlineSignature(const PlacedValue& subject, const SignatureRules& rules) {
    SignatureOutline outline;
    OutlineWriter(rules, outline).writeValue(*subject.value, subject.place);
    // The gap offsets were taken before this step and rely on the text keeping its length.
    if (rules.options.caseInsensitive) outline.text = toLowerCase(outline.text);
    return outline;
}

}  // namespace VandoralDataModel
