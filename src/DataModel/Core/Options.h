#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace VandoralDataModel {

enum class StorageMode : std::uint32_t {
    SeparatedFiles = 0,  ///< One document per object, and one more for its relationships.
    OneFile = 1,         ///< Everything in "project.json".
};

/// Classes as `typeid` gives them. An object matches by its own class, never by a base.
using ClassList = std::vector<const std::type_info*>;

/// The values of `LoadOptions::partialMode`. Higher ones act like `Deferred`.
namespace PartialMode {

inline constexpr std::uint32_t Full = 0;

/// Defers objects, and leaves all that was read `PartiallyLoaded`: containers refuse changes, and saves fail.
inline constexpr std::uint32_t ReadOnly = 1;

/// Defers objects, and leaves all that was read `Loaded`. Only a save that would lose a deferred object fails.
inline constexpr std::uint32_t Deferred = 2;

}  // namespace PartialMode

struct LoadOptions {
    /// Also follow the per-link files that changed-only saves write.
    bool listRelationshipFiles = false;

    std::uint32_t partialMode = PartialMode::Full;

    /// What a partial load leaves unread in containers; everything if the list is empty.
    ClassList deferredClasses = {};

    bool leavesPartiallyLoaded() const { return partialMode == PartialMode::ReadOnly; }
};

struct SaveOptions {
    /// Put a readable copy beside every binary data file.
    bool writeTextDumps = false;

    /// When an object other than a project is saved in place as separate documents: leave the relationships of
    /// unchanged containers alone, and put each new link into a file of its own.
    bool onlyChanged = false;

    /// The caller's own files, by plain name, with their new contents; none if null. They go into the folder in the
    /// same commit as the documents, so that a save cut short leaves the old ones beside the old project or the new
    /// ones beside the new. The save fails on a name that the project's own files have, or may have.
    const std::map<std::string, std::string>* companionFiles = nullptr;

    /// The caller's own files, by plain name, that go from the folder in the same commit, as they would describe the
    /// old project beside the new one; none if null. A name that holds no regular file is left alone. The save fails on
    /// the same names as for `companionFiles`.
    const std::set<std::string>* removedCompanionFiles = nullptr;

    /// Sources of attached files, as their `sourcePath` names them, that the caller only ever replaces whole and never
    /// writes in place; none if null. The save may make the project's copy of such a file a second name of it, where
    /// the file system allows, so that the disk takes its contents once.
    const std::set<std::string>* sourcesReplacedWhole = nullptr;
};

/// The bits of `SaveRequest::flags`.
namespace SaveFlags {

inline constexpr std::uint32_t OnlyChanged = 2;

/// The folder or the storage mode is not the one that the objects were last read from or written to.
inline constexpr std::uint32_t WriteAll = 4;

}  // namespace SaveFlags

/// What the next save does with the files of an object that was taken out of a container.
struct RemovalInfo {
    bool deleteFiles = true;
    ClassList keptClasses = {};  ///< Objects of these classes keep their documents.
};

}  // namespace VandoralDataModel
