#include <VandoralDataModel/Writer/BodyInfo.h>

#include <algorithm>

namespace Ap::Vdm {

BodyInfo::BodyInfo(BodyInfoBuilder&& builder) : fields_(std::move(builder.fields_)) {}

bool BodyInfo::containsGeometry(const Pl::ObjectPath& path) const {
    const auto isIn = [&](const EntityMap& entities) {
        return std::any_of(entities.begin(), entities.end(), [&](const auto& entry) { return entry.second == path; });
    };
    return isIn(fields_.faces) || isIn(fields_.edges) || isIn(fields_.vertices);
}

}  // namespace Ap::Vdm
