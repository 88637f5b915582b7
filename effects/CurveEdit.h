#pragma once
// The square control in which a tone curve is shaped: in the manual mode the
// pointer draws the table freehand, in the spline and linear modes it drags
// the control points (a press away from them adds one, up to twenty; a point
// dragged onto or past a neighbour leaves the list until the drag comes back
// between the neighbours). Behind the curve it can show level counts that an
// owner hands it.
//
// The curve position of a pointer at pixel (X, Y) is x = trunc(X / s) - 1,
// y = 256 - trunc(Y / s) with s = width / 256.

#include <cstdint>

#include "CurveChannel.h"
#include "VclControl.h"

class TCurveEdit : public TCustomControl {
    VCL_CLASS(TCurveEdit, TCustomControl)

public:
    static constexpr int kHitRange = 8;  // curve units either way

    explicit TCurveEdit(TComponent* owner);

    // The edited channel, lent; then the current mode again.
    void setChannel(CurveChannel* channel);
    CurveChannel* getChannel() const { return m_channel; }
    // 0 manual, 1 spline, 2 linear. Without a channel nothing happens. Mode 0
    // puts table entry 0 back to the channel's saved first entry, modes 1 and
    // 2 recompute the table from the points; the control repaints.
    void setMode(int mode);
    int getMode() const { return m_mode; }
    // Copies three tables of 256 counts (null leaves that table as it is).
    void setHistogram(const int32_t* red, const int32_t* green, const int32_t* blue);
    const int32_t* histogram(int colour) const { return m_histogram[colour]; }

    TColor getCurveColor() const { return m_curveColor; }
    void setCurveColor(TColor color);

    int grabbedIndex() const { return m_grabbed; }
    int removedIndex() const { return m_removed; }
    TPoint lastPosition() const { return m_last; }
    // The curve position of a pixel of the control.
    TPoint curvePosition(int x, int y) const;
    // The point the position grabs (the nearer of the two around it first),
    // or -1.
    int findGrabbed(const TPoint& p) const;

    // After every press and every move with the left button.
    TNotifyEvent OnChange;

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    double scale() const { return GetWidth() / 256.0; }
    bool hits(int index, const TPoint& p) const;
    void resolveOrder(int k);
    void drawLine(const TPoint& from, const TPoint& to);
    void updateCursor(int x, int y);
    void paintHistogram(TCanvas* c, int w, int h);

    CurveChannel* m_channel = nullptr;
    int m_mode = 0;
    int32_t m_histogram[3][256] = {};
    TColor m_curveColor = clBlack;
    int m_grabbed = -1;
    int m_removed = -1;
    TPoint m_last{-1, -1};
};
