#include "MedianEffect.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Sliding extremes of values[0..n) over the windows [lo(i), hi(i)] of
// outputs i = 0..count, both bounds rising with i: a queue of candidate
// indices whose values strictly improve from back to front, so each index
// enters and leaves once.
template <class Value, class Lo, class Hi, class Out>
void slide(Value value, int count, Lo lo, Hi hi, bool maximum, std::vector<int>& queue, Out out)
{
    int head = 0, tail = 0, next = 0;
    for (int i = 0; i < count; ++i) {
        for (; next <= hi(i); ++next) {
            const uint8_t v = value(next);
            while (tail > head && (maximum ? value(queue[tail - 1]) <= v : value(queue[tail - 1]) >= v))
                --tail;
            queue[tail++] = next;
        }
        while (queue[head] < lo(i))
            ++head;
        out(i, value(queue[head]));
    }
}

}  // namespace

bool MedianEffect::applyMinMax(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
                               const PixChannel* mask, int rX, int rY, bool maximum)
{
    ClipRect area;
    if (!fx::applyArea(rect, target, source, mask, area))
        return false;
    if (area.right <= area.left || area.bottom <= area.top)
        return true;
    const int w = target.width();
    const int h = target.height();
    const uint32_t* src = source.argb();
    std::vector<uint32_t> copy;
    if (target.argb() == source.argb()) {
        copy.assign(src, src + int64_t(w) * h);
        src = copy.data();
    }
    // The clipped window is a product of a column range and a row range, so
    // its extreme is the extreme over its columns of each column's extreme
    // over the window rows: a vertical pass gives every column its extremes
    // for all rows of the area, a horizontal pass takes those of the window
    // columns; both slide, so the cost per pixel is flat in the radii.
    const int c0 = std::max(area.left - rX, 0);
    const int c1 = std::min(area.right - 1 + rX, w - 1);
    const int columns = c1 - c0 + 1;
    const int rows = area.bottom - area.top;
    const int r0 = std::max(area.top - rY, 0);
    std::vector<uint32_t> vert(std::size_t(columns) * std::size_t(rows));
    std::vector<int> queue(std::size_t(std::max(w, h)) + 1);
    for (int c = c0; c <= c1; ++c) {
        uint32_t* col = vert.data() + (c - c0);
        for (int shift = 0; shift <= 16; shift += 8) {
            slide([&](int i) { return uint8_t(src[int64_t(r0 + i) * w + c] >> shift); }, rows,
                  [&](int i) { return std::max(area.top + i - rY, 0) - r0; },
                  [&](int i) { return std::min(area.top + i + rY, h - 1) - r0; }, maximum, queue,
                  [&](int i, uint8_t v) {
                      uint32_t& d = col[std::size_t(i) * std::size_t(columns)];
                      d = (shift == 0 ? 0 : d) | uint32_t(v) << shift;
                  });
        }
    }
    fx::RowProgress progress(*this, area);
    for (int y = area.top; y < area.bottom; ++y) {
        progress.row(y);
        const uint32_t* row = vert.data() + std::size_t(y - area.top) * std::size_t(columns);
        uint32_t* out = target.argb() + int64_t(y) * w;
        const uint8_t* m = mask ? mask->pixels() + int64_t(y) * w : nullptr;
        const int count = area.right - area.left;
        for (int shift = 0; shift <= 16; shift += 8) {
            slide([&](int i) { return uint8_t(row[i] >> shift); }, count,
                  [&](int i) { return std::max(area.left + i - rX, 0) - c0; },
                  [&](int i) { return std::min(area.left + i + rX, w - 1) - c0; }, maximum, queue,
                  [&](int i, uint8_t v) {
                      const int x = area.left + i;
                      if (m && !m[x])
                          return;
                      const uint32_t keep = out[x] & ~(0xFFu << shift);
                      out[x] = keep | uint32_t(v) << shift;
                  });
        }
        for (int x = area.left; x < area.right; ++x)
            if (m && !m[x])
                out[x] = (out[x] & 0xFF000000u) | (src[int64_t(y) * w + x] & 0xFFFFFFu);
    }
    return true;
}

namespace {

uint8_t lowerMedian(const uint16_t* hist, int half)
{
    int count = 0;
    for (int v = 0; v < 256; ++v) {
        count += hist[v];
        if (count >= half)
            return uint8_t(v);
    }
    return 255;
}

uint32_t keepNear(uint32_t s, uint32_t median, int threshold)
{
    const int d = int(s) - int(median);
    return (d < 0 ? -d : d) <= threshold ? s : median;
}

}  // namespace

bool MedianEffect::applyMedian(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
                               const PixChannel* mask, int rX, int rY, int threshold)
{
    ClipRect area;
    if (!fx::applyArea(rect, target, source, mask, area))
        return false;
    if (area.right <= area.left || area.bottom <= area.top)
        return true;
    const int w = target.width();
    const int h = target.height();
    const uint32_t* src = source.argb();
    std::vector<uint32_t> copy;
    if (target.argb() == source.argb()) {
        copy.assign(src, src + int64_t(w) * h);
        src = copy.data();
    }
    // One histogram (red, green, blue: 768 counters) per column that any
    // window of the area reaches, over the current row's window rows; going
    // down a row drops the leaving row and adds the entering one, so a pixel
    // costs one column added to and one removed from the window's histogram
    // whatever the radii. The window histogram holds exactly the clipped
    // window, as a column-by-column sum would.
    const int c0 = std::max(area.left - rX, 0);
    const int c1 = std::min(area.right - 1 + rX, w - 1);
    const int columns = c1 - c0 + 1;
    std::vector<uint16_t> colHist(std::size_t(columns) * 768, 0);
    auto addRow = [&](int yy, int step) {
        const uint32_t* row = src + int64_t(yy) * w;
        for (int c = c0; c <= c1; ++c) {
            uint16_t* hc = colHist.data() + std::size_t(c - c0) * 768;
            const uint32_t p = row[c];
            hc[p >> 16 & 0xFF] = uint16_t(hc[p >> 16 & 0xFF] + step);
            hc[256 + (p >> 8 & 0xFF)] = uint16_t(hc[256 + (p >> 8 & 0xFF)] + step);
            hc[512 + (p & 0xFF)] = uint16_t(hc[512 + (p & 0xFF)] + step);
        }
    };
    int top = std::max(area.top - rY, 0);
    int bottom = std::min(area.top + rY, h - 1);
    for (int yy = top; yy <= bottom; ++yy)
        addRow(yy, 1);
    uint16_t window[768];
    auto addColumn = [&](int c, bool add) {
        const uint16_t* hc = colHist.data() + std::size_t(c - c0) * 768;
        if (add)
            for (int i = 0; i < 768; ++i)
                window[i] = uint16_t(window[i] + hc[i]);
        else
            for (int i = 0; i < 768; ++i)
                window[i] = uint16_t(window[i] - hc[i]);
    };
    fx::RowProgress progress(*this, area);
    for (int y = area.top; y < area.bottom; ++y) {
        progress.row(y);
        const int newTop = std::max(y - rY, 0);
        const int newBottom = std::min(y + rY, h - 1);
        for (; top < newTop; ++top)
            addRow(top, -1);
        while (bottom < newBottom)
            addRow(++bottom, 1);
        const int rows = bottom - top + 1;
        std::memset(window, 0, sizeof window);
        int n = 0;
        uint32_t* out = target.argb() + int64_t(y) * w;
        const uint8_t* m = mask ? mask->pixels() + int64_t(y) * w : nullptr;
        for (int x = area.left; x < area.right; ++x) {
            if (x == area.left) {
                for (int c = std::max(x - rX, 0); c <= std::min(x + rX, w - 1); ++c) {
                    addColumn(c, true);
                    n += rows;
                }
            } else {
                if (x - rX - 1 >= 0) {
                    addColumn(x - rX - 1, false);
                    n -= rows;
                }
                if (x + rX <= w - 1) {
                    addColumn(x + rX, true);
                    n += rows;
                }
            }
            const uint32_t s = src[int64_t(y) * w + x];
            uint32_t rgb = s & 0xFFFFFFu;
            if (!m || m[x]) {
                const int half = n / 2;
                uint32_t r = lowerMedian(window, half);
                uint32_t g = lowerMedian(window + 256, half);
                uint32_t b = lowerMedian(window + 512, half);
                if (threshold >= 0) {
                    r = keepNear(s >> 16 & 0xFF, r, threshold);
                    g = keepNear(s >> 8 & 0xFF, g, threshold);
                    b = keepNear(s & 0xFF, b, threshold);
                }
                rgb = r << 16 | g << 8 | b;
            }
            out[x] = (out[x] & 0xFF000000u) | rgb;
        }
    }
    return true;
}
