#pragma once

#include <DataModel/Core/VandoralObject.h>

#include <functional>
#include <optional>
#include <string>

namespace VandoralDataModel {

/// One {"id", "type"} object of a relationship, as it is written there.
struct Link {
    std::string id;
    std::string type;

    /// Nothing unless `entry` has both members, and each has a text. With `mayLackType`, a missing "type" is the empty
    /// text, as a null one is.
    static std::optional<Link> read(const Json::Value& entry, bool mayLackType = false);

    /// Whether `entry` has no "type", or a null one.
    static bool lacksType(const Json::Value& entry);

    Json::Value toJson() const;

    /// Points `document` at that of the linked object. A failure is reported through `report`, given its code and the
    /// text of its message, and gives what that returns. Given the object that reads it, large free JSON values may be
    /// left out of it for that object to read later, as `VandoralCache::documentToRead` does.
    int fetch(VandoralCache& cache, const Json::Value*& document, const VandoralObject* reader,
              const std::function<int(int code, std::string text)>& report) const;
};

/// The text of the message about an id that is not valid.
inline std::string invalidIdText(const std::string& id) { return "Invalid ObjectId: \"" + id + "\""; }

}  // namespace VandoralDataModel
