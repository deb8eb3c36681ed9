#pragma once

#include <DataModel/Core/VandoralObject.h>

#include <string>

// How a load finds out what a newer version wrote, and gives it to the objects to carry.

namespace VandoralDataModel {

/// If the document with that id has attributes or relationships that the class of `object` does not know, says so and
/// has the object carry them. Fails only if there is no such document.
int forwardMembersCheck(VandoralObject& object, VandoralCache& cache, const std::string& id,
                        VandoralMessages& messages);

/// Makes `object` stand in for the object of class `typeName` that `document` describes. It carries all that its own
/// class does not read.
void standIn(VandoralObject& object, VandoralCache& cache, const std::string& typeName, const Json::Value& document);

/// "unknown for VandoralDataModel library version " and the version: what all messages about newer data say.
std::string unknownForThisVersion();

}  // namespace VandoralDataModel
