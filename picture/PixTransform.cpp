#include "PixTransform.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {

// A pixel of N bytes moved as one value, so the loops compile to word moves.
template <int N>
struct PixelBytes {
    uint8_t b[N];
};

// Calls body with a pointer type whose element is one pixel; the choice is
// made once, outside every loop.
template <typename Body>
void withPixelType(int bytesPerPixel, Body body)
{
    switch (bytesPerPixel) {
    case 1: body(static_cast<uint8_t*>(nullptr)); break;
    case 2: body(static_cast<uint16_t*>(nullptr)); break;
    case 3: body(static_cast<PixelBytes<3>*>(nullptr)); break;
    case 4: body(static_cast<uint32_t*>(nullptr)); break;
    case 6: body(static_cast<PixelBytes<6>*>(nullptr)); break;
    case 8: body(static_cast<uint64_t*>(nullptr)); break;
    default: break;
    }
}

// Square tiles keep the strided side of a turn inside the cache.
constexpr int32_t kTile = 64;

template <typename Pixel>
void turnTiles(const Pixel* src, int32_t w, int32_t h, Pixel* dst, bool clockwise)
{
    // dst is h wide and w high.
    for (int32_t ty = 0; ty < h; ty += kTile) {
        const int32_t yEnd = std::min(h, ty + kTile);
        for (int32_t tx = 0; tx < w; tx += kTile) {
            const int32_t xEnd = std::min(w, tx + kTile);
            for (int32_t x = tx; x < xEnd; ++x) {
                if (clockwise) {
                    // Destination row x, columns h - 1 - y.
                    Pixel* out = dst + int64_t(x) * h + (h - 1);
                    for (int32_t y = ty; y < yEnd; ++y)
                        out[-y] = src[int64_t(y) * w + x];
                } else {
                    Pixel* out = dst + int64_t(w - 1 - x) * h;
                    for (int32_t y = ty; y < yEnd; ++y)
                        out[y] = src[int64_t(y) * w + x];
                }
            }
        }
    }
}

}  // namespace

void turnQuarter(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int bytesPerPixel, bool clockwise)
{
    withPixelType(bytesPerPixel, [&](auto* type) {
        using Pixel = std::remove_pointer_t<decltype(type)>;
        turnTiles(reinterpret_cast<const Pixel*>(src), width, height, reinterpret_cast<Pixel*>(dst), clockwise);
    });
}

void mirrorRows(uint8_t* data, int32_t width, int32_t height, int bytesPerPixel)
{
    withPixelType(bytesPerPixel, [&](auto* type) {
        using Pixel = std::remove_pointer_t<decltype(type)>;
        Pixel* row = reinterpret_cast<Pixel*>(data);
        for (int32_t y = 0; y < height; ++y, row += width)
            std::reverse(row, row + width);
    });
}

void mirrorColumns(uint8_t* data, int32_t width, int32_t height, int bytesPerPixel)
{
    const int64_t rowBytes = int64_t(width) * bytesPerPixel;
    // Rows are exchanged through a small buffer in memcpy's pieces, the
    // fastest block move the library has.
    uint8_t buffer[4096];
    for (int32_t y = 0; y < height / 2; ++y) {
        uint8_t* top = data + y * rowBytes;
        uint8_t* bottom = data + (height - 1 - y) * rowBytes;
        for (int64_t at = 0; at < rowBytes; at += int64_t(sizeof buffer)) {
            const size_t n = size_t(std::min<int64_t>(int64_t(sizeof buffer), rowBytes - at));
            std::memcpy(buffer, top + at, n);
            std::memcpy(top + at, bottom + at, n);
            std::memcpy(bottom + at, buffer, n);
        }
    }
}

void fillPixels(uint8_t* dst, int64_t count, const uint8_t* pixel, int bytesPerPixel)
{
    withPixelType(bytesPerPixel, [&](auto* type) {
        using Pixel = std::remove_pointer_t<decltype(type)>;
        Pixel value;
        std::memcpy(&value, pixel, sizeof value);
        std::fill_n(reinterpret_cast<Pixel*>(dst), count, value);
    });
}

void copyPixelRect(const uint8_t* src, int32_t srcWidth, const ClipRect& srcRect, uint8_t* dst, int32_t dstWidth,
                   const GPoint& dstOrigin, int bytesPerPixel)
{
    const int64_t rowBytes = int64_t(srcRect.right - srcRect.left) * bytesPerPixel;
    if (rowBytes <= 0)
        return;
    for (int32_t y = srcRect.top; y < srcRect.bottom; ++y) {
        const uint8_t* from = src + (int64_t(y) * srcWidth + srcRect.left) * bytesPerPixel;
        uint8_t* to = dst + (int64_t(dstOrigin.y + y - srcRect.top) * dstWidth + dstOrigin.x) * bytesPerPixel;
        std::memcpy(to, from, size_t(rowBytes));
    }
}

GPoint canvasOffset(const GSize& oldSize, const GSize& newSize, int anchor)
{
    if (anchor < 0 || anchor > 8)
        anchor = 0;
    const int32_t dW = newSize.width - oldSize.width;
    const int32_t dH = newSize.height - oldSize.height;
    const int32_t column[3] = {0, dW / 2, dW};
    const int32_t row[3] = {0, dH / 2, dH};
    return GPoint(column[anchor / 3], row[anchor % 3]);
}
