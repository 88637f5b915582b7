// The scroll box: its children moved by the scrolled distance.

#include "VclScrollBox.h"

#include <algorithm>

namespace {
constexpr int kBar = 16;
}

// Each direction has two objects: m_horz and m_vert hold range and position, while m_horzBar and
// m_vertBar are the child controls the user works. A change in the first pair leads to update; a
// change in the second is passed to the first by barMoved.
TScrollBox::TScrollBox(TComponent* owner)
    : TWinControl(owner), m_horz(new TControlScrollBar()), m_vert(new TControlScrollBar())
{
    m_controlStyle << csAcceptsControls;
    m_controlStyle >> csClickEvents;
    SetColor(clBtnFace);
    setBoundsFields(0, 0, 185, 41);
    m_horzBar = new TScrollBar(this);
    m_vertBar = new TScrollBar(this);
    m_vertBar->SetKind(sbVertical);
    for (TScrollBar* b : {m_horzBar, m_vertBar}) {
        b->SetTabStop(false);
        b->SetVisible(false);
        b->SetParent(this);
        b->OnChange = TNotifyEvent(this, &TScrollBox::barMoved);
    }
    m_horz->OnChange = TNotifyEvent(this, &TScrollBox::barsChanged);
    m_vert->OnChange = TNotifyEvent(this, &TScrollBox::barsChanged);
}

TScrollBox::~TScrollBox()
{
    // The handlers are cleared first so that no change during destruction calls back into this
    // object. The two bar controls were made with this box as their owner and are not deleted
    // here.
    m_horz->OnChange = TNotifyEvent();
    m_vert->OnChange = TNotifyEvent();
    m_horzBar->OnChange = TNotifyEvent();
    m_vertBar->OnChange = TNotifyEvent();
    delete m_horz;
    delete m_vert;
}

// Decides which bars show and returns what they leave free. In a box of 200 by 100 with ranges 190
// and 300 the vertical bar shows first; 190 then exceeds 200 - 16 = 184, so the horizontal one
// shows too and the area is 184 by 84.
TRect TScrollBox::ScrolledArea()
{
    const int w = GetWidth(), h = GetHeight();
    bool horz = m_horz->GetVisible() && m_horz->GetRange() > w;
    bool vert = m_vert->GetVisible() && m_vert->GetRange() > h;
    // A bar that shows takes room from the other direction.
    if (vert && !horz)
        horz = m_horz->GetVisible() && m_horz->GetRange() > w - kBar;
    if (horz && !vert)
        vert = m_vert->GetVisible() && m_vert->GetRange() > h - kBar;
    return TRect(0, 0, std::max(0, w - (vert ? kBar : 0)), std::max(0, h - (horz ? kBar : 0)));
}

void TScrollBox::update()
{
    // The changes made below raise OnChange, which leads back here through barsChanged or to
    // barMoved; the flag stops both.
    if (m_updating)
        return;
    m_updating = true;
    const TRect area = ScrolledArea();
    // A bar is recognised by the room it takes: the horizontal one lowers the height, the vertical
    // one the width.
    const bool horz = area.Height() < GetHeight();
    const bool vert = area.Width() < GetWidth();
    // The farthest scroll puts the end of the contents at the edge: range 500 and area 184 give
    // 316. Without a bar it is 0, which brings the contents back to their origin.
    const int maxX = horz ? m_horz->GetRange() - area.Width() : 0;
    const int maxY = vert ? m_vert->GetRange() - area.Height() : 0;
    const int x = std::clamp(m_horz->GetPosition(), 0, std::max(0, maxX));
    const int y = std::clamp(m_vert->GetPosition(), 0, std::max(0, maxY));
    if (x != m_horz->GetPosition())
        m_horz->SetPosition(x);
    if (y != m_vert->GetPosition())
        m_vert->SetPosition(y);
    // The children (not the bars) move by the change of the scrolled distance.
    const int dx = x - m_scrolledX, dy = y - m_scrolledY;
    // Scrolling from 0 to 50 moves a child at left 10 to -40.
    if (dx || dy) {
        for (int i = 0; i < GetControlCount(); ++i) {
            TControl* c = GetControl(i);
            if (c != m_horzBar && c != m_vertBar)
                c->SetBounds(c->GetLeft() - dx, c->GetTop() - dy, c->GetWidth(), c->GetHeight());
        }
        m_scrolledX = x;
        m_scrolledY = y;
    }
    m_horzBar->SetVisible(horz);
    m_vertBar->SetVisible(vert);
    if (horz) {
        m_horzBar->SetBounds(0, area.Height(), area.Width(), kBar);
        // The range goes in before the page size, which SetPageSize caps to the range. Range 500
        // and page 184 let the bar reach 499 - 183 = 316, the same limit as maxX.
        m_horzBar->SetParams(x, 0, m_horz->GetRange() - 1);
        m_horzBar->SetPageSize(area.Width());
        m_horzBar->SetSmallChange(m_horz->GetIncrement());
        m_horzBar->SetLargeChange(std::max(1, area.Width()));
        // Scrolled children can overlap the strip of the bar, so it is kept above them.
        m_horzBar->BringToFront();
    }
    if (vert) {
        m_vertBar->SetBounds(area.Width(), 0, kBar, area.Height());
        m_vertBar->SetParams(y, 0, m_vert->GetRange() - 1);
        m_vertBar->SetPageSize(area.Height());
        m_vertBar->SetSmallChange(m_vert->GetIncrement());
        m_vertBar->SetLargeChange(std::max(1, area.Height()));
        m_vertBar->BringToFront();
    }
    m_updating = false;
}

void TScrollBox::barsChanged(TObject*) { update(); }

void TScrollBox::barMoved(TObject* sender)
{
    if (m_updating)
        return;
    if (sender == m_horzBar)
        m_horz->SetPosition(m_horzBar->GetPosition());
    else
        m_vert->SetPosition(m_vertBar->GetPosition());
}

void TScrollBox::BoundsChanged(bool moved, bool sized)
{
    TWinControl::BoundsChanged(moved, sized);
    if (sized)
        update();
}

void TScrollBox::ScrollInView(TControl* control)
{
    // Only direct children qualify, since GetLeft and GetTop are measured from the parent.
    if (!control || control->GetParent() != this)
        return;
    const TRect area = ScrolledArea();
    // Contents coordinates: where the control is plus the scrolled distance.
    const int left = control->GetLeft() + m_scrolledX, top = control->GetTop() + m_scrolledY;
    // Scrolls no farther than needed: with x 0 and an area 200 wide, a control at 250 that is 50
    // wide gives x 100. One already in view leaves x and y as they are.
    int x = m_scrolledX, y = m_scrolledY;
    if (left < x)
        x = left;
    else if (left + control->GetWidth() > x + area.Width())
        x = left + control->GetWidth() - area.Width();
    if (top < y)
        y = top;
    else if (top + control->GetHeight() > y + area.Height())
        y = top + control->GetHeight() - area.Height();
    m_horz->SetPosition(x);
    m_vert->SetPosition(y);
}
