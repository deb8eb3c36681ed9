#pragma once

#include <DataModel/Platform/Files.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Puts on the disk what was written to files already: nothing here changes a file's contents or its names. A failure
// names one file that could not be synced; of the others, any may or may not be on the disk.

namespace VandoralDataModel {

/// Waits until the contents of each file are on the disk. A few it syncs from the caller's thread; more it works on
/// many at once, with as many threads as it can start, down to the caller's alone, and with fewer open files at once
/// where the process may open no more. The first failure, if any.
FileResult syncFiles(const std::vector<std::string>& paths);

/// How much data the system as a whole holds that is not on the disk yet, as far as it tells.
std::optional<std::uint64_t> unwrittenBytes();

}  // namespace VandoralDataModel
