/*
 * Parses, edits and prints JSON through JsonCpp. A JSONNode owns the tree, while a JSONRef is a
 * bare pointer into it, null for a place that does not exist. Reads see a null pointer as JSON
 * null, and writes end in assign or append, which ignore it. The typed getters test before they
 * convert, because JsonCpp throws on a mismatch.
 */
#include <host/Base/JSONNode.h>

#include <host/Base/Text.h>

#include <json/reader.h>
#include <json/writer.h>

#include <memory>
#include <sstream>

namespace Pl {
namespace {

Json::Value parse(std::string_view text) {
    Json::CharReaderBuilder builder;
    builder["failIfExtra"] = true;
    builder["collectComments"] = false;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    try {
        if (reader->parse(text.data(), text.data() + text.size(), &value, nullptr)) return value;
    } catch (const Json::Exception&) {
        // Nested too deeply, which is one more way of not being readable.
    }
    // This is JSON null, not the empty object of a default JSONNode, and so isValid() is false.
    // The text "null" gives the same.
    return {};
}

std::unique_ptr<Json::StreamWriter> makeWriter(const char* indentation) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = indentation;
    builder["emitUTF8"] = true;
    return std::unique_ptr<Json::StreamWriter>(builder.newStreamWriter());
}

// For reading only: JSONRef has no constant twin.
JSONRef viewOf(const Json::Value& value) { return JSONRef(const_cast<Json::Value*>(&value)); }

}  // namespace

JSONRef JSONRef::operator[](std::string_view key) const {
    // demand accepts only an object or null, and turns null into an object. On a null place,
    // ["a"]["b"] = 1 therefore builds {"a":{"b":1}}.
    if (value_ == nullptr || !(value_->isObject() || value_->isNull())) return JSONRef();
    return JSONRef(value_->demand(key.data(), key.data() + key.size()));
}

JSONRef JSONRef::operator[](std::size_t index) const {
    // size() is 0 for anything but an array, so this test also covers a null pointer. It keeps
    // JsonCpp from growing the array, as its own operator[] does past the end.
    return JSONRef(index < size() ? &(*value_)[static_cast<Json::ArrayIndex>(index)] : nullptr);
}

JSONRef JSONRef::find(std::string_view key) const {
    const Json::Value* member = value().isObject() ? value().find(key.data(), key.data() + key.size()) : nullptr;
    return member != nullptr ? viewOf(*member) : JSONRef();
}

bool JSONRef::get(int& out) const {
    // JsonCpp goes by the number, not its stored type: 3.0 gives 3, while 3.5 and 3000000000 are
    // refused.
    if (value().isInt()) out = value().asInt();
    return value().isInt();
}

bool JSONRef::get(double& out) const {
    if (value().isNumeric()) out = value().asDouble();
    return value().isNumeric();
}

bool JSONRef::get(bool& out) const {
    if (isBool()) out = value().asBool();
    return isBool();
}

JSONRef& JSONRef::operator=(const std::wstring& text) { return assign(ToHString(text)); }

JSONRef& JSONRef::operator=(JSONNode node) { return assign(std::move(node).value()); }

void JSONRef::push_back(JSONNode node) { append(std::move(node).value()); }

// Taking the value as a copy lets a place receive one of its own members, since the copy exists
// before the old tree is destroyed.
JSONRef& JSONRef::assign(Json::Value value) {
    if (value_ != nullptr) *value_ = std::move(value);
    return *this;
}

void JSONRef::append(Json::Value element) {
    if (value_ == nullptr) return;
    if (value_->empty()) *value_ = Json::Value(Json::arrayValue);
    if (value_->isArray()) value_->append(std::move(element));
}

JSONNode::JSONNode(std::string_view text) : value_(parse(text)) {}

JSONRef JSONNode::operator[](std::string_view key) const { return viewOf(value_).find(key); }

bool JSONNode::exists(std::string_view key) const { return viewOf(value_).exists(key); }

std::string JSONNode::stringify(bool pretty) const {
    if (!isValid()) return {};
    std::ostringstream text;
    makeWriter(pretty ? "  " : "")->write(value_, &text);
    return std::move(text).str();
}

std::wstring JSONNode::toIString(bool pretty) const { return ToIString(stringify(pretty)); }

}  // namespace Pl
