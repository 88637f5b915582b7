#include "PlatMemory.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

namespace plat {

namespace {

// Allocations left before failure starts; negative means never fail.
std::atomic<int64_t> g_allocationsLeft{-1};
std::atomic<std::size_t> g_virtualBytes{0};

constexpr std::size_t kHugePage = std::size_t(2) << 20;

// Whether the kernel gives transparent huge pages to a mapping that asks for
// them ("always" or "madvise"; not "never", nor a kernel without them).
bool hugePagesOnRequest()
{
    static const bool on = [] {
        std::FILE* file = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
        if (!file)
            return false;
        char line[128] = {};
        const bool read = std::fgets(line, sizeof line, file) != nullptr;
        std::fclose(file);
        return read && (std::strstr(line, "[always]") || std::strstr(line, "[madvise]"));
    }();
    return on;
}

// A mapping of `size` bytes that starts on a huge-page boundary and asks for
// huge pages: a turn or any other walk across the rows of a large picture
// then needs one address translation per 2 MB instead of one per 4 KB. The
// slack mapped for the alignment is unmapped at once, and the mapping ends
// where a plain one would, so its last, partial 2 MB stays in small pages and
// the block holds no more memory than before. Null when the system refuses.
void* mapHugeAligned(std::size_t size)
{
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    const std::size_t length = (size + page - 1) / page * page;
    if (length < size || length > SIZE_MAX - kHugePage)
        return nullptr;
    const std::size_t span = length + kHugePage;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~std::uintptr_t(kHugePage - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    if (start + span > aligned + length)
        munmap(reinterpret_cast<void*>(aligned + length), start + span - (aligned + length));
    void* block = reinterpret_cast<void*>(aligned);
    // A refusal leaves small pages, which are still a good block.
    madvise(block, length, MADV_HUGEPAGE);
    return block;
}

}  // namespace

void setAllocationFailure(int64_t allowed)
{
    g_allocationsLeft.store(allowed < 0 ? -1 : allowed);
}

bool allocationFails()
{
    int64_t left = g_allocationsLeft.load();
    while (left >= 0) {
        if (left == 0)
            return true;
        if (g_allocationsLeft.compare_exchange_weak(left, left - 1))
            return false;
    }
    return false;
}

void* heapAlloc(std::size_t size, bool zeroFill)
{
    if (allocationFails())
        return nullptr;
    // malloc(0) may answer null; a chunk of 0 bytes still needs a block.
    const std::size_t n = size ? size : 1;
    return zeroFill ? std::calloc(1, n) : std::malloc(n);
}

bool heapFree(void* block)
{
    std::free(block);
    return true;
}

void* virtualAlloc(std::size_t size)
{
    if (size == 0 || allocationFails())
        return nullptr;
    void* block = size >= kHugePage && hugePagesOnRequest() ? mapHugeAligned(size) : nullptr;
    if (!block) {
        block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED)
            return nullptr;
    }
    g_virtualBytes += size;
    return block;
}

bool virtualFree(void* block, std::size_t size)
{
    if (!block || munmap(block, size) != 0)
        return false;
    g_virtualBytes -= size;
    return true;
}

std::size_t virtualBytesInUse()
{
    return g_virtualBytes.load();
}

}  // namespace plat
