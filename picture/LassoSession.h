#pragma once
// The lasso's modal session: it collects the outline of a lasso selection,
// freely (straight rubber-band segments between clicks and freehand drags)
// or magnetically (segments traced along edges by a LiveWire), in the two
// polygon overlays of the lasso tool: the fixed path, and the segment being
// drawn or traced, whose first point is the path's last. Kept, the closed
// outline becomes one selection step.
//
// The operations that can end the session (the picture deletes it then)
// answer false when they did; the caller must not touch the session after.

#include <cstdint>
#include <memory>

#include "GContainers.h"
#include "GGeometry.h"
#include "LiveWire.h"
#include "SessionFamily.h"

namespace GH {

// An open polygon of picture points drawn over the picture view; every
// change redraws it. The tools folder implements it.
class PolygonOvOb {
public:
    virtual ~PolygonOvOb() = default;
    virtual void addPoint(const GPoint& point) = 0;
    // The points [first, last).
    virtual void addPoints(const GPoint* first, const GPoint* last) = 0;
    // Removes the points from position on.
    virtual void truncate(int position) = 0;
    virtual void setLastPoint(const GPoint& point) = 0;
    // All points replaced by a copy.
    virtual void setPolygon(const GPolygon& polygon) = 0;
    virtual void clear() = 0;
    virtual const GPolygon& polygon() const = 0;
    int pointCount() const { return polygon().count(); }
};

// The lasso tool, as far as its session uses it.
class SelLassoToolMode {
public:
    virtual ~SelLassoToolMode() = default;
    virtual PolygonOvOb* pathOverlay() = 0;
    virtual PolygonOvOb* segmentOverlay() = 0;
    // Drops the tool's pointer to its session.
    virtual void forgetSession() = 0;
    // The operation chosen on the lasso's option panel: 0 new, 1 add, 2 subtract.
    virtual uint8_t selectionOperation() const = 0;
};

// The picture window the lasso draws in.
class LassoWindow {
public:
    virtual ~LassoWindow() = default;
    // 1.0 is 100 percent.
    virtual double zoom() const = 0;
    virtual bool captureMouse() = 0;
    virtual bool releaseMouse() = 0;
};

class LassoToolModalSession : public ToolModalSession {
public:
    LassoToolModalSession(LassoWindow* window, Picture* picture);
    SessionType typeId() const override { return kSessionLassoTool; }
    // Captures the mouse for the window.
    bool begin() override;
    // Kept: the outline closed and selected with the panel's operation.
    PictureAction* makeResultAction(bool keep, bool undoAllowed) override;

    // The first point, the tool's overlays and kind of lasso. A magnetic
    // lasso on a picture the live wire cannot take (too large, no memory)
    // runs as a free one.
    void start(SelLassoToolMode* tool, const GPoint& point, bool magnetic);
    // A click: near the start point it closes the lasso (kept); otherwise a
    // magnetic lasso takes its traced segment into the path.
    bool addPoint(const GPoint& point);
    // The pointer moved: with the button held the point is drawn freehand;
    // otherwise the magnetic lasso traces to it and the free one pulls its
    // rubber band there.
    void moveTo(const GPoint& point, bool leftButtonHeld);
    // The button released: the segment becomes part of the path.
    void fixSegment(const GPoint& point);
    // A key released: an interrupted trace carries on.
    void resumeTrace();
    // Backspace or Delete: the last anchor goes; with only the start left
    // the lasso is discarded.
    bool removeLastPoint();
    // Another kind of lasso discards this one.
    bool setMagnetic(bool magnetic);

    bool isMagnetic() const { return m_magnetic != 0; }
    const GVector<unsigned int>& anchors() const { return m_anchors; }
    LiveWire& liveWire() { return *m_liveWire; }

private:
    void appendToPath(const GPolygon& points);
    void commitSegment();
    void takePath(std::unique_ptr<LiveWirePath> path);
    // The segment's last point, or the path's when the segment is empty.
    GPoint segmentEnd() const;

    GVector<unsigned int> m_anchors;
    uint8_t m_magnetic = 0;
    std::unique_ptr<LiveWire> m_liveWire;
    SelLassoToolMode* m_tool = nullptr;
    LassoWindow* m_window;
    PolygonOvOb* m_path = nullptr;
    PolygonOvOb* m_segment = nullptr;
};

}  // namespace GH
