#pragma once

#include <DataModel/Core/VandoralJson.h>

#include <string>
#include <string_view>
#include <vector>

namespace VandoralDataModel {

/// The texts of free JSON values for one save, each shifted right by one tab as an attribute has it. A project may
/// hold one large value more than once, as the mapping data of the add-in is held: copies that share the value, or
/// values read from the copies that an earlier save wrote. The text of the first serves them all, since telling that
/// the next one is the same costs far less than writing it again. The values must stay as they are while this lives.
class LargeJsonTexts {
public:
    /// Valid until the next call.
    std::string_view textOf(const VandoralJson& value);

private:
    struct Written {
        const Json::Value* value;
        std::string text;
    };

    std::vector<Written> large_;  // The first few, so that each value is compared with no more than those.
    std::string last_;
};

}  // namespace VandoralDataModel
