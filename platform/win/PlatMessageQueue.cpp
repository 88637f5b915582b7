// Sending, posting and retrieving messages over the thread's event loop, and
// window timers.

#include "PlatMessageQueue.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "PlatClock.h"
#include "PlatWin_p.h"
#include "PlatWindowStation.h"

namespace plat::win {
namespace {

// Moves messages between threads and hands them to window procedures. A send within one thread
// calls the procedure directly; a send to another thread queues a SentCall there and blocks the
// sender until runSent marks it done. A posted message exists twice, as a record in the posted
// list and as a call in the event loop, and the taken flag lets only the first user have it.
// Posted, paint and window timer messages meet in deliverMessage, which stores them for a
// collecting GetMessageA or PeekMessageA or dispatches them. lockTree guards windows and posted
// records, sendMutex the sent calls; where both are held, lockTree comes first.
std::atomic<DWORD> g_nextThreadId{1};

// Never freed, so it can still be used by thread_local destructors that run at process end. The
// weak pointers keep no state alive, and callers hold lockTree.
std::map<DWORD, std::weak_ptr<ThreadState>>& threadMap()
{
    static auto* m = new std::map<DWORD, std::weak_ptr<ThreadState>>;
    return *m;
}

// Made after the thread's loop, so it ends before the loop does: from then
// on nothing is queued to that loop any more.
struct ThreadHolder {
    // Shared, because windows and queued calls also hold the state and may outlive this holder.
    std::shared_ptr<ThreadState> state;
    ThreadHolder()
    {
        EventLoop& loop = EventLoop::current();
        state = std::make_shared<ThreadState>();
        state->id = g_nextThreadId++;
        state->loop = &loop;
        auto lock = lockTree();
        threadMap()[state->id] = state;
    }
    ~ThreadHolder()
    {
        {
            auto lock = lockTree();
            // Cleared under the lock that postTo and queueSent hold while they test it, so neither
            // can queue a call after this point.
            state->loopAlive = false;
            threadMap().erase(state->id);
            // The state owns the paint source and the loop has only a raw pointer to it, so the
            // loop must let go first.
            if (state->loop)
                state->loop->setPaintSource(nullptr);
        }
        std::lock_guard<std::mutex> g(sendMutex());
        // Calls that never ran are marked done as well; without this their senders would stay in
        // waitForReply forever.
        for (auto& call : state->incoming) {
            call->taken = true;
            call->done = true;
            if (call->sender)
                call->sender->wake.notify_all();
        }
        state->incoming.clear();
    }
};

// The first use on a thread registers that thread; later uses return the same holder.
ThreadHolder& holder()
{
    thread_local ThreadHolder h;
    return h;
}

// A window filter admits the window and its children, and 0 admits every window. The range
// includes both ends, and 0 to 0 means no range: with lo 0x100 and hi 0x108, message 0x108 passes
// and 0x109 does not.
bool inFilter(const MSG& m, HWND hwnd, UINT lo, UINT hi)
{
    if (hwnd && m.hwnd != hwnd && !IsChild(hwnd, m.hwnd))
        return false;
    if (lo == 0 && hi == 0)
        return true;
    return m.message >= lo && m.message <= hi;
}

}  // namespace

void deliverMessage(ThreadState& t, const MSG& m)
{
    // There is a single slot, so whoever sets collecting must stop running loop work once it is
    // filled, or a second message would overwrite the first.
    if (t.collecting) {
        t.collected = m;
        t.haveCollected = true;
        return;
    }
    // Only the innermost modal loop's filter is asked, and a null or empty one lets everything
    // through. A message it answers with true is used up and not dispatched.
    if (!t.modalFilters.empty() && t.modalFilters.back() && *t.modalFilters.back() && (*t.modalFilters.back())(m))
        return;
    // Set before dispatching, so that GetMessageTime and GetMessagePos called in the handler
    // describe this very message.
    t.messageTime = LONG(m.time);
    t.messagePos = m.pt;
    DispatchMessageA(&m);
}

std::shared_ptr<ThreadState> threadById(DWORD id)
{
    // The weak pointer is turned into a shared one under the lock; the answer is null for an
    // unknown id or a state already gone.
    auto lock = lockTree();
    auto it = threadMap().find(id);
    return it == threadMap().end() ? nullptr : it->second.lock();
}

void noteQueued(ThreadState& t, DWORD kinds) { t.newQueueKinds |= kinds; }

namespace {

void deliver(ThreadState& t, const MSG& m) { deliverMessage(t, m); }

void runPosted(const std::shared_ptr<ThreadState>& ts, const std::shared_ptr<PostedRecord>& rec)
{
    ThreadState& t = *ts;
    {
        auto lock = lockTree();
        if (rec->taken)
            return;
        if (rec->quit) {
            // WM_QUIT waits behind whatever else is posted.
            bool others = std::any_of(t.posted.begin(), t.posted.end(),
                                      [&](const std::shared_ptr<PostedRecord>& r) { return r != rec && !r->taken; });
            if (others) {
                // With quit and then A posted, the quit call finds A untaken, moves its record
                // behind A and posts itself again. A's call runs next, and the second quit call
                // finds nothing else waiting.
                t.posted.erase(std::remove(t.posted.begin(), t.posted.end(), rec), t.posted.end());
                t.posted.push_back(rec);
                t.loop->post([ts, rec] { runPosted(ts, rec); });
                return;
            }
        }
        // Taken and removed before delivery, so a handler that peeks or runs a nested loop cannot
        // get the same message again.
        rec->taken = true;
        t.posted.erase(std::remove(t.posted.begin(), t.posted.end(), rec), t.posted.end());
    }
    // A collecting caller receives WM_QUIT like any other message through deliver; otherwise the
    // exit code goes to the loop itself.
    if (rec->quit && !t.collecting) {
        t.loop->postQuit(int(rec->msg.wParam));
        return;
    }
    deliver(t, rec->msg);
}

bool postTo(const std::shared_ptr<ThreadState>& ts, const MSG& m, bool quit)
{
    // One lock spans the test, the new record and the loop call, so the target thread cannot end
    // between them.
    auto lock = lockTree();
    if (!ts->loopAlive)
        return false;
    auto rec = std::make_shared<PostedRecord>();
    rec->msg = m;
    rec->quit = quit;
    ts->posted.push_back(rec);
    noteQueued(*ts, QS_POSTMESSAGE);
    ts->loop->post([ts, rec] { runPosted(ts, rec); });
    return true;
}

void runSent(const std::shared_ptr<SentCall>& call)
{
    ThreadState& t = currentThread();
    {
        std::lock_guard<std::mutex> g(sendMutex());
        // The same call can be reached from the target's loop and from serveIncoming; the second
        // arrival stops here.
        if (call->taken)
            return;
        call->taken = true;
        t.incoming.erase(std::remove(t.incoming.begin(), t.incoming.end(), call), t.incoming.end());
    }
    // A counter and not a flag, because a handler can wait in a send of its own and serve further
    // calls meanwhile.
    ++t.inSend;
    // Runs without sendMutex, since the handler may send messages itself. A call with its own run
    // function uses that in place of the window procedure.
    LRESULT r = call->run ? call->run() : callProc(call->hwnd, call->msg, call->wParam, call->lParam);
    --t.inSend;
    std::lock_guard<std::mutex> g(sendMutex());
    // The result is stored before done is set, under the mutex waitForReply holds when it reads
    // done, so a released sender sees the finished result.
    call->result = r;
    call->done = true;
    if (call->sender)
        call->sender->wake.notify_all();
}

MSG makeMsg(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    MSG m{};
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wParam;
    m.lParam = lParam;
    // Cut to 32 bits, so the time wraps after about 49.7 days; compare two times by their
    // difference.
    m.time = DWORD(plat::monotonicMilliseconds());
    return m;
}

// The window manager as the loop's paint source: the first window of the
// thread that needs painting, top-level windows in z-order, parents first.
class PaintSource : public EventLoop::PaintSource {
public:
    explicit PaintSource(ThreadState& t) : m_thread(t) {}

    bool paintPending() override
    {
        auto lock = lockTree();
        // Also true when only the desktop has something to compose, so that paintOne gets called
        // for that too.
        return next() != 0 || desktopComposePendingLocked();
    }
    // Windows paint first; once none is pending the desktop composes what
    // they drew.
    void paintOne() override
    {
        HWND h = 0;
        bool frame = false;
        {
            auto lock = lockTree();
            // Choosing the window and clearing its frame flag happen under one lock, and before
            // the handler runs, so a frame requested during WM_NCPAINT is kept. The update state
            // is not touched here: WM_PAINT is made again until something else clears it.
            h = next();
            Window* w = h ? find(h) : nullptr;
            frame = w && w->ncPaint;
            if (frame)
                w->ncPaint = false;
        }
        // A frame is drawn at once, as the window manager sends it, and
        // before the client's WM_PAINT of the same window.
        if (h && frame)
            callProc(h, WM_NCPAINT, 1, 0);
        else if (h)
            deliver(m_thread, makeMsg(h, WM_PAINT, 0, 0));
        else
            desktopComposeIdle();
    }

private:
    // Searches depth first with lockTree held. A hidden or iconic window rules out its whole
    // subtree, while a window of another thread is passed over but its children are still
    // searched.
    HWND firstIn(HWND h)
    {
        Window* w = find(h);
        if (!w || !(w->style & WS_VISIBLE) || w->iconic)
            return 0;
        if ((w->update || w->ncPaint) && w->thread.get() == &m_thread)
            return h;
        for (HWND c : w->children)
            if (HWND found = firstIn(c))
                return found;
        return 0;
    }
    HWND next()
    {
        for (HWND top : topLevels())
            if (HWND found = firstIn(top))
                return found;
        return 0;
    }
    ThreadState& m_thread;
};

using TimerKey = std::pair<HWND, UINT_PTR>;

// The map belongs to the calling thread whatever t is, so pass only the current thread's state.
std::map<TimerKey, TimerId>& timersOf(ThreadState& t)
{
    // Each thread's timers, by window and id (window 0: thread timers).
    thread_local std::map<TimerKey, TimerId> timers;
    (void)t;
    return timers;
}

}  // namespace

ThreadState& currentThread() { return *holder().state; }
std::shared_ptr<ThreadState> currentThreadPtr() { return holder().state; }
bool isCurrentThread(const Window& w) { return w.thread.get() == holder().state.get(); }

void paintSourceFor(ThreadState& t)
{
    // Made once, on first need; the state keeps ownership and the loop gets the bare pointer.
    if (!t.paintSource) {
        t.paintSource = std::make_unique<PaintSource>(t);
        t.loop->setPaintSource(t.paintSource.get());
    }
}

void serveIncoming(ThreadState& t)
{
    for (;;) {
        std::shared_ptr<SentCall> call;
        {
            std::lock_guard<std::mutex> g(sendMutex());
            if (t.incoming.empty())
                return;
            // The call is only looked at here; runSent removes it. The mutex must be released
            // first because runSent locks it again.
            call = t.incoming.front();
        }
        runSent(call);
    }
}

bool queueSent(const std::shared_ptr<ThreadState>& target, const std::shared_ptr<SentCall>& call)
{
    // Held to the end, so the target cannot end between the test and the queueing. On false
    // nothing was queued and the sender must not wait.
    auto lock = lockTree();
    if (!target->loopAlive)
        return false;
    {
        std::lock_guard<std::mutex> g(sendMutex());
        // The call goes into the list and into the loop: a target that is itself waiting for a
        // reply finds it in the list, one that is dispatching finds it in its loop.
        target->incoming.push_back(call);
        target->wake.notify_all();
    }
    target->loop->queue(plat::EventLoop::Kind::Sent, [call] { runSent(call); });
    return true;
}

void waitForReply(ThreadState& me, const SentCall& call)
{
    std::unique_lock<std::mutex> g(sendMutex());
    while (!call.done) {
        // If A sends to B and B's handler sends back to A, A finds that call here and runs it. B's
        // handler can then finish, which completes A's own call; without this both would wait
        // forever.
        if (!me.incoming.empty()) {
            g.unlock();
            serveIncoming(me);
            g.lock();
            continue;
        }
        // The wait is bounded and the conditions are tested again afterwards, so a missed or
        // spurious wake costs at most a short delay.
        me.wake.wait_for(g, std::chrono::milliseconds(50));
    }
}

void dropTimersLocked(Window& w)
{
    // Timers sit in a map of their own thread, so a call from another thread cannot reach them and
    // leaves them alone.
    if (!isCurrentThread(w))
        return;
    auto& timers = timersOf(currentThread());
    for (auto it = timers.begin(); it != timers.end();) {
        if (it->first.first == w.hwnd) {
            currentThread().loop->killTimer(it->second);
            it = timers.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace plat::win

using namespace plat::win;

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (foreignHandle(hwnd))
        return remoteSend(hwnd, msg, wParam, lParam);
    std::shared_ptr<ThreadState> target;
    {
        auto lock = lockTree();
        Window* w = find(hwnd);
        if (!w)
            return 0;
        if (isCurrentThread(*w)) {
            // The tree lock is released before the procedure runs, as handlers may take any time
            // and wait for other threads.
            lock.unlock();
            return callProc(hwnd, msg, wParam, lParam);
        }
        target = w->thread;
    }
    auto me = currentThreadPtr();
    auto call = std::make_shared<SentCall>();
    call->hwnd = hwnd;
    call->msg = msg;
    call->wParam = wParam;
    call->lParam = lParam;
    call->sender = me;
    // The target's loop may have ended since the lookup; the send then answers 0 without waiting.
    if (!queueSent(target, call))
        return 0;
    waitForReply(*me, *call);
    return call->result;
}

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (foreignHandle(hwnd))
        return remotePost(hwnd, msg, wParam, lParam);
    std::shared_ptr<ThreadState> target;
    // Without a window the message goes to the calling thread, and DispatchMessageA later drops it
    // unless it is a timer with a procedure.
    if (!hwnd) {
        target = currentThreadPtr();
    } else {
        auto lock = lockTree();
        Window* w = find(hwnd);
        if (!w)
            return FALSE;
        target = w->thread;
    }
    return postTo(target, makeMsg(hwnd, msg, wParam, lParam), false) ? TRUE : FALSE;
}

BOOL PostThreadMessageA(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam)
{
    std::shared_ptr<ThreadState> target;
    {
        auto lock = lockTree();
        auto it = threadMap().find(threadId);
        if (it == threadMap().end())
            return FALSE;
        target = it->second.lock();
    }
    if (!target)
        return FALSE;
    return postTo(target, makeMsg(0, msg, wParam, lParam), false) ? TRUE : FALSE;
}

DWORD GetCurrentThreadId() { return currentThread().id; }

// The quit flag, not the message number, makes the record wait behind other posted messages.
void PostQuitMessage(int exitCode) { postTo(currentThreadPtr(), makeMsg(0, WM_QUIT, WPARAM(exitCode), 0), true); }

namespace {

// Takes the oldest posted record the filter admits; the quit record only
// when no other is left.
bool takeFiltered(ThreadState& t, MSG* out, HWND hwnd, UINT lo, UINT hi, bool remove)
{
    // The sources are tried in a fixed order: posted messages, quit, input, paint.
    auto lock = lockTree();
    std::shared_ptr<PostedRecord> quit;
    for (auto& rec : t.posted) {
        if (rec->taken)
            continue;
        if (rec->quit) {
            if (!quit)
                quit = rec;
            continue;
        }
        if (!inFilter(rec->msg, hwnd, lo, hi))
            continue;
        *out = rec->msg;
        if (remove) {
            rec->taken = true;
            // Erasing can invalidate rec and the loop's iterator, so the function must return
            // right after it.
            t.posted.erase(std::find(t.posted.begin(), t.posted.end(), rec));
        }
        return true;
    }
    // Counts messages the filter refused as well, so quit waits for those too. Once it is handed
    // out, the filter does not apply to it.
    bool othersLeft = std::any_of(t.posted.begin(), t.posted.end(),
                                  [](const std::shared_ptr<PostedRecord>& r) { return !r->taken && !r->quit; });
    if (quit && !othersLeft) {
        *out = quit->msg;
        if (remove) {
            quit->taken = true;
            t.posted.erase(std::find(t.posted.begin(), t.posted.end(), quit));
        }
        return true;
    }
    lock.unlock();
    if (takeInput(t, out, hwnd, lo, hi, remove))
        return true;
    if ((lo == 0 && hi == 0) || (WM_PAINT >= lo && WM_PAINT <= hi)) {
        if (t.paintSource && t.paintSource->paintPending()) {
            // Which window: let the source pick, collecting its message.
            bool collecting = t.collecting;
            // This can run inside a handler while an outer call is collecting, so the outer call's
            // slot and flag are saved and put back.
            bool have = t.haveCollected;
            MSG saved = t.collected;
            t.collecting = true;
            t.haveCollected = false;
            t.paintSource->paintOne();
            // A WM_PAINT for a window outside the filter can be dropped here, because the window's
            // update state stays set and the message is made again.
            bool got = t.haveCollected && (!hwnd || t.collected.hwnd == hwnd || IsChild(hwnd, t.collected.hwnd));
            if (got)
                *out = t.collected;
            t.collecting = collecting;
            t.haveCollected = have;
            t.collected = saved;
            if (got)
                return true;
        }
    }
    return false;
}

// Runs loop work until one piece hands over a message; false when no work was ready.
bool collectOne(ThreadState& t, MSG* out)
{
    bool collecting = t.collecting;
    t.collecting = true;
    t.haveCollected = false;
    // Work that produces no message, such as a sent call or a frame, leaves the slot empty and the
    // loop goes on.
    while (!t.haveCollected && t.loop->dispatchOne()) {
    }
    bool have = t.haveCollected;
    t.haveCollected = false;
    t.collecting = collecting;
    if (have) {
        *out = t.collected;
        // Set here because deliverMessage returns before doing so while collecting.
        t.messageTime = LONG(out->time);
        t.messagePos = out->pt;
    }
    return have;
}

}  // namespace

BOOL GetMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    if (!msg)
        return -1;
    if (hwnd && !IsWindow(hwnd))
        return -1;
    ThreadState& t = currentThread();
    bool filtered = hwnd || filterMin || filterMax;
    for (;;) {
        // Sends from other threads come first, because their senders are blocked.
        serveIncoming(t);
        if (filtered) {
            if (takeFiltered(t, msg, hwnd, filterMin, filterMax, true))
                return msg->message == WM_QUIT ? FALSE : TRUE;
            t.loop->waitForWork(10);
            continue;
        }
        if (collectOne(t, msg))
            return msg->message == WM_QUIT ? FALSE : TRUE;
        t.loop->waitForWork(-1);
    }
}

BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    if (!msg)
        return FALSE;
    ThreadState& t = currentThread();
    serveIncoming(t);
    bool remove = (removeFlags & PM_REMOVE) != 0;
    // Peeking without removal, or with a filter, has to look through the records; collectOne would
    // take the next message whatever it is.
    if (!remove || hwnd || filterMin || filterMax) {
        if (!takeFiltered(t, msg, hwnd, filterMin, filterMax, remove))
            return FALSE;
        t.messageTime = LONG(msg->time);
        t.messagePos = msg->pt;
        return TRUE;
    }
    return collectOne(t, msg) ? TRUE : FALSE;
}

LRESULT DispatchMessageA(const MSG* msg)
{
    if (!msg)
        return 0;
    // A timer with a procedure goes straight to it, with no window lookup, which is how thread
    // timers with window 0 get through.
    if (msg->message == WM_TIMER && msg->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    if (!msg->hwnd)
        return 0;
    {
        auto lock = lockTree();
        Window* w = find(msg->hwnd);
        // The window may have been destroyed since the message was retrieved, and a procedure is
        // called only on its window's own thread.
        if (!w || !isCurrentThread(*w))
            return 0;
    }
    return callProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL InSendMessage() { return currentThread().inSend > 0; }

LONG GetMessageTime() { return currentThread().messageTime; }

DWORD GetMessagePos()
{
    const POINT p = currentThread().messagePos;
    // The casts to 16 bits keep a negative x out of the high half: x -5 and y 10 give 0x000AFFFB.
    return DWORD(uint16_t(int16_t(p.x))) | DWORD(uint16_t(int16_t(p.y))) << 16;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc)
{
    ThreadState& t = currentThread();
    if (hwnd) {
        auto lock = lockTree();
        Window* w = find(hwnd);
        if (!w || !isCurrentThread(*w))
            return 0;
    }
    auto& timers = timersOf(t);
    if (hwnd) {
        auto it = timers.find({hwnd, id});
        if (it != timers.end()) {
            // The old loop timer is stopped first, or both would tick for the same window and id.
            t.loop->killTimer(it->second);
            timers.erase(it);
        }
    }
    // Shared with the callback because a thread timer's id is known only once startTimer has
    // answered; the callback reads it at each tick.
    auto key = std::make_shared<TimerKey>(hwnd, id);
    ThreadState* tp = &t;
    // The interval is capped to fit an int: 0xFFFFFFFF becomes 2147483647 and not -1.
    plat::TimerId timer = t.loop->startTimer(int(std::min<UINT>(elapseMs, 0x7fffffff)), [tp, key, proc](plat::TimerId) {
        MSG m = makeMsg(key->first, WM_TIMER, key->second, LPARAM(reinterpret_cast<intptr_t>(proc)));
        if (!key->first) {
            // A thread timer goes to its procedure; there is no window to dispatch to.
            if (proc && !tp->collecting) {
                // While a caller is collecting, the tick is delivered as WM_TIMER instead, and
                // DispatchMessageA calls the procedure from lParam.
                proc(0, WM_TIMER, key->second, m.time);
                return;
            }
        }
        deliver(*tp, m);
    });
    if (!timer)
        return 0;
    if (!hwnd) {
        // The id passed in is ignored for a thread timer; the loop's own timer id takes its place
        // and is what KillTimer needs, with window 0.
        id = timer;
        key->second = id;
    }
    timers[{hwnd, id}] = timer;
    return hwnd ? id : UINT_PTR(timer);
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    ThreadState& t = currentThread();
    auto& timers = timersOf(t);
    auto it = timers.find({hwnd, id});
    if (it == timers.end())
        return FALSE;
    t.loop->killTimer(it->second);
    timers.erase(it);
    return TRUE;
}
