#include <DataModel/Platform/StagedFiles.h>

#include <DataModel/Platform/FileInternals.h>
#include <DataModel/Platform/Paths.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <utility>

namespace VandoralDataModel {
namespace {

// No reader takes a file that ends like this for a document or a data file.
constexpr std::string_view kTemporarySuffix = ".vandoral-tmp";

/// Of the limit on open files, the part that held files may take: a quarter. No more is held unless as much again is
/// still free beyond the lowest free descriptor, for the rest of the process and for a save.
constexpr rlim_t kHeldShare = 4;

std::atomic<std::size_t>& heldFileCount() {
    static std::atomic<std::size_t> count{0};
    return count;
}

/// The system gives each file that is opened the lowest free number, so all those below it are taken. The limit
/// itself if there is none.
rlim_t lowestFreeDescriptor(rlim_t limit) {
    if (::fcntl(0, F_GETFD) < 0 && errno == EBADF) return 0;
    const int free = ::fcntl(0, F_DUPFD_CLOEXEC, 0);
    if (free < 0) return limit;
    ::close(free);
    return static_cast<rlim_t>(free);
}

/// How many files may be held now, all together: none while the process has little room left for its other files.
std::size_t heldFileAllowance() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    if (limit.rlim_cur == RLIM_INFINITY) return HeldFileSlot::kMost;
    const rlim_t share = limit.rlim_cur / kHeldShare;
    if (lowestFreeDescriptor(limit.rlim_cur) + share >= limit.rlim_cur) return 0;
    return static_cast<std::size_t>(std::min<rlim_t>(share, HeldFileSlot::kMost));
}

}  // namespace

HeldFileSlot::HeldFileSlot() {
    const std::size_t allowance = heldFileAllowance();
    std::size_t held = heldFileCount().load();
    while (held < allowance && !isClaimed_) isClaimed_ = heldFileCount().compare_exchange_weak(held, held + 1);
}

HeldFileSlot::~HeldFileSlot() {
    if (isClaimed_) heldFileCount().fetch_sub(1);
}

StagedFile::StagedFile(std::string_view path) : path_(path), target_(nativePath(path)) {
    // A link at the name is replaced itself, as a file is, and nothing is read or written through it.
    struct stat old {};
    const bool replaces = ::lstat(target_.c_str(), &old) == 0;
    if (target_.empty() || (replaces && S_ISDIR(old.st_mode))) {
        failure_ = {path_, std::make_error_code(replaces ? std::errc::is_a_directory : std::errc::invalid_argument)};
        return;
    }

    // Always a file of our own making: a link that lies there is removed, not followed.
    const std::string temporary = temporaryPath();
    const auto create = [&] {
        return ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
    };
    descriptor_ = create();
    if (descriptor_ < 0 && errno == EEXIST) {
        // What cannot be removed there, such as a folder, is named in the failure, not the file that it keeps out.
        if (::unlink(temporary.c_str()) != 0) {
            fail(temporaryPathOf(path_));
            return;
        }
        descriptor_ = create();
    }
    good_ = ownsTemporary_ = descriptor_ >= 0;
    if (!good_) fail(path_);

    // Not every file system has access rights, so a refusal is no failure.
    if (good_ && replaces && !S_ISLNK(old.st_mode)) ::fchmod(descriptor_, old.st_mode & ACCESSPERMS);
}

StagedFile::~StagedFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
    if (ownsTemporary_) ::unlink(temporaryPath().c_str());
}

bool StagedFile::isTemporaryName(std::string_view name) { return name.ends_with(kTemporarySuffix); }

bool StagedFile::write(std::string_view bytes) {
    if (!bytes.empty()) isSynced_ = false;
    bytesWritten_ += bytes.size();
    const bool written = good_ && transferAll(bytes.size(), [&](std::size_t done) {
                             return ::write(descriptor_, bytes.data() + done, bytes.size() - done);
                         });
    return written || fail(path_);
}

bool StagedFile::copyFrom(std::string_view sourcePath, Reach reach) {
    InputFile source(sourcePath, reach);
    const bool copied = good_ && forEachBlock(source, [&](const std::string& block) { return write(block); });
    // A failed write has given its reason already, and so has a refused opening.
    return copied || fail(sourcePath, source.failure());
}

bool StagedFile::copyFrom(const ReadableFile& source, std::string_view sourcePath) {
    std::string block;
    for (std::uint64_t done = 0; good_ && done < source.size(); done += block.size()) {
        block.resize(std::min(source.size() - done, kBlockSize));
        if (!source.readAt(done, block.data(), block.size())) return fail(sourcePath);
        if (!write(block)) return false;
    }
    return (good_ && source.isOpen()) || fail(sourcePath);
}

bool StagedFile::takeSecondNameOf(std::string_view sourcePath) {
    struct stat begun {};
    if (!good_ || descriptor_ < 0 || ::fstat(descriptor_, &begun) != 0) return fail(path_);
    // The empty file begun here gives way to the second name, and is begun again where there can be none.
    const std::string temporary = temporaryPath();
    ::close(std::exchange(descriptor_, -1));
    if (::unlink(temporary.c_str()) != 0) return fail(path_);
    isSynced_ = false;
    if (::link(nativePath(sourcePath).c_str(), temporary.c_str()) == 0) {
        // Held open, so that it can be synced as a file that was written here.
        descriptor_ = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
        return descriptor_ >= 0 || fail(path_);
    }
    const mode_t rights = begun.st_mode & ACCESSPERMS;
    descriptor_ = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, rights);
    if (descriptor_ < 0) return fail(path_);
    ::fchmod(descriptor_, rights);
    return copyFrom(sourcePath);
}

void StagedFile::startSync() const { ::sync_file_range(descriptor_, 0, 0, SYNC_FILE_RANGE_WRITE); }

bool StagedFile::sync() {
    isSynced_ = (good_ && ::fsync(descriptor_) == 0) || fail(path_);
    return isSynced_;
}

bool StagedFile::takeOver(std::string_view path) {
    if (descriptor_ >= 0) ::close(std::exchange(descriptor_, -1));
    isSynced_ = false;
    return (good_ && std::rename(nativePath(path).c_str(), temporaryPath().c_str()) == 0) || fail(path);
}

bool StagedFile::close() {
    if (descriptor_ >= 0 && ::close(std::exchange(descriptor_, -1)) != 0) fail(path_);
    return good_;
}

bool StagedFile::commit() {
    if (close() && std::rename(temporaryPath().c_str(), target_.c_str()) != 0) fail(path_);
    if (good_) ownsTemporary_ = false;
    return good_;
}

std::string StagedFile::temporaryPathOf(std::string_view path) { return std::string(path).append(kTemporarySuffix); }

FileResult StagedFile::commitLeftover(std::string_view path) {
    const std::string target = nativePath(path);
    const std::string temporary = temporaryPathOf(target);
    if (std::rename(temporary.c_str(), target.c_str()) == 0) return {};
    FileResult refusal{std::string(path), lastError()};
    struct stat status {};
    if (::lstat(temporary.c_str(), &status) != 0 && errno == ENOENT) return {};
    return refusal;
}

bool StagedFile::fail(std::string_view path, std::error_code reason) {
    if (!failure_.error) failure_ = {std::string(path), reason ? reason : lastError()};
    good_ = false;
    return false;
}

}  // namespace VandoralDataModel
