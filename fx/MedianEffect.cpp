#include "MedianEffect.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The larger (maximum) or smaller of each byte of two pixels; the alpha byte
// goes along and is dropped by the caller.
struct PickMax {
    static constexpr uint8_t kNeutral = 0;
    static uint8_t byte(uint8_t a, uint8_t b) { return a > b ? a : b; }
#if defined(__SSE2__)
    static __m128i vec(__m128i a, __m128i b) { return _mm_max_epu8(a, b); }
#endif
};
struct PickMin {
    static constexpr uint8_t kNeutral = 255;
    static uint8_t byte(uint8_t a, uint8_t b) { return a < b ? a : b; }
#if defined(__SSE2__)
    static __m128i vec(__m128i a, __m128i b) { return _mm_min_epu8(a, b); }
#endif
};

template <class Pick>
uint32_t pickPixel(uint32_t a, uint32_t b)
{
#if defined(__SSE2__)
    return uint32_t(_mm_cvtsi128_si32(Pick::vec(_mm_cvtsi32_si128(int(a)), _mm_cvtsi32_si128(int(b)))));
#else
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= uint32_t(Pick::byte(uint8_t(a >> shift), uint8_t(b >> shift))) << shift;
    return out;
#endif
}

// out[i] = pick(a[i], b[i]) byte by byte over n pixels.
template <class Pick>
void pickRow(uint32_t* out, const uint32_t* a, const uint32_t* b, int n)
{
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), Pick::vec(va, vb));
    }
#endif
    for (; i < n; ++i)
        out[i] = pickPixel<Pick>(a[i], b[i]);
}

// The extremes of a window that slides over a sequence padded with neutral
// values, by van Herk and Gil-Werman: the sequence is cut into blocks of the
// window's length k; a window starting at i ends in the next block, so its
// extreme is the pick of the suffix extreme of i's block from i and the prefix
// extreme of the next block up to i + k - 1. Three picks per element,
// whatever k is. A clipped window's extreme is the padded window's, since the
// neutral value never wins.
//
// Vertical pass: the sequence elements are rows (columns c0..c1 of the
// source, or neutral rows above and below the picture); each output row is
// the picked row of its window, in row order, so memory is read row by row.
template <class Pick>
class VerticalExtremes {
public:
    VerticalExtremes(const uint32_t* src, int width, int height, int c0, int columns, int firstRow, int radius)
        : m_src(src), m_width(width), m_height(height), m_c0(c0), m_columns(columns), m_firstRow(firstRow),
          m_k(2 * radius + 1), m_neutral(std::size_t(columns), Pick::kNeutral * 0x01010101u),
          m_suffix(std::size_t(m_k) * columns), m_prefix(std::size_t(m_k) * columns)
    {
    }

    // Row j of the output (window rows firstRow + j .. firstRow + j + k - 1).
    const uint32_t* row(int j)
    {
        const int block = j / m_k;
        if (block != m_block)
            fillBlock(block);
        const int i = j - block * m_k;
        const uint32_t* suffix = &m_suffix[std::size_t(i) * m_columns];
        if (i == 0)
            return suffix;  // the window is the whole block
        pickRow<Pick>(m_out.data(), suffix, &m_prefix[std::size_t(i - 1) * m_columns], m_columns);
        return m_out.data();
    }

private:
    const uint32_t* input(int t) const
    {
        const int y = m_firstRow + t;
        return y < 0 || y >= m_height ? m_neutral.data() : m_src + int64_t(y) * m_width + m_c0;
    }

    // Suffix extremes of block b and prefix extremes of block b + 1.
    void fillBlock(int b)
    {
        m_block = b;
        m_out.resize(std::size_t(m_columns));
        const int first = b * m_k;
        const std::size_t n = std::size_t(m_columns);
        std::copy_n(input(first + m_k - 1), n, &m_suffix[(m_k - 1) * n]);
        for (int i = m_k - 2; i >= 0; --i)
            pickRow<Pick>(&m_suffix[i * n], input(first + i), &m_suffix[(i + 1) * n], m_columns);
        std::copy_n(input(first + m_k), n, &m_prefix[0]);
        for (int i = 1; i < m_k - 1; ++i)
            pickRow<Pick>(&m_prefix[i * n], input(first + m_k + i), &m_prefix[(i - 1) * n], m_columns);
    }

    const uint32_t* m_src;
    int m_width, m_height, m_c0, m_columns, m_firstRow, m_k;
    int m_block = -1;
    std::vector<uint32_t> m_neutral, m_suffix, m_prefix, m_out;
};

// Horizontal pass over one row: in[u] for u = 0 .. count + 2 * radius - 1 is
// the padded row; out[x] the extreme of in[x .. x + 2 * radius].
template <class Pick>
void horizontalExtremes(uint32_t* out, const uint32_t* in, int count, int radius, std::vector<uint32_t>& prefix,
                        std::vector<uint32_t>& suffix)
{
    const int k = 2 * radius + 1;
    const int n = count + 2 * radius;
    prefix.resize(std::size_t(n));
    suffix.resize(std::size_t(n));
    for (int u = 0; u < n; ++u)
        prefix[u] = u % k == 0 ? in[u] : pickPixel<Pick>(prefix[u - 1], in[u]);
    for (int u = n - 1; u >= 0; --u)
        suffix[u] = u == n - 1 || (u + 1) % k == 0 ? in[u] : pickPixel<Pick>(suffix[u + 1], in[u]);
    pickRow<Pick>(out, suffix.data(), prefix.data() + (k - 1), count);
}

template <class Pick>
void minMaxRows(const ClipRect& area, int y0, int y1, PixMapARGB32& target, const uint32_t* src,
                const PixChannel* mask, int rX, int rY, gh::RowGate& gate)
{
    const int w = target.width();
    const int h = target.height();
    const int count = area.right - area.left;
    // Columns any window reaches, as they sit in the padded row.
    const int c0 = std::max(area.left - rX, 0);
    const int c1 = std::min(area.right - 1 + rX, w - 1);
    const int columns = c1 - c0 + 1;
    const int lead = c0 - (area.left - rX);  // neutral pixels before column c0
    VerticalExtremes<Pick> vertical(src, w, h, c0, columns, y0 - rY, rY);
    std::vector<uint32_t> padded(std::size_t(count + 2 * rX), Pick::kNeutral * 0x01010101u);
    std::vector<uint32_t> picked(static_cast<std::size_t>(count)), prefix, suffix;
    for (int y = y0; y < y1; ++y) {
        if (!gate.next())
            return;
        const uint32_t* column = vertical.row(y - y0);
        std::copy_n(column, columns, padded.begin() + lead);
        horizontalExtremes<Pick>(picked.data(), padded.data(), count, rX, prefix, suffix);
        const uint32_t* s = src + int64_t(y) * w;
        uint32_t* out = target.argb() + int64_t(y) * w;
        const uint8_t* m = mask ? mask->pixels() + int64_t(y) * w : nullptr;
        for (int x = area.left; x < area.right; ++x) {
            const uint32_t rgb = (!m || m[x] ? picked[x - area.left] : s[x]) & 0xFFFFFFu;
            out[x] = (out[x] & 0xFF000000u) | rgb;
        }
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
    const uint32_t* src = source.argb();
    // The windows read the source only, so a target that is the source
    // needs the source rows kept apart.
    std::vector<uint32_t> copy;
    if (target.argb() == source.argb()) {
        copy.assign(src, src + int64_t(target.width()) * target.height());
        src = copy.data();
    }
    fx::RowProgress progress(*this, area);
    // A band sets up one block of window rows first.
    return fx::forAreaBands(
        area, progress,
        [&](int y0, int y1, gh::RowGate& gate) {
            if (maximum)
                minMaxRows<PickMax>(area, y0, y1, target, src, mask, rX, rY, gate);
            else
                minMaxRows<PickMin>(area, y0, y1, target, src, mask, rX, rY, gate);
        },
        4 * (2 * rY + 1));
}

namespace {

// The column histograms of the three channels: per column 16 coarse counters
// per channel (red, green, blue), each the sum of 16 of the channel's 256
// fine counters. The coarse counters of all columns lie together, and the
// fine counters by channel and coarse bin, then column, so that the window's
// steps read memory that lies close.
struct ColumnHistograms {
    ColumnHistograms(int columns)
        : columns(columns), coarse(std::size_t(columns) * 48), fine(std::size_t(columns) * 768)
    {
    }
    uint16_t* coarseOf(int column) { return &coarse[std::size_t(column) * 48]; }
    uint16_t* fineOf(int bin, int column) { return &fine[(std::size_t(bin) * columns + column) * 16]; }
    void add(int column, uint32_t p, int step)
    {
        uint16_t* c = coarseOf(column);
        for (int channel = 0; channel < 3; ++channel) {
            const int v = p >> (16 - 8 * channel) & 0xFF;
            const int bin = channel * 16 + (v >> 4);
            c[bin] = uint16_t(c[bin] + step);
            uint16_t* f = fineOf(bin, column) + (v & 15);
            *f = uint16_t(*f + step);
        }
    }
    int columns;
    std::vector<uint16_t> coarse, fine;
};

// The histogram of a window over the column histograms' columns left..right.
// Its coarse counters follow every step of the window; the 16 fine counters
// of one coarse bin of a channel are brought up to the window only when a
// search goes into that bin, by the columns that left and entered since they
// were last brought up, or summed anew when that is less work. A search then
// reads 16 coarse and at most 16 fine counters, and a step costs the coarse
// counters plus the few fine bins the medians fall in.
class MedianWindow {
public:
    MedianWindow(ColumnHistograms& columns, int c0) : m_columns(columns), m_c0(c0) {}

    void start(int left, int right)
    {
        std::memset(m_coarse, 0, sizeof m_coarse);
        for (int c = left; c <= right; ++c)
            add<48>(m_coarse, m_columns.coarseOf(c - m_c0));
        for (int i = 0; i < 48; ++i) {
            m_binLeft[i] = 0;
            m_binRight[i] = -1;
        }
        m_left = left;
        m_right = right;
    }

    // Moves the window to left..right, neither below its present bounds.
    void step(int left, int right)
    {
        for (; m_left < left; ++m_left)
            subtract<48>(m_coarse, m_columns.coarseOf(m_left - m_c0));
        while (m_right < right)
            add<48>(m_coarse, m_columns.coarseOf(++m_right - m_c0));
    }

    // The smallest value of the channel whose count in the window reaches half.
    uint8_t lowerMedian(int channel, int half)
    {
        const uint16_t* coarse = m_coarse + channel * 16;
        int count = 0;
        int bin = 0;
        for (; bin < 15; ++bin) {
            if (count + coarse[bin] >= half)
                break;
            count += coarse[bin];
        }
        const uint16_t* fine = fineBin(channel * 16 + bin);
        for (int v = 0; v < 16; ++v) {
            count += fine[v];
            if (count >= half)
                return uint8_t(bin * 16 + v);
        }
        return 255;
    }

private:
    const uint16_t* fineBin(int bin)
    {
        uint16_t* fine = m_fine + bin * 16;
        const int left = m_binLeft[bin], right = m_binRight[bin];
        const int width = m_right - m_left + 1;
        if (right < m_left || (m_left - left) + (m_right - right) > width) {
            std::memset(fine, 0, 16 * sizeof *fine);
            for (int c = m_left; c <= m_right; ++c)
                add<16>(fine, m_columns.fineOf(bin, c - m_c0));
        } else {
            for (int c = left; c < m_left; ++c)
                subtract<16>(fine, m_columns.fineOf(bin, c - m_c0));
            for (int c = right + 1; c <= m_right; ++c)
                add<16>(fine, m_columns.fineOf(bin, c - m_c0));
        }
        m_binLeft[bin] = m_left;
        m_binRight[bin] = m_right;
        return fine;
    }

    template <int N>
    static void add(uint16_t* to, const uint16_t* from)
    {
        for (int i = 0; i < N; ++i)
            to[i] = uint16_t(to[i] + from[i]);
    }
    template <int N>
    static void subtract(uint16_t* to, const uint16_t* from)
    {
        for (int i = 0; i < N; ++i)
            to[i] = uint16_t(to[i] - from[i]);
    }

    ColumnHistograms& m_columns;
    int m_c0;
    int m_left = 0, m_right = -1;
    uint16_t m_coarse[48];
    uint16_t m_fine[768];
    int m_binLeft[48], m_binRight[48];  // the columns each fine bin holds
};

uint32_t keepNear(uint32_t s, uint32_t median, int threshold)
{
    const int d = int(s) - int(median);
    return (d < 0 ? -d : d) <= threshold ? s : median;
}

// The output pixel from the source pixel s and the three channel medians:
// with a threshold, a channel keeps its own value when it lies that near the
// median. The target's alpha stays.
uint32_t medianPixel(uint32_t out, uint32_t s, uint32_t r, uint32_t g, uint32_t b, int threshold)
{
    if (threshold >= 0) {
        r = keepNear(s >> 16 & 0xFF, r, threshold);
        g = keepNear(s >> 8 & 0xFF, g, threshold);
        b = keepNear(s & 0xFF, b, threshold);
    }
    return (out & 0xFF000000u) | r << 16 | g << 8 | b;
}

// For small windows one 256-counter histogram per channel slides along the
// row, a column of the window in and one out per pixel, and each channel's
// median is found from the one before: the count of values below it is kept
// up to date, and between neighbouring windows the median moves by a few
// values, so no search from the bottom is needed.
class TrackedMedian {
public:
    // Empties the histograms; the medians stay where they were, which is as
    // good a starting point as any and usually a near one.
    void clear()
    {
        std::memset(m_count, 0, sizeof m_count);
        std::memset(m_below, 0, sizeof m_below);
    }

    void add(uint32_t p, int step)
    {
        for (int channel = 0; channel < 3; ++channel) {
            const int v = p >> (16 - 8 * channel) & 0xFF;
            m_count[channel][v] = uint16_t(m_count[channel][v] + step);
            // Without a branch: whether v lies below the median is a coin toss.
            m_below[channel] += step & -int(v < m_median[channel]);
        }
    }

    // The smallest value of the channel whose count reaches half (half >= 1).
    uint8_t lowerMedian(int channel, int half)
    {
        const uint16_t* count = m_count[channel];
        int m = m_median[channel];
        int below = m_below[channel];
        while (below >= half)
            below -= count[--m];
        while (below + count[m] < half)
            below += count[m++];
        m_median[channel] = m;
        m_below[channel] = below;
        return uint8_t(m);
    }

private:
    uint16_t m_count[3][256];
    int m_median[3] = {0, 0, 0};
    int m_below[3] = {0, 0, 0};  // the count of values below each median
};

// Up to this vertical radius a step of the tracked histograms (a column in,
// one out) costs less than a step of the column histograms.
constexpr int kTrackedMaxRadius = 4;

void trackedMedianRows(const ClipRect& area, int y0, int y1, PixMapARGB32& target, const uint32_t* src,
                       const PixChannel* mask, int rX, int rY, int threshold, gh::RowGate& gate)
{
    const int w = target.width();
    const int h = target.height();
    TrackedMedian window;
    for (int y = y0; y < y1; ++y) {
        if (!gate.next())
            return;
        const int top = std::max(y - rY, 0);
        const int bottom = std::min(y + rY, h - 1);
        const int rows = bottom - top + 1;
        const uint32_t* first = src + int64_t(top) * w;
        auto addColumn = [&](int c, int step) {
            const uint32_t* p = first + c;
            for (int i = 0; i < rows; ++i, p += w)
                window.add(*p, step);
        };
        window.clear();
        int left = std::max(area.left - rX, 0);
        int right = std::min(area.left + rX, w - 1);
        for (int c = left; c <= right; ++c)
            addColumn(c, 1);
        uint32_t* out = target.argb() + int64_t(y) * w;
        const uint32_t* in = src + int64_t(y) * w;
        const uint8_t* m = mask ? mask->pixels() + int64_t(y) * w : nullptr;
        for (int x = area.left; x < area.right; ++x) {
            for (; left < x - rX; ++left)
                addColumn(left, -1);
            for (; right < std::min(x + rX, w - 1); ++right)
                addColumn(right + 1, 1);
            if (m && !m[x]) {
                out[x] = (out[x] & 0xFF000000u) | (in[x] & 0xFFFFFFu);
                continue;
            }
            const int half = (right - left + 1) * rows / 2;
            if (half == 0) {
                out[x] = medianPixel(out[x], in[x], 0, 0, 0, threshold);
                continue;
            }
            const uint32_t r = window.lowerMedian(0, half);
            const uint32_t g = window.lowerMedian(1, half);
            const uint32_t b = window.lowerMedian(2, half);
            out[x] = medianPixel(out[x], in[x], r, g, b, threshold);
        }
    }
}

// Rows y0..y1 - 1 of the strip; the last strip of a band counts the rows
// with the gate, the others only look whether to stop.
void medianStrip(const ClipRect& area, int y0, int y1, PixMapARGB32& target, const uint32_t* src,
                 const PixChannel* mask, int rX, int rY, int threshold, gh::RowGate& gate, bool last)
{
    const int w = target.width();
    const int h = target.height();
    // One histogram per column that any window of the area reaches, over the
    // current row's window rows; going down a row drops the leaving row and
    // adds the entering one, so a pixel costs one column added to and one
    // removed from the window's histogram whatever the radii. The window
    // histogram holds exactly the clipped window, as a column-by-column sum
    // would.
    const int c0 = std::max(area.left - rX, 0);
    const int c1 = std::min(area.right - 1 + rX, w - 1);
    const int columns = c1 - c0 + 1;
    ColumnHistograms colHist(columns);
    auto addRow = [&](int yy, int step) {
        const uint32_t* row = src + int64_t(yy) * w;
        for (int c = c0; c <= c1; ++c)
            colHist.add(c - c0, row[c], step);
    };
    int top = std::max(y0 - rY, 0);
    int bottom = std::min(y0 + rY, h - 1);
    for (int yy = top; yy <= bottom; ++yy)
        addRow(yy, 1);
    MedianWindow window(colHist, c0);
    for (int y = y0; y < y1; ++y) {
        if (last ? !gate.next() : gate.stopped())
            return;
        const int newTop = std::max(y - rY, 0);
        const int newBottom = std::min(y + rY, h - 1);
        for (; top < newTop; ++top)
            addRow(top, -1);
        while (bottom < newBottom)
            addRow(++bottom, 1);
        const int rows = bottom - top + 1;
        window.start(std::max(area.left - rX, 0), std::min(area.left + rX, w - 1));
        uint32_t* out = target.argb() + int64_t(y) * w;
        const uint8_t* m = mask ? mask->pixels() + int64_t(y) * w : nullptr;
        for (int x = area.left; x < area.right; ++x) {
            const int left = std::max(x - rX, 0);
            const int right = std::min(x + rX, w - 1);
            window.step(left, right);
            const int n = (right - left + 1) * rows;
            const uint32_t s = src[int64_t(y) * w + x];
            if (m && !m[x]) {
                out[x] = (out[x] & 0xFF000000u) | (s & 0xFFFFFFu);
                continue;
            }
            const int half = n / 2;
            const uint32_t r = window.lowerMedian(0, half);
            const uint32_t g = window.lowerMedian(1, half);
            const uint32_t b = window.lowerMedian(2, half);
            out[x] = medianPixel(out[x], s, r, g, b, threshold);
        }
    }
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
    fx::RowProgress progress(*this, area);
    if (rY <= kTrackedMaxRadius)
        return fx::forAreaBands(area, progress, [&](int y0, int y1, gh::RowGate& gate) {
            trackedMedianRows(area, y0, y1, target, src, mask, rX, rY, threshold, gate);
        });
    // A band goes in strips of columns, each from its top to its bottom, so
    // that the column histograms of a strip stay in the processor's cache;
    // each strip of a band first fills its histograms with the window rows.
    constexpr int kStrip = 256;
    const int strips = (area.right - area.left + kStrip - 1) / kStrip;
    return fx::forAreaBands(
        area, progress,
        [&](int y0, int y1, gh::RowGate& gate) {
            for (int i = 0; i < strips; ++i) {
                ClipRect strip = area;
                strip.left = area.left + i * kStrip;
                strip.right = std::min(strip.left + kStrip, area.right);
                medianStrip(strip, y0, y1, target, src, mask, rX, rY, threshold, gate, i == strips - 1);
                if (gate.stopped())
                    return;
            }
        },
        8 * (2 * rY + 1));
}
