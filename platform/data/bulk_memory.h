#pragma once
// Storage of big tables. Their blocks are taken from regions mapped for
// them, on huge pages where the system offers them: a table read from a
// large answer takes fresh pages while the one it replaces is still alive,
// and huge pages make that first touch cheap. A region goes back to the
// system once its last block is freed, so a large answer leaves nothing
// resident behind. Small blocks come from the ordinary heap.
#include <cstddef>
#include <new>
#include <vector>

namespace BulkMemory {

// Blocks from this size on are taken from the regions.
constexpr size_t kMinBytes = size_t(64) << 10;
constexpr size_t kHugePage = size_t(2) << 20;

void *allocate(size_t bytes);
void deallocate(void *p, size_t bytes) noexcept;

// Bytes held in regions now (mapped, not necessarily resident): for tests.
size_t mappedBytes();

// Asks for huge pages on the whole huge pages in [p, p + bytes); a block
// within a page of a 2 MB boundary (an allocator's header before it, its
// rounding after it) reaches that boundary. Only a hint: where the system
// gives no huge pages nothing changes.
void hintHugePages(void *p, size_t bytes);

} // namespace BulkMemory

template <class T> struct BulkAllocator {
    using value_type = T;
    BulkAllocator() noexcept = default;
    template <class U> BulkAllocator(const BulkAllocator<U> &) noexcept {}
    T *allocate(size_t n)
    {
        if (n > size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T *>(BulkMemory::allocate(n * sizeof(T)));
    }
    void deallocate(T *p, size_t n) noexcept { BulkMemory::deallocate(p, n * sizeof(T)); }
    friend bool operator==(const BulkAllocator &, const BulkAllocator &) noexcept { return true; }
};

template <class T> using BulkVector = std::vector<T, BulkAllocator<T>>;
