/*
 * Hands out numbered memory blocks from one process-wide table guarded by a mutex. GlobalAlloc
 * obtains and fills the bytes before taking the lock, then enters them under a fresh handle; the
 * other calls look the handle up under the same lock. A block's bytes have their own allocation,
 * so growth of the table does not move them and a locked address holds until GlobalFree.
 */
#include "PlatGlobalMemory.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

#include "PlatMemory.h"

namespace {

struct Block {
    std::unique_ptr<unsigned char[]> bytes;
    SIZE_T size = 0;
    unsigned locks = 0;
};

struct Table {
    std::mutex mutex;
    std::unordered_map<HGLOBAL, Block> blocks;
    HGLOBAL lastHandle = 0;
};

Table& table()
{
    static Table t;
    return t;
}

// A count, not a flag, so scopes can nest: allocation fails on every thread until the last one
// ends.
std::atomic<int> g_failingScopes{0};

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes)
{
    // Either switch makes it fail: this one for global memory alone, or the
    // budget that every allocator of ours counts down.
    if (g_failingScopes.load() > 0 || plat::allocationFails())
        return 0;
    Block block;
    // A zero-sized block still has an address to lock.
    block.bytes.reset(new (std::nothrow) unsigned char[bytes ? bytes : 1]);
    if (!block.bytes)
        return 0;
    block.size = bytes;
    if (flags & GMEM_ZEROINIT)
        std::memset(block.bytes.get(), 0, bytes);

    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    // Keeps some handle values free, so the search below must end.
    if (t.blocks.size() >= 0xFFFFFFF0u)
        return 0;
    // Handles count up and skip 0 and any still in use after a wrap-around.
    do {
        ++t.lastHandle;
    } while (t.lastHandle == 0 || t.blocks.count(t.lastHandle));
    try {
        t.blocks.emplace(t.lastHandle, std::move(block));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return t.lastHandle;
}

HGLOBAL GlobalFree(HGLOBAL handle)
{
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    // Erasing the entry releases the bytes, whatever the lock count.
    return t.blocks.erase(handle) ? 0 : handle;
}

SIZE_T GlobalSize(HGLOBAL handle)
{
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.blocks.find(handle);
    return it == t.blocks.end() ? 0 : it->second.size;
}

void* GlobalLock(HGLOBAL handle)
{
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.blocks.find(handle);
    if (it == t.blocks.end())
        return nullptr;
    ++it->second.locks;
    return it->second.bytes.get();
}

BOOL GlobalUnlock(HGLOBAL handle)
{
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.blocks.find(handle);
    if (it == t.blocks.end() || it->second.locks == 0)
        return FALSE;
    // With two locks the first call answers TRUE and the second FALSE, so FALSE is also the answer
    // to a successful last unlock.
    return --it->second.locks > 0 ? TRUE : FALSE;
}

namespace plat {

std::size_t globalMemoryBlockCount()
{
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    return t.blocks.size();
}

ScopedGlobalAllocFailure::ScopedGlobalAllocFailure()
{
    ++g_failingScopes;
}

ScopedGlobalAllocFailure::~ScopedGlobalAllocFailure()
{
    --g_failingScopes;
}

}  // namespace plat
