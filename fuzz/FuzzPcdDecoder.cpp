// The Photo CD decoder on the input: its first byte chooses the level (4 or
// 5), the rotation and whether the rest is the whole file or what follows
// offset 0xC2000 (the Huffman tables and residual rows) of a file whose
// plain levels are zero; then open, select the whole image, decode and every
// line.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "PcdDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t control = data[0];
    std::vector<uint8_t> file;
    if (control & 8)
        file.assign(data + 1, data + size);
    else {
        file.assign(0xC2000, 0);
        file.insert(file.end(), data + 1, data + size);
    }
    PcdImage image;
    if (pcdOpenData(image, std::move(file)) < 0)
        return 0;
    const int level = (control & 1) ? 5 : 4;
    const int rotation = (control >> 1) & 3;
    int left = 0, top = 0, width = 0, height = 0;
    if (control & 16) {
        // A region of the middle, so the row and column skips are walked too.
        left = 64, top = 32, width = 128, height = 96;
    }
    if (pcdSelect(image, level, 0, rotation, &left, &top, &width, &height) != 0 || pcdDecode(image) != 0)
        return 0;
    const int lines = (rotation & 1) ? image.width : image.height;
    const int length = (rotation & 1) ? image.height : image.width;
    std::vector<unsigned char> rgb(size_t(length) * 3);
    for (int y = 0; y < lines; ++y)
        pcdReadLine(image, y, rgb.data());
    return 0;
}
