#pragma once

#include <DataModel/Core/JsonAccess.h>
#include <DataModel/Core/NumberText.h>
#include <DataModel/Core/VandoralEnum.h>
#include <DataModel/Core/VandoralObject.h>

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <string>
#include <vector>

namespace VandoralDataModel {

/// How value sequences are read and saved, whatever they hold.
class ValueSequence : public VandoralObject {
public:
    virtual std::size_t size() const = 0;
    bool empty() const { return size() == 0; }

    /// Anything but an array stands for no values. On a bad item it fails, keeping those before it, without a message.
    int readJson(VandoralCache& cache, const Json::Value& document, VandoralMessages& messages,
                 const LoadOptions& options) override;

    /// The values become one attribute of the owner.
    int save(const SaveRequest& request) override;

protected:
    virtual void dropValues() = 0;
    virtual int appendItem(const Json::Value& item) = 0;
    virtual std::string itemText(std::size_t index) const = 0;

    static int readArrayElement(const Json::Value& item, bool& value);
    static int readArrayElement(const Json::Value& item, std::int32_t& value);
    static int readArrayElement(const Json::Value& item, std::int64_t& value);
    static int readArrayElement(const Json::Value& item, float& value);
    static int readArrayElement(const Json::Value& item, double& value);
    static int readArrayElement(const Json::Value& item, std::string& value);
    static int readArrayElement(const Json::Value& item, VandoralUniqueId& value);
    static int readArrayElement(const Json::Value& item, VandoralEnum& value);

    static std::string elementText(bool value);
    static std::string elementText(std::int32_t value);
    static std::string elementText(std::int64_t value);
    static std::string elementText(float value);
    static std::string elementText(double value);
    static std::string elementText(const std::string& value);
    static std::string elementText(const VandoralUniqueId& value);
    static std::string elementText(const VandoralEnum& value);
};

/// A sequence of numbers, flags, texts, ids or enumeration values, stored within its owner's document.
template <class T>
class VandoralArray final : public ValueSequence {
public:
    /// Whoever changes these directly calls `markModified`, or a save may take the owner for unchanged.
    std::vector<T> values;

    VandoralArray() = default;
    VandoralArray(const VandoralArray&) = default;

    VandoralArray& operator=(const VandoralArray& other) {
        if (this == &other) return *this;
        ValueSequence::operator=(other);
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
        T value{};
        const int code = readArrayElement(item, value);
        if (code == 0) values.push_back(std::move(value));
        return code;
    }

    std::string itemText(std::size_t index) const override { return elementText(values[index]); }
};

}  // namespace VandoralDataModel
