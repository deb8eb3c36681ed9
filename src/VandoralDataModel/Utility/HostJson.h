#pragma once

#include <host/Base/JSONNode.h>

#include <string>
#include <string_view>

/// The host's JSON nodes read and write the numbers of their texts in the locale that the host has chosen for itself,
/// where JSON has a decimal point. Whatever the add-in itself turns into a node or a text goes through these instead.
namespace Ap::Vdm::HostJson {

/// As `Pl::JSONNode(text)`: an invalid node for a text that is not JSON, or goes on after the value with more than
/// blanks and comments.
Pl::JSONNode nodeOf(std::string_view text);

/// As `node.stringify(false)`.
std::string compactTextOf(const Pl::JSONNode& node);

}  // namespace Ap::Vdm::HostJson
