#pragma once

#include <DataModel/Platform/Files.h>
#include <DataModel/Platform/StagedFiles.h>
#include <DataModel/Serialization/BinarySerializer.h>

#include <cstdint>
#include <string>
#include <vector>

// A data file holds the elements of one array back to back, without a header: numbers little-endian, ids as their 36
// characters, and flags as bits from the lowest up, followed by one byte that tells how many bits of the last byte
// count. Everything here gives a `MessageCode` and reports nothing.

#define VANDORAL_FOR_EACH_RAW_ELEMENT(X) X(std::int32_t) X(float) X(double) X(std::uint64_t)
#define VANDORAL_FOR_EACH_BINARY_ELEMENT(X) VANDORAL_FOR_EACH_RAW_ELEMENT(X) X(bool) X(VandoralUniqueId)

namespace VandoralDataModel {

/// These append to `values`. Ids are read by `BinarySerializer::readIdArray`. A file whose values the process could not
/// hold is refused as a damaged one is, with `MessageCode::ReadingFile`.
template <class T>
int readRawArray(const std::string& path, std::vector<T>& values);
int readBitArray(const std::string& path, std::vector<bool>& values);

/// The same from a file that is open already.
template <class T>
int readRawArray(const ReadableFile& file, std::vector<T>& values);
int readBitArray(const ReadableFile& file, std::vector<bool>& values);
int readIdArray(const ReadableFile& file, std::vector<VandoralUniqueId>& values);

/// Writes the whole of `file` and closes it. There is no file for an empty array: that is `NullObject`.
template <BinaryElement T>
int writeArray(const std::vector<T>& values, StagedFile& file);

/// The same for the file at `path`. On failure the old file is untouched.
template <BinaryElement T>
int writeArray(const std::vector<T>& values, const std::string& path);

template <class T>
int writeRawArray(const std::vector<T>& values, const std::string& path) {
    return writeArray(values, path);
}
inline int writeBitArray(const std::vector<bool>& values, const std::string& path) { return writeArray(values, path); }
inline int writeIdArray(const std::vector<VandoralUniqueId>& values, const std::string& path) {
    return writeArray(values, path);
}

/// Writes `values` as text: one to a line, or in parentheses of `groupSize`. Without values, or with a group size below
/// 1, it removes the file instead.
template <BinaryElement T>
int writeText(const std::vector<T>& values, const std::string& path, std::int64_t groupSize);

/// The same text, as the whole of `file`, which it closes. There must be values, and a group size of at least 1.
template <BinaryElement T>
int writeText(const std::vector<T>& values, StagedFile& file, std::int64_t groupSize);

template <BinaryElement T>
class BinarySerializer::Writer final : public IWriter {
public:
    std::vector<T> data;

    explicit Writer(std::vector<T> values = {}) : data(std::move(values)) {}
    void setData(std::vector<T> values) { data = std::move(values); }

    bool isEmpty() const override { return data.empty(); }
    int writeBinary(StagedFile& file) const override { return writeArray(data, file); }
    int writeBinary(const std::string& path) const override { return writeArray(data, path); }
    int writeText(const std::string& path, std::int64_t groupSize) const override {
        return VandoralDataModel::writeText(data, path, groupSize);
    }
    std::unique_ptr<IWriter> clone() const override { return std::make_unique<Writer>(data); }
};

}  // namespace VandoralDataModel
