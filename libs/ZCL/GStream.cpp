/*
 * Builds single-byte access and formatted output on a stream's read and write, and implements the
 * stream over a memory block. Reads and writes there share one position, and clip cuts each
 * transfer so that it stays within 0 to m_size. A move that lands on the end also sets the end
 * flag.
 */
#include "GStream.h"

#include <cstdarg>
#include <cstring>

#include "GString.h"

int GStream::getChar()
{
    unsigned char c = 0;
    // A byte 0xFF comes back as 255, so it differs from the -1 for no byte.
    return read(&c, 1) == 1 ? c : -1;
}

int GStream::putChar(int value)
{
    unsigned char c = static_cast<unsigned char>(value);
    return write(&c, 1) == 1 ? value : -1;
}

int GStream::printf(const char* format, ...)
{
    GString text;
    va_list args;
    va_start(args, format);
    text.vformat(format, args);
    va_end(args);
    return write(text.data(), text.length());
}

GMemStream::GMemStream(void* block, int size, int access)
    : GStream(access), m_block(static_cast<uint8_t*>(block)), m_size(size < 0 ? 0 : size)
{
}

bool GMemStream::seek(int32_t offset, int origin)
{
    int64_t target = offset;
    if (origin == OriginCurrent)
        target += m_pos;
    else if (origin == OriginEnd)
        target += m_size;
    // The end is a valid target: in a 10-byte block position 10 is accepted, while 11 fails and
    // moves nothing.
    if (target < 0 || target > m_size)
        return false;
    m_pos = static_cast<int32_t>(target);
    if (m_pos == m_size)
        m_eof = true;
    return true;
}

int GMemStream::clip(int n) const
{
    if (n <= 0)
        return 0;
    int left = m_size - m_pos;
    return n < left ? n : left;
}

int GMemStream::read(void* buffer, int n)
{
    int count = clip(n);
    if (count > 0)
        std::memcpy(buffer, m_block + m_pos, static_cast<size_t>(count));
    m_pos += count;
    if (m_pos == m_size)
        m_eof = true;
    return count;
}

int GMemStream::write(const void* buffer, int n)
{
    int count = clip(n);
    if (count > 0)
        std::memcpy(m_block + m_pos, buffer, static_cast<size_t>(count));
    m_pos += count;
    if (m_pos == m_size)
        m_eof = true;
    return count;
}
