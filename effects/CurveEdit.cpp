/*
 * Lets the user edit a curve channel with the mouse and draws it over a grid and a histogram.
 * Mouse pixels become levels through curvePosition; in manual mode a stroke writes straight into
 * the table, in the point modes it adds or drags a control point and the table is recomputed. The
 * channel belongs to the caller and is changed in place, with OnChange fired after each step.
 * During a drag m_grabbed holds the index of the held point, and m_removed the slot of one that
 * was dragged into a neighbour and may come back.
 */
#include "CurveEdit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "PanelControls.h"

namespace {

int clampLevel(int v) { return std::min(255, std::max(0, v)); }

TColor rgb(int r, int g, int b) { return TColor(RGB(r, g, b)); }

}  // namespace

TCurveEdit::TCurveEdit(TComponent* owner) : TCustomControl(owner)
{
    m_controlStyle << csCaptureMouse << csOpaque;
    SetDoubleBuffered(true);
    SetBounds(0, 0, 258, 258);
}

void TCurveEdit::setChannel(CurveChannel* channel)
{
    m_channel = channel;
    setMode(m_mode);
}

void TCurveEdit::setMode(int mode)
{
    // Without a channel the mode is not remembered, so the channel has to be set first.
    if (!m_channel)
        return;
    m_mode = mode;
    // Manual mode keeps the table the last recompute left and puts back only entry 0; the points
    // are not consulted.
    if (mode == CurveChannel::Manual)
        m_channel->table[0] = m_channel->savedFirst;
    else
        m_channel->recompute(mode);
    Invalidate();
}

void TCurveEdit::setHistogram(const int32_t* red, const int32_t* green, const int32_t* blue)
{
    panelcontrols::copyCounts(m_histogram, red, green, blue);
    Invalidate();
}

void TCurveEdit::setCurveColor(TColor color)
{
    m_curveColor = color;
    Invalidate();
}

TPoint TCurveEdit::curvePosition(int x, int y) const
{
    const double s = scale();
    // Avoids dividing by zero and returns what pixel (0, 0) would give, a position just outside
    // the levels.
    if (s <= 0)
        return TPoint(-1, 256);
    // Levels start one pixel inside the edge and y runs upward: at scale 1, pixel (1, 256) is
    // level (0, 0) and pixel (256, 1) is (255, 255).
    return TPoint(int(std::trunc(x / s)) - 1, 256 - int(std::trunc(y / s)));
}

bool TCurveEdit::hits(int index, const TPoint& p) const
{
    const GPoint& q = m_channel->points[std::size_t(index)];
    // The differences are taken in 64 bits because a stored point may have any 32-bit coordinates.
    return std::abs(int64_t(q.x) - p.x) <= kHitRange && std::abs(int64_t(q.y) - p.y) <= kHitRange;
}

int TCurveEdit::findGrabbed(const TPoint& p) const
{
    if (!m_channel || m_channel->points.empty())
        return -1;
    const GVector<GPoint>& pts = m_channel->points;
    const int n = pts.count();
    // At or beyond an end only the end point is tested. Past both tests p.x lies strictly between
    // the first and last x, so there are at least two points and the search below stays in range.
    if (p.x <= pts[0].x)
        return hits(0, p) ? 0 : -1;
    if (p.x >= pts[std::size_t(n - 1)].x)
        return hits(n - 1, p) ? n - 1 : -1;
    // The first point at or right of p.x and the one before it.
    int right = 1;
    while (right < n - 1 && pts[std::size_t(right)].x < p.x)
        ++right;
    const int left = right - 1;
    const int64_t toLeft = int64_t(p.x) - pts[std::size_t(left)].x;
    const int64_t toRight = int64_t(pts[std::size_t(right)].x) - p.x;
    // The neighbour nearer in x is tried first, the right one on a tie. The other still gets its
    // chance, as the nearer one may be too far away in y.
    const int first = toRight <= toLeft ? right : left;
    const int second = first == right ? left : right;
    if (hits(first, p))
        return first;
    return hits(second, p) ? second : -1;
}

void TCurveEdit::resolveOrder(int k)
{
    GVector<GPoint>& pts = m_channel->points;
    const int n = pts.count();
    if (k < 0 || k >= n)
        return;
    // The last two points are never removed. Dragging the left one onto x 255 of the right one
    // moves it to 254, and dragging it further swaps the two, with m_grabbed following so that the
    // same point stays held.
    if (n == 2) {
        if (pts[0].x == pts[1].x)
            pts[std::size_t(k)].x -= 1;
        if (pts[1].x < pts[0].x) {
            std::swap(pts[0], pts[1]);
            m_grabbed = 1 - m_grabbed;
        }
        return;
    }
    // With more points, reaching or passing a neighbour removes the dragged one. For x values 0,
    // 100 and 255, dragging the middle point to 255 erases it and leaves m_removed at 1.
    const bool onLeft = k > 0 && pts[std::size_t(k - 1)].x >= pts[std::size_t(k)].x;
    const bool onRight = k < n - 1 && pts[std::size_t(k)].x >= pts[std::size_t(k + 1)].x;
    if (onLeft || onRight) {
        pts.eraseAt(std::size_t(k));
        m_grabbed = -1;
        m_removed = k;
    }
}

// A straight line into the table, in 16.16 steps from the point with the
// smaller x (the newer one when both have the same x).
void TCurveEdit::drawLine(const TPoint& from, const TPoint& to)
{
    const TPoint& start = from.x < to.x ? from : to;
    const TPoint& end = from.x < to.x ? to : from;
    // 64 bits: a drag far outside the control has levels whose product with
    // 65536 leaves 32 bits.
    const int64_t dx = int64_t(end.x) - start.x;
    // The slope and the distance below are both negated, so the signs cancel. From (10, 100) to
    // (20, 50) the slope is 5 * 65536, and entry 12 becomes -10 + 100 = 90.
    const int64_t slope = dx == 0 ? 0 : (int64_t(start.y) - end.y) * 65536 / dx;
    const int first = std::max(start.x, 0), last = std::min(end.x, 255);
    for (int i = first; i <= last; ++i) {
        const int64_t v = (((int64_t(start.x) - i) * slope) >> 16) + start.y;
        m_channel->table[i] = uint8_t(std::min<int64_t>(255, std::max<int64_t>(0, v)));
    }
}

void TCurveEdit::updateCursor(int x, int y)
{
    bool over = false;
    if (m_channel && (m_mode == CurveChannel::Spline || m_mode == CurveChannel::Linear)) {
        const TPoint p = curvePosition(x, y);
        for (int i = 0; i < m_channel->points.count() && !over; ++i)
            over = hits(i, p);
    }
    SetCursor(over ? crCross : crDefault);
}

void TCurveEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (m_channel && shift.Contains(ssLeft)) {
        m_removed = -1;
        const TPoint p = curvePosition(x, y);
        // The first move in manual mode draws its line from here.
        m_last = p;
        if (m_mode == CurveChannel::Manual) {
            if (p.x >= 0 && p.x <= 255)
                m_channel->table[p.x] = uint8_t(clampLevel(p.y));
        } else {
            GVector<GPoint>& pts = m_channel->points;
            m_grabbed = findGrabbed(p);
            if (m_grabbed < 0 && pts.count() < CurveChannel::kMaxPoints) {
                pts.append(GPoint(p.x, p.y));
                std::stable_sort(pts.begin(), pts.end(), [](const GPoint& a, const GPoint& b) { return a.x < b.x; });
                // The new point is the grabbed one: it stands after any point
                // of its x, where a search would not find it, and would
                // otherwise stay in the list unmoved with the table unchanged.
                m_grabbed = int(std::upper_bound(pts.begin(), pts.end(), p.x,
                                                 [](int x, const GPoint& q) { return x < q.x; }) -
                                pts.begin()) - 1;
            }
            if (m_grabbed >= 0) {
                pts[std::size_t(m_grabbed)] = GPoint(clampLevel(p.x), clampLevel(p.y));
                // This can remove the point just added. With x values 0, 128 and 255, a click at x
                // 0 well above the first point inserts at index 1 and is erased again at once;
                // moving right then brings it back through m_removed.
                resolveOrder(m_grabbed);
                m_channel->recompute(m_mode);
            }
        }
        updateCursor(x, y);
        SetMouseCapture(true);
        Invalidate();
        if (OnChange)
            OnChange(this);
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void TCurveEdit::MouseMove(TShiftState shift, int x, int y)
{
    updateCursor(x, y);
    if (m_channel && shift.Contains(ssLeft)) {
        TPoint p = curvePosition(x, y);
        const TPoint q = m_last;
        // Stored before clamping, so a manual stroke that leaves the control crosses the table's
        // border at its true slope.
        m_last = p;
        if (m_mode == CurveChannel::Manual) {
            drawLine(q, p);
        } else {
            p = TPoint(clampLevel(p.x), clampLevel(p.y));
            GVector<GPoint>& pts = m_channel->points;
            if (m_grabbed >= 0) {
                pts[std::size_t(m_grabbed)] = GPoint(p.x, p.y);
                resolveOrder(m_grabbed);
                m_channel->recompute(m_mode);
            } else if (m_removed >= 0) {
                const int r = m_removed, n = pts.count();
                // The removed point returns once the cursor is strictly inside its old gap, or
                // beyond the end it came from. With neighbours at 0 and 255, x 254 brings it back
                // and 255 does not. The strict tests keep the order intact, so resolveOrder is not
                // needed.
                const bool between = (r == 0 && n > 0 && p.x < pts[0].x) ||
                                     (r > 0 && r < n && pts[std::size_t(r - 1)].x < p.x && p.x < pts[std::size_t(r)].x) ||
                                     (r == n && n > 0 && p.x > pts[std::size_t(n - 1)].x);
                if (between) {
                    pts.insert(pts.begin() + r, GPoint(p.x, p.y));
                    m_grabbed = r;
                    m_channel->recompute(m_mode);
                }
            }
        }
        Invalidate();
        if (OnChange)
            OnChange(this);
    }
    TCustomControl::MouseMove(shift, x, y);
}

void TCurveEdit::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft) {
        // The capture taken on the press delivers moves outside the control until here.
        SetMouseCapture(false);
        m_grabbed = -1;
    }
    TCustomControl::MouseUp(button, shift, x, y);
}

void TCurveEdit::paintHistogram(TCanvas* c, int w, int h)
{
    // A control of two pixels or less has no columns to draw in.
    if (w - 2 <= 0)
        return;
    const int ch = m_channel->channel;
    // Channels 1 to 3 show their own counts; any other number shows the sum of all three, added in
    // 64 bits.
    const bool master = ch < 1 || ch > 3;
    const int32_t* table = master ? nullptr : m_histogram[ch - 1];
    auto count = [&](int i) -> int64_t {
        return master ? int64_t(m_histogram[0][i]) + m_histogram[1][i] + m_histogram[2][i] : table[i];
    };
    int64_t m = 0;
    for (int i = 0; i < 256; ++i)
        m = std::max(m, count(i));
    // An empty histogram would otherwise divide by zero below.
    if (m <= 0)
        return;
    static const int colours[4][3] = {{0, 0, 0}, {255, 0, 0}, {0, 128, 0}, {0, 0, 255}};
    const int* base = colours[master ? 0 : ch];
    c->GetPen()->SetStyle(psSolid);
    // Each colour is mixed half and half with the background grey of 221, so red becomes (238,
    // 110, 110).
    c->GetPen()->SetColor(rgb((base[0] + 221) / 2, (base[1] + 221) / 2, (base[2] + 221) / 2));
    for (int col = 1; col <= w - 2; ++col) {
        // The first column of a control wider than 258 pixels would read
        // index -1: the index stays within the table.
        const int index = std::min(255, std::max(0, col * 256 / (w - 2) - 1));
        // The highest count fills the inner height: with h = 258 its bar is 256 and the line runs
        // up to y 0, where LineTo leaves out the end pixel.
        const int64_t bar = count(index) * (h - 2) / m;
        c->MoveTo(col, h - 1);
        c->LineTo(col, int(h - bar - 2));
    }
}

void TCurveEdit::Paint()
{
    if (!m_channel)
        return;
    TCanvas* c = GetCanvas();
    const int w = GetWidth(), h = GetHeight();
    const double s = scale();

    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(rgb(221, 221, 221));
    c->FillRect(TRect(0, 0, w, h));

    c->GetPen()->SetWidth(1);
    c->GetPen()->SetColor(clBtnShadow);
    c->GetPen()->SetStyle(psDot);
    c->GetBrush()->SetStyle(bsClear);
    for (int i = 1; i <= 3; ++i) {
        // Both directions use the width, so the cells are square: 258 gives lines at 64, 128 and
        // 192.
        const int a = ((w - 2) / 4) * i;
        c->MoveTo(1, a);
        c->LineTo(w - 1, a);
        c->MoveTo(a, 1);
        c->LineTo(a, h - 1);
    }

    // Drawn after the grid and before the curve, so the bars never cover the curve.
    paintHistogram(c, w, h);

    c->GetPen()->SetStyle(psSolid);
    c->GetPen()->SetColor(m_curveColor);
    c->MoveTo(1, 256);
    // The inverse of curvePosition: at scale 1, entry 255 with level 255 lands on pixel (256, 1).
    for (int i = 1; i < 256; ++i)
        c->LineTo(int(std::trunc((i + 1) * s)), int(std::trunc((256 - m_channel->table[i]) * s)));

    panelcontrols::drawSunkenEdge(c, w, h);

    if (m_mode == CurveChannel::Spline || m_mode == CurveChannel::Linear) {
        c->GetPen()->SetColor(m_curveColor);
        for (int i = 0; i < m_channel->points.count(); ++i) {
            const GPoint& p = m_channel->points[std::size_t(i)];
            // At scale 1 the point (0, 0) gets a square from (-1, 254) to (2, 257), which covers
            // its own pixel (1, 256).
            const int left = int(std::trunc(p.x * s - 1)), top = int(std::trunc((253 - p.y) * s + 1));
            if (i == m_grabbed) {
                c->GetBrush()->SetStyle(bsSolid);
                c->GetBrush()->SetColor(clRed);
            } else {
                c->GetBrush()->SetStyle(bsClear);
            }
            c->Rectangle(left, top, left + 4, top + 4);
        }
    }
}
