// The one input path: queuing, routing of mouse, wheel and key events,
// capture, leave tracking, key states, character translation and the queue
// status.

#include "PlatInput.h"

#include <algorithm>
#include <cstdlib>

#include "PlatFocus.h"
#include "PlatInput_p.h"
#include "PlatRegion.h"
#include "PlatSystem.h"

namespace plat::win {
namespace {

// Turns desktop events into window messages. postInput clamps an event, merges moves and queues it
// for the GUI thread; runInput or takeInput claims it later, and route finds the target and fills
// the MSG. Routing without commit is a preview, while commit also updates key states, activates
// windows and posts leaves. Hence two key tables: async follows events as they are queued, keys as
// they are taken. The shared InputState is guarded by the tree lock, which routing gives up around
// its sends because handlers may change the windows.
constexpr unsigned kTrackClient = 1;
// Bits of one mask per tracked window, which may wait for both kinds of leave at once.
constexpr unsigned kTrackNonClient = 2;
constexpr uint32_t kDoubleClickMs = 500;

// Packs two signed 16-bit halves: (-10, 20) becomes 0x0014FFF6, and paramX and paramY restore the
// signs.
LPARAM pointParam(LONG x, LONG y) { return LPARAM(uint32_t(uint16_t(x)) | uint32_t(uint16_t(y)) << 16); }
LONG paramX(LPARAM l) { return int16_t(uint16_t(uint32_t(l))); }
LONG paramY(LPARAM l) { return int16_t(uint16_t(uint32_t(l) >> 16)); }
WORD lowWord(uintptr_t v) { return WORD(v & 0xFFFF); }
WORD highWord(uintptr_t v) { return WORD((v >> 16) & 0xFFFF); }

// Bit 0x80 of an entry means down; bit 1 is the toggle that setKey flips.
bool isDown(const uint8_t* keys, UINT vk) { return (keys[vk & 0xFF] & 0x80) != 0; }

// Sets one key in a state table, with the side-neutral key of a modifier.
void setKey(uint8_t* keys, UINT vk, bool down)
{
    auto one = [&](UINT k) {
        k &= 0xFF;
        if (down) {
            // The toggle flips only when the key goes from up to down, so auto-repeat leaves it
            // alone.
            if (!(keys[k] & 0x80))
                keys[k] ^= 1;
            keys[k] |= 0x80;
        } else {
            keys[k] &= uint8_t(~0x80);
        }
    };
    one(vk);
    struct Pair {
        UINT left, right, neutral;
    };
    static const Pair pairs[] = {{VK_LSHIFT, VK_RSHIFT, VK_SHIFT},
                                 {VK_LCONTROL, VK_RCONTROL, VK_CONTROL},
                                 {VK_LMENU, VK_RMENU, VK_MENU}};
    for (const Pair& p : pairs)
        if (vk == p.left || vk == p.right) {
            // The neutral key goes up with the last side: with both Shift keys held, releasing the
            // left one keeps VK_SHIFT down. The side's own entry is already updated here.
            if (down || (!isDown(keys, p.left) && !isDown(keys, p.right)))
                one(p.neutral);
        }
}

// Button 1 is left, 2 middle and 3 right; other numbers count as left.
UINT buttonKey(int button) { return button == 3 ? VK_RBUTTON : button == 2 ? VK_MBUTTON : VK_LBUTTON; }

// The side-neutral key a key message carries.
UINT neutralKey(UINT vk)
{
    switch (vk) {
    case VK_LSHIFT: case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL: case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU: case VK_RMENU: return VK_MENU;
    default: return vk & 0xFF;
    }
}

void applyEvent(uint8_t* keys, const plat::InputEvent& e)
{
    using T = plat::InputEvent::Type;
    switch (e.type) {
    case T::ButtonDown: setKey(keys, buttonKey(e.button), true); break;
    case T::ButtonUp: setKey(keys, buttonKey(e.button), false); break;
    case T::KeyDown: setKey(keys, e.vk, true); break;
    case T::KeyUp: setKey(keys, e.vk, false); break;
    default: break;
    }
}

WPARAM mouseKeys(const uint8_t* keys)
{
    WPARAM f = 0;
    if (isDown(keys, VK_LBUTTON))
        f |= MK_LBUTTON;
    if (isDown(keys, VK_RBUTTON))
        f |= MK_RBUTTON;
    if (isDown(keys, VK_MBUTTON))
        f |= MK_MBUTTON;
    if (isDown(keys, VK_SHIFT))
        f |= MK_SHIFT;
    if (isDown(keys, VK_CONTROL))
        f |= MK_CONTROL;
    return f;
}

DWORD queueKind(const plat::InputEvent& e)
{
    using T = plat::InputEvent::Type;
    switch (e.type) {
    case T::Move: return QS_MOUSEMOVE;
    case T::KeyDown: case T::KeyUp: return QS_KEY;
    default: return QS_MOUSEBUTTON;
    }
}

POINT clampToClip(const InputState& s, POINT p)
{
    if (s.clipped) {
        // Right and bottom are exclusive: a clip from 100 to 200 turns 250 into 199. The inner max
        // lets an empty clip, 100 to 100, give 100 and not 99.
        p.x = std::min(std::max(p.x, s.clip.left), std::max(s.clip.left, s.clip.right - 1));
        p.y = std::min(std::max(p.y, s.clip.top), std::max(s.clip.top, s.clip.bottom - 1));
    }
    return p;
}

// Under the tree lock: whether a screen point lies in the window (its
// rectangle and window region).
bool containsLocked(const Window& w, POINT p)
{
    const POINT o = screenOrigin(w);
    const LONG x = p.x - o.x, y = p.y - o.y;
    if (x < 0 || y < 0 || x >= w.rect.right - w.rect.left || y >= w.rect.bottom - w.rect.top)
        return false;
    // The region is tested in coordinates relative to the window's corner, not the screen.
    return !w.region || PtInRegion(w.region, x, y);
}

bool inClientLocked(const Window& w, POINT p)
{
    const POINT o = clientScreenOrigin(w);
    return p.x >= o.x && p.y >= o.y && p.x < o.x + (w.client.right - w.client.left) &&
           p.y < o.y + (w.client.bottom - w.client.top);
}

// Goes down to the innermost window, taking the first child in list order that holds the point.
// Disabled and hidden children are passed over, so the point falls to a sibling or the parent; a
// point on the window's own frame stays with it.
HWND descendLocked(const Window& w, POINT p)
{
    if (!inClientLocked(w, p))
        return w.hwnd;
    for (HWND c : w.children) {
        const Window* child = find(c);
        if (!child || !(child->style & WS_VISIBLE) || (child->style & WS_DISABLED))
            continue;
        if (containsLocked(*child, p))
            return descendLocked(*child, p);
    }
    return w.hwnd;
}

HWND windowFromPointLocked(POINT p)
{
    for (HWND h : topLevels()) {
        const Window* w = find(h);
        // A disabled top-level window is not skipped: it still covers what lies beneath, and
        // routeMouse then drops the input.
        if (!w || !(w->style & WS_VISIBLE) || w->iconic || w->destroying)
            continue;
        if (containsLocked(*w, p))
            return descendLocked(*w, p);
    }
    return 0;
}

// Input reaches a window only when it and its ancestors are enabled.
bool inputEnabledLocked(const Window& w)
{
    for (const Window* cur = &w; cur; cur = cur->parent ? find(cur->parent) : nullptr)
        if (cur->style & WS_DISABLED)
            return false;
    return true;
}

// Posts the leaves of tracked windows the pointer is no longer in. With a
// routed target and its hit code those decide; otherwise (capture) the
// window under the point and its client rectangle do. The capture holder's
// leaves wait until the capture ends.
void postLeavesLocked(POINT p, HWND target, LRESULT hit, bool routed)
{
    InputState& s = inputState();
    // The window's own hit test can differ from its rectangles, for instance HTCAPTION inside the
    // client area. It is remembered so that a later TrackMouseEvent at the same point judges by
    // the same answer.
    if (routed) {
        s.haveRouted = true;
        s.routedPoint = p;
        s.routedTarget = target;
        s.routedHit = hit;
    } else if (s.haveRouted && s.routedPoint.x == p.x && s.routedPoint.y == p.y && !s.capture) {
        // The pointer has not moved since it was routed: the hit test then holds.
        target = s.routedTarget;
        hit = s.routedHit;
        routed = true;
    }
    // For a routed event that no window takes, target is 0 and the tracked windows get their
    // leaves.
    const HWND under = routed ? target : windowFromPointLocked(p);
    for (auto it = s.tracking.begin(); it != s.tracking.end();) {
        const HWND t = it->first;
        const Window* w = find(t);
        if (!w) {
            it = s.tracking.erase(it);
            continue;
        }
        if (t == s.capture) {
            ++it;
            continue;
        }
        const bool inside = under == t;
        const bool inClient = inside && (routed ? hit == HTCLIENT : inClientLocked(*w, p));
        const bool inNonClient = inside && !inClient;
        if ((it->second & kTrackClient) && !inClient) {
            // The request is used up before the post, so one TrackMouseEvent call gives at most
            // one leave.
            it->second &= ~kTrackClient;
            PostMessageA(t, WM_MOUSELEAVE, 0, 0);
        }
        if ((it->second & kTrackNonClient) && !inNonClient) {
            it->second &= ~kTrackNonClient;
            PostMessageA(t, WM_NCMOUSELEAVE, 0, 0);
        }
        it = it->second ? std::next(it) : s.tracking.erase(it);
    }
}

// Called after the capture changed hands, to deliver the leaves that were held back for its former
// holder.
void postLeavesAtCursor()
{
    int32_t x = 0, y = 0;
    plat::cursorPosition(x, y);
    auto lock = lockTree();
    postLeavesLocked(POINT{x, y}, 0, 0, false);
}

UINT buttonMessage(int button, bool down, bool dbl, bool nonClient)
{
    // Left, right and middle come in threes: down, up, double click.
    const UINT first = nonClient ? (button == 3 ? WM_NCRBUTTONDOWN : button == 2 ? WM_NCMBUTTONDOWN : WM_NCLBUTTONDOWN)
                                 : (button == 3 ? WM_RBUTTONDOWN : button == 2 ? WM_MBUTTONDOWN : WM_LBUTTONDOWN);
    // A right double click is WM_RBUTTONDOWN + 2, a release + 1.
    return first + (dbl ? 2 : down ? 0 : 1);
}

// Raises without activating, unlike BringWindowToTop, because routeMouse activates afterwards with
// WA_CLICKACTIVE. Topmost windows do not count as being in front of a normal one.
void raiseTopLevel(HWND top)
{
    bool first = false;
    {
        auto lock = lockTree();
        const Window* w = find(top);
        if (!w)
            return;
        for (HWND h : topLevels()) {
            const Window* o = find(h);
            if (o && (o->exStyle & WS_EX_TOPMOST) && !(w->exStyle & WS_EX_TOPMOST))
                continue;
            first = h == top;
            break;
        }
    }
    if (!first)
        SetWindowPos(top, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Answers false when the event yields no message. The target is looked up again after each send,
// as a handler may have destroyed it. A preview still sends WM_NCHITTEST, but it leaves the key
// table, click record and activation as they are.
bool routeMouse(const plat::InputEvent& e, bool commit, MSG& out)
{
    using T = plat::InputEvent::Type;
    InputState& s = inputState();
    const POINT p{e.x, e.y};
    const bool down = e.type == T::ButtonDown;
    HWND target = 0;
    bool captured = false;
    {
        auto lock = lockTree();
        // Done before the message is built, so the wParam of WM_LBUTTONDOWN includes MK_LBUTTON
        // and that of WM_LBUTTONUP does not. Dropped events count too, which keeps the table in
        // step.
        if (commit)
            applyEvent(s.keys, e);
        HWND button = 0;
        if (s.capture && find(s.capture)) {
            target = s.capture;
            // Capture passes by the task strip, the enabled check, the hit test, mouse activation
            // and WM_SETCURSOR; its messages are client ones even outside the window.
            captured = true;
        } else if (taskStripAtLocked(p, &button)) {
            // The strip is the desktop's: a press on a button restores and
            // activates its window, on the thread that owns it.
            if (commit) {
                postLeavesLocked(p, 0, HTNOWHERE, true);
                Window* bw = button ? find(button) : nullptr;
                if (down && e.button == 1 && bw && bw->thread && bw->thread->loopAlive)
                    bw->thread->loop->post([button] {
                        if (IsIconic(button))
                            ShowWindow(button, SW_RESTORE);
                        SetForegroundWindow(button);
                    });
            }
            return false;
        } else {
            target = windowFromPointLocked(p);
        }
        if (!target) {
            if (commit)
                postLeavesLocked(p, 0, HTNOWHERE, true);
            return false;
        }
    }
    {
        auto lock = lockTree();
        Window* w = find(target);
        // The event is swallowed; it does not go on to a window underneath.
        if (!captured && w && !inputEnabledLocked(*w)) {
            if (commit)
                postLeavesLocked(p, 0, HTNOWHERE, true);
            return false;
        }
    }
    LRESULT hit = HTCLIENT;
    if (!captured)
        hit = SendMessageA(target, WM_NCHITTEST, 0, pointParam(p.x, p.y));
    bool dbl = false;
    HWND top = 0;
    bool child = false;
    {
        auto lock = lockTree();
        Window* w = find(target);
        // The window may have gone while it handled WM_NCHITTEST.
        if (!w)
            return false;
        top = topLevelOf(*w, nullptr)->hwnd;
        child = w->parent != 0;
        if (down) {
            InputState::Click& c = s.lastClick;
            // A double click needs a class with CS_DBLCLKS and the same window, hit code and
            // button; a gap of 500 ms still counts, 501 does not.
            dbl = (w->cls->wc.style & CS_DBLCLKS) && c.valid && c.hwnd == target && c.hit == hit &&
                  c.button == e.button && e.time - c.time <= kDoubleClickMs &&
                  std::abs(e.x - c.x) <= kDoubleClickDistance && std::abs(e.y - c.y) <= kDoubleClickDistance;
            if (commit) {
                // A double click uses up the record, so quick presses at 0, 200 and 400 ms give
                // down, double click, down.
                if (dbl)
                    c.valid = false;
                else
                    c = InputState::Click{true, target, hit, e.button, e.time, e.x, e.y};
            }
        }
    }
    const bool nonClient = hit != HTCLIENT;
    const UINT message = e.type == T::Move ? (nonClient ? WM_NCMOUSEMOVE : WM_MOUSEMOVE)
                                           : buttonMessage(e.button, down, dbl, nonClient);
    bool eat = false;
    if (commit && !captured) {
        // A press in a child asks even when its top-level window is already active; one directly
        // in the active top-level window does not.
        if (down && (child || GetActiveWindow() != top)) {
            const LPARAM where = LPARAM(uint32_t(uint16_t(hit)) | message << 16);
            const LRESULT r = SendMessageA(target, WM_MOUSEACTIVATE, top, where);
            // Checked again because the handler may have activated or destroyed the window itself.
            if ((r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT) && GetActiveWindow() != top && IsWindow(top)) {
                raiseTopLevel(top);
                activate(top, WA_CLICKACTIVE);
            }
            // The window has been dealt with as it asked, but the press gives no message.
            eat = r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT;
        }
        if (IsWindow(target))
            SendMessageA(target, WM_SETCURSOR, target, LPARAM(uint32_t(uint16_t(hit)) | message << 16));
    }
    auto lock = lockTree();
    if (commit) {
        // A point routed earlier says nothing about a captured event, so the leaves go by the
        // window under the pointer.
        if (captured)
            s.haveRouted = false;
        // Comes before the test of eat, so a swallowed press still brings the leaves up to date.
        postLeavesLocked(p, target, hit, !captured);
    }
    Window* w = find(target);
    if (eat || !w)
        return false;
    out = MSG{};
    out.hwnd = target;
    out.message = message;
    out.time = e.time;
    out.pt = p;
    if (nonClient) {
        // Non-client messages carry the hit code and screen coordinates, client ones the held keys
        // and client coordinates.
        out.wParam = WPARAM(hit);
        out.lParam = pointParam(p.x, p.y);
    } else {
        const POINT o = clientScreenOrigin(*w);
        out.wParam = mouseKeys(s.keys);
        out.lParam = pointParam(p.x - o.x, p.y - o.y);
    }
    return true;
}

// Keys go to the focus window, or to the active window when there is no live focus. The result is
// 0 when that window or one of its ancestors is disabled.
HWND keyTargetLocked()
{
    InputState& s = inputState();
    HWND h = s.focus && find(s.focus) ? s.focus : s.active;
    const Window* w = find(h);
    return w && inputEnabledLocked(*w) ? h : 0;
}

bool routeWheel(const plat::InputEvent& e, bool commit, MSG& out)
{
    auto lock = lockTree();
    InputState& s = inputState();
    (void)commit;
    // The wheel follows the keyboard target, not the window under the pointer.
    const HWND target = keyTargetLocked();
    if (!target)
        return false;
    out = MSG{};
    out.hwnd = target;
    out.message = WM_MOUSEWHEEL;
    // The signed delta fills the high word: -120 with Ctrl held gives 0xFF880008.
    out.wParam = WPARAM(uint32_t(uint16_t(int16_t(e.wheelDelta))) << 16 | uint32_t(mouseKeys(s.keys)));
    out.lParam = pointParam(e.x, e.y);
    out.time = e.time;
    out.pt = POINT{e.x, e.y};
    return true;
}

// The character a key down types: the event's own, with Ctrl+letter as the
// control codes 1 to 26 and the editing keys as their control characters.
uint32_t typedCharacter(const plat::InputEvent& e, const uint8_t* keys)
{
    const UINT vk = e.vk & 0xFF;
    // Ctrl+C gives 'C' - 'A' + 1 = 3. With Alt held as well the event's own character counts,
    // which keeps letters typed with AltGr.
    if (isDown(keys, VK_CONTROL) && !isDown(keys, VK_MENU) && vk >= 'A' && vk <= 'Z')
        return vk - 'A' + 1;
    switch (vk) {
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    case VK_RETURN: return 13;
    case VK_ESCAPE: return 27;
    default: return e.codePoint;
    }
}

bool routeKey(ThreadState& t, const plat::InputEvent& e, bool commit, MSG& out)
{
    using T = plat::InputEvent::Type;
    InputState& s = inputState();
    const bool down = e.type == T::KeyDown;
    const UINT vk = neutralKey(e.vk);
    uint8_t keys[256];
    {
        auto lock = lockTree();
        if (commit)
            applyEvent(s.keys, e);
        std::copy(s.keys, s.keys + 256, keys);
        // A preview applies the event to its private copy, so it sees the keys as they will be
        // while the shared table stays unchanged.
        if (!commit)
            applyEvent(keys, e);
    }
    // In a preview this only tests for a match. The event then stays queued, and the committed
    // pass posts WM_HOTKEY. Called without the lock held here, since it may post.
    if (down && fireHotKey(vk, modifiersOf(keys), commit))
        return false;
    auto lock = lockTree();
    const HWND target = keyTargetLocked();
    if (!target)
        return false;
    // When Alt itself is released the table already shows it up, yet the message is still
    // WM_SYSKEYUP.
    const bool alt = isDown(keys, VK_MENU) || vk == VK_MENU;
    out = MSG{};
    out.hwnd = target;
    out.message = alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    out.wParam = vk;
    // Repeat count 1; bit 29 Alt held, bit 30 the key was down before, bit 31 released.
    uint32_t l = 1;
    if (alt)
        l |= 1u << 29;
    // A release implies the key was down: without Alt it gives 0xC0000001, a first press 1.
    if (!down || e.repeat)
        l |= 1u << 30;
    if (!down)
        l |= 1u << 31;
    out.lParam = LPARAM(int32_t(l));
    out.time = e.time;
    int32_t x = 0, y = 0;
    plat::cursorPosition(x, y);
    out.pt = POINT{x, y};
    if (commit) {
        // TranslateMessage compares against this copy, so it is kept only for a message really
        // taken, not for a preview.
        t.lastKey = out;
        t.lastKeyChar = down ? typedCharacter(e, keys) : 0;
    }
    return true;
}

bool route(ThreadState& t, const plat::InputEvent& e, bool commit, MSG& out)
{
    using T = plat::InputEvent::Type;
    switch (e.type) {
    case T::Move: case T::ButtonDown: case T::ButtonUp: return routeMouse(e, commit, out);
    case T::Wheel: return routeWheel(e, commit, out);
    case T::KeyDown: case T::KeyUp: return routeKey(t, e, commit, out);
    }
    return false;
}

// The event loop's way to an event. takeInput may have claimed the record before this call came
// up, and the taken flag keeps it from being delivered twice.
void runInput(const std::shared_ptr<ThreadState>& ts, const std::shared_ptr<InputRecord>& rec)
{
    {
        auto lock = lockTree();
        if (rec->taken)
            return;
        rec->taken = true;
        ts->input.erase(std::remove(ts->input.begin(), ts->input.end(), rec), ts->input.end());
    }
    MSG m{};
    if (route(*ts, rec->event, true, m))
        deliverMessage(*ts, m);
}

// Stays with the remembered thread while its loop lives. Otherwise the first top-level window with
// a living loop decides, and without one the calling thread.
std::shared_ptr<ThreadState> guiThreadLocked()
{
    InputState& s = inputState();
    auto t = s.gui.lock();
    if (t && t->loopAlive)
        return t;
    t.reset();
    for (HWND h : topLevels())
        if (Window* w = find(h))
            if (w->thread && w->thread->loopAlive) {
                t = w->thread;
                break;
            }
    if (!t)
        t = currentThreadPtr();
    s.gui = t;
    return t;
}

bool admits(const MSG& m, HWND hwnd, UINT lo, UINT hi)
{
    if (hwnd && m.hwnd != hwnd && !IsChild(hwnd, m.hwnd))
        return false;
    // 0 for both ends means no message filter; otherwise both limits belong to the range.
    return (lo == 0 && hi == 0) || (m.message >= lo && m.message <= hi);
}

DWORD queueKindsNow(ThreadState& t)
{
    t.loop->inputPending();
    DWORD now = 0;
    {
        auto lock = lockTree();
        for (const auto& rec : t.posted)
            if (!rec->taken)
                now |= QS_POSTMESSAGE;
        for (const auto& rec : t.input)
            if (!rec->taken)
                now |= queueKind(rec->event);
    }
    {
        // Sent messages have a mutex of their own, taken here only after the tree lock is
        // released.
        std::lock_guard<std::mutex> g(sendMutex());
        if (!t.incoming.empty())
            now |= QS_SENDMESSAGE;
    }
    if (t.paintSource && t.paintSource->paintPending())
        now |= QS_PAINT;
    if (t.loop->timerDue())
        now |= QS_TIMER;
    return now;
}

}  // namespace

InputState& inputState()
{
    static auto* s = new InputState;
    return *s;
}

UINT modifiersOf(const uint8_t* keys)
{
    UINT m = 0;
    if (isDown(keys, VK_MENU))
        m |= 0x0001;
    if (isDown(keys, VK_CONTROL))
        m |= 0x0002;
    if (isDown(keys, VK_SHIFT))
        m |= 0x0004;
    return m;
}

// Previews each event in order, skips those the filter rejects and leaves them queued. With remove
// it claims the first match and routes it again with commit; without it the preview is the answer.
bool takeInput(ThreadState& t, MSG* out, HWND hwnd, UINT lo, UINT hi, bool remove)
{
    std::vector<std::shared_ptr<InputRecord>> records;
    {
        auto lock = lockTree();
        // A copy of the list, because routing sends messages whose handlers may change the queue.
        records.assign(t.input.begin(), t.input.end());
    }
    for (const auto& rec : records) {
        if (rec->taken)
            continue;
        MSG m{};
        if (!route(t, rec->event, false, m) || !admits(m, hwnd, lo, hi))
            continue;
        if (!remove) {
            *out = m;
            return true;
        }
        {
            auto lock = lockTree();
            // The preview may have run handlers that took this record in a loop of their own.
            if (rec->taken)
                continue;
            rec->taken = true;
            t.input.erase(std::remove(t.input.begin(), t.input.end(), rec), t.input.end());
        }
        // The committed pass can still give no message, for example when a press is eaten; the
        // search then goes on with the next event.
        if (route(t, rec->event, true, m)) {
            *out = m;
            return true;
        }
    }
    return false;
}

// Runs under the caller's tree lock and sends no messages. It clears the handle from capture,
// focus, activation, tracking and hot keys, and drops a click or routed point that refers to it.
void forgetInputLocked(HWND hwnd)
{
    InputState& s = inputState();
    if (s.capture == hwnd)
        s.capture = 0;
    if (s.focus == hwnd)
        s.focus = 0;
    if (s.active == hwnd)
        s.active = 0;
    if (s.lastClick.hwnd == hwnd)
        s.lastClick.valid = false;
    s.tracking.erase(hwnd);
    if (s.routedTarget == hwnd)
        s.haveRouted = false;
    forgetHotKeysLocked(hwnd);
}

bool defInputProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    HWND parent = 0;
    {
        auto lock = lockTree();
        const Window* w = find(hwnd);
        // Only a WS_CHILD window hands messages upwards. The handle is read under the lock and
        // used after it, as the sends below must not hold it.
        if (w && (w->style & WS_CHILD))
            parent = w->parent;
    }
    switch (msg) {
    case WM_NCHITTEST: {
        auto lock = lockTree();
        const Window* w = find(hwnd);
        const POINT p{paramX(lParam), paramY(lParam)};
        // Inside the window but outside its client area counts as border.
        result = !w ? HTNOWHERE : inClientLocked(*w, p) ? HTCLIENT : containsLocked(*w, p) ? HTBORDER : HTNOWHERE;
        return true;
    }
    case WM_SETCURSOR: {
        // The parent goes first; a nonzero answer means the cursor is settled and the class cursor
        // is not used.
        if (parent && SendMessageA(parent, WM_SETCURSOR, wParam, lParam)) {
            result = TRUE;
            return true;
        }
        HCURSOR cursor = 0;
        {
            auto lock = lockTree();
            if (const Window* w = find(hwnd))
                cursor = w->cls->wc.hCursor;
        }
        result = FALSE;
        // The class cursor is for the client area only; for other hits the answer stays FALSE.
        if (cursor && LRESULT(int16_t(lowWord(uintptr_t(lParam)))) == HTCLIENT) {
            SetCursor(cursor);
            result = TRUE;
        }
        return true;
    }
    case WM_MOUSEACTIVATE:
        result = parent ? SendMessageA(parent, WM_MOUSEACTIVATE, wParam, lParam) : 0;
        // Nobody up the chain decided, so the click activates.
        if (!result)
            result = MA_ACTIVATE;
        return true;
    case WM_MOUSEWHEEL:
        result = parent ? SendMessageA(parent, WM_MOUSEWHEEL, wParam, lParam) : 0;
        return true;
    case WM_ACTIVATE:
        // The high word is the minimised flag from activateParam; a minimised window does not take
        // the focus.
        if (lowWord(wParam) != WA_INACTIVE && !highWord(wParam))
            SetFocus(hwnd);
        result = 0;
        return true;
    case WM_NCACTIVATE:
        result = TRUE;
        return true;
    default:
        return false;
    }
}

}  // namespace plat::win

using namespace plat::win;

void plat::postInput(const InputEvent& event)
{
    using T = InputEvent::Type;
    auto lock = lockTree();
    InputState& s = inputState();
    auto ts = guiThreadLocked();
    if (!ts || !ts->loopAlive)
        return;
    InputEvent e = event;
    if (e.type == T::Move || e.type == T::ButtonDown || e.type == T::ButtonUp) {
        // Clamped before it is stored, so the cursor and the later message agree on the point.
        const POINT p = clampToClip(s, POINT{e.x, e.y});
        e.x = p.x;
        e.y = p.y;
        plat::setCursorPosition(e.x, e.y);
    } else if (e.type == T::Wheel) {
        plat::cursorPosition(e.x, e.y);
    }
    // Updated on arrival, so GetAsyncKeyState knows of a press before its message has been taken.
    applyEvent(s.async, e);
    // A move replaces an untaken move at the end of the queue. Only the last entry is looked at,
    // so move, press, move stays three events and the press keeps its place. The replaced record
    // already has its loop entry, so none is added.
    if (e.type == T::Move && !ts->input.empty() && !ts->input.back()->taken &&
        ts->input.back()->event.type == T::Move) {
        ts->input.back()->event = e;
        return;
    }
    auto rec = std::make_shared<InputRecord>();
    rec->event = e;
    ts->input.push_back(rec);
    noteQueued(*ts, queueKind(e));
    // The shared pointers keep the thread state and the record alive until the loop runs this.
    ts->loop->queue(plat::EventLoop::Kind::Input, [ts, rec] { runInput(ts, rec); });
}

HWND SetCapture(HWND hwnd)
{
    HWND old = 0;
    {
        auto lock = lockTree();
        if (!find(hwnd))
            return 0;
        old = inputState().capture;
        inputState().capture = hwnd;
    }
    // Capturing again for the same window sends nothing.
    if (old && old != hwnd) {
        SendMessageA(old, WM_CAPTURECHANGED, 0, LPARAM(hwnd));
        postLeavesAtCursor();
    }
    return old;
}

BOOL ReleaseCapture()
{
    HWND old = 0;
    {
        auto lock = lockTree();
        old = inputState().capture;
        inputState().capture = 0;
    }
    if (old) {
        SendMessageA(old, WM_CAPTURECHANGED, 0, 0);
        postLeavesAtCursor();
    }
    return TRUE;
}

HWND GetCapture()
{
    auto lock = lockTree();
    return find(inputState().capture) ? inputState().capture : 0;
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* track)
{
    if (!track || track->cbSize < sizeof(TRACKMOUSEEVENT))
        return FALSE;
    auto lock = lockTree();
    InputState& s = inputState();
    if (track->dwFlags & TME_QUERY) {
        // An untracked window is answered with zero flags and no handle.
        TRACKMOUSEEVENT q{sizeof(TRACKMOUSEEVENT), 0, 0, 0};
        auto it = s.tracking.find(track->hwndTrack);
        if (it != s.tracking.end()) {
            q.hwndTrack = it->first;
            // When both kinds are tracked the answer names the client one.
            const bool nonClientOnly = (it->second & kTrackNonClient) && !(it->second & kTrackClient);
            q.dwFlags = TME_LEAVE | (nonClientOnly ? TME_NONCLIENT : 0);
        }
        *track = q;
        return TRUE;
    }
    const Window* w = find(track->hwndTrack);
    if (!w)
        return FALSE;
    if (!(track->dwFlags & TME_LEAVE))
        return TRUE;
    const unsigned bit = (track->dwFlags & TME_NONCLIENT) ? kTrackNonClient : kTrackClient;
    if (track->dwFlags & TME_CANCEL) {
        auto it = s.tracking.find(track->hwndTrack);
        // Only the named kind is cancelled; the entry goes when no bit is left. Mask 3 without the
        // client bit stays as 2.
        if (it != s.tracking.end() && !(it->second &= ~bit))
            s.tracking.erase(it);
        return TRUE;
    }
    s.tracking[track->hwndTrack] |= bit;
    // A pointer already outside the area gets its leave at once.
    int32_t x = 0, y = 0;
    plat::cursorPosition(x, y);
    postLeavesLocked(POINT{x, y}, 0, 0, false);
    return TRUE;
}

BOOL ClipCursor(const RECT* rect)
{
    auto lock = lockTree();
    InputState& s = inputState();
    s.clipped = rect != nullptr;
    if (rect) {
        // Sorting the edges gives clampToClip a left that is not beyond right: 200 to 100 becomes
        // 100 to 200.
        s.clip = RECT{std::min(rect->left, rect->right), std::min(rect->top, rect->bottom),
                      std::max(rect->left, rect->right), std::max(rect->top, rect->bottom)};
        int32_t x = 0, y = 0;
        plat::cursorPosition(x, y);
        // The pointer moves inside at once, without waiting for the next event.
        const POINT p = clampToClip(s, POINT{x, y});
        plat::setCursorPosition(p.x, p.y);
    }
    return TRUE;
}

BOOL GetClipCursor(RECT* rect)
{
    if (!rect)
        return FALSE;
    auto lock = lockTree();
    const InputState& s = inputState();
    if (s.clipped) {
        *rect = s.clip;
    } else {
        const SIZE screen = plat::screenSize();
        *rect = RECT{0, 0, screen.cx, screen.cy};
    }
    return TRUE;
}

UINT GetDoubleClickTime() { return kDoubleClickMs; }

BOOL GetCursorPos(POINT* point)
{
    if (!point)
        return FALSE;
    int32_t x = 0, y = 0;
    plat::cursorPosition(x, y);
    *point = POINT{x, y};
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    auto lock = lockTree();
    const POINT p = clampToClip(inputState(), POINT{x, y});
    plat::setCursorPosition(p.x, p.y);
    return TRUE;
}

HWND WindowFromPoint(POINT point)
{
    auto lock = lockTree();
    return windowFromPointLocked(point);
}

// Looks at direct children only and takes the first that holds the point. A point in the parent
// but in no child gives the parent, one outside gives 0.
HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags)
{
    auto lock = lockTree();
    const Window* w = find(parent);
    if (!w)
        return 0;
    const POINT o = clientScreenOrigin(*w);
    const POINT p{point.x + o.x, point.y + o.y};
    if (!containsLocked(*w, p))
        return 0;
    for (HWND c : w->children) {
        const Window* child = find(c);
        if (!child || ((flags & CWP_SKIPINVISIBLE) && !(child->style & WS_VISIBLE)) ||
            ((flags & CWP_SKIPDISABLED) && (child->style & WS_DISABLED)))
            continue;
        if (containsLocked(*child, p))
            return c;
    }
    return parent;
}

HWND ChildWindowFromPoint(HWND parent, POINT point) { return ChildWindowFromPointEx(parent, point, CWP_ALL); }

SHORT GetKeyState(int vk)
{
    auto lock = lockTree();
    const uint8_t k = inputState().keys[vk & 0xFF];
    // A key that is down and toggled reads 0x8001; as a SHORT a key that is down is negative.
    return SHORT(((k & 0x80) ? 0x8000 : 0) | (k & 1));
}

SHORT GetAsyncKeyState(int vk)
{
    auto lock = lockTree();
    return SHORT((inputState().async[vk & 0xFF] & 0x80) ? 0x8000 : 0);
}

BOOL TranslateMessage(const MSG* msg)
{
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    ThreadState& t = currentThread();
    const MSG& k = t.lastKey;
    // Each field has to match the last key taken, so an older or altered message types nothing.
    if (!t.lastKeyChar || k.hwnd != msg->hwnd || k.message != msg->message || k.wParam != msg->wParam ||
        k.lParam != msg->lParam || k.time != msg->time)
        return FALSE;
    const uint32_t c = t.lastKeyChar;
    // Cleared before the post, so a second call for the same message adds no second character.
    t.lastKeyChar = 0;
    PostMessageA(msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, WPARAM(c), msg->lParam);
    return TRUE;
}

DWORD GetQueueStatus(UINT flags)
{
    ThreadState& t = currentThread();
    const DWORD now = queueKindsNow(t);
    DWORD added = 0;
    {
        auto lock = lockTree();
        // Paint, timer and sent messages are added from the current state, so they count as new
        // while they last. The final mask drops kinds whose messages have been taken since they
        // were noted.
        added = (t.newQueueKinds | (now & (QS_PAINT | QS_TIMER | QS_SENDMESSAGE))) & now;
        // Forgets the new kinds outside flags as well, so a later call with other flags does not
        // report them as added.
        t.newQueueKinds = 0;
    }
    // The high word holds what is waiting now, the low word what came since the last call.
    return (now & flags) << 16 | (added & flags);
}

BOOL GetInputState()
{
    return (queueKindsNow(currentThread()) & (QS_KEY | QS_MOUSEBUTTON)) ? TRUE : FALSE;
}
