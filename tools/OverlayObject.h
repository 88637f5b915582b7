#pragma once
// OverlayObject: a mark a tool draws over the picture view without changing
// the picture (rubber bands, lines, the brush outline, the clone source). The
// view's block renderer asks every visible overlay of its lists for its
// bounds and lets those that meet a block draw into it by inverting pixels;
// overlays never draw to the screen themselves and never erase themselves:
// a change adds the old and the new bounds to the window's pending update
// area, which the view renders afresh with the overlays over it.

#include "GContainers.h"
#include "GGeometry.h"
#include "LassoSession.h"

struct RenderBlock;
class TPicFrame;
namespace GH {
class Brush;
}

class OverlayObject {
public:
    OverlayObject() = default;
    OverlayObject(const OverlayObject&) = delete;
    OverlayObject& operator=(const OverlayObject&) = delete;
    virtual ~OverlayObject() = default;

    bool isVisible() const { return m_visible; }
    // Nothing when the flag stays; else stores it and invalidates the
    // current bounds in the view.
    void setVisible(bool visible);
    // The view when set, else the main window's active picture window, else
    // none.
    TPicFrame* view() const;
    // Stores the view; nothing is invalidated.
    void setView(TPicFrame* view) { m_view = view; }

    // The rectangle the overlay covers, in window coordinates of its view.
    virtual GRect bounds() const = 0;
    // Makes the overlay visible and invalidates the union of the last and
    // the new bounds (an empty one adds nothing), which become the last;
    // with onlyIfChanged nothing happens for a visible overlay whose bounds
    // stayed.
    void update(bool onlyIfChanged);
    // Draws into the block, then keeps the bounds as the last ones.
    void drawAndRemember(const RenderBlock& block);
    const GRect& lastBounds() const { return m_lastBounds; }

protected:
    // Draws into one block by inverting; pixels outside it are skipped.
    virtual void draw(const RenderBlock& block) = 0;

    // Conversions through the view (none: picture and window points alike).
    GPoint toWindow(const P2D& p) const;
    GPoint toWindow(const GPoint& p) const { return toWindow(P2D(p.x, p.y)); }
    double zoom() const;
    // Both corners converted; equal window corners give the empty rectangle,
    // else (left − 1, top − 1, right + 2, bottom + 2), not normalized.
    GRect withMargin(const GRect& pictureRect) const;

private:
    bool m_visible = false;
    TPicFrame* m_view = nullptr;
    GRect m_lastBounds;
};

// An overlay placed at a real picture position.
class PictureAlignedOvOb : public OverlayObject {
public:
    const P2D& position() const { return m_position; }
    // Stores the position and updates if the bounds changed.
    void setPosition(const P2D& position);

private:
    P2D m_position;
};

// An icon of a fixed size whose hot spot lies on the position.
class IconOvOb : public PictureAlignedOvOb {
public:
    IconOvOb(const GSize& size, const GPoint& hotSpot) : m_size(size), m_hotSpot(hotSpot) {}
    GRect bounds() const override;

private:
    GSize m_size;
    GPoint m_hotSpot;
};

// The clone tool's source: a cross through row and column 9 of a 19 × 19 box.
class CloneSrcOvOb : public IconOvOb {
public:
    CloneSrcOvOb() : IconOvOb(GSize(19, 19), GPoint(10, 10)) {}

protected:
    void draw(const RenderBlock& block) override;
};

// The outline of the current tool's rendered brush tip around the pointer,
// scaled by the zoom. No current tool, a tool without brush or an empty
// mask: empty bounds, nothing drawn.
class BrushOutlineOvOb : public PictureAlignedOvOb {
public:
    // The brush of the tool that shows the outline (not owned).
    void setBrush(GH::Brush* brush) { m_brush = brush; }
    GH::Brush* brush() const { return m_brush; }
    GRect bounds() const override;

protected:
    void draw(const RenderBlock& block) override;

private:
    GH::Brush* m_brush = nullptr;
};

// A line between two picture points.
class LineOvOb : public OverlayObject {
public:
    void setLine(const GPoint& start, const GPoint& end);
    void setEnd(const GPoint& end);
    const GPoint& start() const { return m_start; }
    const GPoint& end() const { return m_end; }
    GRect bounds() const override;

protected:
    void draw(const RenderBlock& block) override;

private:
    GPoint m_start;
    GPoint m_end;
};

// A rubber-band rectangle, or with the ellipse flag the ellipse whose centre
// is the first point.
class RectOvOb : public OverlayObject {
public:
    void setRect(const GPoint& first, const GPoint& second);
    // Taken at the next setRect.
    void setEllipse(bool ellipse) { m_ellipse = ellipse; }
    bool ellipse() const { return m_ellipse; }
    const GPoint& first() const { return m_first; }
    const GPoint& second() const { return m_second; }
    GRect bounds() const override;

protected:
    void draw(const RenderBlock& block) override;

private:
    // The shape's picture rectangle, mirrored around the centre for the
    // ellipse, not normalized.
    GRect shape() const;

    GPoint m_first;
    GPoint m_second;
    bool m_ellipse = false;
};

// An open polyline of picture points; the lasso session drives it. Every
// change updates it.
class PolygonOvOb : public OverlayObject, public GH::PolygonOvOb {
public:
    void addPoint(const GPoint& point) override;
    void addPoints(const GPoint* first, const GPoint* last) override;
    void truncate(int position) override;
    void clear() override;
    // On an empty polygon the point is appended.
    void setLastPoint(const GPoint& point) override;
    void setPolygon(const GPolygon& polygon) override;
    const GPolygon& polygon() const override { return m_points; }
    // (0, 0) for an empty polygon.
    GPoint firstPoint() const;
    GPoint lastPoint() const;
    GPolygon::const_iterator begin() const { return m_points.begin(); }
    GPolygon::const_iterator end() const { return m_points.end(); }
    GRect bounds() const override;

protected:
    void draw(const RenderBlock& block) override;

private:
    GPolygon m_points;
};

// The overlays of one owner (a tool, a picture window), not owned.
class OverlayObjectVector : public GVector<OverlayObject*> {};
// The lists a picture window hands to its view, drawn in order.
class OverlayObjectVectors : public GVector<OverlayObjectVector*> {};
