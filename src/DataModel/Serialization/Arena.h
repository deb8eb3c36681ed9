#pragma once

#include <memory_resource>
#include <string_view>

namespace VandoralDataModel {

/// A copy of `text` that lasts as long as `arena`.
inline std::string_view copyInto(std::pmr::monotonic_buffer_resource& arena, std::string_view text) {
    char* copy = static_cast<char*>(arena.allocate(text.size(), alignof(char)));
    return {copy, text.copy(copy, text.size())};
}

}  // namespace VandoralDataModel
