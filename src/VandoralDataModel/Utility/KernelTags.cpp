/*
 * Keeps the add-in's tags on kernel entities as generic name attributes, which all share one
 * attribute name and differ only in value.
 */
#include <VandoralDataModel/Utility/VandoralDataUtils.h>

#include <DataModel/Core/Constants.h>

namespace Ap::Vdm::VandoralDataUtils {

using VandoralDataModel::gkmTagAttributeName;

// The geometry id "ab" with index 3 gives "ab:3".
std::string makeVandoralAttribute(const std::string& geometryId, unsigned long long index) {
    return geometryId + ':' + std::to_string(index);
}

bool readGkmVandoralAttributes(const ENTITY* entity, std::vector<std::string>& values) {
    return Pl::GKMInterface::findGenericNameAttributes(entity, gkmTagAttributeName, values);
}

void removeGkmVandoralAttributes(ENTITY* entity, unsigned long long /*count*/) {
    // An entity may carry several attributes of this name, so removal repeats until a lookup finds
    // none; this is why the count is not needed.
    for (std::string value; Pl::GKMInterface::findGenericNameAttribute(entity, gkmTagAttributeName, value);) {
        Pl::GKMInterface::removeGenericNameAttribute(entity, gkmTagAttributeName);
    }
}

void writeGkmVandoralAttribute(ENTITY* entity, const std::string& value) {
    Pl::GKMInterface::addGenericNameAttribute(entity, gkmTagAttributeName, value);
}

}  // namespace Ap::Vdm::VandoralDataUtils
