#include "GSeededNoise.h"

#include <cstdlib>

GSeededNoise::GSeededNoise(int seed) : m_seed(seed)
{
    if (m_seed == 0)
        m_seed = std::rand() % 2147483647;
}

unsigned int GSeededNoise::value(unsigned int range, int position) const
{
    // Every product wraps at 32 bits on purpose, so all of it is unsigned;
    // only the division by 13 is signed (truncating toward zero).
    const uint32_t s = static_cast<uint32_t>(m_seed);
    const uint32_t p = static_cast<uint32_t>(position);
    uint32_t t = static_cast<uint32_t>(static_cast<int32_t>(15u * p - 1u) / 13);
    t += p >> 1;
    t ^= 0x94D374B5u;
    const uint32_t h = (t * s - s + ~p * ~s) ^ s;
    const uint32_t v = (h * s + ~h * ~s) ^ s;
    return range == 0 ? 0 : v % range;
}
