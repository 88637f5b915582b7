// The painterly effect's bitmap reader over arbitrary bytes: a map is empty
// exactly when it has no size, never larger than CharMap::kMaxPixels, and
// reading the same bytes again gives the same map. Inputs whose header
// claims more than 2^22 pixels are passed over: the reader would only fill
// a large zeroed map, which costs time and finds nothing.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "CharMap.h"
#include "GByteOrder.h"
#include "GStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    if (size >= 26) {
        const int64_t w = int32_t(gbytes::getLE32(data + 18)), h = int32_t(gbytes::getLE32(data + 22));
        if (w * (h < 0 ? -h : h) > int64_t(1) << 22)
            return 0;
    }
    std::vector<uint8_t> bytes(data, data + size);
    GMemStream in(bytes.data(), int(bytes.size()), GStream::AccessRead);
    CharMap map(3, 3);
    map.readBmp(in);
    if (map.isEmpty() != (map.width() == 0) || map.isEmpty() != (map.height() == 0))
        __builtin_trap();
    if (int64_t(map.width()) * map.height() > CharMap::kMaxPixels)
        __builtin_trap();
    GMemStream again(bytes.data(), int(bytes.size()), GStream::AccessRead);
    CharMap second;
    second.readBmp(again);
    if (second.width() != map.width() || second.height() != map.height() ||
        (!map.isEmpty() &&
         std::memcmp(second.pixels(), map.pixels(), std::size_t(map.width()) * std::size_t(map.height())) != 0))
        __builtin_trap();
    const CharMap copy(map);
    if (copy.width() != map.width() || copy.height() != map.height())
        __builtin_trap();
    return 0;
}
