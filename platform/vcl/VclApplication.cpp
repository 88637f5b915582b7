/*
 * Runs the program's message loop and keeps state the forms share: main form, hidden window,
 * title, hint text, form list, active form and cursor. Run calls HandleMessage until m_terminated
 * is set; a message passes filterMessage first, and what that does not use up is translated and
 * dispatched. Keys are offered to a control on the way, and an exception from there goes to
 * HandleException, which vcl::handleException also calls for window procedures. The form pointers
 * kept here go stale unless formDestroyed and removeForm are called as a form goes away.
 */
#include "VclApplication.h"

#include <algorithm>

#include "PlatFont.h"
#include "PlatSystem.h"
#include "VclHint.h"

TApplication* Application = new TApplication(nullptr);
TScreen* Screen = new TScreen(nullptr);
TMouse* Mouse = new TMouse();

namespace vcl {

void handleException(TObject* sender, Exception& e) { Application->HandleException(sender, e); }

}  // namespace vcl

// --- TApplication ------------------------------------------------------------
TApplication::TApplication(TComponent* owner) : TComponent(owner) {}

TApplication::~TApplication()
{
    if (m_handle)
        DestroyWindow(m_handle);
}

LRESULT TApplication::windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND TApplication::GetHandle()
{
    // Made on the first call and reused after that. A popup of zero size without WS_VISIBLE stays
    // unseen. It starts with the title set so far; later titles reach it through SetTitle.
    if (!m_handle) {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &TApplication::windowProc;
        wc.lpszClassName = "TApplication";
        WNDCLASSEXA existing{};
        existing.cbSize = sizeof existing;
        // Registering a class name a second time fails, so an existing class is looked up first.
        if (!GetClassInfoExA(0, wc.lpszClassName, &existing))
            RegisterClassExA(&wc);
        m_handle = CreateWindowExA(0, "TApplication", m_title.c_str(), WS_POPUP, 0, 0, 0, 0, 0, 0, 0, nullptr);
    }
    return m_handle;
}

void TApplication::SetTitle(const AnsiString& title)
{
    m_title = title;
    if (m_handle)
        SetWindowTextA(m_handle, title.c_str());
}

// --- hints and shortcuts ----------------------------------------------------
void TApplication::SetHint(const AnsiString& hint)
{
    if (hint == m_hint)
        return;
    // Stored before the event runs, so a handler that reads GetHint sees the new text.
    m_hint = hint;
    if (OnHint)
        OnHint(this);
}

void TApplication::SetShowHint(bool v)
{
    m_showHint = v;
    if (!v)
        CancelHint();
}

void TApplication::CancelHint() { vcl::cancelHint(); }

bool TApplication::IsShortCut(TWMKey& message) { return shortCutAfter(nullptr, message); }

bool TApplication::shortCutAfter(TCustomForm* asked, TWMKey& message)
{
    bool handled = false;
    if (OnShortCut)
        OnShortCut(message, handled);
    if (handled)
        return true;
    // The form already asked is skipped so that one key is not offered to it twice. A disabled
    // main window, as under a modal dialog, gets no shortcuts.
    TCustomForm* main = m_mainForm;
    return main && main != asked && main->HandleAllocated() && IsWindowEnabled(main->GetHandle()) &&
           main->IsShortCut(message);
}

bool TApplication::filterMessage(const MSG& msg)
{
    if (OnMessage) {
        // The handler works on a copy: its changes to the message do not reach the dispatch, only
        // Handled counts.
        MSG copy = msg;
        bool handled = false;
        OnMessage(copy, handled);
        if (handled)
            return true;
    }
    // Keys go first as CN_ messages to the control of the focus window; what
    // it handles is neither translated nor dispatched.
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_CHAR:
    case WM_SYSCHAR: break;
    default: return false;
    }
    // The focus window may be an inner window without a control of its own, so the search climbs
    // the parents until a control is found.
    TWinControl* control = nullptr;
    for (HWND h = msg.hwnd; h && !control; h = GetParent(h))
        control = TWinControl::FindControl(h);
    if (!control)
        return false;
    try {
        return control->Perform(CN_BASE + msg.message, msg.wParam, msg.lParam) != 0;
    } catch (Exception& e) {
        // The key counts as used up after an exception, so it is not dispatched to the control
        // that just failed.
        HandleException(control, e);
        return true;
    }
}

void TApplication::processMessage(MSG& msg)
{
    if (filterMessage(msg))
        return;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
}

void TApplication::ProcessMessages()
{
    MSG msg{};
    while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // PM_REMOVE has taken WM_QUIT off the queue, so an outer Run would not see it again;
            // the flag tells it to stop.
            m_terminated = true;
            return;
        }
        processMessage(msg);
    }
}

void TApplication::HandleMessage()
{
    MSG msg{};
    if (!GetMessageA(&msg, 0, 0, 0)) {
        m_terminated = true;
        return;
    }
    processMessage(msg);
}

void TApplication::Run()
{
    // This clears the flag, not the queue: a WM_QUIT posted earlier and still waiting ends the
    // loop.
    m_terminated = false;
    if (m_mainForm)
        m_mainForm->Show();
    while (!m_terminated)
        HandleMessage();
}

void TApplication::Terminate()
{
    // The loop ends when it takes WM_QUIT, so nothing of it stays queued.
    PostQuitMessage(0);
}

void TApplication::HandleException(TObject* sender, Exception& e)
{
    if (OnException)
        OnException(sender, &e);
    else
        ShowException(e);
}

void TApplication::ShowException(Exception& e)
{
    MessageBox(e.GetMessage().c_str(), m_title.c_str(), MB_OK | MB_ICONSTOP);
}

int TApplication::MessageBox(const char* text, const char* caption, UINT flags)
{
    Restore();
    BringToFront();
    NormalizeTopMosts();
    // Without a main window the hidden application window, made here if need be, owns the box.
    const HWND owner = m_mainForm && m_mainForm->HandleAllocated() ? m_mainForm->GetHandle() : GetHandle();
    const int answer = MessageBoxA(owner, text, caption, flags);
    RestoreTopMosts();
    return answer;
}

void TApplication::Minimize()
{
    if (m_mainForm && m_mainForm->HandleAllocated() && !IsIconic(m_mainForm->GetHandle())) {
        ShowWindow(m_mainForm->GetHandle(), SW_MINIMIZE);
        if (OnMinimize)
            OnMinimize(this);
    }
}

void TApplication::Restore()
{
    if (m_mainForm && m_mainForm->HandleAllocated() && IsIconic(m_mainForm->GetHandle())) {
        ShowWindow(m_mainForm->GetHandle(), SW_RESTORE);
        if (OnRestore)
            OnRestore(this);
    }
}

void TApplication::BringToFront()
{
    // The active form goes first, so an open dialog is not passed over for the main form behind
    // it.
    TCustomForm* form = Screen->GetActiveForm() ? Screen->GetActiveForm() : m_mainForm;
    if (form && form->HandleAllocated() && IsWindowVisible(form->GetHandle()))
        SetForegroundWindow(form->GetHandle());
}

void TApplication::NormalizeTopMosts()
{
    // Only the outermost call collects windows. Two nested calls raise the level to 2; the first
    // RestoreTopMosts lowers it to 1 and returns, the second reaches 0 and restores.
    if (m_topMostLevel++ > 0)
        return;
    m_normalized.clear();
    for (int i = 0; i < Screen->GetFormCount(); ++i) {
        TCustomForm* f = Screen->GetForm(i);
        if (f->HandleAllocated() && (GetWindowLongA(f->GetHandle(), GWL_EXSTYLE) & WS_EX_TOPMOST)) {
            m_normalized.push_back(f->GetHandle());
            SetWindowPos(f->GetHandle(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
    }
}

void TApplication::RestoreTopMosts()
{
    if (m_topMostLevel == 0 || --m_topMostLevel > 0)
        return;
    for (HWND h : m_normalized)
        if (IsWindow(h))
            SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    m_normalized.clear();
}

void TApplication::formDestroyed(TCustomForm* form)
{
    if (m_mainForm == form)
        m_mainForm = nullptr;
}

// --- TScreen, TMonitor, TMouse -----------------------------------------------
TScreen::TScreen(TComponent* owner) : TComponent(owner), m_monitor(new TMonitor()) {}

TScreen::~TScreen()
{
    delete m_fonts;
    delete m_monitor;
}

int TScreen::GetWidth() const { return plat::screenMetrics().width; }
int TScreen::GetHeight() const { return plat::screenMetrics().height; }

TRect TScreen::GetWorkAreaRect() const
{
    const plat::ScreenMetrics s = plat::screenMetrics();
    return TRect(s.workLeft, s.workTop, s.workRight, s.workBottom);
}

void TScreen::SetCursor(TCursor cursor)
{
    // crDefault is stored as such, which lets the controls' cursors apply again, while the arrow
    // is shown at once.
    m_cursor = cursor;
    ::SetCursor(CursorHandle(cursor == crDefault ? crArrow : cursor));
}

TCustomForm* TScreen::GetForm(int index) const
{
    return index >= 0 && index < int(m_forms.size()) ? m_forms[std::size_t(index)] : nullptr;
}

TStrings* TScreen::GetFonts()
{
    // Filled once and owned by the screen; fonts installed later do not appear in it.
    if (!m_fonts) {
        m_fonts = new TStringList();
        for (const std::string& name : plat::fontFamilyList())
            m_fonts->Add(name);
    }
    return m_fonts;
}

void TScreen::addForm(TCustomForm* form) { m_forms.push_back(form); }

void TScreen::removeForm(TCustomForm* form)
{
    m_forms.erase(std::remove(m_forms.begin(), m_forms.end(), form), m_forms.end());
    if (m_activeForm == form)
        m_activeForm = nullptr;
}

void TScreen::formActivated(TCustomForm* form, bool active)
{
    // With A active, B may report its activation before A reports its loss. A's late report then
    // finds B stored and leaves it alone.
    if (active)
        m_activeForm = form;
    else if (m_activeForm == form)
        m_activeForm = nullptr;
}

TRect TMonitor::GetBoundsRect() const
{
    const plat::ScreenMetrics s = plat::screenMetrics();
    return TRect(0, 0, s.width, s.height);
}

TRect TMonitor::GetWorkareaRect() const { return Screen->GetWorkAreaRect(); }

TPoint TMouse::GetCursorPos() const
{
    POINT p{};
    ::GetCursorPos(&p);
    return TPoint(p.x, p.y);
}

void TMouse::SetCursorPos(const TPoint& p) { ::SetCursorPos(p.x, p.y); }
