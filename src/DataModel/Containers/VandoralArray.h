#pragma once

#include <DataModel/Core/JsonAccess.h>
#include <DataModel/Core/JsonText.h>
#include <DataModel/Core/NumberText.h>
#include <DataModel/Core/VandoralEnum.h>
#include <DataModel/Core/VandoralObject.h>

#include <algorithm>
#include <concepts>
#include <string>
#include <type_traits>
#include <vector>

namespace VandoralDataModel {

/// One item of a stored sequence of flags, numbers, texts or ids. Null and truth values count as numbers, an integer
/// loses its fraction, and a text that is no valid id gives an id that keeps it (`VandoralUniqueId::fromStoredText`).
template <class T>
Converted<T> readArrayElement(const Json::Value& item);

/// The name of `value` as a JSON string; the empty string if it has none.
template <std::derived_from<VandoralEnum> E>
std::string enumValueToJsonText(const E& value) {
    return quoteJsonString(value.toString());
}

/// How value sequences are read and saved, whatever they hold.
class ValueSequence : public VandoralObject {
public:
    virtual std::size_t size() const = 0;
    bool empty() const { return size() == 0; }

    /// Anything but an array stands for no values. On a bad item it fails, keeping those before it, without a message.
    int readJson(VandoralCache& cache, const Json::Value& document, VandoralMessages& messages,
                 const LoadOptions& options) override;

    /// As `readJson`, and warns of the texts that are kept in the place of ids, for they refer to no object.
    int readAttribute(VandoralCache& cache, const Json::Value& value, const VandoralObject& owner,
                      const PropertyDescriptor& property, VandoralMessages& messages,
                      const LoadOptions& options) override;

    /// The values become one attribute of the owner.
    int save(const SaveRequest& request) override;

    /// A JSON array with each value on a line of its own, indented as an attribute of an object at `level`.
    std::string toJsonText(int level) const;

protected:
    virtual void dropValues() = 0;
    virtual int appendItem(const Json::Value& item) = 0;
    virtual std::string itemText(std::size_t index) const = 0;
    virtual std::vector<std::string> invalidIdTexts() const = 0;

    static std::string elementText(bool value) { return value ? "true" : "false"; }
    static std::string elementText(std::signed_integral auto value) { return std::to_string(value); }
    static std::string elementText(float value) { return floatToJsonText(value); }
    static std::string elementText(double value) { return doubleToJsonText(value); }
    static std::string elementText(const std::string& value) { return quoteJsonString(value); }
    static std::string elementText(const VandoralUniqueId& value) { return quoteJsonString(value.text()); }
    static std::string elementText(const VandoralEnum& value) { return enumValueToJsonText(value); }
};

/// A sequence of numbers, flags, texts, ids or enumeration values, stored within its owner's document.
template <class T>
class VandoralArray final : public ValueSequence {
public:
    /// Whoever changes these directly calls `markModified`, or a save may take the owner for unchanged.
    std::vector<T> values;

    VandoralArray() = default;
    VandoralArray(const VandoralArray&) = default;

    /// A change like `assign`: the target is `Modified` afterwards, unless both are `New`.
    VandoralArray& operator=(const VandoralArray& other) {
        if (this == &other) return *this;
        // Within a loaded owner, a sequence that became `New` would hide this change and all later ones from a save.
        if (!other.isNew()) ValueSequence::operator=(other);
        assign(other.values);
        return *this;
    }

    void append(T value) {
        markModified();
        values.push_back(std::move(value));
    }

    void assign(std::vector<T> newValues) {
        markModified();
        values = std::move(newValues);
    }

    std::size_t size() const override { return values.size(); }
    decltype(auto) operator[](std::size_t index) const { return values[index]; }
    auto begin() const { return values.begin(); }
    auto end() const { return values.end(); }

    /// Throws `std::bad_cast` if `other` is a container of another kind.
    bool isEqual(const VandoralObject& other, bool ignoreVersion = false,
                 bool /*compareFileContents*/ = false) const override {
        if (!VandoralObject::isEqual(other, ignoreVersion)) return false;
        const std::vector<T>& others = dynamic_cast<const VandoralArray&>(other).values;
        if constexpr (std::floating_point<T>) {
            return std::equal(values.begin(), values.end(), others.begin(), others.end(), areSameNumber);
        } else {
            return values == others;
        }
    }

private:
    void dropValues() override { values.clear(); }

    int appendItem(const Json::Value& item) override {
        constexpr bool kIsEnum = std::derived_from<T, VandoralEnum>;
        auto [code, value] = readArrayElement<std::conditional_t<kIsEnum, std::string, T>>(item);
        if (code != 0) return code;
        if constexpr (kIsEnum) {
            values.emplace_back().fromString(value, /*allowUnknown=*/true);
        } else {
            values.push_back(std::move(value));
        }
        return code;
    }

    std::string itemText(std::size_t index) const override { return elementText(values[index]); }

    std::vector<std::string> invalidIdTexts() const override {
        std::vector<std::string> texts;
        if constexpr (std::same_as<T, VandoralUniqueId>) {
            for (const VandoralUniqueId& id : values) {
                if (!id.isValid()) texts.push_back(id.text());
            }
        }
        return texts;
    }
};

/// The text that a save at `level` gives `sequence` in its owner's document.
template <class T>
std::string arrayToJsonText(const VandoralArray<T>& sequence, int level) {
    return sequence.toJsonText(level);
}

}  // namespace VandoralDataModel
