// Labels, the BUTTON wrappers, group boxes and scroll bars.

#include "VclStdCtrls.h"

#include <algorithm>

#include "VclFlatDraw_p.h"

namespace {

// Returns the window procedure of the BUTTON class, looked up once. The dialog classes are
// registered before the lookup so that GetClassInfoExA finds the class.
WNDPROC buttonClassProc()
{
    static WNDPROC proc = [] {
        plat::registerDialogClasses();
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        GetClassInfoExA(0, "BUTTON", &wc);
        return wc.lpfnWndProc;
    }();
    return proc;
}

}  // namespace

// --- TCustomLabel ------------------------------------------------------------
TCustomLabel::TCustomLabel(TComponent* owner) : TGraphicControl(owner)
{
    m_controlStyle >> csCaptureMouse;
    SetParentColor(true);
    setBoundsFields(0, 0, 65, 17);
}

void TCustomLabel::SetAlignment(TAlignment v)
{
    m_alignment = v;
    Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout v)
{
    m_layout = v;
    Invalidate();
}

void TCustomLabel::SetWordWrap(bool v)
{
    m_wordWrap = v;
    // Wrapping changes the measured height, so the bounds are fitted before the repaint.
    adjustBounds();
    Invalidate();
}

void TCustomLabel::SetAutoSize(bool v)
{
    // Switching it on fits the label at once; switching it off leaves the last size.
    m_autoSize = v;
    adjustBounds();
}

void TCustomLabel::SetTransparent(bool v)
{
    m_transparent = v;
    Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool v)
{
    m_showAccelChar = v;
    adjustBounds();
    Invalidate();
}

void TCustomLabel::SetCaption(const AnsiString& text)
{
    TGraphicControl::SetCaption(text);
    adjustBounds();
    Invalidate();
}

void TCustomLabel::FontChanged()
{
    adjustBounds();
    Invalidate();
}

// Measuring and painting both take their flags from here, so that they break lines and treat "&"
// alike. With DT_NOPREFIX an "&" is drawn as a character of its own, which is why SetShowAccelChar
// measures again.
UINT TCustomLabel::textFormat() const
{
    UINT f = m_alignment == taCenter ? DT_CENTER : m_alignment == taRightJustify ? DT_RIGHT : DT_LEFT;
    f |= m_wordWrap ? DT_WORDBREAK : DT_SINGLELINE;
    if (!m_showAccelChar)
        f |= DT_NOPREFIX;
    return f;
}

// Fits the label to its caption. With word wrap the width stays and only the height follows the
// text; without it both do. Bounds are left alone while the component is loading.
void TCustomLabel::adjustBounds()
{
    if (!m_autoSize || GetComponentState().Contains(csLoading))
        return;
    // A memory DC is enough for measuring, so the label needs no window or canvas yet.
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, GetFont()->GetHandle());
    // An empty caption is measured as a blank and so keeps the height of one line.
    const AnsiString text = GetCaption().IsEmpty() ? AnsiString(" ") : GetCaption();
    RECT r{0, 0, m_wordWrap ? GetWidth() : 0x7FFF, 0};
    // The alignment flags are removed so that the measured text starts at 0 and r.right is its
    // width.
    DrawTextA(dc, text.c_str(), text.Length(), &r, (textFormat() & ~UINT(DT_CENTER | DT_RIGHT)) | DT_CALCRECT);
    // The old font goes back in before the DC is deleted, so the label's font is not left selected
    // in it.
    SelectObject(dc, old);
    DeleteDC(dc);
    SetBounds(GetLeft(), GetTop(), m_wordWrap ? GetWidth() : int(r.right), int(r.bottom));
}

void TCustomLabel::Paint()
{
    TCanvas* c = GetCanvas();
    const TRect client(0, 0, GetWidth(), GetHeight());
    if (!m_transparent) {
        c->GetBrush()->SetStyle(bsSolid);
        c->GetBrush()->SetColor(vcl::FaceColor(this));
        c->FillRect(client);
    }
    TRect r = client;
    // DrawText places only single lines vertically, so the layout is worked out here for wrapped
    // text as well. In a label 40 high, text 16 high is drawn from 12 to 28 when centred and from
    // 24 to 40 at the bottom.
    if (m_layout != tlTop) {
        // The text's height first, then the rectangle moved down.
        c->SetFont(GetFont());
        RECT calc = client.rect();
        c->TextExtent("");
        DrawTextA(c->GetHandle(), GetCaption().c_str(), GetCaption().Length(), &calc, textFormat() | DT_CALCRECT);
        const int h = calc.bottom - calc.top;
        const int top = m_layout == tlCenter ? (client.Height() - h) / 2 : client.Height() - h;
        r = TRect(client.Left, top, client.Right, top + h);
    }
    vcl::DrawCaption(c, this, r, GetCaption(), textFormat());
}

void TCustomLabel::WndProc(TMessage& m)
{
    // A label cannot take the focus itself, so its accelerator hands it to m_focusControl. Result
    // 1 reports the key as used; 0 means it was not for this label.
    if (m.Msg == CM_DIALOGCHAR) {
        m.Result = 0;
        if (m_focusControl && m_showAccelChar && vcl::IsAccel(m.WParam, GetCaption()) &&
            m_focusControl->CanFocus()) {
            m_focusControl->SetFocus();
            m.Result = 1;
        }
        return;
    }
    TGraphicControl::WndProc(m);
}

void TCustomLabel::Notification(TComponent* component, TOperation operation)
{
    TGraphicControl::Notification(component, operation);
    // Without this the pointer would outlive the control and be used at the next accelerator key.
    if (operation == opRemove && component == m_focusControl)
        m_focusControl = nullptr;
}

// --- TButtonControl ----------------------------------------------------------
TButtonControl::TButtonControl(TComponent* owner) : TWinControl(owner), m_faceBrush(new TBrush())
{
    // The BUTTON window takes the mouse and tells of clicks itself.
    m_controlStyle >> csCaptureMouse >> csClickEvents;
    SetTabStop(true);
    SetColor(clBtnFace);
}

TButtonControl::~TButtonControl()
{
    // The window goes first: it may still ask for its brush.
    if (HandleAllocated())
        DestroyHandle();
    delete m_faceBrush;
}

void TButtonControl::CreateParams(TCreateParams& p)
{
    TWinControl::CreateParams(p);
    // The result is not needed; the call makes sure the classes are registered before the window
    // is created.
    buttonClassProc();
    // buttonStyle is read whenever a window is created, so a property set earlier takes effect
    // then.
    p.Style |= buttonStyle();
}

void TButtonControl::DefaultHandler(TMessage& m)
{
    // Messages from CM_BASE up are the library's own and mean nothing to the BUTTON procedure, so
    // they go to the base class.
    if (HandleAllocated() && m.Msg < CM_BASE)
        m.Result = CallWindowProcA(buttonClassProc(), GetHandle(), m.Msg, m.WParam, m.LParam);
    else
        TWinControl::DefaultHandler(m);
}

void TButtonControl::ColorChanged() { Invalidate(); }

// Turns what the BUTTON window reports into calls of this class. A click ends in buttonClicked
// whether it came from the mouse as CN_COMMAND or from the caption's accelerator as CM_DIALOGCHAR.
void TButtonControl::Dispatch(TMessage& m)
{
    switch (m.Msg) {
    case CN_COMMAND:
        // The high word of WParam holds the notification code; codes other than BN_CLICKED are
        // taken and ignored.
        if (((m.WParam >> 16) & 0xFFFF) == BN_CLICKED)
            buttonClicked();
        m.Result = 0;
        return;
    case CN_CTLCOLORBTN:
        // The system paints with the brush after this message has returned, so it is a member and
        // not a local object.
        m_faceBrush->SetColor(GetColor());
        m.Result = LRESULT(m_faceBrush->GetHandle());
        return;
    case CM_DIALOGCHAR:
        m.Result = 0;
        if (vcl::IsAccel(m.WParam, GetCaption()) && CanFocus()) {
            SetFocus();
            buttonClicked();
            m.Result = 1;
        }
        return;
    case WM_PAINT:
    case WM_ERASEBKGND:
        // The BUTTON class paints the whole control.
        DefaultHandler(m);
        return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP: {
        // The button's own press and release first, then the mouse events.
        TMessage own = m;
        // The second press of a double click is given to the button as a plain press, so that fast
        // clicking pushes it each time. Only the copy is changed: the base class still sees the
        // double click.
        if (own.Msg == WM_LBUTTONDBLCLK)
            own.Msg = WM_LBUTTONDOWN;
        DefaultHandler(own);
        TWinControl::Dispatch(m);
        return;
    }
    default: break;
    }
    TWinControl::Dispatch(m);
}

// --- TButton -----------------------------------------------------------------
TButton::TButton(TComponent* owner) : TButtonControl(owner) { setBoundsFields(0, 0, 75, 25); }

DWORD TButton::buttonStyle() const { return m_default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON; }

void TButton::SetDefault(bool v)
{
    m_default = v;
    // Changes the style of a living window in place; without a window, CreateParams picks it up
    // later.
    if (HandleAllocated())
        SendMessageA(GetHandle(), BM_SETSTYLE, buttonStyle(), TRUE);
}

void TButton::Click()
{
    // The form's result is set before the click is passed on, so a click handler can still change
    // it.
    if (m_modalResult != mrNone)
        if (TCustomForm* form = GetParentForm())
            form->SetModalResult(m_modalResult);
    TButtonControl::Click();
}

void TButton::Dispatch(TMessage& m)
{
    if (m.Msg == CM_DIALOGKEY) {
        // Enter belongs to the default button and Esc to the cancel button. A hidden or disabled
        // button leaves the key unused with Result 0.
        const bool mine = (m.WParam == VK_RETURN && m_default) || (m.WParam == VK_ESCAPE && m_cancel);
        m.Result = 0;
        if (mine && GetVisible() && GetEnabled()) {
            Click();
            m.Result = 1;
        }
        return;
    }
    TButtonControl::Dispatch(m);
}

// --- TCheckBox ---------------------------------------------------------------
TCheckBox::TCheckBox(TComponent* owner) : TButtonControl(owner) { setBoundsFields(0, 0, 97, 17); }

// BS_3STATE does not change its check by itself, so m_state stays the master and the window
// follows it through SetState. It also serves boxes without m_allowGrayed, because the program may
// still set the grayed state.
DWORD TCheckBox::buttonStyle() const { return BS_3STATE | (m_alignment == taLeftJustify ? BS_LEFTTEXT : 0); }

void TCheckBox::CreateWnd()
{
    TButtonControl::CreateWnd();
    // A new window starts unchecked, also after RecreateWnd, so the state is put in again. The
    // cast needs the enum values to equal the BST_ codes.
    SendMessageA(GetHandle(), BM_SETCHECK, WPARAM(m_state), 0);
}

// A change by the program raises Click just as one by the user does; setting the present state
// does nothing.
void TCheckBox::SetState(TCheckBoxState state)
{
    if (state == m_state)
        return;
    m_state = state;
    if (HandleAllocated())
        SendMessageA(GetHandle(), BM_SETCHECK, WPARAM(state), 0);
    Click();
}

void TCheckBox::SetAlignment(TLeftRight v)
{
    m_alignment = v;
    RecreateWnd();
}

void TCheckBox::buttonClicked()
{
    // The user goes from unchecked to checked, then to grayed if that is allowed, then back to
    // unchecked.
    switch (m_state) {
    case cbUnchecked: SetState(cbChecked); break;
    case cbChecked: SetState(m_allowGrayed ? cbGrayed : cbUnchecked); break;
    case cbGrayed: SetState(cbUnchecked); break;
    }
}

// --- TRadioButton ------------------------------------------------------------
TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner) { setBoundsFields(0, 0, 113, 17); }

DWORD TRadioButton::buttonStyle() const
{
    return BS_RADIOBUTTON | (m_alignment == taLeftJustify ? BS_LEFTTEXT : 0);
}

void TRadioButton::CreateWnd()
{
    TButtonControl::CreateWnd();
    // The new window knows nothing of m_checked, so the mark is set again.
    SendMessageA(GetHandle(), BM_SETCHECK, m_checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TRadioButton::SetAlignment(TLeftRight v)
{
    m_alignment = v;
    RecreateWnd();
}

// Checking one button clears the others among the parent's direct children. Their
// SetChecked(false) returns before the loop and before Click, so the calls do not recurse and only
// the newly checked button raises Click, after the others are cleared.
void TRadioButton::SetChecked(bool v)
{
    if (v == m_checked)
        return;
    m_checked = v;
    if (HandleAllocated())
        SendMessageA(GetHandle(), BM_SETCHECK, v ? BST_CHECKED : BST_UNCHECKED, 0);
    if (!v)
        return;
    if (TWinControl* parent = GetParent())
        for (int i = 0; i < parent->GetControlCount(); ++i)
            if (auto* other = dynamic_cast<TRadioButton*>(parent->GetControl(i)); other && other != this)
                other->SetChecked(false);
    Click();
}

void TRadioButton::buttonClicked() { SetChecked(true); }

void TRadioButton::Dispatch(TMessage& m)
{
    // Asks for the arrow keys, which KeyDown needs and a dialog would otherwise use to move the
    // focus.
    if (m.Msg == WM_GETDLGCODE) {
        m.Result = DLGC_WANTARROWS;
        return;
    }
    TButtonControl::Dispatch(m);
}

void TRadioButton::KeyDown(WORD& key, TShiftState shift)
{
    TButtonControl::KeyDown(key, shift);
    // The codes run left, up, right, down without a gap. A key the inherited KeyDown has set to 0
    // falls below VK_LEFT and is left alone.
    if (key < VK_LEFT || key > VK_DOWN || !GetParent())
        return;
    // The arrows step through the radio buttons of the parent, round.
    std::vector<TRadioButton*> group;
    TWinControl* parent = GetParent();
    // This button joins the group even when it cannot take the focus, so the search below finds it
    // and n is at least 1.
    for (int i = 0; i < parent->GetControlCount(); ++i)
        if (auto* b = dynamic_cast<TRadioButton*>(parent->GetControl(i)); b && (b == this || b->CanFocus()))
            group.push_back(b);
    const auto at = std::find(group.begin(), group.end(), this) - group.begin();
    const int n = int(group.size());
    const int step = (key == VK_DOWN || key == VK_RIGHT) ? 1 : -1;
    // Adding n keeps the remainder from going negative: from the first of three buttons, a step
    // back gives (0 - 1 + 3) % 3 = 2, the last one.
    TRadioButton* next = group[std::size_t((int(at) + step + n) % n)];
    // Zero marks the key as used.
    key = 0;
    next->SetFocus();
    next->SetChecked(true);
}

// --- TCustomGroupBox ---------------------------------------------------------
TCustomGroupBox::TCustomGroupBox(TComponent* owner) : TCustomControl(owner)
{
    m_controlStyle << csAcceptsControls;
    m_controlStyle >> csCaptureMouse >> csClickEvents;
    SetColor(clBtnFace);
    setBoundsFields(0, 0, 185, 105);
}

void TCustomGroupBox::SetCaption(const AnsiString& text)
{
    TCustomControl::SetCaption(text);
    Invalidate();
}

void TCustomGroupBox::Paint()
{
    TCanvas* c = GetCanvas();
    c->SetFont(GetFont());
    const int h = c->TextHeight("0");
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(GetColor());
    c->FillRect(TRect(0, 0, GetWidth(), GetHeight()));
    // The top line of the frame runs through the middle of the caption: with a text height of 16
    // it lies at 8.
    TRect frame(0, h / 2, GetWidth(), GetHeight());
    // FrameRect draws its line with the brush, so the shadow colour goes there.
    c->GetBrush()->SetColor(clBtnShadow);
    c->FrameRect(frame);
    if (GetCaption().IsEmpty())
        return;
    const int w = c->TextWidth(GetCaption());
    c->GetBrush()->SetColor(GetColor());
    // Clears a gap in the frame line for the caption, starting 2 pixels before the text: a caption
    // 40 wide clears 6 to 50 and is drawn from 8.
    c->FillRect(TRect(6, 0, 10 + w, h));
    vcl::DrawCaption(c, this, TRect(8, 0, 8 + w + 2, h), GetCaption(), DT_LEFT | DT_SINGLELINE);
}

// --- TScrollBar --------------------------------------------------------------
TScrollBar::TScrollBar(TComponent* owner) : TCustomControl(owner)
{
    m_controlStyle >> csClickEvents >> csDoubleClicks;
    SetTabStop(true);
    SetColor(clBtnFace);
    setBoundsFields(0, 0, 121, 16);
}

void TScrollBar::SetKind(TScrollBarKind kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    // Width and height change places, so a bar of 121 by 16 becomes one of 16 by 121.
    SetBounds(GetLeft(), GetTop(), GetHeight(), GetWidth());
    Invalidate();
}

// The highest position that can be reached, where the last page ends at m_max: 0 to 99 with a page
// of 10 gives 90. Without a page size it is m_max itself.
int TScrollBar::topPosition() const { return std::max(m_min, m_max - std::max(m_pageSize - 1, 0)); }

void TScrollBar::SetPageSize(int v)
{
    // A page cannot be larger than the number of positions.
    m_pageSize = std::max(0, std::min(v, m_max - m_min + 1));
    // A larger page lowers topPosition, so the position is clamped anew, which may raise OnChange.
    SetParams(m_position, m_min, m_max);
    Invalidate();
}

void TScrollBar::SetParams(int position, int min, int max)
{
    m_min = min;
    // A maximum below the minimum is raised to it, which leaves one position and keeps the clamp
    // below valid.
    m_max = std::max(min, max);
    m_pageSize = std::min(m_pageSize, m_max - m_min + 1);
    position = std::clamp(position, m_min, topPosition());
    // Repaints before the early return, because a new range alters the thumb even when the
    // position stays.
    Invalidate();
    if (position == m_position)
        return;
    // Stored before the event, so that the handler reads the new position.
    m_position = position;
    if (OnChange)
        OnChange(this);
}

int TScrollBar::arrowSize()
{
    const int across = m_kind == sbHorizontal ? GetHeight() : GetWidth();
    // The arrow boxes are square until the bar gets too short: at length 20 and thickness 16 each
    // is 10 long.
    return std::max(0, std::min(across, length() / 2));
}

TRect TScrollBar::GetThumbRect()
{
    const int a = arrowSize();
    const int track = std::max(0, length() - 2 * a);
    const int across = m_kind == sbHorizontal ? GetHeight() : GetWidth();
    // The thumb takes the page's share of the track, or is square without a page size. A bar of
    // 121 by 16 has a track of 89, so a page of 10 in 0 to 99 gives 8. The products are taken in
    // 64 bits because large ranges would overflow an int.
    int thumb = m_pageSize > 0 ? int(int64_t(track) * m_pageSize / (int64_t(m_max) - m_min + 1)) : across;
    // At least 8 pixels so that it can be grabbed, but never longer than the track.
    thumb = std::min(track, std::max(thumb, 8));
    const int span = track - thumb;
    const int range = topPosition() - m_min;
    // Spreads the reachable positions over the free track: with a span of 81 and a range of 90,
    // position 45 starts at 16 + 40 = 56.
    const int start = a + (range > 0 ? int(int64_t(m_position - m_min) * span / range) : 0);
    return m_kind == sbHorizontal ? TRect(start, 0, start + thumb, GetHeight())
                                  : TRect(0, start, GetWidth(), start + thumb);
}

void TScrollBar::Paint()
{
    TCanvas* c = GetCanvas();
    const int a = arrowSize();
    // With a single position there is nothing to scroll, so the arrows are drawn disabled and the
    // thumb is left out.
    const bool enabled = GetEnabled() && m_max > m_min;
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(clScrollBar);
    c->FillRect(TRect(0, 0, GetWidth(), GetHeight()));
    const bool h = m_kind == sbHorizontal;
    const TRect first = h ? TRect(0, 0, a, GetHeight()) : TRect(0, 0, GetWidth(), a);
    const TRect last = h ? TRect(GetWidth() - a, 0, GetWidth(), GetHeight()) : TRect(0, GetHeight() - a, GetWidth(), GetHeight());
    for (const TRect& box : {first, last}) {
        c->GetBrush()->SetColor(clBtnFace);
        c->FillRect(box);
        TRect e = box;
        vcl::RaisedEdge(c, e);
    }
    vcl::DrawArrow(c, first, h ? vcl::arrowLeft : vcl::arrowUp, enabled);
    vcl::DrawArrow(c, last, h ? vcl::arrowRight : vcl::arrowDown, enabled);
    if (!enabled)
        return;
    TRect thumb = GetThumbRect();
    c->GetBrush()->SetColor(clBtnFace);
    c->FillRect(thumb);
    vcl::RaisedEdge(c, thumb);
    if (Focused()) {
        c->GetBrush()->SetColor(clBtnFace);
        c->DrawFocusRect(TRect(thumb.Left + 1, thumb.Top + 1, thumb.Right - 1, thumb.Bottom - 1));
    }
}

// Mouse and keyboard both scroll through here. The position is clamped first, so callers may pass
// values beyond the ends. OnScroll is raised on each call, also when the position stays the same.
void TScrollBar::scroll(TScrollCode code, int position)
{
    position = std::clamp(position, m_min, topPosition());
    if (OnScroll)
        OnScroll(this, code, position);
    SetPosition(position);
}

void TScrollBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomControl::MouseDown(button, shift, x, y);
    if (button != mbLeft)
        return;
    if (CanFocus() && !Focused())
        SetFocus();
    const int p = along(x, y), a = arrowSize();
    const TRect thumb = GetThumbRect();
    const int thumbStart = m_kind == sbHorizontal ? thumb.Left : thumb.Top;
    const int thumbEnd = m_kind == sbHorizontal ? thumb.Right : thumb.Bottom;
    // The arrow boxes are tested first, then the track on either side of the thumb; what remains
    // is the thumb, where a drag starts.
    if (p < a)
        scroll(scLineUp, m_position - m_smallChange);
    else if (p >= length() - a)
        scroll(scLineDown, m_position + m_smallChange);
    else if (p < thumbStart)
        scroll(scPageUp, m_position - m_largeChange);
    else if (p >= thumbEnd)
        scroll(scPageDown, m_position + m_largeChange);
    else {
        m_dragging = true;
        // Remembers where the thumb was gripped, so that it does not jump under the pointer at the
        // first move.
        m_dragOffset = p - thumbStart;
    }
}

void TScrollBar::MouseMove(TShiftState shift, int x, int y)
{
    TCustomControl::MouseMove(shift, x, y);
    if (!m_dragging)
        return;
    const TRect thumb = GetThumbRect();
    const int thumbLen = m_kind == sbHorizontal ? thumb.Width() : thumb.Height();
    // The reverse of GetThumbRect: pixels of free track are turned back into positions.
    const int span = length() - 2 * arrowSize() - thumbLen;
    const int range = topPosition() - m_min;
    // Where the start of the thumb should be, measured from the start of the track; negative when
    // the pointer is before it.
    const int offset = along(x, y) - m_dragOffset - arrowSize();
    int pos = m_min;
    // A thumb that fills the track has no room to move, and the position stays at m_min.
    if (span > 0) {
        // Rounded to the nearest position, either side of zero.
        const int64_t num = int64_t(offset) * range;
        // Half the span is added before dividing: offset 41 with range 90 and span 81 gives (3690
        // + 40) / 81 = 46, where plain division would give 45. Negative values are mirrored
        // because integer division cuts toward zero.
        pos = m_min + int(num >= 0 ? (num + span / 2) / span : -((-num + span / 2) / span));
    }
    scroll(scTrack, std::clamp(pos, m_min, topPosition()));
}

void TScrollBar::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomControl::MouseUp(button, shift, x, y);
    if (button != mbLeft)
        return;
    if (m_dragging) {
        // The drag ends before the events, so a mouse move during a handler no longer scrolls.
        m_dragging = false;
        scroll(scPosition, m_position);
    }
    // Each release of the left button ends with scEndScroll; after a drag, scPosition comes before
    // it.
    scroll(scEndScroll, m_position);
}

void TScrollBar::KeyDown(WORD& key, TShiftState shift)
{
    TCustomControl::KeyDown(key, shift);
    // Both arrow pairs work for either kind of bar.
    switch (key) {
    case VK_LEFT:
    case VK_UP: scroll(scLineUp, m_position - m_smallChange); break;
    case VK_RIGHT:
    case VK_DOWN: scroll(scLineDown, m_position + m_smallChange); break;
    case VK_PRIOR: scroll(scPageUp, m_position - m_largeChange); break;
    case VK_NEXT: scroll(scPageDown, m_position + m_largeChange); break;
    case VK_HOME: scroll(scTop, m_min); break;
    // The end is topPosition and not m_max, since the last page begins there.
    case VK_END: scroll(scBottom, topPosition()); break;
    // Other keys return with their code intact, while the handled ones are set to 0 below.
    default: return;
    }
    key = 0;
}

void TScrollBar::Dispatch(TMessage& m)
{
    // Without this answer a dialog would take the arrow keys for moving the focus and KeyDown
    // would not see them.
    if (m.Msg == WM_GETDLGCODE) {
        m.Result = DLGC_WANTARROWS;
        return;
    }
    TCustomControl::Dispatch(m);
}
