#pragma once
// How the distortion and lighting effects read their source: the radial
// direction of a pixel and the three sampling rules. (sx, sy) is the source
// position computed for the target pixel (x, y); W and H are the map's size.
//
// 1. Nearest: xi = trunc(sx), yi = trunc(sy); inside when both lie in the map.
// 2. Clamped bilinear over blue, green and red: the neighbours x0 = trunc(sx)
//    and x0 + 1 with the weight sx - x0 (plus 1 when negative, so a slightly
//    negative position leans on column 1), rows likewise; a neighbour column
//    outside the map is replaced by the target's column x, a row by its row y.
// 3. Background bilinear over all four bytes (or one byte): the neighbours
//    x0 and x0 + 1 where x0 = trunc(sx), lowered by one for negative sx with
//    the weight sx - trunc(sx) + 1 (so -1 takes columns -2 and -1, weight 1);
//    neighbours outside the map take the background.
//
// Each rule tests the double against -2..W + 1 (and -2..H + 1) before it
// truncates: beyond that (or NaN) no neighbour of any rule lies in the map,
// and the plain conversion could leave the integer's range (a barrel
// distortion samples at 10^10 on a long thin picture). Such a coordinate
// gives what the rule gives for neighbours outside: rule 1 not inside, rule 2
// the target's own column (row), rule 3 the background.

#include <cmath>
#include <cstdint>

#include "PixMapARGB32.h"

namespace fx {

// Whether a source coordinate lies near enough to a map side of n pixels to
// be truncated and give a neighbour inside; false for NaN.
inline bool nearMap(double v, int n)
{
    return v >= -2.0 && v <= double(n) + 1.0;
}

// The distance of (x, y) from the centre and the unit vector from the centre
// to it; at the centre itself the direction is (1, 1).
inline void radialDirection(double x, double y, double cx, double cy, double& r, double& ux, double& uy)
{
    r = std::sqrt((cx - x) * (cx - x) + (cy - y) * (cy - y));
    if (r != 0) {
        ux = (x - cx) / r;
        uy = (y - cy) / r;
    } else {
        ux = uy = 1.0;
    }
}

// The bilinear formula on one byte: top = a00 + (a10 - a00) fx, bottom the
// same on the lower row, the value trunc(top + (bottom - top) fy). With the
// weights in 0..1 it stays in 0..255.
inline uint32_t blendByte(uint32_t a00, uint32_t a10, uint32_t a01, uint32_t a11, double fx, double fy)
{
    const double top = double(a00) + (double(a10) - double(a00)) * fx;
    const double bottom = double(a01) + (double(a11) - double(a01)) * fx;
    return uint32_t(top + (bottom - top) * fy);
}

// The formula on blue, green and red of four pixels: 0x00RRGGBB.
inline uint32_t blendColour(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, double fx, double fy)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
        out |= blendByte((p00 >> shift) & 0xFF, (p10 >> shift) & 0xFF, (p01 >> shift) & 0xFF, (p11 >> shift) & 0xFF,
                         fx, fy) << shift;
    return out;
}

// The first neighbour and the weight of the second along one axis as rule 2
// and the planar waves take them: i0 = trunc(s), f = s - i0, plus 1 when
// negative. s must be a value that truncates into the int64 range.
inline void truncatedAxis(double s, int64_t& i0, double& f)
{
    i0 = int64_t(s);
    f = s - double(i0);
    if (f < 0)
        f += 1.0;
}

// Rule 1: true with the pixel (xi, yi) when it lies inside the map.
inline bool nearestSample(double sx, double sy, int w, int h, int& xi, int& yi)
{
    if (!nearMap(sx, w) || !nearMap(sy, h))
        return false;
    xi = int(sx);
    yi = int(sy);
    return xi >= 0 && xi < w && yi >= 0 && yi < h;
}

namespace detail {

// One axis of rule 2: both neighbours and the weight, outside ones replaced
// by the target's own index.
inline void clampedAxis(double s, int n, int own, int& i0, int& i1, double& f)
{
    if (!nearMap(s, n)) {
        i0 = i1 = own;
        f = 0.0;
        return;
    }
    int64_t t = 0;
    truncatedAxis(s, t, f);
    i0 = t >= 0 && t < n ? int(t) : own;
    i1 = t + 1 >= 0 && t + 1 < n ? int(t + 1) : own;
}

// One axis of rule 3: the first neighbour floor(s) and the weight; false when
// no neighbour can lie inside.
inline bool backgroundAxis(double s, int n, int& i0, double& f)
{
    if (!nearMap(s, n))
        return false;
    i0 = int(s);
    if (s < 0) {
        f = s - i0 + 1;
        --i0;
    } else {
        f = s - i0;
    }
    return true;
}

}  // namespace detail

// Rule 2 for the target pixel (x, y), which lies in the map: the three
// colour bytes as 0x00RRGGBB; the caller keeps the target's alpha.
inline uint32_t clampedBilinear(const PixMapARGB32& source, double sx, double sy, int x, int y)
{
    const int w = source.width(), h = source.height();
    int x0, x1, y0, y1;
    double fx, fy;
    detail::clampedAxis(sx, w, x, x0, x1, fx);
    detail::clampedAxis(sy, h, y, y0, y1, fy);
    const uint32_t* row0 = source.argb() + int64_t(y0) * w;
    const uint32_t* row1 = source.argb() + int64_t(y1) * w;
    return blendColour(row0[x0], row0[x1], row1[x0], row1[x1], fx, fy);
}

// Rule 3 over the bytes at the shifts firstShift..lastShift (steps of 8) of
// each pixel; background holds the outside value in the same bytes. The
// result has the blended bytes in place and 0 elsewhere.
inline uint32_t backgroundBilinearBytes(const PixMapARGB32& source, double sx, double sy, uint32_t background,
                                        int firstShift, int lastShift)
{
    const int w = source.width(), h = source.height();
    int x0, y0;
    double fx = 0, fy = 0;
    uint32_t mask = 0;
    for (int shift = firstShift; shift <= lastShift; shift += 8)
        mask |= 0xFFu << shift;
    if (!detail::backgroundAxis(sx, w, x0, fx) || !detail::backgroundAxis(sy, h, y0, fy))
        return background & mask;
    auto at = [&](int px, int py) {
        return px >= 0 && px < w && py >= 0 && py < h ? source.argb()[int64_t(py) * w + px] : background;
    };
    const uint32_t q00 = at(x0, y0), q10 = at(x0 + 1, y0), q01 = at(x0, y0 + 1), q11 = at(x0 + 1, y0 + 1);
    uint32_t out = 0;
    for (int shift = firstShift; shift <= lastShift; shift += 8)
        out |= blendByte((q00 >> shift) & 0xFF, (q10 >> shift) & 0xFF, (q01 >> shift) & 0xFF, (q11 >> shift) & 0xFF,
                         fx, fy) << shift;
    return out;
}

// Rule 3: all four bytes, with the background pixel p.
inline uint32_t backgroundBilinear(const PixMapARGB32& source, double sx, double sy, uint32_t p)
{
    return backgroundBilinearBytes(source, sx, sy, p, 0, 24);
}

// Rule 3, one-channel form: byte 0 blue, 1 green, 2 red, 3 alpha of each
// pixel, with the background byte b.
inline uint8_t backgroundBilinearByte(const PixMapARGB32& source, int byte, double sx, double sy, uint8_t b)
{
    const int shift = 8 * byte;
    return uint8_t(backgroundBilinearBytes(source, sx, sy, uint32_t(b) << shift, shift, shift) >> shift);
}

}  // namespace fx
