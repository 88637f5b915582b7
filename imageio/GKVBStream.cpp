/*
 * Scrambles bytes on their way through an inner stream, by absolute position and a repeating key.
 * read fetches first and transforms in place, while write transforms a copy and passes that on.
 * Both take the inner position before the transfer moves it, and both advance the one cached
 * square in positionTerm.
 */
#include "GKVBStream.h"

#include <cstring>
#include <vector>

const char* const kKVBKey = "Glimmerhaus-KVB-Schluessel-1";

GKVBStream::GKVBStream(GStream& inner, int access) : GKVBStream(inner, access, GString(kKVBKey))
{
}

GKVBStream::GKVBStream(GStream& inner, int access, const GString& key)
    : GStream(access), m_inner(inner), m_key(key)
{
}

uint32_t GKVBStream::positionTerm(uint32_t position)
{
    // The walk only goes up, so a step back restarts at 0, and a far seek costs one addition per
    // position passed.
    if (position < m_cachedPosition) {
        m_cachedPosition = 0;
        m_cachedTerm = 0;
    }
    // (c + 1)^2 = c^2 + 2c + 1, wrapping in 32 bits like the product itself.
    if (position > m_startOffset)
        while (m_cachedPosition < position) {
            m_cachedTerm += 2 * m_cachedPosition + 1;
            ++m_cachedPosition;
        }
    return m_cachedTerm;
}

void GKVBStream::transform(uint8_t* bytes, int n, uint32_t position)
{
    const uint32_t keyLength = uint32_t(m_key.length());
    const auto* key = reinterpret_cast<const uint8_t*>(m_key.c_str());
    for (int i = 0; i < n; ++i) {
        const uint32_t p = position + uint32_t(i);
        if (p < m_startOffset)
            continue;
        // At p = 300 the square is 90000; 90000 >> 8 = 351, whose low byte is 95.
        const uint8_t t = uint8_t(positionTerm(p) >> 8);
        bytes[i] = uint8_t(~(bytes[i] ^ key[p % keyLength]) ^ t);
    }
}

int GKVBStream::read(void* buffer, int n)
{
    const int32_t position = m_inner.tell();
    const int got = m_inner.read(buffer, n);
    // transform takes positions modulo the key length, so an empty key must leave here.
    if (got <= 0 || m_key.isEmpty() || position < 0)
        return got;
    transform(static_cast<uint8_t*>(buffer), got, uint32_t(position));
    return got;
}

int GKVBStream::write(const void* buffer, int n)
{
    const int32_t position = m_inner.tell();
    if (n <= 0 || m_key.isEmpty() || position < 0)
        return m_inner.write(buffer, n);
    std::vector<uint8_t> copy(static_cast<const uint8_t*>(buffer), static_cast<const uint8_t*>(buffer) + n);
    transform(copy.data(), n, uint32_t(position));
    return m_inner.write(copy.data(), n);
}
