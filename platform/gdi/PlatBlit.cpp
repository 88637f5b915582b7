// Blits: copies and stretches between DCs and from DIBs, with the two
// sampling rules, the raster operations and monochrome conversion.

#include <algorithm>
#include <cstring>
#include <limits>

#include "PlatGdi.h"
#include "PlatGdi_p.h"

using namespace plat::gdi;

namespace {

// Source pixels by source coordinates: (x, y) is view pixel
// (x - originX, y - originY); outside the view there is nothing to take.
struct Source {
    // The view borrows its pixels from a bitmap's surface, the caller's DIB bits or a PixelBlock,
    // so whichever it is has to outlive the Source.
    SurfaceView view;
    int32_t originX = 0;
    int32_t originY = 0;

    // Coordinates are compared in 64 bits so that a rectangle far outside the view cannot
    // overflow. at() does no test of its own, so a caller must get true from here first.
    bool has(int64_t x, int64_t y) const
    {
        return x >= originX && y >= originY && x < int64_t(originX) + view.width &&
               y < int64_t(originY) + view.height;
    }
    uint32_t at(int64_t x, int64_t y) const { return view.row(int32_t(y - originY))[x - originX]; }
};

// What becomes of a sampled source pixel before the raster operation:
// monochrome sources take the target's text and background colours, colour
// sources drawn into a monochrome target turn white where they have the
// source DC's background colour.
struct Conversion {
    enum { None, FromMono, ToMono } kind = None;
    uint32_t zero = 0, one = 0;  // FromMono: black and white become these
    uint32_t background = 0;     // ToMono

    uint32_t operator()(uint32_t v) const
    {
        switch (kind) {
        // Monochrome surfaces hold 32-bit pixels too, so any non-zero colour counts as white; the
        // top byte carries no colour and is masked off.
        case FromMono: return (v & 0xFFFFFF) ? one : zero;
        // With background 0xFFFFFF a white source pixel becomes white and every other colour
        // becomes black.
        case ToMono: return (v & 0xFFFFFF) == background ? 0x00FFFFFF : 0;
        case None: break;
        }
        return v;
    }
};

// StretchBlt and StretchDIBits both ask this before blitFrom, so the default case of applyRop,
// which leaves the target pixel alone, is not reached through them.
bool sourceRop(DWORD rop)
{
    return rop == SRCCOPY || rop == SRCAND || rop == SRCPAINT || rop == SRCINVERT;
}

// The raster operation on one pixel; SRCCOPY alone keeps the source's alpha.
inline uint32_t applyRop(DWORD rop, uint32_t s, uint32_t d)
{
    switch (rop) {
    case SRCCOPY: return s;
    // SRCAND with white keeps the target's colour and with black clears it; SRCINVERT then puts a
    // colour into the cleared pixels. drawMasked in PlatCursor.cpp builds on this pair.
    case SRCAND: return (s & d) & 0xFFFFFF;
    case SRCPAINT: return (s | d) & 0xFFFFFF;
    case SRCINVERT: return (s ^ d) & 0xFFFFFF;
    default: return d;
    }
}

// Calls f(y, x0, x1) for each run of reachable device pixels inside r.
template <class F>
void forEachRun(const DC& dc, const RECT& r, F f)
{
    // Clipping happens here once: f gets pixels that lie both in r and in the reachable set, which
    // lets callers write through raw pointers and index tables by x - left without testing again.
    const PixelSet set = PixelSet::combine(reachable(dc), PixelSet::rect(r.left, r.top, r.right, r.bottom),
                                           PixelSet::Op::And);
    // xs holds starts and exclusive ends in turn: {2, 5, 9, 12} means pixels 2 to 4 and 9 to 11.
    // The runs of one y follow each other directly, which SetDIBitsToDevice needs to decode a row
    // once.
    for (const PixelSet::Band& band : set.bands())
        for (int32_t y = band.y0; y < band.y1; ++y)
            for (std::size_t i = 0; i + 1 < band.xs.size(); i += 2)
                f(y, band.xs[i], band.xs[i + 1]);
}

inline uint32_t* devicePixelAt(const Bitmap& b, const DC& dc, int32_t x, int32_t y)
{
    // Device coordinates become surface coordinates by adding the DC's origin; nothing is checked,
    // so the pixel must come from forEachRun.
    return b.surface.row(y + dc.origin.y) + (x + dc.origin.x);
}

// Overlap of target pixel d (covering [d*w, (d+1)*w)) with the source pixels
// i (covering [i*D, (i+1)*D)) on a common integer scale.
struct Footprint {
    int64_t first = 0;
    std::vector<int64_t> weights;
};

// Stretching w source pixels over D target pixels gives each target pixel w units of a line D * w
// long. For D = 2, w = 3 the weights are {2, 1} from source pixel 0 and {1, 2} from source pixel
// 1: the middle pixel is shared equally.
std::vector<Footprint> footprints(int64_t D, int64_t w, int64_t srcStart)
{
    std::vector<Footprint> out(static_cast<std::size_t>(D));
    for (int64_t d = 0; d < D; ++d) {
        const int64_t lo = d * w, hi = (d + 1) * w;
        Footprint& fp = out[std::size_t(d)];
        // hi is exclusive, so hi - 1 finds the last source pixel touched; with hi itself a
        // boundary falling exactly on a source pixel would add an entry of weight 0.
        const int64_t i0 = lo / D, i1 = (hi - 1) / D;
        fp.first = srcStart + i0;
        for (int64_t i = i0; i <= i1; ++i)
            fp.weights.push_back(std::min(hi, (i + 1) * D) - std::max(lo, i * D));
    }
    return out;
}

// The core of every blit that takes a source: target device rectangle
// (dx, dy, dw, dh) from source rectangle (sx, sy, sw, sh), all extents
// positive.
bool blitFrom(DC& dst, const RECT& target, const Source& src, int64_t sx, int64_t sy, int64_t sw, int64_t sh,
              const Conversion& convert, DWORD rop)
{
    Bitmap* b = targetOf(dst);
    if (!b)
        return false;
    const int64_t dx = target.left, dy = target.top;
    const int64_t dw = int64_t(target.right) - target.left, dh = int64_t(target.bottom) - target.top;
    // An empty rectangle on either side draws nothing and still counts as success. Leaving here
    // also keeps zero out of the divisors below.
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return true;
    // Equal extents need no sampling, whatever the stretch mode. Target pixels whose source lies
    // outside the view keep their old value, here and in the stretching branches.
    if (dw == sw && dh == sh) {
        forEachRun(dst, target, [&](int32_t y, int32_t x0, int32_t x1) {
            const int64_t srcY = sy + (y - dy);
            uint32_t* out = devicePixelAt(*b, dst, x0, y);
            for (int32_t x = x0; x < x1; ++x, ++out) {
                const int64_t srcX = sx + (x - dx);
                if (src.has(srcX, srcY))
                    *out = applyRop(rop, convert(src.at(srcX, srcY)), *out);
            }
        });
        return true;
    }
    const bool halftone = dst.state.stretchMode == HALFTONE;
    if (!halftone) {
        // Column d of D takes source column ((2d + 1) * w) div (2D).
        std::vector<int64_t> columns(static_cast<std::size_t>(dw));
        // Sampling at pixel centres: 4 source columns onto 2 take columns 1 and 3, and 2 onto 4
        // take 0, 0, 1, 1. The table covers the whole unclipped target, so clipping never shifts
        // which column is taken.
        for (int64_t d = 0; d < dw; ++d)
            columns[std::size_t(d)] = sx + ((2 * d + 1) * sw) / (2 * dw);
        forEachRun(dst, target, [&](int32_t y, int32_t x0, int32_t x1) {
            const int64_t e = y - dy;
            const int64_t srcY = sy + ((2 * e + 1) * sh) / (2 * dh);
            uint32_t* out = devicePixelAt(*b, dst, x0, y);
            for (int32_t x = x0; x < x1; ++x, ++out) {
                const int64_t srcX = columns[std::size_t(x - dx)];
                if (src.has(srcX, srcY))
                    *out = applyRop(rop, convert(src.at(srcX, srcY)), *out);
            }
        });
        return true;
    }
    // The exact area mean, per channel, in 64-bit integers.
    const std::vector<Footprint> cols = footprints(dw, sw, sx);
    const std::vector<Footprint> rows = footprints(dh, sh, sy);
    // The weights of one column footprint add up to sw and those of one row footprint to sh, so
    // every target pixel's weights add up to this same divisor.
    const uint64_t total = uint64_t(sw) * uint64_t(sh);
    forEachRun(dst, target, [&](int32_t y, int32_t x0, int32_t x1) {
        const Footprint& fy = rows[std::size_t(y - dy)];
        const int64_t lastY = fy.first + int64_t(fy.weights.size()) - 1;
        uint32_t* out = devicePixelAt(*b, dst, x0, y);
        for (int32_t x = x0; x < x1; ++x, ++out) {
            const Footprint& fx = cols[std::size_t(x - dx)];
            const int64_t lastX = fx.first + int64_t(fx.weights.size()) - 1;
            // A mean is taken over a complete footprint or not at all. Testing two opposite
            // corners is enough because the footprint is a rectangle, and it is what permits the
            // unchecked row access below.
            if (!src.has(fx.first, fy.first) || !src.has(lastX, lastY))
                continue;
            uint64_t sum[4] = {0, 0, 0, 0};
            for (std::size_t j = 0; j < fy.weights.size(); ++j) {
                const uint32_t* row = src.view.row(int32_t(fy.first + int64_t(j) - src.originY));
                uint64_t rowSum[4] = {0, 0, 0, 0};
                for (std::size_t i = 0; i < fx.weights.size(); ++i) {
                    // Conversion comes before averaging, so a shrunken monochrome source yields
                    // blends of the text and background colours.
                    const uint32_t v = convert(row[fx.first + int64_t(i) - src.originX]);
                    const uint64_t wx = uint64_t(fx.weights[i]);
                    rowSum[0] += (v & 0xFF) * wx;
                    rowSum[1] += (v >> 8 & 0xFF) * wx;
                    rowSum[2] += (v >> 16 & 0xFF) * wx;
                    rowSum[3] += (v >> 24) * wx;
                }
                const uint64_t wy = uint64_t(fy.weights[j]);
                for (int c = 0; c < 4; ++c)
                    sum[c] += rowSum[c] * wy;
            }
            uint32_t v = 0;
            // Half the divisor is added to round to nearest: two pixels with channel values 10 and
            // 13 shrunk to one give sum 23, total 2 and (23 + 1) / 2 = 12.
            for (int c = 0; c < 4; ++c)
                v |= uint32_t((sum[c] + total / 2) / total) << (8 * c);
            *out = applyRop(rop, v, *out);
        }
    });
    return true;
}

// Any code other than DSTINVERT is painted as PATCOPY, so callers have to filter rop first. They
// also hold the lock and the SurfaceAccess around this call.
bool patternBlit(DC& dc, const RECT& r, DWORD rop)
{
    Bitmap* b = targetOf(dc);
    if (!b)
        return false;
    if (rop == DSTINVERT) {
        forEachRun(dc, r, [&](int32_t y, int32_t x0, int32_t x1) {
            uint32_t* out = devicePixelAt(*b, dc, x0, y);
            // The mask clears the top byte along with the inversion: 0x00FF8000 becomes
            // 0x00007FFF.
            for (int32_t x = x0; x < x1; ++x, ++out)
                *out = ~*out & 0xFFFFFF;
        });
        return true;
    }
    const Brush* brush = Table::instance().get<Brush>(dc.state.brush, Kind::Brush);
    // Without a brush, or with the null brush, there is nothing to paint, which is a success and
    // not an error.
    if (!brush || brush->style == BS_NULL)
        return true;
    const uint32_t colour = devicePixel(dc, brush->colour);
    forEachRun(dc, r, [&](int32_t y, int32_t x0, int32_t x1) {
        std::fill(devicePixelAt(*b, dc, x0, y), devicePixelAt(*b, dc, x1, y), colour);
    });
    return true;
}

RECT deviceRect(const DC& dc, int x, int y, int w, int h)
{
    // The far corner is added up in 64 bits and clamped, since x = 10 with w = INT32_MAX would
    // overflow an int. Mapping to device coordinates comes after that.
    return rectToDevice(dc.state, RECT{x, y, int32_t(std::clamp<int64_t>(int64_t(x) + w, INT32_MIN, INT32_MAX)),
                                       int32_t(std::clamp<int64_t>(int64_t(y) + h, INT32_MIN, INT32_MAX))});
}

Conversion conversionFor(const DC& dst, bool sourceMono, COLORREF sourceBackground)
{
    Conversion c;
    const Bitmap* target = targetOf(dst);
    const bool targetMono = target && target->monochrome();
    if (sourceMono && !targetMono) {
        c.kind = Conversion::FromMono;
        c.zero = devicePixel(dst, dst.state.textColour);
        c.one = devicePixel(dst, dst.state.bkColour);
    } else if (!sourceMono && targetMono) {
        c.kind = Conversion::ToMono;
        // A COLORREF has red in its low byte while surface pixels have blue there, so the channels
        // swap: 0x000000FF becomes 0x00FF0000 and can be compared with pixels directly.
        c.background = uint32_t(GetRValue(sourceBackground)) << 16 | uint32_t(GetGValue(sourceBackground)) << 8 |
                       GetBValue(sourceBackground);
    }
    return c;
}

// A DIB as a source of the rows [top, top + rows) shown upright: straight
// over the bits for 32 bits, else those rows widened into block.
bool dibSource(const DibFormat& f, const uint8_t* bits, int64_t top, int64_t rows, PixelBlock& block, Source& src)
{
    // Only rows that exist are prepared: top = -3 with 10 rows of a DIB 5 high leaves rows 0 to 4.
    const int64_t y0 = std::max<int64_t>(top, 0), y1 = std::min<int64_t>(top + rows, f.height);
    if (y0 >= y1)
        return true;  // nothing of the DIB is shown
    // Pixels already laid out like a surface are viewed in place without a copy. A bottom-up DIB
    // starts at the stored place of its top row and steps backwards with a negative stride. The
    // const_cast serves the view's type; blitFrom only reads a source.
    if (f.bitCount == 32 && f.masks[0] == 0xFF0000 && f.masks[1] == 0xFF00 && f.masks[2] == 0xFF) {
        const std::ptrdiff_t stride = std::ptrdiff_t(f.stride);
        uint8_t* first = const_cast<uint8_t*>(bits) + std::ptrdiff_t(f.storedRow(0)) * stride;
        src.view = SurfaceView{first, f.topDown ? stride : -stride, f.width, f.height};
        return true;
    }
    const int32_t n = int32_t(y1 - y0);
    if (!block.allocate(std::size_t(f.width) * std::size_t(n) * 4))
        return false;
    src.view = SurfaceView{block.data(), std::ptrdiff_t(f.width) * 4, f.width, n};
    // The block begins at row y0, and this origin keeps source coordinates counting in rows of the
    // whole DIB, so callers need not know that it was cut.
    src.originY = int32_t(y0);
    for (int32_t y = 0; y < n; ++y)
        decodeDibRow(f, bits + std::size_t(f.storedRow(int32_t(y0) + y)) * f.stride, src.view.row(y), 0, f.width);
    return true;
}

}  // namespace

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop)
{
    return StretchBlt(dst, x, y, width, height, src, srcX, srcY, width, height, rop);
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop)
{
    auto guard = lock();
    DC* d = findDC(dst);
    if (!d || width < 0 || height < 0)
        return FALSE;
    // These two operations take no source, so src is not looked at and may be 0.
    if (rop == DSTINVERT || rop == PATCOPY) {
        SurfaceAccess access(*d, true);
        return patternBlit(*d, deviceRect(*d, x, y, width, height), rop);
    }
    DC* s = findDC(src);
    if (!s || !sourceRop(rop) || srcWidth < 0 || srcHeight < 0)
        return FALSE;
    Bitmap* sb = targetOf(*s);
    if (!sb || !targetOf(*d))
        return FALSE;
    // Both accesses are declared after the guard and so end before the lock is released, and only
    // once blitFrom has finished.
    SurfaceAccess readSource(*s, false);
    SurfaceAccess access(*d, true);
    const RECT target = deviceRect(*d, x, y, width, height);
    const RECT from = deviceRect(*s, srcX, srcY, srcWidth, srcHeight);
    // Device coordinate x of the source DC is surface column x + origin.x, hence the negated
    // origin: with origin 10, coordinate 5 reads view column 15.
    Source source{sb->surface, -s->origin.x, -s->origin.y};
    const Conversion convert = conversionFor(*d, sb->monochrome(), s->state.bkColour);
    return blitFrom(*d, target, source, from.left, from.top, int64_t(from.right) - from.left,
                    int64_t(from.bottom) - from.top, convert, rop)
               ? TRUE
               : FALSE;
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop)
{
    if (rop != PATCOPY && rop != DSTINVERT)
        return FALSE;
    auto guard = lock();
    DC* dc = findDC(hdc);
    if (!dc || width < 0 || height < 0)
        return FALSE;
    SurfaceAccess access(*dc, true);
    return patternBlit(*dc, deviceRect(*dc, x, y, width, height), rop) ? TRUE : FALSE;
}

int StretchDIBits(HDC hdc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth, int srcHeight,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop)
{
    auto guard = lock();
    DC* dc = findDC(hdc);
    if (!dc || !bits || !info || usage != DIB_RGB_COLORS || width < 0 || height < 0 || srcWidth < 0 ||
        srcHeight < 0)
        return 0;
    DibFormat f;
    // info comes without a byte count, so the limit is the largest size; the caller has to supply
    // the header with its full masks and colour table.
    if (!readDibFormat(reinterpret_cast<const uint8_t*>(info), std::numeric_limits<std::size_t>::max(), f))
        return GDI_ERROR;
    if (rop == DSTINVERT || rop == PATCOPY) {
        SurfaceAccess access(*dc, true);
        return patternBlit(*dc, deviceRect(*dc, x, y, width, height), rop) ? srcHeight : 0;
    }
    if (!sourceRop(rop) || !targetOf(*dc))
        return 0;
    // The source rectangle's y of a bottom-up DIB counts from its bottom row.
    const int64_t top = f.topDown ? int64_t(srcY) : int64_t(f.height) - srcY - srcHeight;
    PixelBlock block;
    Source source;
    if (!dibSource(f, static_cast<const uint8_t*>(bits), top, srcHeight, block, source))
        return 0;
    SurfaceAccess access(*dc, true);
    const RECT target = deviceRect(*dc, x, y, width, height);
    const Conversion convert = conversionFor(*dc, false, 0);
    // dibSource succeeds with an empty view when none of the DIB's rows are wanted; nothing is
    // drawn, yet the full row count is answered, as it is for clipped output.
    if (!source.view.top)
        return srcHeight;
    return blitFrom(*dc, target, source, srcX, top, srcWidth, srcHeight, convert, rop) ? srcHeight : 0;
}

int SetDIBitsToDevice(HDC hdc, int x, int y, DWORD width, DWORD height, int srcX, int srcY, UINT startScan,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage)
{
    auto guard = lock();
    DC* dc = findDC(hdc);
    DibFormat f;
    if (!dc || !bits || !info || usage != DIB_RGB_COLORS || width > INT32_MAX || height > INT32_MAX)
        return 0;
    if (!readDibFormat(reinterpret_cast<const uint8_t*>(info), std::numeric_limits<std::size_t>::max(), f))
        return GDI_ERROR;
    Bitmap* b = targetOf(*dc);
    if (!b)
        return 0;
    SurfaceAccess access(*dc, true);
    // The target is one pixel per DIB pixel at the mapped point.
    const POINT at = toDevice(dc->state, x, y);
    const int64_t top = f.topDown ? int64_t(srcY) : int64_t(f.height) - srcY - int64_t(height);
    const uint8_t* data = static_cast<const uint8_t*>(bits);
    const RECT target{at.x, at.y, int32_t(std::min<int64_t>(int64_t(at.x) + width, INT32_MAX)),
                      int32_t(std::min<int64_t>(int64_t(at.y) + height, INT32_MAX))};
    std::vector<uint32_t> row(std::size_t(f.width));
    int drawn = 0;
    int64_t lastRow = -1;
    forEachRun(*dc, target, [&](int32_t ty, int32_t x0, int32_t x1) {
        const int64_t shown = top + (ty - at.y);
        if (shown < 0 || shown >= f.height)
            return;
        const int64_t stored = f.storedRow(int32_t(shown));
        // bits holds just the stored rows from startScan on. With startScan = 8 and lines = 4,
        // rows 8 to 11 are there and row 9 is read one stride into the data; target rows outside
        // that band stay untouched.
        if (stored < int64_t(startScan) || stored >= int64_t(startScan) + lines)
            return;
        // Clipping can split a row into several runs. The row is decoded and counted at the first
        // of them, so drawn is a number of rows, not of runs.
        if (lastRow != ty) {
            decodeDibRow(f, data + std::size_t(stored - startScan) * f.stride, row.data(), 0, f.width);
            lastRow = ty;
            ++drawn;
        }
        uint32_t* out = devicePixelAt(*b, *dc, x0, ty);
        for (int32_t tx = x0; tx < x1; ++tx, ++out) {
            const int64_t sx = int64_t(srcX) + (tx - at.x);
            if (sx >= 0 && sx < f.width)
                *out = row[std::size_t(sx)];
        }
    });
    return drawn;
}
