#pragma once

#include <DataModel/Core/PlainJson.h>

#include <json/reader.h>

#include <memory>
#include <string>
#include <string_view>

namespace Support {

/// What JsonCpp, as the library sets it up, makes of `text`; null if it refuses it.
inline Json::Value readByJsonCpp(std::string_view text) {
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["stackLimit"] = VandoralDataModel::kMaxJsonDepth + 1;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    try {
        if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) return {};
    } catch (const Json::Exception&) {
        return {};
    }
    return value;
}

}  // namespace Support
