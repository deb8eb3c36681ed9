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
    : shared_(other.isHandedOut_ ? std::make_shared<Json::Value>(*other.shared_) : other.shared_),
      unread_(other.unread_) {}

VandoralJson::VandoralJson(VandoralJson&& other) noexcept { take(other); }

VandoralJson& VandoralJson::operator=(const VandoralJson& other) {
    if (this == &other) return *this;
    if (isHandedOut_) {
        *shared_ = other.current();
    } else {
        VandoralJson copy(other);
        shared_ = std::move(copy.shared_);
        unread_ = std::move(copy.unread_);
    }
    return *this;
}

VandoralJson& VandoralJson::operator=(VandoralJson&& other) noexcept {
    if (this != &other) take(other);
    return *this;
}

void VandoralJson::take(VandoralJson& other) noexcept {
    if (!isHandedOut_ && !other.isHandedOut_) {
        shared_ = std::move(other.shared_);
        unread_ = std::move(other.unread_);
        return;
    }
    // A value that has been handed out stays where it is, and only what it holds moves: as a value of JsonCpp's own
    // is moved, and without a copy, unless others share it.
    other.read();
    Json::Value moved;
    if (other.isHandedOut_ || other.shared_.use_count() == 1) {
        moved.swap(*other.shared_);
    } else if (other.shared_) {
        moved = *other.shared_;
    }
    if (!other.isHandedOut_) other.shared_.reset();
    if (isHandedOut_) {
        shared_->swap(moved);
    } else {
        shared_ = std::make_shared<Json::Value>(std::move(moved));
        unread_.reset();
    }
}

void VandoralJson::read() const {
    if (!unread_) return;
    std::optional<Json::Value> value = readPlainJson(*unread_);
    shared_ = std::make_shared<Json::Value>(value ? std::move(*value) : readJsonText(*unread_).value);
    unread_.reset();
}

const Json::Value& VandoralJson::current() const {
    read();
    return shared_ ? *shared_ : Json::Value::nullSingleton();
}

Json::Value& VandoralJson::own() const {
    read();
    if (!shared_) {
        shared_ = std::make_shared<Json::Value>();
    } else if (shared_.use_count() > 1) {
        shared_ = std::make_shared<Json::Value>(*shared_);
    }
    return *shared_;
}

Json::Value& VandoralJson::handOut() const {
    Json::Value& held = own();
    isHandedOut_ = true;
    return held;
}

Json::Value& VandoralJson::value() { return handOut(); }

const Json::Value& VandoralJson::value() const { return handOut(); }

VandoralJson VandoralJson::operator[](const std::string& key) {
    return isObjectOrNull(current()) ? own()[key] : Json::Value();
}

VandoralJson VandoralJson::operator[](unsigned index) { return isArray() || isNull() ? own()[index] : Json::Value(); }

bool VandoralJson::isMember(std::string_view key) const { return findMember(current(), key) != nullptr; }

std::string VandoralJson::asString() const { return textOf(current()).value_or(std::string()); }

std::string VandoralJson::toText(int indent) const {
    return indent < 0 ? jsonToCompactText(current()) : jsonToIndentedText(current(), indent);
}

std::pair<bool, VandoralJson> parseJsonText(std::string_view text) {
    JsonReadResult result = readJsonText(text);
    if (result.code != MessageCode::Ok) return {false, {}};
    return {true, std::move(result.value)};
}

}  // namespace VandoralDataModel
