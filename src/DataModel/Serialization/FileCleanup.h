#pragma once

#include <DataModel/Core/VandoralObject.h>

namespace VandoralDataModel {

/// Has the save delete the documents and data files of a removed object and of all that it holds or held: once the new
/// documents are in place, only in the serializer's folder, and none that the saved tree still uses. With
/// `withTextDumps`, the text dumps of the data files go as well.
void runFileCleanup(VandoralObject& object, const RemovalInfo& info, IVandoralSerializer& serializer,
                    bool withTextDumps);

}  // namespace VandoralDataModel
