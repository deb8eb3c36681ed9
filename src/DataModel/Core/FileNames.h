#pragma once

#include <optional>
#include <string>
#include <string_view>

// The names of the files in a project folder.

namespace VandoralDataModel {

inline constexpr const char* kProjectFileName = "project.json";

/// Where an export keeps which kernel entity is which entity of the host. It is never a document.
inline constexpr const char* kMappingFileName = "modelMapping.json";

/// In any letter case: a file of that name is never taken for one object's document.
bool isProjectFileName(std::string_view name);

inline std::string documentFileName(const std::string& id) { return id + ".json"; }
inline std::string relationshipsFileName(const std::string& id) { return id + ".relationships.json"; }
/// What the names of an object's data files begin with: an attached file's is this stem, or the stem, a dot and one
/// extension.
inline std::string dataFileStem(const std::string& id) { return id + ".file"; }
inline std::string binaryFileName(const std::string& ownerId) { return dataFileStem(ownerId) + ".vdl"; }

/// Whether `name` is that of the relationships document of an object.
bool isRelationshipsFileName(std::string_view name);

/// Works on a path as well as on a name.
inline std::string textDumpName(const std::string& dataFileName) { return dataFileName + ".txt"; }

/// The name of a file that holds one link of an owner.
struct LinkFileName {
    std::string ownerId;
    std::string relatedId;

    /// Nothing if `name` is that of some other file.
    static std::optional<LinkFileName> parse(std::string_view name);

    std::string text() const;
};

}  // namespace VandoralDataModel
