#pragma once

#include <VandoralDataModel/Writer/ObjectHandle.h>
#include <host/Base/JSONNode.h>
#include <host/Base/ObjectPath.h>

#include <boost/uuid/uuid.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Pl {
class Segment;
}

namespace Ap::Vdm {

/// A JSON object of the host's own that travels with a project. A few of its keys have a meaning here: its kind and
/// version, the objects that it refers to, the host entity that it modifies, and whether it is suppressed. A key that
/// is missing or of the wrong type reads as its default.
class ClientDataAnnotation {
public:
    ClientDataAnnotation() = default;
    ClientDataAnnotation(const boost::uuids::uuid& typeUuid, int version);
    ClientDataAnnotation(ClientDataAnnotation&&) = default;
    ClientDataAnnotation& operator=(ClientDataAnnotation&&) = default;

    Pl::JSONNode& jsonNode() { return node_; }
    const Pl::JSONNode& jsonNode() const { return node_; }
    void initFromJson(const Pl::JSONNode& node) { node_ = node.duplicate(); }

    /// Nil by default. Its text is the name under which the annotation is stored.
    boost::uuids::uuid typeUuid() const;

    /// -1 by default.
    int version() const;

    /// Records the id of the handle's object. An empty pointer adds nothing.
    void addVandoralObjectReference(const std::shared_ptr<ObjectHandle>& handle);
    std::vector<std::string> getVandoralObjectReferences() const;

    /// The first of them, or the empty text.
    std::string getVandoralObjectReference() const;

    void setEntityToModify(const Pl::ObjectPath& path);
    bool hasEntityToModify() const;

    /// The empty path when there is none, or when it cannot be found from `segment`.
    Pl::ObjectPath getEntityToModify(Pl::Segment* segment) const;

    static std::string objectPathToString(const Pl::ObjectPath& path);

    /// The empty path for a text that is malformed or leads nowhere.
    static Pl::ObjectPath objectPathFromString(const std::string& text, Pl::Segment* segment);

    bool isSuppressed() const;
    void isSuppressed(bool suppressed);

    /// Stores a value of the host's in a bundle: a member object, made if need be, or the top level for the empty name.
    void setJson(const std::string& key, const std::string& value, const std::string& bundleName);
    void setJson(const std::string& key, const std::wstring& value, const std::string& bundleName);
    void setJson(const std::string& key, const Pl::JSONNode& value, const std::string& bundleName);
    void setJson(const std::string& key, int value, const std::string& bundleName);
    void setJson(const std::string& key, double value, const std::string& bundleName);
    void setJson(const std::string& key, bool value, const std::string& bundleName);

    /// Keeps a literal from being taken for a bool.
    template <class Character>
    void setJson(const std::string& key, const Character* value, const std::string& bundleName) {
        setJson(key, std::basic_string<Character>(value), bundleName);
    }

    /// Not valid when the bundle lacks the key.
    Pl::JSONRef getJson(const std::string& key, const std::string& bundleName) const;

protected:
    /// Creates the bundle when it is missing, even for reading.
    Pl::JSONRef bundle(const std::string& name) const;

private:
    mutable Pl::JSONNode node_;
};

}  // namespace Ap::Vdm
