#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace VandoralDataModel {

/// The name of the kernel attribute that holds the tag of a face, an edge or a vertex.
inline constexpr const char* gkmTagAttributeName = "ATTRIB_VANDORAL_TAG";

/// The section of "ExternalData" that holds this library's own custom entries.
inline constexpr const char* customEntryNamespace = "00000000-F192-49E4-8AFA-7DAB79A25D85";

/// Types that earlier versions wrote, in lower case. An unknown relationship to one of them is dropped, not carried.
extern const std::vector<std::string> obsoleteTypeNames;

/// Whether `type`, without its dots and in lower case, is one of them.
bool isObsoleteType(std::string_view type);

/// Keys that earlier versions wrote, each with the key that has taken its place.
using RenameTable = std::vector<std::pair<std::string, std::string>>;
extern const RenameTable attributeRenameTable;
extern const RenameTable relationshipRenameTable;

}  // namespace VandoralDataModel
