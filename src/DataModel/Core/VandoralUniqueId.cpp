#include <DataModel/Core/VandoralUniqueId.h>

#include <DataModel/Platform/Uuid.h>

#include <algorithm>
#include <array>

namespace VandoralDataModel {
namespace {

// A table, because comparisons on the random digits of a UUID defeat the branch predictor.
constexpr auto kIsIdCharacter = [] {
    std::array<bool, 256> table{};
    for (const unsigned char c : std::string_view("-0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")) {
        table[c] = true;
    }
    return table;
}();

}  // namespace

VandoralUniqueId::VandoralUniqueId() : text_(newUniqueId()) {}

const VandoralUniqueId& VandoralUniqueId::Undefined() {
    static const VandoralUniqueId undefined{std::string()};
    return undefined;
}

bool VandoralUniqueId::isValidText(std::string_view text, bool allowUndefined, bool limit36) {
    if (text.empty()) return allowUndefined;
    if (limit36 && text.size() > kMaxLength) return false;
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return kIsIdCharacter[c]; });
}

bool VandoralUniqueId::setText(std::string_view text) {
    if (!isValidText(text)) return false;
    text_ = text;
    return true;
}

}  // namespace VandoralDataModel
