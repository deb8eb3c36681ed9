#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

namespace VandoralDataModel {

/// A hash map that only grows, and whose values stay where they are. On a large project `std::unordered_map` misses the
/// cache so often that the time of a comparison would outgrow the number of objects.
template <class Key, class Value, class Hash>
class LookupTable {
public:
    LookupTable() = default;
    LookupTable(const LookupTable&) = delete;
    LookupTable& operator=(const LookupTable&) = delete;

    /// Null if there is no such key.
    const Value* find(const Key& key) const {
        const Entry* entry = slots_.empty() ? nullptr : slots_[slotOf(key, hashOf(key))].entry;
        return entry != nullptr ? &entry->second : nullptr;
    }
    Value* find(const Key& key) { return const_cast<Value*>(std::as_const(*this).find(key)); }

    /// Adds a default value if there is none.
    Value& operator[](const Key& key) {
        if (2 * entries_.size() >= slots_.size()) grow();
        const std::uint64_t hash = hashOf(key);
        Slot& slot = slots_[slotOf(key, hash)];
        if (slot.entry == nullptr) slot = {hash, &entries_.emplace_back(key, Value())};
        return slot.entry->second;
    }

private:
    using Entry = std::pair<Key, Value>;

    struct Slot {
        std::uint64_t hash = 0;
        Entry* entry = nullptr;
    };

    /// Addresses, for one, are too regular in their low bits to be taken as they are.
    static std::uint64_t hashOf(const Key& key) {
        constexpr std::uint64_t kGoldenRatio = 0x9E3779B97F4A7C15;
        const std::uint64_t product = Hash()(key) * kGoldenRatio;
        return product ^ (product >> 32);
    }

    /// The slot that holds `key`, or the free one where it belongs.
    std::size_t slotOf(const Key& key, std::uint64_t hash) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (slot.entry == nullptr || (slot.hash == hash && slot.entry->first == key)) return i;
        }
    }

    void grow() {
        constexpr std::size_t kFirstSize = 16;
        const std::size_t size = std::max(2 * slots_.size(), kFirstSize);
        for (const Slot& slot : std::exchange(slots_, std::vector<Slot>(size))) {
            if (slot.entry != nullptr) slots_[slotOf(slot.entry->first, slot.hash)] = slot;
        }
    }

    std::deque<Entry> entries_;

    /// A power of two in number, and at most half in use.
    std::vector<Slot> slots_;
};

}  // namespace VandoralDataModel
