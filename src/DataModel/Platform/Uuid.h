#pragma once

#include <string>

namespace VandoralDataModel {

/// A random UUID as 36 lower-case characters, or the empty text if the system has no randomness to give.
std::string newUniqueId();

}  // namespace VandoralDataModel
