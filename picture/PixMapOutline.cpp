// The inverting outline primitives of PixMapARGB32.

#include <algorithm>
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

void PixMapARGB32::invertEllipse(const ClipRect& rect)
{
    const ClipRect r = rect.normalized();
    const int64_t a = (int64_t(r.right) - r.left) / 2 - 1;
    const int64_t b = (int64_t(r.bottom) - r.top) / 2 - 1;
    const int64_t cx = (int64_t(r.left) + r.right) / 2;
    const int64_t cy = (int64_t(r.top) + r.bottom) / 2;
    auto plot = [this](int64_t x, int64_t y) {
        if (x >= 0 && x < width() && y >= 0 && y < height())
            invertPixel(int(x), int(y));
    };
    // Mirrored points that coincide are inverted once, or they would cancel.
    auto plotPair = [&](int64_t x, int64_t y) {
        plot(cx - x, y);
        if (x != 0)
            plot(cx + x, y);
    };
    plot(cx, cy - b);
    if (b != 0)
        plot(cx, cy + b);
    const int64_t a2 = a * a;
    const int64_t b2 = b * b;
    int64_t x = 0;
    int64_t y = b;
    int64_t d1 = 2 * b2 + (1 - 2 * b) * a2;
    int64_t d2 = b2 - 2 * a2 * (2 * b - 1);
    while (y >= 1) {
        if (d1 < 0) {
            d1 += 2 * b2 * (2 * x + 3);
            d2 += 4 * b2 * (x + 1);
            ++x;
        } else if (d2 < 0) {
            d1 += 2 * b2 * (2 * x + 3) - 4 * a2 * (y - 1);
            d2 += 4 * b2 * (x + 1) - 2 * a2 * (2 * y - 3);
            ++x;
            --y;
        } else {
            d1 -= 4 * a2 * (y - 1);
            d2 -= 2 * a2 * (2 * y - 3);
            --y;
        }
        plotPair(x, cy - y);
        if (y != 0)
            plotPair(x, cy + y);
    }
}
