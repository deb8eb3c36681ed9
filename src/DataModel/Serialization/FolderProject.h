#pragma once

#include <DataModel/Serialization/FolderUpdate.h>

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace VandoralDataModel {

/// What a folder holds of one project, the one whose root has a given id, as another save has left it.
struct FolderProject {
    /// The objects of that project: those that links lead to from the root's separate document, through relationships
    /// documents and link files, and every document of a "project.json" that holds the root. Each is a valid id whose
    /// document would not be named like "project.json".
    std::unordered_set<std::string> ids;

    /// Whether "project.json" holds the root.
    bool isInProjectFile = false;

    /// The first file on the way that the process could not hold, if any: then what the project holds is not known.
    FileResult tooLarge;
};

/// Reads only those of the folder's files that lie on the way: relationships documents, link files and "project.json".
/// One that is no regular file, cannot be read or does not have the shape of its kind leads nowhere. Nothing at all
/// for a root id that is not valid.
FolderProject readFolderProject(const FolderUpdate& files, const std::string& rootId);

/// The projects other than the one whose root has the id `rootId` that a load of the folder could find.
struct OtherProjects {
    /// The ids of their roots: of each separate document of a project of either kind, and of the first project in a
    /// "project.json" that does not hold `rootId`.
    std::vector<std::string> rootIds;

    /// The separate documents of such roots that are no regular files, but links to files of the folder, which a load
    /// follows. No save removes them.
    std::vector<std::string> irregularRoots;
};

/// Reads only the separate documents whose ids `isSaved` does not know, and "project.json". One that cannot be read is
/// no project's.
OtherProjects findOtherProjects(const FolderUpdate& files, const std::string& rootId,
                                const std::function<bool(const std::string& id)>& isSaved);

}  // namespace VandoralDataModel
