#pragma once
// A cache of fixed-size records handed out from slabs that grow by doubling:
// the first slab holds 2 records, the next 4, then 8 ... Records go back to a
// free list and are reused; slabs are only freed with the cache, so taking and
// giving back a record never reaches the heap once the cache has grown.
//
// T needs two members the cache keeps for it: `T* next` (the free-list link
// while the record is free; the user may use it for anything while it is
// taken) and `uint32_t index`, the record's number in the cache, set once
// when its slab is made. Records are numbered in slab order, so a number
// stands for a record in 4 bytes where a pointer takes 8, and at() finds the
// record again in constant time: slab k holds the numbers 2^(k+1) - 2 up to
// 2^(k+2) - 3.

#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "GException.h"

template <typename T>
class GSlabCache {
public:
    using MemPtrVector = std::vector<T*>;

    GSlabCache() = default;
    GSlabCache(const GSlabCache&) = delete;
    GSlabCache& operator=(const GSlabCache&) = delete;
    ~GSlabCache()
    {
        for (T* slab : m_slabs)
            std::free(slab);
    }

    // A record from the free list; when it is empty, first a new slab of
    // nextSlab records (threaded into the free list in address order).
    // Throws GExNoMemory when the slab cannot be had.
    T* alloc()
    {
        if (!m_freeList)
            grow();
        T* record = m_freeList;
        m_freeList = record->next;
        --m_free;
        return record;
    }

    // Back on the free list.
    void release(T* record)
    {
        record->next = m_freeList;
        m_freeList = record;
        ++m_free;
    }

    // The record numbered index (below total()).
    T* at(uint32_t index) const
    {
        const uint32_t n = index + 2;
        const int k = 30 - __builtin_clz(n);  // floor(log2(n)) - 1
        return m_slabs[size_t(k)] + (n - (2u << k));
    }

    int32_t total() const { return m_total; }
    int32_t freeCount() const { return m_free; }
    int32_t nextSlab() const { return m_nextSlab; }
    size_t slabCount() const { return m_slabs.size(); }

private:
    void grow()
    {
        // Numbers must stay below 2^32; in practice memory runs out long before.
        if (m_nextSlab > (int32_t(1) << 30))
            throw GExNoMemory();
        const size_t count = size_t(m_nextSlab);
        T* slab = static_cast<T*>(std::malloc(count * sizeof(T)));
        if (!slab)
            throw GExNoMemory();
        try {
            m_slabs.push_back(slab);
        } catch (const std::bad_alloc&) {
            std::free(slab);
            throw GExNoMemory();
        }
        const uint32_t first = uint32_t(m_total);
        for (size_t i = 0; i < count; ++i) {
            T* record = new (slab + i) T();
            record->index = first + uint32_t(i);
            record->next = i + 1 < count ? slab + i + 1 : m_freeList;
        }
        m_freeList = slab;
        m_total += m_nextSlab;
        m_free += m_nextSlab;
        m_nextSlab *= 2;
    }

    int32_t m_total = 0;     // records ever made
    int32_t m_free = 0;      // records on the free list
    int32_t m_nextSlab = 2;  // records in the next slab
    T* m_freeList = nullptr;
    MemPtrVector m_slabs;
};
