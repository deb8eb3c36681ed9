#pragma once

#include <json/value.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace Pl {

class JSONNode;

/// A place inside a JSONNode, usable while the node holds it. Nothing here throws: a place that does not exist reads
/// as invalid and ignores what is written to it.
class JSONRef {
public:
    /// Walks the elements of an array.
    class Iterator {
    public:
        Iterator(Json::Value* array, std::size_t index) : array_(array), index_(index) {}
        JSONRef operator*() const { return JSONRef(array_)[index_]; }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        bool operator==(const Iterator&) const = default;

    private:
        Json::Value* array_;
        std::size_t index_;
    };

    explicit JSONRef(Json::Value* value = nullptr) : value_(value) {}
    JSONRef(const JSONRef&) = default;

    /// The member `key`, created as null when it is absent.
    JSONRef operator[](std::string_view key) const;
    JSONRef operator[](std::size_t index) const;

    /// The member `key`, without creating it.
    JSONRef find(std::string_view key) const;
    bool exists(std::string_view key) const { return find(key).value_ != nullptr; }

    /// False for what is missing or null.
    bool isValid() const { return !value().isNull(); }
    bool isString() const { return value().isString(); }
    bool isInt() const { return value().type() == Json::intValue || value().type() == Json::uintValue; }
    bool isBool() const { return value().isBool(); }
    bool isArray() const { return value().isArray(); }

    /// The number of elements of an array; 0 for anything else.
    std::size_t size() const { return isArray() ? value().size() : 0; }
    Iterator begin() const { return {value_, 0}; }
    Iterator end() const { return {value_, size()}; }

    /// False, with `out` unchanged, when the value is of another type or does not fit.
    bool get(int& out) const;
    bool get(double& out) const;
    bool get(bool& out) const;

    std::string asHString(const std::string& fallback = {}) const { return isString() ? value().asString() : fallback; }

    /// An assignment writes to the place; it never moves the reference.
    JSONRef& operator=(const JSONRef& other) { return assign(other.value()); }
    JSONRef& operator=(bool flag) { return assign(flag); }
    JSONRef& operator=(int number) { return assign(number); }
    JSONRef& operator=(double number) { return assign(number); }
    JSONRef& operator=(const char* text) { return assign(text); }
    JSONRef& operator=(const std::string& text) { return assign(text); }
    JSONRef& operator=(const wchar_t* text) { return *this = std::wstring(text); }
    JSONRef& operator=(const std::wstring& text);
    JSONRef& operator=(JSONNode node);

    /// Appends to an array. Null and the empty object become one first; anything else stays as it is.
    void push_back(const std::string& text) { append(text); }
    void push_back(JSONNode node);

    const Json::Value& value() const { return value_ != nullptr ? *value_ : Json::Value::nullSingleton(); }

private:
    JSONRef& assign(Json::Value value);
    void append(Json::Value element);

    Json::Value* value_;
};

/// A JSON document.
class JSONNode {
public:
    /// The empty object.
    JSONNode() = default;

    /// A text that is not JSON gives an invalid node.
    explicit JSONNode(std::string_view text);

    /// A copy of what is at `place`.
    explicit JSONNode(const JSONRef& place) : value_(place.value()) {}

    JSONRef ref() { return JSONRef(&value_); }

    /// The member `key`, created as null when it is absent. A constant node creates nothing.
    JSONRef operator[](std::string_view key) { return ref()[key]; }
    JSONRef operator[](std::string_view key) const;

    bool exists(std::string_view key) const;
    bool isValid() const { return !value_.isNull(); }

    void makeEmptyArray() { value_ = Json::Value(Json::arrayValue); }
    void push_back(const std::string& text) { ref().push_back(text); }
    void push_back(JSONNode node) { ref().push_back(std::move(node)); }

    JSONNode duplicate() const { return *this; }

    /// UTF-8, on one line unless `pretty`. An invalid node gives the empty text.
    std::string stringify(bool pretty) const;
    std::wstring toIString(bool pretty) const;

    const Json::Value& value() const& { return value_; }
    Json::Value value() && { return std::move(value_); }

private:
    Json::Value value_{Json::objectValue};
};

}  // namespace Pl
