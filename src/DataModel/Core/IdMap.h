#pragma once

#include <DataModel/Platform/LargeBlocks.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace VandoralDataModel {

/// A map from id texts, which it does not own, that only grows. Loads and saves look up every object of a project, and
/// the nodes of a `std::unordered_map` made that a third of their time; here a lookup reads one or two cache lines.
/// Adding an entry may move the others.
template <class T>
class IdMap {
public:
    struct Entry {
        std::string_view id;
        T value;
    };

    /// In the order in which they were added.
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    /// Null if there is none.
    const Entry* find(std::string_view id) const {
        if (slots_.empty()) return nullptr;
        const Slot& slot = slots_[probe(id, hashOf(id))];
        return slot.number != 0 ? &entries_[slot.number - 1] : nullptr;
    }

    bool contains(std::string_view id) const { return find(id) != nullptr; }

    /// Adds `value` unless there is an entry for `id`. Gives the value of the entry, and whether it is new.
    std::pair<T&, bool> tryEmplace(std::string_view id, T value = {}) {
        if (2 * entries_.size() >= slots_.size()) grow();
        const std::uint32_t hash = hashOf(id);
        Slot& slot = slots_[probe(id, hash)];
        const bool isNew = slot.number == 0;
        if (isNew) {
            entries_.push_back({id, std::move(value)});
            slot = {hash, static_cast<std::uint32_t>(entries_.size())};
        }
        return {entries_[slot.number - 1].value, isNew};
    }

private:
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t number = 0;  // Of the entry, counted from 1; 0 in a free slot.
    };

    static std::uint32_t hashOf(std::string_view id) {
        return static_cast<std::uint32_t>(std::hash<std::string_view>()(id));
    }

    /// The slot that holds `id`, or the free one where it belongs.
    std::size_t probe(std::string_view id, std::uint32_t hash) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = hash & mask;
        while (slots_[at].number != 0 && (slots_[at].hash != hash || entries_[slots_[at].number - 1].id != id)) {
            at = (at + 1) & mask;
        }
        return at;
    }

    void grow() {
        std::pmr::vector<Slot> old(std::max<std::size_t>(8, 2 * slots_.size()), slots_.get_allocator());
        old.swap(slots_);
        for (const Slot& slot : old) {
            if (slot.number != 0) slots_[probe(entries_[slot.number - 1].id, slot.hash)] = slot;
        }
    }

    std::pmr::vector<Entry> entries_{largeBlocks()};
    std::pmr::vector<Slot> slots_{largeBlocks()};  // A power of two of them, at most half in use.
};

}  // namespace VandoralDataModel
