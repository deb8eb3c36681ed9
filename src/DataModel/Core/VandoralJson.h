#pragma once

#include <json/value.h>

#include <string>
#include <string_view>
#include <utility>

namespace VandoralDataModel {

/// A JSON value of its own: the type of the properties that hold free JSON. Null by default.
class VandoralJson {
public:
    VandoralJson() = default;
    VandoralJson(Json::Value value) : value_(std::move(value)) {}

    /// Copies of a member and of an element. Asking adds a null one where there is none, and first turns null into an
    /// object or an array. A value of any other kind stays as it is and gives null.
    VandoralJson operator[](const std::string& key);
    VandoralJson operator[](unsigned index);

    bool isNull() const { return value_.isNull(); }
    bool isArray() const { return value_.isArray(); }
    bool isMember(std::string_view key) const;

    /// Of an array or an object, else 0.
    unsigned size() const { return value_.size(); }

    /// Empty for null, an array or an object.
    std::string asString() const;

    /// On one line if `indent` is negative, else tab-indented and shifted right by `indent` tabs.
    std::string toText(int indent) const;

    /// For looking into the value without copying.
    Json::Value& value() { return value_; }
    const Json::Value& value() const { return value_; }

    bool operator==(const VandoralJson& other) const { return value_ == other.value_; }

private:
    Json::Value value_;
};

/// Whether `text` is JSON, and its value: null if it is not.
std::pair<bool, VandoralJson> parseJsonText(std::string_view text);

}  // namespace VandoralDataModel
