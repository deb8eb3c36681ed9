/*
 * Moves arrays of numbers, flags and ids between vectors and binary data files, and writes them as
 * readable text. The readers append to the caller's vector: numbers go straight into it, while
 * flags and ids arrive as bytes through the same raw reader and are then unpacked. The writers
 * choose the stored form by overload on the element type. Functions that take a path open the file
 * themselves and, when writing, commit it; those that take a `StagedFile` close it and leave the
 * commit to the caller.
 */
#include <DataModel/Serialization/BinaryFiles.h>

#include <DataModel/Core/NumberText.h>
#include <DataModel/Core/VandoralMessages.h>
#include <DataModel/Platform/Files.h>
#include <DataModel/Platform/LargeBlocks.h>
#include <DataModel/Platform/StagedFiles.h>

#include <bit>
#include <new>
#include <stdexcept>

namespace VandoralDataModel {
namespace {

static_assert(std::endian::native == std::endian::little, "Numbers pass between memory and file as they are.");

constexpr std::size_t kBitsPerByte = 8;
constexpr std::size_t kIdLength = VandoralUniqueId::kMaxLength;

// The general form: the memory of the vector as it stands, without a header or a count, so that
// the reader gets the number of elements from the file size.
template <class T>
bool writeElements(const std::vector<T>& values, StagedFile& file) {
    return file.write({reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T)});
}

// Packs eight values to a byte, lowest bit first, and adds a byte that tells how many bits of the
// last one count, from 1 to 8. Ten values take two bytes and a final 2. `values` must not be
// empty, or `size() - 1` would wrap around; `writeArray` sees to that.
bool writeElements(const std::vector<bool>& values, StagedFile& file) {
    std::vector<unsigned char> bytes((values.size() + kBitsPerByte - 1) / kBitsPerByte);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i]) bytes[i / kBitsPerByte] |= 1U << (i % kBitsPerByte);
    }
    bytes.push_back((values.size() - 1) % kBitsPerByte + 1);
    return writeElements(bytes, file);
}

// Joins the ids without separators, which works because each has the same length. One unfit id
// fails the whole array before anything is written.
bool writeElements(const std::vector<VandoralUniqueId>& values, StagedFile& file) {
    std::string characters;
    for (const VandoralUniqueId& id : values) {
        // Only what can be read back: an id kept as a text that is not valid could not.
        if (id.text().size() != kIdLength || !id.isValid()) return false;
        characters += id.text();
    }
    return file.write(characters);
}

// Below this, asking the system what the process could still hold costs more than the reading. A smaller block that
// cannot be had is refused all the same, once its allocation fails.
constexpr std::uint64_t kSizeWorthAsking = std::uint64_t{16} << 20;

/// Gives what `read` gives, which appends to vectors, or `MessageCode::ReadingFile` if the memory for them cannot be
/// had.
template <class Read>
int withinMemory(Read read) {
    try {
        return read();
    } catch (const std::bad_alloc&) {
        return MessageCode::ReadingFile;
    } catch (const std::length_error&) {
        // Thrown by a vector that is asked for more elements than it can ever hold.
        return MessageCode::ReadingFile;
    }
}

std::string dumpText(bool value) { return value ? "1" : "0"; }
// Without an overload of its own, a float would be promoted and written as a double.
std::string dumpText(float value) { return floatToJsonText(value); }
std::string dumpText(double value) { return doubleToJsonText(value); }
std::string dumpText(std::integral auto value) { return std::to_string(value); }
std::string dumpText(const VandoralUniqueId& value) { return value.text(); }

}  // namespace

template <class T>
int readRawArray(const ReadableFile& file, std::vector<T>& values) {
    // A file that ends within an element is refused: 20 bytes are no array of 8-byte numbers.
    if (file.size() % sizeof(T) != 0) return MessageCode::ReadingFile;
    // A system that promises more memory than it has would grant the block, and end the process as it is filled.
    if (file.size() >= kSizeWorthAsking && !couldHoldMore(file.size())) return MessageCode::ReadingFile;

    return withinMemory([&] {
        // What the vector held before stays in front. It has already grown when the read fails, so
        // the new elements count only if the result is `Ok`.
        const std::size_t before = values.size();
        values.resize(before + file.size() / sizeof(T));
        return file.readAt(0, values.data() + before, file.size()) ? MessageCode::Ok : MessageCode::ReadingFile;
    });
}

template <class T>
int readRawArray(const std::string& path, std::vector<T>& values) {
    if (path.empty()) return MessageCode::EmptyPath;
    return readRawArray(ReadableFile(path), values);
}

int readBitArray(const std::string& path, std::vector<bool>& values) {
    if (path.empty()) return MessageCode::EmptyPath;
    return readBitArray(ReadableFile(path), values);
}

int readBitArray(const ReadableFile& file, std::vector<bool>& values) {
    std::vector<unsigned char> bytes;
    if (const int code = readRawArray(file, bytes); code != MessageCode::Ok) return code;
    // The shortest array has one byte of bits and the count after it.
    if (bytes.size() < 2) return MessageCode::UnknownObject;
    if (bytes.back() == 0 || bytes.back() > kBitsPerByte) return MessageCode::ReadingFile;

    // The count byte and the last byte of bits are left out of the full ones: three bytes that end
    // in 2 give (3 - 2) * 8 + 2 = 10 values.
    const std::size_t count = (bytes.size() - 2) * kBitsPerByte + bytes.back();
    return withinMemory([&] {
        for (std::size_t i = 0; i < count; ++i) {
            values.push_back(((bytes[i / kBitsPerByte] >> (i % kBitsPerByte)) & 1) != 0);
        }
        return MessageCode::Ok;
    });
}

int BinarySerializer::readIdArray(const std::string& path, std::vector<VandoralUniqueId>& values) {
    if (path.empty()) return MessageCode::EmptyPath;
    return VandoralDataModel::readIdArray(ReadableFile(path), values);
}

int readIdArray(const ReadableFile& file, std::vector<VandoralUniqueId>& values) {
    std::vector<char> characters;
    if (const int code = readRawArray(file, characters); code != MessageCode::Ok) return code;
    if (characters.size() % kIdLength != 0) return MessageCode::ReadingFile;

    return withinMemory([&] {
        VandoralUniqueId id = VandoralUniqueId::Undefined();
        for (std::size_t start = 0; start < characters.size(); start += kIdLength) {
            // Ids before an invalid one have been appended by then and stay in `values`.
            if (!id.setText({&characters[start], kIdLength})) return MessageCode::InvalidId;
            values.push_back(id);
        }
        return MessageCode::Ok;
    });
}

template <BinaryElement T>
int writeArray(const std::vector<T>& values, StagedFile& file) {
    // Comes first, as the packing of flags relies on at least one value.
    if (values.empty()) return MessageCode::NullObject;
    return writeElements(values, file) && file.close() ? MessageCode::Ok : MessageCode::WritingFile;
}

template <BinaryElement T>
int writeArray(const std::vector<T>& values, const std::string& path) {
    StagedFile file(path);
    if (const int code = writeArray(values, file); code != MessageCode::Ok) return code;
    return file.commit() ? MessageCode::Ok : MessageCode::WritingFile;
}

// With nothing to write, or no valid group size, the dump at `path` is removed and the result is
// still `Ok`, so that no old text stays there.
template <BinaryElement T>
int writeText(const std::vector<T>& values, const std::string& path, std::int64_t groupSize) {
    if (values.empty() || groupSize < 1) {
        removeFile(path);
        return MessageCode::Ok;
    }

    StagedFile file(path);
    const int code = writeText(values, file, groupSize);
    return code == MessageCode::Ok && file.commit() ? MessageCode::Ok : MessageCode::WritingFile;
}

// Needs a `groupSize` of at least 1, since it divides by it. The values 1 to 5 in groups of 2 give
// the lines "(1, 2),", "(3, 4)," and "(5"; in groups of 1 there are no brackets.
template <BinaryElement T>
int writeText(const std::vector<T>& values, StagedFile& file, std::int64_t groupSize) {
    constexpr std::size_t kChunkSize = std::size_t{64} * 1024;
    const auto group = static_cast<std::size_t>(groupSize);
    const std::string_view opening = group > 1 ? "(" : "";
    const std::string_view closing = group > 1 ? ")" : "";
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        text.append(i % group == 0 ? opening : ", ").append(dumpText(values[i]));
        // A last group that is not full stays open.
        if ((i + 1) % group == 0) text.append(closing).append(i + 1 < values.size() ? ",\n" : "\n");
        // Text goes out in pieces of about 64 KiB, so that a large array is never held whole as
        // text.
        if (text.size() < kChunkSize) continue;
        if (!file.write(text)) return MessageCode::WritingFile;
        text.clear();
    }
    return file.write(text) && file.close() ? MessageCode::Ok : MessageCode::WritingFile;
}

#define VANDORAL_INSTANTIATE_RAW(T)                                 \
    template int readRawArray(const std::string&, std::vector<T>&); \
    template int readRawArray(const ReadableFile&, std::vector<T>&);
#define VANDORAL_INSTANTIATE(T)                                                      \
    template int writeArray(const std::vector<T>&, StagedFile&);                     \
    template int writeArray(const std::vector<T>&, const std::string&);              \
    template int writeText(const std::vector<T>&, const std::string&, std::int64_t); \
    template int writeText(const std::vector<T>&, StagedFile&, std::int64_t);

// The templates are defined in this source file, so other sources can link only against the
// element types instantiated here.
VANDORAL_FOR_EACH_RAW_ELEMENT(VANDORAL_INSTANTIATE_RAW)
VANDORAL_FOR_EACH_BINARY_ELEMENT(VANDORAL_INSTANTIATE)

}  // namespace VandoralDataModel
