/*
 * Keeps a bitmap the size of the control and lets the callback write each scan line in place. A
 * size change while active refills it, whereas new picture content needs a call to redraw.
 */
#include "CallbackPreview.h"

TCallbackPreview::TCallbackPreview(TComponent* owner) : TImage(owner) {}

void TCallbackPreview::activate()
{
    m_active = true;
    TBitmap* bitmap = GetPicture()->GetBitmap();
    // Set before any row is filled, so 100 pixels give the callback 400 bytes.
    bitmap->SetPixelFormat(pf32bit);
    bitmap->SetSize(GetWidth(), GetHeight());
    redraw();
}

void TCallbackPreview::fillRows()
{
    TBitmap* bitmap = GetPicture()->GetBitmap();
    if (!m_callback)
        return;
    for (int y = 0; y < bitmap->GetHeight(); ++y)
        m_callback(y, static_cast<uint8_t*>(bitmap->GetScanLine(y)));
}

void TCallbackPreview::redraw()
{
    fillRows();
    Repaint();
}

void TCallbackPreview::BoundsChanged(bool moved, bool sized)
{
    TImage::BoundsChanged(moved, sized);
    if (!sized || !m_active)
        return;
    TBitmap* bitmap = GetPicture()->GetBitmap();
    if (bitmap->GetWidth() != GetWidth() || bitmap->GetHeight() != GetHeight())
        bitmap->SetSize(GetWidth(), GetHeight());
    if (m_callback) {
        fillRows();
        Invalidate();
    }
}
