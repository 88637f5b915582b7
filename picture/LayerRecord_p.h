#pragma once
// Helpers shared by the layer and picture code: the single fields of their
// records (bytes, and 32-bit integers in little-endian order), and the rule
// for owned pointers that a setter replaces.

#include <cstdint>
#include <memory>

#include "GByteOrder.h"
#include "GStream.h"
#include "PixMapARGB32.h"

namespace layerrecord {

inline bool writeByte(GStream& stream, uint8_t v)
{
    return stream.write(&v, 1) == 1;
}

inline bool readByte(GStream& stream, uint8_t& v)
{
    return stream.read(&v, 1) == 1;
}

inline bool writeLE32(GStream& stream, uint32_t v)
{
    uint8_t b[4];
    gbytes::putLE32(b, v);
    return stream.write(b, 4) == 4;
}

inline bool readLE32(GStream& stream, uint32_t& v)
{
    uint8_t b[4];
    if (stream.read(b, 4) != 4)
        return false;
    v = gbytes::getLE32(b);
    return true;
}

// The deformation base that follows a flag byte of 1 (a pixel-map record);
// none for any other flag. False when the record does not read.
inline bool readBase(GStream& stream, uint8_t hasBase, std::unique_ptr<PixMapARGB32>& base)
{
    base.reset();
    if (hasBase != 1)
        return true;
    base.reset(new PixMapARGB32(GSize(1, 1)));
    return base->read(stream);
}

// The slot takes value (or none); the object it held is deleted unless it is
// the same one.
template <typename T>
void replaceOwned(T*& slot, T* value)
{
    if (value != slot)
        delete slot;
    slot = value;
}

}  // namespace layerrecord
