#pragma once
// A dial for an angle: Direction in hundredths of a degree, clockwise from
// straight up. Pressing or dragging points it at the pointer.

#include "VclControl.h"

class TDirectionControl : public TCustomControl {
    VCL_CLASS(TDirectionControl, TCustomControl)

public:
    explicit TDirectionControl(TComponent* owner);

    int GetDirection() const { return m_direction; }
    // Modulo 36000, the remainder keeping the value's sign; repaints.
    void SetDirection(int direction);
    // The direction from the dial's centre to a pixel of the control.
    int directionAt(int x, int y) const;

    TNotifyEvent OnChange;

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;

private:
    void pointAt(int x, int y);

    int m_direction = 0;
};
