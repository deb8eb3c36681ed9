#pragma once

#include <cstdint>
#include <memory_resource>

namespace VandoralDataModel {

/// The heap, but with large blocks on huge pages where the system has them. Touching fresh memory page by page
/// would otherwise be half the time of a large save.
std::pmr::memory_resource* largeBlocks();

/// Whether the process could still be given `bytes` more: no more than the system's memory and swap together, and
/// within what the process's limits on its address space and its data leave. Where the system promises memory that it
/// does not have, a block beyond that would be granted, and the process killed once the block is filled.
bool couldHoldMore(std::uint64_t bytes);

}  // namespace VandoralDataModel
