#include <DataModel/Platform/Beneath.h>

#include <DataModel/Platform/FileInternals.h>
#include <DataModel/Platform/Paths.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#if __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#endif

namespace VandoralDataModel {
namespace {

// Without O_NONBLOCK a pipe in the place of a file would keep the opening waiting for ever.
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
/// As many links as the system itself follows on one path.
constexpr int kMostLinks = 40;

class BeneathCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "vandoral-beneath"; }
    std::string message(int /*code*/) const override { return "A link that leads out of its folder"; }
};

/// Closes a descriptor on the way out.
class Descriptor {
public:
    explicit Descriptor(int descriptor = -1) : descriptor_(descriptor) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
    ~Descriptor() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }

    int get() const { return descriptor_; }

private:
    int descriptor_;
};

using Parts = std::vector<std::string>;

/// The parts of `path` between its slashes, leaving out empty ones and ".".
Parts partsOf(std::string_view path) {
    Parts parts;
    for (std::size_t begin = 0; begin <= path.size();) {
        const std::size_t end = std::min(path.find('/', begin), path.size());
        const std::string_view part = path.substr(begin, end - begin);
        if (!part.empty() && part != ".") parts.emplace_back(part);
        begin = end + 1;
    }
    return parts;
}

/// The place that the parts of an absolute path name, by their letters alone.
Parts withoutDots(const Parts& parts) {
    Parts place;
    for (const std::string& part : parts) {
        if (part != "..") {
            place.push_back(part);
        } else if (!place.empty()) {
            place.pop_back();
        }
    }
    return place;
}

/// Where the folder open at `descriptor` is, free of links, as the system knows it.
std::optional<Parts> placeOf(int descriptor) {
    char where[PATH_MAX];
    const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
    const ssize_t length = ::readlink(self.c_str(), where, sizeof where);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof where || where[0] != '/') return std::nullopt;
    return partsOf(std::string_view(where, static_cast<std::size_t>(length)));
}

std::optional<std::string> linkTextOf(int folder, const std::string& name) {
    std::string text(PATH_MAX, '\0');
    const ssize_t length = ::readlinkat(folder, name.c_str(), text.data(), text.size());
    if (length < 0 || static_cast<std::size_t>(length) >= text.size()) return std::nullopt;
    text.resize(static_cast<std::size_t>(length));
    return text;
}

/// Follows a path beneath the folder open at `root` one name at a time, each looked up without following a link,
/// and each link read and followed by hand. A link that leaves the folder is not followed, unless its way comes
/// straight back in. Where another process changes what a name stands for meanwhile, the name is looked at again.
class Walk {
public:
    Walk(int root, std::error_code& failure) : root_(root), failure_(failure) {}

    int open(std::string_view name) {
        std::deque<std::string> left;
        for (std::string& part : partsOf(name)) left.push_back(std::move(part));
        int links = 0;
        int retries = 0;
        while (!left.empty()) {
            std::string part = std::move(left.front());
            left.pop_front();
            if (part == "..") {
                if (!folders_.empty()) {
                    folders_.pop_back();
                    continue;
                }
                // Up out of the folder: only a way that comes back in goes on.
                Parts way = {".."};
                way.insert(way.end(), left.begin(), left.end());
                left.clear();
                if (!goOnAt(way, left)) return -1;
                continue;
            }
            struct stat status {};
            if (::fstatat(current(), part.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return fail(lastError());
            if (S_ISLNK(status.st_mode)) {
                if (++links > kMostLinks) return fail(linkLeadsOut());
                const std::optional<std::string> target = linkTextOf(current(), part);
                if (!target) {
                    // No link any more: it is looked at again.
                    if (errno == EINVAL && ++retries <= kMostLinks) {
                        left.push_front(std::move(part));
                        continue;
                    }
                    return fail(lastError());
                }
                if (target->starts_with('/')) {
                    folders_.clear();
                    if (!goOnAt(partsOf(*target), left, /*isAbsolute=*/true)) return -1;
                } else {
                    const Parts parts = partsOf(*target);
                    left.insert(left.begin(), parts.begin(), parts.end());
                }
                continue;
            }
            if (left.empty()) {
                // It may have become a link since it was looked at; then it is looked at again.
                const int descriptor = ::openat(current(), part.c_str(), kReadFlags | O_NOFOLLOW);
                if (descriptor < 0 && errno == ELOOP && ++retries <= kMostLinks) {
                    left.push_front(std::move(part));
                    continue;
                }
                return descriptor >= 0 ? descriptor : fail(lastError());
            }
            const int folder = ::openat(current(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (folder < 0) {
                if ((errno == ELOOP || errno == ENOTDIR) && ++retries <= kMostLinks) {
                    left.push_front(std::move(part));
                    continue;
                }
                return fail(lastError());
            }
            folders_.emplace_back(folder);
        }
        // The path ends in a folder.
        const int descriptor = ::openat(current(), ".", kReadFlags);
        return descriptor >= 0 ? descriptor : fail(lastError());
    }

private:
    int current() const { return folders_.empty() ? root_ : folders_.back().get(); }

    int fail(std::error_code reason) {
        failure_ = reason;
        return -1;
    }

    /// Goes on with `way`, the rest of the path from where the walk is, or from the top for an absolute one, if it
    /// comes back within the folder by its letters; its parts there are looked up one by one again. False, and the
    /// failure set, if it leads out.
    bool goOnAt(const Parts& way, std::deque<std::string>& left, bool isAbsolute = false) {
        if (!top_) top_ = placeOf(root_);
        if (!top_) {
            failure_ = linkLeadsOut();
            return false;
        }
        Parts whole = isAbsolute ? Parts{} : *top_;
        if (!isAbsolute) {
            // Only the walk from the top of the folder leaves it upwards.
            folders_.clear();
        }
        whole.insert(whole.end(), way.begin(), way.end());
        const Parts place = withoutDots(whole);
        const bool isWithin = place.size() >= top_->size() && std::equal(top_->begin(), top_->end(), place.begin());
        if (isWithin) {
            left.insert(left.begin(), place.begin() + static_cast<std::ptrdiff_t>(top_->size()), place.end());
            return true;
        }
        // Nothing can be read through a link to nothing: it is missing, as a file would be.
        std::string elsewhere;
        for (const std::string& part : place) elsewhere.append("/").append(part);
        for (const std::string& part : left) elsewhere.append("/").append(part);
        struct stat status {};
        const bool isNothing = ::stat(elsewhere.empty() ? "/" : elsewhere.c_str(), &status) != 0 && errno == ENOENT;
        failure_ = isNothing ? std::make_error_code(std::errc::no_such_file_or_directory) : linkLeadsOut();
        return false;
    }

    int root_;
    std::error_code& failure_;
    std::vector<Descriptor> folders_;
    std::optional<Parts> top_;
};

#if defined(SYS_openat2) && defined(RESOLVE_BENEATH)
/// Where the system has no such call, or a filter of the process refuses it, it is not tried again.
std::atomic<bool>& hasOpenBeneath() {
    static std::atomic<bool> has{true};
    return has;
}

/// The system's own walk beneath the folder, or nothing where the walk by hand must decide: the system has no such
/// call, or it refused a link that may still come back within the folder, or a rename meanwhile made it give up.
std::optional<int> openBeneathBySystem(int folder, const std::string& name, std::error_code& failure) {
    if (!hasOpenBeneath().load(std::memory_order_relaxed)) return std::nullopt;
    open_how how{};
    how.flags = kReadFlags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    long descriptor = -1;
    do {
        descriptor = ::syscall(SYS_openat2, folder, name.c_str(), &how, sizeof how);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor >= 0) return static_cast<int>(descriptor);
    if (errno == ENOSYS || errno == E2BIG) {
        hasOpenBeneath().store(false, std::memory_order_relaxed);
        return std::nullopt;
    }
    if (errno == EXDEV || errno == ELOOP || errno == EAGAIN || errno == EPERM) return std::nullopt;
    failure = lastError();
    return -1;
}
#else
std::optional<int> openBeneathBySystem(int /*folder*/, const std::string& /*name*/, std::error_code& /*failure*/) {
    return std::nullopt;
}
#endif

/// The folders in use by this thread, the innermost first.
thread_local FolderInUse* innermostFolderInUse = nullptr;

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

int openNativeBeneath(const std::string& folderPath, const std::string& name, std::error_code& failure) {
    const int inUse = FolderInUse::descriptorOf(folderPath);
    const Descriptor opened(inUse >= 0 ? -1 : ::open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    const int folder = inUse >= 0 ? inUse : opened.get();
    if (folder < 0) {
        failure = lastError();
        return -1;
    }
    if (const std::optional<int> file = openBeneathBySystem(folder, name.empty() ? "." : name, failure)) return *file;
    failure = {};
    return Walk(folder, failure).open(name);
}

}  // namespace

FolderInUse::FolderInUse(std::string_view path)
    : native_(withoutTrailingSlashes(nativePath(path))),
      descriptor_(::open(native_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)),
      outer_(innermostFolderInUse) {
    innermostFolderInUse = this;
}

FolderInUse::~FolderInUse() {
    innermostFolderInUse = outer_;
    if (descriptor_ >= 0) ::close(descriptor_);
}

int FolderInUse::descriptorOf(std::string_view nativeFolder) {
    for (const FolderInUse* folder = innermostFolderInUse; folder != nullptr; folder = folder->outer_) {
        if (folder->descriptor_ >= 0 && folder->native_ == nativeFolder) return folder->descriptor_;
    }
    return -1;
}

std::error_code linkLeadsOut() {
    static const BeneathCategory category;
    return {1, category};
}

int openForReading(std::string_view path, Reach reach, std::error_code& failure) {
    const std::string native = nativePath(path);
    if (reach == Reach::Anywhere) {
        const int descriptor = ::open(native.c_str(), kReadFlags);
        if (descriptor < 0) failure = lastError();
        return descriptor;
    }
    const std::size_t slash = native.rfind('/');
    if (slash == std::string::npos) return openNativeBeneath(".", native, failure);
    return openNativeBeneath(slash == 0 ? "/" : native.substr(0, slash), native.substr(slash + 1), failure);
}

int openBeneath(std::string_view folder, std::string_view name, std::error_code& failure) {
    return openNativeBeneath(std::string(folder), std::string(name), failure);
}

}  // namespace VandoralDataModel
