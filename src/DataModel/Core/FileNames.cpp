/*
 * Recognises, splits and builds the names by which a project folder tells its documents apart. A
 * relationships document has one id before its ending, while a link file has an id on each side of
 * the infix.
 */
#include <DataModel/Core/FileNames.h>

#include <DataModel/Core/VandoralUniqueId.h>
#include <DataModel/Platform/Text.h>

namespace VandoralDataModel {
namespace {

constexpr std::string_view kInfix = ".relationships.";
constexpr std::string_view kSuffix = ".json";

}  // namespace

bool isProjectFileName(std::string_view name) { return equalsIgnoringCase(name, kProjectFileName); }

bool isRelationshipsFileName(std::string_view name) {
    constexpr std::string_view kEnding = ".relationships.json";
    return name.ends_with(kEnding) &&
           VandoralUniqueId::isValidText(name.substr(0, name.size() - kEnding.size()), /*allowUndefined=*/false);
}

// The suffix goes first, which keeps relationships documents out: "a.relationships.json" shrinks
// to "a.relationships", which lacks the infix's last dot. "a.relationships.b.json" gives "a" and
// "b"; neither is checked for being a valid id.
std::optional<LinkFileName> LinkFileName::parse(std::string_view name) {
    if (!name.ends_with(kSuffix)) return std::nullopt;
    name.remove_suffix(kSuffix.size());
    const auto infix = name.find(kInfix);
    if (infix == std::string_view::npos) return std::nullopt;
    return LinkFileName{std::string(name.substr(0, infix)), std::string(name.substr(infix + kInfix.size()))};
}

std::string LinkFileName::text() const { return std::string(ownerId).append(kInfix).append(relatedId).append(kSuffix); }

}  // namespace VandoralDataModel
