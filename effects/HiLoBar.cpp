/*
 * Keeps two levels and draws each as a triangle that the mouse can drag. markerX and levelAt
 * convert between level and x with the same margin and span, so drawing and hit testing agree. A
 * left press chooses the marker in m_grab, moves follow it, and the release lets it go. OnChange
 * reports mouse actions only; the setters just repaint.
 */
#include "HiLoBar.h"

#include <algorithm>
#include <cstdlib>

THiLoBar::THiLoBar(TComponent* owner) : TCustomControl(owner)
{
    m_controlStyle << csCaptureMouse << csOpaque;
    SetTabStop(true);
    SetBounds(0, 0, 197, 11);
}

void THiLoBar::SetPositionLo(int v)
{
    m_low = std::clamp(v, 0, 255);
    Invalidate();
}

void THiLoBar::SetPositionHi(int v)
{
    m_high = std::clamp(v, 0, 255);
    Invalidate();
}

void THiLoBar::SetDown(bool v)
{
    if (m_down == v)
        return;
    m_down = v;
    Invalidate();
}

int THiLoBar::markerX(int level) const
{
    const int span = GetWidth() - 2 * kMargin - 1;
    // At width 197 the span is 186: level 128 stands at 5 + 93 = 98 and level 255 at 191. Both
    // conversions truncate, so levelAt(98) answers 127.
    return span > 0 ? kMargin + level * span / 255 : kMargin;
}

int THiLoBar::levelAt(int x) const
{
    const int span = GetWidth() - 2 * kMargin - 1;
    return span > 0 ? std::clamp((x - kMargin) * 255 / span, 0, 255) : 0;
}

void THiLoBar::drawMarker(TCanvas* c, int level, bool filled)
{
    const int x = markerX(level), h = GetHeight();
    // Rows counted from the base towards the apex; Down turns them over
    // within the same ten rows.
    auto row = [&](int fromBase) { return m_down ? h - 10 + fromBase : h - 1 - fromBase; };
    // At height 11 an upward marker has its base in row 10 and its apex in row 1; a downward one
    // has them in rows 1 and 10.
    auto triangle = [&](int apex, int base, int half) {
        const TPoint p[3] = {TPoint(x, row(apex)), TPoint(x - half, row(base)), TPoint(x + half, row(base))};
        c->Polygon(p, 3);
    };
    c->GetBrush()->SetStyle(bsClear);
    triangle(9, 0, 5);
    if (filled) {
        c->GetBrush()->SetStyle(bsSolid);
        c->GetBrush()->SetColor(clBlack);
        triangle(8, 1, 4);
        triangle(7, 2, 3);
        triangle(6, 3, 2);
    }
}

void THiLoBar::Paint()
{
    TCanvas* c = GetCanvas();
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(TColor(RGB(215, 222, 238)));
    c->FillRect(TRect(0, 0, GetWidth(), GetHeight()));
    c->GetPen()->SetStyle(psSolid);
    c->GetPen()->SetWidth(1);
    c->GetPen()->SetColor(clBlack);
    // The low marker is drawn second, so it covers the high one where they overlap.
    drawMarker(c, m_high, false);
    drawMarker(c, m_low, true);
}

void THiLoBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft) {
        if (CanFocus())
            SetFocus();
        const int v = levelAt(x);
        m_grab = GrabNone;
        // The reach is 5 levels, not pixels. The low marker is tested first, so it is the one
        // grabbed when both are near.
        if (std::abs(v - m_low) <= 5) {
            m_grab = GrabLow;
            m_low = v;
        } else if (std::abs(v - m_high) <= 5) {
            m_grab = GrabHigh;
            m_high = v;
        }
        if (m_grab != GrabNone)
            Invalidate();
        // Called for a press that grabbed nothing too; grabbed() tells a handler which case it
        // has.
        if (OnChange)
            OnChange(this);
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void THiLoBar::MouseMove(TShiftState shift, int x, int y)
{
    if (shift.Contains(ssLeft) && m_grab != GrabNone) {
        (m_grab == GrabLow ? m_low : m_high) = levelAt(x);
        Invalidate();
        if (OnChange)
            OnChange(this);
    }
    TCustomControl::MouseMove(shift, x, y);
}

void THiLoBar::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft)
        m_grab = GrabNone;
    TCustomControl::MouseUp(button, shift, x, y);
}
