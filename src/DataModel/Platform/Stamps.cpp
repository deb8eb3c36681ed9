#include <DataModel/Platform/Stamps.h>

#include <DataModel/Platform/FileInternals.h>
#include <DataModel/Platform/FolderLock.h>
#include <DataModel/Platform/Paths.h>
#include <DataModel/Platform/Text.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <algorithm>
#include <atomic>
#include <exception>
#include <numeric>
#include <thread>
#include <utility>

namespace VandoralDataModel {
namespace {

/// Spreads the bits of `value` over all 64.
std::uint64_t mixed(std::uint64_t value) {
    value ^= value >> 33U;
    value *= 0xff51afd7ed558ccdULL;
    value ^= value >> 33U;
    value *= 0xc4ceb9fe1a85ec53ULL;
    return value ^ (value >> 33U);
}

}  // namespace

std::optional<FileStamp> stampOf(std::string_view path) {
    struct stat status {};
    if (::stat(nativePath(path).c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return stampFrom(status);
}

std::optional<std::uint64_t> folderNumberOf(std::string_view path) {
    struct stat status {};
    if (::stat(nativePath(path).c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(status.st_ino);
}

bool mayBeProjectEntry(std::string_view name) {
    const auto endsWith = [&](std::string_view ending) {
        return name.size() >= ending.size() && equalsIgnoringCase(name.substr(name.size() - ending.size()), ending);
    };
    if (endsWith(".json")) return true;
    // No id holds a dot, so that the stem of an object's data file is all before the first one.
    if (const std::size_t dot = name.find('.'); dot != 0 && dot != std::string_view::npos) {
        const std::string_view after = name.substr(dot + 1);
        constexpr std::string_view kData = "file";
        if (after.size() >= kData.size() && equalsIgnoringCase(after.substr(0, kData.size()), kData) &&
            (after.size() == kData.size() || after[kData.size()] == '.')) {
            return true;
        }
    }
    // The staged files, the journal and the folder that a host writes into all have such a name.
    constexpr std::string_view kOwn = ".vandoral-";
    for (std::size_t dot = name.find('.'); dot != std::string_view::npos; dot = name.find('.', dot + 1)) {
        if (equalsIgnoringCase(name.substr(dot, kOwn.size()), kOwn)) return name != OpenFolder::kQueueFileName;
    }
    return false;
}

namespace {

/// What an entry adds to its folder's stamp. A file system may give the number of a removed file to the next new one,
/// but the new one's time of status change, which its creation and every rename set, is later; so are its times and
/// size, if it was written in place.
std::uint64_t markOf(std::string_view name, const struct stat& status) {
    const FileStamp stamp = stampFrom(status);
    const std::uint64_t change = mixed(static_cast<std::uint64_t>(stamp.changedNanoseconds)) ^
                                 mixed(static_cast<std::uint64_t>(stamp.modifiedNanoseconds) ^ mixed(stamp.size));
    return mixed(std::hash<std::string_view>{}(name) ^ mixed(stamp.inode ^ mixed(change)));
}

// Each thread that helps to look at the entries of a large folder takes this many at least, so that it pays for its
// start many times over.
constexpr std::size_t kEntriesPerHelper = 2048;
constexpr std::size_t kMostHelpers = 3;
constexpr std::size_t kEntriesAtATime = 64;

/// The names of the folder's entries, those that do not count too if `keepsOthers`, and the mark of each, all in the
/// order of the listing. False if the folder cannot be listed.
bool listWithMarks(std::string_view folder, bool keepsOthers, std::vector<std::string>& names,
                   std::vector<std::uint64_t>& marks) {
    DIR* listing = ::opendir(nativePath(folder).c_str());
    if (listing == nullptr) return false;
    std::vector<std::size_t> counted;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        // The times of the folder itself, and of the one above, change with whatever comes and goes there.
        if (name == "." || name == "..") continue;
        const bool counts = mayBeProjectEntry(name);
        if (!counts && !keepsOthers) continue;
        if (counts) counted.push_back(names.size());
        names.emplace_back(name);
    }
    marks.assign(names.size(), 0);
    const int descriptor = ::dirfd(listing);
    std::atomic<std::size_t> next = 0;
    const auto markSome = [&]() noexcept {
        for (std::size_t first = next.fetch_add(kEntriesAtATime); first < counted.size();
             first = next.fetch_add(kEntriesAtATime)) {
            for (std::size_t i = first; i < std::min(first + kEntriesAtATime, counted.size()); ++i) {
                const std::string& name = names[counted[i]];
                struct stat status {};
                // One that went since the listing is no more there than one that was never listed.
                if (::fstatat(descriptor, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
                    marks[counted[i]] = markOf(name, status);
                }
            }
        }
    };
    // A folder of many documents is looked at by a few threads at once, as far as they can be started.
    std::vector<std::thread> helpers;
    for (std::size_t wanted = std::min(kMostHelpers, counted.size() / kEntriesPerHelper); helpers.size() < wanted;) {
        try {
            helpers.emplace_back(markSome);
        } catch (const std::exception&) {
            break;
        }
    }
    markSome();
    for (std::thread& helper : helpers) helper.join();
    ::closedir(listing);
    return true;
}

}  // namespace

std::optional<std::uint64_t> entriesStampOf(std::string_view folder) {
    std::vector<std::string> names;
    std::vector<std::uint64_t> marks;
    if (!listWithMarks(folder, /*keepsOthers=*/false, names, marks)) return std::nullopt;
    // A sum does not depend on the order of the listing.
    return std::accumulate(marks.begin(), marks.end(), std::uint64_t{0});
}

FolderEntries listFolderEntries(std::string_view folder) {
    std::vector<std::string> names;
    std::vector<std::uint64_t> marks;
    const bool isListed = listWithMarks(folder, /*keepsOthers=*/true, names, marks);
    std::vector<std::size_t> order(names.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return names[a] < names[b]; });
    FolderEntries entries;
    entries.names.reserve(names.size());
    entries.marks.reserve(names.size());
    for (const std::size_t index : order) {
        entries.names.push_back(std::move(names[index]));
        entries.marks.push_back(marks[index]);
    }
    if (isListed) entries.stamp = std::accumulate(entries.marks.begin(), entries.marks.end(), std::uint64_t{0});
    return entries;
}

std::uint64_t entryMarkOf(std::string_view folder, std::string_view name) {
    struct stat status {};
    if (!mayBeProjectEntry(name)) return 0;
    if (::fstatat(AT_FDCWD, nativePath(joinPath(folder, name)).c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return 0;
    return markOf(name, status);
}

}  // namespace VandoralDataModel
