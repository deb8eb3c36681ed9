/*
 * Compares two JSON documents in step and records what differs, in one list for each side.
 * `DocumentComparer` matches the members of objects by name and the elements of arrays by
 * fingerprints, which each `Side` computes with its signers, and then recurses into the matches.
 * The first arrays it meets supply the object graphs that the fingerprints draw on, so they are
 * indexed before any key is made. A `ComparisonPosition` carries the path, the enclosing ids and
 * the ignore paths in force down the recursion. The returned flag can be false without a recorded
 * difference.
 */
#include <DataModel/Comparison/DocumentComparison.h>

#include <DataModel/Comparison/ElementPairing.h>
#include <DataModel/Comparison/IgnoreRules.h>
#include <DataModel/Comparison/ObjectGraph.h>
#include <DataModel/Comparison/Signer.h>
#include <DataModel/Core/Constants.h>
#include <DataModel/Core/JsonAccess.h>
#include <DataModel/Core/JsonText.h>
#include <DataModel/Platform/Text.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace VandoralDataModel {
namespace {

std::string valueText(const Json::Value& value) {
    std::optional<std::string> text = textOf(value);
    return text ? std::move(*text) : jsonToCompactText(value);
}

bool areEqualReals(double x, double y, const FolderComparison& options) {
    // Halved before they are added: infinities are stored as the largest number, and two of those would overflow.
    const double meanMagnitude = std::abs(x) / 2 + std::abs(y) / 2;
    // With 100 and 101, a relative tolerance of 0.01 and no absolute one, the mean is 100.5 and
    // the permitted difference 1.005, so they are equal. Using the mean makes the result
    // independent of the order of the two.
    return std::abs(x - y) <= meanMagnitude * options.relativeTolerance + options.absoluteTolerance;
}

bool areEqualTexts(const std::string& x, const std::string& y, std::string_view name, const FolderComparison& options) {
    if (options.ignoreIdentifiers && isValidUuidText(x) && isValidUuidText(y)) return true;
    // Whatever the options, the value of a "type" member is compared in any letter case and that
    // of an "id" exactly. `caseInsensitive` decides for the other names.
    const bool anyCase = options.caseInsensitive ? !equalsIgnoringCase(name, "id") : equalsIgnoringCase(name, "type");
    return anyCase ? equalsIgnoringCase(x, y) : x == y;
}

/// For two scalars of one kind, or two numbers.
bool areEqualScalars(const Json::Value& x, const Json::Value& y, std::string_view name,
                     const FolderComparison& options) {
    if (x.isString()) return areEqualTexts(x.asString(), y.asString(), name, options);
    // One real number is enough for the tolerances to apply, so the integer 1 and the real 1.0 are
    // compared as reals.
    if (x.type() == Json::realValue || y.type() == Json::realValue) {
        return areEqualReals(x.asDouble(), y.asDouble(), options);
    }
    // `Json::Value` holds signed and unsigned integers as different types and finds 5 and 5
    // unequal across them. Values that fit an unsigned integer are therefore compared as such; the
    // rest are negative on at least one side.
    return x.isUInt64() && y.isUInt64() ? x.asUInt64() == y.asUInt64() : x == y;
}

bool isSkippedAsObsolete(std::string_view name, const FolderComparison& options) {
    return options.skipObsoleteTypes &&
           std::find(obsoleteTypeNames.begin(), obsoleteTypeNames.end(), name) != obsoleteTypeNames.end();
}

/// Tells whether an object has a member of some name, in any letter case if the options say so.
class MemberNames {
public:
    MemberNames(const Json::Value& object, const FolderComparison& options) : object_(object) {
        // Without the option the set stays empty, and `contains` rests on the exact lookup alone.
        if (!options.caseInsensitive) return;
        for (const auto& [name, value] : membersOf(object)) lowerCaseNames_.insert(toLowerCase(name));
    }

    bool contains(std::string_view name) const {
        return findMember(object_, name) != nullptr || lowerCaseNames_.contains(toLowerCase(name));
    }

private:
    const Json::Value& object_;
    std::set<std::string> lowerCaseNames_;
};

/// The names to report for the members of `object` that the other side lacks.
std::vector<std::string> additionalNames(const Json::Value& object, const MemberNames& others,
                                         const FolderComparison& options) {
    std::vector<std::string> names;
    for (const auto& [name, value] : membersOf(object)) {
        if (others.contains(name)) continue;
        if (options.caseInsensitive) {
            names.push_back(toLowerCase(name));
        } else if (name == "relationships" && isObjectOrNull(value)) {
            // A missing "relationships" member is reported by the relationships in it: one that
            // holds "owner" and "parts" gives those two names, and an empty one gives none.
            for (const auto& [relationship, links] : membersOf(value)) names.emplace_back(relationship);
        } else {
            names.emplace_back(name);
        }
    }
    // Names dropped here do not count as a difference at all, since the caller takes an empty list
    // to mean equal.
    std::erase_if(names, [&](const std::string& name) {
        return name.empty() || (!options.caseInsensitive && isSkippedAsObsolete(name, options));
    });
    return names;
}

/// The elements of one side's array that take part in the pairing.
struct KeyedElements {
    // Runs parallel to `places`. Elements that are left out appear in neither, so a position here
    // is not an array index; `ElementKey::index` holds that.
    std::vector<ElementKey> keys;

    /// For each key, where its element was signed.
    std::vector<SignaturePlace> places;
};

/// What is known about one of the two documents, and where the findings about it go.
class Side {
public:
    // The list and the map belong to the caller and must outlive this object. `signatures` is null
    // when nobody wants them.
    Side(const FolderComparison& options, std::vector<ObjectDifference>& differences,
         std::map<std::string, std::string>* signatures)
        : options_(options), differences_(differences), signatures_(signatures) {}

    bool hasObjects() const { return graph_.hasObjects(); }

    void takeObjectsFrom(const Json::Value& array) {
        graph_.indexObjectsById(array);
        // For an empty array, the constant `array[0]` yields a null value rather than an error.
        graph_.mapRelationshipPaths(array[0], options_.unorderedRelationshipArrays);
    }

    void addKey(KeyedElements& elements, const Json::Value& element, std::size_t index, const SignaturePlace& place) {
        std::string type = toLowerCase(typeMemberText(element));
        // An element skipped here, or below for an empty fingerprint, gets no key. It is neither
        // paired nor reported as additional.
        if (isSkippedAsObsolete(type, options_)) return;

        const Fingerprint loose = looseSigner_.fingerprint({&element, place});
        if (loose.isEmpty()) return;
        // When identifiers are ignored the loose fingerprint serves for both, which saves signing
        // the element twice.
        const Fingerprint plain = options_.ignoreIdentifiers ? loose : plainSigner_.fingerprint({&element, place});

        std::string id = memberText(element, "id");
        // Must come before `id` is moved into the key below.
        const Fingerprint path = graph_.relationshipPath(id);
        elements.keys.push_back({&element, index, std::move(id), std::move(type), path, plain, loose});
        elements.places.push_back(place);
    }

    void publishSignatures(const KeyedElements& elements) {
        if (signatures_ == nullptr) return;
        for (std::size_t i = 0; i < elements.keys.size(); ++i) {
            const ElementKey& key = elements.keys[i];
            // Elements without an id have nothing to be listed under. When an id occurs again, the
            // later signature replaces the earlier one.
            if (!key.id.empty()) (*signatures_)[key.id] = looseSigner_.text({key.element, elements.places[i]});
        }
    }

    void record(DifferenceKind kind, std::string_view objectId, std::string_view path, const std::string& value,
                const std::string& otherValue = {}) {
        VandoralUniqueId id = VandoralUniqueId::Undefined();
        id.setText(objectId);
        differences_.push_back(
            {std::move(id), kind, std::string(path), value, otherValue, differenceDescription(kind)});
    }

    /// True if there are none.
    bool recordAdditionalProperties(const std::vector<std::string>& names, std::string_view objectId,
                                    std::string_view path) {
        for (const std::string& name : names) record(DifferenceKind::AdditionalProperty, objectId, path, name);
        return names.empty();
    }

    void recordAdditionalObjects(const std::vector<const ElementKey*>& keys, std::string_view objectId,
                                 std::string_view path) {
        for (const ElementKey* key : keys) {
            // Without an id there is nothing to name the object by, so it is not listed, but
            // `compareArrays` still reports the arrays as unequal.
            if (key->id.empty()) continue;
            const std::string elementPath = std::string(path) + '[' + std::to_string(key->index) + ']';
            record(DifferenceKind::AdditionalObject, objectId, elementPath, key->id);
        }
    }

private:
    const FolderComparison& options_;
    std::vector<ObjectDifference>& differences_;
    std::map<std::string, std::string>* signatures_;
    ObjectGraph graph_;
    // The signers are declared after `options_` and `graph_` because members are initialised in
    // the order of their declaration and both signers are built from those two.
    Signer plainSigner_{{options_, graph_, SignatureKind::Plain}};
    Signer looseSigner_{{options_, graph_, SignatureKind::Loose}};
};

/// Its texts belong to the callers further up.
struct ComparisonPosition {
    std::string_view name;
    std::string_view path;
    std::string_view objectId1;
    std::string_view objectId2;
    const IgnoredPaths* applicableIgnorePaths;
};

/// The id that differences inside `value` are reported under, or nothing if it has one that is not valid.
std::optional<std::string> idInside(const Json::Value& value, std::string_view enclosingId) {
    // An object without an id of its own belongs to the nearest enclosing one that has one, so its
    // differences are reported there.
    if (findMember(value, "id") == nullptr) return std::string(enclosingId);
    std::optional<std::string> id = idOf(value);
    return id && VandoralUniqueId::isValidText(*id) ? id : std::nullopt;
}

/// The elements of `array`, followed by nulls up to `count`.
std::vector<const Json::Value*> paddedElements(const Json::Value& array, std::size_t count) {
    std::vector<const Json::Value*> elements;
    elements.reserve(count);
    for (const Json::Value& element : array) elements.push_back(&element);
    // Both sides get the same length this way, so `makeKeys` can walk them with one index.
    elements.resize(count, &Json::Value::nullSingleton());
    return elements;
}

/// Recurses only as deep as the JSON is nested, which the parser limits.
class DocumentComparer {
public:
    DocumentComparer(const FolderComparison& options, FolderComparisonResult& result)
        : options_(options),
          side1_(options, result.objectDifferences1, options.signatures1),
          side2_(options, result.objectDifferences2, options.signatures2) {}

    bool compareJsonValues(const Json::Value& x, const Json::Value& y, ComparisonPosition position) {
        // The id in a relationship is that of another object.
        const bool isLink = position.path.find("relationships") != std::string_view::npos;
        // Links keep the ids of the object that holds them, and so do pairs in which neither value
        // is an object.
        if (isLink || (!x.isObject() && !y.isObject())) return compareByKind(x, y, position);

        const std::optional<std::string> id1 = idInside(x, position.objectId1);
        const std::optional<std::string> id2 = idInside(y, position.objectId2);
        // Without a valid id there is nothing to file findings under, so the values count as
        // unequal and nothing inside them is looked at.
        if (!id1 || !id2) return false;
        // The position only views these strings, which live until the recursion below has
        // returned.
        position.objectId1 = *id1;
        position.objectId2 = *id2;
        return compareByKind(x, y, position);
    }

private:
    bool compareByKind(const Json::Value& x, const Json::Value& y, const ComparisonPosition& position) {
        // Strictly, 1 and 1.0 differ in type; the option lets any two numbers through to the
        // comparison of values.
        const bool comparable =
            x.type() == y.type() || (options_.numericTypesCompatible && x.isNumeric() && y.isNumeric());
        if (comparable) {
            if (x.isObject()) return compareObjects(x, y, position);
            if (x.isArray()) return compareArrays(x, y, position);
            if (areEqualScalars(x, y, position.name, options_)) return true;
        }
        // A null against something else counts as another value, while a string against a number
        // counts as another type. Scalars that were comparable but unequal arrive here too.
        const bool ofValue = comparable || x.isNull() || y.isNull();
        recordMismatch(ofValue ? DifferenceKind::PropertyValueMismatch : DifferenceKind::PropertyTypeMismatch, x, y,
                       position);
        return false;
    }

    void recordMismatch(DifferenceKind kind, const Json::Value& x, const Json::Value& y,
                        const ComparisonPosition& position) {
        const std::string text1 = valueText(x);
        const std::string text2 = valueText(y);
        // Two values that both read as empty text would make a finding with nothing to show. None
        // is recorded, but the caller still returns false.
        if (text1.empty() && text2.empty()) return;
        side1_.record(kind, position.objectId1, position.path, text1, text2);
        side2_.record(kind, position.objectId2, position.path, text2, text1);
    }

    bool compareObjects(const Json::Value& x, const Json::Value& y, const ComparisonPosition& position) {
        const MemberNames names1(x, options_);
        const MemberNames names2(y, options_);
        // The results are joined with `&=`, which does not stop at the first difference, so that
        // all of them get recorded.
        bool equal =
            side1_.recordAdditionalProperties(additionalNames(x, names2, options_), position.objectId1, position.path);
        equal &=
            side2_.recordAdditionalProperties(additionalNames(y, names1, options_), position.objectId2, position.path);

        // Walking one side is enough: members that only `y` has were reported above, and shared
        // ones are found from `x`.
        for (const auto& [name, value] : membersOf(x)) {
            if (!names2.contains(name) || isIgnoredMember(name, options_)) continue;
            // Builds paths such as "a/b". At the top the path is empty and no slash is put in
            // front. `inner.path` views this string, which lasts until the recursive call returns.
            const std::string path = std::string(position.path).append(position.path.empty() ? "" : "/").append(name);
            if (isIgnoredPath(path, value, options_.ignorePaths)) continue;

            ComparisonPosition inner = position;
            inner.name = name;
            inner.path = path;
            equal &= compareJsonValues(value, memberOf(y, name), inner);
        }
        return equal;
    }

    bool compareArrays(const Json::Value& x, const Json::Value& y, ComparisonPosition position) {
        // True for the first arrays of the documents, and again for later ones as long as neither
        // side has found any objects. It must precede `makeKeys`, which asks the graphs for
        // relationship paths.
        if (!side1_.hasObjects() && !side2_.hasObjects()) {
            side1_.takeObjectsFrom(x);
            side2_.takeObjectsFrom(y);
        }
        // `position` is this call's own copy, and `makeKeys` widens its ignore paths. The pairs
        // below are compared with the widened set, and the caller's position is unaffected.
        const auto [elements1, elements2] = makeKeys(x, y, position);
        // The pairing points into the keys of both sides, so those must stay unchanged until the
        // end of this method.
        const ElementPairing pairing = pairElements(elements1.keys, elements2.keys, options_.ignoreIdentifiers);

        bool equal = pairing.unmatched1.empty() && pairing.unmatched2.empty();
        for (const auto& [key1, key2] : pairing.pairs) {
            // The elements keep the array's path without an index: a differing "name" within
            // "items" is reported at "items/name" on both sides, even if the two elements stood at
            // different indices.
            equal &= compareJsonValues(*key1->element, *key2->element, position);
        }
        side1_.recordAdditionalObjects(pairing.unmatched1, position.objectId1, position.path);
        side2_.recordAdditionalObjects(pairing.unmatched2, position.objectId2, position.path);
        side1_.publishSignatures(elements1);
        side2_.publishSignatures(elements2);
        return equal;
    }

    /// An ignore path comes into force, and joins those of `position`, at the first index where it applies on both
    /// sides.
    std::pair<KeyedElements, KeyedElements> makeKeys(const Json::Value& x, const Json::Value& y,
                                                     ComparisonPosition& position) {
        const std::size_t count = std::max(x.size(), y.size());
        const std::vector<const Json::Value*> elements1 = paddedElements(x, count);
        const std::vector<const Json::Value*> elements2 = paddedElements(y, count);

        std::pair<KeyedElements, KeyedElements> keyed;
        for (std::size_t i = 0; i < count; ++i) {
            position.applicableIgnorePaths = &widened(*position.applicableIgnorePaths, *elements1[i], *elements2[i]);
            // Made after the widening, so an element is signed with the paths that come into force
            // at its own index, and both sides share one place.
            const SignaturePlace place =
                SignaturePlace(*position.applicableIgnorePaths).member(position.path).element();
            side1_.addKey(keyed.first, *elements1[i], i, place);
            side2_.addKey(keyed.second, *elements2[i], i, place);
        }
        return keyed;
    }

    // With {a} in force, {a, b, c} applicable to `x` and {b} to `y`, what is new is first {b, c},
    // then {b}, and the result is {a, b}. When nothing is added the same set comes back, and its
    // address with it.
    const IgnoredPaths& widened(const IgnoredPaths& paths, const Json::Value& x, const Json::Value& y) {
        IgnoredPaths added = applicableIgnorePaths(x, options_.ignorePaths);
        std::erase_if(added, [&](std::string_view path) { return paths.contains(path); });
        if (added.empty()) return paths;

        const IgnoredPaths others = applicableIgnorePaths(y, options_.ignorePaths);
        std::erase_if(added, [&](std::string_view path) { return !others.contains(path); });
        if (added.empty()) return paths;

        added.insert(paths.begin(), paths.end());
        // Inserting a set that is already there returns the existing one, and entries of a
        // `std::set` do not move when others are added.
        return *ignoredPathSets_.insert(std::move(added)).first;
    }

    const FolderComparison& options_;

    // Each set is kept once and to the end, because the signers tell sets apart by their addresses.
    std::set<IgnoredPaths> ignoredPathSets_;

    Side side1_;
    Side side2_;
};

}  // namespace

bool compareDocuments(const ComparedDocument& document1, const ComparedDocument& document2,
                      const FolderComparison& options, FolderComparisonResult& result) {
    // Starts with no ignore paths in force. The position points to this set, so it has to outlive
    // the whole comparison.
    const IgnoredPaths none;
    const ComparisonPosition top{.name = {},
                                 .path = {},
                                 .objectId1 = document1.id.text(),
                                 .objectId2 = document2.id.text(),
                                 .applicableIgnorePaths = &none};
    // The comparer lasts for this one call, so object graphs and ignore sets are built anew each
    // time. Findings are appended to the lists in `result`, which are not cleared first.
    return DocumentComparer(options, result).compareJsonValues(document1.root, document2.root, top);
}

}  // namespace VandoralDataModel
