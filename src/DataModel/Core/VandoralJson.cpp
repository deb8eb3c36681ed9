#include <DataModel/Core/VandoralJson.h>

#include <DataModel/Core/JsonAccess.h>
#include <DataModel/Core/JsonText.h>
#include <DataModel/Core/PlainJson.h>
#include <DataModel/Core/VandoralMessages.h>

#include <optional>
#include <utility>

namespace VandoralDataModel {

VandoralJson::VandoralJson(Json::Value value) : shared_(std::make_shared<Json::Value>(std::move(value))) {}

VandoralJson VandoralJson::unread(std::string_view text) {
    VandoralJson value;
    value.unread_ = std::make_shared<const std::string>(text);
    return value;
}

VandoralJson::VandoralJson(const VandoralJson& other)
    : shared_(other.isHandedOut_ ? std::make_shared<Json::Value>(other.value()) : other.shared_),
      unread_(other.unread_) {}

VandoralJson& VandoralJson::operator=(const VandoralJson& other) {
    if (this == &other) return *this;
    if (isHandedOut_) {
        *shared_ = other.value();
    } else {
        VandoralJson copy(other);
        shared_ = std::move(copy.shared_);
        unread_ = std::move(copy.unread_);
    }
    return *this;
}

VandoralJson& VandoralJson::operator=(VandoralJson&& other) noexcept {
    if (this == &other) return *this;
    if (!isHandedOut_) {
        shared_ = std::move(other.shared_);
        unread_ = std::move(other.unread_);
        isHandedOut_ = other.isHandedOut_;
        return *this;
    }
    other.read();
    if (other.shared_.use_count() == 1) {
        // As a value of JsonCpp's own is moved, and without a copy.
        shared_->swap(*other.shared_);
    } else {
        // One that others share stays theirs; what was handed out goes on referring to this one's own.
        *shared_ = other.value();
    }
    return *this;
}

void VandoralJson::read() const {
    if (!unread_) return;
    std::optional<Json::Value> value = readPlainJson(*unread_);
    shared_ = std::make_shared<Json::Value>(value ? std::move(*value) : readJsonText(*unread_).value);
    unread_.reset();
}

const Json::Value& VandoralJson::value() const {
    read();
    return shared_ ? *shared_ : Json::Value::nullSingleton();
}

Json::Value& VandoralJson::value() {
    read();
    if (!shared_) {
        shared_ = std::make_shared<Json::Value>();
    } else if (shared_.use_count() > 1) {
        shared_ = std::make_shared<Json::Value>(*shared_);
    }
    isHandedOut_ = true;
    return *shared_;
}

VandoralJson VandoralJson::operator[](const std::string& key) {
    return isObjectOrNull(std::as_const(*this).value()) ? value()[key] : Json::Value();
}

VandoralJson VandoralJson::operator[](unsigned index) { return isArray() || isNull() ? value()[index] : Json::Value(); }

bool VandoralJson::isMember(std::string_view key) const { return findMember(value(), key) != nullptr; }

std::string VandoralJson::asString() const { return textOf(value()).value_or(std::string()); }

std::string VandoralJson::toText(int indent) const {
    return indent < 0 ? jsonToCompactText(value()) : jsonToIndentedText(value(), indent);
}

std::pair<bool, VandoralJson> parseJsonText(std::string_view text) {
    JsonReadResult result = readJsonText(text);
    if (result.code != MessageCode::Ok) return {false, {}};
    return {true, std::move(result.value)};
}

}  // namespace VandoralDataModel
