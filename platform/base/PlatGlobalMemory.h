#pragma once
// Global memory blocks: movable blocks that know their size, the carrier of
// clipboard and drag-and-drop data and of a few scratch tables. A handle is a
// small integer that is never reused within the process, so a stale handle is
// refused instead of reaching another block. Safe from any thread.

#include <cstddef>
#include <cstdint>

#include "PlatWinTypes.h"

using HGLOBAL = uint32_t;
using SIZE_T = std::size_t;

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;

// A new block of the size (0 allowed), zero-filled with GMEM_ZEROINIT; 0 when
// memory runs out. Fixed and movable blocks behave alike here: the address
// that GlobalLock answers stays the same for the block's life.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// 0 on success; the handle itself when it names no block.
HGLOBAL GlobalFree(HGLOBAL block);
// The size given to GlobalAlloc; 0 for a handle that names no block.
SIZE_T GlobalSize(HGLOBAL block);
// The first byte, counting one lock; null for a handle that names no block.
void* GlobalLock(HGLOBAL block);
// Takes one lock back; TRUE while the block is still locked.
BOOL GlobalUnlock(HGLOBAL block);

namespace plat {

// Number of blocks allocated and not yet freed (for tests that check leaks).
std::size_t globalMemoryBlockCount();

// While an object lives, every GlobalAlloc fails, so that the out-of-memory
// paths of the callers can be tested (Linux overcommits). GlobalAlloc also
// counts against the budget of setAllocationFailure (PlatMemory.h).
class ScopedGlobalAllocFailure {
public:
    ScopedGlobalAllocFailure();
    ~ScopedGlobalAllocFailure();
    ScopedGlobalAllocFailure(const ScopedGlobalAllocFailure&) = delete;
    ScopedGlobalAllocFailure& operator=(const ScopedGlobalAllocFailure&) = delete;
};

}  // namespace plat
