/*
 * Keeps a whole-number position and the pixel place of its thumb in step. Keys, wheel and double
 * click go through setPosition, which derives the thumb from the position; dragging goes through
 * dragTo, which derives the position from the pointer. The callback gets true during a drag and
 * false for a finished change. Painting only reads the stored thumb place, so that must be updated
 * before a repaint.
 */
#include "GcTrackBar.h"

#include <tinyxml.h>

#include "GModule.h"
#include "VclGraphics.h"

namespace {

void loadBitmap(TBitmap* bitmap, const char* name)
{
    bitmap->LoadFromResourceName(getAppInstance(), name);
}

}  // namespace

GcTrackBar::GcTrackBar(GcContainer* owner) : GcComponent(owner)
{
    m_railBitmap = new TBitmap();
    m_thumbBitmap = new TBitmap();
    m_backBuffer = new TBitmap();
    loadBitmap(m_railBitmap, "BMP_TRACKBAR_RAIL");
    loadBitmap(m_thumbBitmap, "BMP_TRACKBAR_THUMB");
}

GcTrackBar::~GcTrackBar()
{
    delete m_onChange;
    delete m_railBitmap;
    delete m_thumbBitmap;
    delete m_backBuffer;
}

bool GcTrackBar::loadFromXml(const TiXmlElement* element, GDlgCompPtrMap& names)
{
    if (!GcComponent::loadFromXml(element, names))
        return false;
    readIntAttribute(element, "Min", m_minimum);
    readIntAttribute(element, "Max", m_maximum);
    readIntAttribute(element, "Pos", m_position);
    // Read after "Pos", whose value it falls back on. Nothing here moves the thumb; that is left
    // to resized and setPosition.
    if (!readIntAttribute(element, "DefPos", m_defaultPosition))
        m_defaultPosition = m_position;
    return true;
}

void GcTrackBar::setPosition(int value, bool notifyChange)
{
    if (value < m_minimum)
        value = m_minimum;
    if (value > m_maximum)
        value = m_maximum;
    if (value == m_position)
        return;
    m_position = value;
    // The thumb is placed before the repaint that draws it, and the callback runs last, when
    // position and picture agree.
    placeThumb();
    repaint();
    if (notifyChange)
        notify(false);
}

void GcTrackBar::setOnChange(CbGcTrackBar* callback)
{
    delete m_onChange;
    m_onChange = callback;
}

void GcTrackBar::setGradientThumb(bool on)
{
    // The flag also makes paintBackground fill the slider with a colour gradient.
    m_gradient = on;
    loadBitmap(m_thumbBitmap, on ? "BMP_TRACKBAR_THUMB_GRAD" : "BMP_TRACKBAR_THUMB");
    invalidate();
}

void GcTrackBar::notify(bool tracking)
{
    if (m_onChange)
        m_onChange->invoke(this, tracking);
}

// A template may give Min equal to Max, and a slider not yet laid out may be
// no wider than its thumb: with a divisor that is not positive the thumb
// stays at the start and every pointer position means the minimum.
void GcTrackBar::placeThumb()
{
    const int travel = getWidth() - m_thumbBitmap->GetWidth();
    const int range = m_maximum - m_minimum;
    // Multiplied before dividing to keep the precision: position 25 of 0 to 50 with a travel of
    // 100 gives 25 * 100 / 50 = 50.
    m_thumbX = travel > 0 && range > 0 ? (m_position - m_minimum) * travel / range : 0;
    m_thumbY = 2;
}

void GcTrackBar::dragTo(int x)
{
    const int width = getWidth();
    const int thumbWidth = m_thumbBitmap->GetWidth();
    // Centres the thumb under the pointer. With width 110, thumb 10 and range 0 to 50, a pointer
    // at 60 gives x = 55 and the value 55 * 50 / 100 = 27, rounded down. The thumb keeps 55,
    // whereas placeThumb would put it at 54.
    x -= thumbWidth / 2;
    if (x < 0)
        x = 0;
    if (x + thumbWidth >= width)
        x = width - thumbWidth;
    const int travel = width - thumbWidth;
    const int range = m_maximum - m_minimum;
    const bool mapped = travel > 0 && range > 0;
    m_thumbX = mapped ? x : 0;
    m_thumbY = 2;
    const int value = mapped ? x * range / travel + m_minimum : m_minimum;
    if (value != m_position) {
        m_position = value;
        repaint();
        notify(true);
    }
}

void GcTrackBar::resized()
{
    placeThumb();
    m_backBuffer->SetWidth(getWidth());
    m_backBuffer->SetHeight(getHeight());
}

// --- input -------------------------------------------------------------------

void GcTrackBar::mouseDown(TShiftState shift, const GPoint& p)
{
    // The second press of a double click must not drag the thumb; doubleClicked handles it.
    if (shift.Contains(ssDouble))
        return;
    if (!hasFocus())
        setFocus();
    captureMouse();
    dragTo(p.x);
    // Taken after dragTo, so it is the position the press jumped to, not the one before.
    m_pressPosition = m_position;
}

void GcTrackBar::mouseMove(TShiftState shift, const GPoint& p)
{
    if (shift.Contains(ssLeft))
        dragTo(p.x);
}

void GcTrackBar::mouseUp(TShiftState, const GPoint&)
{
    releaseMouse();
    // Sent even when the position did not change, since it marks the end of the drag.
    notify(false);
}

void GcTrackBar::doubleClicked()
{
    setPosition(m_defaultPosition, true);
}

bool GcTrackBar::handleMessage(TMessage& message)
{
    if (message.Msg == WM_MOUSEWHEEL) {
        // The high word is signed, hence the cast: 0xFF88 becomes -120, a turn towards the user.
        // The size of the turn does not matter, only its sign.
        const short delta = short((message.WParam >> 16) & 0xFFFF);
        setPosition(m_position + (delta > 0 ? 1 : -1), true);
        message.Result = 0;
        return true;
    }
    if (message.Msg == CN_KEYDOWN) {
        switch (message.WParam & 0xFFFF) {
        case VK_LEFT:
        case VK_DOWN:
            setPosition(m_position - 1, true);
            break;
        case VK_UP:
        case VK_RIGHT:
            setPosition(m_position + 1, true);
            break;
        default:
            return false;
        }
        // A nonzero result tells the VCL that the key is used up, so the arrows do not also move
        // the focus.
        message.Result = 1;
        return true;
    }
    return false;
}

// --- painting ----------------------------------------------------------------

void GcTrackBar::paintBackground(TCanvas* canvas)
{
    const int w = getWidth();
    const int h = getHeight();
    if (m_backBuffer->GetWidth() != w || m_backBuffer->GetHeight() != h)
        m_backBuffer->SetSize(w, h);
    TCanvas* buffer = m_backBuffer->GetCanvas();
    if (m_gradient) {
        TBrush* brush = buffer->GetBrush();
        brush->SetStyle(bsSolid);
        // A slider one pixel high takes the top colour.
        const int span = h > 1 ? h - 1 : 1;
        // The last row reaches (219, 222, 229) exactly, as span is h - 1. At height 21, row 10 has
        // red 254 - 350 / 20 = 237.
        for (int i = 0; i < h; ++i) {
            const int r = 254 + i * (219 - 254) / span;
            const int g = 254 + i * (222 - 254) / span;
            const int b = 254 + i * (229 - 254) / span;
            brush->SetColor(TColor(r | g << 8 | b << 16));
            buffer->FillRect(TRect(0, i, w, i + 1));
        }
    } else {
        GcComponent::paintBackground(buffer);
    }
    TCanvas* rail = m_railBitmap->GetCanvas();
    buffer->SetCopyMode(cmSrcCopy);
    buffer->CopyRect(TRect(0, 7, 7, 12), rail, TRect(0, 0, 7, 5));
    // Column 6 of the rail picture is repeated between the two 7-pixel ends. For a width of 100
    // the loop stops at x = 93, where the right end fills the rest.
    int x = 7;
    for (; x < w - 7; ++x)
        buffer->CopyRect(TRect(x, 7, x + 1, 12), rail, TRect(6, 0, 7, 5));
    buffer->CopyRect(TRect(x, 7, x + 7, 12), rail, TRect(7, 0, 14, 5));
    buffer->Draw(m_thumbX, m_thumbY, m_thumbBitmap);
    canvas->Draw(0, 0, m_backBuffer);
}
