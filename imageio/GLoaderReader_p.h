#pragma once
// A read-ahead over a GStream for loaders that decode byte by byte
// (run-length data) or row by row: the file stream makes one system call per
// read, so the pixel data are fetched in blocks. The stream's position runs
// ahead of what was consumed; a loader that seeks afterwards seeks the
// stream itself, from positions it took before reading through this.

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "GStream.h"
#include "PlatMemory.h"

namespace gloader {

class BufferedReader {
public:
    explicit BufferedReader(GStream& stream) : m_stream(stream) {}
    BufferedReader(const BufferedReader&) = delete;
    BufferedReader& operator=(const BufferedReader&) = delete;

    // The next byte, or -1 at the end of the data.
    int getByte()
    {
        if (m_pos == m_end && !refill())
            return -1;
        return m_buffer[m_pos++];
    }

    // Up to n bytes into target; the count delivered (less only at the end).
    int64_t read(uint8_t* target, int64_t n)
    {
        int64_t done = 0;
        while (done < n) {
            if (m_pos == m_end && !refill())
                break;
            const int64_t take = n - done < m_end - m_pos ? n - done : m_end - m_pos;
            std::memcpy(target + done, m_buffer + m_pos, std::size_t(take));
            m_pos += int(take);
            done += take;
        }
        return done;
    }

private:
    bool refill()
    {
        if (m_ended)
            return false;
        const int got = m_stream.read(m_buffer, kSize);
        m_pos = 0;
        m_end = got > 0 ? got : 0;
        if (got < kSize)
            m_ended = true;  // nothing is asked of a stream once it came up short
        return m_end > 0;
    }

    static constexpr int kSize = 16384;
    GStream& m_stream;
    uint8_t m_buffer[kSize];
    int m_pos = 0;
    int m_end = 0;
    bool m_ended = false;
};

// A zero-filled buffer of size bytes for a loader's rows; false when the
// memory cannot be had (the loader answers 12), including the deliberate
// failures that tests switch on.
inline bool allocateBuffer(std::vector<uint8_t>& buffer, int64_t size)
{
    if (plat::allocationFails())
        return false;
    try {
        buffer.assign(std::size_t(size), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace gloader
