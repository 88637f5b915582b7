#pragma once
// Test helper: a JPEG image for skin tests whose every pixel differs from its
// neighbours, so a piece cut or drawn at a wrong place shows.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "JpegMemory.h"

namespace ghtest {

// Blue x·2 + y, green y·4, red x·3 xor y (BGRA in, quality 95).
inline std::vector<uint8_t> patternJpeg(int w, int h)
{
    std::vector<uint8_t> bgra(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &bgra[(std::size_t(y) * w + x) * 4];
            p[0] = uint8_t(x * 2 + y);
            p[1] = uint8_t(y * 4);
            p[2] = uint8_t(x * 3 ^ y);
            p[3] = 255;
        }
    JpegEncodeParams params;
    params.quality = 95;
    std::size_t length = 0;
    uint8_t* block = encodeJpegToMemory(bgra.data(), w, h, params, length);
    std::vector<uint8_t> bytes(block, block + length);
    std::free(block);
    return bytes;
}

}  // namespace ghtest
