#include "PixMap.h"

#include <climits>

#include "GException.h"
#include "GByteOrder.h"
#include "GStream.h"

int64_t PixMap::storageSize(const GSize& size, int bitsPerPixel)
{
    if (size.width < 0 || size.height < 0 || bitsPerPixel < 0)
        return -1;
    // Below 2^62; refused before the bits could carry it past 64 bits.
    const int64_t pixels = int64_t(size.width) * size.height;
    if (pixels > int64_t(INT32_MAX) * 8)
        return -1;
    const int64_t bytes = (pixels * bitsPerPixel) >> 3;
    return bytes > INT32_MAX ? -1 : bytes;
}

PixMap::PixMap(const PixMap& other) : BasePixMap(other), m_storage(other.m_storage->clone())
{
    if (!m_storage)
        throw GExNoMemory();
}

void PixMap::allocateStorage()
{
    const int64_t n = byteCount();
    if (n >= 0)
        m_storage.reset(MemSrv::current().newChunk(int32_t(n), false));
    if (!m_storage)
        throw GExNoMemory();
}

bool PixMap::setSize(const GSize& size)
{
    if (size == m_size)
        return true;
    const int64_t n = byteCountFor(size);
    if (n < 0 || !m_storage->resize(int32_t(n)))
        return false;
    m_size = size;
    return true;
}

bool PixMap::write(GStream& stream) const
{
    if (!m_size.writeBE(stream) || !stream.good())
        return false;
    const uint16_t format = uint16_t(m_format);
    uint8_t le[2];
    gbytes::putLE16(le, uint16_t(format));
    return stream.write(le, 2) == 2 && m_storage->write(stream);
}

bool PixMap::read(GStream& stream)
{
    GSize size;
    uint8_t le[2];
    if (!size.readBE(stream) || stream.read(le, 2) != 2)
        return false;
    // A map keeps the format it was made with: its class decides how its
    // bytes are read, so a record of another format does not fit it.
    const PixelFormat format = PixelFormat(gbytes::getLE16(le));
    if (format != m_format)
        return false;
    const int64_t n = byteCountFor(size);
    if (n < 0 || !m_storage->read(stream, int32_t(n)))
        return false;
    m_size = size;
    return true;
}
