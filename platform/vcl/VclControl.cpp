/*
 * Runs the base classes of the control tree: position, visibility, layout, painting, mouse,
 * keyboard and focus, for controls with their own window and for windowless ones drawn by their
 * parent. Messages for a window enter through windowProc, which finds the control in a handle map
 * and passes them through m_windowProc to WndProc, Dispatch and at last DefaultHandler. Mouse
 * input and painting for windowless children are forwarded by the parent with shifted coordinates.
 * Once a window exists, bounds changes go to it first and return to the fields through
 * WM_WINDOWPOSCHANGED. File-level pointers track the window being created, the windowless capture
 * holder and the control under the pointer.
 */
#include "VclControl.h"

#include <algorithm>
#include <unordered_map>

#include "PlatCursor.h"
#include "PlatText.h"
#include "VclApplication.h"
#include "VclForm.h"
#include "VclHint.h"
#include "VclMenu.h"
#include "VclSysUtils.h"

namespace {

// The controls of the windows this library made.
std::unordered_map<HWND, TWinControl*>& windowControls()
{
    // The map is built on first use inside the function, so it exists even when a control is
    // created while other static objects are still being initialised.
    static std::unordered_map<HWND, TWinControl*> map;
    return map;
}

// The control whose window is being created: its first messages arrive
// before CreateWindowEx answers the handle.
TWinControl* g_creating = nullptr;
// A windowless control holding the mouse through its parent's capture.
TControl* g_captureControl = nullptr;
// The control the pointer is over.
TControl* g_mouseControl = nullptr;

// The wheel message lies inside the mouse range but is left out: its point is in screen
// coordinates, so routing it by client position like the others would pick the wrong control. It
// goes to the control whose window received it.
bool isMouseMessage(UINT msg) { return msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST && msg != WM_MOUSEWHEEL; }

// Packs two signed coordinates into 16 bits each, as mouse messages carry them. The casts keep
// negative values in two's complement without spilling into the other half: (-3, 5) becomes
// 0x0005FFFD. Negative values do occur, when a captured control gets a move from left of or above
// itself.
LPARAM pointParam(int x, int y) { return LPARAM((uint32_t(uint16_t(y)) << 16) | uint16_t(x)); }

// The CP1252 byte of a code point; false when the code page lacks it.
bool cp1252Byte(uint32_t codePoint, char& byte)
{
    // A linear search through the 256 bytes, taking the lowest byte that maps to the code point.
    // It runs once per typed character, so the cost does not matter.
    for (int b = 0; b < 256; ++b) {
        if (plat::cp1252ToUnicode(uint8_t(b)) == codePoint) {
            byte = char(b);
            return true;
        }
    }
    return false;
}

}  // namespace

TShiftState KeysToShiftState(WPARAM keys)
{
    TShiftState s;
    if (keys & MK_SHIFT)
        s << ssShift;
    if (keys & MK_CONTROL)
        s << ssCtrl;
    if (keys & MK_LBUTTON)
        s << ssLeft;
    if (keys & MK_RBUTTON)
        s << ssRight;
    if (keys & MK_MBUTTON)
        s << ssMiddle;
    // The mouse message's key flags have no bit for Alt, so it is asked of the keyboard state.
    // GetKeyState returns a negative value while the key is down.
    if (GetKeyState(int(VK_MENU)) < 0)
        s << ssAlt;
    return s;
}

// Key messages carry no modifier flags, so everything comes from GetKeyState. That state belongs
// to the message being processed, not to the moment of the call, which keeps modifiers and key
// together when input is queued.
TShiftState KeyboardStateToShiftState()
{
    TShiftState s;
    if (GetKeyState(int(VK_SHIFT)) < 0)
        s << ssShift;
    if (GetKeyState(int(VK_CONTROL)) < 0)
        s << ssCtrl;
    if (GetKeyState(int(VK_MENU)) < 0)
        s << ssAlt;
    if (GetKeyState(int(VK_LBUTTON)) < 0)
        s << ssLeft;
    if (GetKeyState(int(VK_RBUTTON)) < 0)
        s << ssRight;
    if (GetKeyState(int(VK_MBUTTON)) < 0)
        s << ssMiddle;
    return s;
}

HCURSOR CursorHandle(TCursor cursor)
{
    // The arrow is the starting value, so a cursor number without its own case shows the arrow.
    // crNone answers a null handle instead, which SetCursor takes as no cursor at all.
    WORD id = 32512;
    switch (cursor) {
    case crNone: return 0;
    case crCross: id = 32515; break;
    case crIBeam: id = 32513; break;
    case crSizeNESW: id = 32643; break;
    case crSizeNS: id = 32645; break;
    case crSizeNWSE: id = 32642; break;
    case crSizeWE: id = 32644; break;
    case crUpArrow: id = 32516; break;
    case crHourGlass: id = 32514; break;
    case crNo:
    case crNoDrop: id = 32648; break;
    case crAppStart: id = 32650; break;
    case crHelp: id = 32651; break;
    case crHandPoint: id = 32649; break;
    case crSizeAll: id = 32646; break;
    default: break;
    }
    return LoadCursorA(0, MAKEINTRESOURCEA(id));
}

// --- TSizeConstraints --------------------------------------------------------
void TSizeConstraints::SetMinWidth(int v)
{
    m_minWidth = v;
    changed();
}
void TSizeConstraints::SetMinHeight(int v)
{
    m_minHeight = v;
    changed();
}
void TSizeConstraints::SetMaxWidth(int v)
{
    m_maxWidth = v;
    changed();
}
void TSizeConstraints::SetMaxHeight(int v)
{
    m_maxHeight = v;
    changed();
}

// A limit of 0 or less means no limit. The minimum is checked after the maximum and so wins when
// the two contradict each other: with a maximum of 50 and a minimum of 80, a width of 60 is first
// cut to 50 and then raised to 80.
void TSizeConstraints::Apply(int& width, int& height) const
{
    if (m_maxWidth > 0 && width > m_maxWidth)
        width = m_maxWidth;
    if (m_minWidth > 0 && width < m_minWidth)
        width = m_minWidth;
    if (m_maxHeight > 0 && height > m_maxHeight)
        height = m_maxHeight;
    if (m_minHeight > 0 && height < m_minHeight)
        height = m_minHeight;
}

void TSizeConstraints::changed()
{
    // Setting the bounds the control already has looks idle, but SetBounds runs Apply first, so a
    // control that breaks the new limit is resized at once and one that fits is left alone.
    if (m_control)
        m_control->SetBounds(m_control->GetLeft(), m_control->GetTop(), m_control->GetWidth(),
                             m_control->GetHeight());
}

// --- TControlCanvas ----------------------------------------------------------
TControlCanvas::~TControlCanvas() { FreeHandle(); }

void TControlCanvas::FreeHandle()
{
    // Only a DC that CreateHandle fetched is released here. A DC lent by PaintWindow or WndProc
    // never enters m_ownDC and stays with its lender. The canvas lets go of the handle before the
    // DC is given back.
    if (m_ownDC) {
        SetHandle(0);
        ReleaseDC(m_window, m_ownDC);
        m_ownDC = 0;
        m_window = 0;
    }
}

void TControlCanvas::CreateHandle()
{
    // A windowless control draws on its parent's DC, moved to its own origin
    // and clipped to its bounds.
    TWinControl* win = dynamic_cast<TWinControl*>(m_control);
    HDC dc = 0;
    if (win) {
        m_window = win->GetHandle();
        dc = GetDC(m_window);
    } else if (m_control->GetParent()) {
        m_window = m_control->GetParent()->GetHandle();
        dc = GetDC(m_window);
        if (dc) {
            const TRect r = m_control->GetBoundsRect();
            // The clip must be set before the origin moves, because the rectangle is in the
            // parent's coordinates. Afterwards the same numbers would be offset twice: a control
            // at (40, 10) would be clipped starting from (80, 20).
            IntersectClipRect(dc, r.Left, r.Top, r.Right, r.Bottom);
            SetViewportOrgEx(dc, r.Left, r.Top, nullptr);
        }
    }
    // Reached when a windowless control has no parent, or when no DC could be had. Throwing here
    // keeps drawing code from running on a null handle.
    if (!dc)
        throw EInvalidOperation("Das Steuerelement hat kein übergeordnetes Fenster");
    m_ownDC = dc;
    SetHandle(dc);
}

// --- TControl ----------------------------------------------------------------
TControl::TControl(TComponent* owner) : TComponent(owner)
{
    m_constraints = new TSizeConstraints(this);
    m_font = new TFont();
    m_font->OnChange = TNotifyEvent(this, &TControl::fontChanged);
    // Messages are sent through this field and not straight to WndProc, both by windowProc and by
    // Perform, so a method put in its place sees the traffic before the control does.
    m_windowProc = TWndMethod(this, &TControl::WndProc);
    m_controlStyle << csCaptureMouse << csClickEvents << csDoubleClicks;
}

TControl::~TControl()
{
    // The file-level pointers must not outlive the control, since the next mouse message would go
    // through them. RemoveControl clears them too, but only for a control that still has a parent.
    if (g_captureControl == this)
        g_captureControl = nullptr;
    if (g_mouseControl == this)
        g_mouseControl = nullptr;
    vcl::hintControlDestroyed(this);
    if (m_parent)
        m_parent->RemoveControl(this);
    delete m_font;
    delete m_constraints;
}

// Moving between parents is a removal followed by an insertion. For a windowed control
// RemoveControl destroys the window, and InsertControl makes a new one if the new parent already
// has its own. A null parent just takes the control out.
void TControl::SetParent(TWinControl* parent)
{
    if (parent == m_parent)
        return;
    if (parent == this)
        throw EInvalidOperation("Ein Steuerelement kann nicht sein eigenes übergeordnetes Element sein");
    if (m_parent)
        m_parent->RemoveControl(this);
    if (parent)
        parent->InsertControl(this);
}

// Stores the bounds with no checks, events or repaint. SetBounds uses it for controls without a
// window, and the WM_WINDOWPOSCHANGED handler uses it to copy what the window reports.
void TControl::setBoundsFields(int left, int top, int width, int height)
{
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    m_constraints->Apply(width, height);
    if (left == m_left && top == m_top && width == m_width && height == m_height)
        return;
    // The handler may change the width and height it gets by reference, or refuse the resize. A
    // refusal restores the old size only; a move in the same call still happens. From (0, 0, 50,
    // 20), a refused SetBounds(10, 0, 80, 20) ends at (10, 0, 50, 20).
    if (OnCanResize && (width != m_width || height != m_height)) {
        bool resize = true;
        OnCanResize(this, width, height, resize);
        if (!resize) {
            width = m_width;
            height = m_height;
        }
    }
    const bool moved = left != m_left || top != m_top;
    const bool sized = width != m_width || height != m_height;
    if (!moved && !sized)
        return;
    // A windowless control is drawn on its parent, so the parent has to repaint the place being
    // left as well as the new one. BoundsChanged invalidates only the new bounds.
    if (m_parent && Showing())
        InvalidateRect(m_parent->GetHandle(), nullptr, TRUE);
    setBoundsFields(left, top, width, height);
    BoundsChanged(moved, sized);
    alignedBoundsChanged();
}

void TControl::BoundsChanged(bool, bool sized)
{
    Invalidate();
    if (sized)
        Resize();
}

TRect TControl::GetClientRect() { return TRect(0, 0, m_width, m_height); }
void TControl::SetClientWidth(int v) { SetWidth(v); }
void TControl::SetClientHeight(int v) { SetHeight(v); }

void TControl::SetAlign(TAlign align)
{
    if (align == m_align)
        return;
    m_align = align;
    if (m_parent)
        m_parent->Realign();
}

void TControl::alignedBoundsChanged()
{
    // An aligned control that was moved or sized from outside the layout
    // (a taller tool bar, say) makes its siblings move up or aside.
    if (m_align != alNone && m_parent && !m_parent->m_aligning)
        m_parent->Realign();
}

void TControl::SetVisible(bool visible)
{
    if (visible == m_visible)
        return;
    if (!visible)
        Invalidate();
    // The flag has to be set before Realign below, which lays out visible controls only: hiding a
    // control gives its strip to its siblings, showing it takes the strip back.
    m_visible = visible;
    if (visible)
        Invalidate();
    VisibleChanged();
    if (m_align != alNone && m_parent)
        m_parent->Realign();
}

// Asks up the chain until a TWinControl answers from its real window, so a visible control inside
// a hidden parent counts as not showing.
bool TControl::Showing() const { return m_visible && m_parent && m_parent->Showing(); }

void TControl::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    EnabledChanged();
    Invalidate();
}

void TControl::SetColor(TColor color)
{
    // Giving a colour explicitly ends following the parent. Code that copies the parent's colour
    // writes m_color directly, as SetParentColor and InsertControl do, so that the flag stays set.
    m_color = color;
    m_parentColor = false;
    ColorChanged();
}

void TControl::SetParentColor(bool v)
{
    m_parentColor = v;
    if (v && m_parent)
        m_color = m_parent->GetColor();
    ColorChanged();
}

void TControl::SetParentFont(bool v)
{
    m_parentFont = v;
    if (v && m_parent) {
        // A change of the font runs fontChanged, which clears m_parentFont because it cannot tell
        // this copy from a font set by the program. The flag is therefore set again after Assign;
        // without that the control would stop following its parent.
        m_font->Assign(m_parent->GetFont());
        m_parentFont = true;
    }
}

void TControl::fontChanged(TObject*)
{
    m_parentFont = false;
    FontChanged();
}

bool TControl::GetShowHint() const
{
    if (m_parentShowHint && m_parent)
        return m_parent->GetShowHint();
    return m_showHint;
}

void TControl::SetCaption(const AnsiString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    TextChanged();
    Invalidate();
}

// Delivers the message synchronously and without the Windows queue, so it works for windowless
// controls too. The result is whatever the handlers left in the message.
LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam)
{
    TMessage m;
    m.Msg = msg;
    m.WParam = wParam;
    m.LParam = lParam;
    m_windowProc(m);
    return m.Result;
}

void TControl::WndProc(TMessage& message)
{
    // Disabled controls get no mouse input; a press starts an automatic drag.
    if (isMouseMessage(message.Msg) && !m_enabled)
        return;
    if (message.Msg == WM_LBUTTONDOWN && m_dragMode == dmAutomatic && !Dragging()) {
        // Queued moves may already have moved the pointer on: the threshold
        // counts from where the button went down.
        const TWMMouse r = mouseRecord(message);
        beginDragAt(false, -1, ClientToScreen(TPoint(r.XPos, r.YPos)));
        return;
    }
    Dispatch(message);
}

void TControl::Dispatch(TMessage& m)
{
    switch (m.Msg) {
    case WM_LBUTTONDOWN: mouseButton(m, true, mbLeft, false); return;
    case WM_RBUTTONDOWN: mouseButton(m, true, mbRight, false); return;
    case WM_MBUTTONDOWN: mouseButton(m, true, mbMiddle, false); return;
    case WM_LBUTTONDBLCLK: mouseButton(m, true, mbLeft, true); return;
    case WM_RBUTTONDBLCLK: mouseButton(m, true, mbRight, true); return;
    case WM_MBUTTONDBLCLK: mouseButton(m, true, mbMiddle, true); return;
    case WM_LBUTTONUP: mouseButton(m, false, mbLeft, false); return;
    case WM_RBUTTONUP:
        // The release is handled before the popup menu is offered, so the control has seen its
        // MouseUp by the time a menu can open.
        mouseButton(m, false, mbRight, false);
        vcl::autoPopup(this);
        return;
    case WM_MBUTTONUP: mouseButton(m, false, mbMiddle, false); return;
    case WM_MOUSEMOVE: {
        const TWMMouse r = mouseRecord(m);
        MouseMove(KeysToShiftState(r.Keys), r.XPos, r.YPos);
        DefaultHandler(m);
        return;
    }
    case WM_MOUSEWHEEL: {
        // The point and the turn are signed 16-bit halves and need the cast to short. A WParam
        // with the high word 0xFF88 gives a delta of -120; without the cast it would read as
        // 65416. A result of 1 marks the wheel as used and skips the default handling.
        TPoint p(int(short(m.LParam & 0xFFFF)), int(short((m.LParam >> 16) & 0xFFFF)));
        if (DoMouseWheel(KeysToShiftState(m.WParam & 0xFFFF), int(short(m.WParam >> 16)), p))
            m.Result = 1;
        else
            DefaultHandler(m);
        return;
    }
    case CM_MOUSEENTER:
        vcl::hintMouseEnter(this);
        MouseEnter();
        return;
    case CM_MOUSELEAVE:
        vcl::hintMouseLeave(this);
        MouseLeave();
        return;
    default: DefaultHandler(m); return;
    }
}

void TControl::DefaultHandler(TMessage& message) { message.Result = 0; }

// A left press takes the capture and sets csClicked; the release counts as a click only if that
// flag is still set and the pointer is inside. The capture brings the release here even when the
// pointer has left, so dragging off the control before letting go cancels the click.
void TControl::mouseButton(const TMessage& m, bool down, TMouseButton button, bool dbl)
{
    const TWMMouse r = mouseRecord(m);
    TShiftState shift = KeysToShiftState(r.Keys);
    if (down) {
        vcl::cancelHint();
        if (m_controlStyle.Contains(csCaptureMouse) && button == mbLeft)
            SetMouseCapture(true);
        if (button == mbLeft)
            m_controlState << csLButtonDown << csClicked;
        if (dbl) {
            shift << ssDouble;
            if (button == mbLeft && m_controlStyle.Contains(csDoubleClicks))
                DblClick();
        }
        MouseDown(button, shift, r.XPos, r.YPos);
    } else {
        // The answer is saved before the flags are cleared. Flags and capture are dropped before
        // Click runs, so a handler that opens another window does not do so with the mouse still
        // held here.
        const bool clicked = button == mbLeft && m_controlState.Contains(csClicked);
        if (button == mbLeft) {
            m_controlState >> csLButtonDown >> csClicked;
            if (GetMouseCapture())
                SetMouseCapture(false);
        }
        // The far edges are exclusive: in a control 75 pixels wide a release at x = 74 clicks and
        // one at x = 75 does not. Click comes before MouseUp.
        if (clicked && m_controlStyle.Contains(csClickEvents) && r.XPos >= 0 && r.YPos >= 0 && r.XPos < m_width &&
            r.YPos < m_height)
            Click();
        MouseUp(button, shift, r.XPos, r.YPos);
    }
}

bool TControl::GetMouseCapture() const
{
    if (const auto* win = dynamic_cast<const TWinControl*>(this))
        return win->HandleAllocated() && GetCapture() == win->m_handle;
    return g_captureControl == this;
}

void TControl::SetMouseCapture(bool capture)
{
    // Windows knows only windows as capture holders. A windowed control takes the capture itself;
    // a windowless one has its parent's window take it and is remembered in g_captureControl,
    // which mouseRouting consults to send the messages on.
    if (auto* win = dynamic_cast<TWinControl*>(this)) {
        if (capture)
            SetCapture(win->GetHandle());
        else if (GetMouseCapture())
            ReleaseCapture();
        return;
    }
    if (!m_parent)
        return;
    if (capture) {
        g_captureControl = this;
        SetCapture(m_parent->GetHandle());
    } else if (g_captureControl == this) {
        // The pointer is cleared before ReleaseCapture because that call sends WM_CAPTURECHANGED
        // to the parent at once, whose handler then finds nothing left to undo.
        g_captureControl = nullptr;
        ReleaseCapture();
    }
}

// Takes a point in the parent's client coordinates. Left and top edges belong to the control,
// right and bottom do not, so controls that touch never both claim a pixel.
bool TControl::HitTest(int x, int y) const
{
    return m_visible && x >= m_left && y >= m_top && x < m_left + m_width && y < m_top + m_height;
}

void TControl::Click()
{
    if (OnClick)
        OnClick(this);
}
void TControl::DblClick()
{
    if (OnDblClick)
        OnDblClick(this);
}
void TControl::Resize()
{
    if (OnResize)
        OnResize(this);
}
void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseDown)
        OnMouseDown(this, button, shift, x, y);
}
void TControl::MouseMove(TShiftState shift, int x, int y)
{
    if (OnMouseMove)
        OnMouseMove(this, shift, x, y);
}
void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseUp)
        OnMouseUp(this, button, shift, x, y);
}
bool TControl::DoMouseWheel(TShiftState shift, int delta, const TPoint& mousePos)
{
    bool handled = false;
    if (OnMouseWheel)
        OnMouseWheel(this, shift, delta, mousePos, handled);
    return handled;
}

void TControl::Invalidate()
{
    if (!m_parent || !m_parent->HandleAllocated())
        return;
    // A windowless control has no surface of its own, so its rectangle on the parent's window is
    // marked. Opaque controls cover their whole area, and leaving out the erase avoids flicker.
    const RECT r = GetBoundsRect().rect();
    InvalidateRect(m_parent->GetHandle(), &r, !m_controlStyle.Contains(csOpaque));
}

void TControl::Update()
{
    if (m_parent)
        m_parent->Update();
}

void TControl::Repaint()
{
    Invalidate();
    Update();
}

void TControl::BringToFront()
{
    if (!m_parent)
        return;
    // The end of m_controls is the top: PaintControls draws in list order, so the last one covers
    // the others, and ControlAtPos searches from the end. SendToBack moves the control to the
    // beginning for the same reason.
    auto& list = m_parent->m_controls;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    list.push_back(this);
    Invalidate();
}

void TControl::SendToBack()
{
    if (!m_parent)
        return;
    auto& list = m_parent->m_controls;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    list.insert(list.begin(), this);
    Invalidate();
}

// Adds up positions through the parents until a TWinControl answers with the screen position of
// its window's client area. Both point conversions build on this.
TPoint TControl::ClientOrigin()
{
    if (!m_parent)
        return TPoint(m_left, m_top);
    const TPoint p = m_parent->ClientOrigin();
    return TPoint(p.x + m_left, p.y + m_top);
}

TPoint TControl::ClientToScreen(const TPoint& p)
{
    const TPoint o = ClientOrigin();
    return TPoint(p.x + o.x, p.y + o.y);
}

TPoint TControl::ScreenToClient(const TPoint& p)
{
    const TPoint o = ClientOrigin();
    return TPoint(p.x - o.x, p.y - o.y);
}

// Climbs to the topmost control and answers it only if it is a form. A control whose chain of
// parents does not yet end in a form gets null, so callers have to check.
TCustomForm* TControl::GetParentForm() const
{
    const TControl* c = this;
    while (c->m_parent)
        c = c->m_parent;
    return dynamic_cast<TCustomForm*>(const_cast<TControl*>(c));
}

// --- popup menu ------------------------------------------------------------
void TControl::SetPopupMenu(TPopupMenu* menu)
{
    // The old menu is told to stop notifying this control before the new one is asked to. The
    // notification lets Notification clear the pointer when the menu is freed first; otherwise a
    // later right click would use a freed menu.
    if (m_popupMenu)
        m_popupMenu->RemoveFreeNotification(this);
    m_popupMenu = menu;
    if (menu)
        menu->FreeNotification(this);
}

void TControl::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == m_popupMenu)
        m_popupMenu = nullptr;
}

// --- TWinControl -------------------------------------------------------------
TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl()
{
    Destroying();
    // Leave the parent while this is still a TWinControl: the base
    // destructor could no longer tell, and the form would keep a freed
    // control as its active one.
    if (m_parent)
        m_parent->RemoveControl(this);
    if (m_handle)
        DestroyHandle();
    // Children this control does not own leave it; owned ones are freed by
    // the owner afterwards and must find no parent.
    while (!m_controls.empty()) {
        TControl* c = m_controls.back();
        RemoveControl(c);
    }
}

LRESULT TWinControl::windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto& map = windowControls();
    auto it = map.find(hwnd);
    TWinControl* control = nullptr;
    if (it != map.end()) {
        control = it->second;
    } else if (g_creating) {
        // The first message of a new window binds handle and control, so handlers running during
        // creation can already use m_handle. Later messages find the control in the map.
        control = g_creating;
        control->m_handle = hwnd;
        map[hwnd] = control;
    }
    if (!control)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    TMessage m;
    m.Msg = msg;
    m.WParam = wParam;
    m.LParam = lParam;
    // An exception must not travel through the Windows code that called this procedure, so library
    // exceptions stop here and are reported; the result set so far is returned.
    try {
        control->m_windowProc(m);
    } catch (Exception& e) {
        vcl::handleException(control, e);
    }
    // WM_NCDESTROY is the last message a window gets, and Windows may hand out the same handle
    // again, so the entry goes now. The handle is compared first because the control may have
    // taken a different window in the meantime.
    if (msg == WM_NCDESTROY) {
        map.erase(hwnd);
        if (control->m_handle == hwnd)
            control->windowDestroyed();
    }
    return m.Result;
}

TWinControl* TWinControl::FindControl(HWND hwnd)
{
    auto& map = windowControls();
    auto it = map.find(hwnd);
    return it == map.end() ? nullptr : it->second;
}

void TWinControl::windowDestroyed()
{
    m_handle = 0;
    // Children's windows went with this one.
    for (TControl* c : m_controls)
        if (auto* w = dynamic_cast<TWinControl*>(c))
            if (w->m_handle && !IsWindow(w->m_handle))
                w->windowDestroyed();
}

HWND TWinControl::GetHandle()
{
    if (!m_handle)
        CreateHandle();
    return m_handle;
}

// Fills the description of the window from the control's present state; overrides extend it before
// CreateWnd uses it. Asking for the parent's handle creates the parent's window if need be.
// CS_DBLCLKS is required, since Windows sends no double-click messages to a class without it.
void TWinControl::CreateParams(TCreateParams& p)
{
    p.Caption = GetCaption();
    p.Style = WS_CHILD | WS_CLIPSIBLINGS;
    if (GetVisible())
        p.Style |= WS_VISIBLE;
    if (!GetEnabled())
        p.Style |= WS_DISABLED;
    if (m_tabStop)
        p.Style |= WS_TABSTOP;
    p.X = GetLeft();
    p.Y = GetTop();
    p.Width = GetWidth();
    p.Height = GetHeight();
    p.WndParent = GetParent() ? GetParent()->GetHandle() : 0;
    p.WindowClass.cbSize = sizeof(WNDCLASSEXA);
    p.WindowClass.style = CS_DBLCLKS;
    p.WindowClass.lpfnWndProc = &TWinControl::windowProc;
    p.WindowClass.hCursor = LoadCursorA(0, IDC_ARROW);
    p.WinClassName = ClassName();
}

void TWinControl::CreateWnd()
{
    TCreateParams p;
    CreateParams(p);
    // The name pointer is taken only after CreateParams has finished, as an override may replace
    // WinClassName and leave an earlier pointer dangling. The window procedure is set once more so
    // that an override cannot take the window away from windowProc.
    p.WindowClass.lpszClassName = p.WinClassName.c_str();
    p.WindowClass.lpfnWndProc = &TWinControl::windowProc;
    WNDCLASSEXA existing{};
    existing.cbSize = sizeof existing;
    // A window class is registered once per name, and later windows reuse it. Class settings such
    // as the style or the cursor therefore come from the first control created under that name;
    // only the per-window values differ afterwards.
    if (!GetClassInfoExA(0, p.WinClassName.c_str(), &existing))
        RegisterClassExA(&p.WindowClass);
    CreateWindowHandle(p);
    if (!m_handle)
        throw EOutOfResources("Fenster für " + AnsiString(ClassName()) + " kann nicht erstellt werden");
}

void TWinControl::CreateWindowHandle(const TCreateParams& p)
{
    // Creations can nest, when a handler of the new window creates another one. The previous value
    // is kept and put back, so each window's first message reaches its own control.
    TWinControl* outer = g_creating;
    g_creating = this;
    const HWND h = CreateWindowExA(p.ExStyle, p.WinClassName.c_str(), p.Caption.c_str(), p.Style, p.X, p.Y,
                                   p.Width, p.Height, p.WndParent, 0, 0, p.Param);
    g_creating = outer;
    // Normally windowProc has already bound the handle. This covers a window whose messages did
    // not pass through it during creation.
    if (h && !m_handle) {
        m_handle = h;
        windowControls()[h] = this;
    }
}

void TWinControl::CreateHandle()
{
    // The parent's window comes first; making it makes this one too.
    if (GetParent())
        GetParent()->HandleNeeded();
    if (m_handle)
        return;
    m_controlState << csCreating;
    CreateWnd();
    m_controlState >> csCreating;
    CreateChildHandles();
    // Only the window knows the client area (a frame takes its part), so the
    // aligned children are laid out again; the anchors count from here.
    m_alignedWidth = m_alignedHeight = -1;
    Realign();
}

void TWinControl::CreateChildHandles()
{
    // Windowed children get their windows in z-order, so the window tree's
    // order matches the list.
    for (TControl* c : m_controls)
        if (auto* w = dynamic_cast<TWinControl*>(c)) {
            w->HandleNeeded();
            // A child whose window was made before this one (a form made on
            // its own and then put into a control) moves under it now.
            if (w->m_handle && ::GetParent(w->m_handle) != m_handle)
                ::SetParent(w->m_handle, m_handle);
        }
}

void TWinControl::DestroyWnd()
{
    const HWND h = m_handle;
    if (h)
        DestroyWindow(h);
    // Usually WM_NCDESTROY has cleared m_handle by now. If the message did not come through
    // windowProc, the control would keep a dead handle, so the clean-up is done here.
    if (m_handle == h && h)
        windowDestroyed();
}

void TWinControl::DestroyHandle()
{
    m_controlState << csDestroyingHandle;
    DestroyWnd();
    m_controlState >> csDestroyingHandle;
}

// Lets settings that are read only in CreateParams take effect. The children's windows go down
// with this one and are made again by CreateChildHandles. Without a window there is nothing to do,
// as its later creation reads the current settings anyway.
void TWinControl::RecreateWnd()
{
    if (!m_handle)
        return;
    DestroyHandle();
    CreateHandle();
}

TControl* TWinControl::GetControl(int index) const
{
    return index >= 0 && index < int(m_controls.size()) ? m_controls[std::size_t(index)] : nullptr;
}

void TWinControl::InsertControl(TControl* control)
{
    // The list entry and the parent field come before any window is made, because CreateParams
    // reads the parent to place the new window. The control must not have another parent at this
    // point; SetParent sees to that.
    m_controls.push_back(control);
    control->setParentField(this);
    if (auto* w = dynamic_cast<TWinControl*>(control)) {
        m_tabList.push_back(w);
        if (m_handle)
            w->HandleNeeded();
        if (w->m_handle && m_handle && ::GetParent(w->m_handle) != m_handle)
            ::SetParent(w->m_handle, m_handle);
    }
    if (control->GetParentColor())
        control->m_color = GetColor();
    if (control->GetParentFont()) {
        control->m_font->Assign(GetFont());
        control->m_parentFont = true;
    }
    control->Invalidate();
    if (control->GetAlign() != alNone)
        Realign();
}

// Undoes InsertControl in a fixed order. The control is invalidated while it still knows its
// parent, its window is destroyed next, the form is told so it can drop references, and only then
// is the parent field cleared. Realign comes last, when the control is out of the list. A control
// of another parent is ignored.
void TWinControl::RemoveControl(TControl* control)
{
    if (control->m_parent != this)
        return;
    control->Invalidate();
    if (g_captureControl == control) {
        g_captureControl = nullptr;
        ReleaseCapture();
    }
    if (g_mouseControl == control)
        g_mouseControl = nullptr;
    m_controls.erase(std::remove(m_controls.begin(), m_controls.end(), control), m_controls.end());
    if (auto* w = dynamic_cast<TWinControl*>(control)) {
        m_tabList.erase(std::remove(m_tabList.begin(), m_tabList.end(), w), m_tabList.end());
        if (w->m_handle)
            w->DestroyHandle();
        if (TCustomForm* form = GetParentForm())
            form->controlRemoved(w);
    }
    control->setParentField(nullptr);
    if (control->GetAlign() != alNone)
        Realign();
}

TControl* TWinControl::ControlAtPos(const TPoint& p, bool allowDisabled, bool allowWinControls) const
{
    // Searched from the end of the list, so the topmost control wins. With allowDisabled false a
    // disabled control is passed over, and one lying beneath it can be found instead.
    for (auto it = m_controls.rbegin(); it != m_controls.rend(); ++it) {
        TControl* c = *it;
        if (!allowWinControls && dynamic_cast<TWinControl*>(c))
            continue;
        if (c->HitTest(p.x, p.y) && (allowDisabled || c->GetEnabled()))
            return c;
    }
    return nullptr;
}

int TWinControl::GetTabOrder() const
{
    if (!GetParent())
        return -1;
    const auto& list = GetParent()->m_tabList;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : int(it - list.begin());
}

void TWinControl::SetTabOrder(int order)
{
    if (!GetParent())
        return;
    auto& list = GetParent()->m_tabList;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // Clamped after the control has been taken out of the list, so the largest valid index is the
    // end. Among three siblings an order of 9 becomes 2, the last place, and a negative order
    // becomes 0.
    order = std::clamp(order, 0, int(list.size()));
    list.insert(list.begin() + order, this);
}

// Appends each control followed by its descendants, depth first, which gives the order in which
// Tab walks through nested containers.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list)
{
    for (TWinControl* w : m_tabList) {
        list.push_back(w);
        w->GetTabOrderList(list);
    }
}

bool TWinControl::SelectNext(TWinControl* current, bool forward, bool checkTabStop)
{
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    if (list.empty())
        return false;
    auto it = std::find(list.begin(), list.end(), current);
    const int n = int(list.size());
    // An unknown current control starts just outside the list's ends. With four entries, going
    // forward starts at 3 so that the first step reaches 0, and going backward starts at 0 so that
    // the first step reaches 3.
    int start = it == list.end() ? (forward ? n - 1 : 0) : int(it - list.begin());
    for (int step = 1; step <= n; ++step) {
        // The remainder of a negative number is negative in C++, so n is added and the remainder
        // taken again: from 0 one step back with n = 4 gives -1, then 3. The search ends with
        // false when it comes round to the current control.
        const int i = ((start + (forward ? step : -step)) % n + n) % n;
        TWinControl* c = list[std::size_t(i)];
        if (c == current)
            break;
        if ((!checkTabStop || c->m_tabStop) && c->CanFocus()) {
            c->SetFocus();
            return true;
        }
    }
    return false;
}

// One hidden or disabled ancestor is enough to refuse, because Windows would not give useful focus
// to a window inside it.
bool TWinControl::CanFocus() const
{
    const TControl* c = this;
    while (c) {
        if (!c->GetVisible() || !c->GetEnabled())
            return false;
        c = c->GetParent();
    }
    return true;
}

void TWinControl::SetFocus()
{
    if (TCustomForm* form = GetParentForm())
        form->FocusControl(this);
    else if (CanFocus())
        ::SetFocus(GetHandle());
}

bool TWinControl::Focused() const { return m_handle && GetFocus() == m_handle; }

void TWinControl::SetBorderWidth(int width)
{
    if (width == m_borderWidth)
        return;
    m_borderWidth = width;
    if (m_handle)
        SetWindowPos(m_handle, 0, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void TWinControl::SetBounds(int left, int top, int width, int height)
{
    GetConstraints()->Apply(width, height);
    if (left == GetLeft() && top == GetTop() && width == GetWidth() && height == GetHeight())
        return;
    // With a window the fields are not touched here. They are written when the message comes back,
    // so resizing by the program and by the user share one path with the same events.
    if (m_handle) {
        // WM_WINDOWPOSCHANGED brings the new bounds back into the fields.
        SetWindowPos(m_handle, 0, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    TControl::SetBounds(left, top, width, height);
}

// A window repaints its moved area itself, so the base class's Invalidate is not needed. The
// children are placed before Resize, so an OnResize handler finds the new layout.
void TWinControl::BoundsChanged(bool, bool sized)
{
    if (sized) {
        Realign();
        Resize();
    }
}

TRect TWinControl::GetClientRect()
{
    if (m_handle) {
        RECT r{};
        ::GetClientRect(m_handle, &r);
        return TRect(r);
    }
    // Without a window the client area is worked out from the size and the border on both sides: a
    // width of 100 with a border of 3 gives 94. It cannot fall below 0. Other frame parts are
    // known only once the window exists.
    const int b = m_borderWidth;
    return TRect(0, 0, std::max(0, GetWidth() - 2 * b), std::max(0, GetHeight() - 2 * b));
}

void TWinControl::SetVisible(bool visible)
{
    if (visible == GetVisible())
        return;
    TControl::SetVisible(visible);
}

namespace {

// Where an anchored control goes when its parent's client area grows by
// delta along one axis: anchored on both sides it stretches, on the far side
// only it moves along, on neither it keeps its place relative to the middle.
void followAnchors(bool nearSide, bool farSide, int delta, int& position, int& size)
{
    // With a delta of 20, a control at 10 with a size of 100 becomes 120 wide when anchored on
    // both sides, moves to 30 when anchored on the far side only, and to 20 when anchored on
    // neither. With the near side only nothing changes.
    if (nearSide && farSide)
        size = std::max(0, size + delta);
    else if (farSide)
        position += delta;
    else if (!nearSide)
        position += delta / 2;
}

}  // namespace

void TWinControl::Realign()
{
    // Placing children calls SetBounds, which reports back through alignedBoundsChanged, and their
    // handlers may ask for a layout too. The flag stops that recursion. A control being destroyed
    // is no longer laid out.
    if (m_aligning || GetComponentState().Contains(csDestroying))
        return;
    m_aligning = true;
    TRect r = GetClientRect();
    // A stored width of -1 means no layout yet: the first run only records the client size and
    // moves no anchored control. Later runs use the difference, so growing from 200 to 240 gives a
    // dx of 40.
    const bool laidOut = m_alignedWidth >= 0;
    const int dx = laidOut ? r.Width() - m_alignedWidth : 0;
    const int dy = laidOut ? r.Height() - m_alignedHeight : 0;
    m_alignedWidth = r.Width();
    m_alignedHeight = r.Height();
    // The controls may be freed or moved by their handlers while they are
    // placed, so the lists are copies.
    const std::vector<TControl*> controls = m_controls;
    if (dx || dy)
        for (TControl* c : controls) {
            if (c->GetAlign() != alNone)
                continue;
            const TAnchors a = c->GetAnchors();
            int left = c->GetLeft(), top = c->GetTop(), width = c->GetWidth(), height = c->GetHeight();
            followAnchors(a.Contains(akLeft), a.Contains(akRight), dx, left, width);
            followAnchors(a.Contains(akTop), a.Contains(akBottom), dy, top, height);
            c->SetBounds(left, top, width, height);
        }
    // The edges first, in their order of position (top to bottom for alTop,
    // bottom to top for alBottom, likewise left and right), each taking its
    // strip off what is left; the client controls fill the rest.
    for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient}) {
        std::vector<TControl*> group;
        for (TControl* c : controls)
            if (c->GetAlign() == align && c->GetVisible())
                group.push_back(c);
        // The sort is stable, so controls at the same edge keep their order in m_controls instead
        // of swapping places from one layout to the next.
        std::stable_sort(group.begin(), group.end(), [align](TControl* a, TControl* b) {
            switch (align) {
            case alTop: return a->GetTop() < b->GetTop();
            case alBottom: return a->GetTop() + a->GetHeight() > b->GetTop() + b->GetHeight();
            case alLeft: return a->GetLeft() < b->GetLeft();
            case alRight: return a->GetLeft() + a->GetWidth() > b->GetLeft() + b->GetWidth();
            default: return false;
            }
        });
        // Taken anew for each alignment, as earlier groups have shrunk r. In a 200 by 150 area, a
        // top strip of 30, a bottom strip of 20 and a left strip of 50 leave the client controls
        // 150 by 100 at (50, 30). The maximum with 0 covers strips that use up more than there is.
        const int width = std::max(0, int(r.Width())), height = std::max(0, int(r.Height()));
        for (TControl* c : group) {
            switch (align) {
            case alTop:
                c->SetBounds(r.Left, r.Top, width, c->GetHeight());
                // The height is read again after SetBounds, since constraints or an OnCanResize
                // handler may have settled on another one. The next control must start where this
                // one really ends.
                r.Top += c->GetHeight();
                break;
            case alBottom:
                c->SetBounds(r.Left, r.Bottom - c->GetHeight(), width, c->GetHeight());
                r.Bottom -= c->GetHeight();
                break;
            case alLeft:
                c->SetBounds(r.Left, r.Top, c->GetWidth(), height);
                r.Left += c->GetWidth();
                break;
            case alRight:
                c->SetBounds(r.Right - c->GetWidth(), r.Top, c->GetWidth(), height);
                r.Right -= c->GetWidth();
                break;
            default:
                // r is not reduced here, so several client controls share the same rectangle, one
                // on top of the other.
                c->SetBounds(r.Left, r.Top, width, height);
                break;
            }
        }
    }
    m_aligning = false;
}

void TWinControl::VisibleChanged() { updateShowing(); }

void TWinControl::updateShowing()
{
    // A control without a parent has nowhere to appear unless it is a form, so its window is left
    // alone.
    if (!GetParent() && !dynamic_cast<TCustomForm*>(this))
        return;
    // A control made visible may not have a window yet, for example when it was hidden until now;
    // it is created here if the parent already has one. SW_SHOWNA shows it without taking the
    // activation.
    if (GetVisible() && GetParent() && GetParent()->HandleAllocated())
        HandleNeeded();
    if (m_handle)
        ShowWindow(m_handle, GetVisible() ? SW_SHOWNA : SW_HIDE);
}

void TWinControl::SetEnabled(bool enabled)
{
    TControl::SetEnabled(enabled);
    if (m_handle)
        EnableWindow(m_handle, enabled);
}

bool TWinControl::Showing() const { return m_handle && IsWindowVisible(m_handle); }

void TWinControl::SetCaption(const AnsiString& text)
{
    TControl::SetCaption(text);
    if (m_handle)
        SetWindowTextA(m_handle, text.c_str());
}

void TWinControl::Invalidate()
{
    if (m_handle)
        InvalidateRect(m_handle, nullptr, !m_controlStyle.Contains(csOpaque));
}

void TWinControl::Update()
{
    if (m_handle)
        UpdateWindow(m_handle);
}

void TWinControl::Repaint()
{
    if (m_handle)
        RedrawWindow(m_handle, nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void TWinControl::BringToFront()
{
    TControl::BringToFront();
    if (m_handle)
        SetWindowPos(m_handle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TWinControl::SendToBack()
{
    TControl::SendToBack();
    if (m_handle)
        SetWindowPos(m_handle, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

TPoint TWinControl::ClientOrigin()
{
    POINT p{0, 0};
    ::ClientToScreen(GetHandle(), &p);
    return TPoint(p.x, p.y);
}

// Draws the windowless children in list order, from first onward or from the beginning when first
// is null. Each one receives WM_PAINT with the DC through its m_windowProc, and windowed children
// are skipped because they paint themselves.
void TWinControl::PaintControls(HDC dc, TControl* first)
{
    auto it = m_controls.begin();
    if (first)
        it = std::find(m_controls.begin(), m_controls.end(), first);
    for (; it != m_controls.end(); ++it) {
        auto* g = dynamic_cast<TGraphicControl*>(*it);
        if (!g || !g->GetVisible())
            continue;
        const TRect r = g->GetBoundsRect();
        const int saved = SaveDC(dc);
        POINT old{};
        // The first call is there to read the current origin, which is then shifted by the
        // control's position. Adding to it keeps drawing right on a DC that already had an offset:
        // origin (5, 5) and a control at (40, 10) give (45, 15). RestoreDC undoes origin and clip
        // together.
        SetViewportOrgEx(dc, 0, 0, &old);
        SetViewportOrgEx(dc, old.x + r.Left, old.y + r.Top, nullptr);
        IntersectClipRect(dc, 0, 0, r.Width(), r.Height());
        TMessage m;
        m.Msg = WM_PAINT;
        m.WParam = WPARAM(dc);
        g->m_windowProc(m);
        RestoreDC(dc, saved);
    }
}

void TWinControl::PaintWindow(HDC dc)
{
    TMessage m;
    m.Msg = WM_PAINT;
    m.WParam = WPARAM(dc);
    DefaultHandler(m);
}

void TWinControl::EraseBackground(HDC dc)
{
    RECT r{};
    ::GetClientRect(m_handle, &r);
    HBRUSH brush = CreateSolidBrush(ColorToRGB(GetColor()));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// A DC passed in WParam means painting on request into someone else's surface, so BeginPaint,
// EndPaint and the buffer are left out. In either case the window's own content comes first and
// the windowless children go over it.
void TWinControl::PaintHandler(TMessage& message)
{
    PAINTSTRUCT ps{};
    HDC dc = HDC(message.WParam);
    if (!dc)
        dc = BeginPaint(m_handle, &ps);
    if (m_doubleBuffered && !message.WParam) {
        // Painting goes into an off-screen bitmap first, which then lands on
        // the window in one copy, so no half-drawn state is ever shown.
        RECT cr{};
        ::GetClientRect(m_handle, &cr);
        HDC mem = CreateCompatibleDC(dc);
        HBITMAP bmp = CreateCompatibleBitmap(dc, std::max<LONG>(1, cr.right), std::max<LONG>(1, cr.bottom));
        HGDIOBJ old = SelectObject(mem, bmp);
        // The new bitmap has undefined content, and WM_ERASEBKGND does no filling for a
        // double-buffered control, so the background has to be painted here.
        EraseBackground(mem);
        PaintWindow(mem);
        PaintControls(mem, nullptr);
        BitBlt(dc, 0, 0, cr.right, cr.bottom, mem, 0, 0, SRCCOPY);
        // GDI does not delete a bitmap while it is selected into a DC, so the old one goes back in
        // first.
        SelectObject(mem, old);
        DeleteObject(bmp);
        DeleteDC(mem);
    } else {
        PaintWindow(dc);
        PaintControls(dc, nullptr);
    }
    if (!message.WParam)
        EndPaint(m_handle, &ps);
}

void TWinControl::trackMouse(TControl* over)
{
    if (over == g_mouseControl)
        return;
    TControl* old = g_mouseControl;
    // The new control is stored before the messages go out, so a handler that asks which control
    // is under the pointer gets the current answer. Leave is sent before enter.
    g_mouseControl = over;
    if (old)
        old->Perform(CM_MOUSELEAVE, 0, 0);
    if (over)
        over->Perform(CM_MOUSEENTER, 0, 0);
    if (over && m_handle) {
        TRACKMOUSEEVENT t{};
        t.cbSize = sizeof t;
        // A leave request serves only once and is used up by WM_MOUSELEAVE, so it is made again
        // whenever the pointer enters another control of this window.
        t.dwFlags = TME_LEAVE;
        t.hwndTrack = m_handle;
        TrackMouseEvent(&t);
    }
}

// Decides whether a mouse message belongs to a windowless child or to this window. A child holding
// the capture gets it wherever the pointer is; otherwise the enabled control under the point does.
// Without a target the window handles the message itself.
void TWinControl::mouseRouting(TMessage& m)
{
    const TWMMouse r = mouseRecord(m);
    TControl* target = nullptr;
    if (g_captureControl && g_captureControl->GetParent() == this && GetCapture() == m_handle)
        target = g_captureControl;
    else if (GetCapture() != m_handle || !g_captureControl)
        target = ControlAtPos(TPoint(r.XPos, r.YPos), false);
    if (m.Msg == WM_MOUSEMOVE)
        trackMouse(target ? target : this);
    if (target) {
        TMessage fwd = m;
        // The child expects coordinates from its own corner: the point (45, 12) over a control at
        // (40, 10) arrives as (5, 2). A copy is sent so that the original message keeps the
        // window's coordinates.
        fwd.LParam = pointParam(r.XPos - target->GetLeft(), r.YPos - target->GetTop());
        target->m_windowProc(fwd);
        m.Result = fwd.Result;
        return;
    }
    TControl::Dispatch(m);
}

void TWinControl::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_SETFOCUS:
        // The form learns of the new focus before Dispatch runs DoEnter, so an OnEnter handler
        // runs when the form has already been told.
        if (TCustomForm* form = GetParentForm())
            form->focusChanged(this);
        break;
    default: break;
    }
    TControl::WndProc(message);
}

void TWinControl::Dispatch(TMessage& m)
{
    switch (m.Msg) {
    case WM_PAINT: PaintHandler(m); return;
    case WM_ERASEBKGND:
        if (!m_doubleBuffered && !m_controlStyle.Contains(csOpaque))
            EraseBackground(HDC(m.WParam));
        // Answers that the background is done even when nothing was filled; otherwise Windows
        // would erase again, and opaque or double-buffered controls would flicker.
        m.Result = 1;
        return;
    case WM_NCCALCSIZE: {
        DefaultHandler(m);
        if (m_borderWidth > 0) {
            // Windows passes either a parameter block or a plain rectangle, depending on WParam.
            // Both hold the client area to be, which is narrowed by the border: 0 to 100 with a
            // border of 3 becomes 3 to 97. The maximum keeps a window smaller than its border from
            // getting an inverted rectangle.
            RECT* r = m.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(m.LParam)->rgrc[0]
                               : reinterpret_cast<RECT*>(m.LParam);
            r->left += m_borderWidth;
            r->top += m_borderWidth;
            r->right = std::max(r->left, r->right - m_borderWidth);
            r->bottom = std::max(r->top, r->bottom - m_borderWidth);
        }
        return;
    }
    case WM_WINDOWPOSCHANGED: {
        DefaultHandler(m);
        const auto* wp = reinterpret_cast<const WINDOWPOS*>(m.LParam);
        // With both flags set only the z-order, visibility or frame changed, and the bounds stay
        // as they are.
        if (!(wp->flags & SWP_NOMOVE) || !(wp->flags & SWP_NOSIZE)) {
            RECT wr{};
            GetWindowRect(m_handle, &wr);
            POINT tl{wr.left, wr.top};
            // The window reports screen coordinates, while the fields count from the parent's
            // client area. Without a parent the screen coordinates are kept.
            if (GetParent())
                ::ScreenToClient(GetParent()->GetHandle(), &tl);
            const int w = wr.right - wr.left, h = wr.bottom - wr.top;
            const bool moved = tl.x != GetLeft() || tl.y != GetTop();
            const bool sized = w != GetWidth() || h != GetHeight();
            // The fields are written before the events run, so handlers read the new bounds.
            // Comparing first avoids events when the window reports what is already known.
            setBoundsFields(tl.x, tl.y, w, h);
            if (moved || sized) {
                BoundsChanged(moved, sized);
                alignedBoundsChanged();
            }
        }
        return;
    }
    case WM_SETFOCUS:
        DefaultHandler(m);
        DoEnter();
        return;
    case WM_KILLFOCUS:
        DefaultHandler(m);
        DoExit();
        return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        TWMKey k = keyRecord(m);
        // A handler that sets the key to 0 has used it up, and Windows does not get to see it.
        // WM_KEYUP and WM_CHAR follow the same rule.
        if (!DoKeyDown(k))
            DefaultHandler(m);
        return;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        TWMKey k = keyRecord(m);
        if (!DoKeyUp(k))
            DefaultHandler(m);
        return;
    }
    case WM_CHAR: {
        TWMKey k = keyRecord(m);
        if (!DoKeyPress(k))
            DefaultHandler(m);
        return;
    }
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN: {
        // The key route of the focused control: the form's preview and
        // shortcuts, then the dialog keys; 0 lets the key be dispatched.
        TCustomForm* form = GetParentForm();
        TWMKey k = keyRecord(m);
        m.Result = 1;
        if (form && form->keyRoute(this, k))
            return;
        m.Result = 0;
        return;
    }
    case CN_CHAR:
    case CN_KEYUP: m.Result = 0; return;
    case CN_SYSCHAR: {
        // Alt+letter: the controls of the form are asked in turn whether the
        // letter is their access key ('&' in a caption).
        TCustomForm* form = GetParentForm();
        m.Result = form && askDialogChar(form, m.WParam) ? 1 : 0;
        return;
    }
    case WM_COMMAND:
    case WM_CTLCOLORBTN:
        // Notifications and colour requests of a child window go back to its
        // control as CN_ messages.
        if (TWinControl* child = m.LParam ? FindControl(HWND(m.LParam)) : nullptr; child && child != this) {
            m.Result = child->Perform(CN_BASE + m.Msg, m.WParam, m.LParam);
            return;
        }
        DefaultHandler(m);
        return;
    case WM_MOUSELEAVE:
        // Windows reports only that the window was left, while the control last entered may be a
        // windowless child of it. A windowed child is not counted, since it receives its own leave
        // message.
        if (g_mouseControl == this || (g_mouseControl && g_mouseControl->GetParent() == this &&
                                       !dynamic_cast<TWinControl*>(g_mouseControl))) {
            TControl* old = g_mouseControl;
            g_mouseControl = nullptr;
            old->Perform(CM_MOUSELEAVE, 0, 0);
        }
        return;
    case WM_SETCURSOR: {
        if (HWND(m.WParam) == m_handle && short(m.LParam & 0xFFFF) == HTCLIENT) {
            // The cursor is chosen in steps: the one set for the whole screen, then that of the
            // enabled control under the pointer, then this control's own. If all are crDefault,
            // Windows falls back to its default handling. Frame areas also go there, so that
            // sizing cursors keep working.
            TCursor cursor = Screen->GetCursor();
            if (cursor == crDefault) {
                POINT p{};
                GetCursorPos(&p);
                ::ScreenToClient(m_handle, &p);
                TControl* c = ControlAtPos(TPoint(p.x, p.y), false);
                cursor = c && c->GetCursor() != crDefault ? c->GetCursor() : GetCursor();
            }
            if (cursor != crDefault) {
                ::SetCursor(CursorHandle(cursor));
                m.Result = 1;
                return;
            }
        }
        DefaultHandler(m);
        return;
    }
    case WM_CAPTURECHANGED:
        // Another window has taken the mouse, so a windowless holder has lost it too. Left in
        // place, the pointer would keep claiming messages meant for others.
        if (g_captureControl && g_captureControl->GetParent() == this)
            g_captureControl = nullptr;
        DefaultHandler(m);
        return;
    default: break;
    }
    if (isMouseMessage(m.Msg)) {
        mouseRouting(m);
        return;
    }
    TControl::Dispatch(m);
}

// Asks each control before its children and stops at the first nonzero answer, so with a
// duplicated access key the earlier control gets it. Hidden or disabled controls are skipped
// together with everything inside them.
bool TWinControl::askDialogChar(TWinControl* parent, WPARAM ch)
{
    for (TControl* c : parent->m_controls) {
        if (!c->GetVisible() || !c->GetEnabled())
            continue;
        if (c->Perform(CM_DIALOGCHAR, ch, 0) != 0)
            return true;
        if (auto* w = dynamic_cast<TWinControl*>(c); w && askDialogChar(w, ch))
            return true;
    }
    return false;
}

void TWinControl::DefaultHandler(TMessage& m)
{
    // Messages from CM_BASE upward are the library's own and mean nothing to Windows, so they end
    // here with a result of 0, as does any message while there is no window.
    if (m_handle && m.Msg < CM_BASE)
        m.Result = DefWindowProcA(m_handle, m.Msg, m.WParam, m.LParam);
    else
        m.Result = 0;
}

// The key goes to the handlers by reference. What they leave is written back to the record, so a
// replaced key is seen by the caller, and 0 is reported as used up. DoKeyUp works the same way.
bool TWinControl::DoKeyDown(TWMKey& k)
{
    WORD key = k.CharCode;
    KeyDown(key, KeyboardStateToShiftState());
    k.CharCode = key;
    return key == 0;
}

bool TWinControl::DoKeyUp(TWMKey& k)
{
    WORD key = k.CharCode;
    KeyUp(key, KeyboardStateToShiftState());
    k.CharCode = key;
    return key == 0;
}

bool TWinControl::DoKeyPress(TWMKey& k)
{
    // WM_CHAR carries a code point; the key events see its CP1252 byte, and
    // a character the code page lacks reaches no handler.
    char c = 0;
    if (!cp1252Byte(uint32_t(k.CharCode), c))
        return true;
    KeyPress(c);
    return c == 0;
}

void TWinControl::KeyDown(WORD& key, TShiftState shift)
{
    if (OnKeyDown)
        OnKeyDown(this, key, shift);
}
void TWinControl::KeyUp(WORD& key, TShiftState shift)
{
    if (OnKeyUp)
        OnKeyUp(this, key, shift);
}
void TWinControl::KeyPress(char& key)
{
    if (OnKeyPress)
        OnKeyPress(this, key);
}
void TWinControl::DoEnter()
{
    if (OnEnter)
        OnEnter(this);
}
void TWinControl::DoExit()
{
    if (OnExit)
        OnExit(this);
}

// --- TCustomControl and TGraphicControl --------------------------------------
TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner), m_canvas(new TControlCanvas(this)) {}

TCustomControl::~TCustomControl() { delete m_canvas; }

void TCustomControl::PaintWindow(HDC dc)
{
    // The canvas borrows the DC for the length of Paint only. It is taken away again on the
    // exception path as well, because the caller ends or deletes the DC afterwards and the canvas
    // would otherwise go on drawing into a dead handle.
    m_canvas->Lock();
    m_canvas->SetHandle(dc);
    try {
        Paint();
    } catch (...) {
        m_canvas->SetHandle(0);
        m_canvas->Unlock();
        throw;
    }
    m_canvas->SetHandle(0);
    m_canvas->Unlock();
}

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner), m_canvas(new TControlCanvas(this)) {}

TGraphicControl::~TGraphicControl() { delete m_canvas; }

void TGraphicControl::WndProc(TMessage& message)
{
    // Only a WM_PAINT that brings a DC is painted, which is how PaintControls sends it with origin
    // and clip already set. It is handled ahead of the base class, whose Dispatch has no case for
    // painting.
    if (message.Msg == WM_PAINT && message.WParam) {
        m_canvas->Lock();
        m_canvas->SetHandle(HDC(message.WParam));
        try {
            Paint();
        } catch (...) {
            m_canvas->SetHandle(0);
            m_canvas->Unlock();
            throw;
        }
        m_canvas->SetHandle(0);
        m_canvas->Unlock();
        return;
    }
    TControl::WndProc(message);
}

namespace vcl {

TControl* FindDragTarget(const TPoint& screenPos, bool allowDisabled)
{
    POINT p{screenPos.x, screenPos.y};
    HWND h = WindowFromPoint(p);
    TWinControl* win = nullptr;
    // The window under the point may belong to something inside a control that the library did not
    // create, so the search climbs through the parents until a known one turns up, or answers null
    // at the top.
    while (h && !(win = TWinControl::FindControl(h)))
        h = GetParent(h);
    if (!win)
        return nullptr;
    const TPoint local = win->ScreenToClient(screenPos);
    if (TControl* g = win->ControlAtPos(local, allowDisabled))
        return g;
    return win;
}

TControl* mouseControl() { return g_mouseControl; }

}  // namespace vcl
