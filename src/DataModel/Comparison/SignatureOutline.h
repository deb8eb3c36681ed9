#pragma once

#include <DataModel/Comparison/IgnoreRules.h>
#include <DataModel/Comparison/ObjectGraph.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The signature of a value is a text that spells out its content and that of the objects that its relationship arrays
// lead to, such as "[]/attributes/Name:F1/type:load". This file gives the share of one value; Signer joins the shares.

namespace VandoralDataModel {

/// Where a value stands, reduced to what its signature depends on. However deep the relationships lead, there are only
/// a few different places, so that a signature seldom has to be worked out twice.
class SignaturePlace {
public:
    /// The root of a document. `ignored` must outlive all places made from this one.
    explicit SignaturePlace(const IgnoredPaths& ignored) : ignored_(&ignored) {}

    /// Several names, joined by "/", may be given at once.
    SignaturePlace member(std::string_view name) const;
    SignaturePlace element() const;
    SignaturePlace withoutPath() const;

    bool isElement() const { return isElement_; }
    bool isInRelationships() const { return isInRelationships_; }
    bool isTypeName() const { return isTypeName_; }
    bool isIgnored() const { return path_ && ignored_->contains(*path_); }

    friend bool operator==(const SignaturePlace&, const SignaturePlace&) = default;

private:
    std::optional<std::string_view> pathTo(std::string_view name) const;

    const IgnoredPaths* ignored_;

    /// Kept only as long as one of the ignored paths begins with it.
    std::optional<std::string_view> path_ = std::string_view();

    bool isElement_ = false;
    bool isInRelationships_ = false;
    bool endsInData_ = false;
    bool isTypeName_ = false;
};

struct PlacedValue {
    const Json::Value* value;
    SignaturePlace place;

    friend bool operator==(const PlacedValue&, const PlacedValue&) = default;
};

/// A signature with gaps for the signatures of other values.
struct SignatureOutline {
    struct Gap {
        std::size_t offset;
        PlacedValue filler;
        std::string_view lead;  ///< Goes before the filler's signature, unless that is empty.
    };

    std::string text;
    std::vector<Gap> gaps;
};

/// A loose signature has "UUID" for every text that looks like an identifier, whatever the options say.
enum class SignatureKind { Plain, Loose };

struct SignatureRules {
    const FolderComparison& options;
    const ObjectGraph& graph;
    SignatureKind kind;

    bool masksIdentifiers() const { return kind == SignatureKind::Loose || options.ignoreIdentifiers; }
};

SignatureOutline outlineSignature(const PlacedValue& subject, const SignatureRules& rules);

}  // namespace VandoralDataModel
