#pragma once
// Field transfers of the geometry records. Each field is its own transfer and
// every transfer is attempted even after one fell short; a field is stored
// only when all of its bytes arrived. The result says whether all were whole.

#include <cstdint>
#include <cstring>

#include "GByteOrder.h"
#include "GStream.h"

namespace grecord {

enum class Order { Big, Little };

inline bool readInt32s(GStream& stream, int32_t* values, int count, Order order)
{
    bool whole = true;
    for (int i = 0; i < count; ++i) {
        uint8_t b[4];
        if (stream.read(b, 4) != 4) {
            whole = false;
            continue;
        }
        const uint32_t v = order == Order::Big ? gbytes::getBE32(b) : gbytes::getLE32(b);
        values[i] = static_cast<int32_t>(v);
    }
    return whole;
}

inline bool writeInt32s(GStream& stream, const int32_t* values, int count, Order order)
{
    bool whole = true;
    for (int i = 0; i < count; ++i) {
        const uint32_t v = static_cast<uint32_t>(values[i]);
        uint8_t b[4];
        if (order == Order::Big)
            gbytes::putBE32(b, v);
        else
            gbytes::putLE32(b, v);
        if (stream.write(b, 4) != 4)
            whole = false;
    }
    return whole;
}

// IEEE doubles, little-endian byte order.
inline bool readDoubles(GStream& stream, double* values, int count)
{
    bool whole = true;
    for (int i = 0; i < count; ++i) {
        uint8_t b[8];
        if (stream.read(b, 8) != 8) {
            whole = false;
            continue;
        }
        uint64_t bits = 0;
        for (int k = 7; k >= 0; --k)
            bits = bits << 8 | b[k];
        std::memcpy(&values[i], &bits, 8);
    }
    return whole;
}

inline bool writeDoubles(GStream& stream, const double* values, int count)
{
    bool whole = true;
    for (int i = 0; i < count; ++i) {
        uint64_t bits = 0;
        std::memcpy(&bits, &values[i], 8);
        uint8_t b[8];
        for (int k = 0; k < 8; ++k)
            b[k] = static_cast<uint8_t>(bits >> (8 * k));
        if (stream.write(b, 8) != 8)
            whole = false;
    }
    return whole;
}

}  // namespace grecord
