#pragma once
// Two triangular markers for a low and a high level (0..255) under or over a
// level strip; pressing near one grabs it and dragging moves it. The markers
// may pass each other.

#include "VclControl.h"

class THiLoBar : public TCustomControl {
    VCL_CLASS(THiLoBar, TCustomControl)

public:
    static constexpr int kMargin = 5;
    enum Grab { GrabNone, GrabLow, GrabHigh };

    explicit THiLoBar(TComponent* owner);

    int GetPositionLo() const { return m_low; }
    int GetPositionHi() const { return m_high; }
    // Clamped to 0..255; repaint.
    void SetPositionLo(int v);
    void SetPositionHi(int v);
    // Markers pointing down instead of up.
    bool GetDown() const { return m_down; }
    void SetDown(bool v);
    Grab grabbed() const { return m_grab; }

    // The marker's x for a level, and the level under a pointer's x. A bar
    // narrower than 12 pixels has no room: its markers stand at the margin
    // and every pointer means level 0.
    int markerX(int level) const;
    int levelAt(int x) const;

    TNotifyEvent OnChange;

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    void drawMarker(TCanvas* c, int level, bool filled);

    int m_low = 0;
    int m_high = 255;
    bool m_down = false;
    Grab m_grab = GrabNone;
};
