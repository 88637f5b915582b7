/*
 * Turns the picture points of overlays into window rectangles and inverted pixels. Setting new
 * points ends in update, which combines bounds() with the remembered m_lastBounds and passes the
 * area to the host for repainting. Drawing comes later through drawAndRemember, where draw
 * converts the points again and subtracts blockPos to reach the block's own coordinates. Since the
 * shapes keep picture points, a changed scroll position or zoom takes effect at the next
 * conversion.
 */
#include "OverlayObject.h"

#include <algorithm>
#include <cmath>

#include "BrushModel.h"
#include "PixMapARGB32.h"
#include "ToolHost.h"
#include "ToolMode.h"
#include "ViewRecords.h"

// --- the base ------------------------------------------------------------------------

TPicFrame* OverlayObject::view() const
{
    if (m_view)
        return m_view;
    ToolHost* host = toolHost();
    return host ? host->activePictureFrame() : nullptr;
}

void OverlayObject::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    if (TPicFrame* window = view())
        if (ToolHost* host = toolHost())
            host->invalidate(window, bounds());
}

// A moved mark needs its old area repainted to vanish and its new one to appear: last bounds (10,
// 10, 20, 20) and fresh ones (15, 10, 30, 20) invalidate (10, 10, 30, 20). m_lastBounds is
// therefore overwritten only at the end. A hidden overlay gets past the early return even with
// equal bounds, because it still has to be shown.
void OverlayObject::update(bool onlyIfChanged)
{
    const GRect fresh = bounds();
    if (m_visible && onlyIfChanged && fresh == m_lastBounds)
        return;
    m_visible = true;
    if (TPicFrame* window = view()) {
        GRect both = m_lastBounds;
        if (both.isEmpty())
            both = fresh;
        else if (!fresh.isEmpty())
            both = both.united(fresh);
        if (!both.isEmpty())
            if (ToolHost* host = toolHost())
                host->invalidate(window, both);
    }
    m_lastBounds = fresh;
}

// Scrolling or zooming moves bounds() without any setter being called. Taking them again here lets
// the next update invalidate the place where the mark was last drawn.
void OverlayObject::drawAndRemember(const RenderBlock& block)
{
    draw(block);
    m_lastBounds = bounds();
}

GPoint OverlayObject::toWindow(const P2D& p) const
{
    ToolHost* host = toolHost();
    if (!host)
        return GPoint(int32_t(std::trunc(p.x)), int32_t(std::trunc(p.y)));
    return host->pictureToClient(view(), p);
}

double OverlayObject::zoom() const
{
    ToolHost* host = toolHost();
    return host ? host->zoom(view()) : 1.0;
}

// Without scrolling at zoom 1, corners (10, 10) and (20, 15) give (9, 9, 22, 17). A horizontal
// line still gets a box with some height, as only its y values are equal; coinciding corners give
// the empty rectangle, which adds nothing to an update.
GRect OverlayObject::withMargin(const GRect& r) const
{
    const GPoint a = toWindow(GPoint(r.left, r.top));
    const GPoint b = toWindow(GPoint(r.right, r.bottom));
    if (a.x == b.x && a.y == b.y)
        return GRect();
    return GRect(a.x - 1, a.y - 1, b.x + 2, b.y + 2);
}

// --- placed overlays -----------------------------------------------------------------

void PictureAlignedOvOb::setPosition(const P2D& position)
{
    m_position = position;
    update(true);
}

// Size and hot spot are window pixels and are not scaled by the zoom. A 19 × 19 icon with hot spot
// (10, 10) at window point (100, 100) covers (90, 90, 109, 109).
GRect IconOvOb::bounds() const
{
    const GPoint c = toWindow(position());
    return GRect(c.x - m_hotSpot.x, c.y - m_hotSpot.y, c.x - m_hotSpot.x + m_size.width,
                 c.y - m_hotSpot.y + m_size.height);
}

void CloneSrcOvOb::draw(const RenderBlock& block)
{
    const GRect r = bounds() - block.blockPos;
    block.blockBuffer->invertLine(GPoint(r.left, r.top + 9), GPoint(r.right, r.top + 9));
    block.blockBuffer->invertLine(GPoint(r.left + 9, r.top), GPoint(r.left + 9, r.bottom));
}

namespace {

// The current tool's brush when it has a mask to outline.
const GH::Brush* outlinedBrush()
{
    ToolHost* host = toolHost();
    ToolMode* tool = host ? host->currentTool() : nullptr;
    const GH::Brush* brush = tool ? tool->brush() : nullptr;
    return brush && brush->tipSize() > 0 && brush->getTip() ? brush : nullptr;
}

}  // namespace

GRect BrushOutlineOvOb::bounds() const
{
    const GH::Brush* brush = outlinedBrush();
    if (!brush)
        return GRect();
    const int t = brush->tipSize();
    // The box is larger than the tip to leave room around the outline. Tip size 5 at zoom 2 gives
    // s = 6 and side = 12, so around x = 100 it spans 94 to 106, while draw inverts columns 96 to
    // 105 at most.
    const int s = t == 1 ? 3 : t + 1;
    const int side = int(std::ceil(zoom() * s));
    const int half = side / 2;
    const GPoint c = toWindow(position());
    return GRect(c.x - half, c.y - half, c.x - half + side, c.y - half + side);
}

void BrushOutlineOvOb::draw(const RenderBlock& block)
{
    const GH::Brush* brush = outlinedBrush();
    if (!brush)
        return;
    const double z = zoom();
    const GPoint c = toWindow(position()) - block.blockPos;
    const int64_t t = brush->tipSize();
    const uint8_t* mask = brush->getTip();
    // Cells beyond the tip count as clear, so lookups past its border stay inside the mask array.
    auto set = [mask, t](int64_t row, int64_t column) {
        return row >= 0 && column >= 0 && row < t && column < t && mask[row * t + column] != 0;
    };
    // Maps window pixels back to mask cells in 16.16 fixed point: at zoom 2 the step is 32768, and
    // i = 3 gives 98304 >> 16 = cell 1. The zoom must be above 0, as it divides here.
    const int64_t step = int64_t(std::floor(65536.0 / z));
    const int64_t n = int64_t(std::floor(double(t) * z));
    // The size is rounded down to an even number before halving: 5 at zoom 2 gives h = 4, and 1
    // gives h = 0, which starts the outline on the position itself.
    const int64_t h = int64_t(std::floor(double(t & ~int64_t(1)) * z * 0.5));
    const int64_t x0 = c.x - h, y0 = c.y - h;
    PixMapARGB32& out = *block.blockBuffer;
    auto invert = [&out, x0, y0](int64_t i, int64_t j) {
        const int64_t x = x0 + i, y = y0 + j;
        if (x >= 0 && y >= 0 && x < out.width() && y < out.height())
            out.invertPixel(int(x), int(y));
    };
    // Scans row by row, with inside telling whether the scan is within a run of set cells. Each
    // window pixel is visited once and inverted at most once. A full 3 × 3 tip at zoom 1 inverts
    // its eight border pixels and leaves the centre alone.
    for (int64_t j = 0; j < n; ++j) {
        const int64_t mj = (j * step) >> 16;
        bool inside = false;
        for (int64_t i = 0; i < n; ++i) {
            const int64_t mi = (i * step) >> 16;
            if (!inside) {
                if (set(mj, mi)) {
                    if (i == 0 || !set(mj, (i * step - step) >> 16))
                        invert(i, j);
                    inside = true;
                }
            } else if (i == n - 1 || j == n - 1) {
                invert(i, j);
                const int64_t next = ((i + 1) * step) >> 16;
                if (next < t && !set(mj, next))
                    inside = false;
            } else {
                const int64_t mn = ((i + 1) * step) >> 16;
                if (mn >= t || !set(mj, mn)) {
                    if (mn < t)
                        inside = false;
                    invert(i, j);
                } else if (j == 0 || (((j + 1) * step) >> 16) >= t || !set((j * step - step) >> 16, mi) ||
                           !set((j * step + step) >> 16, mi)) {
                    // Neither end of the run is here, so the pixel belongs to the edge only if the
                    // cell above or below is clear or lies off the tip.
                    invert(i, j);
                }
            }
        }
    }
}

// --- lines, rectangles, polygons -----------------------------------------------------

void LineOvOb::setLine(const GPoint& start, const GPoint& end)
{
    m_start = start;
    m_end = end;
    update(true);
}

void LineOvOb::setEnd(const GPoint& end)
{
    m_end = end;
    update(true);
}

GRect LineOvOb::bounds() const
{
    return withMargin(GRect(std::min(m_start.x, m_end.x), std::min(m_start.y, m_end.y), std::max(m_start.x, m_end.x),
                            std::max(m_start.y, m_end.y)));
}

void LineOvOb::draw(const RenderBlock& block)
{
    block.blockBuffer->invertLine(toWindow(m_start) - block.blockPos, toWindow(m_end) - block.blockPos);
}

void RectOvOb::setRect(const GPoint& first, const GPoint& second)
{
    m_first = first;
    m_second = second;
    update(true);
}

// With the ellipse flag, centre (50, 50) and second point (60, 55) give (40, 45, 60, 55).
GRect RectOvOb::shape() const
{
    if (m_ellipse)
        return GRect(2 * m_first.x - m_second.x, 2 * m_first.y - m_second.y, m_second.x, m_second.y);
    return GRect(m_first.x, m_first.y, m_second.x, m_second.y);
}

// Normalized first, because withMargin moves left and top down and right and bottom up, which
// widens only an ordered rectangle.
GRect RectOvOb::bounds() const { return withMargin(shape().normalized()); }

void RectOvOb::draw(const RenderBlock& block)
{
    const GRect r = withMargin(shape()) - block.blockPos;
    if (m_ellipse)
        block.blockBuffer->invertEllipse(r);
    else
        block.blockBuffer->invertRectOutline(r);
}

// The update is unconditional, since a point inside the present box changes the polyline but not
// its bounds.
void PolygonOvOb::addPoint(const GPoint& point)
{
    m_points.push_back(point);
    update(false);
}

void PolygonOvOb::addPoints(const GPoint* first, const GPoint* last)
{
    for (const GPoint* p = first; p != last; ++p)
        m_points.push_back(*p);
    update(false);
}

// The position is the number of points kept: 2 leaves points 0 and 1. A negative position or one
// at or past the end removes nothing.
void PolygonOvOb::truncate(int position)
{
    if (position >= 0 && size_t(position) < m_points.size())
        m_points.erase(m_points.begin() + position, m_points.end());
    update(false);
}

// The bounds are empty now, so update invalidates just the last ones, which removes the old
// polyline from the view.
void PolygonOvOb::clear()
{
    m_points.clear();
    update(false);
}

void PolygonOvOb::setLastPoint(const GPoint& point)
{
    // The lasso session may ask this of an empty polygon: the point starts it.
    if (m_points.empty())
        m_points.push_back(point);
    else
        m_points.back() = point;
    update(false);
}

void PolygonOvOb::setPolygon(const GPolygon& polygon)
{
    m_points = polygon;
    update(false);
}

GPoint PolygonOvOb::firstPoint() const { return m_points.empty() ? GPoint(0, 0) : m_points.front(); }

GPoint PolygonOvOb::lastPoint() const { return m_points.empty() ? GPoint(0, 0) : m_points.back(); }

GRect PolygonOvOb::bounds() const
{
    if (m_points.empty())
        return GRect();
    GRect r(m_points.front().x, m_points.front().y, m_points.front().x, m_points.front().y);
    for (const GPoint& p : m_points) {
        r.left = std::min(r.left, p.x);
        r.top = std::min(r.top, p.y);
        r.right = std::max(r.right, p.x);
        r.bottom = std::max(r.bottom, p.y);
    }
    return withMargin(r);
}

void PolygonOvOb::draw(const RenderBlock& block)
{
    for (size_t i = 1; i < m_points.size(); ++i)
        block.blockBuffer->invertLine(toWindow(m_points[i - 1]) - block.blockPos, toWindow(m_points[i]) - block.blockPos);
}
