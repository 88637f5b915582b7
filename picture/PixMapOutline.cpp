// The inverting outline primitives of PixMapARGB32.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "PixMapARGB32.h"

void PixMapARGB32::invertPixel(int x, int y)
{
    if (x >= 0 && x < width() && y >= 0 && y < height()) {
        uint32_t& pixel = argb()[int64_t(y) * width() + x];
        pixel = ~pixel;
    }
}

void PixMapARGB32::invertLine(const GPoint& p1, const GPoint& p2)
{
    const int32_t w = width();
    const int32_t h = height();
    if ((p1.x < 0 && p2.x < 0) || (p1.y < 0 && p2.y < 0) || (p1.x >= w && p2.x >= w) || (p1.y >= h && p2.y >= h))
        return;
    const int64_t dx = int64_t(p2.x) - p1.x;
    const int64_t dy = int64_t(p2.y) - p1.y;
    const bool steep = std::llabs(dx) < std::llabs(dy);
    const int64_t majorStart = steep ? p1.y : p1.x;
    const int64_t majorDelta = steep ? dy : dx;
    const int64_t minorStart = steep ? p1.x : p1.y;
    const int64_t minorDelta = steep ? dx : dy;
    const int64_t majorLimit = steep ? h : w;
    const int64_t steps = std::llabs(majorDelta);
    // 16.16 fixed point, the quotient truncated toward zero; 64-bit so that
    // long lines cannot overflow the scaled delta. The slope is taken per
    // step walked, so a line that runs toward smaller major coordinates still
    // moves its minor coordinate toward its end point.
    const int64_t slope = steps ? minorDelta * 65536 / steps : 0;
    const int64_t minorOrigin = minorStart * 65536 + 32768;
    const int64_t dir = majorDelta < 0 ? -1 : 1;
    // Step k plots major = majorStart + dir * k; only steps whose major
    // coordinate lies inside the map can touch a pixel, so the others are
    // skipped without changing which pixels the line inverts.
    const int64_t firstInside = dir > 0 ? -majorStart : majorStart - (majorLimit - 1);
    const int64_t lastInside = dir > 0 ? majorLimit - 1 - majorStart : majorStart;
    const int64_t kFirst = std::max<int64_t>(0, firstInside);
    const int64_t kLast = std::min<int64_t>(steps - 1, lastInside);
    for (int64_t k = kFirst; k <= kLast; ++k) {
        const int64_t major = majorStart + dir * k;
        const int64_t minor = (minorOrigin + k * slope) >> 16;
        // Checked before narrowing, so a far-off value cannot wrap inside.
        if (minor < 0 || minor >= (steep ? w : h))
            continue;
        if (steep)
            invertPixel(int(minor), int(major));
        else
            invertPixel(int(major), int(minor));
    }
}

void PixMapARGB32::invertLine(const ClipRect& rect)
{
    invertLine(GPoint(rect.left, rect.top), GPoint(rect.right, rect.bottom));
}

void PixMapARGB32::invertRectOutline(const ClipRect& rect)
{
    const ClipRect r = rect.normalized();
    const int64_t w = int64_t(r.right) - r.left;
    const int64_t h = int64_t(r.bottom) - r.top;
    if (w == 0 || h == 0)
        return;
    // A rectangle one pixel thin is its one line of pixels: the four-line
    // outline would invert its pixels twice and cancel them.
    if (w == 1) {
        invertLine(GPoint(r.left, r.top), GPoint(r.left, r.bottom));
        return;
    }
    if (h == 1) {
        invertLine(GPoint(r.left, r.top), GPoint(r.right, r.top));
        return;
    }
    const GPoint topLeft(r.left, r.top);
    const GPoint topRight(r.right - 1, r.top);
    const GPoint bottomRight(r.right - 1, r.bottom - 1);
    const GPoint bottomLeft(r.left, r.bottom - 1);
    invertLine(topLeft, topRight);
    invertLine(topRight, bottomRight);
    invertLine(bottomRight, bottomLeft);
    invertLine(bottomLeft, topLeft);
}

namespace {

// The outline of the ellipse with half axes a + 1/2 and b + 1/2 around the
// centre: a pixel (x, y), relative to the centre, lies inside when
// 4 Q^2 x^2 + 4 P^2 y^2 <= P^2 Q^2 with P = 2a + 1, Q = 2b + 1. The outline is
// the inner border of that set: the inside pixels of a row whose neighbour
// one row further out is outside, plus the row's outermost inside pixel, so
// the curve stays 8-connected. Every row is found on its own, which lets the
// caller walk only the rows and columns that lie on the map.
class EllipseRows
{
public:
    EllipseRows(int64_t a, int64_t b)
        : p2_(uint128(2 * a + 1) * uint128(2 * a + 1)), q2_(uint128(2 * b + 1) * uint128(2 * b + 1)), a_(a), b_(b)
    {
    }

    // The outermost inside x of row y (0 <= y <= b); never below 0, since
    // the centre column lies inside up to row b.
    int64_t outer(int64_t y) const
    {
        const uint128 rest = p2_ * (q2_ - uint128(4) * uint128(y) * uint128(y));
        const long double estimate =
            std::sqrt(static_cast<long double>(rest) / (4.0L * static_cast<long double>(q2_)));
        int64_t x = std::min<int64_t>(a_, static_cast<int64_t>(estimate));
        while (x > 0 && !inside(x, rest))
            --x;
        while (x < a_ && inside(x + 1, rest))
            ++x;
        return x;
    }

    // The first x of row y's stretch of outline (its last is outer(y)).
    int64_t first(int64_t y) const
    {
        if (y >= b_)
            return 0;
        return std::min(outer(y + 1) + 1, outer(y));
    }

private:
    using uint128 = unsigned __int128;

    bool inside(int64_t x, const uint128& rest) const { return uint128(4) * q2_ * uint128(x) * uint128(x) <= rest; }

    uint128 p2_;
    uint128 q2_;
    int64_t a_;
    int64_t b_;
};

} // namespace

void PixMapARGB32::invertEllipse(const ClipRect& rect)
{
    const ClipRect r = rect.normalized();
    const int64_t w = int64_t(r.right) - r.left;
    const int64_t h = int64_t(r.bottom) - r.top;
    if (w == 0 || h == 0)
        return;
    // The half axes; a rectangle two pixels or less across gives a straight line.
    const int64_t a = std::max<int64_t>(0, w / 2 - 1);
    const int64_t b = std::max<int64_t>(0, h / 2 - 1);
    const int64_t cx = (int64_t(r.left) + r.right) / 2;
    const int64_t cy = (int64_t(r.top) + r.bottom) / 2;
    const EllipseRows rows(a, b);
    const int64_t yFrom = std::max<int64_t>(0, cy - b);
    const int64_t yTo = std::min<int64_t>(int64_t(height()) - 1, cy + b);
    for (int64_t py = yFrom; py <= yTo; ++py) {
        const int64_t y = py < cy ? cy - py : py - cy;
        const int64_t lo = rows.first(y);
        const int64_t hi = rows.outer(y);
        // Right half cx + x and left half cx - x, x in [lo, hi], each clipped
        // to the map's columns; the centre column belongs to the right half
        // only, so it is inverted once.
        const int64_t rightFrom = std::max<int64_t>(cx + lo, 0);
        const int64_t rightTo = std::min<int64_t>(cx + hi, int64_t(width()) - 1);
        for (int64_t px = rightFrom; px <= rightTo; ++px)
            invertPixel(int(px), int(py));
        const int64_t leftFrom = std::max<int64_t>(cx - hi, 0);
        const int64_t leftTo = std::min<int64_t>(cx - std::max<int64_t>(lo, 1), int64_t(width()) - 1);
        for (int64_t px = leftFrom; px <= leftTo; ++px)
            invertPixel(int(px), int(py));
    }
}
