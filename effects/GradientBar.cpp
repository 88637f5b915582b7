/*
 * Paints a ramp of 256 colours inside a sunken edge, along the width or the height of the control.
 * Paint fills the background, sends the control kDrawRamp, which WndProc hands to drawRamp, and
 * draws the edge last.
 */
#include "GradientBar.h"

#include "PanelControls.h"

TGradientBar::TGradientBar(TComponent* owner) : TCustomControl(owner)
{
    m_controlStyle << csOpaque;
    for (int i = 0; i < 256; ++i)
        m_colours[i] = TColor(RGB(i, i, i));
    SetBounds(0, 0, 177, 18);
}

void TGradientBar::SetOrientation(TGradientOrientation orientation)
{
    if (m_orientation == orientation)
        return;
    m_orientation = orientation;
    Invalidate();
}

void TGradientBar::WndProc(TMessage& message)
{
    if (message.Msg == kDrawRamp) {
        drawRamp();
        message.Result = 0;
        return;
    }
    TCustomControl::WndProc(message);
}

void TGradientBar::drawRamp()
{
    TCanvas* c = GetCanvas();
    const bool vertical = m_orientation == gbVertical;
    const int w = GetWidth(), h = GetHeight();
    const int length = vertical ? h : w, across = vertical ? w : h;
    // One pixel at each end is left to the edge. The floor of 2 keeps the divisor n - 1 from being
    // zero.
    const int n = length < 4 ? 2 : length - 2;
    c->GetPen()->SetStyle(psSolid);
    c->GetPen()->SetWidth(1);
    for (int i = 0; i < n; ++i) {
        // A bar 177 wide has n = 175: i = 0 gives colour 0, i = 87 gives 127 and i = 174 gives
        // 255.
        const int a = i * 255 / (n - 1);
        c->GetPen()->SetColor(m_colours[vertical ? 255 - a : a]);
        if (vertical) {
            c->MoveTo(1, i + 1);
            c->LineTo(across - 1, i + 1);
        } else {
            c->MoveTo(i + 1, 1);
            c->LineTo(i + 1, across - 1);
        }
    }
}

void TGradientBar::Paint()
{
    TCanvas* c = GetCanvas();
    const int w = GetWidth(), h = GetHeight();
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(clMenu);
    c->FillRect(TRect(0, 0, w, h));
    Perform(kDrawRamp, 0, 0);
    panelcontrols::drawSunkenEdge(c, w, h);
}
