#pragma once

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

/// These append to `values`.
template <class T>
int readRawArray(const std::string& path, std::vector<T>& values);
int readBitArray(const std::string& path, std::vector<bool>& values);
int readIdArray(const std::string& path, std::vector<VandoralUniqueId>& values);

/// These write the whole of `file` and close it. There is no file for an empty array: that is `NullObject`.
template <class T>
int writeRawArray(const std::vector<T>& values, StagedFile& file);
int writeBitArray(const std::vector<bool>& values, StagedFile& file);
int writeIdArray(const std::vector<VandoralUniqueId>& values, StagedFile& file);

/// Writes `values` as text: one to a line, or in parentheses of `groupSize`. Without values, or with a group size below
/// 1, it removes the file instead.
template <BinaryElement T>
int writeText(const std::vector<T>& values, const std::string& path, std::int64_t groupSize);

}  // namespace VandoralDataModel
