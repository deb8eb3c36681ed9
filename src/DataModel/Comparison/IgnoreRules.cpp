/*
 * Decides which members a comparison of documents leaves out, by matching ignore rules against
 * JSON values. Rule paths and conditions are both resolved by lookupJsonPath, so a rule written
 * from the document root also fits an element of the data array. The functions keep no state; the
 * views that applicableIgnorePaths returns point into the rules, which have to outlive them.
 */
#include <DataModel/Comparison/IgnoreRules.h>

#include <DataModel/Core/JsonAccess.h>

#include <algorithm>

namespace VandoralDataModel {
namespace {

/// Whether `condition` has the form "path=text" and holds for `value`.
bool meetsCondition(const Json::Value& value, std::string_view condition) {
    // The first '=' splits the condition, so the text after it may contain more of them.
    const std::size_t equals = condition.find('=');
    if (equals == std::string_view::npos) return false;
    const Json::Value* member = lookupJsonPath(condition.substr(0, equals), value);
    return member != nullptr && textOf(*member) == condition.substr(equals + 1);
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

const Json::Value* lookupJsonPath(std::string_view path, const Json::Value& value) {
    constexpr std::string_view kDataPrefix = "data/";
    if (path.empty() || !value.isObject()) return nullptr;
    // The prefix is dropped only where there is no "data" member: in {"attributes": {"Version":
    // 1}}, "data/attributes/Version" is looked up as "attributes/Version".
    if (path.starts_with(kDataPrefix) && findMember(value, "data") == nullptr) path.remove_prefix(kDataPrefix.size());

    const std::size_t slash = path.find('/');
    const Json::Value* member = findMember(value, path.substr(0, slash));
    if (member == nullptr || slash == std::string_view::npos) return member;
    return lookupJsonPath(path.substr(slash + 1), *member);
}

bool isIgnoredPath(std::string_view path, const Json::Value& value, const IgnoreRules& rules) {
    return std::any_of(rules.begin(), rules.end(), [&](const auto& rule) {
        const auto& [rulePath, condition] = rule;
        if (condition.empty() || condition == "*") return rulePath == path;
        // Here the member's own path plays no part: the rule's path has to exist inside the
        // member.
        return meetsCondition(value, condition) && lookupJsonPath(rulePath, value) != nullptr;
    });
}

IgnoredPaths applicableIgnorePaths(const Json::Value& value, const IgnoreRules& rules) {
    IgnoredPaths paths;
    for (const auto& [path, condition] : rules) {
        const bool applies = condition.empty() || meetsCondition(value, condition);
        if (applies && lookupJsonPath(path, value) != nullptr) paths.insert(path);
    }
    return paths;
}

bool isIgnoredMember(std::string_view name, const FolderComparison& options) {
    return options.ignoreIdentifiers && (name == "id" || name == "Version");
}

bool isValidUuidText(std::string_view text) {
    constexpr std::string_view kPattern = "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx";
    const auto fits = [](char c, char pattern) { return pattern == '-' ? c == '-' : isHexDigit(c); };
    // This form of std::equal compares the lengths too, so a text of 35 characters fails unless it
    // begins with "00"; "007" passes by its start.
    return text.starts_with("00") || std::equal(text.begin(), text.end(), kPattern.begin(), kPattern.end(), fits);
}

}  // namespace VandoralDataModel
