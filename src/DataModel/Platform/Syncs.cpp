#include <DataModel/Platform/Syncs.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace VandoralDataModel {
namespace {

/// The files of one `syncFiles`, handed out to the threads that sync them.
class SharedSyncs {
public:
    explicit SharedSyncs(const std::vector<std::string>& paths) : paths_(paths) {
        // Reserved here, so that a helper thread never needs memory to give a file back.
        left_.reserve(paths.size());
    }

    /// Takes file after file until none is left. A file that cannot be opened for want of descriptors, or that meets
    /// any other trouble of this thread's own, is given back for `syncLeft`, and this thread takes no more: those
    /// still at work then share what the process has left.
    void syncSome() noexcept {
        for (std::size_t index = next_++; index < paths_.size(); index = next_++) {
            try {
                FileResult synced = syncFile(paths_[index]);
                if (synced) continue;
                const std::lock_guard guard(mutex_);
                if (isForWantOfDescriptors(synced.error)) {
                    left_.push_back(index);
                    return;
                }
                if (!failure_.error) failure_ = std::move(synced);
            } catch (const std::exception&) {
                const std::lock_guard guard(mutex_);
                left_.push_back(index);
                return;
            }
        }
    }

    /// Once every other thread is done: what they gave back or never took, one file after the other. The first
    /// failure of all, if any.
    FileResult syncLeft() {
        for (std::size_t index = next_++; index < paths_.size(); index = next_++) left_.push_back(index);
        for (const std::size_t index : left_) {
            if (FileResult synced = syncFile(paths_[index]); !synced && !failure_.error) failure_ = std::move(synced);
        }
        return std::move(failure_);
    }

private:
    // The reasons come from `lastError`. This asks nothing of their category, since a checker of dynamic types that
    // watches such a call may need a descriptor itself.
    static bool isForWantOfDescriptors(const std::error_code& error) {
        return &error.category() == &std::generic_category() && (error.value() == EMFILE || error.value() == ENFILE);
    }

    const std::vector<std::string>& paths_;
    std::atomic<std::size_t> next_ = 0;
    std::mutex mutex_;
    std::vector<std::size_t> left_;
    FileResult failure_;
};

}  // namespace

FileResult syncFiles(const std::vector<std::string>& paths) {
    // The disk takes many requests at once far faster than one after the other. But starting a thread costs about as
    // much as the wait for one small file, so a few files are synced from this thread alone: on ext4, threads saved
    // nothing for five files, about a sixth of the wait for six to eight, and a quarter or more from ten on; where a
    // sync costs next to nothing, as in memory, they only add to it.
    constexpr std::size_t kFewestForHelpers = 8;
    constexpr std::size_t kFilesPerThread = 4;
    constexpr std::size_t kMostThreads = 128;
    SharedSyncs syncs(paths);
    {
        const std::size_t threads = std::min((paths.size() + kFilesPerThread - 1) / kFilesPerThread, kMostThreads);
        const std::size_t helperCount = paths.size() >= kFewestForHelpers ? threads - 1 : 0;
        // Joined on the way out, however that is left.
        std::vector<std::jthread> helpers;
        // A process may be allowed no more threads, or lack the memory for them; then the syncs are shared among
        // those that did start, down to this one alone.
        try {
            helpers.reserve(helperCount);
            while (helpers.size() < helperCount) helpers.emplace_back([&syncs] { syncs.syncSome(); });
        } catch (const std::exception&) {
        }
        syncs.syncSome();
    }
    return syncs.syncLeft();
}

std::optional<std::uint64_t> unwrittenBytes() {
    std::FILE* file = std::fopen("/proc/meminfo", "re");
    if (file == nullptr) return std::nullopt;
    // Data waiting to be written, and data on its way to the disk, in kilobytes.
    std::uint64_t bytes = 0;
    int found = 0;
    char line[256];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        unsigned long long kilobytes = 0;
        if (std::sscanf(line, "Dirty: %llu kB", &kilobytes) == 1 ||
            std::sscanf(line, "Writeback: %llu kB", &kilobytes) == 1) {
            bytes += std::uint64_t{kilobytes} * 1024;
            ++found;
        }
    }
    std::fclose(file);
    if (found != 2) return std::nullopt;
    return bytes;
}

}  // namespace VandoralDataModel
