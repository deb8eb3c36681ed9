#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace VandoralDataModel {

struct EnumEntry {
    std::uint32_t value;
    const char* name;
};

struct EnumTable {
    const char* typeName;
    std::span<const EnumEntry> entries;  ///< In ascending order of their values; never empty.
};

/// Base of the model's enumerations. Documents hold their values by name. A name from a newer version is given a value
/// above `maxValue`, the same for the rest of the process, so that it is written back as it was read.
class VandoralEnum {
public:
    virtual ~VandoralEnum() = default;

    virtual const EnumTable& table() const = 0;

    std::uint32_t value() const { return value_; }

    /// The highest value that has a name. There may be gaps below it.
    std::uint32_t maxValue() const { return table().entries.back().value; }

    /// The empty text if the value has no name. The result stays valid for the life of the process.
    const char* toString(bool allowUnknown = true) const;

    /// Takes a name in any letter case, with or without "Type::" before it. Any other text is registered if
    /// `allowUnknown`; if not, the value becomes the lowest one and the result is false.
    bool fromString(std::string_view text, bool allowUnknown);

    /// The value that stands for a name from a newer version. It is registered when it is first asked for.
    std::uint32_t unknownValueFromText(std::string_view text) const;

    /// The registered name that `value` stands for, or the empty text.
    const char* unknownValueText(std::uint32_t value) const;

protected:
    explicit VandoralEnum(std::uint32_t value) : value_(value) {}
    VandoralEnum(const VandoralEnum&) = default;
    VandoralEnum& operator=(const VandoralEnum&) = default;

private:
    std::uint32_t value_;
};

}  // namespace VandoralDataModel
