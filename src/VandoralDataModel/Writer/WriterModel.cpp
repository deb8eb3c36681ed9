// The second stage of an export: putting the copied bodies into the project.

#include <DataModel/Core/CaughtFailure.h>
#include <DataModel/Platform/Files.h>
#include <VandoralDataModel/Utility/Log.h>
#include <VandoralDataModel/Utility/PathUtils.h>
#include <VandoralDataModel/Writer/SolverUnits.h>
#include <VandoralDataModel/Writer/Writer.h>
#include <host/Base/Text.h>
#include <host/Base/Uuid.h>

#include <cstdio>

namespace Ap::Vdm {

using namespace VandoralDataModel;

namespace {

const std::wstring& bodyNameOf(const Pl::ObjectPath& path) {
    return Pl::queryInterface<Pl::BREP::Body>(path.leaf())->name();
}

std::wstring bodyDisplayPath(const Pl::ObjectPath& path) {
    const Pl::Comp::OccurrencePath occurrence(path);
    std::wstring text;
    for (const auto* instance : occurrence.componentBaseInstances()) text += instance->name() + L" > ";
    return text + bodyNameOf(path);
}

std::string componentNamesJson(const Pl::ObjectPath& path) {
    const Pl::Comp::OccurrencePath occurrence(path);
    Pl::JSONNode names;
    names.makeEmptyArray();
    for (const auto* instance : occurrence.componentBaseInstances()) names.push_back(Pl::ToHString(instance->name()));

    Pl::JSONNode json;
    json["bodyName"] = bodyNameOf(path);
    json["componentNames"] = std::move(names);
    return json.stringify(false);
}

Geometry makeGeometry(const Pl::ObjectPath& path, const std::string& id, const std::string& fileId) {
    Geometry geometry;
    geometry.setId(id);
    geometry.setName(Pl::ToHString(bodyDisplayPath(path)));
    geometry.setDescription(componentNamesJson(path));
    geometry.setFilename("Component.vandoral");
    geometry.getExternalGeometry().setId(fileId);
    return geometry;
}

// Whatever has the name is removed, not opened: it may be a link to a file outside the output folder.
bool createEmptyFile(const std::string& path) {
    const auto createNew = [&] {
        std::FILE* file = std::fopen(nativePath(path).c_str(), "wx");
        return file != nullptr && std::fclose(file) == 0;
    };
    return createNew() || (removeFile(path) && createNew());
}

const std::string& idOf(const Geometry& geometry) { return geometry.id().text(); }

void takeNumber(ENTITY* target, const ENTITY* source) {
    int number = 0;
    int old = 0;
    const bool hasNumber = Pl::GKMInterface::getPidIndex(source, number);
    const bool hadNumber = Pl::GKMInterface::getPidIndex(target, old);
    if (hasNumber == hadNumber && number == old) return;
    if (hadNumber) Pl::GKMInterface::removePid(target);
    if (hasNumber) Pl::GKMInterface::setPidIndex(target, number);
}

template <class Kind>
void takeNumbers(bool (*list)(BODY*, std::vector<Kind*>&), BODY* target, BODY* source) {
    std::vector<Kind*> targets;
    std::vector<Kind*> sources;
    if (!list(target, targets) || !list(source, sources)) return;
    for (std::size_t i = 0; i < targets.size() && i < sources.size(); ++i) takeNumber(targets[i], sources[i]);
}

/// Gives the entities of `kept` the numbers of those of `copy`, which is the same geometry. The mapping data has the
/// copy's numbers, which shift when bodies come or go before this one, or when they are numbered another way.
void takeNumbersOf(BODY* copy, BODY* kept) {
    takeNumber(kept, copy);
    takeNumbers(Pl::GKMInterface::getFacesFromBody, kept, copy);
    takeNumbers(Pl::GKMInterface::getEdgesFromBody, kept, copy);
    takeNumbers(Pl::GKMInterface::getVerticesFromBody, kept, copy);
}

}  // namespace

bool Writer::writeModel() {
    try {
        return describeModel();
    } catch (...) {
        reportIfPossible(
            [&] { logError("*VANDORAL* Ap::Vdm::Writer cannot write the model: " + reasonOfCaughtException()); });
        return false;
    }
}

bool Writer::describeModel() {
    isOutputFolder_.clear();
    bool hasAllKernelFiles = true;
    for (std::size_t i = 0; i < bodiesInfo_.size(); ++i) {
        if (!describeBody(bodiesInfo_[i], gkmBodies_[i].get())) hasAllKernelFiles = false;
    }
    const bool hasMappingData = storeMappingData();
    return hasAllKernelFiles && hasMappingData;
}

bool Writer::describeBody(const BodyInfo& info, BODY* copy) {
    auto body = std::make_unique<Body>();
    const bool withCylinders = project_.type() == WriterProject::EType::GenerativeDesign;
    if (!body->build(copy, info, SolverUnits::getSolverUnitForLength(), withCylinders)) {
        logWarning("*SIM* unable to tesselate a body for Vandoral");
        return true;
    }

    const Pl::ObjectPath& path = info.objectPath();
    const boost::uuids::uuid pathUuid = PathUtils::objectPathUuid(path);
    const std::string fileId = Pl::HStringfromUuid(pathUuid);
    const std::string id = Pl::HStringfromUuid(PathUtils::transformNameForGeometry(pathUuid));
    Geometry* geometry = geometryIndex_.findOrAppend(project_.projectBase().getGeometry(), id, idOf,
                                                     [&] { return makeGeometry(path, id, fileId); });
    if (geometry == nullptr) return true;
    const bool hasKernelFile = registerKernelFile(
        outputPath(fileId + (gkmVersion_ == EGkmVersion::Oldest ? ".sat" : ".gkt")), copy, *geometry);

    auto& [exported, geometryIndex] = exportedBodies_[path];
    if (!exported) exported = std::move(body);
    geometryIndex = geometryIndexOf(id).value_or(kNoGeometry);
    geometryIds_[exported.get()] = id;
    return hasKernelFile;
}

bool Writer::registerKernelFile(const std::string& path, BODY* copy, Geometry& geometry) {
    ExternalFile& file = geometry.getExternalGeometry();
    const std::string& source = file.sourcePath();
    BODY* body = copy;
    bool hasFile = true;
    if (source.empty() || !pathExists(source)) {
        file.setSourcePath(path);
        hasFile = createEmptyFile(path);
        if (hasFile) {
            unmadeKernelFiles_.erase(idOf(geometry));
        } else {
            unmadeKernelFiles_.insert(idOf(geometry));
            logError("*SIM* Ap::Vdm::Writer cannot create kernel file: " + path);
        }
    } else if (hasEarlierExport(idOf(geometry), source, path)) {
        // It carries the tags of the studies that were exported before.
        if (BODY* reloaded = reloadKernelFile(earlierKernelFile(source, path), *copy)) body = reloaded;
    }
    bodiesToWrite_.try_emplace(idOf(geometry), body);
    kernelFiles_[idOf(geometry)] = path;
    return hasFile;
}

// A geometry registered already has its body, and its file may be the empty one that this writer made. A geometry
// loaded from another folder has no file here unless an export into this folder has left one.
bool Writer::hasEarlierExport(const std::string& id, const std::string& source, const std::string& path) const {
    return !bodiesToWrite_.contains(id) && (isInOutputFolder(source) || pathExists(path));
}

// The studies of the earlier exports were made for the project's copy, which an earlier export has left in this
// folder. The writer's own file stands in for it only where it is that very file, as every export that completes leaves
// it, or has its bytes: a power cut before the project's save, or another program, may have left another file there.
std::string Writer::earlierKernelFile(const std::string& source, const std::string& workingCopy) const {
    if (!pathExists(workingCopy)) return nativePath(source);
    // A project loaded from another folder has no copy here.
    const bool standsIn =
        !isInOutputFolder(source) || isSameFile(workingCopy, source) ||
        haveSameBytes(ReadableFile(workingCopy, Reach::WithinItsFolder), ReadableFile(source, Reach::WithinItsFolder));
    return standsIn ? workingCopy : nativePath(source);
}

BODY* Writer::reloadKernelFile(const std::string& path, BODY& copy) {
    // What a link out of the folder leads to was never exported here. The file is read as it was opened, so that no
    // link put in its place later is followed, and its stamp, taken first, shows a change while it is read.
    const ReadableFile file(path, Reach::WithinItsFolder);
    if (file.failure() == linkLeadsOut()) {
        logError("Vandoral GKT reload error: file=" + path + ": it is a link that leads out of the project folder");
        return nullptr;
    }
    const std::optional<FileStamp> stamp = file.stamp();
    const std::string opened = file.pathOfOpened();
    std::vector<BODY*> read;
    const bool isWhole = !opened.empty() && Pl::GKMInterface::loadSatFile(Pl::ToIString(opened), read);
    std::vector<OwnedBody> bodies(read.begin(), read.end());
    if (!isWhole || bodies.empty()) {
        logError("Vandoral GKT reload error: file=" + path);
        return nullptr;
    }
    // The study and the mapping data go by the new copy, so an older body would give the solver another shape. The
    // file of the oldest release holds an approximation, which is all that the new copy would leave there either.
    const OwnedBody approximation = gkmVersion_ == EGkmVersion::Oldest ? approximationOf(copy) : nullptr;
    if (!Pl::GKMInterface::isSameGeometry(bodies.front().get(), approximation ? approximation.get() : &copy)) {
        logWarning(
            "*SIM* Vandoral GKT reload: the body has changed and is written anew, without the tags of earlier "
            "exports: file=" +
            path);
        return nullptr;
    }
    BODY* kept = reloadedBodies_.emplace_back(std::move(bodies.front())).get();
    reloadsAsRead_.try_emplace(kept, ReadFile{path, stamp, KernelMarks::of(kept)});
    takeNumbersOf(&copy, kept);
    return kept;
}

std::optional<std::size_t> Writer::geometryIndexOf(const std::string& id) const {
    return geometryIndex_.positionOf(project_.projectBase().getGeometry(), id, idOf);
}

LookupVandoralBodyData Writer::lookupVandoralBody(const Pl::ObjectPath& path) const try {
    const auto found = exportedBodies_.find(path.qualified(Pl::ClientType::Body));
    if (found == exportedBodies_.end()) return {};
    // Found by its id, since geometries may have been removed, or the project cleared, since it was placed.
    const Body* body = found->second.first.get();
    const std::optional<std::size_t> index = geometryIndexOf(geometryIds_.at(body));
    return index ? LookupVandoralBodyData(body, *index) : LookupVandoralBodyData();
} catch (...) {
    return {};
}

}  // namespace Ap::Vdm
