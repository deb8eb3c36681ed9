#include <DataModel/Core/VandoralEnum.h>

#include <DataModel/Platform/Text.h>

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

namespace VandoralDataModel {
namespace {

struct UnknownNames {
    std::deque<std::string> names;  // A deque, so that the texts handed out never move.
    std::unordered_map<std::string_view, std::uint32_t> indices;
};

/// Loads of separate projects in separate threads may meet values that are new to it at once.
struct UnknownValueRegistry {
    std::mutex mutex;
    std::map<std::string, UnknownNames> namesByType;
};

UnknownValueRegistry& unknownValueRegistry() {
    static UnknownValueRegistry registry;
    return registry;
}

}  // namespace

const char* VandoralEnum::toString(bool allowUnknown) const {
    for (const EnumEntry& entry : table().entries) {
        if (entry.value == value_) return entry.name;
    }
    return allowUnknown ? unknownValueText(value_) : "";
}

bool VandoralEnum::fromString(std::string_view text, bool allowUnknown) {
    // Only a first colon that a second one follows ends a scope. A name whose first colon stands alone has none, and
    // must be written back whole.
    if (text.find(':') == text.find("::")) text = stripScopePrefix(text);

    for (const EnumEntry& entry : table().entries) {
        if (equalsIgnoringCase(text, entry.name)) {
            value_ = entry.value;
            return true;
        }
    }
    value_ = allowUnknown ? unknownValueFromText(text) : table().entries.front().value;
    return allowUnknown;
}

std::uint32_t VandoralEnum::unknownValueFromText(std::string_view text) const {
    UnknownValueRegistry& registry = unknownValueRegistry();
    const std::lock_guard guard(registry.mutex);
    auto& [names, indices] = registry.namesByType[table().typeName];
    auto found = indices.find(text);
    if (found == indices.end()) {
        const auto index = static_cast<std::uint32_t>(names.size());
        found = indices.emplace(names.emplace_back(text), index).first;
    }
    return maxValue() + 1 + found->second;
}

const char* VandoralEnum::unknownValueText(std::uint32_t value) const {
    if (value <= maxValue()) return "";
    UnknownValueRegistry& registry = unknownValueRegistry();
    const std::lock_guard guard(registry.mutex);
    const std::deque<std::string>& names = registry.namesByType[table().typeName].names;
    const std::uint32_t index = value - maxValue() - 1;
    return index < names.size() ? names[index].c_str() : "";
}

}  // namespace VandoralDataModel
