/*
 * Copies what the object carries and strikes out each key that this save has recorded, so that
 * newly gathered links take precedence over carried ones.
 */
#include <DataModel/Serialization/ObjectRecord.h>

#include <json/value.h>

namespace VandoralDataModel {

Json::Value ObjectRecord::keptRelationships() const {
    if (!object->keptRelationships().isObject()) return {};
    Json::Value kept = object->keptRelationships();
    for (const auto& [name, relationship] : relationships) kept.removeMember(std::string(relationship.key));
    return kept;
}

}  // namespace VandoralDataModel
