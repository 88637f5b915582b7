/*
 * Draws a clickable one-line link and a bold caption. The link paints its text afresh each time
 * and picks its background from the hover state at that moment, so entering and leaving need only
 * invalidate. The caption is rendered once per text into a bitmap the label owns, and painting
 * merely copies it.
 */
#include "GcTextLink.h"

#include "VclGraphics.h"

namespace {

AnsiString ansi(const GString& s)
{
    return AnsiString(s.c_str(), std::size_t(s.length()));
}

}  // namespace

// --- GcTextLink --------------------------------------------------------------

GcTextLink::GcTextLink(GcContainer* owner) : GcComponent(owner)
{
    m_fontStyle << fsBold;
    setDoubleBuffered(true);
    setCursor(-4);
}

GcTextLink::~GcTextLink()
{
    delete m_onClick;
}

void GcTextLink::setOnClick(CbTextLink* callback)
{
    delete m_onClick;
    m_onClick = callback;
}

void GcTextLink::applyFont(TCanvas* canvas) const
{
    TFont* font = canvas->GetFont();
    font->SetName(ansi(m_fontName));
    font->SetSize(m_fontSize);
    font->SetStyle(m_fontStyle);
    font->SetColor(m_textColor);
}

GSize GcTextLink::getPreferredSize()
{
    // The extent depends on the font selected in the canvas, so measuring sets the same font as
    // painting does.
    TCanvas* canvas = getNativeWindow()->GetCanvas();
    applyFont(canvas);
    const TSize extent = canvas->TextExtent(ansi(getText()));
    return GSize(extent.cx, extent.cy);
}

void GcTextLink::paintBackground(TCanvas* canvas)
{
    TBrush* brush = canvas->GetBrush();
    // The style is set again at each paint because the text below leaves the brush clear, which
    // keeps it from filling a box behind itself.
    brush->SetStyle(bsSolid);
    brush->SetColor(isHovered() ? m_hoverColor : m_backColor);
    canvas->FillRect(TRect(0, 0, getWidth(), getHeight()));
    applyFont(canvas);
    brush->SetStyle(bsClear);
    canvas->TextOut(0, 0, ansi(getText()));
}

void GcTextLink::clicked(TShiftState, const GPoint&)
{
    if (m_onClick)
        m_onClick->invoke(this);
}

void GcTextLink::mouseEntered()
{
    invalidate();
}

void GcTextLink::mouseLeft()
{
    GcComponent::mouseLeft();
    invalidate();
}

// --- GcLabel -----------------------------------------------------------------

GcLabel::GcLabel(GcContainer* owner) : GcComponent(owner) {}

GcLabel::~GcLabel()
{
    delete m_picture;
}

void GcLabel::setText(const GString& text)
{
    m_labelText = text;
    auto* picture = new TBitmap();
    TCanvas* canvas = picture->GetCanvas();
    TFont* font = canvas->GetFont();
    font->SetName("Arial");
    font->SetHeight(-11);
    TFontStyles bold;
    bold << fsBold;
    font->SetStyle(bold);
    const AnsiString s = ansi(text);
    // Measured after the font is set. The 6 extra pixels are 3 on either side of the text, so an
    // extent of 40 gives a picture 46 wide.
    const TSize extent = canvas->TextExtent(s);
    setSize(extent.cx + 6, extent.cy);
    picture->SetSize(extent.cx + 6, extent.cy);
    TBrush* brush = canvas->GetBrush();
    brush->SetStyle(bsSolid);
    brush->SetColor(TColor(230 | 233 << 8 | 240 << 16));
    canvas->FillRect(TRect(0, 0, extent.cx + 6, extent.cy));
    brush->SetStyle(bsClear);
    font->SetColor(TColor(68 | 74 << 8 | 96 << 16));
    canvas->TextOut(3, 0, s);
    // The former picture stays in place until the new one is complete.
    delete m_picture;
    m_picture = picture;
}

void GcLabel::paintBackground(TCanvas* canvas)
{
    if (m_picture)
        canvas->Draw(0, 0, m_picture);
}
