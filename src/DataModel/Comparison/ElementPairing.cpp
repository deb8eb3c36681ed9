/*
 * Pairs the elements of two arrays in three passes over two shared lists of pointers, `unmatched1`
 * and `unmatched2`. Each pass builds its finders over side 2, lets the keys of side 1 take
 * partners in order, marks what was taken with null and finally erases the nulls. A pass therefore
 * sees only what the stricter ones before it left over, and what the last one leaves stays in the
 * lists.
 */
#include <DataModel/Comparison/ElementPairing.h>

#include <DataModel/Comparison/LookupTable.h>

#include <boost/container_hash/hash.hpp>

#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace VandoralDataModel {
namespace {

using Keys = std::vector<const ElementKey*>;

Keys addressesOf(const std::vector<ElementKey>& keys) {
    Keys addresses;
    addresses.reserve(keys.size());
    for (const ElementKey& key : keys) addresses.push_back(&key);
    return addresses;
}

/// Finds among `candidates` the first that agrees with a key in what `traitsOf` picks out. A candidate that is taken
/// becomes null in the list, so that several finders can share one.
template <class TraitsOf>
class PartnerFinder {
public:
    PartnerFinder(Keys& candidates, TraitsOf traitsOf)
        : candidates_(candidates), traitsOf_(traitsOf), nextAlike_(candidates.size()) {
        // Runs backwards so that each chain of alike candidates starts at the lowest index. With
        // traits A, B, A, the chain for A begins at 0, `nextAlike_[0]` is 2 and `nextAlike_[2]` is
        // empty.
        for (std::size_t i = candidates.size(); i-- > 0;) {
            nextAlike_[i] = std::exchange(firstAlike_[traitsOf_(*candidates[i])], i);
        }
    }

    bool has(const ElementKey& key) { return firstFree(key).has_value(); }

    /// Null if there is none.
    const ElementKey* take(const ElementKey& key) {
        const Position position = firstFree(key);
        return position ? std::exchange(candidates_[*position], nullptr) : nullptr;
    }

private:
    using Traits = std::invoke_result_t<TraitsOf, const ElementKey&>;
    using Position = std::optional<std::size_t>;

    Position firstFree(const ElementKey& key) {
        // Points at the stored position, so candidates skipped once are not visited again. This
        // keeps all lookups of one finder linear together, and also notices what another finder
        // took from the shared list.
        Position* first = firstAlike_.find(traitsOf_(key));
        if (first == nullptr) return std::nullopt;
        while (*first && candidates_[**first] == nullptr) *first = nextAlike_[**first];
        return *first;
    }

    Keys& candidates_;
    TraitsOf traitsOf_;
    LookupTable<Traits, Position, boost::hash<Traits>> firstAlike_;
    std::vector<Position> nextAlike_;
};

// Shifts the indices that finders hold, so no finder over `unmatched2` may be used afterwards.
void dropPaired(ElementPairing& pairing) {
    std::erase(pairing.unmatched1, nullptr);
    std::erase(pairing.unmatched2, nullptr);
}

void dropIdentical(ElementPairing& pairing, bool ignoreIdentifiers) {
    PartnerFinder identical(pairing.unmatched2, [ignoreIdentifiers](const ElementKey& key) {
        // An empty view for every key makes the ids agree without a second kind of tuple.
        const std::string_view id = ignoreIdentifiers ? std::string_view() : key.id;
        return std::tuple(key.signature, key.looseSignature, key.relationshipPath, std::string_view(key.type), id);
    });
    for (const ElementKey*& key : pairing.unmatched1) {
        if (identical.take(*key) != nullptr) key = nullptr;
    }
    dropPaired(pairing);
}

template <class TakePartner>
void makePairs(ElementPairing& pairing, TakePartner takePartner) {
    for (const ElementKey*& key : pairing.unmatched1) {
        if (const ElementKey* partner = takePartner(*key)) {
            pairing.pairs.emplace_back(std::exchange(key, nullptr), partner);
        }
    }
    dropPaired(pairing);
}

void pairByIdOrContent(ElementPairing& pairing) {
    PartnerFinder sameType(pairing.unmatched2, [](const ElementKey& key) { return std::string_view(key.type); });
    PartnerFinder sameId(pairing.unmatched2, [](const ElementKey& key) {
        return std::pair(std::string_view(key.id), key.relationshipPath);
    });
    PartnerFinder sameContent(
        pairing.unmatched2, [](const ElementKey& key) { return std::pair(key.looseSignature, key.relationshipPath); });
    // All three finders share one list: a partner taken by id is gone for the other two as well. A
    // key whose type has no free candidate left is kept for the unmatched, even if its id occurs
    // on the other side.
    makePairs(pairing, [&](const ElementKey& key) -> const ElementKey* {
        if (!sameType.has(key)) return nullptr;
        const ElementKey* partner = sameId.take(key);
        return partner != nullptr ? partner : sameContent.take(key);
    });
}

void pairByType(ElementPairing& pairing) {
    PartnerFinder sameType(pairing.unmatched2, [](const ElementKey& key) {
        return std::pair(std::string_view(key.type), key.relationshipPath);
    });
    makePairs(pairing, [&](const ElementKey& key) { return sameType.take(key); });
}

}  // namespace

ElementPairing pairElements(const std::vector<ElementKey>& keys1, const std::vector<ElementKey>& keys2,
                            bool ignoreIdentifiers) {
    ElementPairing pairing{.pairs = {}, .unmatched1 = addressesOf(keys1), .unmatched2 = addressesOf(keys2)};
    // Must come first, or a looser pass could give an element's identical partner to another one.
    dropIdentical(pairing, ignoreIdentifiers);
    pairByIdOrContent(pairing);
    pairByType(pairing);
    return pairing;
}

}  // namespace VandoralDataModel
