/*
 * Joins outlines into a whole signature, either as a fingerprint or as text. Both methods go
 * through an outline piece by piece and put the filler's signature into each gap, with a stack of
 * their own in place of recursion. The fingerprint method stores a summary for each placed value,
 * so that a value met again is not worked out twice. The text method reads those summaries to
 * decide which fillers to spell out, and so has to call the other first.
 */
#include <DataModel/Comparison/Signer.h>

#include <DataModel/Core/JsonAccess.h>
#include <DataModel/Platform/Text.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace VandoralDataModel {
namespace {

// In a text, a filler of depth 1000 is still spelled out and one of 1001 is not; fingerprints have
// no such limit.
constexpr int kMaxSpelledDepth = 1000;

/// Goes through an outline from its start: text, gap, text and so on.
class OutlineReader {
public:
    OutlineReader(const PlacedValue& subject, const SignatureRules& rules)
        : outline_(outlineSignature(subject, rules)) {}

    /// Null after the last one.
    const SignatureOutline::Gap* gap() const { return gap_ < outline_.gaps.size() ? &outline_.gaps[gap_] : nullptr; }

    // Call takeText first, or the text before this gap is joined to the text after it.
    void passGap() { ++gap_; }

    /// What is still unread before `gap`.
    std::string_view takeText() {
        const std::size_t end = gap() != nullptr ? gap()->offset : outline_.text.size();
        // A second call before passGap returns nothing, so a gap can come up again without its
        // text being added twice.
        const std::size_t start = std::exchange(offset_, end);
        return std::string_view(outline_.text).substr(start, end - start);
    }

private:
    SignatureOutline outline_;
    std::size_t gap_ = 0;
    std::size_t offset_ = 0;
};

}  // namespace

Fingerprint Signer::fingerprint(const PlacedValue& subject) {
    struct Task {
        OutlineReader reader;
        Summary* summary;
        Summary soFar{.fingerprint = {}, .depth = 0, .isEndless = false};
    };
    std::vector<Task> tasks;
    const auto summaryOf = [&](const PlacedValue& placed) -> const Summary* {
        if (const Summary* known = summaries_.find(placed)) return known;
        // The entry is made before the value is worked out, so a cycle finds it and starts no
        // second task. The pointer to it requires a table whose values stay in place as it grows.
        tasks.push_back({OutlineReader(placed, rules_), &summaries_[placed]});
        return nullptr;
    };

    summaryOf(subject);
    while (!tasks.empty()) {
        auto& [reader, summary, soFar] = tasks.back();
        soFar.fingerprint += reader.takeText();
        const SignatureOutline::Gap* gap = reader.gap();
        if (gap == nullptr) {
            *summary = soFar;
            tasks.pop_back();
            continue;
        }

        // An unknown filler becomes the next task, and this gap comes up again when that is done.
        const Summary* filler = summaryOf(gap->filler);
        // The new task may have moved the vector's elements, so reader and soFar must not be used
        // again in this round.
        if (filler == nullptr) continue;
        if (filler->isEndless) {
            // Whatever holds an endless filler counts as endless itself.
            soFar.isEndless = true;
            soFar.fingerprint += standIn(*gap->filler.value);
        } else if (!filler->fingerprint.isEmpty()) {
            soFar.depth = std::max(soFar.depth, filler->depth + 1);
            soFar.fingerprint += gap->lead;
            soFar.fingerprint += filler->fingerprint;
        }
        reader.passGap();
    }
    return summaries_[subject].fingerprint;
}

std::string Signer::text(const PlacedValue& subject) {
    // This leaves a summary for every filler on the way.
    fingerprint(subject);

    std::string text;
    std::vector<OutlineReader> readers = {OutlineReader(subject, rules_)};
    while (!readers.empty()) {
        OutlineReader& reader = readers.back();
        text += reader.takeText();
        const SignatureOutline::Gap* gap = reader.gap();
        if (gap == nullptr) {
            readers.pop_back();
            continue;
        }

        // This has to come before emplace_back, which may move the readers and leave the reference
        // dangling.
        reader.passGap();
        const Summary& filler = summaries_[gap->filler];
        if (filler.isEndless || filler.depth > kMaxSpelledDepth) {
            text += standIn(*gap->filler.value);
        } else if (!filler.fingerprint.isEmpty()) {
            text += gap->lead;
            readers.emplace_back(gap->filler, rules_);
        }
    }
    return text;
}

std::string Signer::standIn(const Json::Value& object) const {
    // An object of type "Load" with the id "17" gives ":load:17", or ":load:" if identifiers are
    // masked.
    const std::string id = rules_.masksIdentifiers() ? std::string() : memberText(object, "id");
    return ':' + toLowerCase(typeMemberText(object)) + ':' + id;
}

}  // namespace VandoralDataModel
