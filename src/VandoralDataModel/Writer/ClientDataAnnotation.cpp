#include <VandoralDataModel/Writer/ClientDataAnnotation.h>

#include <VandoralDataModel/Utility/PathUtils.h>
#include <host/Base/Uuid.h>

#include <boost/lexical_cast/bad_lexical_cast.hpp>

namespace Ap::Vdm {
namespace {

constexpr const char* kTypeUuid = "typeUuid";
constexpr const char* kVersion = "version";
constexpr const char* kReferences = "referenceVandoralIds";
constexpr const char* kEntityToModify = "entityToModify";
constexpr const char* kIsSuppressed = "isSuppressed";

}  // namespace

ClientDataAnnotation::ClientDataAnnotation(const boost::uuids::uuid& typeUuid, int version) {
    node_[kTypeUuid] = Pl::HStringfromUuid(typeUuid);
    node_[kVersion] = version;
}

boost::uuids::uuid ClientDataAnnotation::typeUuid() const { return Pl::fromString(jsonNode()[kTypeUuid].asHString()); }

int ClientDataAnnotation::version() const {
    const Pl::JSONRef stored = jsonNode()[kVersion];
    if (!stored.isInt()) return -1;
    int number = 0;
    stored.get(number);
    return number;
}

void ClientDataAnnotation::addVandoralObjectReference(const std::shared_ptr<ObjectHandle>& handle) {
    if (!handle) return;
    if (!node_.exists(kReferences)) {
        node_[kReferences] = handle->objectId();
        return;
    }
    Pl::JSONRef references = node_[kReferences];
    if (references.isString()) {
        Pl::JSONNode list;
        list.push_back(references.asHString());
        references = std::move(list);
    }
    if (references.isArray()) references.push_back(handle->objectId());
}

std::vector<std::string> ClientDataAnnotation::getVandoralObjectReferences() const {
    const Pl::JSONRef references = jsonNode()[kReferences];
    if (references.isString()) return {references.asHString()};
    std::vector<std::string> ids;
    for (const Pl::JSONRef element : references) {
        if (element.isString()) ids.push_back(element.asHString());
    }
    return ids;
}

std::string ClientDataAnnotation::getVandoralObjectReference() const {
    const std::vector<std::string> ids = getVandoralObjectReferences();
    return ids.empty() ? std::string() : ids.front();
}

void ClientDataAnnotation::setEntityToModify(const Pl::ObjectPath& path) {
    node_[kEntityToModify] = objectPathToString(path);
}

bool ClientDataAnnotation::hasEntityToModify() const { return node_.exists(kEntityToModify); }

Pl::ObjectPath ClientDataAnnotation::getEntityToModify(Pl::Segment* segment) const {
    return objectPathFromString(jsonNode()[kEntityToModify].asHString(), segment);
}

std::string ClientDataAnnotation::objectPathToString(const Pl::ObjectPath& path) {
    return PathUtils::getPathTextFromObjectPath(path);
}

Pl::ObjectPath ClientDataAnnotation::objectPathFromString(const std::string& text, Pl::Segment* segment) {
    try {
        Pl::ObjectPath path;
        PathUtils::getObjectPathFromPathText(segment, text, path);
        return path;
    } catch (const boost::bad_lexical_cast&) {
        return {};
    }
}

bool ClientDataAnnotation::isSuppressed() const {
    bool suppressed = false;
    jsonNode()[kIsSuppressed].get(suppressed);
    return suppressed;
}

void ClientDataAnnotation::isSuppressed(bool suppressed) { node_[kIsSuppressed] = suppressed; }

void ClientDataAnnotation::setJson(const std::string& key, const std::string& value, const std::string& bundleName) {
    bundle(bundleName)[key] = value;
}

void ClientDataAnnotation::setJson(const std::string& key, const std::wstring& value, const std::string& bundleName) {
    bundle(bundleName)[key] = value;
}

void ClientDataAnnotation::setJson(const std::string& key, const Pl::JSONNode& value, const std::string& bundleName) {
    bundle(bundleName)[key] = value.duplicate();
}

void ClientDataAnnotation::setJson(const std::string& key, int value, const std::string& bundleName) {
    bundle(bundleName)[key] = value;
}

void ClientDataAnnotation::setJson(const std::string& key, double value, const std::string& bundleName) {
    bundle(bundleName)[key] = value;
}

void ClientDataAnnotation::setJson(const std::string& key, bool value, const std::string& bundleName) {
    bundle(bundleName)[key] = value;
}

Pl::JSONRef ClientDataAnnotation::getJson(const std::string& key, const std::string& bundleName) const {
    return bundle(bundleName).find(key);
}

Pl::JSONRef ClientDataAnnotation::bundle(const std::string& name) const {
    if (name.empty()) return node_.ref();
    if (!node_.exists(name)) node_[name] = Pl::JSONNode();
    return node_[name];
}

}  // namespace Ap::Vdm
