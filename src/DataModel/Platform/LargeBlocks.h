#pragma once

#include <cstdint>
#include <memory_resource>
#include <string_view>

namespace VandoralDataModel {

/// The heap, but with large blocks on huge pages where the system has them. Touching fresh memory page by page
/// would otherwise be half the time of a large save.
std::pmr::memory_resource* largeBlocks();

/// Whether the process could still be given `bytes` more: no more than the system's memory and swap together, and
/// within what the process's limits on its address space and its data leave. Where the system promises memory that it
/// does not have, a block beyond that would be granted, and the process killed once the block is filled.
bool couldHoldMore(std::uint64_t bytes);

/// Whether the whole of a file of `size` bytes could be read into memory: one so small that asking costs more than the
/// reading, or one that `couldHoldMore` allows.
bool couldHoldWholeFile(std::uint64_t size);

/// The same for the regular file at `path`, as it is now; true for anything else, which no reader holds whole.
bool couldHoldWholeFile(std::string_view path);

/// Why a file that the process could not hold was not read, as the end of a message.
inline constexpr const char* kDoesNotFitInMemory = "it does not fit in memory";

}  // namespace VandoralDataModel
