/*
 * Holds an array's values in memory, in a data file, or both, and moves them between the two.
 * `readFileReference` binds the member to a file without reading values; `dataPointer` reads them
 * into `writer_` when they are first wanted, and `appendData` goes through it. On a save,
 * `saveBinaryArray` has `stageDataFile` choose between writing the values and copying the file,
 * and changes the member's own paths in the callback it gives to `onFlush`. `writer_`,
 * `dataFilePath_`, `stagedPath_` and `loaded_` describe one state together, so a change to one
 * usually needs a look at the others.
 */
#include <DataModel/Serialization/BinarySerializer.h>

#include <DataModel/Core/FileNames.h>
#include <DataModel/Core/JsonAccess.h>
#include <DataModel/Core/VandoralMessages.h>
#include <DataModel/Platform/LargeBlocks.h>
#include <DataModel/Platform/Paths.h>
#include <DataModel/Serialization/BinaryFiles.h>
#include <DataModel/Serialization/FolderUpdate.h>
#include <DataModel/Serialization/IVandoralSerializer.h>
#include <DataModel/Serialization/LoadedFile.h>
#include <DataModel/Serialization/VandoralCache.h>

namespace VandoralDataModel {
namespace {

// The choice is made at compile time because the untaken calls would not compile: `readBitArray`,
// for one, does not accept a `std::vector<float>`. Bits and ids have layouts of their own; the
// other element types are read as raw numbers.
template <BinaryElement T>
int readArray(const ReadableFile& file, std::vector<T>& values) {
    if constexpr (std::same_as<T, bool>) {
        return readBitArray(file, values);
    } else if constexpr (std::same_as<T, VandoralUniqueId>) {
        return readIdArray(file, values);
    } else {
        return readRawArray(file, values);
    }
}

}  // namespace

// The values are cloned, but `loaded_` is shared, so a copy made before the values were read can
// still read them from the same loaded file.
BinarySerializer::BinarySerializer(const BinarySerializer& other)
    : VandoralObject(other),
      writer_(other.writer_ ? other.writer_->clone() : nullptr),
      dataFilePath_(other.dataFilePath_),
      stagedPath_(other.stagedPath_),
      loaded_(other.loaded_) {}

// The early return spares cloning the whole array when an object is assigned to itself.
BinarySerializer& BinarySerializer::operator=(const BinarySerializer& other) {
    if (this == &other) return *this;
    VandoralObject::operator=(other);
    writer_ = other.writer_ ? other.writer_->clone() : nullptr;
    dataFilePath_ = other.dataFilePath_;
    stagedPath_ = other.stagedPath_;
    loaded_ = other.loaded_;
    return *this;
}

std::string BinarySerializer::storedFileName() const { return splitPath(dataFilePath_).fileName(); }

template <BinaryElement T>
void BinarySerializer::setData(std::vector<T> values) {
    markModified();
    // A writer is made even for an empty vector. Present, empty and modified is what `wasEmptied`
    // looks for, and it sets "the values were taken away" apart from "the values were not read
    // yet", where `writer_` is null.
    writer_ = std::make_unique<Writer<T>>(std::move(values));
    // The file need no longer be kept open for its values; a save still has to tell whether it is in its place.
    if (loaded_) loaded_ = loaded_->withoutContents();
}

// Null means failure, and `reason` then holds the end of a sentence for the caller's message. With
// `loaded_` set, that object decides whether the file at `readPath` still counts; without it,
// whatever lies there now is opened.
std::shared_ptr<const ReadableFile> BinarySerializer::contents(std::string& reason) const {
    if (loaded_) return loaded_->contents(readPath(), reason);
    auto file = std::make_shared<const ReadableFile>(readPath(), Reach::WithinItsFolder);
    if (!file->isOpen()) reason = file->failure() == linkLeadsOut() ? LoadedFile::kLeadsOut : "it cannot be opened";
    return file->isOpen() ? file : nullptr;
}

template <BinaryElement T>
bool BinarySerializer::dataPointer(const std::vector<T>*& out, VandoralMessages& messages) {
    // `holdsValues` is false for a null writer and for an empty one, so a file that held no
    // elements is read again on the next call.
    if (!holdsValues()) {
        // Success without touching `out`, so callers have to set it to null beforehand. Without
        // the `wasEmptied` test, an array cleared by `setData({})` would get its old values back
        // from the file until the next save.
        if (dataFilePath_.empty() || wasEmptied()) return true;
        const auto cannotRead = [&](const std::string& reason) {
            reportMessage(messages, MessageCode::ReadingFile,
                          "Cannot read binary file '" + dataFilePath_ + "': " + reason);
            return false;
        };
        std::string reason;
        const std::shared_ptr<const ReadableFile> file = contents(reason);
        if (!file) return cannotRead(reason);
        // Reading into a separate writer leaves `writer_` as it was if the read fails halfway. The
        // `T` of this first call also settles the type held in memory from here on.
        auto loaded = std::make_unique<Writer<T>>();
        if (readArray(*file, loaded->data) != MessageCode::Ok) {
            // What was read of it is let go first, so as not to count against what the process could hold.
            loaded.reset();
            // The read functions give the same code for a damaged file and for one too large to
            // hold, so the file's size is used to word the message.
            return cannotRead(couldHoldMore(file->size()) ? "it cannot be read as values of that type"
                                                          : "its values do not fit in memory");
        }
        writer_ = std::move(loaded);
        // What the file held is in memory now.
        if (loaded_) loaded_ = loaded_->withoutContents();
    }
    // Nothing is converted: values held as `float` and asked for as `double` end in the error
    // below.
    const auto* typed = dynamic_cast<const Writer<T>*>(writer_.get());
    if (typed == nullptr) {
        reportMessage(messages, MessageCode::ReadingFile, "The values of the binary array are of another type");
        return false;
    }
    // The pointer leads into `writer_`, so it is good only until the writer is replaced, as by
    // `setData`, `readFileReference` or an assignment.
    out = &typed->data;
    return true;
}

template <BinaryElement T>
bool BinarySerializer::dataPointer(const std::vector<T>*& out) {
    VandoralMessages ignored;
    return dataPointer(out, ignored);
}

template <BinaryElement T>
bool BinarySerializer::appendData(std::vector<T>& values, VandoralMessages& messages) {
    const std::vector<T>* held = nullptr;
    if (!dataPointer(held, messages)) return false;
    // A null `held` means that there are no values, which is a success that appends nothing.
    if (held != nullptr) values.insert(values.end(), held->begin(), held->end());
    return true;
}

template <BinaryElement T>
bool BinarySerializer::appendData(std::vector<T>& values) {
    VandoralMessages ignored;
    return appendData(values, ignored);
}

template <BinaryElement T>
int BinarySerializer::writeTextDump(const std::vector<T>& values, const std::string& ownerId, const std::string& folder,
                                    std::int64_t groupSize) const {
    // The dump is made from the `values` passed in, not from those the member holds; the member
    // only lends its file name.
    if (values.empty()) return MessageCode::EmptyVector;
    const std::string name = storedFileName();
    if (folder.empty() && name.empty()) return MessageCode::EmptyPath;
    // With a folder given, a member without a file takes its name from `ownerId`. Without a folder
    // the dump goes beside the data file, and `ownerId` plays no part.
    const std::string path =
        folder.empty() ? dataFilePath_ : joinPath(folder, name.empty() ? binaryFileName(ownerId) : name);
    return writeText(values, textDumpName(path), groupSize);
}

// The member templates are defined in this source file, so other sources can link only to the
// element types instantiated here. A new type needs a place in the element list as well as in the
// `BinaryElement` concept.
#define VANDORAL_INSTANTIATE(T)                                                                                 \
    template void BinarySerializer::setData(std::vector<T>);                                                    \
    template bool BinarySerializer::dataPointer(const std::vector<T>*&, VandoralMessages&);                     \
    template bool BinarySerializer::dataPointer(const std::vector<T>*&);                                        \
    template bool BinarySerializer::appendData(std::vector<T>&, VandoralMessages&);                             \
    template bool BinarySerializer::appendData(std::vector<T>&);                                                \
    template int BinarySerializer::writeTextDump(const std::vector<T>&, const std::string&, const std::string&, \
                                                 std::int64_t) const;

VANDORAL_FOR_EACH_BINARY_ELEMENT(VANDORAL_INSTANTIATE)

bool BinarySerializer::isEqual(const VandoralObject& other, bool /*ignoreVersion*/, bool compareFileContents) const {
    const auto* array = dynamic_cast<const BinarySerializer*>(&other);
    if (array == nullptr || !compareFileContents) return array != nullptr;
    std::string reason;
    // Values in memory are not looked at: an array changed by `setData` still compares by its
    // file. If either file cannot be had, the arrays are unequal, even when both are missing.
    const std::shared_ptr<const ReadableFile> mine = contents(reason);
    const std::shared_ptr<const ReadableFile> theirs = array->contents(reason);
    return mine && theirs && haveSameBytes(*mine, *theirs);
}

void BinarySerializer::accept(VandoralObjectVisitor& visitor, VisitPath& path) {
    visitor.visitBinarySerializer(*this, path);
}

int BinarySerializer::readJson(VandoralCache& /*cache*/, const Json::Value& /*document*/, VandoralMessages& messages,
                               const LoadOptions& /*options*/) {
    return reportMessage(messages, MessageCode::ReadingFile,
                         "BinarySerializer is not VandoralUniqueObject, thus it cannot be loaded directly!");
}

int BinarySerializer::save(const SaveRequest& request) {
    return reportMessage(request.messages, MessageCode::WritingFile,
                         "BinarySerializer is not VandoralUniqueObject, thus it cannot be saved directly!");
}

int BinarySerializer::readFileReference(const VandoralCache& cache, const Json::Value& value,
                                        const std::string& ownerId, VandoralMessages& messages) {
    const std::optional<std::string> name = textOf(value);
    // This check and the next come before the member is touched, so a refused reference leaves the
    // earlier binding and values in place. An empty name passes both and binds the member to no
    // file.
    if (!name) return MessageCode::JsonSyntax;
    if (!name->empty() && !isPlainFileName(*name)) {
        return reportMessage(messages, MessageCode::PathNotFile, ownerId + ": Invalid file name \"" + *name + "\"");
    }

    // Values from before the load would hide those of the file.
    writer_.reset();
    dataFilePath_ = name->empty() ? std::string() : joinPath(cache.folderPath(), *name);
    stagedPath_.clear();
    // The cache may point to another path for the same name. `dataFilePath_` keeps the proper
    // place, while `stagedPath_` holds the other, which `readPath` prefers as long as something
    // exists there.
    const std::string source = name->empty() ? std::string() : cache.pathOf(*name);
    if (source != dataFilePath_) stagedPath_ = source;
    // The values are read later, from this very file.
    loaded_ =
        LoadedFile::open(source, /*keepOpen=*/true,
                         source == dataFilePath_ ? LoadedFile::Place::UnderItsName : LoadedFile::Place::BesideItsName);
    setLoadState(/*partial=*/false);
    setLocation(cache.location());
    // Both cases below add a message but still return `Ok`, so the owner can go on loading.
    if (!dataFilePath_.empty() && !loaded_ && !pathExists(readPath())) {
        reportMessage(messages, MessageCode::ExternalFileNotFound, ownerId + ": Cannot find " + dataFilePath_);
    } else if (loaded_ && loaded_->leadsOut()) {
        reportMessage(messages, MessageCode::ExternalFileNotFound,
                      ownerId + ": Not reading " + dataFilePath_ + ": " + LoadedFile::kLeadsOut);
    }
    return MessageCode::Ok;
}

int BinarySerializer::saveBinaryArray(const SaveRequest& request, std::string& fileName) {
    std::string path = dataFilePath_;
    if (const int code = stageDataFile(request, path); code != MessageCode::Ok) return code;

    fileName = splitPath(path).fileName();
    request.serializer.files().addReferencedFile(fileName);
    request.serializer.markWrittenOnFlush(*this);
    // Until this callback runs, the member goes on reading from its old paths. It captures `this`,
    // so the member must still exist, at the same address, by then; `path` is captured by value
    // because it is a local.
    request.serializer.onFlush([this, path] {
        dataFilePath_ = path;
        stagedPath_.clear();
        // Values in memory need no open file; but the next save has to tell whether another has taken its place.
        loaded_ = LoadedFile::at(dataFilePath_, loaded_, /*keepOpen=*/!holdsValues());
    });
    return MessageCode::Ok;
}

/// Sets `path` at once to where the member's file is once the save is complete, or empties it where there will be none;
/// the member takes it only then.
int BinarySerializer::stageDataFile(const SaveRequest& request, std::string& path) const {
    FolderUpdate& files = request.serializer.files();
    const std::string name = binaryFileName(request.ownerId->text());
    if (request.options.writeTextDumps && writer_) files.removeStale(textDumpName(name));
    // This has to come first: an emptied array holds no values, so the steps below would take it
    // for an unread one and copy the old file along.
    if (wasEmptied()) {
        files.removeStale(name);
        path.clear();
        return MessageCode::Ok;
    }

    // Values that were merely read from the file are not new. Load, `dataPointer`, save: the file
    // is copied, and the values are not written out again.
    const bool hasNewValues = holdsValues() && (isNew() || isModified());
    if (!hasNewValues) {
        if (path.empty()) return MessageCode::Ok;
        // Another process's save may have put a file of its own under the name; the values in memory, or the file
        // kept open, stand in for the one that was loaded.
        const bool isReplaced = loaded_ && !loaded_->isAt(readPath());
        // A replaced file whose values are in memory passes both this test and the next, and its
        // values are written at the end.
        if (isReplaced && !holdsValues()) {
            path = files.pathOf(name);
            return stageLoadedFile(request, name);
        }
        if (!isReplaced) {
            if (pathExists(readPath())) {
                path = files.pathOf(name);
                return stageCopies(request, name);
            }
            reportMessage(request.messages, MessageCode::ExternalFileNotFound, "Binary file '" + path + "' not found.");
            // Values that were read before the file went are all that is left of it.
            if (!holdsValues()) return MessageCode::Ok;
        }
    }
    path = files.pathOf(name);
    // Each way here has passed a `holdsValues` check, so `writer_` is neither null nor empty. An
    // empty one would fail, since there is no file for an empty array.
    return writer_->writeBinary(files.stage(name));
}

// Needs `loaded_` to be set, which the caller's `isReplaced` ensures. It copies from the loaded
// file's own contents, as the path now leads to a different file.
int BinarySerializer::stageLoadedFile(const SaveRequest& request, const std::string& name) const {
    std::string reason;
    const std::shared_ptr<const ReadableFile> file = loaded_->contents(readPath(), reason);
    if (!file) {
        return reportMessage(request.messages, MessageCode::CopyingFile,
                             "Cannot save binary file '" + dataFilePath_ + "': " + reason +
                                 (loaded_->leadsOut() ? "" : ", before its values were read"));
    }
    if (request.serializer.files().copy(*file, dataFilePath_, name)) return MessageCode::Ok;
    return reportMessage(request.messages, MessageCode::CopyingFile, "Copying '" + dataFilePath_ + "' file failed.");
}

int BinarySerializer::stageCopies(const SaveRequest& request, const std::string& name) const {
    FolderUpdate& files = request.serializer.files();
    const auto copy = [&](const std::string& source, const std::string& target) {
        if (files.copy(source, target, Reach::WithinItsFolder)) return MessageCode::Ok;
        // It was no file when the project was loaded, or the last save, and it leads elsewhere now.
        if (files.failure().error == linkLeadsOut()) {
            return reportMessage(request.messages, MessageCode::CopyingFile,
                                 "Cannot save binary file '" + dataFilePath_ + "': " + LoadedFile::kLeadsOut);
        }
        return reportMessage(request.messages, MessageCode::CopyingFile, "Copying '" + source + "' file failed.");
    };
    if (const int code = copy(readPath(), name); code != MessageCode::Ok) return code;

    // Only a readable copy of the values, which a link that leads elsewhere is not.
    const std::string dump = joinPath(folderPath(), textDumpName(name));
    const bool hasDump = pathExists(dump) && !leadsOutOfItsFolder(dump);
    // A missing dump is no error, but failing to copy one that exists fails the save.
    return request.options.writeTextDumps && hasDump ? copy(dump, textDumpName(name)) : MessageCode::Ok;
}

}  // namespace VandoralDataModel
