// Rasterisers of the selection shapes on plain mask planes, and the
// Selection operations that combine them with the mask by mode.

#include "SelectionShapes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ChannelKernels.h"
#include "PlatGlobalMemory.h"
#include "ProgressListener.h"
#include "ScratchBuffer_p.h"
#include "Selection.h"
#include "SelectionMask_p.h"

namespace selshape {
namespace {

int64_t clamp64(int64_t v, int64_t lo, int64_t hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// The part of [from, to) that lies in [0, limit).
struct Range {
    int64_t first;
    int64_t end;
    bool isEmpty() const { return first >= end; }
};

Range clipRange(int64_t from, int64_t to, int64_t limit)
{
    return Range{std::max<int64_t>(from, 0), std::min<int64_t>(to, limit)};
}

// The inscribed-ellipse test, on pixel coordinates relative to the plane.
class EllipseTest {
public:
    explicit EllipseTest(const ClipRect& rect)
        : m_left(rect.left), m_top(rect.top), m_a((int64_t(rect.right) - rect.left) / 2.0),
          m_b((int64_t(rect.bottom) - rect.top) / 2.0), m_ratio(m_a / m_b), m_limit(m_a * m_a - 0.5)
    {
    }

    bool inside(int64_t x, int64_t y) const
    {
        const double dx = double(x - m_left) - m_a + 0.5;
        const double dy = (double(y - m_top) - m_b + 0.5) * m_ratio;
        return dx * dx + dy * dy <= m_limit;
    }

private:
    int64_t m_left;
    int64_t m_top;
    double m_a;
    double m_b;
    double m_ratio;
    double m_limit;
};

// The work window of a feathered shape: radius + 2 around it, the lower ends
// clamped to 0 and the upper ones to the last row and column.
struct Window {
    int64_t firstRow, lastRow, firstCol, lastCol;
    bool isEmpty() const { return firstRow > lastRow || firstCol > lastCol; }
};

Window featherWindow(const MaskSpan& mask, const ClipRect& rect, int radius)
{
    const int64_t margin = int64_t(radius) + 2;
    return Window{std::max<int64_t>(rect.top - margin, 0), std::min<int64_t>(rect.bottom + margin, mask.height - 1),
                  std::max<int64_t>(rect.left - margin, 0), std::min<int64_t>(rect.right + margin, mask.width - 1)};
}

// One feathered pass. columnSums(y, firstColumn, count, out) gives the
// vertical kernel sums of the shape for the columns firstColumn.. on row y,
// each summed over the taps top to bottom exactly as the channel blur does,
// so that a feathered shape and a blurred hard one agree. Each column's sum
// is made once per row and reused by every pixel that sees it.
// sums holds the window's width + 2 radius doubles.
template <bool kSubtract, typename ColumnSums>
void featherPass(const MaskSpan& mask, const Window& win, const GaussTaps& kernel, double* sums,
                 ColumnSums columnSums)
{
    const int64_t r = int64_t(kernel.taps.size() / 2);
    const int64_t n = int64_t(kernel.taps.size());
    const double* taps = kernel.taps.data();
    const double s2 = kernel.sum * kernel.sum;
    const int64_t firstColumn = win.firstCol - r;
    const int64_t sumCount = win.lastCol - win.firstCol + 1 + 2 * r;
    const int64_t rows = win.lastRow - win.firstRow;
    for (int64_t y = win.firstRow; y <= win.lastRow; ++y) {
        if (rows > 0) {
            const int64_t percent = (y - win.firstRow) * 100 / rows;
            if (percent % 5 == 0)
                showProgressPercent(int(percent));
        }
        columnSums(y, firstColumn, sumCount, sums);
        uint8_t* row = mask.row(y);
        for (int64_t x = win.firstCol; x <= win.lastCol; ++x) {
            const double* column = sums + (x - r - firstColumn);
            double h = 0.0;
            for (int64_t j = 0; j < n; ++j)
                h += column[j] * taps[j];
            const int v = s2 > 0.001 ? int(h / s2) : 0;
            const int byte = row[x];
            row[x] = kSubtract ? uint8_t(std::max(byte - v, 0)) : uint8_t(std::min(byte + v, 255));
        }
    }
}

// Replace mode clears the plane first. Everything the pass needs is had
// before the plane is touched, so a missing block leaves it as it was.
template <typename ColumnSums>
bool feather(const MaskSpan& mask, const ClipRect& rect, const GaussTaps& kernel, int32_t mode,
             ColumnSums columnSums)
{
    if (kernel.taps.empty())
        return false;
    const int64_t radius = int64_t(kernel.taps.size() / 2);
    const Window win = featherWindow(mask, rect, int(radius));
    ScratchBuffer<double> sums{win.isEmpty() ? 0 : std::size_t(win.lastCol - win.firstCol + 1 + 2 * radius)};
    if (!win.isEmpty() && !sums)
        return false;
    if (mode == kSelectReplace)
        for (int64_t y = 0; y < mask.height; ++y)
            std::memset(mask.row(y), 0, std::size_t(mask.width));
    if (win.isEmpty())
        return true;
    showProgressPercent(0);
    if (mode == kSelectSubtract)
        featherPass<true>(mask, win, kernel, sums.data(), columnSums);
    else
        featherPass<false>(mask, win, kernel, sums.data(), columnSums);
    showProgressPercent(0);
    return true;
}

// One active or pending edge of the polygon fill: x in 16.16 at the current
// row and its change per row, both 64-bit so that pictures beyond 32767
// pixels neither overflow the scaled x nor the scaled slope.
struct Edge {
    int64_t yMin;
    int64_t yMax;
    int64_t x;
    int64_t slope;
};

// A zero-filled scan table from global memory, as many edges as points.
class EdgeTable {
public:
    explicit EdgeTable(std::size_t count)
        : m_handle(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, count * sizeof(Edge))),
          m_edges(m_handle ? static_cast<Edge*>(GlobalLock(m_handle)) : nullptr)
    {
    }
    ~EdgeTable()
    {
        if (m_handle) {
            GlobalUnlock(m_handle);
            GlobalFree(m_handle);
        }
    }
    EdgeTable(const EdgeTable&) = delete;
    EdgeTable& operator=(const EdgeTable&) = delete;

    Edge* edges() const { return m_edges; }

private:
    HGLOBAL m_handle;
    Edge* m_edges;
};

// Ascending by x, equal x keeping their order (the list is nearly sorted
// from one row to the next, so this stays close to linear).
void sortByX(Edge* edges, std::size_t count)
{
    for (std::size_t i = 1; i < count; ++i) {
        const Edge e = edges[i];
        std::size_t j = i;
        for (; j > 0 && edges[j - 1].x > e.x; --j)
            edges[j] = edges[j - 1];
        edges[j] = e;
    }
}

// Parity spans of one row: every edge toggles at its column, those left of
// the plane at column 0, so each pair of edges in x order bounds a
// half-open span.
void fillRowSpans(uint8_t* row, int64_t width, const Edge* active, std::size_t count, uint8_t value)
{
    for (std::size_t k = 0; k < count; k += 2) {
        const int64_t from = std::max<int64_t>(active[k].x >> 16, 0);
        const int64_t to = k + 1 < count ? std::min<int64_t>(active[k + 1].x >> 16, width) : width;
        if (from < to)
            std::memset(row + from, value, std::size_t(to - from));
    }
}

}  // namespace

void fillRectangle(const MaskSpan& mask, const ClipRect& rect, uint8_t value)
{
    const Range cols = clipRange(rect.left, rect.right, mask.width);
    const Range rows = clipRange(rect.top, rect.bottom, mask.height);
    if (cols.isEmpty() || rows.isEmpty())
        return;
    for (int64_t y = rows.first; y < rows.end; ++y)
        std::memset(mask.row(y) + cols.first, value, std::size_t(cols.end - cols.first));
}

void fillEllipse(const MaskSpan& mask, const ClipRect& rect, uint8_t value)
{
    const Range cols = clipRange(rect.left, rect.right, mask.width);
    const Range rows = clipRange(rect.top, rect.bottom, mask.height);
    if (cols.isEmpty() || rows.isEmpty())
        return;
    const EllipseTest ellipse(rect);
    for (int64_t y = rows.first; y < rows.end; ++y) {
        uint8_t* row = mask.row(y);
        for (int64_t x = cols.first; x < cols.end; ++x)
            if (ellipse.inside(x, y))
                row[x] = value;
    }
}

bool featherRectangle(const MaskSpan& mask, const ClipRect& rect, int radius, int32_t mode)
{
    if (radius < 1 || radius > kMaxBlurRadius)
        return false;
    // The shape is separable: on a row every column inside the rectangle has
    // the same vertical sum, and every other column sums to 0.
    const GaussTaps kernel = gaussTaps(radius);
    const int64_t w = mask.width, h = mask.height;
    auto columnSums = [&](int64_t y, int64_t firstColumn, int64_t count, double* out) {
        double vertical = 0.0;
        for (std::size_t i = 0; i < kernel.taps.size(); ++i) {
            const int64_t yy = clamp64(y - radius + int64_t(i), 0, h - 1);
            if (yy >= rect.top && yy <= rect.bottom)
                vertical += kernel.taps[i] * 255.0;
        }
        for (int64_t k = 0; k < count; ++k) {
            const int64_t xx = clamp64(firstColumn + k, 0, w - 1);
            out[k] = xx >= rect.left && xx <= rect.right ? vertical : 0.0;
        }
    };
    return feather(mask, rect, kernel, mode, columnSums);
}

bool featherEllipse(const MaskSpan& mask, const ClipRect& rect, int radius, int32_t mode)
{
    if (radius < 1 || radius > kMaxBlurRadius)
        return false;
    const GaussTaps kernel = gaussTaps(radius);
    const EllipseTest ellipse(rect);
    const int64_t w = mask.width, h = mask.height;
    const std::size_t tapCount = kernel.taps.size();
    ScratchBuffer<int64_t> tapRows{tapCount};
    if (!tapRows)
        return false;
    auto columnSums = [&](int64_t y, int64_t firstColumn, int64_t count, double* out) {
        for (std::size_t i = 0; i < tapCount; ++i)
            tapRows.data()[i] = clamp64(y - radius + int64_t(i), 0, h - 1);
        for (int64_t k = 0; k < count; ++k) {
            const int64_t xx = clamp64(firstColumn + k, 0, w - 1);
            double vertical = 0.0;
            for (std::size_t i = 0; i < tapCount; ++i)
                if (ellipse.inside(xx, tapRows.data()[i]))
                    vertical += kernel.taps[i] * 255.0;
            out[k] = vertical;
        }
    };
    return feather(mask, rect, kernel, mode, columnSums);
}

bool fillPolygon(const MaskSpan& mask, const GPolygon& closed, uint8_t value)
{
    const std::size_t count = closed.size();
    EdgeTable pendingTable(count);
    EdgeTable activeTable(count);
    Edge* pending = pendingTable.edges();
    Edge* active = activeTable.edges();
    if (!pending || !active)
        return false;

    std::size_t pendingCount = 0;
    for (std::size_t i = 0; i + 1 < count; ++i) {
        const GPoint& p1 = closed[i];
        const GPoint& p2 = closed[i + 1];
        if (p1.y == p2.y)
            continue;
        const GPoint& low = p1.y < p2.y ? p1 : p2;
        const GPoint& high = p1.y < p2.y ? p2 : p1;
        // Truncating division, as the sign of both differences cancels.
        const int64_t slope = (int64_t(p2.x) - p1.x) * 65536 / (int64_t(p2.y) - p1.y);
        pending[pendingCount++] = Edge{low.y, high.y, int64_t(low.x) * 65536, slope};
    }
    if (pendingCount == 0)
        return true;
    // Pending edges in the order their rows come, so each row takes the next ones.
    std::stable_sort(pending, pending + pendingCount, [](const Edge& a, const Edge& b) { return a.yMin < b.yMin; });

    const int64_t height = mask.height;
    int64_t y = std::min<int64_t>(pending[0].yMin, height);
    std::size_t next = 0;
    std::size_t activeCount = 0;
    auto addStarting = [&]() {
        while (next < pendingCount && pending[next].yMin == y)
            active[activeCount++] = pending[next++];
    };
    addStarting();
    sortByX(active, activeCount);

    while (activeCount > 0 && y < height) {
        int64_t step = 1;
        if (y >= 0) {
            fillRowSpans(mask.row(y), mask.width, active, activeCount, value);
        } else {
            // Rows above the plane write nothing: jump to the next row where
            // an edge ends or starts, or to row 0. Advancing by k slopes at
            // once is the same integer sum as k single steps.
            int64_t target = 0;
            for (std::size_t i = 0; i < activeCount; ++i)
                target = std::min(target, active[i].yMax);
            if (next < pendingCount)
                target = std::min(target, pending[next].yMin);
            step = std::max<int64_t>(target - y, 1);
        }
        y += step;
        for (std::size_t i = 0; i < activeCount;) {
            if (active[i].yMax == y)
                active[i] = active[--activeCount];
            else
                ++i;
        }
        for (std::size_t i = 0; i < activeCount; ++i)
            active[i].x += active[i].slope * step;
        addStarting();
        sortByX(active, activeCount);
    }
    return true;
}

}  // namespace selshape

bool Selection::selectRectangle(int32_t mode, const ClipRect& rect, int feather)
{
    if (feather > 0) {
        if (!selshape::featherRectangle(maskSpan(*this), rect, feather, mode))
            return false;
    } else {
        if (mode == kSelectReplace)
            fill(0);
        selshape::fillRectangle(maskSpan(*this), rect, selshape::hardValue(mode));
    }
    recomputeBounds();
    return true;
}

bool Selection::selectEllipse(int32_t mode, const ClipRect& rect, int feather)
{
    const ClipRect r = rect.normalized();
    if (!r.isEmpty() && feather > 0) {
        if (!selshape::featherEllipse(maskSpan(*this), r, feather, mode))
            return false;
    } else {
        if (feather > kMaxBlurRadius)
            return false;
        if (mode == kSelectReplace)
            fill(0);
        if (!r.isEmpty())
            selshape::fillEllipse(maskSpan(*this), r, selshape::hardValue(mode));
    }
    // Also after a flat rectangle, so the cleared bytes of replace mode
    // never keep the old bounds.
    recomputeBounds();
    return true;
}

bool Selection::selectPolygon(int32_t mode, GPolygon& polygon)
{
    // The caller's list is closed too: the tools draw the outline from it.
    if (!polygon.empty())
        polygon.push_back(polygon.front());
    if (mode == kSelectReplace)
        fill(0);
    const bool ok = polygon.size() < 2 || selshape::fillPolygon(maskSpan(*this), polygon, selshape::hardValue(mode));
    recomputeBounds();
    return ok;
}
