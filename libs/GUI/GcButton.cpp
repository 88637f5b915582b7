/*
 * A push button whose look follows one state variable, and a group that keeps at most its chosen
 * button down. Pointer handlers move the state through setState, which repaints on a change, and
 * they run the click callback last. Painting picks a bitmap of the skin by state or, for a caption
 * face, assembles the button from corner pieces, edge strips, a colour gradient, icon and text.
 * Buttons and group point at each other, so both destructors undo the link.
 */
#include "GcButton.h"

#include <tinyxml.h>

#include "GBitmap.h"
#include "GCanvas.h"
#include "GSkin.h"
#include "GcEnv.h"

namespace {

// Red goes into the lowest byte: rgb(48, 48, 80) gives 0x503030. Each argument must lie in 0 to
// 255, or it spills into the next channel.
TColor rgb(int r, int g, int b)
{
    return TColor(r | g << 8 | b << 16);
}

}  // namespace

// --- GcButton ----------------------------------------------------------------

GcButton::GcButton(GcContainer* owner) : GcComponent(owner) {}

GcButton::~GcButton()
{
    delete m_onClick;
    m_onClick = nullptr;
    delete m_onMouseEnter;
    m_onMouseEnter = nullptr;
    if (m_group) {
        // Removing the last button deletes the group, so the member is cleared beforehand and the
        // group is not touched after the call.
        GcButtonGroup* group = m_group;
        m_group = nullptr;
        group->remove(this);
    }
}

// Also switches the painting to the caption face; setPhases switches it back.
void GcButton::setText(const GString& text)
{
    m_caption = text;
    m_captionFace = true;
}

bool GcButton::loadFromXml(const TiXmlElement* element, GDlgCompPtrMap& names)
{
    if (!GcComponent::loadFromXml(element, names))
        return false;
    if (const char* value = element->Attribute("phases")) {
        // The attribute has the form skin.phases, so "Main.Close" asks the skin "Main" for its
        // "Close" set. Another number of parts, an unknown skin or an unknown set does not fail
        // the load: the button falls back to the caption face.
        const GStringVector parts = GString(value).split(".");
        GSkin* skin = parts.size() == 2 && gcEnv().skinByName ? gcEnv().skinByName(parts[0]) : nullptr;
        if (GButtonPhases* phases = skin ? skin->getButtonPhases(parts[1]) : nullptr) {
            setPhases(phases);
            return true;
        }
    }
    // The text stays as it is; the call is made for the switch to the caption face.
    setText(m_caption);
    setFixedSize(getSize());
    return true;
}

bool GcButton::handleMessage(TMessage& message)
{
    switch (message.Msg) {
    case WM_ENABLE:
        // A disabled button is painted differently, so the change has to be drawn at once.
        repaint();
        return false;
    case WM_ERASEBKGND:
        // The face covers the whole button: erasing first would flicker.
        message.Result = 1;
        return true;
    default:
        return false;
    }
}

// The set is borrowed, normally from a skin, and never deleted here, so it must outlive its use by
// this button. The normal picture determines the button's size. Null is ignored and leaves the
// present face in place.
void GcButton::setPhases(GButtonPhases* phases)
{
    if (!phases)
        return;
    m_phases = phases;
    m_captionFace = false;
    const GSize size = phases->normal ? phases->normal->getSize() : GSize();
    setFixedSize(size);
    setSize(size);
    repaint();
}

// The icon is not deleted by the button. Only the caption face draws it, hence the condition on
// the repaint.
void GcButton::setIcon(TGraphic* icon)
{
    m_icon = icon;
    if (m_captionFace)
        repaint();
}

void GcButton::setGroup(GcButtonGroup* group)
{
    // mouseUp tests m_toggle before m_group, so with the flag left on a grouped button would
    // toggle by itself and never reset the others.
    m_toggle = false;
    m_group = group;
    if (group)
        group->add(this);
}

// The button takes ownership and deletes the callback when it is replaced or the button is
// destroyed. Do not give one object to two buttons or to both callback slots, as it would be
// deleted twice.
void GcButton::setOnClick(CbGcButton* callback)
{
    delete m_onClick;
    m_onClick = callback;
}

void GcButton::setOnMouseEnter(CbGcButton* callback)
{
    delete m_onMouseEnter;
    m_onMouseEnter = callback;
}

void GcButton::setDown(bool down)
{
    m_state = down ? btnDown : btnNormal;
    if (m_group)
        m_group->select(this);
    invalidate();
}

// A click made by the program. The button stays down afterwards, even without a group, so a second
// call does nothing until the state has changed. The new look is brought up before the callback
// runs, which may take a while.
void GcButton::press()
{
    if (m_state == btnDown)
        return;
    if (m_group)
        m_group->select(this);
    setDown(true);
    update();
    fire(m_onClick);
}

void GcButton::setState(GcButtonState state)
{
    // Pointer moves arrive in quick succession and mostly ask for the state already shown; without
    // this test each would repaint.
    if (state == m_state)
        return;
    m_state = state;
    repaint();
}

bool GcButton::containsPoint(const GPoint& p) const
{
    // The point is relative to the button and the far edges are outside: a width of 20 accepts x
    // from 0 to 19.
    return p.x >= 0 && p.x < getWidth() && p.y >= 0 && p.y < getHeight();
}

// The callers here run this as their last step, so they use nothing of the button after the
// callback returns. Put new steps before the call.
void GcButton::fire(CbGcButton* callback)
{
    if (callback)
        callback->invoke(this);
}

// --- pointer -----------------------------------------------------------------

void GcButton::mouseDown(TShiftState shift, const GPoint& p)
{
    if (!isEnabled())
        return;
    GcComponent::mouseDown(shift, p);
    // A button that is down does not react to the press; if it is a toggle button, mouseUp
    // releases it.
    if (m_state == btnDown)
        return;
    if (shift.Contains(ssLeft)) {
        setState(btnPressed);
        // The repaint may have let the owner disable the button.
        if (isEnabled() && m_fireOnPress)
            fire(m_onClick);
    }
}

void GcButton::mouseMove(TShiftState shift, const GPoint& p)
{
    if (!isEnabled() || m_state == btnDown)
        return;
    // With the left button held, dragging out shows the normal face and dragging back in the
    // pressed one.
    if (containsPoint(p))
        setState(shift.Contains(ssLeft) ? btnPressed : btnHot);
    else
        setState(btnNormal);
}

void GcButton::mouseUp(TShiftState shift, const GPoint& p)
{
    // The base class is told of the release even if the button was disabled since the press.
    GcComponent::mouseUp(shift, p);
    if (!isEnabled())
        return;
    // Clicking the group's chosen button again changes nothing and fires nothing.
    if (m_state == btnDown && !m_toggle)
        return;
    if (!containsPoint(p)) {
        setState(btnNormal);
        return;
    }
    if (m_toggle) {
        // A toggle button that is released goes to hot, not normal, because the pointer is still
        // over it.
        setState(m_state == btnDown ? btnHot : btnDown);
    } else if (m_group) {
        setState(btnDown);
        m_group->select(this);
    } else {
        setState(btnHot);
    }
    // The counterpart of the test in mouseDown: a click is reported either at the press or at the
    // release, not at both.
    if (!m_fireOnPress)
        fire(m_onClick);
}

void GcButton::mouseEntered()
{
    if (isEnabled())
        fire(m_onMouseEnter);
}

void GcButton::mouseLeft()
{
    GcComponent::mouseLeft();
    // A button that is down keeps its state when the pointer leaves.
    if (m_state == btnHot || m_state == btnPressed)
        setState(btnNormal);
}

// --- painting ----------------------------------------------------------------

void GcButton::paintBackground(TCanvas* canvas)
{
    if (m_captionFace) {
        paintCaptionFace(canvas);
        return;
    }
    if (!m_phases)
        return;
    const GBitmap* bitmap = nullptr;
    // Being disabled takes precedence over the state, which is kept and shows again once the
    // button is enabled.
    if (!isEnabled())
        bitmap = m_phases->disabled;
    else if (m_state == btnHot)
        bitmap = m_phases->hot;
    else if (m_state == btnPressed)
        bitmap = m_phases->pressed;
    else if (m_state == btnDown)
        bitmap = m_phases->down;
    else
        bitmap = m_phases->normal;
    if (bitmap) {
        GCanvas g(canvas->GetHandle());
        g.drawBitmap(GPoint(0, 0), *bitmap);
    }
}

void GcButton::paintCaptionFace(TCanvas* canvas)
{
    GSkin* skin = gcEnv().controlsSkin ? gcEnv().controlsSkin() : nullptr;
    if (!skin)
        return;
    // Only the normal phase of each piece is used.
    auto normal = [](const GButtonPhases* p) -> const GBitmap* { return p ? p->normal : nullptr; };
    const GBitmap* topLeft = normal(skin->getButtonPhases("BtnTopLeft"));
    const GBitmap* topRight = normal(skin->getButtonPhases("BtnTopRight"));
    const GBitmap* bottomLeft = normal(skin->getButtonPhases("BtnBottomLeft"));
    const GBitmap* bottomRight = normal(skin->getButtonPhases("BtnBottomRight"));
    // All four corners are required, otherwise nothing is painted, not even the text. The edge
    // strips below are optional one by one.
    if (!topLeft || !topRight || !bottomLeft || !bottomRight)
        return;
    const int w = getWidth();
    const int h = getHeight();
    GCanvas g(canvas->GetHandle());
    g.drawBitmap(GPoint(0, 0), *topLeft);
    // The offsets take the corner pieces to be 4 x 4 pixels; the strips and the gradient start at
    // 4 for the same reason.
    g.drawBitmap(GPoint(w - 4, 0), *topRight);
    g.drawBitmap(GPoint(0, h - 4), *bottomLeft);
    g.drawBitmap(GPoint(w - 4, h - 4), *bottomRight);

    if (const GBitmap* left = normal(skin->getButtonPhases("BtnGrdLeft")))
        drawStrips(true, *left, 4, h - 4, 0);
    if (const GBitmap* right = normal(skin->getButtonPhases("BtnGrdRight")))
        drawStrips(true, *right, 4, h - 4, w - 4);
    if (const GBitmap* top = normal(skin->getButtonPhases("BtnGrdTop")))
        drawStrips(false, *top, 4, w - 4, 0);
    if (const GBitmap* bottom = normal(skin->getButtonPhases("BtnGrdBottom")))
        drawStrips(false, *bottom, 4, w - 4, h - 2);

    // A disabled button keeps these values: a plain white face with grey text.
    GColor topColor(255, 255, 255, 255), bottomColor(255, 255, 255, 255);
    TColor textColor = rgb(160, 160, 160);
    const bool sunk = m_state == btnPressed || m_state == btnDown;
    if (isEnabled()) {
        if (m_state == btnNormal) {
            bottomColor = GColor(198, 202, 219, 255);
            textColor = rgb(0, 0, 0);
        } else if (m_state == btnHot) {
            bottomColor = GColor(218, 222, 239, 255);
            textColor = rgb(48, 48, 80);
        } else {
            topColor = GColor(168, 172, 189, 255);
            bottomColor = GColor(245, 245, 245, 255);
            textColor = rgb(0, 0, 0);
        }
    }
    // One fill per pixel row, as right and bottom are exclusive. A height of 22 fills rows 2 to
    // 19, with colours taken over the range 2 to 20; below a height of 5 no row is filled.
    for (int y = 2; y <= h - 3; ++y)
        g.fillRect(GRect(4, y, w - 4, y + 1), GColor::interpolate(topColor, bottomColor, {2, h - 2}, y));

    const AnsiString text(m_caption.c_str(), std::size_t(m_caption.length()));
    const TSize extent = canvas->TextExtent(text);
    int x = 0, y = 0;
    if (!m_icon) {
        // Centred, then moved one pixel right and down while sunk: width 80 and text width 30 give
        // x = 25, or 26 when sunk.
        x = (w - extent.cx) / 2;
        y = (h - extent.cy) / 2;
        if (sunk) {
            ++x;
            ++y;
        }
    } else {
        const int iw = m_icon->GetWidth();
        const int ih = m_icon->GetHeight();
        x = 7;
        y = (h - ih) / 2;
        if (sunk) {
            ++x;
            ++y;
        }
        TPen* pen = canvas->GetPen();
        pen->SetColor(rgb(169, 170, 188));
        // Outlines the icon one pixel outside it. Each LineTo goes on from the last point, so the
        // order matters: left and top sides in grey, then right and bottom in white.
        canvas->MoveTo(x - 1, y + ih + 1);
        canvas->LineTo(x - 1, y - 1);
        canvas->LineTo(x + iw + 1, y - 1);
        pen->SetColor(rgb(255, 255, 255));
        canvas->LineTo(x + iw + 1, y + ih + 1);
        canvas->LineTo(x - 1, y + ih + 1);
        canvas->Draw(x, y, m_icon);
        // Centres the text in the space right of the icon: width 100, icon 16 and text 31 give 23
        // + 46 / 2 = 46. The y value builds on the icon's, so the text moves down with it when
        // sunk.
        x = iw + 7 + (w - iw - 7 - extent.cx) / 2;
        y = y + (ih - extent.cy) / 2;
    }
    // A clear brush keeps the text background transparent, so the gradient shows between the
    // letters.
    canvas->GetBrush()->SetStyle(bsClear);
    canvas->GetFont()->SetColor(textColor);
    canvas->TextOut(x, y, text);
}

// --- GcButtonGroup -----------------------------------------------------------

GcButtonGroup::~GcButtonGroup()
{
    // setGroup(null) does not touch the vector, so it can be walked.
    for (GcButton* button : m_buttons)
        button->setGroup(nullptr);
    m_buttons.clear();
}

// The group deletes itself once it is empty, so it must have been created with new, and a caller
// must not use it after removing the last button.
void GcButtonGroup::remove(GcButton* button)
{
    const int at = m_buttons.indexOf(button);
    if (at >= 0)
        m_buttons.eraseAt(std::size_t(at));
    if (m_buttons.empty())
        delete this;
}

// Leaves the given button's own state to the caller. The others go back through setState, which
// neither fires callbacks nor calls the group again, so there is no recursion.
void GcButtonGroup::select(GcButton* button)
{
    for (GcButton* other : m_buttons)
        if (other != button)
            other->setState(btnNormal);
}
