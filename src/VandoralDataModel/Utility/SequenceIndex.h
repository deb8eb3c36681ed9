#pragma once

#include <DataModel/Containers/VandoralObjectsArray.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace Ap::Vdm {

/// Appends a copy of `object`, whose id no element may have, and gives that copy; null when the sequence refuses it.
template <class T>
T* appendCopy(VandoralDataModel::VandoralObjectsArray<T>& sequence, const VandoralDataModel::VandoralObject& object) {
    const std::int64_t index = sequence.addCopyOfNew(object);
    return index >= 0 ? &sequence[static_cast<std::size_t>(index)] : nullptr;
}

/// Finds elements of object sequences by a key, without walking a long sequence each time.
///
/// Anyone may append to a sequence, or remove from it, between two searches. What the index relies on is that an
/// element keeps its key, and that one sequence is always searched by the same key.
class SequenceIndex {
public:
    /// The position of the first element for which `keyOf`, which gives a text, gives `key`.
    template <class T, class KeyOf>
    std::optional<std::size_t> positionOf(const VandoralDataModel::VandoralObjectsArray<T>& sequence,
                                          const std::string& key, KeyOf keyOf) {
        if (sequence.size() <= kWorthWalking) {
            for (std::size_t i = 0; i < sequence.size(); ++i) {
                if (keyOf(sequence[i]) == key) return i;
            }
            return std::nullopt;
        }
        Known& known = known_[&sequence];
        // After a removal, the last element seen is no longer in its place.
        const bool hasOnlyGrown =
            known.count > 0 && known.count <= sequence.size() && known.last.lock().get() == &sequence[known.count - 1];
        if (!hasOnlyGrown) known = {};
        for (; known.count < sequence.size(); ++known.count) {
            known.positions.try_emplace(keyOf(sequence[known.count]), known.count);
        }
        known.last = sequence.elements.back();
        const auto found = known.positions.find(key);
        return found != known.positions.end() ? std::optional(found->second) : std::nullopt;
    }

    /// That element, or else a copy of what `make` gives, appended. Null when the sequence refuses it.
    template <class T, class KeyOf, class Make>
    T* findOrAppend(VandoralDataModel::VandoralObjectsArray<T>& sequence, const std::string& key, KeyOf keyOf,
                    Make make) {
        const std::optional<std::size_t> position = positionOf(sequence, key, keyOf);
        return position ? &sequence[*position] : appendCopy(sequence, make());
    }

private:
    static constexpr std::size_t kWorthWalking = 16;

    struct Known {
        std::unordered_map<std::string, std::size_t> positions;
        std::size_t count = 0;
        std::weak_ptr<VandoralDataModel::VandoralUniqueObject> last;
    };

    std::unordered_map<const VandoralDataModel::ObjectSequence*, Known> known_;
};

}  // namespace Ap::Vdm
