#pragma once

#include <json/value.h>

#include <string>
#include <string_view>
#include <system_error>

// Between JSON values and their texts. The host's locale makes no difference, and nothing here throws.

namespace VandoralDataModel {

/// Escapes quotation marks, backslashes and the bytes below 32. All others, UTF-8 or not, pass as they are.
std::string escapeJsonString(std::string_view text);
std::string quoteJsonString(std::string_view text);
void appendQuotedJsonString(std::string& out, std::string_view text);

/// One tab per level, with every line shifted right by `indent` tabs. Null is "null" at any indent.
std::string jsonToIndentedText(const Json::Value& value, int indent);

/// On one line, without blanks.
std::string jsonToCompactText(const Json::Value& value);

/// Whether the two are written alike: of the same kinds throughout, with numbers the same bit for bit and the same
/// comments. Stricter than `==`, which takes 0.0 for -0.0 and passes over comments.
bool haveSameText(const Json::Value& value, const Json::Value& other);

struct JsonReadResult {
    /// `Ok`, `ReadingFile`, `PathNotFile` for a file behind a link out of its folder, `JsonValueOutOfRange` for a
    /// malformed number, or `JsonSyntax`.
    int code = 0;
    Json::Value value;
    std::error_code failure = {};  ///< Why the file could not be read.
};

/// Comments and trailing commas are accepted, and forgotten.
JsonReadResult readJsonText(std::string_view text);
/// As `readJsonText`, but refusing a text that goes on after the value with more than blanks and comments.
JsonReadResult readWholeJsonText(std::string_view text);
/// A file of a project folder, which is not read through a link that leads out of its folder.
JsonReadResult readJsonFile(std::string_view path);

/// The message code for what the parser had to say about a text that it refused.
int jsonParseErrorCode(std::string_view errors);

}  // namespace VandoralDataModel
