// The mapping data, by which results find their way back from kernel numbers to the host's entities.

#include <VandoralDataModel/Utility/ApplicationDataUtils.h>
#include <VandoralDataModel/Utility/Log.h>
#include <VandoralDataModel/Utility/PathUtils.h>
#include <VandoralDataModel/Writer/Writer.h>

namespace Ap::Vdm {

using namespace VandoralDataModel;

namespace {

constexpr const char* kAnnotationName = "MappingData";
constexpr const char* kFileName = "modelMapping.json";

using Lookup = int (Body::*)(const Pl::ObjectPath&, Body::IDType) const;

const char* nameOf(BodyInfo::EBodyType type) {
    switch (type) {
        case BodyInfo::EBodyType::Solid: return "solid";
        case BodyInfo::EBodyType::ThinShell: return "thinShell";
        case BodyInfo::EBodyType::NativeSurface: return "nativeSurface";
        case BodyInfo::EBodyType::OffsetShell: return "offsetShell";
        default: return "unknown";
    }
}

Pl::JSONNode makeMappingEntry(Pl::ObjectPath path, int number, int ordinal) {
    Pl::JSONNode entry;
    entry["refKey"] = PathUtils::getBase64PathTextFromObjectPath(path);
    entry["gkmId"] = number;
    if (ordinal != Body::NOENTITY) entry["geometryComponentId"] = ordinal;
    return entry;
}

// A list without entries stays {}, which is what readers of the mapping data expect.
Pl::JSONNode makeMappingList(const BodyInfo::EntityMap& entities, const Body& body, Lookup lookup) {
    Pl::JSONNode list;
    for (const auto& [number, path] : entities) {
        list.push_back(makeMappingEntry(path, (body.*lookup)(path, Body::PID), (body.*lookup)(path, Body::ORDINAL)));
    }
    return list;
}

Pl::JSONNode makeBodyEntry(const BodyInfo& info, const Body& body, const std::string& geometryId) {
    Pl::JSONNode entry = makeMappingEntry(info.objectPath(), body.bodyID(Body::PID), body.bodyID(Body::ORDINAL));
    entry["vandoralId"] = geometryId;
    entry["faces"] = makeMappingList(info.facesMap(), body, &Body::lookupFaceID);
    entry["edges"] = makeMappingList(info.edgesMap(), body, &Body::lookupEdgeID);
    entry["vertices"] = makeMappingList(info.verticesMap(), body, &Body::lookupVertexID);
    entry["bodyType"] = nameOf(info.bodyType());
    return entry;
}

// The mapping data is by far the largest annotation, so it is moved into its item, not copied or parsed again.
bool storeAsAnnotation(ProjectBase& project, VandoralJson mapping) {
    ApplicationData* group = ApplicationDataUtils::getOrCreateProjectApplicationData(project, true);
    ApplicationDataItem* item = group != nullptr ? appendCopy(group->getData(), ApplicationDataItem()) : nullptr;
    if (item == nullptr) return false;
    item->setName(kAnnotationName);
    item->setValue(std::move(mapping));
    return true;
}

}  // namespace

bool Writer::storeMappingData() {
    const bool toFile = mappingDataLocation_ == EMappingDataLocation::File;
    if (!toFile && mappingDataLocation_ != EMappingDataLocation::Annotation) return true;

    Pl::JSONNode bodies;
    for (const BodyInfo& info : bodiesInfo_) {
        Pl::JSONNode entry;
        if (const Body* body = lookupVandoralBody(info.objectPath()).vandoralBody()) {
            entry["body"] = makeBodyEntry(info, *body, geometryIds_.at(body));
        }
        bodies.push_back(std::move(entry));
    }
    Pl::JSONNode root;
    root["bodies"] = std::move(bodies);
    VandoralJson mapping(std::move(root).value());

    const bool stored = toFile ? replaceFile(outputPath(kFileName), mapping.toText(0))
                               : storeAsAnnotation(project_.projectBase(), std::move(mapping));
    if (!stored) {
        logError("*VANDORAL* Ap::Vdm::Writer cannot write mapping data: " +
                 (toFile ? outputPath(kFileName) : kAnnotationName));
    }
    return stored;
}

}  // namespace Ap::Vdm
