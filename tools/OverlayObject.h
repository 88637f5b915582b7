#pragma once
// OverlayObject: a mark a tool draws over the picture view without changing
// the picture (rubber bands, lines, the brush outline, the clone source). The
// view's block renderer asks every visible overlay of its lists for its
// bounds and lets those that meet a block draw into it; overlays never draw
// to the screen themselves. The concrete shapes come with their tools.

#include "GContainers.h"
#include "GGeometry.h"

struct RenderBlock;
class TPicFrame;

class OverlayObject {
public:
    OverlayObject() = default;
    OverlayObject(const OverlayObject&) = delete;
    OverlayObject& operator=(const OverlayObject&) = delete;
    virtual ~OverlayObject() = default;

    bool isVisible() const { return m_visible; }
    virtual void setVisible(bool visible) { m_visible = visible; }
    // The picture window the overlay belongs to; none stands for the main
    // window's active one.
    TPicFrame* view() const { return m_view; }
    virtual void setView(TPicFrame* view) { m_view = view; }

    // The rectangle the overlay covers, in window coordinates of its view.
    virtual GRect bounds() const { return GRect(); }
    // Draws into the block buffer at the overlay's window position minus the
    // block position, then keeps the bounds as the last drawn ones.
    virtual void drawAndRemember(const RenderBlock& block);
    const GRect& lastBounds() const { return m_lastBounds; }

protected:
    // Draws into one block; pixels outside the block are skipped.
    virtual void draw(const RenderBlock& /*block*/) {}

private:
    bool m_visible = false;
    TPicFrame* m_view = nullptr;
    GRect m_lastBounds;
};

// The overlays of one owner (a tool, a picture window), not owned.
class OverlayObjectVector : public GVector<OverlayObject*> {};
// The lists a picture window hands to its view, drawn in order.
class OverlayObjectVectors : public GVector<OverlayObjectVector*> {};
