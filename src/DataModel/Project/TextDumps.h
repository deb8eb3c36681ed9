#pragma once

#include <string>

// Both give a `MessageCode` and report nothing. Dumps that were written before a failure stay.

namespace VandoralDataModel {

class FolderUpdate;
class MeshField;
class VandoralObject;

/// Writes a readable copy beside the data file of every mesh field, and of its encoding, in a saved project folder.
int writeFolderTextDumps(const std::string& folder);

/// The same for the folder as `files` will leave it, once everything else that the save of `root` writes is staged:
/// the copies are staged with the rest, to go in place with their data files. Those that it stages before a failure
/// go in place as well.
int stageFolderTextDumps(VandoralObject& root, FolderUpdate& files);

/// The same for one field that has been loaded or saved: one tuple to a line.
int writeMeshFieldTextDump(MeshField& field);

}  // namespace VandoralDataModel
