#pragma once
// A framed strip showing a level ramp beside a curve: dark to light from
// left to right, or light to dark from top to bottom.

#include "VclControl.h"

enum TGradientOrientation { gbHorizontal, gbVertical };

class TGradientBar : public TCustomControl {
    VCL_CLASS(TGradientBar, TCustomControl)

public:
    // The message the bar sends itself while painting; its handler draws the ramp.
    static constexpr UINT kDrawRamp = 0x8064;

    explicit TGradientBar(TComponent* owner);

    TGradientOrientation GetOrientation() const { return m_orientation; }
    void SetOrientation(TGradientOrientation orientation);
    // The 256 colours of the ramp, a grey ramp at first.
    TColor* colours() { return m_colours; }

    void WndProc(TMessage& message) override;

protected:
    void Paint() override;

private:
    void drawRamp();

    TGradientOrientation m_orientation = gbHorizontal;
    TColor m_colours[256];
};
