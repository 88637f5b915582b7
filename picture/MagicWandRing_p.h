#pragma once
// The magic wand's queue of points still to scan.

#include <algorithm>
#include <cstdint>
#include <cstring>

struct WandQueueEntry {
    int32_t x;
    int32_t y;
};

// A stretch of a row still to scan: columns from .. to - 1 of row y.
struct WandRunEntry {
    int32_t y;
    int32_t from;
    int32_t to;
};

// First in, first out, as a ring inside the queue's block: it starts small
// and doubles in place when full, so a fill whose front is a few rows long
// keeps its queue in cache and leaves most of the block's pages untouched.
// The block holds every entry a fill can queue, so the ring never outgrows it.
template <typename Entry>
class WandRingOf {
public:
    static constexpr int64_t kFirstSize = 16384;

    // The block holds capacity entries, of which the ring first uses firstSize.
    WandRingOf(Entry* block, int64_t capacity, int64_t firstSize = kFirstSize)
        : m_block(block), m_capacity(capacity), m_size(std::max<int64_t>(std::min(capacity, firstSize), 1))
    {
    }

    bool empty() const { return m_count == 0; }

    void push(const Entry& entry)
    {
        if (m_count == m_size)
            grow();
        m_block[m_tail] = entry;
        if (++m_tail == m_size)
            m_tail = 0;
        ++m_count;
    }

    Entry pop()
    {
        const Entry entry = m_block[m_head];
        if (++m_head == m_size)
            m_head = 0;
        --m_count;
        return entry;
    }

private:
    // Full, so the tail has met the head: the entries from the head to the
    // old end move up to the new end, those before the head stay.
    void grow()
    {
        const int64_t size = std::min(m_size * 2, m_capacity);
        const int64_t moved = m_size - m_head;
        if (m_head == 0) {
            m_tail = m_size;
        } else {
            std::memmove(m_block + (size - moved), m_block + m_head, std::size_t(moved) * sizeof(Entry));
            m_head = size - moved;
        }
        m_size = size;
    }

    Entry* m_block;
    int64_t m_capacity;
    int64_t m_size;
    int64_t m_head = 0;
    int64_t m_tail = 0;
    int64_t m_count = 0;
};

using WandRing = WandRingOf<WandQueueEntry>;
