// The window table and tree, classes, positions and the creation and
// SetWindowPos message sequences.

#include "PlatWindow.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include <strings.h>
#include <unistd.h>

#include "PlatDesktop.h"
#include "PlatFocus.h"
#include "PlatFrame.h"
#include "PlatSystem.h"
#include "PlatWin_p.h"
#include "PlatWindowStation.h"

namespace plat::win {
namespace {

// Handle values: the process slot in the bits above 20, a window index below
// (PlatWindowStation.h). Indexes count up and are never reused, so a stale
// handle finds nothing.
constexpr uint32_t kIndexMask = plat::kWindowIndexMask;

// The process's window state, guarded by the tree lock. Each Window sits behind a unique_ptr, so a
// pointer from find survives the adding of other windows but not the erasing of its own entry.
// That is why the code looks a window up again after calling procedures.
struct Tables {
    std::map<uint32_t, std::unique_ptr<Window>> windows;  // by index
    std::vector<HWND> topLevels;
    std::vector<std::shared_ptr<WindowClass>> classes;
    // Starts at 1, so no window gets index 0. CreateWindowExA fails once this passes kIndexMask
    // instead of wrapping, which would hand out old handles again.
    uint32_t nextIndex = 1;
};

Tables& tables()
{
    static Tables* t = new Tables;  // lives to the very end: threads may outlive main
    return *t;
}

HWND makeHandle(uint32_t index) { return plat::windowHandle(plat::ownProcessSlot(), index); }

// Names compare without regard to case, so "Button" and "BUTTON" are one class. Call under the
// tree lock.
std::shared_ptr<WindowClass> findClass(LPCSTR name)
{
    if (!name)
        return nullptr;
    for (auto& c : tables().classes)
        if (strcasecmp(c->name.c_str(), name) == 0)
            return c;
    return nullptr;
}

// The casts through uint16_t keep a negative low half from spilling into the high half: lo -1 and
// hi 2 give 0x0002FFFF.
LPARAM makeLParam(int lo, int hi) { return LPARAM(uint32_t(uint16_t(lo)) | uint32_t(uint16_t(hi)) << 16); }

// Topmost windows first, each owned window above its owner.
void normaliseTopLevels()
{
    auto& list = tables().topLevels;
    // A stable partition keeps the order within the topmost windows and within the rest, so a
    // window just put at the front lands at the top of its own group.
    std::stable_partition(list.begin(), list.end(), [](HWND h) {
        Window* w = find(h);
        return w && (w->exStyle & WS_EX_TOPMOST);
    });
    // A pass moves at most one window and then starts over, since the move shifts the positions.
    // The bound on passes ends the loop even when owners form a circle.
    for (std::size_t pass = 0; pass < list.size() + 1; ++pass) {
        bool moved = false;
        for (std::size_t i = 0; i < list.size() && !moved; ++i) {
            Window* w = find(list[i]);
            if (!w || !w->owner)
                continue;
            auto ownerPos = std::find(list.begin(), list.end(), w->owner);
            if (ownerPos != list.end() && std::size_t(ownerPos - list.begin()) < i) {
                HWND h = list[i];
                // ownerPos lies before i, so erasing at i leaves that iterator valid. With owner O
                // and owned window W, the list O, X, W becomes W, O, X.
                list.erase(list.begin() + long(i));
                list.insert(ownerPos, h);
                moved = true;
            }
        }
        if (!moved)
            break;
    }
}

void removeFromSiblings(Window& w)
{
    auto& sib = siblingsOf(w);
    sib.erase(std::remove(sib.begin(), sib.end(), w.hwnd), sib.end());
}

// w is taken out of the list first, so naming w itself as after, like naming a window that is not
// a sibling, puts it in front. For top-level windows normaliseTopLevels has the last word: a plain
// window placed at HWND_TOP ends up below the topmost ones.
void placeInZOrder(Window& w, HWND after)
{
    auto& sib = siblingsOf(w);
    removeFromSiblings(w);
    if (after == HWND_TOPMOST) {
        w.exStyle |= WS_EX_TOPMOST;
        sib.insert(sib.begin(), w.hwnd);
    } else if (after == HWND_NOTOPMOST) {
        w.exStyle &= ~WS_EX_TOPMOST;
        sib.insert(sib.begin(), w.hwnd);
    } else if (after == HWND_BOTTOM) {
        sib.push_back(w.hwnd);
    } else if (after == HWND_TOP) {
        sib.insert(sib.begin(), w.hwnd);
    } else {
        auto pos = std::find(sib.begin(), sib.end(), after);
        sib.insert(pos == sib.end() ? sib.begin() : pos + 1, w.hwnd);
    }
    if (!w.parent)
        normaliseTopLevels();
}

// The window and its descendants, parents first.
void subtree(HWND h, std::vector<HWND>& out)
{
    Window* w = find(h);
    if (!w)
        return;
    // DestroyWindow relies on this order: it walks the list forwards for WM_DESTROY and backwards
    // for WM_NCDESTROY and the removal.
    out.push_back(h);
    for (HWND c : w->children)
        subtree(c, out);
}

// False for an unknown handle and for another thread's window alike; *out is written only on
// success. Call under the tree lock.
bool ownWindow(HWND hwnd, Window** out = nullptr)
{
    Window* w = find(hwnd);
    if (!w || !isCurrentThread(*w))
        return false;
    if (out)
        *out = w;
    return true;
}

RECT offsetRect(RECT r, LONG dx, LONG dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

}  // namespace

// Recursive because functions here call one another with it held, as SetWindowLongPtrA calls
// GetWindowLongPtrA. It is not destroyed at exit, so threads that outlive main can still lock it.
std::recursive_mutex& treeMutex()
{
    static auto* m = new std::recursive_mutex;
    return *m;
}

// Not recursive: a thread that holds it must not take it again.
std::mutex& sendMutex()
{
    static auto* m = new std::mutex;
    return *m;
}

// A handle with another process's slot is turned away before the lookup, because its index could
// match a window of this process.
Window* find(HWND hwnd)
{
    const int slot = plat::currentProcessSlot();
    if (slot < 0 || plat::windowHandleSlot(hwnd) != slot)
        return nullptr;
    auto& map = tables().windows;
    auto it = map.find(hwnd & kIndexMask);
    return it == map.end() ? nullptr : it->second.get();
}

std::vector<HWND>& topLevels() { return tables().topLevels; }

// Falls back to the top-level list when there is no parent or it is gone. The result is the live
// list itself, so inserting or erasing through it changes the tree.
std::vector<HWND>& siblingsOf(const Window& w)
{
    if (w.parent)
        if (Window* p = find(w.parent))
            return p->children;
    return tables().topLevels;
}

// Climbs the tree through clientScreenOrigin, which calls back here for the parent. A child at
// (10, 20) in a top-level window at (100, 100) whose client area starts at (4, 24) lies at (114,
// 144).
POINT screenOrigin(const Window& w)
{
    POINT p{w.rect.left, w.rect.top};
    if (w.parent)
        if (Window* parent = find(w.parent)) {
            POINT o = clientScreenOrigin(*parent);
            p.x += o.x;
            p.y += o.y;
        }
    return p;
}

POINT clientScreenOrigin(const Window& w)
{
    POINT p = screenOrigin(w);
    return POINT{p.x + w.client.left, p.y + w.client.top};
}

// The top-level window's own position is left out of the offset, since its surface begins at its
// top-left corner. A child at (10, 20) in a top-level window whose client area starts at (4, 24)
// gets the offset (14, 44).
Window* topLevelOf(Window& w, POINT* windowOffset)
{
    Window* cur = &w;
    POINT off{0, 0};
    while (cur->parent) {
        Window* p = find(cur->parent);
        if (!p)
            break;
        off.x += cur->rect.left + p->client.left;
        off.y += cur->rect.top + p->client.top;
        cur = p;
    }
    if (windowOffset)
        *windowOffset = off;
    return cur;
}

// Stricter than IsWindowVisible: a minimised window in the chain also makes this false, and
// SetWindowPos then invalidates nothing in w.
bool visibleChain(const Window& w)
{
    const Window* cur = &w;
    while (cur) {
        if (!(cur->style & WS_VISIBLE) || cur->iconic)
            return false;
        cur = cur->parent ? find(cur->parent) : nullptr;
    }
    return true;
}

// Copies the procedure under the lock and calls it with the lock released, so callers must not
// hold the lock themselves. A window already gone answers 0, which looks like a real answer;
// callers that go on using the window find it again.
LRESULT callProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    WNDPROC proc = nullptr;
    {
        auto lock = lockTree();
        Window* w = find(hwnd);
        if (!w)
            return 0;
        proc = w->proc;
    }
    if (!proc)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    // A procedure may run a modal loop: its loop work is dispatched, not
    // collected for the GetMessage call that may be outside it.
    ThreadState& t = currentThread();
    bool collecting = t.collecting;
    t.collecting = false;
    LRESULT r = proc(hwnd, msg, wParam, lParam);
    t.collecting = collecting;
    return r;
}

}  // namespace plat::win

using namespace plat::win;

ATOM RegisterClassExA(const WNDCLASSEXA* wc)
{
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName)
        return 0;
    auto lock = lockTree();
    if (findClass(wc->lpszClassName))
        return 0;
    auto c = std::make_shared<WindowClass>();
    c->name = wc->lpszClassName;
    c->wc = *wc;
    // The caller's strings may not outlive the call, so the name is kept as a copy and the
    // pointers are cleared. GetClassInfoExA fills in its own caller's name pointer instead.
    c->wc.lpszClassName = nullptr;
    c->wc.lpszMenuName = nullptr;
    tables().classes.push_back(c);
    return ATOM(0xC000 + tables().classes.size());
}

BOOL UnregisterClassA(LPCSTR name, HINSTANCE)
{
    auto lock = lockTree();
    auto c = findClass(name);
    if (!c)
        return FALSE;
    // A class cannot go while a window of it is in the table, and a window being destroyed stays
    // there until DestroyWindow erases its entry.
    for (auto& entry : tables().windows)
        if (entry.second->cls == c)
            return FALSE;
    auto& list = tables().classes;
    list.erase(std::remove(list.begin(), list.end(), c), list.end());
    return TRUE;
}

BOOL GetClassInfoExA(HINSTANCE, LPCSTR name, WNDCLASSEXA* wc)
{
    auto lock = lockTree();
    auto c = findClass(name);
    if (!c || !wc)
        return FALSE;
    *wc = c->wc;
    wc->lpszClassName = name;
    return TRUE;
}

// Enters the window in the table first, so that its handle works inside the creation messages,
// then sends WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE and WM_MOVE, and shows it last. A
// handler can destroy the window on the way, so it is looked up again between the steps and 0 is
// returned if it is gone.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param)
{
    installDragLayer();
    if (!parent || !(style & WS_CHILD))
        plat::startDesktop();
    HWND hwnd = 0;
    RECT windowRect{};
    {
        auto lock = lockTree();
        auto cls = findClass(className);
        if (!cls)
            return 0;
        // find knows this process's windows only, so a parent handle from another process makes
        // the creation fail.
        Window* parentWindow = parent ? find(parent) : nullptr;
        if (parent && !parentWindow)
            return 0;
        if ((style & WS_CHILD) && !parentWindow)
            return 0;
        // A default x sets y too, whatever y was given; a default width likewise sets the height.
        if (x == CW_USEDEFAULT) {
            x = 0;
            y = 0;
        }
        if (width == CW_USEDEFAULT) {
            width = 640;
            height = 480;
        }
        width = std::max(width, 0);
        height = std::max(height, 0);
        if (tables().nextIndex > kIndexMask)
            return 0;
        auto w = std::make_unique<Window>();
        uint32_t index = tables().nextIndex++;
        hwnd = makeHandle(index);
        w->hwnd = hwnd;
        w->cls = cls;
        // Rounded up to whole LONG_PTRs: with 8-byte slots, 12 bytes give (12 + 7) / 8 = 2.
        if (cls->wc.cbWndExtra > 0)
            w->extra.assign((std::size_t(cls->wc.cbWndExtra) + sizeof(LONG_PTR) - 1) / sizeof(LONG_PTR), 0);
        w->proc = cls->wc.lpfnWndProc;
        // WS_VISIBLE stays off until the ShowWindow call at the end, so the window does not show
        // during its creation messages unless a handler shows it. The CREATESTRUCTA still carries
        // the style as asked for.
        w->style = style & ~DWORD(WS_VISIBLE);
        w->exStyle = exStyle;
        w->instance = instance;
        w->id = (style & WS_CHILD) ? LONG_PTR(menu) : 0;
        if (style & WS_CHILD) {
            w->parent = parent;
        } else if (parentWindow) {
            // The owner is a top-level window even when the caller names a control inside it.
            w->owner = topLevelOf(*parentWindow, nullptr)->hwnd;
        }
        w->rect = RECT{x, y, x + width, y + height};
        w->client = RECT{0, 0, width, height};
        w->thread = currentThreadPtr();
        windowRect = w->rect;
        Window* raw = w.get();
        tables().windows[index] = std::move(w);
        siblingsOf(*raw).insert(siblingsOf(*raw).begin(), hwnd);
        if (!raw->parent) {
            normaliseTopLevels();
            ensureSurface(*raw);
        }
        paintSourceFor(*raw->thread);
    }

    CREATESTRUCTA cs{param, instance, menu, parent, height, width, y, x, LONG(style), windowName, className, exStyle};
    // FALSE here or -1 from WM_CREATE refuses the window. It is already in the table by then, so
    // DestroyWindow has to take it out, with the usual destroy messages.
    if (!callProc(hwnd, WM_NCCREATE, 0, LPARAM(&cs))) {
        DestroyWindow(hwnd);
        return 0;
    }
    RECT calc = windowRect;
    callProc(hwnd, WM_NCCALCSIZE, FALSE, LPARAM(&calc));
    {
        auto lock = lockTree();
        Window* w = find(hwnd);
        if (!w)
            return 0;
        // The answer comes in the coordinates of windowRect, while client is kept relative to the
        // window: a window at (100, 100) answered with (104, 124, 496, 396) gets the client (4,
        // 24, 396, 296).
        w->client = offsetRect(calc, -windowRect.left, -windowRect.top);
    }
    if (callProc(hwnd, WM_CREATE, 0, LPARAM(&cs)) == -1) {
        DestroyWindow(hwnd);
        return 0;
    }
    RECT client{};
    POINT origin{};
    {
        auto lock = lockTree();
        Window* w = find(hwnd);
        if (!w)
            return 0;
        client = w->client;
        origin = POINT{w->rect.left + client.left, w->rect.top + client.top};
    }
    callProc(hwnd, WM_SIZE, SIZE_RESTORED, makeLParam(client.right - client.left, client.bottom - client.top));
    callProc(hwnd, WM_MOVE, 0, makeLParam(origin.x, origin.y));
    if (!IsWindow(hwnd))
        return 0;
    // WS_MAXIMIZE wins over WS_MINIMIZE, and either one shows the window even without WS_VISIBLE.
    if (style & WS_MAXIMIZE)
        ShowWindow(hwnd, SW_MAXIMIZE);
    else if (style & WS_MINIMIZE)
        ShowWindow(hwnd, SW_MINIMIZE);
    else if (style & WS_VISIBLE)
        ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}

// Owned windows go first, each with its own sequence. Then the window and its descendants get
// WM_DESTROY from the top down and WM_NCDESTROY from the bottom up. The entries are erased last,
// so that the handles still work in those handlers. A window of another thread is refused.
BOOL DestroyWindow(HWND hwnd)
{
    Window* w = nullptr;
    std::vector<HWND> owned;
    {
        auto lock = lockTree();
        if (!ownWindow(hwnd, &w) || w->destroying)
            return FALSE;
        // The owned windows are collected under the lock but destroyed after its release, because
        // their handlers run then and can change the table.
        for (auto& entry : tables().windows)
            if (entry.second->owner == hwnd && !entry.second->destroying)
                owned.push_back(entry.second->hwnd);
    }
    for (HWND o : owned)
        DestroyWindow(o);

    std::vector<HWND> tree;
    {
        auto lock = lockTree();
        w = find(hwnd);
        if (!w || w->destroying)
            return FALSE;
        subtree(hwnd, tree);
        // Marked before a message goes out: a handler that calls DestroyWindow on one of these
        // gets FALSE, not a second round.
        for (HWND h : tree)
            find(h)->destroying = true;
        // Only a child needs this. A top-level window has a surface of its own, so it leaves no
        // gap in another window's pixels.
        if (w->parent && (w->style & WS_VISIBLE))
            exposeParentLocked(*w, w->rect);
    }
    for (HWND h : tree)
        callProc(h, WM_DESTROY, 0, 0);
    for (auto it = tree.rbegin(); it != tree.rend(); ++it)
        callProc(*it, WM_NCDESTROY, 0, 0);

    auto lock = lockTree();
    // Backwards, so that a child leaves while its parent is still in the table and siblingsOf
    // finds the right list.
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        Window* d = find(*it);
        if (!d)
            continue;
        dropTimersLocked(*d);
        forgetInputLocked(*it);
        freePaintState(*d);
        removeFromSiblings(*d);
        tables().windows.erase(*it & kIndexMask);
    }
    return TRUE;
}

BOOL IsWindow(HWND hwnd)
{
    if (foreignHandle(hwnd))
        return remoteIsWindow(hwnd);
    auto lock = lockTree();
    return find(hwnd) != nullptr;
}

HWND GetParent(HWND hwnd)
{
    auto lock = lockTree();
    Window* w = find(hwnd);
    if (!w)
        return 0;
    return (w->style & WS_CHILD) ? w->parent : w->owner;
}

// Returns the old parent, so 0 means either a failure or a window that was top-level. The
// rectangle is not converted: the same numbers count from the new parent's client area afterwards.
// The window goes on top of its new siblings.
HWND SetParent(HWND hwnd, HWND parent)
{
    auto lock = lockTree();
    Window* w = find(hwnd);
    Window* p = parent ? find(parent) : nullptr;
    if (!w || (parent && !p) || hwnd == parent)
        return 0;
    for (Window* a = p; a; a = a->parent ? find(a->parent) : nullptr)
        if (a == w)
            return 0;  // a window cannot move under its own descendant
    HWND old = w->parent;
    bool visible = (w->style & WS_VISIBLE) != 0;
    // Has to come before the unlinking, while w->parent still names the window that was covered.
    if (visible && w->parent)
        exposeParentLocked(*w, w->rect);
    removeFromSiblings(*w);
    w->parent = parent;
    if (parent) {
        w->style = (w->style & ~WS_POPUP) | WS_CHILD;
        // A child draws into its top-level window's surface, so it gives up the painting state it
        // had of its own.
        freePaintState(*w);
        w->update = 0;
    } else {
        w->style &= ~WS_CHILD;
    }
    siblingsOf(*w).insert(siblingsOf(*w).begin(), hwnd);
    if (!parent) {
        normaliseTopLevels();
        ensureSurface(*w);
    }
    if (visible)
        invalidateWholeLocked(*w, true);
    return old;
}

HWND GetWindow(HWND hwnd, UINT cmd)
{
    auto lock = lockTree();
    Window* w = find(hwnd);
    if (!w)
        return 0;
    auto& sib = siblingsOf(*w);
    auto pos = std::find(sib.begin(), sib.end(), hwnd);
    switch (cmd) {
    case GW_HWNDFIRST:
        return sib.empty() ? 0 : sib.front();
    case GW_HWNDLAST:
        return sib.empty() ? 0 : sib.back();
    // The list runs from the top down, so next is the window below and previous the one above. At
    // the ends the answer is 0; it does not wrap.
    case GW_HWNDNEXT:
        return (pos == sib.end() || pos + 1 == sib.end()) ? 0 : *(pos + 1);
    case GW_HWNDPREV:
        return (pos == sib.end() || pos == sib.begin()) ? 0 : *(pos - 1);
    case GW_OWNER:
        return w->owner;
    case GW_CHILD:
        return w->children.empty() ? 0 : w->children.front();
    default:
        return 0;
    }
}

HWND GetTopWindow(HWND hwnd)
{
    auto lock = lockTree();
    if (!hwnd)
        return tables().topLevels.empty() ? 0 : tables().topLevels.front();
    Window* w = find(hwnd);
    return (w && !w->children.empty()) ? w->children.front() : 0;
}

// The desktop has no entry in the window table. MapWindowPoints reads the same 0 as screen
// coordinates.
HWND GetDesktopWindow() { return 0; }

// Counts descendants at any depth, but not the window itself. The climb stops at a window without
// WS_CHILD, so an owned window is not a child of its owner.
BOOL IsChild(HWND parent, HWND hwnd)
{
    auto lock = lockTree();
    Window* w = find(hwnd);
    while (w && (w->style & WS_CHILD) && w->parent) {
        if (w->parent == parent)
            return TRUE;
        w = find(w->parent);
    }
    return FALSE;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId)
{
    if (foreignHandle(hwnd))
        return remoteThreadProcessId(hwnd, processId);
    auto lock = lockTree();
    Window* w = find(hwnd);
    if (!w)
        return 0;
    if (processId)
        *processId = DWORD(getpid());
    return w->thread->id;
}

namespace {

// The extra bytes are read and written in whole aligned LONG_PTRs only.
LONG_PTR* extraSlot(Window& w, int index)
{
    if (index < 0 || index % int(sizeof(LONG_PTR)) != 0)
        return nullptr;
    // With 8-byte slots index 8 is the second one and index 4 is refused above. An index past the
    // extra bytes gives null below.
    const std::size_t at = std::size_t(index) / sizeof(LONG_PTR);
    return at < w.extra.size() ? &w.extra[at] : nullptr;
}

}  // namespace

// The named indexes are tried first, and whatever is left goes to the extra bytes. A 0 can be a
// stored value as well as a failure.
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index)
{
    auto lock = lockTree();
    Window* w = find(hwnd);
    if (!w)
        return 0;
    switch (index) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_USERDATA:
        return w->userData;
    case GWL_STYLE:
        return LONG_PTR(LONG(w->style));
    case GWL_EXSTYLE:
        return LONG_PTR(LONG(w->exStyle));
    case GWLP_ID:
        return w->id;
    case GWLP_HINSTANCE:
        return LONG_PTR(w->instance);
    case GWLP_HWNDPARENT:
        return LONG_PTR(w->parent ? w->parent : w->owner);
    default:
        if (LONG_PTR* slot = extraSlot(*w, index))
            return *slot;
        return 0;
    }
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value)
{
    auto lock = lockTree();
    Window* w = find(hwnd);
    if (!w)
        return 0;
    LONG_PTR old = GetWindowLongPtrA(hwnd, index);
    switch (index) {
    case GWLP_WNDPROC:
        // Takes effect with the next callProc, which reads the pointer afresh. The old procedure
        // returned is what a subclass hands to CallWindowProcA.
        w->proc = reinterpret_cast<WNDPROC>(value);
        break;
    case GWLP_USERDATA:
        w->userData = value;
        break;
    case GWL_STYLE:
        // Visibility changes go through ShowWindow; the bit stays as it is.
        w->style = (DWORD(value) & ~WS_VISIBLE) | (w->style & WS_VISIBLE);
        break;
    case GWL_EXSTYLE:
        w->exStyle = DWORD(value);
        break;
    case GWLP_ID:
        w->id = value;
        break;
    case GWLP_HINSTANCE:
        w->instance = HINSTANCE(value);
        break;
    case GWLP_HWNDPARENT:
        // A child is left as it is; SetParent moves it. For a top-level window an unknown handle
        // clears the owner, and the list is sorted again so that the window sits above its new
        // owner.
        if (!w->parent) {
            Window* o = value ? find(HWND(value)) : nullptr;
            w->owner = o ? o->hwnd : 0;
            normaliseTopLevels();
        }
        break;
    default:
        if (LONG_PTR* slot = extraSlot(*w, index)) {
            *slot = value;
            break;
        }
        return 0;
    }
    return old;
}

// Where LONG is narrower than a pointer, this cuts off procedure and data addresses, which need
// the Ptr forms.
LONG GetWindowLongA(HWND hwnd, int index) { return LONG(GetWindowLongPtrA(hwnd, index)); }
LONG SetWindowLongA(HWND hwnd, int index, LONG value) { return LONG(SetWindowLongPtrA(hwnd, index, value)); }

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!proc)
        return 0;
    return proc(hwnd, msg, wParam, lParam);
}

// Goes through WM_SETTEXT, so the window's procedure decides what becomes of the text;
// DefWindowProcA stores it in the Window.
BOOL SetWindowTextA(HWND hwnd, LPCSTR text)
{
    if (!IsWindow(hwnd))
        return FALSE;
    return SendMessageA(hwnd, WM_SETTEXT, 0, LPARAM(text ? text : "")) ? TRUE : FALSE;
}

int GetWindowTextA(HWND hwnd, char* buffer, int size)
{
    if (!buffer || size <= 0 || !IsWindow(hwnd))
        return 0;
    buffer[0] = 0;
    return int(SendMessageA(hwnd, WM_GETTEXT, WPARAM(size), LPARAM(buffer)));
}

int GetWindowTextLengthA(HWND hwnd) { return int(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

BOOL GetWindowRect(HWND hwnd, RECT* rect)
{
    auto lock = lockTree();
    Window* w = find(hwnd);
    if (!w || !rect)
        return FALSE;
    POINT o = screenOrigin(*w);
    *rect = RECT{o.x, o.y, o.x + w->rect.right - w->rect.left, o.y + w->rect.bottom - w->rect.top};
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect)
{
    auto lock = lockTree();
    Window* w = find(hwnd);
    if (!w || !rect)
        return FALSE;
    *rect = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point)
{
    auto lock = lockTree();
    Window* w = find(hwnd);
    if (!w || !point)
        return FALSE;
    POINT o = clientScreenOrigin(*w);
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point)
{
    auto lock = lockTree();
    Window* w = find(hwnd);
    if (!w || !point)
        return FALSE;
    POINT o = clientScreenOrigin(*w);
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
}

// A from or to of 0 stands for the screen. With client origins (100, 50) and (30, 20) the points
// shift by (70, 30), returned as 0x001E0046. An unknown window gives 0, but so do equal origins.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count)
{
    auto lock = lockTree();
    POINT a{0, 0};
    POINT b{0, 0};
    if (from) {
        Window* w = find(from);
        if (!w)
            return 0;
        a = clientScreenOrigin(*w);
    }
    if (to) {
        Window* w = find(to);
        if (!w)
            return 0;
        b = clientScreenOrigin(*w);
    }
    LONG dx = a.x - b.x;
    LONG dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return int(uint32_t(uint16_t(dx)) | uint32_t(uint16_t(dy)) << 16);
}

// Flags DefWindowProc reads from WM_WINDOWPOSCHANGED: what did not change.
constexpr UINT kNoClientSize = 0x0800;
constexpr UINT kNoClientMove = 0x1000;

// Works in stages: the handler may adjust the request, WM_NCCALCSIZE gives the client area, the
// result is stored and invalidated under the lock, and WM_WINDOWPOSCHANGED and the frame follow.
// Procedures run between the locked parts, so the window is looked up again after them. A window
// of another thread is refused.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags)
{
    RECT oldRect{};
    RECT oldClient{};
    {
        auto lock = lockTree();
        Window* w = nullptr;
        if (!ownWindow(hwnd, &w))
            return FALSE;
        oldRect = w->rect;
        oldClient = w->client;
    }
    WINDOWPOS wp{hwnd, insertAfter, x, y, width, height, flags};
    if (flags & SWP_NOMOVE) {
        wp.x = oldRect.left;
        wp.y = oldRect.top;
    }
    if (flags & SWP_NOSIZE) {
        wp.cx = oldRect.right - oldRect.left;
        wp.cy = oldRect.bottom - oldRect.top;
    }
    // The handler may rewrite wp, so from here on the code reads wp.flags and not flags.
    if (!(flags & SWP_NOSENDCHANGING))
        callProc(hwnd, WM_WINDOWPOSCHANGING, 0, LPARAM(&wp));
    wp.hwnd = hwnd;
    wp.cx = std::max(wp.cx, 0);
    wp.cy = std::max(wp.cy, 0);
    RECT newRect{wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy};
    bool resized = (newRect.right - newRect.left != oldRect.right - oldRect.left) ||
                   (newRect.bottom - newRect.top != oldRect.bottom - oldRect.top);
    bool moved = newRect.left != oldRect.left || newRect.top != oldRect.top;
    RECT newClient = offsetRect(oldClient, 0, 0);
    if (resized || (wp.flags & SWP_FRAMECHANGED)) {
        // Going in, rgrc holds the new window, the old window and the old client area, in parent
        // coordinates. Coming back, rgrc[0] is the new client area, which is then made relative to
        // the window.
        NCCALCSIZE_PARAMS params{};
        params.rgrc[0] = newRect;
        params.rgrc[1] = oldRect;
        params.rgrc[2] = offsetRect(oldClient, oldRect.left, oldRect.top);
        params.lppos = &wp;
        callProc(hwnd, WM_NCCALCSIZE, TRUE, LPARAM(&params));
        newClient = offsetRect(params.rgrc[0], -newRect.left, -newRect.top);
    } else {
        newClient = oldClient;
    }

    bool shown = false;
    {
        auto lock = lockTree();
        Window* w = find(hwnd);
        if (!w)
            return FALSE;
        bool wasVisible = (w->style & WS_VISIBLE) != 0;
        // wasVisible is the window's own bit; wasShowing takes in its ancestors and minimising. A
        // child with the bit set in a hidden parent is visible but not showing.
        bool wasShowing = visibleChain(*w);
        w->rect = newRect;
        w->client = newClient;
        if (!(wp.flags & SWP_NOZORDER))
            placeInZOrder(*w, wp.hwndInsertAfter);
        if (wp.flags & SWP_SHOWWINDOW)
            w->style |= WS_VISIBLE;
        if (wp.flags & SWP_HIDEWINDOW)
            w->style &= ~WS_VISIBLE;
        shown = !wasVisible && (w->style & WS_VISIBLE);
        if (!w->parent && resized)
            ensureSurface(*w);
        bool showing = visibleChain(*w);
        bool redraw = !(wp.flags & SWP_NOREDRAW);
        // oldRect is passed because w->rect already holds the new place. Top-level windows are
        // left out, since they cover nothing in another window's surface.
        if (w->parent && wasShowing && (!showing || moved || resized) && redraw)
            exposeParentLocked(*w, oldRect);
        else if (w->parent && showing && redraw && !(wp.flags & SWP_NOZORDER))
            exposeSiblingsLocked(*w);
        if (showing && redraw) {
            // A top-level window that only moves keeps its pixels, as its surface goes with it. A
            // moved child has left its pixels at the old place in the shared surface and must draw
            // all of itself again.
            bool whole = shown || (wp.flags & SWP_FRAMECHANGED) || (w->parent && moved) ||
                         !(wp.flags & SWP_NOZORDER);
            // A child draws into its top-level window's surface, so its
            // frame does not move with it either.
            if (w->parent && (moved || !(wp.flags & SWP_NOZORDER)))
                invalidateFrameLocked(*w);
            // Classes with these styles ask for a full redraw when the client width or height
            // changes, a shrinking one included.
            UINT cs = w->cls->wc.style;
            LONG ow = oldClient.right - oldClient.left, oh = oldClient.bottom - oldClient.top;
            LONG nw = newClient.right - newClient.left, nh = newClient.bottom - newClient.top;
            if (((cs & CS_HREDRAW) && ow != nw) || ((cs & CS_VREDRAW) && oh != nh))
                whole = true;
            if (whole) {
                invalidateWholeLocked(*w, true);
            } else if (nw > ow || nh > oh) {
                // Only the area gained needs drawing. From 300 by 200 to 400 by 250 that is a
                // strip 100 wide on the right and one 50 high at the bottom.
                HRGN grown = CreateRectRgn(0, 0, nw, nh);
                HRGN kept = CreateRectRgn(0, 0, ow, oh);
                CombineRgn(grown, grown, kept, RGN_DIFF);
                invalidateLocked(*w, grown, true, false, false);
                DeleteObject(grown);
                DeleteObject(kept);
            }
        }
        wp.x = newRect.left;
        wp.y = newRect.top;
        wp.cx = newRect.right - newRect.left;
        wp.cy = newRect.bottom - newRect.top;
        // These flags tell DefWindowProcA to leave out WM_SIZE or WM_MOVE. The move test takes the
        // client area's corner, not the window's: if the window goes 4 to the left and its left
        // border grows by 4, the client area has not moved.
        if (newClient.right - newClient.left == oldClient.right - oldClient.left &&
            newClient.bottom - newClient.top == oldClient.bottom - oldClient.top)
            wp.flags |= kNoClientSize;
        if (newRect.left + newClient.left == oldRect.left + oldClient.left &&
            newRect.top + newClient.top == oldRect.top + oldClient.top)
            wp.flags |= kNoClientMove;
    }
    // WM_MOVE and WM_SIZE come from DefWindowProcA's handling of this message, so a procedure that
    // does not pass it on gets neither from here.
    callProc(hwnd, WM_WINDOWPOSCHANGED, 0, LPARAM(&wp));
    if ((wp.flags & SWP_FRAMECHANGED) || resized || shown) {
        bool showing = false;
        {
            auto lock = lockTree();
            Window* w = find(hwnd);
            showing = w && visibleChain(*w);
        }
        if (showing) {
            {
                auto lock = lockTree();
                // Cleared before WM_NCPAINT is sent, so that the frame is not drawn a second time
                // for the same change, while a request made during the handler stays.
                if (Window* w = find(hwnd))
                    w->ncPaint = false;
            }
            callProc(hwnd, WM_NCPAINT, 1, 0);
        }
    }
    return TRUE;
}

// With repaint FALSE nothing is invalidated, the old place in the parent included, and the
// redrawing is left to the caller.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    return SetWindowPos(hwnd, 0, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

namespace {

// The area a maximised window takes: the desktop's work area, the screen
// less its task strip; a top-level window without caption bits (a
// full-screen view) takes the whole screen, as the desktop gives such windows.
RECT maximisedArea(DWORD style)
{
    // One caption bit is enough to get the work area; WS_CAPTION is made of two, the border bit
    // among them.
    if ((style & (WS_CAPTION | WS_CHILD)) == 0)
        return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    const plat::ScreenMetrics m = plat::screenMetrics();
    return RECT{m.workLeft, m.workTop, m.workRight, m.workBottom};
}

void sendSize(HWND hwnd, WPARAM kind)
{
    RECT r{};
    GetClientRect(hwnd, &r);
    callProc(hwnd, WM_SIZE, kind, LPARAM(uint32_t(uint16_t(r.right)) | uint32_t(uint16_t(r.bottom)) << 16));
}

}  // namespace

// Returns whether the window was visible before, not whether the call worked. The state is copied
// once at the start, so the cases below decide by what held before their own messages went out.
BOOL ShowWindow(HWND hwnd, int cmd)
{
    if (foreignHandle(hwnd))
        return remoteShowWindow(hwnd, cmd);
    bool wasVisible = false;
    bool iconic = false;
    bool zoomed = false;
    DWORD style = 0;
    RECT restore{};
    {
        auto lock = lockTree();
        Window* w = nullptr;
        if (!ownWindow(hwnd, &w))
            return FALSE;
        style = w->style;
        wasVisible = (w->style & WS_VISIBLE) != 0;
        iconic = w->iconic;
        zoomed = w->zoomed;
        restore = w->restoreRect;
    }
    constexpr UINT keep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
    // The visible bit is left to SetWindowPos, so that uncovering, invalidating and the frame are
    // dealt with in one place. The flags in keep make it ignore the zeros for position and size.
    auto show = [&]() {
        if (!wasVisible) {
            callProc(hwnd, WM_SHOWWINDOW, TRUE, 0);
            SetWindowPos(hwnd, 0, 0, 0, 0, 0, keep | SWP_SHOWWINDOW);
        }
    };
    switch (cmd) {
    case SW_HIDE:
        if (wasVisible) {
            callProc(hwnd, WM_SHOWWINDOW, FALSE, 0);
            SetWindowPos(hwnd, 0, 0, 0, 0, 0, keep | SWP_HIDEWINDOW);
        }
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        // Shown first, then marked iconic, so a minimised window has WS_VISIBLE while visibleChain
        // answers false. Its rectangle is not touched, so coming back needs no move.
        show();
        if (!iconic) {
            {
                auto lock = lockTree();
                if (Window* w = find(hwnd)) {
                    w->iconic = true;
                    w->style |= WS_MINIMIZE;
                }
            }
            sendSize(hwnd, SIZE_MINIMIZED);
            // A minimised window gives up the activation; a press on its
            // task-strip button brings it back.
            if (GetActiveWindow() == hwnd)
                activate(0, WA_INACTIVE);
        }
        break;
    case SW_MAXIMIZE:
        // If the window was maximised before it was minimised, zoomed is still true, so after this
        // it is not placed again and restoreRect keeps the normal rectangle.
        if (iconic)
            ShowWindow(hwnd, SW_RESTORE);
        show();
        if (!zoomed) {
            RECT wa = maximisedArea(style);
            {
                auto lock = lockTree();
                if (Window* w = find(hwnd)) {
                    // Both have to be set before SetWindowPos: restoreRect while rect is still the
                    // normal one, and zoomed because DefWindowProcA asks IsZoomed to choose the
                    // kind of the WM_SIZE that follows.
                    w->restoreRect = w->rect;
                    w->zoomed = true;
                    w->style |= WS_MAXIMIZE;
                }
            }
            SetWindowPos(hwnd, 0, wa.left, wa.top, wa.right - wa.left, wa.bottom - wa.top,
                         SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        }
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
        show();
        // Only the minimising is undone here: a window that was maximised comes back maximised,
        // and a second SW_RESTORE takes it to restoreRect.
        if (iconic) {
            {
                auto lock = lockTree();
                if (Window* w = find(hwnd)) {
                    w->iconic = false;
                    w->style &= ~WS_MINIMIZE;
                    // The window keeps its place and SetWindowPos is not needed for that, so the
                    // repainting is asked for here.
                    invalidateWholeLocked(*w, true);
                    invalidateFrameLocked(*w);
                }
            }
            sendSize(hwnd, zoomed ? SIZE_MAXIMIZED : SIZE_RESTORED);
        } else if (zoomed) {
            {
                auto lock = lockTree();
                if (Window* w = find(hwnd)) {
                    // Cleared before the move, so that the WM_SIZE it causes says SIZE_RESTORED.
                    w->zoomed = false;
                    w->style &= ~WS_MAXIMIZE;
                }
            }
            SetWindowPos(hwnd, 0, restore.left, restore.top, restore.right - restore.left,
                         restore.bottom - restore.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        }
        break;
    default:
        // Other commands, SW_SHOW among them, show a hidden window but leave it minimised or
        // maximised.
        show();
        break;
    }
    return wasVisible ? TRUE : FALSE;
}

// Looks at the visible bits alone, so a minimised window still counts as visible here.
BOOL IsWindowVisible(HWND hwnd)
{
    auto lock = lockTree();
    Window* w = find(hwnd);
    if (!w)
        return FALSE;
    for (Window* cur = w; cur; cur = cur->parent ? find(cur->parent) : nullptr)
        if (!(cur->style & WS_VISIBLE))
            return FALSE;
    return TRUE;
}

BOOL IsIconic(HWND hwnd)
{
    auto lock = lockTree();
    Window* w = find(hwnd);
    return w && w->iconic;
}

BOOL IsZoomed(HWND hwnd)
{
    auto lock = lockTree();
    Window* w = find(hwnd);
    return w && w->zoomed;
}

int GetClassNameA(HWND hwnd, char* buffer, int size)
{
    auto lock = lockTree();
    Window* w = find(hwnd);
    if (!w || !buffer || size <= 0)
        return 0;
    // size includes the terminator: with size 4 the name "Button" comes back as "But" and 3 is
    // returned.
    std::size_t n = std::min<std::size_t>(w->cls->name.size(), std::size_t(size - 1));
    std::memcpy(buffer, w->cls->name.data(), n);
    buffer[n] = 0;
    return int(n);
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    bool wasDisabled = false;
    {
        auto lock = lockTree();
        Window* w = find(hwnd);
        if (!w)
            return FALSE;
        wasDisabled = (w->style & WS_DISABLED) != 0;
        // The window is in the wanted state already, so no WM_ENABLE is sent.
        if (wasDisabled == !enable)
            return wasDisabled;
        if (enable)
            w->style &= ~WS_DISABLED;
        else
            w->style |= WS_DISABLED;
    }
    SendMessageA(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    auto lock = lockTree();
    Window* w = find(hwnd);
    return w && !(w->style & WS_DISABLED);
}

// The frame code sees the message first, then the cases here, then defInputProc; what none of them
// takes is answered with 0. callProc comes here directly for a window without a procedure.
LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    LRESULT frame = 0;
    if (plat::win::defFrameProc(hwnd, msg, wParam, lParam, frame))
        return frame;
    switch (msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        auto lock = lockTree();
        Window* w = find(hwnd);
        if (!w)
            return FALSE;
        // The name is stored here, so a procedure that does not pass WM_NCCREATE on leaves the
        // text empty.
        if (cs && cs->lpszName)
            w->text = cs->lpszName;
        return TRUE;
    }
    case WM_SETTEXT: {
        auto lock = lockTree();
        Window* w = find(hwnd);
        if (!w)
            return FALSE;
        w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        return TRUE;
    }
    case WM_GETTEXT: {
        auto lock = lockTree();
        Window* w = find(hwnd);
        char* buffer = reinterpret_cast<char*>(lParam);
        if (!w || !buffer || wParam == 0)
            return 0;
        // wParam includes the terminator: "hello" with 4 gives "hel" and returns 3. A wParam of 0
        // is turned away above because wParam - 1 would wrap to a huge count.
        std::size_t n = std::min<std::size_t>(w->text.size(), wParam - 1);
        std::memcpy(buffer, w->text.data(), n);
        buffer[n] = 0;
        return LRESULT(n);
    }
    case WM_GETTEXTLENGTH: {
        auto lock = lockTree();
        Window* w = find(hwnd);
        return w ? LRESULT(w->text.size()) : 0;
    }
    case WM_PAINT: {
        // Even a window that draws nothing has to begin and end painting: that clears the update
        // region, and without it the loop would go on making WM_PAINT.
        PAINTSTRUCT ps{};
        if (BeginPaint(hwnd, &ps))
            EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        HBRUSH brush = 0;
        {
            auto lock = lockTree();
            Window* w = find(hwnd);
            if (!w)
                return 0;
            brush = w->cls->wc.hbrBackground;
        }
        // The 0 says that nothing was erased; PAINTSTRUCT's fErase then leaves the erasing to the
        // painter.
        if (!brush)
            return 0;
        // A small value is a system colour index plus one, not a brush handle: 6 means colour 5.
        // The offset leaves 0 free to mean no brush.
        if (brush <= 31)
            brush = GetSysColorBrush(int(brush) - 1);
        RECT box{};
        HDC hdc = HDC(wParam);
        GetClipBox(hdc, &box);
        FillRect(hdc, &box, brush);
        return 1;
    }
    case WM_WINDOWPOSCHANGED: {
        auto* wp = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (!wp)
            return 0;
        // WM_MOVE goes out before WM_SIZE. It carries the client area's corner, in 16-bit halves,
        // so a coordinate of -5 travels as 0xFFFB and the receiver must read it as signed.
        if (!(wp->flags & kNoClientMove)) {
            POINT origin{};
            {
                auto lock = lockTree();
                Window* w = find(hwnd);
                if (!w)
                    return 0;
                origin = POINT{w->rect.left + w->client.left, w->rect.top + w->client.top};
            }
            callProc(hwnd, WM_MOVE, 0, LPARAM(uint32_t(uint16_t(origin.x)) | uint32_t(uint16_t(origin.y)) << 16));
        }
        if (!(wp->flags & kNoClientSize))
            sendSize(hwnd, IsZoomed(hwnd) ? SIZE_MAXIMIZED : SIZE_RESTORED);
        return 0;
    }
    case WM_SYSCOMMAND:
        // Dropping the low four bits makes 0xF063 still count as SC_CLOSE.
        switch (wParam & 0xFFF0) {
        case SC_MINIMIZE:
            ShowWindow(hwnd, SW_MINIMIZE);
            break;
        case SC_MAXIMIZE:
            ShowWindow(hwnd, SW_MAXIMIZE);
            break;
        case SC_RESTORE:
            ShowWindow(hwnd, SW_RESTORE);
            break;
        case SC_CLOSE:
            // Sent as WM_CLOSE and not destroyed here, so that the window's procedure can refuse.
            SendMessageA(hwnd, WM_CLOSE, 0, 0);
            break;
        default:
            break;
        }
        return 0;
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    default: {
        LRESULT result = 0;
        return defInputProc(hwnd, msg, wParam, lParam, result) ? result : 0;
    }
    }
}

// Counts table entries, so children are included, and windows being destroyed until their entries
// are erased.
std::size_t plat::windowCount()
{
    auto lock = lockTree();
    return tables().windows.size();
}
