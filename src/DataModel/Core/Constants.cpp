/*
 * Defines the tables that tell loads which type names are obsolete and which keys have new names.
 * The header's `extern` declarations give these constants external linkage, so every user shares
 * one copy.
 */
#include <DataModel/Core/Constants.h>

#include <DataModel/Platform/Text.h>

#include <algorithm>

namespace VandoralDataModel {

// clang-format off
const std::vector<std::string> obsoleteTypeNames = {
    "bounds", "constraintfixed", "constraintpinned", "constraintrolling", "geometries", "geometryvariation", "holes",
    "loaddirectiontype", "makeholesstrategytype", "materialcustom", "materialmechanicalbehaviortype",
    "materialparameter", "materialparameterpackage", "materialthermalbehaviortype", "materialtype", "problemparameters",
    "productioncost", "seedparameters", "solutionparameters", "svbool", "svchar", "svdouble", "svint", "svjson",
    "svlong", "svshort", "svstring", "svuchar", "svuint", "svulong", "svushort", "symmetryplane", "variablebase",
    "variabletype", "void", "voids"};
// clang-format on

bool isObsoleteType(std::string_view type) {
    // "Material.Type" becomes "materialtype" and is found. An entry added to the list with a
    // capital or a dot could never match.
    const std::string name = toLowerCase(replaceAll(type, ".", ""));
    // Whole names are compared, so "void" does not cover a longer name that begins with it.
    return std::find(obsoleteTypeNames.begin(), obsoleteTypeNames.end(), name) != obsoleteTypeNames.end();
}

// No key has been renamed so far.
const RenameTable attributeRenameTable;
const RenameTable relationshipRenameTable;

}  // namespace VandoralDataModel
