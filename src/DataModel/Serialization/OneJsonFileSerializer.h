#pragma once

#include <DataModel/Serialization/FileVandoralSerializer.h>

namespace VandoralDataModel {

/// Writes every object into "project.json", which is on the disk before it replaces the old one.
class OneJsonFileSerializer final : public FileVandoralSerializer {
public:
    using FileVandoralSerializer::FileVandoralSerializer;

    bool isOneFile() const override { return true; }

    /// Nothing of the old document stays, so there is nothing to keep and nothing to take back.
    bool holdsDocumentOf(const VandoralUniqueObject& /*object*/) override { return false; }
    void replaceRelationships(const VandoralUniqueId& /*ownerId*/, std::string_view /*property*/,
                              bool /*isArray*/) override {}
    void dropRelationshipFile(const VandoralUniqueId& /*ownerId*/, const VandoralUniqueId& /*relatedId*/) override {}

private:
    bool stageDocuments(ObjectRecords& records) override;
    void removeOtherForm(const VandoralObject& root, VandoralMessages& messages) override;
};

}  // namespace VandoralDataModel
