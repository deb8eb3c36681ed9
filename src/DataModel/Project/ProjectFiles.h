#pragma once

#include <DataModel/Core/Options.h>
#include <DataModel/Core/VandoralMessages.h>
#include <DataModel/Core/VandoralObject.h>

#include <string>

namespace VandoralDataModel {

/// Saves `root` and all that it holds into `folder`, which is created if need be, and then deletes from it the files of
/// the objects that have been removed. Of a project, it last deletes the documents of the other form, so that the
/// folder reopens as saved. `messages` is cleared first.
///
/// No file is ever left half written, and a save that succeeded is on the disk. The folder is held alone while the save
/// runs: a save of another process waits for this one, for a minute at most, and then fails; one that follows another
/// process's save writes the whole project. After a failure the objects still count as unsaved, so that the next save
/// writes them.
bool saveProject(VandoralObject& root, const std::string& folder, VandoralMessages& messages, StorageMode mode,
                 const SaveOptions& options = {});

/// Fills `root` from `path`: a project folder, its "project.json", or the document of one object. `messages` is
/// cleared first. After a failure `root` holds what was read until then.
///
/// The stored root must be of the class of `root`; a `ProjectBase` takes either kind of project. A folder that holds
/// separate documents as well as "project.json" is loaded from the former. A save that another process is running in
/// the folder is waited for, for a minute at most.
bool loadProjectFromPath(VandoralObject& root, const std::string& path, VandoralMessages& messages,
                         const LoadOptions& options = {});

}  // namespace VandoralDataModel
