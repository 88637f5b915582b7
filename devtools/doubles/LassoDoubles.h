/*
 * Lets a lasso session run without a real window: the tool hands out two overlays that keep their
 * points in memory, and the window answers zoom and capture requests from plain fields. The fields
 * are public, so a test sets the answers beforehand and reads the results afterwards.
 */
#pragma once
// Stand-ins for the lasso tool, its two polygon overlays and the picture
// window the lasso session draws in.

#include "LassoSession.h"

namespace doubles {

class PolygonOverlayDouble : public GH::PolygonOvOb {
public:
    void addPoint(const GPoint& point) override { points.append(point); }
    // The range is half-open: last itself is not added.
    void addPoints(const GPoint* first, const GPoint* last) override { points.insert(points.end(), first, last); }
    void truncate(int position) override;
    void setLastPoint(const GPoint& point) override;
    void setPolygon(const GPolygon& polygon) override { points = polygon; }
    void clear() override { points.clear(); }
    const GPolygon& polygon() const override { return points; }

    GPolygon points;
};

class LassoToolDouble : public GH::SelLassoToolMode {
public:
    // The overlay remains a member of the tool, so the pointer is valid only while the tool lives.
    GH::PolygonOvOb* pathOverlay() override { return &path; }
    GH::PolygonOvOb* segmentOverlay() override { return &segment; }
    void forgetSession() override { ++forgotten; }
    uint8_t selectionOperation() const override { return operation; }

    PolygonOverlayDouble path;
    PolygonOverlayDouble segment;
    uint8_t operation = 0;
    int forgotten = 0;
};

class LassoWindowDouble : public GH::LassoWindow {
public:
    double zoom() const override { return zoomFactor; }
    bool captureMouse() override;
    bool releaseMouse() override;

    double zoomFactor = 1.0;
    bool captured = false;
    // Counts successful captures only; releasing does not lower it.
    int captures = 0;
};

}  // namespace doubles
