#pragma once

#include <string>

// Both give a `MessageCode` and report nothing. Dumps that were written before a failure stay.

namespace VandoralDataModel {

class MeshField;

/// Writes a readable copy beside the data file of every mesh field, and of its encoding, in a saved project folder.
int writeFolderTextDumps(const std::string& folder);

/// The same for one field that has been loaded or saved: one tuple to a line.
int writeMeshFieldTextDump(MeshField& field);

}  // namespace VandoralDataModel
