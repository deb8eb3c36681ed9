#include <DataModel/Core/VandoralObject.h>

#include <DataModel/Core/DateTime.h>
#include <DataModel/Core/JsonAccess.h>
#include <DataModel/Core/KeptData.h>
#include <DataModel/Core/NumberText.h>
#include <DataModel/Core/VandoralEnum.h>
#include <DataModel/Core/VandoralJson.h>
#include <DataModel/Core/VandoralMessages.h>
#include <DataModel/Core/VandoralUniqueObject.h>
#include <DataModel/Core/Version.h>
#include <DataModel/Platform/Text.h>

#include <algorithm>
#include <unordered_set>

namespace VandoralDataModel {
namespace {

const std::string kEmptyText;

/// The tables have one accessor for reading and writing alike; the callers of this one only read.
MemberPointer readOnlyMember(const VandoralObject& owner, const PropertyDescriptor& property) {
    return property.member(const_cast<VandoralObject&>(owner));
}

bool isNameProperty(const PropertyDescriptor& property) {
    return property.type == PropertyType::String && std::string_view(property.name) == "Name";
}

struct MemberEquality {
    bool ignoreVersion;

    bool operator()(const VandoralObject& a, const VandoralObject& b) const { return a.isEqual(b, ignoreVersion); }
    bool operator()(const VandoralEnum& a, const VandoralEnum& b) const {
        return std::string_view(a.toString()) == b.toString();
    }
    bool operator()(const Version& a, const Version& b) const { return ignoreVersion || a == b; }
    bool operator()(const DateTime& /*a*/, const DateTime& /*b*/) const { return true; }
    bool operator()(float a, float b) const { return areSameNumber(a, b); }
    bool operator()(double a, double b) const { return areSameNumber(a, b); }

    template <class T>
    bool operator()(const T& a, const T& b) const {
        return a == b;
    }
};

bool compareProperty(const VandoralObject& a, const VandoralObject& b, const PropertyDescriptor& property,
                     bool ignoreVersion) {
    const MemberPointer other = readOnlyMember(b, property);
    return std::visit([&]<class T>(T* member) { return MemberEquality{ignoreVersion}(*member, *std::get<T*>(other)); },
                      readOnlyMember(a, property));
}

}  // namespace

VandoralObject::~VandoralObject() = default;

VandoralObject& VandoralObject::operator=(const VandoralObject& other) {
    if (this == &other) return *this;
    state_ = other.state_ == ObjectState::PartiallyLoaded ? ObjectState::Modified : other.state_;
    wasAssigned_ = true;
    location_ = other.location_;
    kept_ = other.kept_;
    return *this;
}

const char* VandoralObject::typeName() const {
    return typeNameOverride().empty() ? classDescriptor().name : typeNameOverride().c_str();
}

std::vector<std::string> VandoralObject::propertyNames() const {
    const ClassDescriptor descriptor = classDescriptor();
    std::vector<std::string> names;
    for (const PropertyDescriptor& property : descriptor) names.push_back(toLowerCase(property.name));
    if (descriptor.base == nullptr) return names;

    findProperty(descriptor.base(), [&](const PropertyDescriptor& property) {
        if (!isIdProperty(property)) names.push_back(toLowerCase(property.name));
        return false;
    });
    return names;
}

bool VandoralObject::isEqual(const VandoralObject& other, bool ignoreVersion, bool /*compareFileContents*/) const {
    const ClassDescriptor descriptor = classDescriptor();
    return descriptor.properties == other.classDescriptor().properties &&
           compareProperties(*this, descriptor, other, ignoreVersion);
}

void VandoralObject::visit(VandoralObjectVisitor& visitor, VisitPath& path) {
    for (ClassDescriptor descriptor = classDescriptor(); descriptor.base != nullptr; descriptor = descriptor.base()) {
        for (const PropertyDescriptor& property : descriptor) {
            const MemberPointer member = property.member(*this);
            if (const auto* object = std::get_if<VandoralObject*>(&member)) (*object)->accept(visitor, path);
        }
    }
}

void VandoralObject::accept(VandoralObjectVisitor& visitor, VisitPath& path) { visitObject(*this, visitor, path); }

bool VandoralObject::isModified() const {
    const auto isModifiedValueSequence = [&](const PropertyDescriptor& property) {
        if (property.type != PropertyType::ObjectsArray) return false;
        const VandoralObject& sequence = *std::get<VandoralObject*>(readOnlyMember(*this, property));
        return !sequence.isArray() && sequence.state_ == ObjectState::Modified;
    };
    return state_ == ObjectState::Modified || findProperty(classDescriptor(), isModifiedValueSequence) != nullptr;
}

ObjectState VandoralObject::markModified() {
    const ObjectState before = state_;
    if (!isNew()) state_ = ObjectState::Modified;
    return before;
}

void VandoralObject::markStored(ObjectState state) {
    state_ = state;
    wasAssigned_ = false;
}

bool VandoralObject::shouldWrite(std::uint32_t flags) const {
    return isNew() || wasAssigned_ ||
           (flags & (SaveFlags::OnlyChanged | SaveFlags::WriteAll)) != SaveFlags::OnlyChanged;
}

const std::string& VandoralObject::folderPath() const { return location_ ? location_->folder : kEmptyText; }

StorageMode VandoralObject::storageMode() const { return location_ ? location_->mode : StorageMode::SeparatedFiles; }

void VandoralObject::noteFolderState(std::optional<std::uint64_t> state) {
    if (!location_) return;
    // The location is shared with every object of the load or save; the state is the root's alone.
    auto location = std::make_shared<StorageLocation>(*location_);
    location->folderState.emplace(state);
    location_ = std::move(location);
}

void VandoralObject::setStorageMode(StorageMode mode) {
    if (mode != StorageMode::SeparatedFiles && mode != StorageMode::OneFile) return;
    location_ = std::make_shared<StorageLocation>(StorageLocation{folderPath(), mode, std::nullopt});
}

std::string VandoralObject::fileName(DocumentKind /*kind*/) const { return {}; }

void VandoralObject::setKeptData(KeptData data) { kept_ = std::make_shared<KeptData>(std::move(data)); }

KeptData& VandoralObject::editKeptData() {
    if (kept_.use_count() != 1) setKeptData(kept_ ? *kept_ : KeptData());
    return *kept_;
}

const std::string& VandoralObject::typeNameOverride() const { return kept_ ? kept_->typeName : kEmptyText; }

const Json::Value& VandoralObject::keptDocument() const {
    return kept_ ? kept_->document : Json::Value::nullSingleton();
}

const Json::Value& VandoralObject::keptRelationships() const {
    return kept_ ? kept_->relationships : Json::Value::nullSingleton();
}

std::vector<Json::Value> VandoralObject::keptRelatedDocuments() const {
    std::vector<Json::Value> related;
    if (!kept_) return related;

    std::unordered_set<std::string> seen;
    walkDocuments(kept_->relatedIds, [&](const std::string& id) -> const Json::Value* {
        const auto found = kept_->documents->find(id);
        if (found == kept_->documents->end() || !seen.insert(id).second) return nullptr;
        return &related.emplace_back(found->second);
    });
    return related;
}

void VandoralObject::setTypeNameOverride(std::string name) { editKeptData().typeName = std::move(name); }

void VandoralObject::setKeptDocument(Json::Value document) { editKeptData().document = std::move(document); }

void VandoralObject::setKeptRelationships(Json::Value relationships) {
    editKeptData().relationships = std::move(relationships);
}

void VandoralObject::setKeptRelatedDocuments(const std::vector<Json::Value>& documents) {
    auto byId = std::make_shared<DocumentsById>();
    KeptData& kept = editKeptData();
    kept.relatedIds.clear();
    for (const Json::Value& document : documents) {
        std::string id = memberText(document, "id");
        if (!VandoralUniqueId::isValidText(id, /*allowUndefined=*/false)) continue;
        byId->emplace(id, document);
        kept.relatedIds.push_back(std::move(id));
    }
    kept.documents = std::move(byId);
}

int VandoralObject::reportMessage(VandoralMessages& messages, int code, std::string text) const {
    return reportObjectMessage(*this, messages, code, std::move(text), messageContext());
}

int VandoralObject::reportReadingMessage(VandoralMessages& messages, int code, std::string text,
                                         std::string_view documentId) const {
    return VandoralDataModel::reportReadingMessage(*this, messages, code, std::move(text), messageContext(),
                                                   documentId);
}

bool compareProperties(const VandoralObject& object, const ClassDescriptor& descriptor, const VandoralObject& other,
                       bool ignoreVersion) {
    const auto differs = [&](const PropertyDescriptor& property) {
        return !isNameProperty(property) && !compareProperty(object, other, property, ignoreVersion);
    };
    return findProperty(descriptor, differs) == nullptr;
}

const char* nameText(const VandoralObject& object) {
    const PropertyDescriptor* name = findProperty(object.classDescriptor(), isNameProperty);
    return name != nullptr ? std::get<std::string*>(readOnlyMember(object, *name))->c_str() : nullptr;
}

bool isTypeInList(const ClassList& classes, const VandoralObject& object) {
    return std::any_of(classes.begin(), classes.end(),
                       [&](const std::type_info* type) { return *type == typeid(object); });
}

VandoralObject& objectMember(VandoralObject& owner, const PropertyDescriptor& property) {
    return *std::get<VandoralObject*>(property.member(owner));
}

int reportObjectMessage(const VandoralObject& object, VandoralMessages& messages, int code, std::string text,
                        std::string context) {
    const auto* unique = dynamic_cast<const VandoralUniqueObject*>(&object);
    if (unique == nullptr) return messages.add(code, std::move(text), {}, std::move(context));
    if (context.empty()) context = object.typeName();
    return messages.add(code, std::move(text), unique->id().text(), std::move(context));
}

int reportReadingMessage(const VandoralObject& object, VandoralMessages& messages, int code, std::string text,
                         std::string context, std::string_view documentId) {
    if (dynamic_cast<const VandoralUniqueObject*>(&object) == nullptr) {
        return reportObjectMessage(object, messages, code, std::move(text), std::move(context));
    }
    // Until then the object holds an id of its own making, which names nothing in the folder.
    if (context.empty()) context = object.typeName();
    std::string id(VandoralUniqueId::isValidText(documentId) ? documentId : std::string_view());
    return messages.add(code, std::move(text), std::move(id), std::move(context));
}

}  // namespace VandoralDataModel
