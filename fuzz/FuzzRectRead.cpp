// readRect of both map kinds (the raw rows of the backups) over arbitrary
// bytes. Input: map width and height, then left, top, right and bottom, one
// byte each; the rows follow. Whatever the rectangle, bytes outside it never
// change, and an accepted read leaves the rectangle holding the rows given.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "GStream.h"
#include "PixChannel.h"
#include "PixMapARGB32.h"

namespace {

template <typename Map>
void readInto(const GSize& size, const ClipRect& rect, int bytesPerPixel, const uint8_t* rows, size_t rowBytes)
{
    Map map(size);
    uint8_t* pixels = map.pixels();
    const int64_t count = map.byteCount();
    for (int64_t i = 0; i < count; ++i)
        pixels[i] = uint8_t(i * 7 + 1);
    std::vector<uint8_t> copy(rows, rows + rowBytes);
    GMemStream in(copy.data(), static_cast<int>(copy.size()), GStream::AccessRead);
    const bool ok = map.readRect(in, rect);
    const uint8_t* next = copy.data();
    for (int32_t y = 0; y < size.height; ++y) {
        for (int32_t x = 0; x < size.width; ++x) {
            const bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
            for (int b = 0; b < bytesPerPixel; ++b) {
                const int64_t i = (int64_t(y) * size.width + x) * bytesPerPixel + b;
                // A short stream may leave the rows before it read.
                if (inside ? ok && pixels[i] != *next++ : pixels[i] != uint8_t(i * 7 + 1))
                    __builtin_trap();
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6)
        return 0;
    // Small maps only: the work is the area. Rectangle bytes are signed, so
    // negative and reversed edges come up too.
    const GSize mapSize(data[0] % 32 + 1, data[1] % 32 + 1);
    const ClipRect rect{int8_t(data[2]), int8_t(data[3]), int8_t(data[4]), int8_t(data[5])};
    readInto<PixMapARGB32>(mapSize, rect, 4, data + 6, size - 6);
    readInto<PixChannel>(mapSize, rect, 1, data + 6, size - 6);
    return 0;
}
