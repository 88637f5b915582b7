/*
 * Turns presses and left-button drags into an angle around the dial's centre and paints the dial
 * with its hand at that angle. Both mouse handlers go through pointAt, which stores what
 * directionAt computes, redraws at once and then raises OnMouseMove and OnChange in that order.
 * SetDirection is the program's way in: it stores and repaints but raises no event. Painting uses
 * onDial, the inverse mapping of directionAt, so the two must keep the same zero and the same
 * turning sense.
 */
#include "DirectionControl.h"

#include <cmath>

namespace {

// The point at radius r in direction d (hundredths of a degree) around (c, c).
TPoint onDial(int c, int direction, int r)
{
    // Sine drives x and minus cosine drives y, so 0 points up and angles grow clockwise: 9000
    // gives (c + r, c).
    const double theta = direction * 2 * M_PI / 36000;
    return TPoint(c + int(std::trunc(std::sin(theta) * r)), c - int(std::trunc(std::cos(theta) * r)));
}

}  // namespace

TDirectionControl::TDirectionControl(TComponent* owner) : TCustomControl(owner)
{
    // Mouse capture keeps a drag going outside the control; csOpaque holds because Paint fills the
    // whole rectangle first.
    m_controlStyle << csCaptureMouse << csOpaque;
    SetTabStop(true);
    SetBounds(0, 0, 39, 39);
}

void TDirectionControl::SetDirection(int direction)
{
    m_direction = direction % 36000;
    Invalidate();
}

int TDirectionControl::directionAt(int x, int y) const
{
    const int c = GetWidth() / 2;
    const int dx = x - c, dy = y - c;
    // The axes are settled first, since dx = 0 would divide by zero below. The centre pixel itself
    // counts as 9000.
    if (dy == 0)
        return dx < 0 ? 27000 : 9000;
    if (dx == 0)
        return dy < 0 ? 0 : 18000;
    // atan covers only half a turn, so the quadrant is added afterwards. For dx = 10, dy = -10 it
    // gives -45 degrees, then 315; with the quarter turn added and the remainder taken, that is
    // about 4500.
    double alpha = std::atan(double(dy) / dx);
    if (dy < 0 && dx > 0)
        alpha += 2 * M_PI;
    if (dx < 0)
        alpha += M_PI;
    return (int(std::trunc(alpha * 180 / M_PI * 100)) + 9000) % 36000;
}

void TDirectionControl::Paint()
{
    TCanvas* cv = GetCanvas();
    const int w = GetWidth(), h = GetHeight();
    const int c = w / 2, k = w / 16 + 1;
    cv->GetBrush()->SetStyle(bsSolid);
    cv->GetBrush()->SetColor(TColor(RGB(235, 236, 238)));
    cv->FillRect(TRect(0, 0, w, h));
    cv->GetPen()->SetStyle(psSolid);
    cv->GetPen()->SetWidth(1);
    // The rim: the upper-left half lit, the lower-right half in shadow.
    cv->GetPen()->SetColor(clBtnHighlight);
    // Arcs run counterclockwise from the first point to the second, so swapping the end points
    // draws the other half.
    cv->Arc(0, 0, w, h, w, 0, 0, h);
    cv->GetPen()->SetColor(clBtnShadow);
    cv->Arc(0, 0, w, h, 0, h, w, 0);
    cv->GetBrush()->SetColor(clBtnFace);
    for (int i = 0; i < 8; ++i) {
        const TPoint from = onDial(c, i * 4500, c - 2 * k + 1), to = onDial(c, i * 4500, c - 1);
        cv->MoveTo(from.x, from.y);
        cv->LineTo(to.x, to.y);
    }
    const TPoint end = onDial(c, m_direction, c - 2 * k);
    cv->GetPen()->SetColor(clBlack);
    cv->GetPen()->SetWidth(2);
    cv->MoveTo(c, c);
    cv->LineTo(end.x, end.y);
    cv->GetPen()->SetWidth(1);
    // The hub, lit on its upper left and dark on its lower right.
    cv->GetPen()->SetColor(clBtnShadow);
    cv->GetBrush()->SetColor(clBtnShadow);
    // The right and bottom edges are exclusive, hence the + 1 that centres the hub on c. At width
    // 39, c is 19 and k is 3.
    cv->Ellipse(c - k, c - k, c + k + 1, c + k + 1);
    cv->GetPen()->SetColor(clBtnHighlight);
    cv->Arc(c - k, c - k, c + k + 1, c + k + 1, c + k, c - k, c - k, c + k);
    cv->GetPen()->SetColor(clBlack);
    cv->Arc(c - k, c - k, c + k + 1, c + k + 1, c - k, c + k, c + k, c - k);
    // The knob at the pointer's end.
    cv->GetBrush()->SetColor(clBlack);
    cv->Ellipse(end.x - (k - 1), end.y - (k - 1), end.x + k, end.y + k);
}

void TDirectionControl::pointAt(int x, int y)
{
    m_direction = directionAt(x, y);
    Repaint();
    // A press raises this too, and the handler gets an empty shift state.
    if (OnMouseMove)
        OnMouseMove(this, TShiftState(), x, y);
    if (OnChange)
        OnChange(this);
}

void TDirectionControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft) {
        if (CanFocus())
            SetFocus();
        pointAt(x, y);
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void TDirectionControl::MouseMove(TShiftState shift, int x, int y)
{
    // While dragging, OnMouseMove has had this move already.
    if (shift.Contains(ssLeft))
        pointAt(x, y);
    else
        TCustomControl::MouseMove(shift, x, y);
}
