#include "PlatMemory.h"

#include <atomic>
#include <cstdlib>

#include <sys/mman.h>

namespace plat {

namespace {

// Allocations left before failure starts; negative means never fail.
std::atomic<int64_t> g_allocationsLeft{-1};
std::atomic<std::size_t> g_virtualBytes{0};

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
    void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        return nullptr;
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
