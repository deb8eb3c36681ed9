#include <DataModel/Core/VandoralJson.h>

#include <DataModel/Core/JsonAccess.h>
#include <DataModel/Core/JsonText.h>
#include <DataModel/Core/VandoralMessages.h>

namespace VandoralDataModel {

VandoralJson VandoralJson::operator[](const std::string& key) {
    return isObjectOrNull(value_) ? value_[key] : Json::Value();
}

VandoralJson VandoralJson::operator[](unsigned index) { return isArray() || isNull() ? value_[index] : Json::Value(); }

bool VandoralJson::isMember(std::string_view key) const { return findMember(value_, key) != nullptr; }

std::string VandoralJson::asString() const { return textOf(value_).value_or(std::string()); }

std::string VandoralJson::toText(int indent) const {
    return indent < 0 ? jsonToCompactText(value_) : jsonToIndentedText(value_, indent);
}

std::pair<bool, VandoralJson> parseJsonText(std::string_view text) {
    JsonReadResult result = readJsonText(text);
    if (result.code != MessageCode::Ok) return {false, {}};
    return {true, std::move(result.value)};
}

}  // namespace VandoralDataModel
