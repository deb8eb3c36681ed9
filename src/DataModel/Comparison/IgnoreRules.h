#pragma once

#include <DataModel/Comparison/FolderComparison.h>

#include <json/value.h>

#include <set>
#include <string_view>

// What a comparison of documents leaves out.

namespace VandoralDataModel {

/// Paths of ignore rules. The texts belong to the rules.
using IgnoredPaths = std::set<std::string_view>;

/// The member at the end of `path`, or null. The path may begin with "data/" although `value` is already an element of
/// that array.
const Json::Value* lookupJsonPath(std::string_view path, const Json::Value& value);

/// Whether the member `value`, which stands at `path`, is left out. Conditions are looked up inside the member.
bool isIgnoredPath(std::string_view path, const Json::Value& value, const IgnoreRules& rules);

/// The paths that the signature of the array element `value` may leave out. Rules with the condition "*" add none.
IgnoredPaths applicableIgnorePaths(const Json::Value& value, const IgnoreRules& rules);

/// Whether members of this name are neither compared nor signed, wherever they stand.
bool isIgnoredMember(std::string_view name, const FolderComparison& options);

/// True for a UUID in either case, and for any text that begins with "00".
bool isValidUuidText(std::string_view text);

}  // namespace VandoralDataModel
