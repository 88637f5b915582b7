/*
 * Runs a top-level form from construction to release. A form with a resource name is filled by the
 * builder registered under it while loading is on; the first SetVisible(true) then runs OnCreate,
 * places the form, makes its window and runs OnShow, in that order. Closing asks CloseQuery and
 * then DoClose for an action, both for an ordinary form and for a modal one, where the answer ends
 * the loop in ShowModal instead of acting at once. Keys of the focused control pass through
 * keyRoute, which sends navigation keys on as CM_DIALOGKEY to dialogKey. Screen and Application
 * are told when the form goes, and freeing through Release is done by a posted message.
 */
#include "VclForm.h"

#include <algorithm>
#include <map>

#include "PlatFrame.h"
#include "PlatModal.h"
#include "PlatSystem.h"
#include "VclApplication.h"
#include "VclMenu.h"

namespace {

// The method table is kept as a bare pointer and handed on to each form built from the entry, so
// it must outlive those forms.
struct BuilderEntry {
    TFormBuilder builder;
    const TMethodTable* methods;
};

std::map<std::string, BuilderEntry>& builders()
{
    // A local static is made on first use, so registration objects in other source files can add
    // entries during static initialisation, whatever order they run in.
    static std::map<std::string, BuilderEntry> map;
    return map;
}

bool isDialogKey(WORD key)
{
    return key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE || key == VK_LEFT || key == VK_RIGHT ||
           key == VK_UP || key == VK_DOWN;
}

}  // namespace

void RegisterFormBuilder(const char* resource, TFormBuilder builder, const TMethodTable* methods)
{
    builders()[resource] = BuilderEntry{builder, methods};
}

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner) { init(); }

TCustomForm::TCustomForm(TComponent* owner, const char* resource) : TWinControl(owner)
{
    init();
    // A constructor that throws runs no destructor of its own: what init
    // made, and the screen's entry, go here.
    try {
        auto it = builders().find(resource ? resource : "");
        if (it == builders().end())
            throw EResNotFound(AnsiString("Ressource ") + (resource ? resource : "") + " nicht gefunden");
        // Set before the builder runs, because BindMethod looks event handlers up in this table.
        m_methods = it->second.methods;
        // While loading, SetBounds does not count bounds as chosen by the program, so the
        // builder's sizes do not switch off the defaults of poDefault and its variants.
        BeginLoading();
        it->second.builder(this);
        EndLoading();
    } catch (...) {
        dropInit();
        throw;
    }
    Loaded();
}

void TCustomForm::init()
{
    m_canvas = new TControlCanvas(this);
    m_horzScrollBar = new TControlScrollBar();
    m_vertScrollBar = new TControlScrollBar();
    m_borderIcons << biSystemMenu << biMinimize << biMaximize;
    SetColor(clBtnFace);
    m_controlStyle << csAcceptsControls;
    setBoundsFields(0, 0, 320, 240);
    // No window exists yet, so this clears the flag without running OnHide.
    SetVisible(false);
    Screen->addForm(this);
}

TCustomForm::~TCustomForm()
{
    // OnDestroy is paired with the OnCreate step: a form that never got that far skips it. It runs
    // before dropInit, so the handler still has the canvas and scroll bars.
    if (m_created && OnDestroy)
        OnDestroy(this);
    dropInit();
}

// Shared by the destructor and the failing constructor. The form is taken off the Screen and
// Application before its helpers are deleted, and the pointers are cleared so that none is left
// dangling.
void TCustomForm::dropInit()
{
    Screen->removeForm(this);
    Application->formDestroyed(this);
    delete m_canvas;
    delete m_horzScrollBar;
    delete m_vertScrollBar;
    m_canvas = nullptr;
    m_horzScrollBar = m_vertScrollBar = nullptr;
}

void TCustomForm::AfterConstruction()
{
    if (m_created)
        return;
    // Set before the handler runs: an OnCreate that shows the form comes back here through
    // SetVisible and must not start OnCreate again.
    m_created = true;
    if (OnCreate)
        OnCreate(this);
}

void TCustomForm::SetBorderStyle(TFormBorderStyle style)
{
    if (style == m_borderStyle)
        return;
    m_borderStyle = style;
    // The border bits are put together in CreateParams, so a window that already exists has to be
    // made anew to get them.
    RecreateWnd();
}

void TCustomForm::SetFormStyle(TFormStyle style)
{
    m_formStyle = style;
    // Staying on top can be switched on a live window. Without one, the stored style is enough, as
    // CreateParams reads it later.
    if (HandleAllocated())
        SetWindowPos(GetHandle(), style == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

TWindowState TCustomForm::GetWindowState() const
{
    // The window is asked first, since the user can minimise or maximise it without passing
    // through SetWindowState.
    if (HandleAllocated()) {
        HWND h = const_cast<TCustomForm*>(this)->GetHandle();
        if (IsIconic(h))
            return wsMinimized;
        if (IsZoomed(h))
            return wsMaximized;
    }
    return m_windowState;
}

void TCustomForm::SetWindowState(TWindowState state)
{
    m_windowState = state;
    // A hidden form only remembers the state; SetVisible picks its show command from it.
    if (HandleAllocated() && GetVisible())
        ShowWindow(GetHandle(), state == wsMinimized ? SW_MINIMIZE : state == wsMaximized ? SW_MAXIMIZE : SW_RESTORE);
}

void TCustomForm::CreateParams(TCreateParams& p)
{
    TWinControl::CreateParams(p);
    // Replaces the base class's style instead of adding to it, while ExStyle below is only
    // extended. Example: bsSizeToolWin ends up with a caption, a sizing frame and the tool window
    // bit; bsDialog with the caption alone.
    p.Style = WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    // Every border but none gets the plain frame of the window layer.
    if (m_borderStyle != bsNone)
        p.Style |= WS_CAPTION | (m_borderIcons.Contains(biSystemMenu) ? WS_SYSMENU : 0);
    if (m_borderStyle == bsSizeable || m_borderStyle == bsSizeToolWin)
        p.Style |= WS_THICKFRAME;
    if (m_borderStyle == bsToolWindow || m_borderStyle == bsSizeToolWin)
        p.ExStyle |= WS_EX_TOOLWINDOW;
    if (m_formStyle == fsStayOnTop)
        p.ExStyle |= WS_EX_TOPMOST;
    // For a popup window this names the owner, not a parent: the form stays above the application
    // window and is hidden when that is minimised.
    p.WndParent = Application->GetHandle();
    p.WindowClass.style = CS_DBLCLKS;
}

TRect TCustomForm::GetClientRect()
{
    TRect client = TWinControl::GetClientRect();
    if (HandleAllocated())
        return client;
    // Before its window exists a form knows the frame the window layer will
    // give its style, so that a client size set or read now is the one the
    // window gets.
    TCreateParams params;
    CreateParams(params);
    // Growing an empty rectangle leaves just the frame's own size. If that is 8 across and 30
    // down, a base rectangle of 320 by 240 becomes 312 by 210. The max calls stop a tiny form from
    // getting a negative client size.
    RECT frame{0, 0, 0, 0};
    plat::adjustFrameRect(&frame, params.Style);
    client.Right = std::max<int>(client.Left, client.Right - (frame.right - frame.left));
    client.Bottom = std::max<int>(client.Top, client.Bottom - (frame.bottom - frame.top));
    return client;
}

void TCustomForm::SetClientWidth(int v)
{
    // The frame is outer width less client width, with or without a window. With 320 outside and
    // 312 inside it is 8, so asking for 400 sets a width of 408.
    const int frame = GetWidth() - GetClientRect().Width();
    SetWidth(v + frame);
}

void TCustomForm::SetClientHeight(int v)
{
    const int frame = GetHeight() - GetClientRect().Height();
    SetHeight(v + frame);
}

void TCustomForm::FocusControl(TWinControl* control)
{
    // The form itself is stored as null, meaning no active control. If the form is not active, the
    // focus stays where it is, and WM_ACTIVATE moves it to the remembered control later.
    m_activeControl = control == this ? nullptr : control;
    if (control && GetActive() && control->CanFocus())
        ::SetFocus(control->GetHandle());
}

// HandleAllocated comes first because GetHandle makes the window on demand, which a mere question
// must not cause.
bool TCustomForm::GetActive() const { return HandleAllocated() && GetActiveWindow() == const_cast<TCustomForm*>(this)->GetHandle(); }

void TCustomForm::focusChanged(TWinControl* control)
{
    // Focus on the form itself leaves the last active control remembered, so it can be focused
    // again on the next activation.
    if (control != this)
        m_activeControl = control;
}

void TCustomForm::controlRemoved(TWinControl* control)
{
    // Climbs from the active control through its parents, so removing a panel also forgets an
    // active control somewhere inside it. The parent links must still be intact at this point.
    for (TControl* c = m_activeControl; c; c = c->GetParent()) {
        if (c == control) {
            m_activeControl = nullptr;
            return;
        }
    }
}

void TCustomForm::SetBounds(int left, int top, int width, int height)
{
    // Notes what the program chose itself, leaving out the builder's bounds and those set by
    // placeOnFirstShow. The marks stick once set. Moving a form without resizing it marks only the
    // place, so poDefault can still choose its size.
    if (!m_placing && !GetComponentState().Contains(csLoading)) {
        m_placeGiven = m_placeGiven || left != GetLeft() || top != GetTop();
        m_sizeGiven = m_sizeGiven || width != GetWidth() || height != GetHeight();
    }
    TWinControl::SetBounds(left, top, width, height);
}

void TCustomForm::placeOnFirstShow()
{
    if (m_placed)
        return;
    m_placed = true;
    // A form the program placed or sized itself before (a maximised main
    // window) keeps that: the position's defaults fill in only what it left.
    const plat::ScreenMetrics s = plat::screenMetrics();
    const TRect work(s.workLeft, s.workTop, s.workRight, s.workBottom);
    int w = GetWidth(), h = GetHeight();
    int x = GetLeft(), y = GetTop();
    // With a work area of 1600 by 1200 at 0, 0, poDefault gives 1200 by 900 at 100, 75;
    // poDefaultSizeOnly takes just the size and poDefaultPosOnly just the place.
    if (!m_sizeGiven && (m_position == poDefault || m_position == poDefaultSizeOnly)) {
        // The default size: three quarters of the work area.
        w = work.Width() * 3 / 4;
        h = work.Height() * 3 / 4;
    }
    if (!m_placeGiven && (m_position == poDefault || m_position == poDefaultPosOnly)) {
        x = work.Left + work.Width() / 16;
        y = work.Top + work.Height() / 16;
    }
    TRect centre;
    bool centred = false;
    if (m_position == poScreenCenter || m_position == poDesktopCenter) {
        centre = work;
        centred = true;
    } else if (m_position == poMainFormCenter || m_position == poOwnerFormCenter) {
        TCustomForm* over = m_position == poMainFormCenter ? Application->GetMainForm()
                                                           : dynamic_cast<TCustomForm*>(GetOwner());
        // Falls back to the work area when there is no main form, when the owner is not a form, or
        // when the main form is the one being placed.
        centre = over && over != this ? over->GetBoundsRect() : work;
        centred = true;
    }
    // Centring applies even to a place the program gave. A 320 by 240 form in 1600 by 1200 lands
    // at 640, 480; one larger than the area starts to the left of or above it.
    if (centred) {
        x = centre.Left + (centre.Width() - w) / 2;
        y = centre.Top + (centre.Height() - h) / 2;
    }
    // Keeps SetBounds from recording this placement as one the program chose.
    m_placing = true;
    SetBounds(x, y, w, h);
    m_placing = false;
}

void TCustomForm::SetVisible(bool visible)
{
    // Showing goes on even with the flag already set if the window is missing or not on screen.
    // Hiding an already hidden form does nothing.
    if (visible == GetVisible() && (!visible || (HandleAllocated() && IsWindowVisible(GetHandle()))))
        return;
    if (visible) {
        // The order matters: OnCreate may still set bounds or position, placement uses them, and
        // only then does GetHandle make the window. OnShow runs with the window made but not yet
        // shown by the ShowWindow call below.
        AfterConstruction();
        placeOnFirstShow();
        TControl::SetVisible(true);
        HWND h = GetHandle();
        DoShow();
        ShowWindow(h, m_windowState == wsMinimized   ? SW_SHOWMINIMIZED
                      : m_windowState == wsMaximized ? SW_MAXIMIZE
                                                     : SW_SHOW);
        if (m_formStyle == fsStayOnTop)
            SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetForegroundWindow(h);
    } else {
        TControl::SetVisible(false);
        // A form that never had a window is hidden without OnHide.
        if (HandleAllocated()) {
            DoHide();
            ShowWindow(GetHandle(), SW_HIDE);
        }
    }
}

bool TCustomForm::Showing() const { return HandleAllocated() && IsWindowVisible(const_cast<TCustomForm*>(this)->GetHandle()); }

void TCustomForm::Show()
{
    SetVisible(true);
    // SetVisible returns early for a form already on screen, so raising it needs a call of its
    // own.
    BringToFront();
}

void TCustomForm::BringToFront()
{
    if (HandleAllocated())
        SetForegroundWindow(GetHandle());
}

void TCustomForm::DoShow()
{
    if (OnShow)
        OnShow(this);
}

void TCustomForm::DoHide()
{
    if (OnHide)
        OnHide(this);
}

void TCustomForm::DoClose(TCloseAction& action)
{
    if (OnClose)
        OnClose(this, action);
}

bool TCustomForm::CloseQuery()
{
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    return canClose;
}

void TCustomForm::Close()
{
    if (m_modalRunning) {
        // Does not ask CloseQuery here, because setting the result leads to endModal, which asks
        // it; otherwise the user could be asked twice.
        SetModalResult(mrCancel);
        return;
    }
    if (!CloseQuery())
        return;
    TCloseAction action = caHide;
    DoClose(action);
    if (action == caNone)
        return;
    // Closing the main form ends the program's loop.
    if (Application->GetMainForm() == this)
        Application->Terminate();
    switch (action) {
    case caHide: Hide(); break;
    case caMinimize: SetWindowState(wsMinimized); break;
    // Release only posts a message, so the form outlives this call and the handlers that led to
    // it.
    case caFree: Release(); break;
    default: break;
    }
}

void TCustomForm::SetModalResult(TModalResult result)
{
    m_modalResult = result;
    // Outside a modal run the value is merely stored, and mrNone never ends a run.
    if (m_modalRunning && result != mrNone)
        endModal();
}

void TCustomForm::endModal()
{
    // A modal form closes through its close query too; a refusal or
    // caNone keeps it open and clears the result.
    if (!CloseQuery()) {
        m_modalResult = mrNone;
        return;
    }
    TCloseAction action = caHide;
    DoClose(action);
    if (action == caNone) {
        m_modalResult = mrNone;
        return;
    }
    // Nothing is hidden or freed here, since the loop and perhaps one of the form's handlers are
    // still running. ShowModal carries out the action once the loop has returned.
    m_modalCloseAction = action;
    m_modalLoop = false;
}

TModalResult TCustomForm::ShowModal()
{
    if (m_modalRunning || GetVisible())
        throw EInvalidOperation("Ein sichtbares Fenster kann nicht modal gemacht werden");
    // Read before Show, which brings this form to the front and would make it the active window.
    const HWND owner = GetActiveWindow();
    m_modalResult = mrNone;
    m_modalCloseAction = caHide;
    // Modal already while OnShow runs: a form that closes itself there ends
    // its run at once instead of hiding and leaving the loop without a window.
    m_modalRunning = true;
    m_modalLoop = true;
    try {
        Show();
    } catch (...) {
        m_modalRunning = false;
        m_modalLoop = false;
        throw;
    }
    plat::ModalLoop loop;
    loop.kind = plat::ModalKind::Dialog;
    loop.owner = owner != GetHandle() ? owner : 0;
    loop.window = GetHandle();
    loop.takeDefault = [this] { SetModalResult(mrCancel); };
    loop.logText = std::string("Formular ") + ClassName() + " -> mrCancel";
    loop.logCaption = GetCaption().c_str();
    loop.filter = [](const MSG& m) { return Application->filterMessage(m); };
    plat::runModal(loop, m_modalLoop);
    m_modalRunning = false;
    // Copied before Hide, as an OnHide handler may change the result. The modal flag is already
    // off, so a Close from that handler takes the ordinary path.
    const TModalResult result = m_modalResult;
    Hide();
    if (m_modalCloseAction == caFree)
        Release();
    else if (m_modalCloseAction == caMinimize)
        SetWindowState(wsMinimized);
    return result;
}

void TCustomForm::Release()
{
    // Posted, not deleted on the spot, so a handler of this form that asks for its release can
    // still return. GetHandle makes a window if there is none, giving the message a target.
    PostMessageA(GetHandle(), CM_RELEASE, 0, 0);
}

bool TCustomForm::IsShortCut(TWMKey& message)
{
    bool handled = false;
    if (OnShortCut)
        OnShortCut(message, handled);
    return handled || (m_menu && m_menu->IsShortCut(message));
}

void TCustomForm::SetMenu(TMainMenu* menu)
{
    // The old link is dropped before the new one is made, so setting the same menu again still
    // ends registered. The registration lets Notification clear m_menu when the menu is destroyed
    // first.
    if (m_menu)
        m_menu->RemoveFreeNotification(this);
    m_menu = menu;
    if (menu)
        menu->FreeNotification(this);
}

void TCustomForm::Notification(TComponent* component, TOperation operation)
{
    TWinControl::Notification(component, operation);
    if (operation == opRemove && component == m_menu)
        m_menu = nullptr;
}

bool TCustomForm::keyRoute(TWinControl* focused, TWMKey& message)
{
    if (m_keyPreview && OnKeyDown) {
        // The handler gets the key by reference: 0 swallows it, and another value replaces it for
        // the rest of the route. Turning VK_RETURN into VK_TAB makes Enter move the focus.
        WORD key = message.CharCode;
        OnKeyDown(this, key, KeyboardStateToShiftState());
        if (key == 0)
            return true;
        message.CharCode = key;
    }
    if (vcl::isMenuKey(focused, message))
        return true;
    const WORD key = message.CharCode;
    if (!isDialogKey(key))
        return false;
    // The focused control may claim keys for itself, as a multi-line edit does with the arrows; a
    // claimed key returns false here and is left to the control.
    const LRESULT code = focused->Perform(WM_GETDLGCODE, 0, 0);
    if (code & DLGC_WANTALLKEYS)
        return false;
    if (key == VK_TAB && (code & DLGC_WANTTAB))
        return false;
    // The four arrow codes are consecutive (left, up, right, down), so one range check covers
    // them.
    if (key >= VK_LEFT && key <= VK_DOWN && (code & DLGC_WANTARROWS))
        return false;
    // Sent as a message, not called directly, so a derived form can step in through WndProc or
    // Dispatch.
    return Perform(CM_DIALOGKEY, key, message.KeyData) != 0;
}

bool TCustomForm::dialogKey(WORD key, TShiftState shift)
{
    // Combinations such as Ctrl+Tab are not navigation and count as unhandled.
    if (shift.Contains(ssCtrl) || shift.Contains(ssAlt))
        return false;
    switch (key) {
    case VK_TAB: return SelectNext(m_activeControl, !shift.Contains(ssShift), true);
    case VK_LEFT:
    case VK_UP: return SelectNext(m_activeControl, false, false);
    case VK_RIGHT:
    case VK_DOWN: return SelectNext(m_activeControl, true, false);
    default: break;
    }
    // Enter and Escape go to the controls: the default and cancel buttons
    // answer them.
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    // Asked in tab order; the first control with a non-zero answer ends the search.
    for (TWinControl* c : list)
        if (c->Perform(CM_DIALOGKEY, key, 0) != 0)
            return true;
    return false;
}

void TCustomForm::WndProc(TMessage& message)
{
    // Caught ahead of the base class, whose message handling would otherwise go on using the
    // deleted form.
    if (message.Msg == CM_RELEASE) {
        // Nothing of this object may be touched after this.
        delete this;
        return;
    }
    TWinControl::WndProc(message);
}

void TCustomForm::Dispatch(TMessage& m)
{
    switch (m.Msg) {
    case CM_DIALOGKEY:
        m.Result = dialogKey(WORD(m.WParam), KeyboardStateToShiftState()) ? 1 : 0;
        return;
    case WM_ACTIVATE:
        // The low word holds the activation state; the high word tells whether the window is
        // minimised and must be masked off.
        if ((m.WParam & 0xFFFF) != WA_INACTIVE) {
            // Returns the focus to the control that had it last. The default handling would focus
            // the form's own window instead.
            if (m_activeControl && m_activeControl->CanFocus())
                ::SetFocus(m_activeControl->GetHandle());
            else
                DefaultHandler(m);
            if (OnActivate)
                OnActivate(this);
        } else {
            DefaultHandler(m);
            if (OnDeactivate)
                OnDeactivate(this);
        }
        Screen->formActivated(this, (m.WParam & 0xFFFF) != WA_INACTIVE);
        m.Result = 0;
        return;
    case WM_CLOSE:
        // The message is not passed on, because the default handling would destroy the window
        // whatever CloseQuery or OnClose decided.
        Close();
        m.Result = 0;
        return;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of the command itself, so they are masked before
        // comparing. Minimising the main form minimises the application; other commands go on to
        // the base class.
        if ((m.WParam & 0xFFF0) == SC_MINIMIZE && Application->GetMainForm() == this) {
            Application->Minimize();
            return;
        }
        break;
    default: break;
    }
    TWinControl::Dispatch(m);
}

void TCustomForm::PaintWindow(HDC dc)
{
    TWinControl::PaintWindow(dc);
    if (!OnPaint)
        return;
    m_canvas->Lock();
    // The canvas borrows the DC for the length of OnPaint. It is taken back and the lock released
    // on an exception too, so that neither a stale DC nor a held lock remains.
    m_canvas->SetHandle(dc);
    try {
        OnPaint(this);
    } catch (...) {
        m_canvas->SetHandle(0);
        m_canvas->Unlock();
        throw;
    }
    m_canvas->SetHandle(0);
    m_canvas->Unlock();
}
