// Bitmap buttons and speed buttons.

#include "VclButtons.h"

#include <algorithm>

#include "VclFlatDraw_p.h"

namespace vcl {

// Treats the pair as one box, centres it in client, then centres the smaller part within the box.
// A glyph 16 wide and text 40 wide with spacing 4, in a client from 0 to 100, give totalW 60 and
// left 20; with blGlyphLeft the text then runs from 40 to 80. A pair larger than client isn't cut
// and sticks out on both sides.
void LayoutGlyphAndText(const TRect& client, TButtonLayout layout, int gw, int gh, int tw, int th, int spacing,
                        int offset, TPoint& glyphAt, TRect& textRect)
{
    // With one part absent, the gap would push the other off centre.
    if (gw == 0 || tw == 0)
        spacing = 0;
    const bool across = layout == blGlyphLeft || layout == blGlyphRight;
    const int totalW = across ? gw + spacing + tw : std::max(gw, tw);
    const int totalH = across ? std::max(gh, th) : gh + spacing + th;
    const int left = client.Left + (client.Width() - totalW) / 2 + offset;
    const int top = client.Top + (client.Height() - totalH) / 2 + offset;
    switch (layout) {
    case blGlyphLeft:
        glyphAt = TPoint(left, top + (totalH - gh) / 2);
        textRect = TRect(left + gw + spacing, top + (totalH - th) / 2, left + totalW, top + (totalH - th) / 2 + th);
        break;
    case blGlyphRight:
        glyphAt = TPoint(left + tw + spacing, top + (totalH - gh) / 2);
        textRect = TRect(left, top + (totalH - th) / 2, left + tw, top + (totalH - th) / 2 + th);
        break;
    case blGlyphTop:
        glyphAt = TPoint(left + (totalW - gw) / 2, top);
        textRect = TRect(left + (totalW - tw) / 2, top + gh + spacing, left + (totalW - tw) / 2 + tw, top + totalH);
        break;
    case blGlyphBottom:
        glyphAt = TPoint(left + (totalW - gw) / 2, top + th + spacing);
        textRect = TRect(left + (totalW - tw) / 2, top, left + (totalW - tw) / 2 + tw, top + th);
        break;
    }
}

}  // namespace vcl

namespace {

// The glyph and the caption of a button, with the glyph's image for state.
void drawFace(TCanvas* c, TControl* control, const TRect& client, TBitmap* glyph, int numGlyphs,
              TButtonLayout layout, int index, int offset)
{
    const bool hasGlyph = glyph && !glyph->GetEmpty();
    // The width of one image, not of the whole strip; the lower limit of 1 rules out a division by
    // zero.
    const int gw = hasGlyph ? glyph->GetWidth() / std::max(1, numGlyphs) : 0;
    const int gh = hasGlyph ? glyph->GetHeight() : 0;
    c->SetFont(control->GetFont());
    RECT calc{0, 0, 0x7FFF, 0};
    const AnsiString& caption = control->GetCaption();
    int tw = 0, th = 0;
    if (!caption.IsEmpty()) {
        c->TextExtent("");
        // DT_CALCRECT measures without drawing. As calc starts at 0, 0, its right and bottom
        // become the text's width and height.
        DrawTextA(c->GetHandle(), caption.c_str(), caption.Length(), &calc, DT_SINGLELINE | DT_CALCRECT);
        tw = calc.right;
        th = calc.bottom;
    }
    TPoint at;
    TRect text;
    vcl::LayoutGlyphAndText(client, layout, gw, gh, tw, th, 4, offset, at, text);
    if (hasGlyph)
        vcl::DrawGlyph(c, at.x, at.y, glyph, numGlyphs, index, !control->GetEnabled());
    if (tw)
        vcl::DrawCaption(c, control, text, caption, DT_SINGLELINE | DT_LEFT);
}

}  // namespace

// --- TBitBtn -----------------------------------------------------------------
TBitBtn::TBitBtn(TComponent* owner) : TButton(owner), m_glyph(new TBitmap()) {}

TBitBtn::~TBitBtn()
{
    // The window goes first, while the object is still a TBitBtn with a glyph, because paint reads
    // m_glyph.
    if (HandleAllocated())
        DestroyHandle();
    delete m_glyph;
}

void TBitBtn::SetGlyph(TBitmap* glyph)
{
    // The pointer passed in isn't kept; m_glyph stays the button's own bitmap until the
    // destructor.
    m_glyph->Assign(glyph);
    Invalidate();
}

void TBitBtn::SetNumGlyphs(TNumGlyphs n)
{
    // 0 becomes 1 and 7 becomes 4, matching the four images a glyph can hold.
    m_numGlyphs = std::clamp(n, 1, 4);
    Invalidate();
}

void TBitBtn::SetLayout(TButtonLayout layout)
{
    m_layout = layout;
    Invalidate();
}

void TBitBtn::SetKind(TBitBtnKind kind)
{
    m_kind = kind;
    // bkCustom touches no other property, so whatever an earlier kind has set stays.
    switch (kind) {
    case bkOK:
        SetCaption("OK");
        SetModalResult(mrOk);
        SetDefault(true);
        break;
    case bkCancel:
        SetCaption("Abbrechen");
        SetModalResult(mrCancel);
        SetCancel(true);
        break;
    case bkCustom: break;
    }
}

void TBitBtn::paint(HDC dc)
{
    TCanvas c;
    c.SetHandle(dc);
    const TRect client = GetClientRect();
    c.GetBrush()->SetColor(GetColor());
    c.FillRect(client);
    c.GetBrush()->SetColor(cl3DDkShadow);
    c.FrameRect(client);
    // A second frame one pixel further in makes the default button's border two pixels thick.
    if (GetDefault())
        c.FrameRect(TRect(client.Left + 1, client.Top + 1, client.Right - 1, client.Bottom - 1));
    drawFace(&c, this, client, m_glyph, m_numGlyphs, m_layout, GetEnabled() ? 0 : 1, 0);
    if (Focused()) {
        c.GetBrush()->SetColor(GetColor());
        c.DrawFocusRect(TRect(client.Left + 3, client.Top + 3, client.Right - 3, client.Bottom - 3));
    }
    // Takes the DC out before c is destroyed: it belongs to BeginPaint or the sender of the
    // message, not to this canvas.
    c.SetHandle(0);
}

void TBitBtn::Dispatch(TMessage& m)
{
    if (m.Msg == WM_PAINT) {
        // Drawn here rather than by the BUTTON class: the glyph goes beside the text.
        PAINTSTRUCT ps{};
        // A DC in WParam is drawn on directly. Otherwise BeginPaint supplies one and validates the
        // area, without which Windows would keep sending WM_PAINT; EndPaint belongs to that case
        // alone.
        HDC dc = m.WParam ? HDC(m.WParam) : BeginPaint(GetHandle(), &ps);
        if (dc)
            paint(dc);
        if (!m.WParam)
            EndPaint(GetHandle(), &ps);
        m.Result = 0;
        return;
    }
    TButton::Dispatch(m);
}

// --- TSpeedButton ------------------------------------------------------------
TSpeedButton::TSpeedButton(TComponent* owner) : TGraphicControl(owner), m_glyph(new TBitmap())
{
    // MouseUp calls Click itself, once the group state is up to date.
    m_controlStyle >> csClickEvents >> csDoubleClicks;
    SetParentColor(true);
    setBoundsFields(0, 0, 23, 22);
}

TSpeedButton::~TSpeedButton() { delete m_glyph; }

void TSpeedButton::SetGlyph(TBitmap* glyph)
{
    m_glyph->Assign(glyph);
    Invalidate();
}

void TSpeedButton::SetNumGlyphs(TNumGlyphs n)
{
    m_numGlyphs = std::clamp(n, 1, 4);
    Invalidate();
}

void TSpeedButton::SetLayout(TButtonLayout layout)
{
    m_layout = layout;
    Invalidate();
}

void TSpeedButton::SetFlat(bool v)
{
    m_flat = v;
    Invalidate();
}

void TSpeedButton::SetCaption(const AnsiString& text)
{
    TGraphicControl::SetCaption(text);
    Invalidate();
}

template <class F>
void TSpeedButton::forGroup(F f)
{
    // Walks the parent's controls by index, so f must not add or remove any. Buttons of group 0
    // don't affect each other.
    TWinControl* parent = GetParent();
    if (!parent || m_groupIndex == 0)
        return;
    for (int i = 0; i < parent->GetControlCount(); ++i)
        if (auto* b = dynamic_cast<TSpeedButton*>(parent->GetControl(i)); b && b != this && b->m_groupIndex == m_groupIndex)
            f(b);
}

void TSpeedButton::SetGroupIndex(int v)
{
    m_groupIndex = v;
    // SetDown has no effect in group 0, so a button still down could not be released later.
    if (v == 0)
        m_down = false;
    Invalidate();
}

void TSpeedButton::SetAllowAllUp(bool v)
{
    m_allowAllUp = v;
    // Writes the field instead of calling the setter, which would come back to this button and
    // never end.
    forGroup([v](TSpeedButton* b) { b->m_allowAllUp = v; });
}

void TSpeedButton::SetDown(bool v)
{
    // m_down is already false in group 0, so the next test returns.
    if (m_groupIndex == 0)
        v = false;
    if (v == m_down)
        return;
    // The one down button of a group without AllowAllUp stays down.
    if (!v && !m_allowAllUp)
        return;
    m_down = v;
    if (v)
        forGroup([](TSpeedButton* b) {
            // Cleared directly, because SetDown(false) is refused while AllowAllUp is false. With
            // A down, SetDown(true) on B sets B, then clears A, and both are repainted.
            if (b->m_down) {
                b->m_down = false;
                b->Invalidate();
            }
        });
    Invalidate();
}

void TSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TGraphicControl::MouseDown(button, shift, x, y);
    if (button != mbLeft || !GetEnabled())
        return;
    m_pressed = m_pressedInside = true;
    Invalidate();
}

void TSpeedButton::MouseMove(TShiftState shift, int x, int y)
{
    TGraphicControl::MouseMove(shift, x, y);
    if (!m_pressed)
        return;
    const bool inside = x >= 0 && y >= 0 && x < GetWidth() && y < GetHeight();
    // Repaints only when the pointer crosses the edge. m_pressed stays set outside, so moving back
    // in shows the button pressed again.
    if (inside != m_pressedInside) {
        m_pressedInside = inside;
        Invalidate();
    }
}

void TSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TGraphicControl::MouseUp(button, shift, x, y);
    if (button != mbLeft || !m_pressed)
        return;
    // The press ends here even when the button is released outside, which cancels the click.
    m_pressed = false;
    const bool inside = x >= 0 && y >= 0 && x < GetWidth() && y < GetHeight();
    Invalidate();
    if (!inside)
        return;
    // Asks for the opposite state. SetDown may refuse to release the group's down button, yet
    // Click still follows.
    if (m_groupIndex != 0)
        SetDown(!m_down);
    // Comes last, so a click handler sees the new Down state and nothing here uses the button
    // afterwards.
    Click();
}

void TSpeedButton::MouseEnter()
{
    // Recorded for raised buttons too, since MouseInControl reports it; only a flat one changes
    // its look.
    m_mouseIn = true;
    if (m_flat)
        Invalidate();
}

void TSpeedButton::MouseLeave()
{
    m_mouseIn = false;
    if (m_flat)
        Invalidate();
}

void TSpeedButton::Paint()
{
    TCanvas* c = GetCanvas();
    TRect r(0, 0, GetWidth(), GetHeight());
    const bool pushed = (m_pressed && m_pressedInside) || m_down;
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(m_down && !m_pressed ? cl3DLight : vcl::FaceColor(this));
    c->FillRect(r);
    // The edges work on a copy, so r remains the full area in which the face is centred.
    TRect e = r;
    if (pushed)
        vcl::SunkenEdge(c, e);
    else if (!m_flat) {
        c->GetBrush()->SetColor(cl3DDkShadow);
        c->FrameRect(e);
        e = TRect(e.Left + 1, e.Top + 1, e.Right - 1, e.Bottom - 1);
        vcl::RaisedEdge(c, e);
    } else if (m_mouseIn && GetEnabled())
        vcl::RaisedEdge(c, e);
    int index = 0;
    if (!GetEnabled())
        index = 1;
    else if (m_pressed && m_pressedInside)
        index = 2;
    else if (m_down)
        index = 3;
    // A state without its own image falls back to the up image: with two images, a down button
    // goes from 3 to 0. Disabled keeps index 1 even with a single image, and drawFace passes the
    // disabled state on separately.
    if (index >= m_numGlyphs && index != 1)
        index = 0;
    drawFace(c, this, r, m_glyph, m_numGlyphs, m_layout, index, pushed ? 1 : 0);
}
