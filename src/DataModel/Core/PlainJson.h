#pragma once

#include <json/value.h>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace VandoralDataModel {

/// How many arrays and objects may stand inside one another in a text that the library reads; deeper ones both readers
/// refuse. Reading, copying, comparing, writing and destroying a value each take a call per level, JsonCpp's reader the
/// most stack, about 550 bytes for an object: at this depth a load, a save and a comparison stay well within a thread
/// of 64 KiB, while the documents that the library writes nest about a dozen deep.
inline constexpr int kMaxJsonDepth = 64;

/// Reads JSON as this library and most others write it, a third faster than JsonCpp, into the value that JsonCpp
/// would give: the same kinds of numbers, the same texts, the later of two equal keys. Nothing for a text that goes
/// beyond that (comments, trailing commas, a byte order mark, text after the value, escaped surrogates, numbers out of
/// range or of another form, deep nesting, texts and keys too long for a value of JsonCpp: 2 GiB and 1 GiB) or that is
/// not JSON at all: JsonCpp is to read those.
std::optional<Json::Value> readPlainJson(std::string_view text);

/// A member of a document's "attributes" that was checked, but not read.
struct UnreadMember {
    std::string key;
    std::string_view text;  ///< Within the text of the document. `readPlainJson` reads it.
};

/// As `readPlainJson`, for a document whose "attributes" may hold large values that may never be looked at: those of
/// 64 KiB and more with a key among `unreadNames` are left out of the value and listed in `unread` instead.
std::optional<Json::Value> readPlainDocument(std::string_view text, const std::unordered_set<std::string>& unreadNames,
                                             std::vector<UnreadMember>& unread);

}  // namespace VandoralDataModel
