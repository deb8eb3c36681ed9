#pragma once

#include <DataModel/Core/VandoralObject.h>

namespace VandoralDataModel {

struct PropertyWriteResult {
    int code = 0;

    /// A binary array has got a file of another name, so the object's document is out of date.
    bool renamedDataFile = false;
};

/// Files the properties of `object` under `request.ownerId`, from the root class down, and has its members save
/// themselves. On the way it raises a version to that of the library and stamps a date that is unset.
PropertyWriteResult writeProperties(VandoralObject& object, const SaveRequest& request);

}  // namespace VandoralDataModel
