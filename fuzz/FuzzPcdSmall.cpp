// The Photo CD decoder on small regions, so that each input costs little and
// the fuzzer gets far: the first seven bytes choose the level (1 to 5), the
// rotation, whether the rest is the whole file or what follows offset
// 0xC2000 of a file whose plain levels are zero, and a region of at most
// 64 x 64 pixels anywhere in the output; then select, decode and every line.
// Any region the decoder accepts gives lines of exactly its size.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "PcdDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 7)
        return 0;
    const uint8_t control = data[0];
    const int level = 1 + (control & 7) % 5;
    const int rotation = (control >> 3) & 3;
    int width = 8 * (1 + (data[1] & 7));
    int height = 8 * (1 + (data[2] & 7));
    int left = data[3] | data[4] << 8;
    int top = data[5] | data[6] << 8;
    std::vector<uint8_t> file;
    if (control & 32) {
        file.assign(data + 7, data + size);
    } else {
        file.assign(0xC2000, 0);
        file.insert(file.end(), data + 7, data + size);
    }
    PcdImage image;
    if (pcdOpenData(image, std::move(file)) < 0)
        return 0;
    // Within the largest output (3072 x 2048 turned either way).
    left %= 3072;
    top %= 3072;
    const int wanted[2] = {width, height};
    if (pcdSelect(image, level, 0, rotation, &left, &top, &width, &height) != 0)
        return 0;
    if (width <= 0 || height <= 0 || width > wanted[0] || height > wanted[1])
        __builtin_trap();
    if (pcdDecode(image) != 0)
        return 0;
    std::vector<unsigned char> rgb(size_t(width) * 3);
    for (int y = 0; y < height; ++y)
        if (pcdReadLine(image, y, rgb.data()) != 0)
            __builtin_trap();
    return 0;
}
