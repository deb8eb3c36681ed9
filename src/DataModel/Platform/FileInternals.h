#pragma once

// For Platform's own sources alone, and included by no header: what their calls on files share. Nothing here touches a
// file but through the descriptor or the buffer that the caller hands it.

#include <DataModel/Platform/Files.h>

#include <sys/stat.h>
#include <sys/types.h>
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>

namespace VandoralDataModel {

inline constexpr std::uint64_t kBlockSize = std::uint64_t{128} * 1024;
inline constexpr mode_t kNewFileMode = 0666;

/// The reason for the failure of the call just made. A few failures give none.
inline std::error_code lastError() { return {errno != 0 ? errno : EIO, std::generic_category()}; }

/// The reasons of our own, beside those of the system.
enum class FileError { Busy = 1, NotARegularFile, HeldForReadingHere };

class FileErrorCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "vandoral-files"; }
    std::string message(int code) const override {
        switch (static_cast<FileError>(code)) {
            case FileError::NotARegularFile: return "Not a regular file";
            case FileError::HeldForReadingHere:
                return "This thread holds the folder already, for reading, through another opening of it";
            case FileError::Busy: break;
        }
        return "The folder is being saved by another process";
    }
};

inline const FileErrorCategory& fileErrors() {
    static const FileErrorCategory category;
    return category;
}

/// Calls `transfer(done)`, a read or a write, until `count` bytes have passed.
template <class Transfer>
bool transferAll(std::size_t count, Transfer transfer) {
    for (std::size_t done = 0; done < count;) {
        const ssize_t step = transfer(done);
        if (step < 0 && errno == EINTR) continue;
        if (step <= 0) return false;
        done += static_cast<std::size_t>(step);
    }
    return true;
}

/// Hands the whole of `file` to `consume`, block by block, while that answers true.
template <class Consume>
bool forEachBlock(InputFile& file, Consume consume) {
    std::string block;
    for (std::uint64_t left = file.size(); left > 0; left -= block.size()) {
        block.resize(std::min(left, kBlockSize));
        if (!file.read(block.data(), block.size()) || !consume(block)) return false;
    }
    return file.isOpen();
}

inline FileStamp stampFrom(const struct stat& status) {
    const auto nanosecondsOf = [](const timespec& time) {
        constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
        return std::int64_t{time.tv_sec} * kNanosecondsPerSecond + time.tv_nsec;
    };
    return FileStamp{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
                     static_cast<std::uint64_t>(status.st_size), nanosecondsOf(status.st_mtim),
                     nanosecondsOf(status.st_ctim)};
}

}  // namespace VandoralDataModel
