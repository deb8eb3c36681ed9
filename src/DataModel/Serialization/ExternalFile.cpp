/*
 * Loads, compares and saves members that stand for whole files in a project folder. A load follows
 * the owner's link to the member's small document, builds the file name from that document's id
 * and extension, and binds the member to the path while keeping the file open. A save writes the
 * link and the document first, then lets the concrete class bring in the data file by a copy or a
 * callback, and binds the member anew only when the serializer flushes. Between load and save, the
 * data file path, the staged path and the loaded file together decide which bytes the member
 * stands for.
 */
#include <DataModel/Serialization/ExternalFile.h>

#include <DataModel/Core/FileNames.h>
#include <DataModel/Core/JsonAccess.h>
#include <DataModel/Core/JsonText.h>
#include <DataModel/Core/VandoralMessages.h>
#include <DataModel/Platform/Paths.h>
#include <DataModel/Serialization/FolderUpdate.h>
#include <DataModel/Serialization/ForwardCompatibility.h>
#include <DataModel/Serialization/IVandoralSerializer.h>
#include <DataModel/Serialization/Link.h>
#include <DataModel/Serialization/LoadedFile.h>
#include <DataModel/Serialization/PropertyReader.h>
#include <DataModel/Serialization/VandoralCache.h>

namespace VandoralDataModel {

// The dot is added only for a non-empty extension: "png" gives the stem and ".png", an empty one
// gives the bare stem. `keptExtension` and `ExternalFile::extension` take such names apart again,
// so they depend on this form.
std::string ExternalBase::dataFileName() const {
    const std::string ending = extension(/*withDot=*/false);
    return dataFileStem(id().text()) + (ending.empty() ? "" : "." + ending);
}

// Ids count only when neither side is new, so a fresh member can equal a loaded one with the same
// path. Contents are not looked at here; the derived classes add that comparison.
bool ExternalBase::isEqual(const VandoralObject& other, bool /*ignoreVersion*/, bool /*compareFileContents*/) const {
    const auto* external = dynamic_cast<const ExternalBase*>(&other);
    return external != nullptr && dataFilePath_ == external->dataFilePath_ &&
           (isNew() || external->isNew() || id() == external->id());
}

int ExternalBase::report(VandoralMessages& messages, int code, std::string text) const {
    return reportObjectMessage(*this, messages, code, std::move(text), {});
}

int ExternalBase::loadFile(VandoralCache& cache, const VandoralUniqueId& ownerId, VandoralMessages& messages) {
    const Json::Value& entry = memberOf(cache.relationshipsDocument(ownerId.text()), sectionKey());
    const Json::Value& links = memberOf(entry, "data");
    // A member stands for one file, so only the first link of the section counts. Data that is no
    // array, or an empty array, gives the null value, which means that there is no link.
    const Json::Value& first = links.isArray() ? links[0] : Json::Value::nullSingleton();
    // This has to come before `isMember` and the lookup by key, which JsonCpp allows only on
    // objects and null.
    if (!isObjectOrNull(entry) || !isObjectOrNull(first)) return MessageCode::JsonSyntax;
    if (!first.isMember("id") || first["type"] != kDocumentType) return MessageCode::Ok;

    const std::optional<Link> link = Link::read(first);
    if (!link) return MessageCode::JsonSyntax;
    if (!VandoralUniqueId::isValidText(link->id)) {
        VandoralDataModel::reportReadingMessage(*this, messages, MessageCode::InvalidId, invalidIdText(link->id), {},
                                                link->id);
        // Either way the member stays unbound. An invalid id that is still a plain file name lets
        // the owner load; any other one makes the load fail.
        return isPlainFileName(link->id) ? MessageCode::Ok : MessageCode::InvalidId;
    }
    const Json::Value* document = nullptr;
    if (const int code = cache.objectDocument(link->id, document); code != MessageCode::Ok) {
        VandoralDataModel::reportReadingMessage(
            *this, messages, code,
            "Cannot load object: \"" + joinPath(cache.folderPath(), documentFileName(link->id)) + "\"", {}, link->id);
        // The trouble has been reported, and the member merely stays unbound.
        return MessageCode::Ok;
    }
    // Unlike a document that cannot be loaded, a failure here goes up to the caller, before
    // anything is bound.
    if (const int code = checkDocumentKinds(*this, *document, messages); code != MessageCode::Ok) return code;
    forwardMembersCheck(*this, cache, link->id, messages);
    return bindToDocument(cache, *document, messages);
}

int ExternalBase::bindToDocument(VandoralCache& cache, const Json::Value& document, VandoralMessages& messages) {
    const Json::Value& ending = memberOf(memberOf(document, "attributes"), kExtensionKey);
    // For a kind that requires an extension, a document without one names no file, so the member
    // stays unbound without a message.
    if (!ending.isString() && requiresExtension()) return MessageCode::Ok;

    // The document's own id names the file, even when it is no valid id; the member then keeps its id.
    const std::string idText = memberText(document, "id");
    std::string name = dataFileStem(idText);
    const auto reportOnDocument = [&](int code, std::string text) {
        return VandoralDataModel::reportReadingMessage(*this, messages, code, std::move(text), {}, idText);
    };
    // The stem and the extension are both checked before the id, the location or the path is
    // changed, so a refused name leaves the member as it was.
    if (!isPlainFileName(name)) return reportOnDocument(MessageCode::InvalidId, invalidIdText(idText));
    if (ending.isString()) {
        const std::string text = ending.asString();
        if (!text.empty() && !isPlainFileName(text)) {
            return reportOnDocument(MessageCode::PathNotFile, idText + ": Invalid file extension \"" + text + "\"");
        }
        // A missing extension leaves the bare stem, which is what `writeDocument` relies on when
        // it leaves the attribute out.
        name += "." + text;
    }

    // An undefined id would keep the member from being saved again.
    if (VandoralUniqueId::isValidText(idText, /*allowUndefined=*/false)) editId().setText(idText);
    const std::string path = joinPath(cache.folderPath(), name);
    // The contents may lie in another place than `path` for now. The member is bound to `path` all
    // the same, and messages name that one.
    const std::string source = cache.pathOf(name);
    // A missing file is only reported: the binding goes on, so the member still knows its path.
    if (!pathExists(source)) reportOnDocument(MessageCode::ExternalFileNotFound, id().text() + ": Cannot find " + path);
    setLoadState(/*partial=*/false);
    setLocation(cache.location());
    // Binding clears the staged path, so that one can be set only afterwards.
    bindTo(path);
    if (source != path) stagedPath_ = source;
    // A save that keeps the file copies this very one.
    loaded_ = LoadedFile::open(source, /*keepOpen=*/true,
                               source == path ? LoadedFile::Place::UnderItsName : LoadedFile::Place::BesideItsName);
    if (loaded_ && loaded_->leadsOut()) {
        reportOnDocument(MessageCode::ExternalFileNotFound,
                         id().text() + ": Not reading " + path + ": " + LoadedFile::kLeadsOut);
    }
    return MessageCode::Ok;
}

// Without a loaded file nothing can have been replaced, so the answer is false. The question is
// put for the path that is really read, which may be the staged one.
bool ExternalBase::isReplaced() const { return loaded_ && !loaded_->isAt(pathToRead(dataFilePath_)); }

// From here on `isReplaced` is false and `contentsOf` opens whatever is at the path, until a load
// or a flushed save sets the file again.
void ExternalBase::forgetLoadedFile() { loaded_.reset(); }

std::shared_ptr<const ReadableFile> ExternalBase::contentsOf(const std::string& path) const {
    std::string reason;
    if (loaded_ && path == dataFilePath_) return loaded_->contents(pathToRead(path), reason);
    // The project's own file, unlike a source of the user's, is read only within its folder.
    return std::make_shared<const ReadableFile>(pathToRead(path),
                                                path == dataFilePath_ ? Reach::WithinItsFolder : Reach::Anywhere);
}

bool ExternalBase::haveSameContents(const ExternalBase& a, const std::string& pathOfA, const ExternalBase& b,
                                    const std::string& pathOfB) {
    const std::shared_ptr<const ReadableFile> first = a.contentsOf(pathOfA);
    const std::shared_ptr<const ReadableFile> second = b.contentsOf(pathOfB);
    // Contents that cannot be had count as different, even when they are missing on both sides.
    return first && second && haveSameBytes(*first, *second);
}

int ExternalBase::readJson(VandoralCache& cache, const Json::Value& /*document*/, VandoralMessages& messages,
                           const LoadOptions& /*options*/) {
    const Json::Value* own = nullptr;
    // The id is the one that `loadFile` took from the document, so that has to run first. A
    // document that cannot be had is no error here, and the persistence stays as it is.
    if (isNew() || cache.objectDocument(id().text(), own) != MessageCode::Ok) return MessageCode::Ok;
    return readPersistence(*own, messages);
}

// The order is link, document, data file. The path and the loaded file change only in the flush
// callback, so until then the member still stands for its previous file.
int ExternalBase::save(const SaveRequest& request) {
    if (!hasContent()) {
        saveAsEmpty(request);
        return MessageCode::Ok;
    }
    IVandoralSerializer& serializer = request.serializer;
    FolderUpdate& files = serializer.files();
    const PathParts previous = splitPath(dataFilePath_);
    if (const int code = serializer.beginObject(*this, request.messages); code != MessageCode::Ok) return code;
    serializer.endObject(*this);
    if (!needsWrite(serializer)) {
        // Nothing is copied for an unchanged member, but the folder update has to know that its
        // file is still in use.
        files.addReferencedFile(previous.fileName());
        // The member may have been assigned from that of another owner.
        return writeLink(request);
    }

    // The document names the file that the folder keeps in the place of one that cannot be copied.
    const std::optional<std::string> keptEnding = keptExtension(files, previous);
    if (const int code = writeDocument(request, keptEnding.value_or(extension(/*withDot=*/false)));
        code != MessageCode::Ok) {
        return code;
    }
    // A kept file already implies a missing source. Otherwise the flag starts as false, and the
    // copying sets it if it finds no source.
    bool isSourceMissing = keptEnding.has_value();
    if (const int code = saveDataFile(request, isSourceMissing); code != MessageCode::Ok) return code;
    // Nothing was copied. The member keeps its source, and its previous file, and stays unsaved, so that the next save
    // copies the source once it is back.
    if (isSourceMissing) {
        if (keptEnding) files.addReferencedFile(previous.fileName());
        return MessageCode::Ok;
    }

    // The previous file has another name if the source's extension has changed; if not, it is still referenced.
    files.addReferencedFile(dataFileName());
    // A previous file in another folder, as after saving a project to a new place, is left alone.
    if (files.isTarget(previous.folder)) files.removeStale(previous.fileName());
    serializer.markWrittenOnFlush(*this);
    // The path is worked out now, while the member itself is captured by pointer and so has to
    // live until the flush.
    serializer.onFlush([this, path = files.pathOf(dataFileName())] {
        bindTo(path);
        loaded_ = LoadedFile::at(path, loaded_);
    });
    return MessageCode::Ok;
}

void ExternalBase::saveAsEmpty(const SaveRequest& request) {
    IVandoralSerializer& serializer = request.serializer;
    // A member that was empty before and has not been touched leaves the owner's relationships as
    // they are.
    if (isModified() || wasAssigned() || request.has(SaveFlags::WriteAll)) {
        serializer.replaceRelationships(*request.ownerId, sectionKey(), /*isArray=*/true);
    }
    // A path means that an earlier load or save bound a file, which now has to go. The binding is
    // dropped only in the flush, so until then the member still knows that file.
    if (!dataFilePath_.empty()) {
        serializer.discardFile(dataFilePath_);
        if (!serializer.isOneFile()) serializer.discardFile(joinPath(folderPath(), fileName()));
        serializer.onFlush([this] {
            bindTo({});
            loaded_.reset();
        });
    }
    serializer.markWrittenOnFlush(*this);
}

// `loadFile` takes a link of any other type for no link at all, so the type written here has to
// stay the same as the one it tests.
int ExternalBase::writeLink(const SaveRequest& request) const {
    return request.serializer.addRelationship(*request.ownerId, sectionKey(), /*isArray=*/true,
                                              {id().text(), kDocumentType}, request.messages);
}

// Say the stem is S, the previous file is S.png, and the new source ends in .jpg but is missing.
// The next name would be S.jpg, so the names differ, and the result is "png": the document goes on
// naming the file that is there.
std::optional<std::string> ExternalBase::keptExtension(FolderUpdate& files, const PathParts& previous) const {
    const std::string name = previous.fileName();
    const std::string stem = dataFileStem(id().text());
    const bool isOwnKeptFile = name != dataFileName() && name.starts_with(stem) && files.exists(name) &&
                               files.isTarget(previous.folder) && lacksSource();
    if (!isOwnKeptFile) return std::nullopt;
    // An empty string is an answer too: the kept file has no extension. No value means that no
    // file is kept under another name.
    if (name.size() == stem.size()) return std::string();
    // A longer name can begin with the stem by chance; only a dot right after it marks an
    // extension.
    if (name[stem.size()] != '.') return std::nullopt;
    return name.substr(stem.size() + 1);
}

int ExternalBase::writeDocument(const SaveRequest& request, const std::string& ending) {
    IVandoralSerializer& serializer = request.serializer;
    // The folder and the owner's id are checked before the link and the document are written.
    if (serializer.files().folder().empty()) {
        return report(request.messages, MessageCode::EmptyPath, "Empty path for saving .json file");
    }
    if (request.ownerId->isUndefined()) {
        return report(request.messages, MessageCode::EmptyPath, "Empty path for updating Relationship file");
    }
    if (const int code = writeLink(request); code != MessageCode::Ok) return code;

    writePersistence(serializer);
    if (!ending.empty()) serializer.addAttribute(id(), kExtensionKey, quoteJsonString(ending));
    return serializer.writeObject(*this, kDocumentType);
}

int ExternalBase::copyToDataFile(const std::string& source, const std::string& quote, const SaveRequest& request,
                                 bool& isSourceMissing) const {
    FolderUpdate& files = request.serializer.files();
    const std::string name = dataFileName();
    const std::string shown = quote + source + quote;
    // Messages show `source`, while the bytes come from here; the two differ only for a data file
    // with staged contents.
    const std::string& contents = pathToRead(source);
    // No load would accept a name that is not plain.
    if (isPlainFileName(name)) {
        // Another process's save may have put a file of its own under the name: the one kept open stands in for it.
        if (source == dataFilePath_ && isReplaced()) return copyLoadedFile(shown, request);
        const Reach reach = source == dataFilePath_ ? Reach::WithinItsFolder : Reach::Anywhere;
        const auto leadsOut = [&] {
            return reportMessage(request.messages, MessageCode::CopyingFile,
                                 "Cannot save external file " + shown + ": " + LoadedFile::kLeadsOut);
        };
        // It was no file when the project was loaded, or the last save, and it leads elsewhere now.
        if (reach == Reach::WithinItsFolder && leadsOutOfItsFolder(contents)) return leadsOut();
        if (isSourceMissing || !pathExists(contents)) {
            reportMessage(request.messages, MessageCode::ExternalFileNotFound,
                          "External file " + shown + " not found.");
            // The code is `Ok` although nothing was copied, so the caller has to look at this flag
            // before it counts the member as saved.
            isSourceMissing = true;
            return MessageCode::Ok;
        }
        const std::set<std::string>* replacedWhole = request.options.sourcesReplacedWhole;
        // The lookup goes by the text of `source`, not by the place that is read. Without a set in
        // the options no source is shared.
        const bool isShared = replacedWhole != nullptr && replacedWhole->contains(source);
        if (isShared ? files.copyAsSecondName(contents, name) : files.copy(contents, name, reach)) {
            return MessageCode::Ok;
        }
        // A link that leads out may show only during the copying; it then gets its own message
        // instead of the general one below.
        if (files.failure().error == linkLeadsOut()) return leadsOut();
    }
    return reportMessage(request.messages, MessageCode::CopyingFile, "Copying " + shown + " file failed.");
}

int ExternalBase::copyLoadedFile(const std::string& shown, const SaveRequest& request) const {
    std::string reason;
    // `loaded_` is not null here, because the one caller asks `isReplaced` first. Contents that
    // can no longer be had fail the save, unlike a missing source, which is only a warning.
    const std::shared_ptr<const ReadableFile> file = loaded_->contents(pathToRead(dataFilePath_), reason);
    if (!file) {
        return reportMessage(request.messages, MessageCode::CopyingFile,
                             "Cannot save external file " + shown + ": " + reason);
    }
    if (request.serializer.files().copy(*file, dataFilePath_, dataFileName())) return MessageCode::Ok;
    return reportMessage(request.messages, MessageCode::CopyingFile, "Copying " + shown + " file failed.");
}

// Giving the same path again has an effect: the member counts as modified, and a file already in
// its place is taken as it stands, since `isReplaced` is false without a loaded file.
void ExternalFile::setSourcePath(std::string path) {
    markModified();
    sourcePath_ = std::move(path);
    forgetLoadedFile();
}

std::string ExternalFile::extension(bool withDot) const {
    const PathParts source = splitPath(sourcePath_);
    const std::string name = source.fileName();
    const std::string stem = dataFileStem(id().text());
    // Once the source is the data file, its extension is all that follows ".file", which may be nothing.
    const bool isStored = sourcePath_ == dataFilePath() && name.starts_with(stem);
    // With the stem S, a stored S.tar.gz gives ".tar.gz", and a stored S gives nothing.
    const std::string dotted = isStored ? name.substr(stem.size()) : source.extension;
    // The empty text is returned as it is, because `substr(1)` would throw on it.
    return withDot || dotted.empty() ? dotted : dotted.substr(1);
}

bool ExternalFile::isEqual(const VandoralObject& other, bool ignoreVersion, bool compareFileContents) const {
    const auto* file = dynamic_cast<const ExternalFile*>(&other);
    // Contents can differ even under equal paths, since each member answers with the data file
    // that it loaded.
    return file != nullptr && ExternalBase::isEqual(other, ignoreVersion) && sourcePath_ == file->sourcePath_ &&
           (!compareFileContents || haveSameContents(*this, sourcePath_, *file, file->sourcePath_));
}

void ExternalFile::accept(VandoralObjectVisitor& visitor, VisitPath& path) { visitor.visitExternalFile(*this, path); }

// Staged contents count as a source, even when nothing is at the path itself.
bool ExternalFile::lacksSource() const { return !pathExists(pathToRead(sourcePath_)); }

int ExternalFile::saveDataFile(const SaveRequest& request, bool& isSourceMissing) {
    const bool isInPlace = sourcePath_ == request.serializer.files().pathOf(dataFileName());
    // Copying is left out only if the source is at its target, is the bound data file and has not
    // been replaced. A replaced one goes on to the copy, which takes the loaded file instead.
    if (isInPlace && sourcePath_ == dataFilePath() && !isReplaced()) return MessageCode::Ok;
    return copyToDataFile(sourcePath_, "", request, isSourceMissing);
}

// The source becomes the data file, so `extension` reads the stored name from now on, and the next
// save can find the file in its place.
void ExternalFile::bindTo(const std::string& path) {
    ExternalBase::bindTo(path);
    sourcePath_ = path;
}

void ExternalSerializer::setWriteCallback(WriteCallback callback) {
    markModified();
    // The callback stays set after a save, so a later save that has to write the member calls it
    // again.
    writeCallback_ = std::move(callback);
}

bool ExternalSerializer::isEqual(const VandoralObject& other, bool ignoreVersion, bool compareFileContents) const {
    // Callbacks are not compared; only the path, the ids and, if asked for, the contents count.
    const auto* serializer = dynamic_cast<const ExternalSerializer*>(&other);
    return serializer != nullptr && ExternalBase::isEqual(other, ignoreVersion) &&
           (!compareFileContents || haveSameContents(*this, dataFilePath(), *serializer, serializer->dataFilePath()));
}

void ExternalSerializer::accept(VandoralObjectVisitor& visitor, VisitPath& path) {
    visitor.visitExternalSerializer(*this, path);
}

int ExternalSerializer::saveDataFile(const SaveRequest& request, bool& isSourceMissing) {
    // Without a callback the data file is its own source.
    if (!writeCallback_) return copyToDataFile(dataFilePath(), "'", request, isSourceMissing);
    // The host writes under the file's own name, though not in its place: what it writes takes the place of the old
    // file in the save's commit, with all else, or not at all.
    FolderUpdate& files = request.serializer.files();
    const std::string place = files.placeToWrite(dataFileName());
    if (place.empty()) {
        return reportMessage(request.messages, MessageCode::WritingFile,
                             "Cannot prepare the writing of '" + files.pathOf(dataFileName()) + "'.");
    }
    // The pointer is good only as long as `place` lives, so the callback must not keep it. If the
    // callback fails, its code is passed on without a message, and nothing is staged.
    if (const int code = writeCallback_(place.c_str()); code != MessageCode::Ok) return code;
    if (files.stageWritten(dataFileName())) return MessageCode::Ok;
    return reportMessage(request.messages, MessageCode::WritingFile,
                         "Cannot stage '" + place + "' for '" + files.pathOf(dataFileName()) + "'.");
}

}  // namespace VandoralDataModel
