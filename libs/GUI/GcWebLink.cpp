/*
 * Shows an address in a hosted VCL label that covers the whole component, and opens it on a click.
 * The label points back to its component and reads the address at click time, so the latest text
 * counts.
 */
#include "GcWebLink.h"

#include "PlatShellExecute.h"
#include "PlatWindow.h"

TWebLink::TWebLink(GcWebLink* link) : TLabel(nullptr), m_link(link)
{
    TFont* font = GetFont();
    font->SetCharset(DEFAULT_CHARSET);
    font->SetStyle(TFontStyles());
    font->SetColor(TColor(0xFF0000));  // (0, 0, 255)
    font->SetHeight(-11);
    font->SetName("MS Sans Serif");
    SetCursor(crHandPoint);
    // Otherwise the label would take its parent's font instead of the one set above.
    SetParentFont(false);
    OnClick = TNotifyEvent(this, &TWebLink::clickedLink);
}

TWebLink::~TWebLink()
{
    OnClick = TNotifyEvent();
    m_link = nullptr;
}

void TWebLink::clickedLink(TObject*)
{
    if (!m_link)
        return;
    // A failed open is not reported: the address simply does not open.
    const GString& target = m_link->getLinkText();
    ShellExecuteA(0, "open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

GcWebLink::GcWebLink(GcContainer* owner) : GcLabel(owner), m_webLabel(new TWebLink(this))
{
    m_webLabel->SetParent(getNativeWindow());
}

GcWebLink::~GcWebLink()
{
    // The label has no VCL owner, so it is deleted here.
    delete m_webLabel;
    m_webLabel = nullptr;
}

void GcWebLink::setText(const GString& text)
{
    // The base's setText is not called, so the text does not set the size.
    m_linkText = text;
    m_webLabel->SetCaption(AnsiString(text.c_str(), std::size_t(text.length())));
}

void GcWebLink::resized()
{
    m_webLabel->SetBounds(0, 0, getWidth(), getHeight());
}
