#pragma once

#include <DataModel/Core/VandoralObject.h>

namespace VandoralDataModel {

/// Fills the properties of `object` from `document`, table by table from the root class down. A property that the
/// document lacks keeps its value. One that fails is reported and ends its table, but not the tables after it.
int readProperties(VandoralObject& object, VandoralCache& cache, const Json::Value& document,
                   VandoralMessages& messages, const LoadOptions& options);

/// Reports `JsonSyntax` unless `document` and its standard members are of the right JSON kinds.
int checkDocumentKinds(const VandoralObject& object, const Json::Value& document, VandoralMessages& messages);

/// Reports `JsonSyntax` for the member `key` of `document`.
int reportWrongKind(const VandoralObject& object, const Json::Value& document, const char* key,
                    VandoralMessages& messages);

}  // namespace VandoralDataModel
