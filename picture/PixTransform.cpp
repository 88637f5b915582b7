#include "PixTransform.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include <cpuid.h>
#include <immintrin.h>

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

// The 32-bit turns' tiles, in pixels: 64 columns are four cache lines of
// the source rows, read whole by neighbouring blocks; 1024 rows keep a
// tile's lines in the second-level cache.
constexpr int32_t kVectorTileWidth = 64;
constexpr int32_t kVectorTileHeight = 1024;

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
// block is given by its first source row and the step to the next one, and
// by its first destination row and the step to the next; a clockwise turn
// feeds the source rows bottom up, so that every column comes out bottom to
// top as its destination row wants it.
struct Turn32 {
    using Pixel = uint32_t;

    template <bool Streaming>
    static void store(Pixel* p, __m128i v)
    {
        if (Streaming)
            _mm_stream_si128(reinterpret_cast<__m128i*>(p), v);
        else
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    }

    // Streaming stores pass the cache on their way to memory.
    template <bool Streaming>
    static void block(const Pixel* row, ptrdiff_t rowStep, Pixel* out, ptrdiff_t outStep)
    {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + rowStep));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 2 * rowStep));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 3 * rowStep));
        const __m128i ab0 = _mm_unpacklo_epi32(a, b);  // a0 b0 a1 b1
        const __m128i cd0 = _mm_unpacklo_epi32(c, d);
        const __m128i ab2 = _mm_unpackhi_epi32(a, b);  // a2 b2 a3 b3
        const __m128i cd2 = _mm_unpackhi_epi32(c, d);
        store<Streaming>(out, _mm_unpacklo_epi64(ab0, cd0));
        store<Streaming>(out + outStep, _mm_unpackhi_epi64(ab0, cd0));
        store<Streaming>(out + 2 * outStep, _mm_unpacklo_epi64(ab2, cd2));
        store<Streaming>(out + 3 * outStep, _mm_unpackhi_epi64(ab2, cd2));
    }

    // Streaming needs every block's destination on 16 bytes.
    static bool aligned(const Pixel* dst, int32_t h)
    {
        return reinterpret_cast<uintptr_t>(dst) % 16 == 0 && h % 4 == 0;
    }
};

// 16 x 16 bytes: the rows interleaved by bytes, then by pairs, fours and
// eights, after which each register is one source column.
struct Turn8 {
    using Pixel = uint8_t;

    static inline __attribute__((always_inline)) void block(const Pixel* row, ptrdiff_t rowStep, Pixel* out,
                                                            ptrdiff_t outStep)
    {
        __m128i a[16], b[16];
#pragma GCC unroll 16
        for (int i = 0; i < 16; ++i)
            a[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i * rowStep));
        // b[i]: rows 2i, 2i + 1 by bytes, columns 0..7; b[8 + i]: columns 8..15.
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) {
            b[i] = _mm_unpacklo_epi8(a[2 * i], a[2 * i + 1]);
            b[8 + i] = _mm_unpackhi_epi8(a[2 * i], a[2 * i + 1]);
        }
        // a[4q + i]: rows 4i .. 4i + 3, columns 4q .. 4q + 3.
#pragma GCC unroll 2
        for (int h = 0; h < 2; ++h) {
#pragma GCC unroll 4
            for (int i = 0; i < 4; ++i) {
                a[8 * h + i] = _mm_unpacklo_epi16(b[8 * h + 2 * i], b[8 * h + 2 * i + 1]);
                a[8 * h + 4 + i] = _mm_unpackhi_epi16(b[8 * h + 2 * i], b[8 * h + 2 * i + 1]);
            }
        }
        // b[2p + i]: rows 8i .. 8i + 7, columns 2p and 2p + 1.
#pragma GCC unroll 4
        for (int q = 0; q < 4; ++q) {
#pragma GCC unroll 2
            for (int i = 0; i < 2; ++i) {
                b[4 * q + i] = _mm_unpacklo_epi32(a[4 * q + 2 * i], a[4 * q + 2 * i + 1]);
                b[4 * q + 2 + i] = _mm_unpackhi_epi32(a[4 * q + 2 * i], a[4 * q + 2 * i + 1]);
            }
        }
#pragma GCC unroll 8
        for (int p = 0; p < 8; ++p) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * p * outStep), _mm_unpacklo_epi64(b[2 * p], b[2 * p + 1]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (2 * p + 1) * outStep),
                             _mm_unpackhi_epi64(b[2 * p], b[2 * p + 1]));
        }
    }
};

// The same 16 x 16 bytes with two rows in each register (row i and row
// i + 8): three steps of interleaving on both halves at once, and the
// 64-bit quarters put in column order.
__attribute__((target("avx2"), always_inline)) inline void turn8BlockAvx2(const uint8_t* row, ptrdiff_t rowStep,
                                                                         uint8_t* out, ptrdiff_t outStep)
{
    __m256i y[8], z[8];
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i)
        y[i] = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i * rowStep))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + (i + 8) * rowStep)), 1);
    // z[4g + i]: rows 2i, 2i + 1 (and 8 more), columns 8g .. 8g + 7.
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
        z[i] = _mm256_unpacklo_epi8(y[2 * i], y[2 * i + 1]);
        z[4 + i] = _mm256_unpackhi_epi8(y[2 * i], y[2 * i + 1]);
    }
    // y[2q + i]: rows 4i .. 4i + 3, columns 4q .. 4q + 3.
#pragma GCC unroll 2
    for (int g = 0; g < 2; ++g) {
#pragma GCC unroll 2
        for (int i = 0; i < 2; ++i) {
            y[4 * g + i] = _mm256_unpacklo_epi16(z[4 * g + 2 * i], z[4 * g + 2 * i + 1]);
            y[4 * g + 2 + i] = _mm256_unpackhi_epi16(z[4 * g + 2 * i], z[4 * g + 2 * i + 1]);
        }
    }
    // z[p]: rows 0..7 in the low half, 8..15 in the high half, of columns
    // 2p and 2p + 1.
#pragma GCC unroll 4
    for (int q = 0; q < 4; ++q) {
        z[2 * q] = _mm256_unpacklo_epi32(y[2 * q], y[2 * q + 1]);
        z[2 * q + 1] = _mm256_unpackhi_epi32(y[2 * q], y[2 * q + 1]);
    }
#pragma GCC unroll 8
    for (int p = 0; p < 8; ++p) {
        const __m256i v = _mm256_permute4x64_epi64(z[p], 0xD8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * p * outStep), _mm256_castsi256_si128(v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (2 * p + 1) * outStep), _mm256_extracti128_si256(v, 1));
    }
}

// The blocks of source columns x .. x + B - 1 in rows y0 .. y1 - 1, taken
// in the order that writes their destination rows front to back.
#define GH_TURN_STRIP(BLOCK, B)                                                                      \
    const ptrdiff_t rowStep = clockwise ? -ptrdiff_t(w) : ptrdiff_t(w);                              \
    const ptrdiff_t outStep = clockwise ? ptrdiff_t(h) : -ptrdiff_t(h);                              \
    if (clockwise) {                                                                                 \
        for (int32_t y = y1 - (B); y >= y0; y -= (B))                                                \
            BLOCK(src + int64_t(y + (B)-1) * w + x, rowStep, dst + int64_t(x) * h + (h - (B)-y), outStep); \
    } else {                                                                                         \
        for (int32_t y = y0; y < y1; y += (B))                                                       \
            BLOCK(src + int64_t(y) * w + x, rowStep, dst + int64_t(w - 1 - x) * h + y, outStep);     \
    }

template <bool Streaming>
void turn32Strip(const uint32_t* src, int32_t w, int32_t h, uint32_t* dst, bool clockwise, int32_t x, int32_t y0,
                 int32_t y1)
{
    GH_TURN_STRIP(Turn32::block<Streaming>, 4)
}

void turn8Strip(const uint8_t* src, int32_t w, int32_t h, uint8_t* dst, bool clockwise, int32_t x, int32_t y0,
                int32_t y1)
{
    GH_TURN_STRIP(Turn8::block, 16)
}

__attribute__((target("avx2"))) void turn8StripAvx2(const uint8_t* src, int32_t w, int32_t h, uint8_t* dst,
                                                    bool clockwise, int32_t x, int32_t y0, int32_t y1)
{
    GH_TURN_STRIP(turn8BlockAvx2, 16)
}

#undef GH_TURN_STRIP

template <typename Pixel>
using StripFn = void (*)(const Pixel*, int32_t, int32_t, Pixel*, bool, int32_t, int32_t, int32_t);

// Tiles of tileWidth source columns and tileHeight rows keep the strided
// side of a turn (the source rows a block reads, the destination rows it
// writes) inside the cache and the address translation buffer.
template <typename Pixel>
void turnTiled(const Pixel* src, int32_t w, int32_t h, Pixel* dst, bool clockwise, int32_t block, int32_t tileWidth,
               int32_t tileHeight, StripFn<Pixel> strip)
{
    const int32_t w0 = w - w % block;
    const int32_t h0 = h - h % block;
    for (int32_t t = 0; t < h0; t += tileHeight) {
        // A clockwise turn takes the tiles bottom up, for the same reason
        // as the blocks.
        const int32_t ty = clockwise ? std::max(0, h0 - t - tileHeight) : t;
        const int32_t yEnd = clockwise ? h0 - t : std::min(h0, t + tileHeight);
        // Destination row x of a clockwise turn is w - 1 - x of the other,
        // so the counter-clockwise one takes the columns right to left.
        if (clockwise) {
            for (int32_t tx = 0; tx < w0; tx += tileWidth) {
                const int32_t xEnd = std::min(w0, tx + tileWidth);
                for (int32_t x = tx; x < xEnd; x += block)
                    strip(src, w, h, dst, clockwise, x, ty, yEnd);
            }
        } else {
            for (int32_t tx = w0; tx > 0; tx -= tileWidth) {
                const int32_t xBegin = std::max(0, tx - tileWidth);
                for (int32_t x = tx - block; x >= xBegin; x -= block)
                    strip(src, w, h, dst, clockwise, x, ty, yEnd);
            }
        }
    }
    turnPart(src, w, h, dst, clockwise, w0, w, 0, h);
    turnPart(src, w, h, dst, clockwise, 0, w0, h0, h);
}

// The 8-bit turns go through the source in bands of kBand8 rows and each
// band in strips of 16 columns, so that the source is read along its rows
// and the destination written in runs of a band's height. No hardware
// prefetcher follows a turn (each block reads or writes 16 rows, every one
// on a page of its own), so the strips ask for their memory ahead: the
// source lines kSourceAhead8 strips on, once for the four strips a line
// feeds, and the destination lines kTargetAhead8 strips on, as lines about
// to be written where the processor has that prefetch (a plain one else).
// Each band visits every page of the destination once, so tall bands save
// address translations: 640 to 1000 rows measured a quarter faster than 64,
// while a band of the whole height, whose source lines and pages no longer
// stay in the caches between the strips that share them, is far slower.
// Strips staged in a buffer and copied out in whole lines with streaming
// stores, AVX-512 byte permutes (16 x 64 and 16 x 16 blocks) and 32 x 16
// blocks with whole 32-byte runs measured no faster: the block's
// arithmetic is not what the time goes to. Nor are the address
// translations: in huge pages the turn gains as much as a memcpy does, bands
// of 64 to 384 rows stay slower than 768, and columns 64 bytes wide taken
// down the whole height (every line read and written whole at once) are
// slower still. The 16-byte moves of the blocks alone, without the
// shuffles, take as long as the whole turn; whole lines moved in the same
// pattern, 32 bytes at a time, still take 1.7 to 2 times a memcpy, while
// 32 x 16 blocks stored in 32-byte runs and 64 x 64 tiles turned into the
// first-level cache and written out line by line measured no faster, the
// tiles far slower.
constexpr int32_t kBand8 = 768;
constexpr int32_t kSourceAhead8 = 8;
constexpr int32_t kTargetAhead8 = 2;

inline __attribute__((always_inline)) void turn8BandsWith(const uint8_t* src, int32_t w, int32_t h, uint8_t* dst,
                                                          bool clockwise, StripFn<uint8_t> strip)
{
    const int32_t w0 = w - w % 16;
    const int32_t h0 = h - h % 16;
    const int32_t strips = w0 / 16;
    const int32_t bands = (h0 + kBand8 - 1) / kBand8;
    for (int32_t n = 0; n < bands; ++n) {
        // A clockwise turn takes the bands bottom up, as its strips take
        // their blocks; a counter-clockwise one takes the strips right to
        // left: both write every destination run front to back.
        const int32_t y = (clockwise ? bands - 1 - n : n) * kBand8;
        const int32_t yEnd = std::min(h0, y + kBand8);
        for (int32_t k = 0; k < strips; ++k) {
            const int32_t x = clockwise ? 16 * k : w0 - 16 - 16 * k;
            if (k % 4 == 0 && k + kSourceAhead8 < strips) {
                const int32_t ahead = clockwise ? x + 16 * kSourceAhead8 : x - 16 * kSourceAhead8;
                for (int32_t r = y; r < yEnd; ++r)
                    __builtin_prefetch(src + int64_t(r) * w + ahead, 0, 3);
            }
            if (k + kTargetAhead8 < strips) {
                const int32_t ahead = clockwise ? x + 16 * kTargetAhead8 : x - 16 * kTargetAhead8;
                for (int32_t c = 0; c < 16; ++c) {
                    const uint8_t* run = clockwise ? dst + int64_t(ahead + c) * h + (h - yEnd)
                                                   : dst + int64_t(w - 1 - ahead - c) * h + y;
                    __builtin_prefetch(run, 1, 3);
                    __builtin_prefetch(run + (yEnd - y) - 1, 1, 3);
                }
            }
            strip(src, w, h, dst, clockwise, x, y, yEnd);
        }
    }
    turnPart(src, w, h, dst, clockwise, w0, w, 0, h);
    turnPart(src, w, h, dst, clockwise, 0, w0, h0, h);
}

void turn8Bands(const uint8_t* src, int32_t w, int32_t h, uint8_t* dst, bool clockwise, StripFn<uint8_t> strip)
{
    turn8BandsWith(src, w, h, dst, clockwise, strip);
}

__attribute__((target("prfchw"))) void turn8BandsPrefetchW(const uint8_t* src, int32_t w, int32_t h, uint8_t* dst,
                                                            bool clockwise, StripFn<uint8_t> strip)
{
    turn8BandsWith(src, w, h, dst, clockwise, strip);
}

bool hasPrefetchW()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid(0x80000001u, &a, &b, &c, &d) && (c & bit_PRFCHW) != 0;
}

// Turns far larger than the cache write their destination with streaming
// stores, which skip reading each line before it is overwritten.
constexpr int64_t kStreamingBytes = 8 << 20;

bool hasAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

template <typename Pixel>
void turnTiles(const Pixel* src, int32_t w, int32_t h, Pixel* dst, bool clockwise, bool wideVectors)
{
    if constexpr (std::is_same_v<Pixel, uint32_t>) {
        if (int64_t(w) * h * 4 >= kStreamingBytes && Turn32::aligned(dst, h)) {
            turnTiled<Pixel>(src, w, h, dst, clockwise, 4, kVectorTileWidth, kVectorTileHeight, turn32Strip<true>);
            _mm_sfence();
        } else {
            turnTiled<Pixel>(src, w, h, dst, clockwise, 4, kVectorTileWidth, kVectorTileHeight, turn32Strip<false>);
        }
    } else if constexpr (std::is_same_v<Pixel, uint8_t>) {
        static const bool avx2 = hasAvx2();
        static const bool prefetchW = hasPrefetchW();
        const StripFn<uint8_t> strip = wideVectors && avx2 ? turn8StripAvx2 : turn8Strip;
        if (prefetchW)
            turn8BandsPrefetchW(src, w, h, dst, clockwise, strip);
        else
            turn8Bands(src, w, h, dst, clockwise, strip);
    } else {
        turnPart(src, w, h, dst, clockwise, 0, w, 0, h);
    }
}

}  // namespace

void turnQuarter(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int bytesPerPixel, bool clockwise,
                 bool wideVectors)
{
    withPixelType(bytesPerPixel, [&](auto* type) {
        using Pixel = std::remove_pointer_t<decltype(type)>;
        turnTiles(reinterpret_cast<const Pixel*>(src), width, height, reinterpret_cast<Pixel*>(dst), clockwise,
                  wideVectors);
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
