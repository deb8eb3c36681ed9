#pragma once

#include <DataModel/Core/VandoralObject.h>
#include <DataModel/Platform/Files.h>
#include <DataModel/Platform/StagedFiles.h>

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VandoralDataModel {

class LoadedFile;
class StagedFile;

/// What a binary array can hold.
template <class T>
concept BinaryElement = std::same_as<T, std::int32_t> || std::same_as<T, float> || std::same_as<T, double> ||
    std::same_as<T, std::uint64_t> || std::same_as<T, bool> || std::same_as<T, VandoralUniqueId>;

/// A member whose content lies in a file of its own.
class IBinarySerializer {
public:
    /// Empty until a load or a save has given the member a file. Open it through `nativePath`.
    virtual const std::string& dataFilePath() const = 0;

protected:
    ~IBinarySerializer() = default;
};

/// A large array of values, stored in a data file that is named after its owner. A load only notes where the file is;
/// the values are read when they are first asked for. The file does not say their type: the owner's "DataType" does.
///
/// The values are those of the file that the load or the last save found under that name, even once another process
/// has saved a file of its own there: the member keeps that file open until its values are in memory, or the last of
/// its copies goes. Where the process keeps too many files open already, it knows the file by its stamp alone; once
/// another has taken its place, the values cannot be read, and a save that needs them fails.
class BinarySerializer final : public VandoralObject, public IBinarySerializer {
public:
    /// The values of one array, in memory. It writes them as the functions of BinaryFiles.h do.
    class IWriter {
    public:
        virtual ~IWriter() = default;
        virtual bool isEmpty() const = 0;
        virtual int writeBinary(StagedFile& file) const = 0;
        virtual int writeBinary(const std::string& path) const = 0;
        virtual int writeText(const std::string& path, std::int64_t groupSize) const = 0;
        virtual std::unique_ptr<IWriter> clone() const = 0;
    };

    template <BinaryElement T>
    class Writer;

    BinarySerializer() = default;

    /// A copy has values of its own.
    BinarySerializer(const BinarySerializer& other);
    BinarySerializer& operator=(const BinarySerializer& other);

    const std::string& dataFilePath() const override { return dataFilePath_; }

    /// The name in `dataFilePath`, which is what the owner's document holds.
    std::string storedFileName() const;

    /// Replaces the values; the next save writes them. With none, it takes the data file away.
    template <BinaryElement T>
    void setData(std::vector<T> values);

    /// Points `out` at the values, reading the file first if need be, or leaves it alone if there are none. False if
    /// the file cannot be read as `T`, if it is no longer the one that was loaded and was not kept open, or if the
    /// values in memory are of another type; then `messages` says which.
    template <BinaryElement T>
    [[nodiscard]] bool dataPointer(const std::vector<T>*& out, VandoralMessages& messages);
    template <BinaryElement T>
    [[nodiscard]] bool dataPointer(const std::vector<T>*& out);

    /// Appends what `dataPointer` finds to `values`.
    template <BinaryElement T>
    [[nodiscard]] bool appendData(std::vector<T>& values, VandoralMessages& messages);
    template <BinaryElement T>
    [[nodiscard]] bool appendData(std::vector<T>& values);

    /// Writes `values` as text, `groupSize` to a line, under the data file's name followed by ".txt": into `folder`, or
    /// beside the data file if that is empty.
    template <BinaryElement T>
    int writeTextDump(const std::vector<T>& values, const std::string& ownerId, const std::string& folder,
                      std::int64_t groupSize) const;

    /// Appends the ids of a data file to `values`, up to the first that is not valid.
    static int readIdArray(const std::string& path, std::vector<VandoralUniqueId>& values);

    /// Any two arrays are equal unless `compareFileContents`; then their data files decide, as `dataPointer` would read
    /// them.
    bool isEqual(const VandoralObject& other, bool ignoreVersion = false,
                 bool compareFileContents = false) const override;

    /// Both refuse: an array is read and saved by its owner, through the two operations below.
    int readJson(VandoralCache& cache, const Json::Value& document, VandoralMessages& messages,
                 const LoadOptions& options) override;
    int save(const SaveRequest& request) override;

    /// Binds the member to the file that `value` names. A missing file is a warning; a name that could lead out of the
    /// project folder is an error.
    int readFileReference(const VandoralCache& cache, const Json::Value& value, const std::string& ownerId,
                          VandoralMessages& messages);

    /// Writes or copies the data file if the serializer's folder lacks it, and sets `fileName` to what the owner's
    /// document is to hold.
    int saveBinaryArray(const SaveRequest& request, std::string& fileName);

private:
    void accept(VandoralObjectVisitor& visitor, VisitPath& path) override;
    std::string messageContext() const override { return "BinarySerializer"; }

    bool holdsValues() const { return writer_ && !writer_->isEmpty(); }
    bool wasEmptied() const { return writer_ && writer_->isEmpty() && isModified(); }
    int stageDataFile(const SaveRequest& request, std::string& path) const;
    int stageCopies(const SaveRequest& request, const std::string& name) const;
    int stageLoadedFile(const SaveRequest& request, const std::string& name) const;
    /// What the values are read from: the file that was loaded, or with none, whatever is at `readPath`. Null, with
    /// `reason`, if that is gone.
    std::shared_ptr<const ReadableFile> contents(std::string& reason) const;
    /// Once a save has put the staged contents in place, they are in the data file.
    const std::string& readPath() const {
        return stagedPath_.empty() || !pathExists(stagedPath_) ? dataFilePath_ : stagedPath_;
    }

    std::unique_ptr<IWriter> writer_;
    std::string dataFilePath_;
    std::string stagedPath_;                    // Beside the data file, where a save cut short left its next contents.
    std::shared_ptr<const LoadedFile> loaded_;  // Null if there was no file when the member was bound to it.
};

}  // namespace VandoralDataModel
