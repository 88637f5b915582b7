// Track bars, up-down buttons, page controls, status bars, progress bars and
// tool bars.

#include "VclComCtrls.h"

#include "VclFlatDraw_p.h"
#include "VclSysUtils.h"

namespace {

// channelStart() keeps half of this free at each end of the channel, so that the thumb stays
// inside the control at both extremes. 11 / 2 + 4 = 9, so at the minimum the thumb covers pixels 4
// to 14.
constexpr int kThumbWidth = 11;  // along the channel
constexpr int kMargin = 4;

}  // namespace

// --- TTrackBar ---------------------------------------------------------------
TTrackBar::TTrackBar(TComponent* owner) : TCustomControl(owner)
{
    m_controlStyle >> csClickEvents >> csDoubleClicks;
    SetTabStop(true);
    SetColor(clBtnFace);
    setBoundsFields(0, 0, 150, 45);
}

// Needs min <= max, because std::clamp is undefined otherwise. The selection is clamped here, the
// position in SetPosition, so OnChange fires if the new range forces the position to move.
void TTrackBar::setRange(int min, int max)
{
    m_min = min;
    m_max = max;
    m_selStart = std::clamp(m_selStart, m_min, m_max);
    m_selEnd = std::clamp(m_selEnd, m_min, m_max);
    // Ticks and thumb move with the range even when the position does not, and SetPosition returns
    // before its own Invalidate in that case.
    Invalidate();
    SetPosition(m_position);
}

void TTrackBar::SetPosition(int v)
{
    v = std::clamp(v, m_min, m_max);
    if (v == m_position)
        return;
    // The new value is stored before OnChange runs, so a handler reads the new position. If the
    // handler sets the same value again, the test above ends the recursion.
    m_position = v;
    Invalidate();
    if (OnChange)
        OnChange(this);
}

void TTrackBar::SetFrequency(int v)
{
    // Paint's tick loop advances by this amount, so a zero or negative value would keep it from
    // ever reaching the maximum.
    m_frequency = std::max(1, v);
    Invalidate();
}

void TTrackBar::SetTickStyle(TTickStyle v)
{
    m_tickStyle = v;
    Invalidate();
}

void TTrackBar::SetOrientation(TTrackBarOrientation v)
{
    if (v == m_orientation)
        return;
    m_orientation = v;
    // Width and height change places, so a 150 by 45 horizontal bar becomes a 45 by 150 vertical
    // one with the same top left corner. The early return above keeps a repeated call from
    // swapping them back.
    SetBounds(GetLeft(), GetTop(), GetHeight(), GetWidth());
    Invalidate();
}

void TTrackBar::SetSelStart(int v)
{
    m_selStart = std::clamp(v, m_min, m_max);
    Invalidate();
}

void TTrackBar::SetSelEnd(int v)
{
    m_selEnd = std::clamp(v, m_min, m_max);
    Invalidate();
}

void TTrackBar::SetThumbLength(int v)
{
    m_thumbLength = std::max(4, v);
    Invalidate();
}

int TTrackBar::channelStart() const { return kThumbWidth / 2 + kMargin; }

// The length in pixels along the current orientation, less the space kept free at both ends: a
// width of 150 gives 150 - 2 * 9 = 132. A control too small for both ends gives 0, not a negative
// length.
int TTrackBar::channelLength() const
{
    const int along = m_orientation == trHorizontal ? GetWidth() : GetHeight();
    return std::max(0, along - 2 * channelStart());
}

// Maps a position to the pixel of the thumb's centre on the main axis. With range 0 to 10 and a
// channel of 132, position 3 gives 9 + 3 * 132 / 10 = 48. The product is formed in 64 bits because
// a wide range times the length can exceed an int. An empty range maps to the channel start.
int TTrackBar::pixelOf(int position) const
{
    const int range = m_max - m_min;
    return channelStart() + (range > 0 ? int(int64_t(position - m_min) * channelLength() / range) : 0);
}

// The inverse of pixelOf, rounded to the nearest step. With range 0 to 10 and a channel of 132,
// pixel 48 gives p = 39 and (390 + 66) / 132 = 3. Pixels outside the channel end up at the nearer
// limit.
int TTrackBar::PositionAt(int x, int y) const
{
    const int p = (m_orientation == trHorizontal ? x : y) - channelStart();
    const int len = channelLength(), range = m_max - m_min;
    if (len <= 0 || range <= 0)
        return m_min;
    const int64_t num = int64_t(p) * range;
    // Integer division truncates towards zero, so a negative offset is negated, rounded and
    // negated again to round the same way as a positive one.
    const int steps = int(num >= 0 ? (num + len / 2) / len : -((-num + len / 2) / len));
    return std::clamp(m_min + steps, m_min, m_max);
}

// Paint and the hit test in MouseDown both use this rectangle, so what is drawn is what can be
// grabbed. Across the channel the thumb shrinks to fit the margins, but not below 4 pixels.
TRect TTrackBar::GetThumbRect() const
{
    const int across = m_orientation == trHorizontal ? GetHeight() : GetWidth();
    const int thumb = std::min(m_thumbLength, std::max(4, across - 2 * kMargin));
    const int a = pixelOf(m_position) - kThumbWidth / 2;
    return m_orientation == trHorizontal ? TRect(a, kMargin, a + kThumbWidth, kMargin + thumb)
                                         : TRect(kMargin, a, kMargin + thumb, a + kThumbWidth);
}

void TTrackBar::Paint()
{
    TCanvas* c = GetCanvas();
    const bool h = m_orientation == trHorizontal;
    // Builds a rectangle from coordinates along (a) and across (b) the channel, so that the
    // drawing below is written once for both orientations.
    auto mk = [h](int a0, int b0, int a1, int b1) { return h ? TRect(a0, b0, a1, b1) : TRect(b0, a0, b1, a1); };
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(GetColor());
    c->FillRect(TRect(0, 0, GetWidth(), GetHeight()));
    const TRect thumb = GetThumbRect();
    const int thumbAcross0 = h ? thumb.Top : thumb.Left, thumbAcross1 = h ? thumb.Bottom : thumb.Right;
    const int mid = (thumbAcross0 + thumbAcross1) / 2;
    // The channel, with the selection range in the highlight colour.
    TRect channel = mk(channelStart() - 2, mid - 2, channelStart() + channelLength() + 2, mid + 2);
    c->GetBrush()->SetColor(clWindow);
    c->FillRect(channel);
    vcl::SunkenEdge(c, channel);
    // An empty selection draws nothing. The extra pixel at the far end makes the bar include the
    // column of m_selEnd itself.
    if (m_selEnd > m_selStart && SelRangeEnabled()) {
        c->GetBrush()->SetColor(clHighlight);
        c->FillRect(mk(pixelOf(m_selStart), mid - 1, pixelOf(m_selEnd) + 1, mid + 1));
    }
    // Ticks below (or right of) the thumb: every Frequency steps, and the ends.
    if (m_tickStyle == tsAuto) {
        c->GetPen()->SetColor(clBtnText);
        // The loop ends at the maximum, not at a multiple of the frequency: with range 0 to 10 and
        // frequency 4 the ticks fall at 0, 4, 8 and 10. The two end ticks are 4 pixels long, those
        // between them 3.
        for (int p = m_min;; p += m_frequency) {
            const int q = std::min(p, m_max);
            const int at = pixelOf(q);
            const TRect tick = mk(at, thumbAcross1 + 2, at + 1, thumbAcross1 + (q == m_min || q == m_max ? 6 : 5));
            c->GetBrush()->SetColor(clBtnText);
            c->FillRect(tick);
            if (q >= m_max)
                break;
        }
    }
    TRect t = thumb;
    c->GetBrush()->SetColor(GetEnabled() ? clBtnFace : cl3DLight);
    c->FillRect(t);
    c->GetBrush()->SetColor(cl3DDkShadow);
    c->FrameRect(t);
    t = TRect(t.Left + 1, t.Top + 1, t.Right - 1, t.Bottom - 1);
    vcl::RaisedEdge(c, t);
    if (Focused()) {
        c->GetBrush()->SetColor(GetColor());
        c->DrawFocusRect(TRect(0, 0, GetWidth(), GetHeight()));
    }
}

void TTrackBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomControl::MouseDown(button, shift, x, y);
    if (button != mbLeft)
        return;
    if (CanFocus() && !Focused())
        SetFocus();
    const TRect t = GetThumbRect();
    if (x >= t.Left && x < t.Right && y >= t.Top && y < t.Bottom) {
        m_dragging = true;
        // The distance from the thumb's centre to the press. MouseMove subtracts it, so the thumb
        // does not jump when it is grabbed off centre: grabbed at 51 with its centre at 48, the
        // offset is 3 and the position stays as it was.
        m_dragOffset = (m_orientation == trHorizontal ? x : y) - pixelOf(m_position);
        return;
    }
    // A press beside the thumb moves it a page towards the press.
    const int at = m_orientation == trHorizontal ? x : y;
    // SetPosition clamps the result, so a page that would pass an end stops there.
    SetPosition(m_position + (at < pixelOf(m_position) ? -m_pageSize : m_pageSize));
}

void TTrackBar::MouseMove(TShiftState shift, int x, int y)
{
    TCustomControl::MouseMove(shift, x, y);
    // PositionAt limits the result to the range, so dragging past an end holds the thumb there.
    // OnChange fires when the rounded position changes, not on each mouse move.
    if (m_dragging)
        SetPosition(m_orientation == trHorizontal ? PositionAt(x - m_dragOffset, y) : PositionAt(x, y - m_dragOffset));
}

void TTrackBar::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomControl::MouseUp(button, shift, x, y);
    if (button == mbLeft)
        m_dragging = false;
}

void TTrackBar::KeyDown(WORD& key, TShiftState shift)
{
    // The base class gets the key by reference first, so the switch works on whatever value it
    // leaves in key.
    TCustomControl::KeyDown(key, shift);
    switch (key) {
    case VK_LEFT:
    case VK_UP: SetPosition(m_position - m_lineSize); break;
    case VK_RIGHT:
    case VK_DOWN: SetPosition(m_position + m_lineSize); break;
    case VK_PRIOR: SetPosition(m_position - m_pageSize); break;
    case VK_NEXT: SetPosition(m_position + m_pageSize); break;
    case VK_HOME: SetPosition(m_min); break;
    case VK_END: SetPosition(m_max); break;
    default: return;
    }
    // Zero marks the key as handled. Keys that reach the default case return earlier and keep
    // their value.
    key = 0;
}

void TTrackBar::CreateParams(TCreateParams& params)
{
    TCustomControl::CreateParams(params);
    // SelRangeEnabled reads this style bit back from the window, so clearing it on a live window
    // makes Paint leave out the selection.
    params.Style |= TBS_ENABLESELRANGE;
}

bool TTrackBar::SelRangeEnabled() const
{
    // A bar without a window yet will get the style with it.
    if (!HandleAllocated())
        return true;
    return (GetWindowLongA(const_cast<TTrackBar*>(this)->GetHandle(), GWL_STYLE) & TBS_ENABLESELRANGE) != 0;
}

void TTrackBar::Dispatch(TMessage& m)
{
    if (m.Msg == WM_GETDLGCODE) {
        // Without this answer a dialog's keyboard handling would use the arrow keys to move
        // between controls, and KeyDown would not see them.
        m.Result = DLGC_WANTARROWS;
        return;
    }
    TCustomControl::Dispatch(m);
}

// --- TUpDown -----------------------------------------------------------------
TUpDown::TUpDown(TComponent* owner) : TCustomControl(owner)
{
    m_controlStyle >> csClickEvents >> csDoubleClicks;
    SetColor(clBtnFace);
    setBoundsFields(0, 0, 17, 25);
}

// A minimum above the maximum pulls the maximum up with it, which keeps min <= max for the clamp
// in SetPosition. With maximum 10, SetMin(50) makes both limits and the position 50.
void TUpDown::SetMin(int v)
{
    m_min = v;
    m_max = std::max(m_max, v);
    SetPosition(m_position);
}

void TUpDown::SetMax(int v)
{
    // Here the minimum wins: a maximum below it is raised to it, and the minimum stays where it
    // is.
    m_max = std::max(v, m_min);
    SetPosition(m_position);
}

// Writes the associate's text even when the value is unchanged, so it also restores a text that
// was edited by hand. It raises no event; those come from Step.
void TUpDown::SetPosition(int v)
{
    m_position = std::clamp(v, m_min, m_max);
    showPosition();
}

void TUpDown::SetOrientation(TUDOrientation v)
{
    m_orientation = v;
    Invalidate();
}

void TUpDown::showPosition()
{
    if (m_associate)
        m_associate->SetText(IntToStr(m_position));
}

// Puts this control into the associate's parent, flush with its right edge and equally high, and
// keeps its own width. While the associate has no parent there is nothing to align to, and nothing
// moves.
void TUpDown::placeBesideAssociate()
{
    if (!m_associate || !m_associate->GetParent())
        return;
    SetParent(m_associate->GetParent());
    SetBounds(m_associate->GetLeft() + m_associate->GetWidth(), m_associate->GetTop(), GetWidth(),
              m_associate->GetHeight());
}

// The free notification is what lets Notification clear m_associate when the control is destroyed.
// It is therefore withdrawn from the old associate before the pointer changes and requested from
// the new one.
void TUpDown::SetAssociate(TWinControl* control)
{
    if (m_associate)
        m_associate->RemoveFreeNotification(this);
    m_associate = control;
    if (!control)
        return;
    control->FreeNotification(this);
    placeBesideAssociate();
    showPosition();
}

void TUpDown::Notification(TComponent* component, TOperation operation)
{
    TCustomControl::Notification(component, operation);
    if (operation == opRemove && component == m_associate)
        m_associate = nullptr;
}

// Computes the next value, offers it to OnChangingEx and stores it if the handler leaves allow
// true. OnClick follows in either case, also when the change was refused or the value is already
// at its limit.
void TUpDown::Step(TUDBtnType button)
{
    int next = m_position + (button == btNext ? m_increment : -m_increment);
    // A step past a limit lands exactly on a limit; the excess is not carried over. With range 0
    // to 10, position 9 and increment 3, the sum 12 becomes 0 with wrapping and 10 without.
    if (next > m_max)
        next = m_wrap ? m_min : m_max;
    if (next < m_min)
        next = m_wrap ? m_max : m_min;
    bool allow = true;
    if (OnChangingEx)
        OnChangingEx(this, allow, short(next), button == btNext ? updUp : updDown);
    if (allow && next != m_position) {
        m_position = next;
        showPosition();
    }
    if (OnClick)
        OnClick(this, button);
}

void TUpDown::Paint()
{
    TCanvas* c = GetCanvas();
    const int w = GetWidth(), h = GetHeight();
    const bool v = m_orientation == udVertical;
    // Button 0 is btNext: the upper (vertical) or right (horizontal) one.
    const TRect boxes[2] = {v ? TRect(0, 0, w, h / 2) : TRect(w / 2, 0, w, h),
                            v ? TRect(0, h / 2, w, h) : TRect(0, 0, w / 2, h)};
    for (int i = 0; i < 2; ++i) {
        TRect r = boxes[i];
        c->GetBrush()->SetStyle(bsSolid);
        c->GetBrush()->SetColor(GetColor());
        c->FillRect(r);
        // m_pressed holds an index into boxes, or -1 when neither button is held.
        if (m_pressed == i)
            vcl::SunkenEdge(c, r);
        else
            vcl::RaisedEdge(c, r);
        vcl::DrawArrow(c, boxes[i], v ? (i == 0 ? vcl::arrowUp : vcl::arrowDown) : (i == 0 ? vcl::arrowRight : vcl::arrowLeft),
                       GetEnabled());
    }
}

void TUpDown::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomControl::MouseDown(button, shift, x, y);
    if (button != mbLeft)
        return;
    // Splits the control at the same half as Paint. At a height of 25 the upper button has rows 0
    // to 11 and the lower one rows 12 to 24.
    const bool next = m_orientation == udVertical ? y < GetHeight() / 2 : x >= GetWidth() / 2;
    m_pressed = next ? 0 : 1;
    Invalidate();
    Step(next ? btNext : btPrev);
}

void TUpDown::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomControl::MouseUp(button, shift, x, y);
    if (button == mbLeft) {
        m_pressed = -1;
        Invalidate();
    }
}

void TUpDown::KeyDown(WORD& key, TShiftState shift)
{
    TCustomControl::KeyDown(key, shift);
    if (!m_arrowKeys)
        return;
    // Up and right both step forward whatever the orientation, as down and left both step back.
    if (key == VK_UP || key == VK_RIGHT)
        Step(btNext);
    else if (key == VK_DOWN || key == VK_LEFT)
        Step(btPrev);
    else
        return;
    key = 0;
}

void TUpDown::Dispatch(TMessage& m)
{
    if (m.Msg == WM_GETDLGCODE) {
        // With m_arrowKeys off the arrows are left to the dialog's own navigation, in line with
        // KeyDown, which then ignores them.
        m.Result = m_arrowKeys ? DLGC_WANTARROWS : 0;
        return;
    }
    TCustomControl::Dispatch(m);
}

// --- TTabSheet ---------------------------------------------------------------
TTabSheet::TTabSheet(TComponent* owner) : TCustomControl(owner)
{
    m_controlStyle << csAcceptsControls;
    m_controlStyle >> csCaptureMouse >> csClickEvents;
    SetColor(clBtnFace);
    // A sheet starts hidden; TPageControl::SetActivePage shows it when it becomes the active page.
    SetVisible(false);
}

TTabSheet::~TTabSheet()
{
    // Takes the sheet out of the page list, which would otherwise keep a pointer to a destroyed
    // object. If the page control was destroyed first, it has already cleared m_pageControl.
    if (m_pageControl)
        m_pageControl->removePage(this);
}

void TTabSheet::SetPageControl(TPageControl* control)
{
    if (control == m_pageControl)
        return;
    if (m_pageControl)
        m_pageControl->removePage(this);
    // This has to stand between the two calls: removePage clears m_pageControl, and insertPage may
    // call SetActivePage, which refuses a page whose m_pageControl is not the control itself.
    m_pageControl = control;
    if (control) {
        SetParent(control);
        control->insertPage(this);
    }
}

int TTabSheet::GetPageIndex() const
{
    if (!m_pageControl)
        return -1;
    const auto& pages = m_pageControl->m_pages;
    return int(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TTabSheet::SetTabVisible(bool v)
{
    m_tabVisible = v;
    if (m_pageControl) {
        // Moving on goes through SelectNextPage, so OnChanging and OnChange fire. The sheet stays
        // active with its tab hidden if no other tab is visible or OnChanging refuses.
        if (!v && m_pageControl->GetActivePage() == this)
            m_pageControl->SelectNextPage(true);
        m_pageControl->Invalidate();
    }
}

void TTabSheet::SetCaption(const AnsiString& text)
{
    TCustomControl::SetCaption(text);
    // A tab is as wide as its caption requires, so a new text also shifts the tabs after it.
    if (m_pageControl)
        m_pageControl->Invalidate();
}

// --- TPageControl ------------------------------------------------------------
TPageControl::TPageControl(TComponent* owner) : TCustomControl(owner)
{
    m_controlStyle >> csClickEvents >> csDoubleClicks;
    m_controlStyle << csAcceptsControls;
    SetTabStop(true);
    SetColor(clBtnFace);
    setBoundsFields(0, 0, 289, 193);
}

TPageControl::~TPageControl()
{
    // The sheets may outlive this control. Clearing their back pointers keeps their destructors
    // from calling removePage on it.
    for (TTabSheet* p : m_pages)
        p->m_pageControl = nullptr;
    m_pages.clear();
    m_active = nullptr;
}

TTabSheet* TPageControl::GetPage(int index) const
{
    return index >= 0 && index < int(m_pages.size()) ? m_pages[std::size_t(index)] : nullptr;
}

int TPageControl::GetActivePageIndex() const { return m_active ? m_active->GetPageIndex() : -1; }

// An index out of range yields a null page, which leaves the control with no active page.
void TPageControl::SetActivePageIndex(int index) { SetActivePage(GetPage(index)); }

// Switches pages without raising events; changeByUser adds those. A page of another control is
// ignored, while null is accepted and just hides the current page.
void TPageControl::SetActivePage(TTabSheet* page)
{
    if (page && page->m_pageControl != this)
        return;
    if (page == m_active)
        return;
    TTabSheet* old = m_active;
    m_active = page;
    if (page) {
        page->SetBoundsRect(GetDisplayRect());
        // The new page is shown before the old one is hidden, so a switch between two pages does
        // not expose the empty body in between.
        page->SetVisible(true);
        page->BringToFront();
    }
    if (old)
        old->SetVisible(false);
    Invalidate();
}

void TPageControl::insertPage(TTabSheet* page)
{
    m_pages.push_back(page);
    page->SetBoundsRect(GetDisplayRect());
    // The first page becomes active at once, without events; later ones wait hidden behind it.
    if (!m_active)
        SetActivePage(page);
    else
        page->SetVisible(false);
    Invalidate();
}

void TPageControl::removePage(TTabSheet* page)
{
    const auto it = std::find(m_pages.begin(), m_pages.end(), page);
    if (it == m_pages.end())
        return;
    if (m_active == page) {
        // The page is still in the list here, so the search for a successor starts from its place.
        // The switch raises OnChanging, and if that refuses or no other tab is visible, m_active
        // is cleared below, because the page leaves in any case.
        SelectNextPage(true);
        if (m_active == page)
            m_active = nullptr;
    }
    // The list is searched again because the event handlers above may have changed it, which would
    // make the first iterator invalid.
    m_pages.erase(std::find(m_pages.begin(), m_pages.end(), page));
    page->m_pageControl = nullptr;
    Invalidate();
}

// Looks for the next visible tab in the given direction, going round at the ends, and activates it
// through changeByUser. If there is none, the active page stays.
void TPageControl::SelectNextPage(bool forward)
{
    const int n = int(m_pages.size());
    if (n == 0)
        return;
    const int at = GetActivePageIndex();
    for (int step = 1; step <= n; ++step) {
        // Adding 2 * n keeps the sum from going negative before the modulo. With 3 pages, forward
        // from 2 gives (2 + 1 + 6) % 3 = 0 and backward from 0 gives (0 - 1 + 6) % 3 = 2. With no
        // active page the search begins at the first page going forward and at the last going
        // backward.
        const int i = ((at < 0 ? (forward ? -1 : 0) : at) + (forward ? step : -step) + 2 * n) % n;
        TTabSheet* p = m_pages[std::size_t(i)];
        if (p->GetTabVisible() && p != m_active) {
            changeByUser(p);
            return;
        }
    }
}

// The path for changes by mouse, keyboard and SelectNextPage. OnChanging can refuse while the old
// page is still active; OnChange runs once the new one is in place.
void TPageControl::changeByUser(TTabSheet* page)
{
    if (page == m_active)
        return;
    bool allow = true;
    if (OnChanging)
        OnChanging(this, allow);
    if (!allow)
        return;
    SetActivePage(page);
    if (OnChange)
        OnChange(this);
}

// Measures the font in a memory DC, so it needs no window. The old object is selected back before
// DeleteDC so that the font is not left selected in a DC that goes away.
int TPageControl::tabHeight()
{
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, GetFont()->GetHandle());
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    DeleteDC(dc);
    return tm.tmHeight + 6;
}

// Adds up the widths of the visible tabs as far as the wanted one. With texts 30 and 40 pixels
// wide, the tabs span 2 to 44 and 44 to 96. A hidden tab or a bad index gives an empty rectangle,
// which Paint skips and MouseDown cannot hit.
TRect TPageControl::TabRect(int pageIndex)
{
    TTabSheet* page = GetPage(pageIndex);
    if (!page || !page->GetTabVisible())
        return TRect();
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, GetFont()->GetHandle());
    int x = 2;
    TRect out;
    for (int i = 0; i <= pageIndex; ++i) {
        TTabSheet* p = m_pages[std::size_t(i)];
        if (!p->GetTabVisible())
            continue;
        SIZE ext{};
        GetTextExtentPoint32A(dc, p->GetCaption().c_str(), p->GetCaption().Length(), &ext);
        const int w = int(ext.cx) + 12;
        if (i == pageIndex)
            out = TRect(x, 2, x + w, 2 + tabHeight() - 2);
        x += w;
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    return out;
}

TRect TPageControl::GetDisplayRect()
{
    // The 2 extra pixels leave room for the two frame lines that Paint draws around the body. The
    // max calls below keep the rectangle from turning inside out when the control is very small.
    const int top = tabHeight() + 2;
    return TRect(4, top, std::max(4, GetWidth() - 4), std::max(top, GetHeight() - 4));
}

void TPageControl::placeSheets()
{
    const TRect r = GetDisplayRect();
    for (TTabSheet* p : m_pages)
        p->SetBoundsRect(r);
}

void TPageControl::BoundsChanged(bool moved, bool sized)
{
    TCustomControl::BoundsChanged(moved, sized);
    // Sheets are placed relative to this control, so a mere move does not affect them.
    if (sized)
        placeSheets();
}

void TPageControl::Paint()
{
    TCanvas* c = GetCanvas();
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(GetColor());
    c->FillRect(TRect(0, 0, GetWidth(), GetHeight()));
    const int th = tabHeight();
    TRect body(0, th, GetWidth(), GetHeight());
    vcl::Frame3D(c, body, clBtnHighlight, cl3DDkShadow, 1);
    vcl::Frame3D(c, body, GetColor(), clBtnShadow, 1);
    // The tabs are drawn after the body's frame, so that the active one, which reaches one row
    // further down, covers the frame line beneath it.
    for (int i = 0; i < int(m_pages.size()); ++i) {
        TRect tab = TabRect(i);
        if (tab.Width() == 0)
            continue;
        TTabSheet* p = m_pages[std::size_t(i)];
        const bool active = p == m_active;
        // The active tab stands two pixels higher and joins the body.
        TRect r = active ? TRect(tab.Left - 2, tab.Top - 2, tab.Right + 2, th + 1) : TRect(tab.Left, tab.Top, tab.Right, th);
        c->GetBrush()->SetColor(GetColor());
        c->FillRect(r);
        c->GetPen()->SetColor(clBtnHighlight);
        c->MoveTo(r.Left, r.Bottom - 1);
        c->LineTo(r.Left, r.Top);
        c->LineTo(r.Right - 1, r.Top);
        c->GetPen()->SetColor(cl3DDkShadow);
        c->LineTo(r.Right - 1, r.Bottom);
        vcl::DrawCaption(c, this, r, p->GetCaption(), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        if (active && Focused()) {
            c->GetBrush()->SetColor(GetColor());
            c->DrawFocusRect(TRect(r.Left + 3, r.Top + 3, r.Right - 3, r.Bottom - 3));
        }
    }
}

void TPageControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomControl::MouseDown(button, shift, x, y);
    if (button != mbLeft)
        return;
    for (int i = 0; i < int(m_pages.size()); ++i) {
        const TRect t = TabRect(i);
        // Right and bottom edges are excluded, so a pixel between two adjoining tabs belongs to
        // just one of them.
        if (x >= t.Left && x < t.Right && y >= t.Top && y < t.Bottom) {
            if (CanFocus() && !Focused())
                SetFocus();
            changeByUser(m_pages[std::size_t(i)]);
            return;
        }
    }
}

void TPageControl::KeyDown(WORD& key, TShiftState shift)
{
    TCustomControl::KeyDown(key, shift);
    if (key == VK_LEFT || key == VK_RIGHT) {
        SelectNextPage(key == VK_RIGHT);
        key = 0;
    }
}

void TPageControl::Dispatch(TMessage& m)
{
    if (m.Msg == WM_GETDLGCODE) {
        m.Result = DLGC_WANTARROWS;
        return;
    }
    TCustomControl::Dispatch(m);
}

// --- TStatusBar --------------------------------------------------------------
void TStatusPanel::SetText(const AnsiString& text)
{
    m_text = text;
    m_bar->Invalidate();
}

void TStatusPanel::SetWidth(int width)
{
    m_width = std::max(0, width);
    m_bar->Invalidate();
}

void TStatusPanel::SetAlignment(TAlignment v)
{
    m_alignment = v;
    m_bar->Invalidate();
}

TStatusPanel* TStatusPanels::Add()
{
    // The list owns the panel. The returned pointer is valid until Clear deletes it.
    m_items.push_back(new TStatusPanel(m_bar));
    m_bar->Invalidate();
    return m_items.back();
}

TStatusPanel* TStatusPanels::GetItem(int index) const
{
    return index >= 0 && index < int(m_items.size()) ? m_items[std::size_t(index)] : nullptr;
}

void TStatusPanels::Clear()
{
    for (TStatusPanel* p : m_items)
        delete p;
    m_items.clear();
    m_bar->Invalidate();
}

TStatusBar::TStatusBar(TComponent* owner) : TCustomControl(owner), m_panels(new TStatusPanels(this))
{
    m_controlStyle << csAcceptsControls;
    m_controlStyle >> csCaptureMouse;
    SetColor(clBtnFace);
    setBoundsFields(0, 0, 150, 19);
    SetAlign(alBottom);
}

TStatusBar::~TStatusBar()
{
    // The window goes first, because Paint reads m_panels and must not be called once the panels
    // are deleted.
    if (HandleAllocated())
        DestroyHandle();
    delete m_panels;
}

void TStatusBar::SetSimplePanel(bool v)
{
    m_simplePanel = v;
    Invalidate();
}

void TStatusBar::SetSimpleText(const AnsiString& text)
{
    m_simpleText = text;
    Invalidate();
}

void TStatusBar::Paint()
{
    TCanvas* c = GetCanvas();
    const int w = GetWidth(), h = GetHeight();
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(GetColor());
    c->FillRect(TRect(0, 0, w, h));
    // Simple mode replaces the panels on screen; they keep their contents and return when it is
    // switched off.
    if (m_simplePanel) {
        vcl::DrawCaption(c, this, TRect(4, 0, w - 2, h), m_simpleText, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        return;
    }
    int x = 0;
    for (int i = 0; i < m_panels->GetCount(); ++i) {
        TStatusPanel* p = m_panels->GetItem(i);
        // The last panel takes all the remaining space whatever its own width. In a bar 300 wide,
        // panels of 100, 80 and 50 span 0 to 100, 100 to 180 and 180 to 300. Earlier panels are
        // cut off at the bar's edge, and the loop stops once that is reached.
        const int right = i + 1 == m_panels->GetCount() ? w : std::min(w, x + p->GetWidth());
        TRect r(x, 2, right - 2, h);
        vcl::SunkenEdge(c, r);
        const UINT align = p->GetAlignment() == taCenter ? DT_CENTER : p->GetAlignment() == taRightJustify ? DT_RIGHT : DT_LEFT;
        vcl::DrawCaption(c, this, TRect(r.Left + 2, r.Top, r.Right - 2, r.Bottom), p->GetText(),
                         align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        x = right;
        if (x >= w)
            break;
    }
}

// --- TProgressBar ------------------------------------------------------------
TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner)
{
    m_controlStyle >> csCaptureMouse >> csClickEvents;
    SetColor(clBtnFace);
    setBoundsFields(0, 0, 150, 16);
}

void TProgressBar::CreateParams(TCreateParams& p)
{
    TWinControl::CreateParams(p);
    p.ExStyle |= WS_EX_STATICEDGE;
}

void TProgressBar::SetMin(int v)
{
    m_min = v;
    m_max = std::max(m_max, v);
    SetPosition(m_position);
    // The filled share depends on the limits too, and SetPosition does not repaint when the
    // position itself stays the same.
    Invalidate();
}

void TProgressBar::SetMax(int v)
{
    m_max = std::max(v, m_min);
    SetPosition(m_position);
    Invalidate();
}

void TProgressBar::SetPosition(int v)
{
    v = std::clamp(v, m_min, m_max);
    if (v == m_position)
        return;
    m_position = v;
    Invalidate();
}

void TProgressBar::SetSmooth(bool v)
{
    m_smooth = v;
    Invalidate();
}

// Draws on the DC passed in through a temporary canvas, which gives the handle up again at the end
// because the DC belongs to the caller.
void TProgressBar::PaintWindow(HDC dc)
{
    TCanvas c;
    c.SetHandle(dc);
    TRect r(0, 0, GetWidth(), GetHeight());
    c.GetBrush()->SetColor(GetColor());
    c.FillRect(r);
    // The edge follows the window's current style, so removing the bit that CreateParams set also
    // removes the edge.
    if (DWORD(GetWindowLongA(GetHandle(), GWL_EXSTYLE)) & WS_EX_STATICEDGE)
        vcl::SunkenEdge(&c, r);
    const int range = m_max - m_min;
    // Scaled in 64 bits and rounded down: position 25 of 0 to 100 in a width of 150 fills 37
    // pixels. An empty range fills nothing.
    const int filled = range > 0 ? int(int64_t(m_position - m_min) * std::max(0, r.Width()) / range) : 0;
    c.GetBrush()->SetColor(clHighlight);
    if (m_smooth) {
        c.FillRect(TRect(r.Left, r.Top, r.Left + filled, r.Bottom));
    } else {
        // Blocks two thirds of the height wide, two pixels apart.
        const int block = std::max(2, r.Height() * 2 / 3);
        // The last block is cut at the filled width. With blocks of 10 and 37 pixels filled, they
        // span 0 to 10, 12 to 22, 24 to 34 and 36 to 37.
        for (int x = 0; x < filled; x += block + 2)
            c.FillRect(TRect(r.Left + x, r.Top, r.Left + std::min(filled, x + block), r.Bottom));
    }
    c.SetHandle(0);
}

// --- TToolButton -------------------------------------------------------------
TToolButton::TToolButton(TComponent* owner) : TGraphicControl(owner) { setBoundsFields(0, 0, 23, 22); }

TToolBar* TToolButton::GetToolBar() const { return dynamic_cast<TToolBar*>(GetParent()); }

void TToolButton::SetParent(TWinControl* parent)
{
    // Read before the base class changes the parent; afterwards the old bar, which has to close
    // the gap, could no longer be found.
    TToolBar* old = GetToolBar();
    TGraphicControl::SetParent(parent);
    if (old && old != parent)
        old->Arrange();
    if (TToolBar* bar = GetToolBar())
        bar->Arrange();
}

void TToolButton::SetStyle(TToolButtonStyle v)
{
    m_style = v;
    // Separators and dividers have a fixed width of their own, so a new style can shift the
    // buttons that follow.
    if (TToolBar* bar = GetToolBar())
        bar->Arrange();
    Invalidate();
}

void TToolButton::SetImageIndex(int v)
{
    m_imageIndex = v;
    Invalidate();
}

void TToolButton::SetCaption(const AnsiString& text)
{
    TGraphicControl::SetCaption(text);
    if (TToolBar* bar = GetToolBar(); bar && bar->GetShowCaptions())
        bar->Arrange();
    Invalidate();
}

// Setting a grouped check button down releases its neighbours in the same run. Setting one up
// touches no other button, so a group can be left with none down.
void TToolButton::SetDown(bool v)
{
    if (v == m_down)
        return;
    m_down = v;
    Invalidate();
    if (!v || !m_grouped || m_style != tbsCheck)
        return;
    // The grouped check buttons next to this one, both ways, go up.
    TWinControl* parent = GetParent();
    if (!parent)
        return;
    int at = -1;
    for (int i = 0; i < parent->GetControlCount(); ++i)
        if (parent->GetControl(i) == this)
            at = i;
    // Walks outwards from this button in the parent's control order and stops at the first control
    // that is not a grouped check button. In the order A, B, separator, C, pressing A releases B
    // but leaves C alone.
    for (int dir : {-1, 1})
        for (int i = at + dir; i >= 0 && i < parent->GetControlCount(); i += dir) {
            auto* b = dynamic_cast<TToolButton*>(parent->GetControl(i));
            if (!b || !b->m_grouped || b->m_style != tbsCheck)
                break;
            if (b->m_down) {
                b->m_down = false;
                b->Invalidate();
            }
        }
}

void TToolButton::Click()
{
    // An ungrouped check button toggles, while a grouped one goes down and stays down when clicked
    // again. The state changes before the base class's Click, which therefore runs with the new
    // value.
    if (m_style == tbsCheck) {
        if (!m_grouped)
            SetDown(!m_down);
        else
            SetDown(true);
    }
    TGraphicControl::Click();
}

void TToolButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TGraphicControl::MouseDown(button, shift, x, y);
    if (button == mbLeft && m_style != tbsSeparator && m_style != tbsDivider) {
        m_pressed = true;
        Invalidate();
    }
}

void TToolButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    m_pressed = false;
    Invalidate();
    TGraphicControl::MouseUp(button, shift, x, y);
}

void TToolButton::MouseEnter()
{
    m_mouseIn = true;
    Invalidate();
}

void TToolButton::MouseLeave()
{
    m_mouseIn = false;
    Invalidate();
}

void TToolButton::Paint()
{
    TCanvas* c = GetCanvas();
    TToolBar* bar = GetToolBar();
    const int w = GetWidth(), h = GetHeight();
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(m_down && !m_pressed ? cl3DLight : vcl::FaceColor(this));
    c->FillRect(TRect(0, 0, w, h));
    if (m_style == tbsSeparator)
        return;
    if (m_style == tbsDivider) {
        TRect line(w / 2 - 1, 1, w / 2 + 1, h - 1);
        vcl::SunkenEdge(c, line);
        return;
    }
    TRect e(0, 0, w, h);
    // A held or down button looks sunken. Otherwise it is raised, except on a flat bar, where the
    // edge appears while the mouse is over an enabled button.
    if (m_pressed || m_down)
        vcl::SunkenEdge(c, e);
    else if (!(bar && bar->GetFlat()) || (m_mouseIn && GetEnabled()))
        vcl::RaisedEdge(c, e);
    const int offset = m_pressed || m_down ? 1 : 0;
    const bool captions = bar && bar->GetShowCaptions() && !GetCaption().IsEmpty();
    TImageList* images = bar ? bar->GetImages() : nullptr;
    int imageBottom = 0;
    if (images && m_imageIndex >= 0 && m_imageIndex < images->GetCount()) {
        const int x = (w - images->GetWidth()) / 2 + offset;
        // With a caption the image sits 3 pixels from the top to leave room for the text below;
        // without one it is centred, so a height of 16 in a button of 22 also gives 3. The offset
        // shifts the contents of a sunken button by one pixel.
        const int y = (captions ? 3 : (h - images->GetHeight()) / 2) + offset;
        images->Draw(c, x, y, m_imageIndex);
        imageBottom = y + images->GetHeight();
    }
    if (captions)
        vcl::DrawCaption(c, this, TRect(offset, imageBottom + 1 + offset, w + offset, h + offset), GetCaption(),
                         DT_CENTER | DT_SINGLELINE | DT_TOP);
}

// --- TToolBar ----------------------------------------------------------------
TToolBar::TToolBar(TComponent* owner) : TCustomControl(owner)
{
    m_controlStyle << csAcceptsControls;
    m_controlStyle >> csCaptureMouse >> csClickEvents;
    SetColor(clBtnFace);
    setBoundsFields(0, 0, 150, 29);
    SetAlign(alTop);
}

void TToolBar::SetImages(TImageList* images)
{
    // Each image list is asked for a free notification while it is in use here, so that
    // Notification can drop the pointer before it dangles.
    if (m_images)
        m_images->RemoveFreeNotification(this);
    m_images = images;
    if (images)
        images->FreeNotification(this);
    Arrange();
}

void TToolBar::Notification(TComponent* component, TOperation operation)
{
    TCustomControl::Notification(component, operation);
    if (operation == opRemove && component == m_images) {
        m_images = nullptr;
        Invalidate();
    }
}

void TToolBar::SetFlat(bool v)
{
    m_flat = v;
    Arrange();
}

void TToolBar::SetShowCaptions(bool v)
{
    m_showCaptions = v;
    Arrange();
}

void TToolBar::SetButtonWidth(int v)
{
    m_buttonWidth = std::max(1, v);
    Arrange();
}

void TToolBar::SetButtonHeight(int v)
{
    m_buttonHeight = std::max(1, v);
    Arrange();
}

int TToolBar::GetButtonCount() const
{
    int n = 0;
    for (int i = 0; i < GetControlCount(); ++i)
        if (dynamic_cast<TToolButton*>(GetControl(i)))
            ++n;
    return n;
}

TToolButton* TToolBar::GetButton(int index) const
{
    for (int i = 0; i < GetControlCount(); ++i)
        if (auto* b = dynamic_cast<TToolButton*>(GetControl(i)); b && index-- == 0)
            return b;
    return nullptr;
}

// Lays the visible buttons out in one row from the left in control order, without gaps or
// wrapping. The setters here and changes to a button's parent, style or shown caption call it, and
// it ends with a repaint.
void TToolBar::Arrange()
{
    int x = 0;
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, GetFont()->GetHandle());
    for (int i = 0; i < GetControlCount(); ++i) {
        auto* b = dynamic_cast<TToolButton*>(GetControl(i));
        if (!b || !b->GetVisible())
            continue;
        int w = m_buttonWidth;
        if (b->GetStyle() == tbsSeparator || b->GetStyle() == tbsDivider) {
            w = 8;
        } else if (m_showCaptions && !b->GetCaption().IsEmpty()) {
            SIZE ext{};
            GetTextExtentPoint32A(dc, b->GetCaption().c_str(), b->GetCaption().Length(), &ext);
            // A caption can widen a button but not narrow it: with a button width of 23, a text of
            // 30 pixels gives 38 and one of 10 leaves 23.
            w = std::max(w, int(ext.cx) + 8);
        }
        b->SetBounds(x, 2, w, m_buttonHeight);
        x += w;
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    Invalidate();
}

void TToolBar::Paint()
{
    TCanvas* c = GetCanvas();
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(GetColor());
    // Just the background: the buttons are graphic controls and paint themselves on top of it.
    c->FillRect(TRect(0, 0, GetWidth(), GetHeight()));
}
