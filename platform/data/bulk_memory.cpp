#include "bulk_memory.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

// A region's blocks are cut one after the other and never reused: a big
// table's columns are made together and die together, and the region is
// unmapped when the last of them goes. Freed blocks give their whole pages
// back at once, so a block kept alive does not hold the rest resident.
struct Region {
    char *base = nullptr;
    size_t size = 0;
    size_t used = 0;
    size_t live = 0;
};

constexpr size_t kRegionBytes = size_t(32) << 20;
#ifdef __linux__
// MADV_COLLAPSE, not yet named by this C library; older kernels refuse it
constexpr int kCollapse = 25;
#endif
constexpr size_t kPage = 4096;
constexpr size_t kAlign = 64;

struct Regions {
    std::mutex mutex;
    std::vector<Region> list;
    char *current = nullptr; // base of the region blocks are cut from
};

Regions &regions()
{
    // never destroyed: tables may be freed during static destruction
    static Regions *r = new Regions;
    return *r;
}

char *mapRegion(size_t size)
{
#ifdef __linux__
    // a length of whole huge pages: the kernel then places it on a huge page boundary
    void *p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    BulkMemory::hintHugePages(p, size);
    return static_cast<char *>(p);
#else
    return static_cast<char *>(std::malloc(size));
#endif
}

void unmapRegion(const Region &r)
{
#ifdef __linux__
    munmap(r.base, r.size);
#else
    std::free(r.base);
#endif
}

void releasePages(char *p, size_t bytes)
{
#ifdef __linux__
    const uintptr_t begin = (uintptr_t(p) + kPage - 1) & ~(kPage - 1);
    const uintptr_t end = (uintptr_t(p) + bytes) & ~(kPage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_DONTNEED);
#else
    (void)p;
    (void)bytes;
#endif
}

} // namespace

namespace BulkMemory {

void *allocate(size_t bytes)
{
    if (bytes < kMinBytes)
        return ::operator new(bytes);
    const size_t need = (bytes + kAlign - 1) & ~(kAlign - 1);
    Regions &rs = regions();
    const std::lock_guard<std::mutex> lock(rs.mutex);
    auto cur = std::find_if(rs.list.begin(), rs.list.end(), [&](const Region &r) { return r.base == rs.current; });
    if (cur == rs.list.end() || cur->size - cur->used < need) {
        // a block of half a region or more gets a region of its own
        const bool own = need > kRegionBytes / 2;
        const size_t size = own ? (need + kHugePage - 1) & ~(kHugePage - 1) : kRegionBytes;
        Region r;
        r.base = mapRegion(size);
        if (!r.base)
            throw std::bad_alloc();
        r.size = size;
        rs.list.push_back(r);
        cur = rs.list.end() - 1;
        if (!own)
            rs.current = r.base;
    }
    char *p = cur->base + cur->used;
    cur->used += need;
    cur->live += need;
    return p;
}

void deallocate(void *p, size_t bytes) noexcept
{
    if (!p)
        return;
    if (bytes < kMinBytes) {
        ::operator delete(p);
        return;
    }
    const size_t need = (bytes + kAlign - 1) & ~(kAlign - 1);
    char *c = static_cast<char *>(p);
    Regions &rs = regions();
    const std::lock_guard<std::mutex> lock(rs.mutex);
    const auto r =
        std::find_if(rs.list.begin(), rs.list.end(), [&](const Region &x) { return c >= x.base && c < x.base + x.size; });
    if (r == rs.list.end())
        std::abort(); // not a block of ours: the heap is broken
    r->live -= need;
    if (r->live == 0) {
        if (rs.current == r->base)
            rs.current = nullptr;
        unmapRegion(*r);
        rs.list.erase(r);
        return;
    }
    releasePages(c, need);
}

size_t mappedBytes()
{
    Regions &rs = regions();
    const std::lock_guard<std::mutex> lock(rs.mutex);
    size_t n = 0;
    for (const Region &r : rs.list)
        n += r.size;
    return n;
}

void hintHugePages(void *p, size_t bytes)
{
#ifdef __linux__
    // an allocator's header before a block and its rounding after it are
    // less than a page: a block within a page of a boundary reaches it
    const uintptr_t a = uintptr_t(p);
    uintptr_t begin = a & ~(kHugePage - 1);
    if (a - begin > kPage)
        begin += kHugePage;
    const uintptr_t end = (a + bytes + kPage) & ~(kHugePage - 1);
    if (end <= begin)
        return;
    madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
    // the header written before the block made its first huge page small
    // pages, each touched on its own: made whole again here
    if (a != begin && a - begin <= kPage)
        madvise(reinterpret_cast<void *>(begin), kHugePage, kCollapse);
#else
    (void)p;
    (void)bytes;
#endif
}

} // namespace BulkMemory
