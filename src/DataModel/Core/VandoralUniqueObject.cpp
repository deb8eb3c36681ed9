#include <DataModel/Core/VandoralUniqueObject.h>

#include <DataModel/Core/Constants.h>
#include <DataModel/Core/FileNames.h>

namespace VandoralDataModel {

ClassDescriptor VandoralUniqueObject::staticClassDescriptor() {
    static constexpr PropertyDescriptor kProperties[] = {
        {"Id", PropertyType::String,
         [](VandoralObject& owner) -> MemberPointer { return &static_cast<VandoralUniqueObject&>(owner).id_.text_; }},
        {},
    };
    return {"VandoralUniqueObject", kProperties, &VandoralObject::staticClassDescriptor};
}

std::shared_ptr<VandoralObject> VandoralUniqueObject::clone() const {
    return std::make_shared<VandoralUniqueObject>(*this);
}

bool VandoralUniqueObject::setId(std::string_view text) { return isNew() && !text.empty() && id_.setText(text); }

std::string VandoralUniqueObject::customEntry(const std::string& name) const {
    const auto section = externalData_.find(customEntryNamespace);
    if (section == externalData_.end()) return {};
    const auto entry = section->second.find(name);
    return entry != section->second.end() ? entry->second : std::string();
}

void VandoralUniqueObject::setCustomEntry(const std::string& name, std::string text) {
    externalData_[customEntryNamespace][name] = std::move(text);
    markModified();
}

std::string VandoralUniqueObject::fileName(DocumentKind kind) const {
    if (storageMode() == StorageMode::OneFile) return kProjectFileName;
    return kind == DocumentKind::Relationships ? relationshipsFileName(id_.text()) : documentFileName(id_.text());
}

void VandoralUniqueFileObject::setPersistence(const PersistenceType& value) {
    markModified();
    persistence_ = value;
}

}  // namespace VandoralDataModel
