#include <DataModel/Platform/LargeBlocks.h>

#include <DataModel/Platform/Paths.h>

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <unistd.h>
#include <cstdio>

namespace VandoralDataModel {
namespace {

// Below this, asking the system what the process could still hold costs more than reading the file. A smaller one
// that cannot be had fails all the same, once its allocation does.
constexpr std::uint64_t kFileSizeWorthAsking = std::uint64_t{16} << 20;

constexpr std::size_t kHugePageSize = std::size_t{2} << 20;

// Clearing one huge page is quicker than faulting in an eighth of it as small ones.
bool isLarge(std::size_t size) { return size >= kHugePageSize / 8; }

std::size_t inWholePages(std::size_t size) { return (size + kHugePageSize - 1) / kHugePageSize * kHugePageSize; }

class LargeBlocks final : public std::pmr::memory_resource {
    static memory_resource& heap() { return *std::pmr::new_delete_resource(); }

    void* do_allocate(std::size_t size, std::size_t alignment) override {
        if (!isLarge(size)) return heap().allocate(size, alignment);
        void* block = heap().allocate(inWholePages(size), kHugePageSize);
        // Mere advice: the block is as good if the system declines.
        ::madvise(block, inWholePages(size), MADV_HUGEPAGE);
        return block;
    }

    void do_deallocate(void* block, std::size_t size, std::size_t alignment) override {
        if (!isLarge(size)) return heap().deallocate(block, size, alignment);
        heap().deallocate(block, inWholePages(size), kHugePageSize);
    }

    bool do_is_equal(const memory_resource& other) const noexcept override { return this == &other; }
};

/// What the process uses of its address space and of its data, in bytes, as far as the system tells.
struct Usage {
    std::uint64_t addressSpace = 0;
    std::uint64_t data = 0;
};

Usage usage() {
    Usage used;
    std::FILE* file = std::fopen("/proc/self/statm", "re");
    if (file == nullptr) return used;
    unsigned long long pages[6] = {};
    if (std::fscanf(file, "%llu %llu %llu %llu %llu %llu", &pages[0], &pages[1], &pages[2], &pages[3], &pages[4],
                    &pages[5]) == 6) {
        const auto pageSize = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
        // The first is the whole address space, the sixth the data and the stack.
        used = {pages[0] * pageSize, pages[5] * pageSize};
    }
    std::fclose(file);
    return used;
}

/// Whether `bytes` more than `used` stay within the process's limit of `resource`.
bool isWithinLimit(int resource, std::uint64_t used, std::uint64_t bytes) {
    rlimit limit{};
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
    return used <= limit.rlim_cur && bytes <= limit.rlim_cur - used;
}

}  // namespace

bool couldHoldMore(std::uint64_t bytes) {
    struct sysinfo system {};
    if (::sysinfo(&system) == 0) {
        const std::uint64_t memory = (std::uint64_t{system.totalram} + system.totalswap) * system.mem_unit;
        if (bytes > memory) return false;
    }
    const Usage used = usage();
    return isWithinLimit(RLIMIT_AS, used.addressSpace, bytes) && isWithinLimit(RLIMIT_DATA, used.data, bytes);
}

bool couldHoldWholeFile(std::uint64_t size) { return size < kFileSizeWorthAsking || couldHoldMore(size); }

bool couldHoldWholeFile(std::string_view path) {
    struct stat status {};
    if (::stat(nativePath(path).c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return true;
    return couldHoldWholeFile(static_cast<std::uint64_t>(status.st_size));
}

std::pmr::memory_resource* largeBlocks() {
    static LargeBlocks resource;
    return &resource;
}

}  // namespace VandoralDataModel
