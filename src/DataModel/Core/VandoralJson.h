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
    VandoralJson(VandoralJson&& other) noexcept;
    VandoralJson& operator=(const VandoralJson& other);
    VandoralJson& operator=(VandoralJson&& other) noexcept;
    ~VandoralJson() = default;

    /// Copies of a member and of an element. Asking adds a null one where there is none, and first turns null into an
    /// object or an array. A value of any other kind stays as it is and gives null.
    VandoralJson operator[](const std::string& key);
    VandoralJson operator[](unsigned index);

    bool isNull() const { return current().isNull(); }
    bool isArray() const { return current().isArray(); }
    bool isMember(std::string_view key) const;

    /// Of an array or an object, else 0.
    unsigned size() const { return current().size(); }

    /// Empty for null, an array or an object.
    std::string asString() const;

    /// On one line if `indent` is negative, else tab-indented and shifted right by `indent` tabs.
    std::string toText(int indent) const;

    /// For looking into the value without copying. Both give the one value that this holds from its construction to
    /// its destruction: the reference stays valid, and shows what is assigned to this, for as long as this lives. The
    /// first changes this value and none of its copies. Moved from, this holds null.
    Json::Value& value();
    const Json::Value& value() const;

    bool operator==(const VandoralJson& other) const { return current() == other.current(); }

private:
    // It tells values apart that copies share, and must not make them take their own.
    friend class LargeJsonTexts;

    void read() const;

    /// The value as it is now, for looking at it here and handing out nothing: valid until this is next assigned.
    const Json::Value& current() const;

    /// The value, as one that no copy shares.
    Json::Value& own() const;
    Json::Value& handOut() const;

    /// Gives this the value of `other`, which is left null.
    void take(VandoralJson& other) noexcept;

    // Copies share one value, which may be large, until one of them hands it out: then that one takes a value of its
    // own first, and keeps it to the end, changing it in place on every assignment. A value that has been handed out
    // is copied on every copy, since whoever holds the reference may still change it.
    mutable std::shared_ptr<Json::Value> shared_;
    // The text of a value not read yet, which copies share; then the value is null.
    mutable std::shared_ptr<const std::string> unread_;
    mutable bool isHandedOut_ = false;
};

/// Whether `text` is JSON, and its value: null if it is not.
std::pair<bool, VandoralJson> parseJsonText(std::string_view text);

}  // namespace VandoralDataModel
