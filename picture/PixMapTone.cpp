// PixMapARGB32's tone and colour operations: histogram, the automatic
// contrast and colour stretches, the colour of a pixel and of a rectangle.

#include <algorithm>
#include <array>
#include <cstring>

#include "PixMapARGB32.h"

namespace {

using Table = std::array<uint8_t, 256>;

struct Range {
    int lo;
    int hi;
};

// lo is the smallest value with at least clip pixels at or below it, hi the
// largest with at least clip pixels at or above it; clip 0 gives 0..255.
Range clipRange(const int32_t* counts, int64_t clip)
{
    Range range{0, 255};
    int64_t below = 0;
    for (int v = 0; v < 256; ++v) {
        below += counts[v];
        if (below >= clip) {
            range.lo = v;
            break;
        }
    }
    int64_t above = 0;
    for (int v = 255; v >= 0; --v) {
        above += counts[v];
        if (above >= clip) {
            range.hi = v;
            break;
        }
    }
    return range;
}

// x becomes ((x - lo) * (65536 / (hi - lo))) >> 8, clamped; an empty range
// keeps every value.
Table stretchTable(const Range& range)
{
    Table table;
    for (int x = 0; x < 256; ++x) {
        if (range.hi == range.lo) {
            table[std::size_t(x)] = uint8_t(x);
            continue;
        }
        const int32_t scale = 65536 / (range.hi - range.lo);
        const int32_t v = ((x - range.lo) * scale) >> 8;
        table[std::size_t(x)] = uint8_t(std::clamp(v, 0, 255));
    }
    return table;
}

// The three clip ranges of the map's histogram: red, green, blue.
std::array<Range, 3> channelRanges(const PixMapARGB32& map)
{
    std::array<int32_t, PixMapARGB32::kHistogramEntries> counts;
    map.histogram(counts.data());
    // 2 % of the pixels, rounded down.
    const int64_t clip = int64_t(map.width()) * map.height() / 50;
    return {clipRange(counts.data(), clip), clipRange(counts.data() + 256, clip),
            clipRange(counts.data() + 512, clip)};
}

void applyTables(PixMapARGB32& map, const Table& red, const Table& green, const Table& blue)
{
    uint8_t* p = map.pixels();
    for (int64_t i = 0, n = int64_t(map.width()) * map.height(); i < n; ++i, p += 4) {
        p[0] = blue[p[0]];
        p[1] = green[p[1]];
        p[2] = red[p[2]];
    }
}

}  // namespace

void PixMapARGB32::histogram(int32_t* table) const
{
    std::memset(table, 0, kHistogramEntries * sizeof(int32_t));
    int32_t* red = table;
    int32_t* green = table + 256;
    int32_t* blue = table + 512;
    const uint8_t* p = pixels();
    for (int64_t i = 0, n = int64_t(width()) * height(); i < n; ++i, p += 4) {
        ++blue[p[0]];
        ++green[p[1]];
        ++red[p[2]];
    }
}

bool PixMapARGB32::autoContrast()
{
    const std::array<Range, 3> ranges = channelRanges(*this);
    Range common = ranges[0];
    for (const Range& r : ranges) {
        common.lo = std::min(common.lo, r.lo);
        common.hi = std::max(common.hi, r.hi);
    }
    const Table table = stretchTable(common);
    applyTables(*this, table, table, table);
    return true;
}

bool PixMapARGB32::autoColor()
{
    const std::array<Range, 3> ranges = channelRanges(*this);
    applyTables(*this, stretchTable(ranges[0]), stretchTable(ranges[1]), stretchTable(ranges[2]));
    return true;
}

GColor PixMapARGB32::colorAt(const GPoint& point) const
{
    GColor colour(0, 0, 0, 255);
    if (point.x >= 0 && point.x < width() && point.y >= 0 && point.y < height())
        colour.setARGB(argb()[int64_t(point.y) * width() + point.x]);
    return colour;
}

GColor PixMapARGB32::averageColor(const ClipRect& rect) const
{
    const ClipRect r = rect.normalized().intersected(ClipRect(size()));
    if (r.isEmpty())
        return GColor(0, 0, 0, 255);
    // 64-bit sums: 255 times more than 16.8 million pixels passes 2^32.
    uint64_t sum[3] = {0, 0, 0};
    for (int32_t y = r.top; y < r.bottom; ++y) {
        const uint8_t* p = pixels() + (int64_t(y) * width() + r.left) * 4;
        for (int32_t x = r.left; x < r.right; ++x, p += 4) {
            sum[0] += p[0];
            sum[1] += p[1];
            sum[2] += p[2];
        }
    }
    const uint64_t count = uint64_t(r.right - r.left) * uint64_t(r.bottom - r.top);
    return GColor(uint8_t(sum[2] / count), uint8_t(sum[1] / count), uint8_t(sum[0] / count), 255);
}
