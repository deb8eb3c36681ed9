// The mapping data, by which results find their way back from kernel numbers to the host's entities.

#include <DataModel/Platform/Files.h>
#include <VandoralDataModel/Utility/ApplicationDataUtils.h>
#include <VandoralDataModel/Utility/Log.h>
#include <VandoralDataModel/Utility/PathUtils.h>
#include <VandoralDataModel/Writer/Writer.h>
#include <host/Base/Text.h>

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

// A list without entries stays {}, which is what readers of the mapping data expect.
Json::Value listOf(std::size_t entryCount) { return entryCount > 0 ? Json::arrayValue : Json::objectValue; }

/// The entries of one body and of its faces, edges and vertices, whose paths differ only in their qualifiers.
class BodyMapping {
public:
    BodyMapping(const BodyInfo& info, const Body& body)
        : info_(info),
          body_(body),
          chainText_(PathUtils::getPathTextFromObjectPath(info.objectPath().qualified(Pl::ClientType::None))) {}

    Json::Value makeBodyEntry(const std::string& geometryId) const {
        Json::Value entry = makeMappingEntry(info_.objectPath(), body_.bodyID(Body::PID), body_.bodyID(Body::ORDINAL));
        entry["vandoralId"] = geometryId;
        entry["faces"] = makeMappingList(info_.facesMap(), &Body::lookupFaceID);
        entry["edges"] = makeMappingList(info_.edgesMap(), &Body::lookupEdgeID);
        entry["vertices"] = makeMappingList(info_.verticesMap(), &Body::lookupVertexID);
        entry["bodyType"] = nameOf(info_.bodyType());
        return entry;
    }

private:
    // A static key is not copied into each of the many entries.
    Json::Value makeMappingEntry(const Pl::ObjectPath& path, int number, int ordinal) const {
        Json::Value entry;
        entry[Json::StaticString("refKey")] = Pl::Base64::toBase64(chainText_ + PathUtils::qualifierText(path));
        entry[Json::StaticString("gkmId")] = number;
        if (ordinal != Body::NOENTITY) entry[Json::StaticString("geometryComponentId")] = ordinal;
        return entry;
    }

    Json::Value makeMappingList(const BodyInfo::EntityMap& entities, Lookup lookup) const {
        Json::Value list = listOf(entities.size());
        for (const auto& [number, path] : entities) {
            list.append(makeMappingEntry(path, (body_.*lookup)(path, Body::PID), (body_.*lookup)(path, Body::ORDINAL)));
        }
        return list;
    }

    const BodyInfo& info_;
    const Body& body_;
    std::string chainText_;
};

// The mapping data is by far the largest annotation, so it is moved into its item, not copied or parsed again.
bool storeAsAnnotation(ProjectBase& project, VandoralJson mapping) {
    ApplicationData* group = ApplicationDataUtils::getOrCreateProjectApplicationData(project, true);
    if (group == nullptr) return false;
    // A reader takes the first item of the name, which an earlier export of the project may have left. It must describe
    // the bodies as they are now.
    for (const auto& earlier : group->getData()) {
        if (earlier->getName() != kAnnotationName) continue;
        // Both items share the one value in memory; the save writes each of them in full.
        earlier->setValue(mapping);
        break;
    }
    ApplicationDataItem* item = appendCopy(group->getData(), ApplicationDataItem());
    if (item == nullptr) return false;
    item->setName(kAnnotationName);
    item->setValue(std::move(mapping));
    return true;
}

/// Those that earlier exports have left, which describe the bodies as they were then. They go with the project's save.
void removeAnnotations(ProjectBase& project) {
    ApplicationData* group = ApplicationDataUtils::getOrCreateProjectApplicationData(project, false);
    if (group == nullptr) return;
    auto& items = group->getData();
    for (std::size_t i = items.size(); i-- > 0;) {
        if (items[i].getName() == kAnnotationName) items.removeAt(i);
    }
}

}  // namespace

void Writer::dropMappingDataElsewhere(bool toFile, bool toAnnotation) {
    if (!toAnnotation) removeAnnotations(project_.projectBase());
    if (toFile) {
        filesGoneWithProject_.erase(kFileName);
    } else {
        filesWithProject_.erase(kFileName);
        filesGoneWithProject_.insert(kFileName);
    }
}

bool Writer::storeMappingData() {
    const bool toFile = writeMappingData_ && mappingDataLocation_ == EMappingDataLocation::File;
    const bool toAnnotation = writeMappingData_ && mappingDataLocation_ == EMappingDataLocation::Annotation;
    dropMappingDataElsewhere(toFile, toAnnotation);
    if (!toFile && !toAnnotation) return true;

    Json::Value entries;
    Json::Value& bodies = entries["bodies"] = listOf(bodiesInfo_.size());
    for (const BodyInfo& info : bodiesInfo_) {
        Json::Value& entry = bodies.append(Json::objectValue);
        if (const Body* body = lookupVandoralBody(info.objectPath()).vandoralBody()) {
            entry["body"] = BodyMapping(info, *body).makeBodyEntry(geometryIds_.at(body));
        }
    }

    // Built before it is wrapped, so that the annotations can share it.
    VandoralJson mapping(std::move(entries));
    if (toFile && isDirectory(outputPath())) {
        // Put in place at once, it would describe bodies that the project's kernel files do not hold until the save,
        // and nothing would put it on the disk: a save syncs only what it commits. So it goes with the project, into a
        // folder that holds none yet as well.
        filesWithProject_[kFileName] = mapping.toText(0);
        return true;
    }
    if (!toFile && storeAsAnnotation(project_.projectBase(), std::move(mapping))) return true;
    logError("*VANDORAL* Ap::Vdm::Writer cannot write mapping data: " +
             (toFile ? outputPath(kFileName) : kAnnotationName));
    return false;
}

}  // namespace Ap::Vdm
