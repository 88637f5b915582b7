// Lines, shapes, rectangle fills, pixels and region fills: each call builds
// the set of device pixels it touches, so that every pixel is drawn once and
// the xor mixing modes drawn twice give the destination back.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "PlatGdi.h"
#include "PlatGdi_p.h"

namespace plat::gdi {

namespace {

// Modes that keep the destination's alpha byte, so that drawing twice
// restores it byte for byte; all others write alpha 0.
bool keepsAlpha(int rop2)
{
    return rop2 == R2_XORPEN || rop2 == R2_NOTXORPEN || rop2 == R2_NOT || rop2 == R2_NOP;
}

}  // namespace

// The common way to the surface for the calls here, apart from SetPixel, which writes its pixel
// itself. The set is in device coordinates, before dc.origin is added. A set holds a pixel once,
// so the mixing mode is applied once per pixel even where strokes or shapes overlap.
void paintSet(DC& dc, const PixelSet& set, uint32_t colour, int rop2)
{
    Bitmap* b = targetOf(dc);
    if (!b)
        return;
    // The mixing mode's truth table: bit 2P + D of (mode - 1) is the result
    // for pen bit P and destination bit D.
    const uint32_t r = uint32_t(rop2 - 1);
    // A mask spreads one bit of the table over 32 bits, so that the colour bits are mixed all at
    // once. R2_XORPEN is 7, so r is 6 (binary 0110), m1 and m2 are set, and v is p xor d.
    // R2_COPYPEN is 13, so r is 12, m2 and m3 are set, and v is p.
    const uint32_t m0 = r & 1 ? ~0u : 0, m1 = r & 2 ? ~0u : 0, m2 = r & 4 ? ~0u : 0, m3 = r & 8 ? ~0u : 0;
    const uint32_t alpha = keepsAlpha(rop2) ? 0xFF000000 : 0;
    const uint32_t p = colour & 0xFFFFFF;
    // The loops below check no bounds of their own, so the set has to be clipped before any
    // address is formed from it.
    const PixelSet clipped = PixelSet::combine(set, reachable(dc), PixelSet::Op::And);
    for (const PixelSet::Band& band : clipped.bands())
        for (int32_t y = band.y0; y < band.y1; ++y) {
            uint32_t* row = b->surface.row(y + dc.origin.y) + dc.origin.x;
            // xs holds the runs of a band as pairs of start and end, the end left out: 3, 5, 9, 10
            // stands for x = 3, 4 and 9.
            for (std::size_t i = 0; i + 1 < band.xs.size(); i += 2)
                for (int32_t x = band.xs[i]; x < band.xs[i + 1]; ++x) {
                    const uint32_t d = row[x];
                    const uint32_t v = (~p & ~d & m0) | (~p & d & m1) | (p & ~d & m2) | (p & d & m3);
                    row[x] = (v & 0xFFFFFF) | (d & alpha);
                }
        }
}

}  // namespace plat::gdi

using namespace plat::gdi;

namespace {

Pen* penOf(const DC& dc) { return Table::instance().get<Pen>(dc.state.pen, Kind::Pen); }
Brush* brushOf(const DC& dc) { return Table::instance().get<Brush>(dc.state.brush, Kind::Brush); }

// The pixels of a line from a to b (device), b left out, as far as they
// fall into `box`. A pen wider than one pixel stamps a square of its width
// centred on each point; a dotted pen draws every other point, counting on
// from `step`.
void lineSpans(POINT a, POINT b, int width, bool dotted, int64_t& step, const RECT& box, std::vector<Span>& spans)
{
    const int32_t half = width / 2;
    // The box is grown by the pen's width, since a stamp centred just outside it can still reach
    // in. The sums are made in 64 bits so that a box near the int32 limits does not wrap.
    const int64_t left = int64_t(box.left) - width, right = int64_t(box.right) + width;
    const int64_t top = int64_t(box.top) - width, bottom = int64_t(box.bottom) + width;
    const int64_t major = std::max(std::llabs(int64_t(b.x) - a.x), std::llabs(int64_t(b.y) - a.y));
    bool drawEnd = false;
    // An uncut line takes exactly major steps, so the counter for the next segment is known
    // beforehand. The early returns and the normal end all leave step at this value, and the dots
    // run on evenly round a corner.
    int64_t stepAfter = step + major;
    // A line far longer than the box is cut to the part near the box first,
    // so that its steps outside are not walked one by one.
    if (major > (int64_t(1) << 16)) {
        // Points of the line are a + t * (b - a), and a box side lets through those with p * t <=
        // q. A negative p means the line enters at that side and raises t0; a positive one means
        // it leaves there and lowers t1. With a.x = -100000, b.x = 100000 and left = 0, p is
        // -200000 and q is -100000, so t0 becomes 0.5.
        double t0 = 0, t1 = 1;
        const double p[4] = {-(double(b.x) - a.x), double(b.x) - a.x, -(double(b.y) - a.y), double(b.y) - a.y};
        const double q[4] = {double(a.x) - double(left), double(right) - a.x, double(a.y) - double(top),
                             double(bottom) - a.y};
        for (int i = 0; i < 4; ++i) {
            // The line runs parallel to this side: either it lies wholly outside, or the side sets
            // no limit. Both cases must be settled before the division by p.
            if (p[i] == 0) {
                if (q[i] < 0)
                    return void(step = stepAfter);
                continue;
            }
            const double t = q[i] / p[i];
            if (p[i] < 0)
                t0 = std::max(t0, t);
            else
                t1 = std::min(t1, t);
        }
        if (t0 > t1)
            return void(step = stepAfter);
        const POINT from{int32_t(std::llround(a.x + t0 * (double(b.x) - a.x))),
                         int32_t(std::llround(a.y + t0 * (double(b.y) - a.y)))};
        const POINT to{int32_t(std::llround(a.x + t1 * (double(b.x) - a.x))),
                       int32_t(std::llround(a.y + t1 * (double(b.y) - a.y)))};
        // The steps cut off before the new start still count for the dots: t0 = 0.5 on a line of
        // 200000 steps moves the counter on by 100000.
        step += std::llround(t0 * double(major));
        // The real end is left out, but a cut end is an inner point of the line and has to be
        // drawn.
        drawEnd = t1 < 1;
        a = from;
        b = to;
    }
    int64_t x = a.x, y = a.y;
    const int64_t dx = std::llabs(int64_t(b.x) - a.x), dy = -std::llabs(int64_t(b.y) - a.y);
    const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    // Bresenham's walk, with dy held negative. From (0,0) to (3,1), dx is 3, dy is -1 and err
    // starts at 2; the walk draws (0,0), (1,0) and (2,1) and stops at (3,1). A line whose ends
    // coincide draws nothing.
    int64_t err = dx + dy;
    for (;;) {
        const bool atEnd = x == b.x && y == b.y;
        if (atEnd && !drawEnd)
            break;
        // This test only saves making spans far outside; the exact clipping is left to paintSet.
        // The counter below moves on for skipped points too, or the dots would shift.
        if ((!dotted || step % 2 == 0) && x >= left && x < right && y >= top && y < bottom) {
            for (int32_t k = 0; k < width; ++k)
                spans.push_back(Span{int32_t(y - half + k), int32_t(x - half), int32_t(x - half + width)});
        }
        ++step;
        if (atEnd)
            break;
        const int64_t e2 = 2 * err;
        if (e2 >= dy)
            err += dy, x += sx;
        if (e2 <= dx)
            err += dx, y += sy;
    }
    step = stepAfter;
}

// The points are logical and are mapped here. All segments go into one set before painting,
// because a pixel where two of them cross would be restored by a second xor. The result is false
// only without a pen; a pen of style PS_NULL succeeds and paints nothing.
bool drawPolyline(DC& dc, const POINT* points, int count, bool closed, PixelSet* outline)
{
    Pen* pen = penOf(dc);
    if (!pen || count < 1)
        return pen != nullptr;
    std::vector<Span> spans;
    int64_t step = 0;
    const RECT box = reachable(dc).box();
    const int segments = closed ? count : count - 1;
    for (int i = 0; i < segments; ++i) {
        const POINT a = toDevice(dc.state, points[i].x, points[i].y);
        const POINT b = toDevice(dc.state, points[(i + 1) % count].x, points[(i + 1) % count].y);
        lineSpans(a, b, pen->width, pen->style == PS_DOT, step, box, spans);
    }
    PixelSet set = PixelSet::fromSpans(std::move(spans));
    if (outline)
        *outline = set;
    if (pen->style != PS_NULL)
        paintSet(dc, set, devicePixel(dc, pen->colour), dc.state.rop2);
    return true;
}

// The pixels of set whose x + y is even: dotted outlines and the focus
// rectangle draw every other pixel of their edge.
PixelSet everyOtherPixel(const PixelSet& set)
{
    // The choice rests on the device position alone, so the same shape drawn again hits the same
    // pixels. In row y = 2, of x = 3 to 6 it keeps 4 and 6.
    std::vector<Span> spans;
    for (const PixelSet::Band& band : set.bands())
        for (int32_t y = band.y0; y < band.y1; ++y)
            for (std::size_t i = 0; i + 1 < band.xs.size(); i += 2)
                for (int32_t x = band.xs[i]; x < band.xs[i + 1]; ++x)
                    if (((x + y) & 1) == 0)
                        spans.push_back(Span{y, x, x + 1});
    return PixelSet::fromSpans(std::move(spans));
}

// Fills `set` with the brush and outlines its edge (the pixels within the
// pen's width of the outside) with the pen, each pixel once.
void drawShape(DC& dc, const PixelSet& set)
{
    Pen* pen = penOf(dc);
    Brush* brush = brushOf(dc);
    PixelSet edge;
    // The edge lies inside the shape, as deep as the pen is wide. Where the shape is too thin for
    // that, erosion leaves nothing and the whole shape is edge.
    if (pen && pen->style != PS_NULL)
        edge = PixelSet::combine(set, set.eroded(pen->width, pen->width), PixelSet::Op::Diff);
    // The whole edge is left out of the fill before a dotted pen thins it below, so the two share
    // no pixel and the gaps between the dots keep the destination.
    if (brush && brush->style != BS_NULL)
        paintSet(dc, PixelSet::combine(set, edge, PixelSet::Op::Diff), devicePixel(dc, brush->colour),
                 dc.state.rop2);
    if (!edge.empty()) {
        if (pen->style == PS_DOT)
            edge = everyOtherPixel(edge);
        paintSet(dc, edge, devicePixel(dc, pen->colour), dc.state.rop2);
    }
}

// Runs f with the table locked and the surface held for writing. A DC without a target is turned
// away here, so f may use targetOf without a null check. access is declared after guard and
// therefore ends before the lock is released.
template <class F>
BOOL withDC(HDC hdc, F f)
{
    auto guard = lock();
    DC* dc = findDC(hdc);
    if (!dc || !targetOf(*dc))
        return FALSE;
    SurfaceAccess access(*dc, true);
    return f(*dc) ? TRUE : FALSE;
}

RECT deviceBox(const DC& dc, int l, int t, int r, int b)
{
    return rectToDevice(dc.state, RECT{l, t, r, b});
}

// Paints in copy mode whatever mixing mode the DC has set. An unknown brush handle fails, while a
// brush of style BS_NULL succeeds without painting.
bool fillWithBrush(DC& dc, const PixelSet& set, HBRUSH brush)
{
    const Brush* b = Table::instance().get<Brush>(brush, Kind::Brush);
    if (!b)
        return false;
    if (b->style != BS_NULL)
        paintSet(dc, set, devicePixel(dc, b->colour), R2_COPYPEN);
    return true;
}

}  // namespace

BOOL MoveToEx(HDC hdc, int x, int y, POINT* old)
{
    auto guard = lock();
    DC* dc = findDC(hdc);
    if (!dc)
        return FALSE;
    if (old)
        *old = dc->state.position;
    // The position is kept in logical units and mapped when LineTo draws, so a change of mapping
    // in between moves the start of the line too. No target surface is needed for this call.
    dc->state.position = POINT{x, y};
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y)
{
    return withDC(hdc, [&](DC& dc) {
        const POINT points[2] = {dc.state.position, POINT{x, y}};
        // The position moves before the drawing, so it has changed even if drawPolyline then
        // reports a missing pen.
        dc.state.position = points[1];
        return drawPolyline(dc, points, 2, false, nullptr);
    });
}

BOOL Polyline(HDC hdc, const POINT* points, int count)
{
    if (!points || count < 2)
        return FALSE;
    return withDC(hdc, [&](DC& dc) { return drawPolyline(dc, points, count, false, nullptr); });
}

BOOL Polygon(HDC hdc, const POINT* points, int count)
{
    if (!points || count < 2)
        return FALSE;
    return withDC(hdc, [&](DC& dc) {
        std::vector<POINT> device(points, points + count);
        for (POINT& p : device)
            p = toDevice(dc.state, p.x, p.y);
        const RECT box = reachable(dc).box();
        // The fill and the outline work from the same mapped corners, and just the rows of the
        // reachable box are filled.
        PixelSet fill = PixelSet::polygon(device.data(), count, box.top, box.bottom);
        Pen* pen = penOf(dc);
        Brush* brush = brushOf(dc);
        PixelSet outline;
        if (pen && pen->style != PS_NULL) {
            std::vector<Span> spans;
            int64_t step = 0;
            for (int i = 0; i < count; ++i)
                lineSpans(device[std::size_t(i)], device[std::size_t((i + 1) % count)], pen->width,
                          pen->style == PS_DOT, step, box, spans);
            outline = PixelSet::fromSpans(std::move(spans));
        }
        // Taking the outline out of the fill keeps the two from mixing a pixel twice. A dotted
        // outline holds just its dots here, so, unlike in drawShape, the brush also fills the gaps
        // that lie inside the polygon.
        if (brush && brush->style != BS_NULL)
            paintSet(dc, PixelSet::combine(fill, outline, PixelSet::Op::Diff), devicePixel(dc, brush->colour),
                     dc.state.rop2);
        if (!outline.empty())
            paintSet(dc, outline, devicePixel(dc, pen->colour), dc.state.rop2);
        return true;
    });
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    return withDC(hdc, [&](DC& dc) {
        const RECT r = deviceBox(dc, left, top, right, bottom);
        drawShape(dc, PixelSet::rect(r.left, r.top, r.right, r.bottom));
        return true;
    });
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height)
{
    return withDC(hdc, [&](DC& dc) {
        const RECT r = deviceBox(dc, left, top, right, bottom);
        // The corner size is mapped as a box from 0, 0; the difference of its sides below drops
        // the offset of the mapping and keeps its scale.
        const RECT corner = deviceBox(dc, 0, 0, width, height);
        const RECT box = reachable(dc).box();
        // Rows of the pen's width more each side, so that the edge is right.
        const int m = penOf(dc) ? penOf(dc)->width : 1;
        // One is added in 64 bits and the sum brought back into range, so a side at INT32_MAX
        // stays there instead of wrapping to a negative number.
        auto clamped = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
        drawShape(dc, PixelSet::roundRect(r.left, r.top, clamped(int64_t(r.right) + 1), clamped(int64_t(r.bottom) + 1),
                                          clamped(int64_t(corner.right) - corner.left),
                                          clamped(int64_t(corner.bottom) - corner.top), box.top - m, box.bottom + m));
        return true;
    });
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom)
{
    return withDC(hdc, [&](DC& dc) {
        const RECT r = deviceBox(dc, left, top, right, bottom);
        const RECT box = reachable(dc).box();
        // Without these extra rows, the cut at the top and bottom of the reachable box would count
        // as the shape's own edge, and the pen would draw a line along it.
        const int m = penOf(dc) ? penOf(dc)->width : 1;
        drawShape(dc, PixelSet::ellipse(r.left, r.top, r.right, r.bottom, box.top - m, box.bottom + m));
        return true;
    });
}

BOOL Arc(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd)
{
    // Centre and radii of the box's ellipse, in doubles: the ends may lie
    // anywhere.
    const double cx = (double(left) + right - 1) / 2, cy = (double(top) + bottom - 1) / 2;
    const double rx = std::abs(double(right) - left - 1) / 2, ry = std::abs(double(bottom) - top - 1) / 2;
    // Screen angles grow counterclockwise, that is with y upwards.
    const double from = std::atan2(cy - yStart, xStart - cx), to = std::atan2(cy - yEnd, xEnd - cx);
    // The arc runs counterclockwise from start to end. From the top (pi/2) to the right (0) the
    // difference is -pi/2, which becomes 3pi/2, three quarters of the way round. Equal angles give
    // 0 and so the full ellipse.
    double sweep = to - from;
    if (sweep <= 0)
        sweep += 2 * M_PI;
    // About one point per pixel along the way, and never an unbounded number.
    const int steps = int(std::clamp(sweep * std::max(rx, ry), 4.0, 4096.0));
    // The points stay in logical units, since drawPolyline maps them. A quarter circle of radius
    // 100 gives 157 steps.
    std::vector<POINT> points;
    points.reserve(std::size_t(steps) + 1);
    for (int i = 0; i <= steps; ++i) {
        const double a = from + sweep * i / steps;
        points.push_back(POINT{int(std::lround(cx + rx * std::cos(a))), int(std::lround(cy - ry * std::sin(a)))});
    }
    return withDC(hdc, [&](DC& dc) { return drawPolyline(dc, points.data(), int(points.size()), false, nullptr); });
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    if (!rect)
        return FALSE;
    return withDC(hdc, [&](DC& dc) {
        const RECT r = deviceBox(dc, rect->left, rect->top, rect->right, rect->bottom);
        return fillWithBrush(dc, PixelSet::rect(r.left, r.top, r.right, r.bottom), brush);
    });
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    if (!rect)
        return FALSE;
    return withDC(hdc, [&](DC& dc) {
        const RECT r = deviceBox(dc, rect->left, rect->top, rect->right, rect->bottom);
        const PixelSet set = PixelSet::rect(r.left, r.top, r.right, r.bottom);
        // Erosion comes after the mapping, so the frame is one device pixel thick at any scale.
        return fillWithBrush(dc, PixelSet::combine(set, set.eroded(1, 1), PixelSet::Op::Diff), brush);
    });
}

BOOL InvertRect(HDC hdc, const RECT* rect)
{
    if (!rect)
        return FALSE;
    return withDC(hdc, [&](DC& dc) {
        const RECT r = deviceBox(dc, rect->left, rect->top, rect->right, rect->bottom);
        // R2_NOT takes its result from the destination alone, so the colour 0 has no effect, and a
        // second call restores the pixels.
        paintSet(dc, PixelSet::rect(r.left, r.top, r.right, r.bottom), 0, R2_NOT);
        return true;
    });
}

BOOL DrawFocusRect(HDC hdc, const RECT* rect)
{
    if (!rect)
        return FALSE;
    return withDC(hdc, [&](DC& dc) {
        const RECT r = deviceBox(dc, rect->left, rect->top, rect->right, rect->bottom);
        const PixelSet set = PixelSet::rect(r.left, r.top, r.right, r.bottom);
        const PixelSet edge = PixelSet::combine(set, set.eroded(1, 1), PixelSet::Op::Diff);
        // Xor with white flips all 24 colour bits of the chosen pixels. The same call made again
        // picks the same pixels and so removes the rectangle.
        paintSet(dc, everyOtherPixel(edge), 0x00FFFFFF, R2_XORPEN);
        return true;
    });
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF colour)
{
    COLORREF answer = CLR_INVALID;
    withDC(hdc, [&](DC& dc) {
        const POINT p = toDevice(dc.state, x, y);
        if (!reachable(dc).contains(p.x, p.y))
            return false;
        // The pixel is replaced without regard to the mixing mode. The answer is the colour as
        // stored, and stays CLR_INVALID if the DC is refused or the point cannot be reached.
        const uint32_t pixel = devicePixel(dc, colour);
        targetOf(dc)->surface.row(p.y + dc.origin.y)[p.x + dc.origin.x] = pixel;
        // The surface holds red in the high byte, a COLORREF in the low one: pixel 0x00FF8000 is
        // returned as 0x000080FF.
        answer = RGB(BYTE(pixel >> 16), BYTE(pixel >> 8), BYTE(pixel));
        return true;
    });
    return answer;
}

COLORREF GetPixel(HDC hdc, int x, int y)
{
    auto guard = lock();
    DC* dc = findDC(hdc);
    if (!dc || !targetOf(*dc))
        return CLR_INVALID;
    // Access for reading, which is why this call does not go through withDC.
    SurfaceAccess access(*dc, false);
    const POINT p = toDevice(dc->state, x, y);
    if (!reachable(*dc).contains(p.x, p.y))
        return CLR_INVALID;
    const uint32_t v = targetOf(*dc)->surface.row(p.y + dc->origin.y)[p.x + dc->origin.x];
    return RGB(BYTE(v >> 16), BYTE(v >> 8), BYTE(v));
}

BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush)
{
    return withDC(hdc, [&](DC& dc) {
        const Region* r = Table::instance().get<Region>(region, Kind::Region);
        return r && fillWithBrush(dc, setToDevice(dc.state, r->set), brush);
    });
}

BOOL FrameRgn(HDC hdc, HRGN region, HBRUSH brush, int width, int height)
{
    if (width < 1 || height < 1)
        return FALSE;
    return withDC(hdc, [&](DC& dc) {
        const Region* r = Table::instance().get<Region>(region, Kind::Region);
        if (!r)
            return false;
        const PixelSet set = setToDevice(dc.state, r->set);
        // The region is mapped first, so the frame's width and height count device pixels. A
        // region too thin to survive the erosion is filled whole.
        return fillWithBrush(dc, PixelSet::combine(set, set.eroded(width, height), PixelSet::Op::Diff), brush);
    });
}
