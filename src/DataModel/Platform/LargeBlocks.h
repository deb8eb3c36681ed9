#pragma once

#include <memory_resource>

namespace VandoralDataModel {

/// The heap, but with large blocks on huge pages where the system has them. Touching fresh memory page by page
/// would otherwise be half the time of a large save.
std::pmr::memory_resource* largeBlocks();

}  // namespace VandoralDataModel
