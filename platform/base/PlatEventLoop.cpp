/*
 * Gathers queued calls, descriptor readiness, paint and timer ticks, and runs them one at a time
 * on the owning thread. Other threads append a task under the mutex and then write to the eventfd,
 * which ends a poll in progress. The poll turns readiness into tasks: a source's fetch runs at
 * once, any other handler is posted. The loops alternate between dispatching one piece and, when
 * there was none, waiting for more. The queues and the quit request are guarded by the mutex;
 * timers and watches have no lock and belong to the owning thread alone.
 */
#include "PlatEventLoop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <stdexcept>

#include "PlatProcess.h"

namespace plat {

namespace {

using Clock = std::chrono::steady_clock;

// Shared by every thread's loop, so that an id names one timer in the process.
std::atomic<TimerId> g_nextTimerId{1};

// Milliseconds from now until t, rounded up so that a wait never ends early
// and spins; 0 when t has passed.
int msUntil(Clock::time_point t)
{
    auto left = std::chrono::ceil<std::chrono::milliseconds>(t - Clock::now()).count();
    // poll() takes its time-out as an int, so a longer wait is cut to the largest one; the loops
    // then compute the rest anew.
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, 0x7fffffff));
}

// Restores the depth on every way out of a loop, an exception from a dispatched call included.
class DepthGuard {
public:
    explicit DepthGuard(int& depth) : m_depth(depth) { ++m_depth; }
    ~DepthGuard() { --m_depth; }

private:
    int& m_depth;
};

}  // namespace

struct EventLoop::Timer {
    TimerId id;
    Clock::duration interval;
    // When the next tick is owed. A pending tick is nothing more than this time having passed; it
    // is not stored in a queue.
    Clock::time_point due;
    TimerProc proc;
};

struct EventLoop::Watch {
    // Queued readiness calls hold this id and not a pointer, as the watch may be gone by the time
    // they run.
    WatchId id;
    int fd;
    bool source;   // fetch at once rather than post a call
    bool pending;  // a readiness call is queued and has not run
    Task handler;
};

EventLoop& EventLoop::current()
{
    thread_local EventLoop loop;
    return loop;
}

EventLoop::EventLoop()
{
    // Non-blocking, so that neither wake() nor the read in collect() can stall a thread;
    // close-on-exec, so that programs started from here do not inherit it.
    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wakeFd < 0)
        throw std::runtime_error("event loop: eventfd failed");
}

EventLoop::~EventLoop()
{
    close(m_wakeFd);
}

void EventLoop::queue(Kind kind, Task task)
{
    {
        // The task goes in before the wake. If the loop found its queues empty just before, the
        // eventfd is readable by the time it polls, or becomes so during the poll, and the wait
        // ends.
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_queues[static_cast<int>(kind)].push_back(std::move(task));
    }
    wake();
}

void EventLoop::wake()
{
    const uint64_t one = 1;
    // A full counter still wakes the loop, so a failed write loses nothing.
    if (write(m_wakeFd, &one, sizeof one) < 0) {
    }
}

// Queued calls are not dropped, but run() and runWhile() test the request before each step and so
// leave them waiting. A second request replaces the code of the first.
void EventLoop::postQuit(int code)
{
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_quit = true;
        m_quitCode = code;
    }
    wake();
}

bool EventLoop::quitRequested() const
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return m_quit;
}

bool EventLoop::takeQuit(int* code)
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    if (!m_quit)
        return false;
    m_quit = false;
    if (code)
        *code = m_quitCode;
    return true;
}

TimerId EventLoop::startTimer(int intervalMs, TimerProc proc)
{
    if (intervalMs < 0 || !proc)
        return 0;
    auto interval = std::chrono::milliseconds(std::max(intervalMs, 1));
    TimerId id = g_nextTimerId.fetch_add(1);
    // The first tick comes one full interval from now.
    m_timers.push_back(std::make_unique<Timer>(Timer{id, interval, Clock::now() + interval, std::move(proc)}));
    return id;
}

// Erasing the timer also drops a due tick, since that exists only as its due time. A tick handler
// may kill its own timer, because dispatchTimer() runs a copy of the handler.
bool EventLoop::killTimer(TimerId id)
{
    auto it = std::find_if(m_timers.begin(), m_timers.end(), [id](const auto& t) { return t->id == id; });
    if (it == m_timers.end())
        return false;
    m_timers.erase(it);
    return true;
}

WatchId EventLoop::addWatch(int fd, bool source, Task handler)
{
    m_watches.push_back(std::make_unique<Watch>(Watch{m_nextWatchId, fd, source, false, std::move(handler)}));
    return m_nextWatchId++;
}

WatchId EventLoop::watch(int fd, Task onReadable)
{
    return addWatch(fd, false, std::move(onReadable));
}

WatchId EventLoop::watchSource(int fd, Task fetch)
{
    return addWatch(fd, true, std::move(fetch));
}

void EventLoop::unwatch(WatchId id)
{
    auto it = std::find_if(m_watches.begin(), m_watches.end(), [id](const auto& w) { return w->id == id; });
    if (it != m_watches.end())
        m_watches.erase(it);
}

EventLoop::Watch* EventLoop::findWatch(WatchId id) const
{
    for (const auto& w : m_watches)
        if (w->id == id)
            return w.get();
    return nullptr;
}

// One poll over the wake descriptor and every watched descriptor that has no
// call pending; readiness is turned into queued work.
void EventLoop::collect(int timeoutMs)
{
    std::vector<pollfd> fds;
    std::vector<WatchId> ids;
    fds.push_back(pollfd{m_wakeFd, POLLIN, 0});
    for (const auto& w : m_watches) {
        if (!w->pending) {
            fds.push_back(pollfd{w->fd, POLLIN, 0});
            // ids[i] belongs to fds[i + 1], as slot 0 is the wake descriptor.
            ids.push_back(w->id);
        }
    }
    if (poll(fds.data(), fds.size(), timeoutMs) <= 0)
        return;  // time-out, or a signal (EINTR): the caller looks again
    if (fds[0].revents & POLLIN) {
        uint64_t count = 0;
        // Reading resets the counter, so three wakes since the last poll cost one return. The
        // tasks themselves are still in the queues.
        if (read(m_wakeFd, &count, sizeof count) < 0) {
        }
    }
    for (size_t i = 0; i < ids.size(); ++i) {
        if (!(fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)))
            continue;
        Watch* w = findWatch(ids[i]);  // an earlier fetch may have unwatched it
        if (!w)
            continue;
        if (w->source) {
            Task fetch = w->handler;  // the fetch may unwatch itself
            fetch();
            continue;
        }
        // Keeps the descriptor out of later polls. It stays readable until the handler has read
        // it, and each poll would otherwise queue one more call.
        w->pending = true;
        post([this, id = w->id] {
            Watch* watch = findWatch(id);
            if (!watch)
                return;
            // Cleared before the handler runs, so that a nested loop started by the handler
            // watches this descriptor again.
            watch->pending = false;
            Task handler = watch->handler;
            handler();
        });
    }
}

bool EventLoop::hasQueued() const
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    for (const auto& q : m_queues)
        if (!q.empty())
            return true;
    return false;
}

// The array is in the order of Kind, so scanning it from the front gives the dispatch order. The
// task is moved out and run by the caller after the lock is released; a task that queues another
// would otherwise deadlock.
bool EventLoop::takeQueued(Task& task)
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    for (auto& q : m_queues) {
        if (!q.empty()) {
            task = std::move(q.front());
            q.pop_front();
            return true;
        }
    }
    return false;
}

bool EventLoop::inputPending()
{
    bool haveSource = std::any_of(m_watches.begin(), m_watches.end(), [](const auto& w) { return w->source; });
    // Runs before the lock is taken, because a fetch calls queue(), which needs the same mutex.
    if (haveSource)
        collect(0);
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return !m_queues[static_cast<int>(Kind::Input)].empty();
}

int EventLoop::msUntilNextTimer() const
{
    if (m_timers.empty())
        return -1;
    Clock::time_point next = m_timers.front()->due;
    for (const auto& t : m_timers)
        next = std::min(next, t->due);
    return msUntil(next);
}

bool EventLoop::dispatchTimer()
{
    Clock::time_point now = Clock::now();
    Timer* due = nullptr;
    for (const auto& t : m_timers)
        if (t->due <= now && (!due || t->due < due->due))
            due = t.get();
    if (!due)
        return false;
    // Ticks missed while the thread was busy collapse into this one.
    due->due += due->interval;
    if (due->due <= now)
        due->due = now + due->interval;
    TimerId id = due->id;
    TimerProc proc = due->proc;  // the tick may kill its own timer
    proc(id);
    return true;
}

bool EventLoop::dispatchOne()
{
    // Looks at the descriptors on every step, so that a steady flow of queued calls cannot keep
    // them waiting.
    collect(0);
    Task task;
    if (takeQueued(task)) {
        task();
        return true;
    }
    if (m_paintSource && m_paintSource->paintPending()) {
        m_paintSource->paintOne();
        return true;
    }
    return dispatchTimer();
}

void EventLoop::waitForWork(int timeoutMs)
{
    if (hasQueued() || quitRequested() || (m_paintSource && m_paintSource->paintPending()))
        return;
    int untilTimer = msUntilNextTimer();
    // The nearer limit wins: 500 with a timer due in 40 waits 40, and so does -1.
    if (untilTimer >= 0 && (timeoutMs < 0 || untilTimer < timeoutMs))
        timeoutMs = untilTimer;
    // The first wait for input with nothing queued: a parent waiting for
    // this program to be idle may go on.
    if (timeoutMs != 0)
        signalInputIdle();
    collect(timeoutMs);
}

int EventLoop::run()
{
    {
        DepthGuard depth(m_depth);
        while (!quitRequested())
            if (!dispatchOne())
                waitForWork(-1);
    }
    // Only the outer loop clears the request. runWhile() leaves it set, so nested levels end one
    // after another until run() is reached.
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_quit = false;
    return m_quitCode;
}

bool EventLoop::runWhile(const bool& running)
{
    DepthGuard depth(m_depth);
    // The flag is a reference read before each step, so it must outlive the loop. If it turns
    // false while a quit is requested, the result is still false.
    while (running && !quitRequested())
        if (!dispatchOne())
            waitForWork(-1);
    return !quitRequested();
}

void EventLoop::pumpFor(int ms)
{
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(std::max(ms, 0));
    for (;;) {
        if (dispatchOne()) {
            // Checked after each piece as well, or work that keeps arriving would hold the loop
            // past its end. At least one dispatch is tried, even for 0 ms.
            if (Clock::now() >= end)
                return;
            continue;
        }
        int left = msUntil(end);
        if (left == 0)
            return;
        waitForWork(left);
    }
}

bool EventLoop::pumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    // The condition is tested before the clock, so one that came true in the last dispatch counts
    // even when the time is up.
    while (!done()) {
        if (Clock::now() >= end)
            return false;
        if (!dispatchOne())
            waitForWork(msUntil(end));
    }
    return true;
}

}  // namespace plat
