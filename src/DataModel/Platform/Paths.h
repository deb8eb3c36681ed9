#pragma once

#include <string>
#include <string_view>

// Path texts are UTF-8. They may hold either separator; those that the library adds are backslashes.

namespace VandoralDataModel {

/// The path under which the operating system knows what `path` names. A text with a zero byte names nothing and gives
/// the empty path.
std::string nativePath(std::string_view path);

/// The parts of "C:\p\abc.relationships.json" are given as examples.
struct PathParts {
    std::string folder;     ///< "C:\p\"
    std::string stem;       ///< "abc.relationships"
    std::string firstPart;  ///< "abc"
    std::string extension;  ///< ".json"

    std::string fileName() const { return stem + extension; }
};

PathParts splitPath(std::string_view path);

/// Puts a backslash between the two unless `folder` is empty or ends in a separator.
std::string joinPath(std::string_view folder, std::string_view name);

std::string toBackslashes(std::string_view path);
std::string stripTrailingSeparators(std::string_view path);

enum class SeparatorStyle { Backslash = 0, Slash = 2 };

/// Leaves an empty path empty.
void ensureTrailingSeparator(std::string& path, SeparatorStyle style = SeparatorStyle::Backslash);

/// Whether `name`, joined to a folder, names an entry directly inside it on every system.
bool isPlainFileName(std::string_view name);

}  // namespace VandoralDataModel
