#pragma once

#include <DataModel/Core/PersistenceType.h>
#include <DataModel/Core/VandoralObject.h>

#include <map>
#include <string_view>

namespace VandoralDataModel {

/// Texts that applications attach to an object: by section, then by name.
using ExternalData = std::map<std::string, std::map<std::string, std::string>>;

/// An object with an id and a document of its own: the base of every class of the schema. Each one that is constructed
/// has a new id; a copy has the id of its source.
class VandoralUniqueObject : public VandoralObject {
public:
    ClassDescriptor classDescriptor() const override { return staticClassDescriptor(); }
    static ClassDescriptor staticClassDescriptor();
    std::shared_ptr<VandoralObject> clone() const override;

    const VandoralUniqueId& id() const { return id_; }

    /// False, changing nothing, unless the object is `New` and `text` is a valid id other than the undefined one.
    bool setId(std::string_view text);

    const ExternalData& externalData() const { return externalData_; }

    /// The entries in this library's own section of the external data. One that is absent is the empty text.
    std::string customEntry(const std::string& name) const;
    void setCustomEntry(const std::string& name, std::string text);

    std::string fileName(DocumentKind kind = DocumentKind::Object) const override;
    int readJson(VandoralCache& cache, const Json::Value& document, VandoralMessages& messages,
                 const LoadOptions& options) override;
    int save(const SaveRequest& request) override;

    /// False only if the serializer's folder holds a document of this object's own that is up to date.
    bool needsWrite(IVandoralSerializer& serializer) const;

protected:
    VandoralUniqueId& editId() { return id_; }

private:
    VandoralUniqueId id_;
    ExternalData externalData_;
};

/// An object that has a data file beside its document.
class VandoralUniqueFileObject : public VandoralUniqueObject {
public:
    PersistenceType persistence() const { return persistence_; }
    void setPersistence(const PersistenceType& value);

    int readJson(VandoralCache& cache, const Json::Value& document, VandoralMessages& messages,
                 const LoadOptions& options) override;
    int save(const SaveRequest& request) override;

protected:
    int readPersistence(const Json::Value& document, VandoralMessages& messages);
    void writePersistence(IVandoralSerializer& serializer) const;

private:
    PersistenceType persistence_;
};

/// The one property that is stored beside a document's attributes, not among them.
inline bool isIdProperty(const PropertyDescriptor& property) { return std::string_view(property.name) == "Id"; }

/// A new object of the schema class with that name, in any letter case; empty if there is no such class.
std::shared_ptr<VandoralUniqueObject> createObject(std::string_view className);

}  // namespace VandoralDataModel
