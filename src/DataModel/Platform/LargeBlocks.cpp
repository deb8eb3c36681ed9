#include <DataModel/Platform/LargeBlocks.h>

#include <sys/mman.h>

namespace VandoralDataModel {
namespace {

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

}  // namespace

std::pmr::memory_resource* largeBlocks() {
    static LargeBlocks resource;
    return &resource;
}

}  // namespace VandoralDataModel
