#pragma once

#include <compare>
#include <string>
#include <string_view>

namespace VandoralDataModel {

/// What objects are known by, and what their files are named after. Ids compare as texts, so letter case counts.
class VandoralUniqueId {
public:
    /// The length of a UUID text, and the most that an id may have.
    static constexpr std::size_t kMaxLength = 36;

    /// A newly generated id.
    VandoralUniqueId();

    /// The id with the empty text, which refers to no object.
    static const VandoralUniqueId& Undefined();

    /// Valid texts consist of ASCII letters, digits and '-'.
    static bool isValidText(std::string_view text, bool allowUndefined = true, bool limit36 = true);

    /// The id that a stored reference gives, with its text as it was even when that is not valid, so that it can be
    /// written back unchanged. An id of a text that is not valid refers to no object: `setText` refuses that text, so
    /// no object can take it as its own and no file is named after it.
    static VandoralUniqueId fromStoredText(std::string text) { return VandoralUniqueId(std::move(text)); }

    const std::string& text() const { return text_; }
    bool isUndefined() const { return text_.empty(); }

    /// False only for an id from `fromStoredText` whose text is not valid.
    bool isValid() const { return isValidText(text_); }

    /// Refuses a text that is not valid and then keeps the old one. The empty text makes the id undefined.
    bool setText(std::string_view text);

    friend bool operator==(const VandoralUniqueId&, const VandoralUniqueId&) = default;
    friend std::strong_ordering operator<=>(const VandoralUniqueId&, const VandoralUniqueId&) = default;

private:
    // Its property table reaches the text itself.
    friend class VandoralUniqueObject;

    explicit VandoralUniqueId(std::string text) : text_(std::move(text)) {}

    std::string text_;
};

}  // namespace VandoralDataModel
