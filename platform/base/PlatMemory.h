#pragma once
// Raw memory from the operating system: the process heap for small blocks and
// committed pages of their own for large ones. Linux overcommits, so a test
// that wants to see the "out of memory" paths switches on deliberate failure.

#include <cstddef>
#include <cstdint>

namespace plat {

// A heap block, zero-filled on request; null when none is available. A size
// of 0 still gives a distinct block.
void* heapAlloc(std::size_t size, bool zeroFill);
// Gives a block of heapAlloc back; true (the heap reports no failure).
bool heapFree(void* block);

// A private read-write mapping of whole pages, committed and zero-filled;
// null when none is available. From 2 MB on the block starts on a 2 MB
// boundary and asks for transparent huge pages where the kernel has them.
void* virtualAlloc(std::size_t size);
// Unmaps a block of virtualAlloc; size is the size it was asked for.
bool virtualFree(void* block, std::size_t size);
// Bytes currently mapped through virtualAlloc, for tests that check which
// route a block took.
std::size_t virtualBytesInUse();

// Deliberate failure: after `allowed` more successful allocations every
// further one fails (heap, pages and anything that asks allocationFails()).
// -1 switches it off, which is the default.
void setAllocationFailure(int64_t allowed);
// Consumes one allocation of the budget; true when this one is to fail.
// Allocators of our own that do not go through heapAlloc ask it too.
bool allocationFails();

// Sets a budget for the lifetime of the object, then switches failure off.
class ScopedAllocationFailure {
public:
    explicit ScopedAllocationFailure(int64_t allowed = 0) { setAllocationFailure(allowed); }
    ~ScopedAllocationFailure() { setAllocationFailure(-1); }
    ScopedAllocationFailure(const ScopedAllocationFailure&) = delete;
    ScopedAllocationFailure& operator=(const ScopedAllocationFailure&) = delete;
};

}  // namespace plat
