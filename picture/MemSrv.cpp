/*
 * Hands out raw blocks, from the heap or as pages, and wraps them in chunks that return them to
 * the service they came from. The size goes with the block: it picks the way back and corrects the
 * byte count, so release needs the very value given to allocate. A chunk gets its new block before
 * the old one goes, in resize as in reading a record, so a failure leaves it unchanged.
 */
#include "MemSrv.h"

#include <cstring>
#include <new>

#include "GByteOrder.h"
#include "GStream.h"
#include "PlatMemory.h"

namespace {

MemSrv* g_current = nullptr;

// Stream transfers take an int; a block is moved in slices of this size.
constexpr int32_t kTransferSlice = 1 << 24;

}  // namespace

MemSrv& MemSrv::current()
{
    static MemSrv fallback;
    return g_current ? *g_current : fallback;
}

MemSrv* MemSrv::setCurrent(MemSrv* service)
{
    MemSrv* previous = g_current;
    g_current = service;
    return previous;
}

void* MemSrv::allocate(int32_t size, bool zeroFill)
{
    if (size < 0)
        return nullptr;
    // A size of exactly 1048576 still goes to the heap; 1048577 gets pages.
    void* block = uint32_t(size) > m_threshold ? plat::virtualAlloc(uint32_t(size)) : heapAlloc(size, zeroFill);
    if (!block)
        return nullptr;
    m_current += uint32_t(size);
    if (m_current > m_peak)
        m_peak = m_current;
    return block;
}

bool MemSrv::release(void* block, int32_t size)
{
    m_current -= uint32_t(size);
    return uint32_t(size) > m_threshold ? plat::virtualFree(block, uint32_t(size)) : heapFree(block);
}

void* MemSrv::heapAlloc(int32_t size, bool zeroFill)
{
    return size < 0 ? nullptr : plat::heapAlloc(uint32_t(size), zeroFill);
}

bool MemSrv::heapFree(void* block)
{
    return plat::heapFree(block);
}

MemChunk* MemSrv::newChunk(int32_t size, bool zeroFill)
{
    void* block = allocate(size, zeroFill);
    if (!block)
        return nullptr;
    MemChunk* chunk = plat::allocationFails() ? nullptr : new (std::nothrow) MemChunk(size, block, this);
    // Without a chunk nothing would own the block, so it goes back here and the count falls again.
    if (!chunk)
        release(block, size);
    return chunk;
}

void MemSrv::freeChunk(MemChunk& chunk)
{
    release(chunk.data(), chunk.size());
}

MemChunk::MemChunk(int32_t size, void* data, MemSrv* owner)
    : m_owner(owner), m_size(size), m_data(static_cast<uint8_t*>(data))
{
}

// The owner is called here, so it must outlive its chunks, even after setCurrent has put another
// service in place.
MemChunk::~MemChunk()
{
    if (m_data)
        m_owner->freeChunk(*this);
}

void MemChunk::adopt(void* data, int32_t size)
{
    // freeChunk reads the old pointer and size, so it must run before either member changes.
    if (m_data)
        m_owner->freeChunk(*this);
    m_data = static_cast<uint8_t*>(data);
    m_size = size;
}

bool MemChunk::resize(int32_t newSize)
{
    if (newSize == m_size)
        return true;
    // Both blocks count until adopt: going from 100 to 300 bytes, the count rises to 400, then
    // falls to 300.
    void* block = m_owner->allocate(newSize, false);
    if (!block)
        return false;
    adopt(block, newSize);
    return true;
}

MemChunk* MemChunk::clone() const
{
    MemChunk* copy = m_owner->newChunk(m_size, false);
    if (copy && m_size > 0)
        std::memcpy(copy->m_data, m_data, size_t(m_size));
    return copy;
}

bool MemChunk::write(GStream& stream) const
{
    const uint32_t n = uint32_t(m_size);
    uint8_t le[4];
    gbytes::putLE32(le, n);
    if (stream.write(le, 4) != 4)
        return false;
    // 40000000 bytes go out as two slices of 16777216 and one of 6445568.
    for (int32_t done = 0; done < m_size;) {
        const int32_t slice = m_size - done < kTransferSlice ? m_size - done : kTransferSlice;
        if (stream.write(m_data + done, slice) != slice)
            return false;
        done += slice;
    }
    return true;
}

bool MemChunk::read(GStream& stream)
{
    // A negative requirement switches the exact-length test off.
    return readRecord(stream, -1);
}

bool MemChunk::read(GStream& stream, int32_t requiredLength)
{
    return readRecord(stream, requiredLength);
}

bool MemChunk::readRecord(GStream& stream, int64_t requiredLength)
{
    uint8_t le[4];
    if (stream.read(le, 4) != 4)
        return false;
    const int32_t length =
        int32_t(gbytes::getLE32(le));
    // A length of 0 reads nothing and counts as a failed read; a negative one
    // is a count above what a chunk can hold.
    if (length <= 0 || (requiredLength >= 0 && length != requiredLength))
        return false;
    // A negative answer skips this test; the loop below then catches a stream that ends early.
    const int64_t left = stream.bytesLeft();
    if (left >= 0 && length > left)
        return false;
    // Read into a block of its own, so that a short record leaves the chunk
    // exactly as it was.
    uint8_t* block = static_cast<uint8_t*>(m_owner->allocate(length, false));
    if (!block)
        return false;
    for (int32_t done = 0; done < length;) {
        const int32_t slice = length - done < kTransferSlice ? length - done : kTransferSlice;
        const int got = stream.read(block + done, slice);
        if (got <= 0) {
            m_owner->release(block, length);
            return false;
        }
        // A read may bring less than the slice; the next one goes on from there.
        done += got;
    }
    adopt(block, length);
    return true;
}
