/*
 * Draws the frame's buttons and owns their click callbacks. A skin button puts the picture of its
 * state straight on the canvas, while a text button composes background, outline and text in its
 * own bitmap and copies the finished result. A text button needs setText before it can draw, since
 * that gives it its size.
 */
#include "NcButton.h"

#include "GCanvas.h"
#include "GSkin.h"
#include "PlatPaint.h"
#include "VclGraphics.h"

NcButton::~NcButton()
{
    delete onClick;
}

void NcButton::setOnClick(CbNcButton* callback)
{
    // Setting the same callback again must not delete it, or onClick would point to a dead object.
    if (callback == onClick)
        return;
    delete onClick;
    onClick = callback;
}

void NcGcButton::setPhases(GButtonPhases* phases)
{
    if (!phases)
        return;
    // Without a normal picture the size is 0 by 0, so contains finds no point inside.
    const GSize s = phases->normal ? phases->normal->getSize() : GSize(0, 0);
    width = s.width;
    height = s.height;
    m_phases = phases;
}

void NcGcButton::draw(GCanvas& canvas, bool, const GPoint& offset)
{
    if (!visible || !m_phases)
        return;
    const GBitmap* picture = state == Pressed ? m_phases->pressed : state == Hot ? m_phases->hot : m_phases->normal;
    if (picture)
        canvas.drawBitmap(GPoint(x + offset.x, y + offset.y), *picture);
}

NcTextButton::NcTextButton() : m_bitmap(new TBitmap())
{
    m_bitmap->SetPixelFormat(pf32bit);
    TFont* font = m_bitmap->GetCanvas()->GetFont();
    font->SetName("Arial");
    // A negative height is the character height without the internal leading.
    font->SetHeight(-12);
    font->SetStyle(TFontStyles());
    font->SetColor(clBlack);
}

NcTextButton::~NcTextButton()
{
    delete m_bitmap;
}

void NcTextButton::setText(const GString& text)
{
    m_text = text;
    // A text 30 wide gives a button of 30 + 2 * 6 = 42. The bitmap takes the same size, as draw
    // copies that much of it.
    const TSize extent = m_bitmap->GetCanvas()->TextExtent(AnsiString(text.c_str()));
    width = extent.cx + 2 * HorzMargin;
    height = extent.cy + 2 * VertMargin;
    m_bitmap->SetSize(width, height);
}

void NcTextButton::draw(GCanvas& canvas, bool, const GPoint& offset)
{
    if (width < 1 || height < 1)
        return;
    TCanvas* c = m_bitmap->GetCanvas();
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(TColor(RGB(240, 240, 240)));
    if (state == Normal) {
        c->FillRect(TRect(0, 0, width, height));
    } else {
        c->FillRect(TRect(0, 0, width, height));
        if (state == Pressed)
            c->GetBrush()->SetColor(TColor(RGB(161, 210, 250)));
        c->GetPen()->SetStyle(psSolid);
        c->GetPen()->SetColor(TColor(RGB(160, 160, 160)));
        c->RoundRect(0, 0, width, height, 2, 2);
    }
    // With the clear brush the text leaves the filling behind it alone; a solid one would paint a
    // box around the letters.
    c->GetBrush()->SetStyle(bsClear);
    c->TextOut(HorzMargin, VertMargin, AnsiString(m_text.c_str()));
    BitBlt(canvas.getDC(), x + offset.x, y + offset.y, width, height, c->GetHandle(), 0, 0, SRCCOPY);
}
