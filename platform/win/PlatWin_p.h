#pragma once
// Inside the window manager: the window table and tree, the threads that own
// windows and their message state. The tree lock guards the table and every
// window's fields; procedures are never called with it held.

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "PlatEventLoop.h"
#include "PlatInput.h"
#include "PlatMessageQueue.h"
#include "PlatPaint.h"

namespace plat::win {

struct ThreadState;

// A message sent from another thread, waiting to be run by its target's thread.
struct SentCall {
    HWND hwnd = 0;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT result = 0;
    bool taken = false;
    bool done = false;
    std::shared_ptr<ThreadState> sender;
    // Set for calls that another process makes: run instead of the procedure.
    std::function<LRESULT()> run;
};

// A posted message record beside its loop call.
struct PostedRecord {
    MSG msg{};
    bool taken = false;
    bool quit = false;
};

// An input event waiting in its thread's queue beside its loop call; routed
// when taken.
struct InputRecord {
    plat::InputEvent event;
    bool taken = false;
};

// The message state of one thread that owns windows or posts to itself.
struct ThreadState : std::enable_shared_from_this<ThreadState> {
    DWORD id = 0;
    EventLoop* loop = nullptr;
    bool loopAlive = true;
    std::condition_variable wake;  // a reply or a new sent call (under sendMutex)
    std::deque<std::shared_ptr<SentCall>> incoming;  // under sendMutex
    std::deque<std::shared_ptr<PostedRecord>> posted;  // under treeMutex
    int inSend = 0;
    LONG messageTime = 0;
    POINT messagePos{};
    // While GetMessage or PeekMessage collects, loop work hands its message
    // here instead of dispatching it.
    bool collecting = false;
    bool haveCollected = false;
    MSG collected{};
    std::unique_ptr<EventLoop::PaintSource> paintSource;
    std::deque<std::shared_ptr<InputRecord>> input;  // under treeMutex
    DWORD newQueueKinds = 0;  // QS_ flags queued since the last GetQueueStatus
    // The last key message taken, and the character TranslateMessage makes of it.
    MSG lastKey{};
    uint32_t lastKeyChar = 0;
    // The message filters of the modal loops running (PlatModal.h), inner
    // last; the innermost sees each message before it is dispatched.
    std::vector<std::function<bool(const MSG&)>*> modalFilters;
    int modalDepth = 0;
};

struct WindowClass {
    std::string name;
    WNDCLASSEXA wc{};
};

struct Window {
    HWND hwnd = 0;
    std::shared_ptr<WindowClass> cls;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    LONG_PTR id = 0;
    LONG_PTR userData = 0;
    std::vector<LONG_PTR> extra;  // the class's cbWndExtra bytes, zeroed
    HINSTANCE instance = 0;
    HWND parent = 0;  // 0: top-level
    HWND owner = 0;
    std::vector<HWND> children;  // topmost first
    RECT rect{};    // in the parent's client coordinates (screen for top-level)
    RECT client{};  // in window coordinates
    std::string text;
    bool iconic = false;
    bool zoomed = false;
    RECT restoreRect{};
    bool destroying = false;
    std::shared_ptr<ThreadState> thread;
    // Painting.
    HRGN update = 0;      // client coordinates, 0 when valid
    bool erase = false;
    bool ncPaint = false;  // the frame waits for WM_NCPAINT
    HRGN region = 0;      // window region, window coordinates
    HBITMAP surface = 0;  // top-level windows only
    std::map<UINT_PTR, TimerId> timers;
};

std::recursive_mutex& treeMutex();
std::mutex& sendMutex();
inline std::unique_lock<std::recursive_mutex> lockTree() { return std::unique_lock<std::recursive_mutex>(treeMutex()); }

// Under the tree lock.
Window* find(HWND hwnd);
std::vector<HWND>& topLevels();  // topmost first
std::vector<HWND>& siblingsOf(const Window& w);
// The window's top-left in screen coordinates, and of its client area.
POINT screenOrigin(const Window& w);
POINT clientScreenOrigin(const Window& w);
// The top-level window and where w's window rectangle lies on its surface.
Window* topLevelOf(Window& w, POINT* windowOffset);
bool visibleChain(const Window& w);

ThreadState& currentThread();
std::shared_ptr<ThreadState> currentThreadPtr();
bool isCurrentThread(const Window& w);

// Calls the window's procedure on the calling thread (which must own it).
LRESULT callProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Painting hooks of the window manager.
void paintSourceFor(ThreadState& t);
void ensureSurface(Window& w);
void freePaintState(Window& w);
// Adds (or removes) a region in client coordinates; children too unless the
// window clips them or noChildren. Under the tree lock.
void invalidateLocked(Window& w, HRGN clientRgn, bool erase, bool allChildren, bool noChildren);
void invalidateWholeLocked(Window& w, bool erase);
// The part of the parent's client area w covered, made invalid in the
// parent and in every other child of it there (frames included).
void exposeParentLocked(Window& w, const RECT& oldRectInParent);
// The siblings under w's rectangle painted again there (w changed its place
// among them).
void exposeSiblingsLocked(Window& w);
// w draws its frame (WM_NCPAINT) before its next WM_PAINT.
void invalidateFrameLocked(Window& w);
void dropTimersLocked(Window& w);
// Runs sent calls addressed to the calling thread (from waiting senders).
void serveIncoming(ThreadState& t);
// Queues a sent call to the target thread; false when its loop has ended.
bool queueSent(const std::shared_ptr<ThreadState>& target, const std::shared_ptr<SentCall>& call);
// Waits until call->done (set under sendMutex, with me->wake notified),
// serving what is sent to me meanwhile.
void waitForReply(ThreadState& me, const SentCall& call);
// Hands a message taken from loop work to the GetMessage or PeekMessage
// collecting it, or dispatches it.
void deliverMessage(ThreadState& t, const MSG& m);
std::shared_ptr<ThreadState> threadById(DWORD id);
void noteQueued(ThreadState& t, DWORD kinds);  // under the tree lock

// Input hooks of the window manager.
// The oldest input record whose message the filter admits, routed (taking
// it when remove); false when there is none.
bool takeInput(ThreadState& t, MSG* out, HWND hwnd, UINT lo, UINT hi, bool remove);
// Forgets a window that is being destroyed: capture, focus, activation,
// leave tracking and hot keys. Under the tree lock.
void forgetInputLocked(HWND hwnd);
void forgetHotKeysLocked(HWND hwnd);
// The input messages of DefWindowProc; false when msg is none of them.
bool defInputProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
// Activation (PlatFocus.cpp): makes top the active window; how is a WA_ kind.
void activate(HWND top, WORD how);
// Whether a key down with these modifiers is a hot key (PlatHotKey.cpp);
// with post its WM_HOTKEY is posted.
bool fireHotKey(UINT vk, UINT modifiers, bool post);

// Desktop hooks (PlatDesktop.cpp), under the tree lock unless named otherwise.
// Makes the loop of the thread that owns the windows look again.
void desktopWakeLocked();
// A window drew into its surface: its screen rectangle is composed again.
void desktopDrawnLocked(Window& w);
// Whether the desktop has something to compose or show.
bool desktopComposePendingLocked();
// A new DC over the whole desktop image; 0 when it cannot be made.
HDC desktopDCLocked();
// Composes and shows what is dirty (takes the lock itself).
void desktopComposeIdle();
// True when p lies on the task strip (no window gets it then); *button is
// the window of the button under p, 0 between buttons.
bool taskStripAtLocked(POINT p, HWND* button);
// A hot key was registered (grab) or unregistered: the display backend
// reserves it where it can.
void desktopHotKeyLocked(UINT vk, UINT modifiers, bool grab);

// Drags (PlatDrag.cpp): gives the base half's drag manager the windows, the
// capture and the modal loop; made when the first window is, once.
void installDragLayer();

}  // namespace plat::win
