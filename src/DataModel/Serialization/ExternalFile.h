#pragma once

#include <DataModel/Core/VandoralUniqueObject.h>
#include <DataModel/Platform/Files.h>
#include <DataModel/Serialization/BinarySerializer.h>

#include <functional>
#include <optional>
#include <string>

namespace VandoralDataModel {

class FolderUpdate;
class LoadedFile;
struct PathParts;

/// A member that stands for a whole file. In a project folder it is a data file named after the member's id, a small
/// document of the type "files", and a link from its owner.
///
/// Until it is given another file, the member stands for the data file that the load or the last save found: a save
/// that is to keep that file keeps it even once another process has saved a file of its own under its name, as long
/// as the member could keep it open; otherwise that save fails.
class ExternalBase : public VandoralUniqueFileObject, public IBinarySerializer {
public:
    /// The type of their documents, and the one attribute that those have.
    static constexpr const char* kDocumentType = "files";
    static constexpr const char* kExtensionKey = "extension";

    const std::string& dataFilePath() const override { return dataFilePath_; }

    virtual std::string extension(bool withDot) const = 0;

    /// The key of the owner's relationships under which the member is linked.
    virtual const char* sectionKey() const = 0;

    /// The name that the next save gives the data file.
    std::string dataFileName() const;

    std::vector<std::string> propertyNames() const override { return {kExtensionKey}; }

    /// Equal if they have the same data file and, unless one is `New`, the same id.
    bool isEqual(const VandoralObject& other, bool ignoreVersion = false,
                 bool compareFileContents = false) const override;

    /// Binds the member to the file that its owner links to, if any. Fails on malformed documents and on names that
    /// could lead out of the project folder. Other trouble is reported, but does not keep the owner from loading.
    int loadFile(VandoralCache& cache, const VandoralUniqueId& ownerId, VandoralMessages& messages);

    /// Reads only the persistence, from the member's own document.
    int readJson(VandoralCache& cache, const Json::Value& document, VandoralMessages& messages,
                 const LoadOptions& options) override;

    int save(const SaveRequest& request) override;

protected:
    virtual bool hasContent() const = 0;
    virtual bool requiresExtension() const = 0;

    /// Whether the file that the data file would be copied from is missing.
    virtual bool lacksSource() const { return false; }

    /// Sees to it that the serializer's folder gets the data file, unless the file that it comes from is missing, or
    /// `isSourceMissing` says so already.
    virtual int saveDataFile(const SaveRequest& request, bool& isSourceMissing) = 0;

    /// A load has found the data file, or a save has completed it.
    virtual void bindTo(const std::string& path) {
        dataFilePath_ = path;
        stagedPath_.clear();
    }

    /// Where the contents of the file at `path` are read: for the data file, while a save cut short has left its next
    /// contents beside it, from there.
    const std::string& pathToRead(const std::string& path) const {
        return path == dataFilePath_ && !stagedPath_.empty() && pathExists(stagedPath_) ? stagedPath_ : path;
    }

    /// A missing source, or one that `isSourceMissing` gives as missing already, is only a warning. Messages have its
    /// path between two `quote`s.
    int copyToDataFile(const std::string& source, const std::string& quote, const SaveRequest& request,
                       bool& isSourceMissing) const;

    /// Whether the data file is no longer the one that the load or the last save found.
    bool isReplaced() const;

    /// The member is to stand for the file that is at its source when it is saved.
    void forgetLoadedFile();

    /// Compares in constant memory what the files at the two paths hold; for a member's data file, what that held.
    static bool haveSameContents(const ExternalBase& a, const std::string& pathOfA, const ExternalBase& b,
                                 const std::string& pathOfB);

private:
    int bindToDocument(VandoralCache& cache, const Json::Value& document, VandoralMessages& messages);
    /// What the file at `path` holds. For the data file, that is what the one that was loaded held, and null if that is
    /// gone or leads out of the project folder; any other file is opened as it is now, which may fail.
    std::shared_ptr<const ReadableFile> contentsOf(const std::string& path) const;
    int copyLoadedFile(const std::string& shown, const SaveRequest& request) const;
    /// The extension of the data file of an earlier save that the folder keeps while the new source is missing, if it
    /// has another name than the next data file.
    std::optional<std::string> keptExtension(FolderUpdate& files, const PathParts& previous) const;
    int writeLink(const SaveRequest& request) const;
    int writeDocument(const SaveRequest& request, const std::string& ending);
    void saveAsEmpty(const SaveRequest& request);

    /// What is common to both kinds is reported without the kind's own context.
    int report(VandoralMessages& messages, int code, std::string text) const;

    std::string dataFilePath_;
    std::string stagedPath_;
    std::shared_ptr<const LoadedFile> loaded_;  // Null if there was no data file when the member was bound to it.
};

/// A file that is copied into the project folder when the project is saved.
class ExternalFile final : public ExternalBase {
public:
    static constexpr const char* kSectionKey = "externalfiles";

    /// After a load, or a save that found the source, the copy in the project folder. Open it through `nativePath`.
    const std::string& sourcePath() const { return sourcePath_; }

    /// The next save copies what is at `path` then, even where that is the data file and another file has taken its
    /// place: a caller that puts a file there itself gives its path again.
    void setSourcePath(std::string path);

    std::string extension(bool withDot) const override;
    const char* sectionKey() const override { return kSectionKey; }
    bool isEqual(const VandoralObject& other, bool ignoreVersion = false,
                 bool compareFileContents = false) const override;

private:
    void accept(VandoralObjectVisitor& visitor, VisitPath& path) override;
    std::string messageContext() const override { return "ExternalFile"; }
    bool hasContent() const override { return !sourcePath_.empty(); }
    bool requiresExtension() const override { return false; }
    bool lacksSource() const override;
    int saveDataFile(const SaveRequest& request, bool& isSourceMissing) override;
    void bindTo(const std::string& path) override;

    std::string sourcePath_;
};

/// A file that a callback writes when the project is saved. Without one, the file from the last load or save is kept.
class ExternalSerializer final : public ExternalBase {
public:
    static constexpr const char* kSectionKey = "files";

    /// Is given the path text of the data file, to be opened through `nativePath`, and gives a `MessageCode`.
    using WriteCallback = std::function<int(const char* path)>;

    void setWriteCallback(WriteCallback callback);

    std::string extension(bool withDot) const override { return withDot ? ".vandoral" : "vandoral"; }
    const char* sectionKey() const override { return kSectionKey; }
    bool isEqual(const VandoralObject& other, bool ignoreVersion = false,
                 bool compareFileContents = false) const override;

private:
    void accept(VandoralObjectVisitor& visitor, VisitPath& path) override;
    std::string messageContext() const override { return "ExternalSerializer"; }
    bool hasContent() const override { return writeCallback_ || !dataFilePath().empty(); }
    bool requiresExtension() const override { return true; }
    int saveDataFile(const SaveRequest& request, bool& isSourceMissing) override;

    WriteCallback writeCallback_;
};

}  // namespace VandoralDataModel
