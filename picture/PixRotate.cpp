// Free rotation: the size of the turned image, the mapping back to the
// source, and the bilinear sampling of one destination row.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <utility>

#include "PixTransform.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr double kPi = 3.14159265358979323846;

// Truncated toward zero and kept inside 32 bits; a size beyond that fails
// later, when its block is asked for.
int32_t truncToInt(double v)
{
    return int32_t(std::max(-2147483647.0, std::min(2147483647.0, std::trunc(v))));
}

// The quarter turns (0 to 3) of an angle that is a whole multiple of a right
// angle, else -1. Within a few ulps counts: callers convert from degrees
// (degrees * pi / 180 misses k * pi / 2 by a rounding or two), and cos and sin
// of such a double are not exactly 0 and +-1, so source points that should be
// whole numbers would land an ulp off and pick a neighbour's pixel.
int rightAngleQuarters(double angle)
{
    const double k = std::nearbyint(angle / (kPi / 2));
    if (std::fabs(angle - k * (kPi / 2)) > 8 * DBL_EPSILON * std::max(1.0, std::fabs(angle)))
        return -1;
    return (int(std::fmod(k, 4.0)) + 4) % 4;
}

// The bilinear step of one pixel on four bytes at once: top = (tl - tr) wx
// + tr, bottom = (bl - br) wx + br, value = trunc(bottom + (top - bottom) wy)
// in 32-bit floats. The vector form does the same IEEE operations lane by
// lane, so both give the same bytes.
#if defined(__SSE2__)
inline __m128 loadBytes(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    const __m128i zero = _mm_setzero_si128();
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(v), zero), zero));
}

inline void mixPixel(const uint8_t* tl, const uint8_t* tr, const uint8_t* bl, const uint8_t* br, float wx, float wy,
                     uint8_t* out)
{
    const __m128 vx = _mm_set1_ps(wx), vy = _mm_set1_ps(wy);
    const __m128 t0 = loadBytes(tl), t1 = loadBytes(tr), b0 = loadBytes(bl), b1 = loadBytes(br);
    const __m128 top = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(t0, t1), vx), t1);
    const __m128 bottom = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(b0, b1), vx), b1);
    const __m128i v = _mm_cvttps_epi32(_mm_add_ps(bottom, _mm_mul_ps(_mm_sub_ps(top, bottom), vy)));
    const __m128i words = _mm_packs_epi32(v, v);
    const int32_t packed = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
    std::memcpy(out, &packed, 4);
}
#else
inline void mixPixel(const uint8_t* tl, const uint8_t* tr, const uint8_t* bl, const uint8_t* br, float wx, float wy,
                     uint8_t* out)
{
    for (int b = 0; b < 4; ++b) {
        const float top = (float(tl[b]) - float(tr[b])) * wx + float(tr[b]);
        const float bottom = (float(bl[b]) - float(br[b])) * wx + float(br[b]);
        out[b] = uint8_t(int32_t(bottom + (top - bottom) * wy));
    }
}
#endif

inline uint8_t mixValue(float tl, float tr, float bl, float br, float wx, float wy)
{
    const float top = (tl - tr) * wx + tr;
    const float bottom = (bl - br) * wx + br;
    return uint8_t(int32_t(bottom + (top - bottom) * wy));
}

}  // namespace

P2D rotatedInnerSize(int32_t width, int32_t height, double angle)
{
    if (width <= 0 || height <= 0)
        return P2D(0, 0);
    double p = width / 2.0;
    double q = height / 2.0;
    const double g = double(height) / width;

    const int quarters = rightAngleQuarters(angle);
    double r = quarters >= 0 ? (quarters % 2) * (kPi / 2) : std::fmod(angle, kPi);
    if (r < 0)
        r += kPi;
    if (r >= kPi)
        r -= kPi;
    bool quarter = false;
    if (r >= kPi / 2) {
        r -= kPi / 2;
        std::swap(p, q);
        quarter = true;
    }
    if (r == 0) {
        if (!quarter)
            return P2D(p, q);
        // A right angle: the image scaled to fit its turned self, whichever
        // side is the longer one.
        const double k = std::min(double(width) / height, double(height) / width);
        return P2D(width * k / 2, height * k / 2);
    }

    const double c = std::cos(r);
    const double s = std::sin(r);
    auto turn = [c, s](double x, double y) { return P2D(x * c + y * s, -x * s + y * c); };
    auto mirror = [](const P2D& v) { return P2D(v.x, -v.y); };
    const GDLine diagonal(0, 0, 1, g);

    P2D one, two;
    const bool hitOne = GDLine(turn(-p, q), turn(p, q)).intersection(diagonal, one) == 0;
    const bool hitTwo = GDLine(mirror(turn(p, -q)), mirror(turn(p, q))).intersection(diagonal, two) == 0;
    if (hitOne && (!hitTwo || one.y < two.y))
        return one;
    return two;
}

RotationPlan planRotation(const GSize& srcSize, double angle, bool innerCrop)
{
    RotationPlan plan;
    plan.srcSize = srcSize;
    const double w = srcSize.width;
    const double h = srcSize.height;
    // Exact at right angles, so the turned corners and the mapping back are
    // exact and every source point is a whole pixel.
    static const double kQuarterCos[4] = {1, 0, -1, 0};
    static const double kQuarterSin[4] = {0, 1, 0, -1};
    const int quarters = rightAngleQuarters(angle);
    const double c = quarters >= 0 ? kQuarterCos[quarters] : std::cos(angle);
    const double s = quarters >= 0 ? kQuarterSin[quarters] : std::sin(angle);

    P2D corner[4] = {P2D(0, 0), P2D(w, 0), P2D(w, h), P2D(0, h)};
    for (P2D& k : corner) {
        const double dx = k.x - w / 2;
        const double dy = k.y - h / 2;
        k = P2D(c * dx - s * dy, s * dx + c * dy);
    }

    P2D shift;
    int64_t newW, newH;
    if (innerCrop) {
        shift = rotatedInnerSize(srcSize.width, srcSize.height, angle);
        newW = truncToInt(2 * shift.x);
        newH = truncToInt(2 * shift.y);
    } else {
        double minX = corner[0].x, maxX = corner[0].x, minY = corner[0].y, maxY = corner[0].y;
        for (const P2D& k : corner) {
            minX = std::min(minX, k.x);
            maxX = std::max(maxX, k.x);
            minY = std::min(minY, k.y);
            maxY = std::max(maxY, k.y);
        }
        newW = int64_t(truncToInt(maxX)) - truncToInt(minX);
        newH = int64_t(truncToInt(maxY)) - truncToInt(minY);
        shift = P2D(-truncToInt(minX), -truncToInt(minY));
    }
    plan.dstSize = GSize(int32_t(std::clamp<int64_t>(newW, 1, INT32_MAX)), int32_t(std::clamp<int64_t>(newH, 1, INT32_MAX)));

    // The destination point is c1 + a (c2 - c1) + b (c4 - c1), the source
    // point (w a, h b): two line equations in the destination coordinates.
    const P2D c1 = corner[0] + shift;
    const P2D e1 = corner[1] + shift - c1;
    const P2D e2 = corner[3] + shift - c1;
    const double det = e1.x * e2.y - e1.y * e2.x;
    if (det != 0) {
        plan.ax = w * e2.y / det;
        plan.bx = -w * e2.x / det;
        plan.cx = -(plan.ax * c1.x + plan.bx * c1.y);
        plan.ay = -h * e1.y / det;
        plan.by = h * e1.x / det;
        plan.cy = -(plan.ay * c1.x + plan.by * c1.y);
    }
    plan.softEdges = quarters >= 0 ? quarters % 2 != 0 : std::fmod(angle, kPi) != 0;
    return plan;
}

void rotateRow(const RotationPlan& plan, const uint8_t* src, int32_t y, uint8_t* dstRow, const uint8_t fill[4],
               const uint8_t* srcChannel, uint8_t* dstChannelRow)
{
    const int32_t w = plan.srcSize.width;
    const int32_t h = plan.srcSize.height;
    const double rowX = plan.bx * y + plan.cx;
    const double rowY = plan.by * y + plan.cy;
    for (int32_t x = 0; x < plan.dstSize.width; ++x, dstRow += 4) {
        double sx = plan.ax * x + rowX;
        double sy = plan.ay * x + rowY;
        if (plan.softEdges) {
            if (sy < 1)
                sy -= 2;
            else if (sy > h - 2)
                sy += 1;
            if (sx < 1)
                sx -= 2;
            else if (sx > w - 2)
                sx += 1;
        }
        const int32_t x0 = int32_t(sx);
        const int32_t y0 = int32_t(sy);
        // The next column and row, not trunc(s + 1): for s an ulp below a
        // whole number that would skip a pixel.
        int32_t x1 = x0 + 1;
        int32_t y1 = y0 + 1;
        if (!plan.softEdges) {
            if (x1 == w)
                x1 = w - 1;
            if (y1 == h)
                y1 = h - 1;
        }
        const float wx = float(sx >= 0 ? 1 - (sx - x0) : x0 - sx);
        const float wy = float(sy >= 0 ? 1 - (sy - y0) : y0 - sy);

        // A missing sample reads the fill bytes, so one path serves all.
        const bool in[4] = {uint32_t(x0) < uint32_t(w) && uint32_t(y0) < uint32_t(h),
                            uint32_t(x1) < uint32_t(w) && uint32_t(y0) < uint32_t(h),
                            uint32_t(x0) < uint32_t(w) && uint32_t(y1) < uint32_t(h),
                            uint32_t(x1) < uint32_t(w) && uint32_t(y1) < uint32_t(h)};
        const int64_t index[4] = {int64_t(y0) * w + x0, int64_t(y0) * w + x1, int64_t(y1) * w + x0,
                                  int64_t(y1) * w + x1};
        const uint8_t* p[4];
        for (int k = 0; k < 4; ++k)
            p[k] = in[k] ? src + index[k] * 4 : fill;
        mixPixel(p[0], p[1], p[2], p[3], wx, wy, dstRow);
        if (srcChannel) {
            float v[4];
            for (int k = 0; k < 4; ++k)
                v[k] = in[k] ? srcChannel[index[k]] : 0;
            dstChannelRow[x] = mixValue(v[0], v[1], v[2], v[3], wx, wy);
        }
    }
}
