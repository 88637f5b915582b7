#pragma once
// The event loop of a thread: the one loop the GUI thread runs on.
//
// Everything that reaches the GUI thread comes through here, so there is never
// a second loop to keep in step:
//   - calls queued from any thread, in three queue kinds (sent, posted, input);
//   - paint, asked of one paint source when nothing is queued;
//   - timer ticks, lowest of all;
//   - descriptors: the display connection and the program's own sockets, all
//     waited on by one poll() together with an eventfd that wakes the loop when
//     another thread queues a call, and the next timer deadline as time-out.
//
// Dispatch order, the order of window messages: when the loop takes its next
// piece of work it takes the oldest sent call, else the oldest posted call,
// else the oldest input event, else one paint from the paint source, else the
// tick of the due timer with the earliest deadline. One piece per step: work
// that a dispatched call queues is seen by the next step, in order.
//
// Timers behave as window timers do: they belong to the loop's thread; a tick
// is delivered only by the loop (dispatchOne and the loops built on it), never
// inside other code, one at a time; a timer has at most one pending tick, so
// ticks missed while the thread was busy collapse into one; killing a timer
// drops its pending tick; timer ids are unique in the process and never reused.
//
// How the layers above plug in:
//   - the window manager queues posted messages with post(), cross-thread sent
//     messages with queue(Kind::Sent, ...) (the sender waits on its own wait
//     object until the call has run), synthesised or injected input with
//     queue(Kind::Input, ...), and installs itself as the paint source;
//   - a display backend registers its connection with watchSource(): its fetch
//     reads what the server sent and queues it as input or paint work;
//   - drags and message boxes run nested modal loops with runWhile().
//
// A loop is used from its owning thread (the one that made it); only queue(),
// post(), wake() and postQuit() may be called from other threads, and only
// while the loop exists.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace plat {

using TimerId = uint32_t;
using WatchId = int;

class EventLoop {
public:
    using Task = std::function<void()>;
    // A timer's tick handler gets the id of the timer that ticked.
    using TimerProc = std::function<void(TimerId id)>;

    // What awaits painting (the window manager's invalid areas). The loop asks
    // only when no call is queued, and paints one piece per step.
    class PaintSource {
    public:
        virtual ~PaintSource() = default;
        virtual bool paintPending() = 0;
        virtual void paintOne() = 0;
    };

    // The queued kinds, in dispatch order. Paint and timer ticks follow them
    // but are not queued: they are made when the loop asks for them.
    enum class Kind { Sent, Posted, Input };

    // The calling thread's loop, made on its first use; lives until the thread ends.
    static EventLoop& current();

    // A loop owned by the calling thread. Tests make their own; the program
    // uses current().
    EventLoop();
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    // --- Any thread ---------------------------------------------------------
    // Appends a call to a queue and wakes the loop.
    void queue(Kind kind, Task task);
    void post(Task task) { queue(Kind::Posted, std::move(task)); }
    // Makes a waiting loop look again (for a paint source that got work).
    void wake();
    // Asks every running loop level to end: run() returns code, each nested
    // runWhile() returns false. The request stays until run() takes it.
    void postQuit(int code);

    // --- Owning thread ------------------------------------------------------
    // Timers. intervalMs below 1 counts as 1. Returns the new id, or 0 when the
    // interval is negative or there is no handler.
    TimerId startTimer(int intervalMs, TimerProc proc);
    // Stops a timer and drops its pending tick; false for an unknown id.
    bool killTimer(TimerId id);

    // A descriptor whose readiness becomes one posted call of onReadable; the
    // descriptor is not looked at again until that call has run, so a
    // handler that reads what is there gets one call per arrival. POLLHUP and
    // POLLERR count as readable: the handler sees the end and unwatches.
    WatchId watch(int fd, Task onReadable);
    // A descriptor that feeds the queues (the display connection): fetch runs
    // at once whenever it is readable, from the loop and from inputPending(),
    // so it must only read and queue work, never run any.
    WatchId watchSource(int fd, Task fetch);
    // Stops watching; a pending readiness call is dropped. Safe inside handlers.
    void unwatch(WatchId id);

    // The one paint source (not owned); null removes it.
    void setPaintSource(PaintSource* source) { m_paintSource = source; }

    // True when input is queued, after collecting what the sources have ready.
    // Dispatches nothing: long work on the GUI thread polls it to stop early.
    bool inputPending();
    // True when a timer's tick is due (it is delivered by the next dispatch
    // that finds nothing queued).
    bool timerDue() const { return msUntilNextTimer() == 0; }

    // Takes and runs the next piece of work in dispatch order without waiting;
    // false when there was none.
    bool dispatchOne();
    // Blocks until work is ready (returns at once when some is), or timeoutMs
    // passes (negative: no limit). Runs nothing; sources may queue work.
    void waitForWork(int timeoutMs);

    // The program's outer loop: runs until postQuit() and returns its code.
    int run();
    // A nested modal loop: dispatches until running turns false (cleared by a
    // call the loop dispatches) or a quit is requested; false on quit.
    bool runWhile(const bool& running);
    // How many run()/runWhile() levels are active.
    int loopDepth() const { return m_depth; }
    bool quitRequested() const;
    // Takes back a quit request (a nested loop that re-posts it as a
    // message); false when none was made. code may be null.
    bool takeQuit(int* code);

    // For tests: dispatch for ms milliseconds; dispatch until done() is true,
    // giving up after timeoutMs (true when done() turned true).
    void pumpFor(int ms);
    bool pumpUntil(const std::function<bool()>& done, int timeoutMs);

private:
    struct Timer;
    struct Watch;

    void collect(int timeoutMs);
    bool takeQueued(Task& task);
    bool hasQueued() const;
    bool dispatchTimer();
    int msUntilNextTimer() const;
    WatchId addWatch(int fd, bool source, Task handler);
    Watch* findWatch(WatchId id) const;

    int m_wakeFd = -1;

    mutable std::mutex m_queueMutex;
    std::deque<Task> m_queues[3];
    bool m_quit = false;
    int m_quitCode = 0;

    std::vector<std::unique_ptr<Timer>> m_timers;
    std::vector<std::unique_ptr<Watch>> m_watches;
    WatchId m_nextWatchId = 1;
    PaintSource* m_paintSource = nullptr;
    int m_depth = 0;
};

}  // namespace plat
