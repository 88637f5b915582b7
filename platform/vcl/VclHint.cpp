/*
 * Splits hint texts, draws the hint window and runs the timing that shows and hides it. Entering a
 * control records it in one shared state, passes the long text to Application and, if hints are
 * on, starts a timer; its tick checks that the pointer is still there, places the window and
 * starts a second timer that hides it. Leaving a control or cancelling stops both timers and hides
 * the window. The state holds plain pointers to controls, menu items and the window, so the
 * destruction calls at the end must come before those objects are gone.
 */
#include "VclHint.h"

#include <algorithm>
#include <map>

#include "PlatEventLoop.h"
#include "VclApplication.h"
#include "VclMenu.h"

AnsiString GetShortHint(const AnsiString& hint)
{
    // Pos counts from 1 and gives 0 when there is no bar. For "Save|Saves it" it is 5, so the
    // short text is the first 4 characters; a hint that begins with the bar has an empty short
    // text.
    const int bar = hint.Pos("|");
    return bar == 0 ? hint : hint.SubString(1, bar - 1);
}

AnsiString GetLongHint(const AnsiString& hint)
{
    const int bar = hint.Pos("|");
    // In the same example the length is 13, so 8 characters are taken from position 6: "Saves it".
    return bar == 0 ? hint : hint.SubString(bar + 1, hint.Length() - bar);
}

// --- THintWindow -------------------------------------------------------------
namespace {
constexpr int kMarginX = 3;  // text inset from the left and right edge, border included
constexpr int kMarginY = 2;
// The hint's top edge lies this far below the pointer's hot spot, under the
// arrow cursor.
constexpr int kBelowPointer = 20;
}  // namespace

THintWindow::THintWindow(TComponent* owner) : TCustomControl(owner)
{
    SetColor(clInfoBk);
    GetFont()->SetName("Tahoma");
    GetFont()->SetHeight(-11);
    GetFont()->SetColor(clInfoText);
    SetVisible(false);
}

void THintWindow::CreateParams(TCreateParams& p)
{
    TCustomControl::CreateParams(p);
    // Disabled, so the pointer's messages pass to the control below it.
    p.Style = WS_POPUP | WS_DISABLED;
    // Stays above ordinary windows and out of the taskbar.
    p.ExStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
    p.WndParent = Application->GetHandle();
}

TRect THintWindow::CalcHintRect(int maxWidth, const AnsiString& text)
{
    TCanvas* c = GetCanvas();
    c->SetFont(GetFont());
    // The text is measured on a memory context, so the size is known before the hint has a window.
    HDC dc = CreateCompatibleDC(0);
    c->SetHandle(dc);
    // A space stands in for empty text so that the height is still that of a line.
    const TSize size = c->TextExtent(text.IsEmpty() ? AnsiString(" ") : text);
    // The canvas must let go of the context before it is deleted.
    c->SetHandle(0);
    DeleteDC(dc);
    // Text 50 wide gives 50 + 6 + 2 = 58. A smaller maxWidth cuts the width, but the height is not
    // recalculated for wrapped text.
    const int width = std::min<int>(size.cx + 2 * kMarginX + 2, std::max(maxWidth, 1));
    return TRect(0, 0, width, size.cy + 2 * kMarginY);
}

void THintWindow::ActivateHint(const TRect& rect, const AnsiString& text)
{
    TRect r = rect;
    const int sw = Screen->GetWidth(), sh = Screen->GetHeight();
    // Right and bottom are corrected first, left and top last, so a hint larger than the screen
    // keeps its top left corner visible. On a screen 1920 wide, 1900 to 2000 becomes 1820 to 1920.
    if (r.Right > sw)
        r = TRect(sw - r.Width(), r.Top, sw, r.Bottom);
    if (r.Bottom > sh)
        r = TRect(r.Left, sh - r.Height(), r.Right, sh);
    if (r.Left < 0)
        r = TRect(0, r.Top, r.Width(), r.Bottom);
    if (r.Top < 0)
        r = TRect(r.Left, 0, r.Right, r.Height());
    SetCaption(text);
    SetBounds(r.Left, r.Top, r.Width(), r.Height());
    SetWindowPos(GetHandle(), HWND_TOPMOST, r.Left, r.Top, r.Width(), r.Height(),
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    Invalidate();
}

void THintWindow::HideHint()
{
    // Asking for the handle could create the window just to hide it.
    if (HandleAllocated())
        ShowWindow(GetHandle(), SW_HIDE);
}

// Asks the system window, because ActivateHint and HideHint show and hide that directly and leave
// the control's Visible property as it is.
bool THintWindow::IsHintShown() { return HandleAllocated() && IsWindowVisible(GetHandle()); }

void THintWindow::Paint()
{
    TCanvas* c = GetCanvas();
    const TRect r = GetClientRect();
    c->GetBrush()->SetColor(GetColor());
    c->FillRect(r);
    c->GetBrush()->SetColor(clInfoText);
    c->FrameRect(r);
    c->GetBrush()->SetStyle(bsClear);
    c->SetFont(GetFont());
    c->TextOut(kMarginX, kMarginY, GetCaption());
    c->GetBrush()->SetStyle(bsSolid);
}

// --- the application's hint timing ------------------------------------------
namespace {

struct HintState {
    TControl* control = nullptr;  // the control the pointer is over
    plat::TimerId showTimer = 0;
    plat::TimerId hideTimer = 0;
    plat::EventLoop* loop = nullptr;  // the loop the timers run on
    THintWindow* window = nullptr;
    std::map<const TControl*, TMenuItem*> items;
};

HintState& state()
{
    // Made on first use and never freed, so controls destroyed late during program exit can still
    // report here.
    static auto* s = new HintState;
    return *s;
}

void killTimers()
{
    HintState& s = state();
    // Timer ids belong to the loop that started them, so they are stopped on the remembered loop
    // and not on the current one.
    if (s.loop) {
        if (s.showTimer)
            s.loop->killTimer(s.showTimer);
        if (s.hideTimer)
            s.loop->killTimer(s.hideTimer);
    }
    s.showTimer = s.hideTimer = 0;
}

// The control's hint, or the nearest parent's when its own is empty.
AnsiString hintOf(const TControl* control)
{
    // The whole hint is tested, so one with just a long part still counts and stops the search.
    for (const TControl* c = control; c; c = c->GetParent())
        if (!c->GetHint().IsEmpty())
            return c->GetHint();
    return AnsiString();
}

void hideTick(plat::TimerId)
{
    HintState& s = state();
    killTimers();
    if (s.window)
        s.window->HideHint();
}

void showTick(plat::TimerId)
{
    HintState& s = state();
    killTimers();
    // The pointer may have moved on, or the control may be gone, since the timer was started.
    if (!s.control || vcl::mouseControl() != s.control)
        return;
    const AnsiString text = vcl::hintTextFor(s.control);
    if (text.IsEmpty())
        return;
    if (!s.window)
        s.window = new THintWindow(nullptr);
    POINT p{};
    GetCursorPos(&p);
    TRect r = s.window->CalcHintRect(Screen->GetWidth(), text);
    // The size is moved to the pointer: at 100, 200 a hint of 60 by 17 covers 100 to 160 across
    // and 220 to 237 down.
    r = TRect(p.x, p.y + kBelowPointer, p.x + r.Width(), p.y + kBelowPointer + r.Height());
    s.window->ActivateHint(r, text);
    s.loop = &plat::EventLoop::current();
    s.hideTimer = s.loop->startTimer(std::max(1, Application->GetHintHidePause()), hideTick);
}

}  // namespace

namespace vcl {

void setHintMenuItem(TControl* control, TMenuItem* item)
{
    if (item)
        state().items[control] = item;
    else
        state().items.erase(control);
}

TMenuItem* hintMenuItem(const TControl* control)
{
    const auto it = state().items.find(control);
    return it == state().items.end() ? nullptr : it->second;
}

AnsiString hintTextFor(const TControl* control)
{
    AnsiString text = GetShortHint(hintOf(control));
    const TMenuItem* item = hintMenuItem(control);
    // The shortcut is added to existing text only, so a control without a short hint shows no
    // window for its shortcut alone. The item is the control's own even when the text comes from a
    // parent.
    if (!text.IsEmpty() && item && Application->GetHintShortCuts() && item->GetShortCut() != scNone) {
        const AnsiString keys = ShortCutToText(item->GetShortCut());
        if (!keys.IsEmpty())
            text += " (" + keys + ")";
    }
    return text;
}

THintWindow* shownHintWindow()
{
    HintState& s = state();
    return s.window && s.window->IsHintShown() ? s.window : nullptr;
}

void hintMouseEnter(TControl* control)
{
    HintState& s = state();
    cancelHint();
    s.control = control;
    // Set before the checks below, so the long text reaches the application even when no window
    // will be shown.
    Application->SetHint(GetLongHint(hintOf(control)));
    if (!Application->GetShowHint() || !control->GetShowHint() || GetShortHint(hintOf(control)).IsEmpty())
        return;
    s.loop = &plat::EventLoop::current();
    s.showTimer = s.loop->startTimer(std::max(1, Application->GetHintPause()), showTick);
}

void hintMouseLeave(TControl* control)
{
    HintState& s = state();
    // If another control has already been entered, this late leave must not cancel that one's
    // hint.
    if (control != s.control)
        return;
    cancelHint();
    s.control = nullptr;
    // Passing straight on to another control sets that one's text next; only
    // leaving for no control clears it.
    if (!vcl::mouseControl())
        Application->SetHint(AnsiString());
}

void cancelHint()
{
    HintState& s = state();
    killTimers();
    if (s.window)
        s.window->HideHint();
}

void hintControlDestroyed(const TControl* control)
{
    HintState& s = state();
    s.items.erase(control);
    // The pointer is cleared before cancelHint can run, so HideHint is not called on a window
    // being destroyed; showTick makes a new one when needed.
    if (control == s.window) {
        killTimers();
        s.window = nullptr;
    }
    if (control == s.control) {
        cancelHint();
        s.control = nullptr;
    }
}

void hintMenuItemDestroyed(const TMenuItem* item)
{
    auto& items = state().items;
    // Several controls may be tied to one item, so the whole map is searched; erase returns the
    // next position because the erased iterator is no longer valid.
    for (auto it = items.begin(); it != items.end();)
        it = it->second == item ? items.erase(it) : std::next(it);
}

}  // namespace vcl
