#pragma once
// The BMP file reader and writer behind TBitmap, and its section maker.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "VclGraphics.h"

namespace plat {

// Files above this size are refused before anything is read.
constexpr int64_t kMaxVclBmpFile = int64_t(1) << 30;
// Largest width and height taken, and the largest pixel block made.
constexpr int32_t kMaxVclBmpSide = 65536;
constexpr int64_t kMaxVclBmpBytes = int64_t(1) << 28;

// A BMP file as the pixels of a TBitmap: rows bottom-up, each padded to 4
// bytes, in the format's layout (pf15bit 5-5-5, pf16bit 5-6-5, pf24bit and
// pf32bit blue first).
struct VclBmp {
    int32_t width = 0;
    int32_t height = 0;
    TPixelFormat format = pf24bit;
    std::vector<RGBQUAD> colors;
    std::vector<uint8_t> rows;
};

// Reads a whole BMP file: 1, 4 and 8 bits with colour tables (RLE8 and RLE4
// too), 16 bits (5-5-5, or bit fields: 5-6-5 and 5-5-5 as they are, others
// widened to 32 bits), 24 bits, 32 bits (bit fields other than blue, green,
// red bytes are widened), either row order; headers of 40 bytes or more.
// False with a reason for anything else, truncation included.
bool readVclBmp(const uint8_t* data, std::size_t size, VclBmp& bmp, std::string& reason);

// A BMP file with a 40-byte header of the pixels (rows in memory top-down or
// bottom-up; the file holds them bottom-up).
void writeVclBmp(TPixelFormat format, int width, int height, const std::vector<RGBQUAD>& colors,
                 const uint8_t* bits, bool topDown, std::vector<uint8_t>& file);

// A DIB section of that format, bottom-up, with the colour table for 1, 4 and
// 8 bits.
bool makeVclSection(TPixelFormat format, int width, int height, const std::vector<RGBQUAD>& colors,
                    HBITMAP& bitmap, uint8_t*& bits);

}  // namespace plat
