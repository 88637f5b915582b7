#include "MedianEffect.h"

#include <algorithm>
#include <cstring>
#include <vector>

bool MedianEffect::applyMinMax(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
                               const PixChannel* mask, int rX, int rY, bool maximum)
{
    ClipRect area;
    if (!fx::applyArea(rect, target, source, mask, area))
        return false;
    const int w = target.width();
    const int h = target.height();
    const uint32_t* src = source.argb();
    const uint8_t start = maximum ? 0 : 255;
    // The window reads the source only, so a target that is the source
    // needs the source rows kept apart.
    std::vector<uint32_t> copy;
    if (target.argb() == source.argb()) {
        copy.assign(src, src + int64_t(w) * h);
        src = copy.data();
    }
    auto better = [maximum](uint8_t a, uint8_t b) { return maximum ? (b > a ? b : a) : (b < a ? b : a); };
    fx::RowProgress progress(*this, area);
    for (int y = area.top; y < area.bottom; ++y) {
        progress.row(y);
        std::memset(m_red, 0, sizeof m_red);
        std::memset(m_green, 0, sizeof m_green);
        std::memset(m_blue, 0, sizeof m_blue);
        const int top = std::max(y - rY, 0);
        const int bottom = std::min(y + rY, h - 1);
        auto column = [&](int c) {
            uint8_t r = start, g = start, b = start;
            for (int yy = top; yy <= bottom; ++yy) {
                const uint32_t p = src[int64_t(yy) * w + c];
                r = better(r, uint8_t(p >> 16));
                g = better(g, uint8_t(p >> 8));
                b = better(b, uint8_t(p));
            }
            m_red[c & 127] = r;
            m_green[c & 127] = g;
            m_blue[c & 127] = b;
        };
        uint32_t* out = target.argb() + int64_t(y) * w;
        const uint8_t* m = mask ? mask->pixels() + int64_t(y) * w : nullptr;
        for (int x = area.left; x < area.right; ++x) {
            const int left = std::max(x - rX, 0);
            const int right = std::min(x + rX, w - 1);
            if (x == area.left) {
                for (int c = left; c <= right; ++c)
                    column(c);
            } else {
                column(right);
            }
            uint8_t r = start, g = start, b = start;
            for (int c = left; c <= right; ++c) {
                r = better(r, uint8_t(m_red[c & 127]));
                g = better(g, uint8_t(m_green[c & 127]));
                b = better(b, uint8_t(m_blue[c & 127]));
            }
            const uint32_t s = src[int64_t(y) * w + x];
            const uint32_t rgb = !m || m[x] ? uint32_t(r) << 16 | uint32_t(g) << 8 | b : s & 0xFFFFFFu;
            out[x] = (out[x] & 0xFF000000u) | rgb;
        }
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
