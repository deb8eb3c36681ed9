#include <DataModel/Platform/Files.h>

#include <DataModel/Platform/FileInternals.h>
#include <DataModel/Platform/FolderLock.h>
#include <DataModel/Platform/LargeBlocks.h>
#include <DataModel/Platform/Paths.h>
#include <DataModel/Platform/StagedFiles.h>

#include <boost/filesystem/directory.hpp>
#include <boost/filesystem/operations.hpp>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <utility>

namespace VandoralDataModel {
namespace {

namespace fs = boost::filesystem;

/// Why the file of `status` is not a regular file, or nothing if it is one.
std::error_code irregularityOf(const struct stat& status) {
    if (S_ISREG(status.st_mode)) return {};
    return S_ISDIR(status.st_mode) ? std::make_error_code(std::errc::is_a_directory) : notARegularFile();
}

}  // namespace

bool pathExists(std::string_view folder, std::string_view name) {
    boost::system::error_code error;
    return fs::exists(name.empty() ? nativePath(folder) : nativePath(joinPath(folder, name)), error);
}

bool isDirectory(std::string_view path) {
    boost::system::error_code error;
    return fs::is_directory(nativePath(path), error);
}

bool isSameFile(std::string_view a, std::string_view b) {
    boost::system::error_code error;
    return a == b || fs::equivalent(nativePath(a), nativePath(b), error);
}

std::vector<std::string> listFolderNames(std::string_view folder, std::error_code* failure) {
    std::vector<std::string> names;
    boost::system::error_code error;
    for (fs::directory_iterator entry(nativePath(folder), error), end; !error && entry != end; entry.increment(error)) {
        names.push_back(entry->path().filename().string());
    }
    if (error && failure != nullptr) *failure = std::error_code(error.value(), std::generic_category());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> listFolderFiles(std::string_view folder) {
    std::vector<std::string> paths = listFolderNames(folder);
    for (std::string& path : paths) path = joinPath(folder, path);
    return paths;
}

FileResult createFolder(std::string_view path) {
    // Those to make, the deepest first.
    std::vector<fs::path> missing;
    boost::system::error_code error;
    for (fs::path folder = nativePath(stripTrailingSeparators(path)); !folder.empty() && !fs::exists(folder, error);
         folder = folder.parent_path()) {
        missing.push_back(folder);
    }
    fs::create_directories(nativePath(stripTrailingSeparators(path)), error);
    if (isDirectory(path)) {
        // A new folder is lost in a power cut unless its name is on the disk in the folder above it.
        for (const fs::path& made : missing) {
            const fs::path parent = made.has_parent_path() ? made.parent_path() : fs::path(".");
            if (FileResult synced = OpenFolder(parent.string()).syncEntries(); !synced) return synced;
        }
        return {};
    }
    // Without a reason, something other than a folder is in the way.
    return {std::string(path), error ? std::error_code(error.value(), std::generic_category())
                                     : std::make_error_code(std::errc::not_a_directory)};
}

FileResult removeFile(std::string_view path) {
    if (::unlink(nativePath(path).c_str()) == 0) return {};
    return {std::string(path), lastError()};
}

FileResult removeEmptyFolder(std::string_view path) {
    if (::rmdir(nativePath(path).c_str()) == 0) return {};
    return {std::string(path), lastError()};
}

FileResult removeWithItsFiles(std::string_view path) {
    const int folder = ::open(nativePath(path).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        if (errno == ENOENT) return {};
        // A link, whatever it leads to, or a file: the name goes, and nothing that it leads to.
        if (errno == ELOOP || errno == ENOTDIR) return removeFile(path);
        return {std::string(path), lastError()};
    }
    DIR* listing = ::fdopendir(folder);
    if (listing == nullptr) {
        FileResult refusal{std::string(path), lastError()};
        ::close(folder);
        return refusal;
    }
    // Each name is removed beneath the folder that was opened, so that no link on the way is followed.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    for (const std::string& name : names) ::unlinkat(folder, name.c_str(), 0);
    ::closedir(listing);
    return removeEmptyFolder(path);
}

EntryKind entryKindOf(std::string_view path) {
    struct stat status {};
    if (::lstat(nativePath(path).c_str(), &status) != 0) return EntryKind::None;
    if (S_ISREG(status.st_mode)) return EntryKind::RegularFile;
    return S_ISDIR(status.st_mode) ? EntryKind::Folder : EntryKind::Other;
}

FileResult syncFile(std::string_view path) {
    const int descriptor = ::open(nativePath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    const bool synced = descriptor >= 0 && ::fsync(descriptor) == 0;
    FileResult result = synced ? FileResult{} : FileResult{std::string(path), lastError()};
    if (descriptor >= 0) ::close(descriptor);
    return result;
}

std::optional<std::string> readFile(std::string_view path, Reach reach, std::error_code* failure) {
    InputFile file(path, reach);
    // A system that promises more memory than it has would grant the block, and end the process as it is filled.
    if (!couldHoldWholeFile(file.size())) {
        if (failure != nullptr) *failure = std::make_error_code(std::errc::not_enough_memory);
        return std::nullopt;
    }
    std::string content(file.size(), '\0');
    if (file.read(content.data(), content.size())) return content;
    if (failure != nullptr) *failure = file.isOpen() ? lastError() : file.failure();
    return std::nullopt;
}

bool replaceFile(std::string_view path, std::string_view content) {
    StagedFile file(path);
    return file.write(content) && file.commit();
}

bool copyFile(std::string_view source, std::string_view target) {
    // A link to a folder is no folder to copy into: it is replaced.
    const bool isIntoFolder = entryKindOf(target) == EntryKind::Folder;
    const std::string path = isIntoFolder ? joinPath(target, splitPath(source).fileName()) : std::string(target);
    if (isSameFile(source, path)) return InputFile(source).isOpen();
    StagedFile file(path);
    return file.copyFrom(source) && file.commit();
}

bool haveSameBytes(std::string_view a, std::string_view b) {
    InputFile first(a);
    InputFile second(b);
    std::string other;
    return second.isOpen() && first.size() == second.size() && forEachBlock(first, [&](const std::string& block) {
               other.resize(block.size());
               return second.read(other.data(), other.size()) && block == other;
           });
}

std::error_code notARegularFile() { return {static_cast<int>(FileError::NotARegularFile), fileErrors()}; }

bool leadsOutOfItsFolder(std::string_view path) {
    const fs::path link = nativePath(path);
    boost::system::error_code error;
    if (!fs::is_symlink(fs::symlink_status(link, error))) return false;
    const fs::path end = fs::canonical(link, error);
    // Links that run in a circle, or lead where this process may not look, count as leading out.
    if (error) return error != boost::system::errc::no_such_file_or_directory;
    const fs::path folder = fs::canonical(link.has_parent_path() ? link.parent_path() : fs::path("."), error);
    if (error) return true;
    // Both are free of links now, so the folder is one of the first parts of the end's path, or it is outside.
    auto part = end.begin();
    for (auto folderPart = folder.begin(); folderPart != folder.end(); ++folderPart, ++part) {
        if (part == end.end() || *part != *folderPart) return true;
    }
    return part == end.end();
}

InputFile::InputFile(std::string_view path, Reach reach) : descriptor_(-1) {
    // The reason is declared after the descriptor, so it is set only once both are made.
    descriptor_ = openForReading(path, reach, failure_);
    if (!isOpen()) return;
    struct stat status {};
    failure_ = ::fstat(descriptor_, &status) == 0 ? irregularityOf(status) : lastError();
    if (failure_) {
        ::close(std::exchange(descriptor_, -1));
    } else {
        size_ = static_cast<std::uint64_t>(status.st_size);
    }
}

InputFile::~InputFile() {
    if (isOpen()) ::close(descriptor_);
}

bool InputFile::read(void* buffer, std::size_t count) {
    return isOpen() && transferAll(count, [&](std::size_t done) {
               return ::read(descriptor_, static_cast<char*>(buffer) + done, count - done);
           });
}

ReadableFile::ReadableFile(std::string_view path, Reach reach) : descriptor_(-1) {
    // The reason is declared after the descriptor, so it is set only once both are made.
    descriptor_ = openForReading(path, reach, failure_);
    if (!isOpen()) return;
    struct stat status {};
    failure_ = ::fstat(descriptor_, &status) == 0 ? irregularityOf(status) : lastError();
    if (failure_) {
        ::close(std::exchange(descriptor_, -1));
    } else {
        stamp_ = stampFrom(status);
    }
}

ReadableFile::~ReadableFile() {
    if (isOpen()) ::close(descriptor_);
}

bool ReadableFile::readAt(std::uint64_t offset, void* buffer, std::size_t count) const {
    return isOpen() && transferAll(count, [&](std::size_t done) {
               return ::pread(descriptor_, static_cast<char*>(buffer) + done, count - done,
                              static_cast<off_t>(offset + done));
           });
}

std::string ReadableFile::pathOfOpened() const {
    if (!isOpen()) return {};
    const std::string path = "/proc/self/fd/" + std::to_string(descriptor_);
    struct stat status {};
    const bool isThisFile = ::stat(path.c_str(), &status) == 0 && stampFrom(status).inode == stamp_->inode &&
                            stampFrom(status).device == stamp_->device;
    return isThisFile ? path : std::string();
}

bool haveSameBytes(const ReadableFile& a, const ReadableFile& b) {
    std::string block;
    std::string other;
    if (!a.isOpen() || !b.isOpen() || a.size() != b.size()) return false;
    for (std::uint64_t done = 0; done < a.size(); done += block.size()) {
        block.resize(std::min(a.size() - done, kBlockSize));
        other.resize(block.size());
        if (!a.readAt(done, block.data(), block.size()) || !b.readAt(done, other.data(), other.size()) ||
            block != other) {
            return false;
        }
    }
    return true;
}

}  // namespace VandoralDataModel
