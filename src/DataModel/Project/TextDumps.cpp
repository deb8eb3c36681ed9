#include <DataModel/Project/TextDumps.h>

#include <DataModel/Core/FileNames.h>
#include <DataModel/Core/JsonAccess.h>
#include <DataModel/Core/KeptData.h>
#include <DataModel/Platform/Files.h>
#include <DataModel/Platform/Paths.h>
#include <DataModel/Project/ProjectFiles.h>
#include <DataModel/Schema/Schema.h>
#include <DataModel/Serialization/BinaryFiles.h>
#include <DataModel/Serialization/FolderUpdate.h>
#include <DataModel/Serialization/VandoralCache.h>

#include <algorithm>
#include <unordered_map>

namespace VandoralDataModel {
namespace {

/// Finds out who the data files of a tree belong to.
class MeshFieldObjectVisitor final : public VandoralObjectVisitor {
public:
    /// By id: the mesh fields, and null for every other object.
    std::unordered_map<std::string, MeshField*> objects;

    void visitUniqueObject(VandoralUniqueObject& object, const VisitPath& /*path*/) override {
        objects.emplace(object.id().text(), dynamic_cast<MeshField*>(&object));
        if (const KeptData* kept = object.keptData(); kept != nullptr && kept->documents) {
            carried_ = kept->documents;
        }
    }

    void visitExternalFile(ExternalFile& member, const VisitPath& /*path*/) override {
        objects.emplace(member.id().text(), nullptr);
    }

    bool isCarried(const std::string& id) const { return carried_ && carried_->contains(id); }

private:
    std::shared_ptr<const DocumentsById> carried_;  // One load has one such pool.
};

/// Writes the dump beside the data file of `array`, or, given `files`, stages it there.
template <BinaryElement T>
int dumpArray(BinarySerializer& array, const MeshField& field, std::int64_t groupSize, FolderUpdate* files) {
    const std::vector<T>* values = nullptr;
    if (!array.dataPointer(values) || values == nullptr) return MessageCode::EmptyVector;
    if (files == nullptr) return array.writeTextDump(*values, field.id().text(), {}, groupSize);
    if (values->empty()) return MessageCode::EmptyVector;
    const std::string name = array.storedFileName();
    if (name.empty()) return MessageCode::EmptyPath;
    const std::string dump = textDumpName(name);
    if (groupSize < 1) {
        files->removeStale(dump);
        return MessageCode::Ok;
    }
    if (const int code = writeText(*values, files->stage(dump), groupSize); code != MessageCode::Ok) {
        // The commit goes on without it.
        files->unstage(dump);
        return code;
    }
    return MessageCode::Ok;
}

int dumpValues(MeshField& field, BinarySerializer& data, FolderUpdate* files) {
    const std::int64_t groupSize = field.getComponents() != 0 ? field.getComponents() : 1;
    switch (field.getDataType()) {
        case BinaryVariableType::Int32: return dumpArray<std::int32_t>(data, field, groupSize, files);
        case BinaryVariableType::Float64: return dumpArray<double>(data, field, groupSize, files);
        case BinaryVariableType::UInt64: return dumpArray<std::uint64_t>(data, field, groupSize, files);
        case BinaryVariableType::Float32: return dumpArray<float>(data, field, groupSize, files);
        case BinaryVariableType::VandoralUniqueId: return dumpArray<VandoralUniqueId>(data, field, groupSize, files);
        case BinaryVariableType::Bool: return dumpArray<bool>(data, field, groupSize, files);
    }
    return MessageCode::Ok;
}

/// Null unless the class of `encoding` fits its "EncodingType".
BinarySerializer* encodedData(MeshEncodingBase* encoding) {
    if (auto* sparse = dynamic_cast<MeshSparseEncoding*>(encoding)) {
        const MeshEncodingType type = sparse->getEncodingType();
        return type == MeshEncodingType::Band || type == MeshEncodingType::Bitmap ? &sparse->getData() : nullptr;
    }
    auto* runs = dynamic_cast<MeshRunLengthEncoding*>(encoding);
    return runs != nullptr && runs->getEncodingType() == MeshEncodingType::RunLength ? &runs->getDataRuns() : nullptr;
}

/// The data file of the object with that id, as the folder that `after` reads will hold it.
std::unique_ptr<BinarySerializer> dataFileAfter(const VandoralCache& after, const VandoralUniqueId& id) {
    auto array = std::make_unique<BinarySerializer>();
    VandoralMessages ignored;
    (void)array->readFileReference(after, Json::Value(binaryFileName(id.text())), id.text(), ignored);
    return array;
}

/// Null if the object with that id is no mesh field, or cannot be read.
std::shared_ptr<MeshField> loadSeparateField(VandoralCache& cache, const std::string& id) {
    const Json::Value* document = nullptr;
    if (cache.objectDocument(id, document) != MessageCode::Ok) return nullptr;
    auto field = std::dynamic_pointer_cast<MeshField>(createObject(typeMemberText(*document)));
    VandoralMessages messages;
    return field && field->readJson(cache, *document, messages, {}) == MessageCode::Ok ? field : nullptr;
}

int loadProjectFile(ProjectBase& project, const std::string& folder) {
    VandoralMessages messages;
    if (!loadProjectFromPath(project, joinPath(folder, kProjectFileName), messages)) return MessageCode::ReadingObject;
    const SimulationType type = project.getType();
    const bool isKnownKind = type == SimulationType::GenerativeDesign || type == SimulationType::Simulation;
    return isKnownKind ? MessageCode::Ok : MessageCode::UnknownObject;
}

int writeDumpsOfFolder(const std::string& folder) {
    if (folder.empty()) return MessageCode::EmptyPath;
    if (!pathExists(folder)) return MessageCode::PathNotFound;
    if (!isDirectory(folder)) return MessageCode::PathNotDirectory;

    ProjectBase project;
    MeshFieldObjectVisitor inProjectFile;
    if (pathExists(folder, kProjectFileName)) {
        if (const int code = loadProjectFile(project, folder); code != MessageCode::Ok) return code;
        walkObject(project, inProjectFile);
    }

    VandoralCache separateDocuments(folder, StorageMode::SeparatedFiles);
    for (const std::string& name : listFolderNames(folder)) {
        const PathParts parts = splitPath(name);
        if (parts.extension != ".vdl") continue;
        const std::string& id = parts.firstPart;

        // Each field is an object of this loop's own, so that its values leave the memory with it.
        std::shared_ptr<MeshField> field = loadSeparateField(separateDocuments, id);
        const auto found = inProjectFile.objects.find(id);
        if (found == inProjectFile.objects.end()) {
            if (!inProjectFile.isCarried(id) && !pathExists(folder, documentFileName(id))) {
                return MessageCode::ObjectNotFound;
            }
        } else if (!field && found->second != nullptr) {
            field = std::make_shared<MeshField>(*found->second);
        }
        if (const int code = field ? writeMeshFieldTextDump(*field) : MessageCode::Ok; code != MessageCode::Ok) {
            return code;
        }
    }
    return MessageCode::Ok;
}

}  // namespace

int writeFolderTextDumps(const std::string& folder) {
    try {
        return writeDumpsOfFolder(folder);
    } catch (...) {
        // As one that could not be written.
        return MessageCode::WritingFile;
    }
}

int stageFolderTextDumps(VandoralObject& root, FolderUpdate& files) {
    MeshFieldObjectVisitor saved;
    walkObject(root, saved);
    const UnfinishedSave after = files.afterCommit();
    // Every file is read from where the save has staged it, or else where it stays.
    VandoralCache folder(files.folder(), StorageMode::SeparatedFiles);
    folder.readAsAfter(after);
    const std::vector<std::string> left = after.namesAfter(files.existingNames());
    // A dump that the save removes goes with the rest of the commit, so that none is found beside a project that has
    // no such data file.
    for (const std::string& name : files.existingNames()) {
        if (name.ends_with(".file.vdl.txt") && !std::binary_search(left.begin(), left.end(), name) &&
            entryKindOf(files.pathOf(name)) == EntryKind::RegularFile) {
            files.removeSuperseded(name);
        }
    }

    for (const std::string& name : left) {
        const PathParts parts = splitPath(name);
        if (parts.extension != ".vdl") continue;
        const std::string& id = parts.firstPart;

        const auto found = saved.objects.find(id);
        if (found == saved.objects.end()) {
            const std::string document = after.pathOf(documentFileName(id));
            if (!saved.isCarried(id) && (document.empty() || !pathExists(document))) return MessageCode::ObjectNotFound;
            continue;
        }
        if (found->second == nullptr) continue;
        // The saved field says what its values are; they are read from the files that the save leaves, so that the
        // saved tree is not touched.
        MeshField& field = *found->second;
        const std::unique_ptr<BinarySerializer> data = dataFileAfter(folder, field.id());
        if (const int code = dumpValues(field, *data, &files); code != MessageCode::Ok) return code;
        MeshEncodingBase* encoding = field.getEncoding().get();
        if (encodedData(encoding) == nullptr) continue;
        const std::unique_ptr<BinarySerializer> encoded = dataFileAfter(folder, encoding->id());
        if (const int code = dumpArray<std::uint64_t>(*encoded, field, 1, &files); code != MessageCode::Ok) return code;
    }
    return MessageCode::Ok;
}

int writeMeshFieldTextDump(MeshField& field) {
    if (field.folderPath().empty()) return MessageCode::EmptyPath;
    if (const int code = dumpValues(field, field.getData(), nullptr); code != MessageCode::Ok) return code;
    BinarySerializer* encoded = encodedData(field.getEncoding().get());
    return encoded != nullptr ? dumpArray<std::uint64_t>(*encoded, field, 1, nullptr) : MessageCode::Ok;
}

}  // namespace VandoralDataModel
