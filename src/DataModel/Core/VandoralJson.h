#pragma once

#include <json/value.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace VandoralDataModel {

/// A JSON value of its own: the type of the properties that hold free JSON. Null by default.
class VandoralJson {
public:
    VandoralJson() = default;
    VandoralJson(Json::Value value);

    /// The value of `text`, which `readPlainJson` reads, read only once something looks into it.
    static VandoralJson unread(std::string_view text);

    VandoralJson(const VandoralJson& other);
    VandoralJson(VandoralJson&& other) noexcept = default;
    VandoralJson& operator=(const VandoralJson& other);
    VandoralJson& operator=(VandoralJson&& other) noexcept;
    ~VandoralJson() = default;

    /// Copies of a member and of an element. Asking adds a null one where there is none, and first turns null into an
    /// object or an array. A value of any other kind stays as it is and gives null.
    VandoralJson operator[](const std::string& key);
    VandoralJson operator[](unsigned index);

    bool isNull() const { return value().isNull(); }
    bool isArray() const { return value().isArray(); }
    bool isMember(std::string_view key) const;

    /// Of an array or an object, else 0.
    unsigned size() const { return value().size(); }

    /// Empty for null, an array or an object.
    std::string asString() const;

    /// On one line if `indent` is negative, else tab-indented and shifted right by `indent` tabs.
    std::string toText(int indent) const;

    /// For looking into the value without copying. The reference that the first gives changes this value and none of
    /// its copies; it stays valid, and follows what is assigned to this, for as long as this lives.
    Json::Value& value();
    const Json::Value& value() const;

    bool operator==(const VandoralJson& other) const { return value() == other.value(); }

private:
    void read() const;

    // Copies share one value, which may be large, until one of them hands it out to be changed: then that one takes a
    // value of its own first. A value that has been handed out is copied on every copy, since whoever holds the
    // reference may still change it.
    mutable std::shared_ptr<Json::Value> shared_;
    // The text of a value not read yet, which copies share; then the value is null.
    mutable std::shared_ptr<const std::string> unread_;
    bool isHandedOut_ = false;
};

/// Whether `text` is JSON, and its value: null if it is not.
std::pair<bool, VandoralJson> parseJsonText(std::string_view text);

}  // namespace VandoralDataModel
