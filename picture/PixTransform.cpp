#include "PixTransform.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include <emmintrin.h>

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

// One pixel by one, for the pixel sizes without a vector path and the
// columns and rows the vector blocks leave over: source columns x0 .. x1 - 1
// of rows y0 .. y1 - 1.
template <typename Pixel>
void turnPart(const Pixel* src, int32_t w, int32_t h, Pixel* dst, bool clockwise, int32_t x0, int32_t x1, int32_t y0,
              int32_t y1)
{
    // dst is h wide and w high.
    for (int32_t ty = y0; ty < y1; ty += kTile) {
        const int32_t yEnd = std::min(y1, ty + kTile);
        for (int32_t tx = x0; tx < x1; tx += kTile) {
            const int32_t xEnd = std::min(x1, tx + kTile);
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

// The vector blocks: Block x Block pixels are transposed in registers. A
// clockwise turn feeds the block's rows in reverse, so that every column
// comes out bottom to top as the destination row wants it.
struct Turn32 {
    using Pixel = uint32_t;
    static constexpr int32_t kBlock = 4;
    static constexpr int32_t kTileWidth = 64;
    static constexpr int32_t kTileHeight = 1024;

    // Source rows rows[0..3] at column x, destination rows out[0..3];
    // Streaming stores pass the cache on their way to memory.
    template <bool Streaming>
    static void block(const Pixel* const rows[4], Pixel* const out[4])
    {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[0]));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[1]));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[2]));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[3]));
        const __m128i ab0 = _mm_unpacklo_epi32(a, b);  // a0 b0 a1 b1
        const __m128i cd0 = _mm_unpacklo_epi32(c, d);
        const __m128i ab2 = _mm_unpackhi_epi32(a, b);  // a2 b2 a3 b3
        const __m128i cd2 = _mm_unpackhi_epi32(c, d);
        store<Streaming>(out[0], _mm_unpacklo_epi64(ab0, cd0));
        store<Streaming>(out[1], _mm_unpackhi_epi64(ab0, cd0));
        store<Streaming>(out[2], _mm_unpacklo_epi64(ab2, cd2));
        store<Streaming>(out[3], _mm_unpackhi_epi64(ab2, cd2));
    }

    template <bool Streaming>
    static void store(Pixel* p, __m128i v)
    {
        if (Streaming)
            _mm_stream_si128(reinterpret_cast<__m128i*>(p), v);
        else
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    }

    // Streaming needs every block's destination on 16 bytes.
    static bool aligned(const Pixel* dst, int32_t h)
    {
        return reinterpret_cast<uintptr_t>(dst) % 16 == 0 && h % 4 == 0;
    }
};

struct Turn8 {
    using Pixel = uint8_t;
    static constexpr int32_t kBlock = 8;
    static constexpr int32_t kTileWidth = 32;
    static constexpr int32_t kTileHeight = 3000;

    static __m128i load8(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
    static void store8(uint8_t* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }

    template <bool Streaming>
    static void block(const Pixel* const rows[8], Pixel* const out[8])
    {
        // Rows interleaved by bytes, then by pairs, then by fours: each
        // 64-bit half of the result is one source column.
        const __m128i r01 = _mm_unpacklo_epi8(load8(rows[0]), load8(rows[1]));
        const __m128i r23 = _mm_unpacklo_epi8(load8(rows[2]), load8(rows[3]));
        const __m128i r45 = _mm_unpacklo_epi8(load8(rows[4]), load8(rows[5]));
        const __m128i r67 = _mm_unpacklo_epi8(load8(rows[6]), load8(rows[7]));
        const __m128i q0 = _mm_unpacklo_epi16(r01, r23);  // columns 0..3 of rows 0..3
        const __m128i q1 = _mm_unpackhi_epi16(r01, r23);  // columns 4..7
        const __m128i q2 = _mm_unpacklo_epi16(r45, r67);
        const __m128i q3 = _mm_unpackhi_epi16(r45, r67);
        const __m128i c01 = _mm_unpacklo_epi32(q0, q2);
        const __m128i c23 = _mm_unpackhi_epi32(q0, q2);
        const __m128i c45 = _mm_unpacklo_epi32(q1, q3);
        const __m128i c67 = _mm_unpackhi_epi32(q1, q3);
        store8(out[0], c01);
        store8(out[1], _mm_unpackhi_epi64(c01, c01));
        store8(out[2], c23);
        store8(out[3], _mm_unpackhi_epi64(c23, c23));
        store8(out[4], c45);
        store8(out[5], _mm_unpackhi_epi64(c45, c45));
        store8(out[6], c67);
        store8(out[7], _mm_unpackhi_epi64(c67, c67));
    }

    static bool aligned(const Pixel*, int32_t) { return false; }
};

// Turns far larger than the cache write their destination with streaming
// stores, which skip reading each line before it is overwritten.
constexpr int64_t kStreamingBytes = 8 << 20;

template <typename Kernel, bool Streaming>
void turnBlocksAs(const typename Kernel::Pixel* src, int32_t w, int32_t h, typename Kernel::Pixel* dst,
                  bool clockwise)
{
    using Pixel = typename Kernel::Pixel;
    constexpr int32_t B = Kernel::kBlock;
    const int32_t w0 = w - w % B;
    const int32_t h0 = h - h % B;
    for (int32_t ty = 0; ty < h0; ty += Kernel::kTileHeight) {
        const int32_t yEnd = std::min(h0, ty + Kernel::kTileHeight);
        for (int32_t tx = 0; tx < w0; tx += Kernel::kTileWidth) {
            const int32_t xEnd = std::min(w0, tx + Kernel::kTileWidth);
            // Along the destination rows, so that each is written in order.
            for (int32_t x = tx; x < xEnd; x += B) {
                for (int32_t y = ty; y < yEnd; y += B) {
                    const Pixel* at[B];
                    Pixel* out[B];
                    for (int32_t k = 0; k < B; ++k) {
                        at[k] = src + int64_t(clockwise ? y + B - 1 - k : y + k) * w + x;
                        out[k] = clockwise ? dst + int64_t(x + k) * h + (h - B - y)
                                           : dst + int64_t(w - 1 - x - k) * h + y;
                    }
                    Kernel::template block<Streaming>(at, out);
                }
            }
        }
    }
    if (Streaming)
        _mm_sfence();
    turnPart(src, w, h, dst, clockwise, w0, w, 0, h);
    turnPart(src, w, h, dst, clockwise, 0, w0, h0, h);
}

template <typename Kernel>
void turnBlocks(const typename Kernel::Pixel* src, int32_t w, int32_t h, typename Kernel::Pixel* dst, bool clockwise)
{
    if (int64_t(w) * h * int64_t(sizeof(typename Kernel::Pixel)) >= kStreamingBytes && Kernel::aligned(dst, h))
        turnBlocksAs<Kernel, true>(src, w, h, dst, clockwise);
    else
        turnBlocksAs<Kernel, false>(src, w, h, dst, clockwise);
}

template <typename Pixel>
void turnTiles(const Pixel* src, int32_t w, int32_t h, Pixel* dst, bool clockwise)
{
    if constexpr (std::is_same_v<Pixel, uint32_t>)
        turnBlocks<Turn32>(src, w, h, dst, clockwise);
    else if constexpr (std::is_same_v<Pixel, uint8_t>)
        turnBlocks<Turn8>(src, w, h, dst, clockwise);
    else
        turnPart(src, w, h, dst, clockwise, 0, w, 0, h);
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
