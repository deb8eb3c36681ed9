#pragma once

#include <DataModel/Comparison/Fingerprint.h>
#include <DataModel/Comparison/LookupTable.h>
#include <DataModel/Comparison/SignatureOutline.h>

#include <functional>
#include <string>

namespace VandoralDataModel {

/// Works out the signatures of one side's values, each once, and without recursion along the relationships. An object
/// that leads into a cycle has no end, so in the signatures of others only its type and id stand for it.
class Signer {
public:
    explicit Signer(const SignatureRules& rules) : rules_(rules) {}

    Fingerprint fingerprint(const PlacedValue& subject);

    /// The signature itself. Here the same stand-in also takes the place of an object with over a thousand levels below
    /// it, or the texts of a long chain would fill the memory.
    std::string text(const PlacedValue& subject);

private:
    struct Summary {
        Fingerprint fingerprint;

        /// How many levels of related objects lie below.
        int depth = 0;

        /// Also while it is being worked out: whoever meets it then has come round in a circle.
        bool isEndless = true;
    };

    struct HashByValue {
        std::size_t operator()(const PlacedValue& placed) const { return std::hash<const void*>()(placed.value); }
    };

    std::string standIn(const Json::Value& object) const;

    SignatureRules rules_;
    LookupTable<PlacedValue, Summary, HashByValue> summaries_;
};

}  // namespace VandoralDataModel
