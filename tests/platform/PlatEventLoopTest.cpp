/*
 * Runs an event loop through small scripted scenarios and checks which callbacks it calls, how
 * often and in what order. Callbacks append to a log or raise a counter in the test's own locals,
 * and the test then turns the loop with dispatchOne, drain, run or one of the pump calls and
 * compares the result. Timer, pipe and thread cases run on real time, so sleeps make work due and
 * long timeouts only bound a failing run. Because callbacks capture locals by reference, the loop
 * must not be turned once those locals are gone.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "PlatClock.h"
#include "PlatEventLoop.h"

using plat::EventLoop;

namespace {

// A paint source with a number of pieces left to paint.
class CountingPaint : public EventLoop::PaintSource {
public:
    CountingPaint(int pieces, std::vector<std::string>& log) : m_pieces(pieces), m_log(log) {}
    bool paintPending() override { return m_pieces > 0; }
    // Lowering the count is what makes paintPending turn false. If it stayed above zero, the
    // source would ask for painting forever and drain would not return.
    void paintOne() override
    {
        --m_pieces;
        m_log.push_back("paint");
    }

private:
    int m_pieces;
    std::vector<std::string>& m_log;
};

// Runs every piece of work that is ready now, without waiting.
int drain(EventLoop& loop)
{
    // Work queued by a callback is counted too, since the loop goes on until dispatchOne finds
    // nothing. Do not use it with work that keeps queuing itself.
    int n = 0;
    while (loop.dispatchOne())
        ++n;
    return n;
}

struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() { EXPECT_EQ(pipe(fds), 0); }
    ~Pipe()
    {
        close(fds[0]);
        close(fds[1]);
    }
    // ASSERT_EQ returns from the function on failure, which works here because put returns void.
    // The constructor and get have to use EXPECT_EQ instead.
    void put(char c) { ASSERT_EQ(write(fds[1], &c, 1), 1); }
    // The read blocks while the pipe is empty, so call this only when a byte is known to be there.
    char get()
    {
        char c = 0;
        EXPECT_EQ(read(fds[0], &c, 1), 1);
        return c;
    }
};

}  // namespace

TEST(PlatEventLoop, DispatchOrderIsSentPostedInputPaintTimer)
{
    EventLoop loop;
    std::vector<std::string> log;
    CountingPaint paint(1, log);
    loop.setPaintSource(&paint);
    loop.startTimer(1, [&](plat::TimerId) { log.push_back("timer"); });
    plat::sleepMilliseconds(5);  // the tick is due before anything else is queued
    // Apart from the two posted calls, work is queued roughly against the expected order, so plain
    // first-in-first-out dispatch would fail the test.
    loop.queue(EventLoop::Kind::Input, [&] { log.push_back("input"); });
    loop.post([&] { log.push_back("posted1"); });
    loop.post([&] { log.push_back("posted2"); });
    loop.queue(EventLoop::Kind::Sent, [&] { log.push_back("sent"); });

    // Stops at six entries instead of draining, because the 1 ms timer can fall due again and add
    // further entries.
    while (log.size() < 6)
        ASSERT_TRUE(loop.dispatchOne());
    EXPECT_EQ(log, (std::vector<std::string>{"sent", "posted1", "posted2", "input", "paint", "timer"}));
}

TEST(PlatEventLoop, WorkQueuedByACallIsTakenInQueueOrder)
{
    EventLoop loop;
    std::vector<std::string> log;
    // While "a" runs, "b" is already waiting. The new posted call lines up behind it, but the sent
    // call overtakes both, which gives a, sent, b, c and four dispatches.
    loop.post([&] {
        log.push_back("a");
        loop.post([&] { log.push_back("c"); });
        loop.queue(EventLoop::Kind::Sent, [&] { log.push_back("sent"); });
    });
    loop.post([&] { log.push_back("b"); });
    EXPECT_EQ(drain(loop), 4);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "sent", "b", "c"}));
}

TEST(PlatEventLoop, KilledTimersPendingTickNeverFires)
{
    EventLoop loop;
    int ticks = 0;
    plat::TimerId id = loop.startTimer(1, [&](plat::TimerId) { ++ticks; });
    ASSERT_NE(id, 0u);
    plat::sleepMilliseconds(10);  // the tick is pending now
    // Posted work ranks before timers, so the kill runs ahead of the tick that is already due. The
    // 30 ms pump then leaves time for a stray tick to show up.
    loop.post([&] { EXPECT_TRUE(loop.killTimer(id)); });
    loop.pumpFor(30);
    EXPECT_EQ(ticks, 0);
    EXPECT_FALSE(loop.killTimer(id));
}

TEST(PlatEventLoop, TickNeverRunsInsideOtherCode)
{
    EventLoop loop;
    int ticks = 0;
    bool inCall = false;
    loop.startTimer(1, [&](plat::TimerId) {
        EXPECT_FALSE(inCall);
        ++ticks;
    });
    loop.post([&] {
        inCall = true;
        plat::sleepMilliseconds(20);  // several intervals pass inside the call
        // Asking for input in the middle of a call must not run the overdue tick either; the
        // handler would then see inCall set.
        EXPECT_FALSE(loop.inputPending());
        EXPECT_EQ(ticks, 0);
        inCall = false;
    });
    ASSERT_TRUE(loop.pumpUntil([&] { return ticks >= 3; }, 5000));
}

TEST(PlatEventLoop, MissedTicksCollapseIntoOne)
{
    EventLoop loop;
    int ticks = 0;
    // Ticks fall due at 100 and 200 ms, yet draining at 250 ms must give one call, not two. The
    // long interval keeps the next tick from falling due during the drain.
    loop.startTimer(100, [&](plat::TimerId) { ++ticks; });
    plat::sleepMilliseconds(250);  // two intervals missed
    drain(loop);
    EXPECT_EQ(ticks, 1);
}

TEST(PlatEventLoop, TimerIdsAreNeverReusedAndBadTimersAreRefused)
{
    EventLoop loop;
    EventLoop other;
    auto proc = [](plat::TimerId) {};
    plat::TimerId a = loop.startTimer(10, proc);
    ASSERT_TRUE(loop.killTimer(a));
    plat::TimerId b = loop.startTimer(10, proc);
    // Ids differ between loops as well, so an id passed to the wrong loop matches none of its
    // timers and killTimer returns false.
    plat::TimerId c = other.startTimer(10, proc);
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, a);
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);
    EXPECT_FALSE(loop.killTimer(c));  // another loop's timer
    // Zero is the refusal value, which is why valid ids are checked against it above.
    EXPECT_EQ(loop.startTimer(-1, proc), 0u);
    EXPECT_EQ(loop.startTimer(10, nullptr), 0u);
}

TEST(PlatEventLoop, TickHandlerGetsItsTimerId)
{
    EventLoop loop;
    plat::TimerId seen = 0;
    plat::TimerId id = loop.startTimer(1, [&](plat::TimerId t) {
        seen = t;
        // The handler ends its own timer while it is running. The killTimer after the pump returns
        // false because this call already removed it.
        loop.killTimer(t);
    });
    ASSERT_TRUE(loop.pumpUntil([&] { return seen != 0; }, 5000));
    EXPECT_EQ(seen, id);
    EXPECT_FALSE(loop.killTimer(id));
}

TEST(PlatEventLoop, PostFromAnotherThreadWakesAWaitingLoop)
{
    EventLoop loop;
    std::atomic<bool> ran{false};
    std::thread poster([&] {
        // The delay gives pumpUntil time to go to sleep first, so the post has to wake it.
        plat::sleepMilliseconds(20);
        loop.post([&] { ran = true; });
    });
    bool done = loop.pumpUntil([&] { return ran.load(); }, 10000);
    // Join before checking: the thread uses loop and ran by reference, and destroying a joinable
    // std::thread terminates the program.
    poster.join();
    EXPECT_TRUE(done);
}

TEST(PlatEventLoop, NestedModalLoopRunsUntilItsFlagIsCleared)
{
    EventLoop loop;
    std::vector<std::string> log;
    bool modal = true;
    loop.post([&] {
        log.push_back("open");
        // The nested loop dispatches the second posted call at depth 2, and that call clears
        // modal. Only then does runWhile return true, back at depth 1, where postQuit gives run
        // its result of 7.
        EXPECT_TRUE(loop.runWhile(modal));
        log.push_back("closed depth " + std::to_string(loop.loopDepth()));
        loop.postQuit(7);
    });
    loop.post([&] {
        log.push_back("inside depth " + std::to_string(loop.loopDepth()));
        modal = false;
    });
    EXPECT_EQ(loop.run(), 7);
    EXPECT_EQ(log, (std::vector<std::string>{"open", "inside depth 2", "closed depth 1"}));
    EXPECT_FALSE(loop.quitRequested());
}

TEST(PlatEventLoop, QuitEndsEveryLevel)
{
    EventLoop loop;
    bool modal = true;
    // Starts as true so that the false checked below can only come from runWhile, which the quit
    // ended while modal was still set.
    bool nestedResult = true;
    loop.post([&] { nestedResult = loop.runWhile(modal); });
    loop.post([&] { loop.postQuit(3); });
    EXPECT_EQ(loop.run(), 3);
    EXPECT_FALSE(nestedResult);
    EXPECT_TRUE(modal);
}

TEST(PlatEventLoop, WatchedDescriptorGivesOnePostedCallPerArrival)
{
    EventLoop loop;
    Pipe p;
    std::string got;
    plat::WatchId id = loop.watch(p.fds[0], [&] { got += p.get(); });
    p.put('x');
    loop.pumpUntil([&] { return !got.empty(); }, 5000);
    EXPECT_EQ(got, "x");
    p.put('y');
    p.put('z');
    // Both bytes are written before the loop turns and each call reads just one, so the byte left
    // over must lead to a second call without a new write.
    loop.pumpUntil([&] { return got.size() == 3; }, 5000);
    EXPECT_EQ(got, "xyz");
    loop.unwatch(id);
    p.put('w');
    loop.pumpFor(10);
    EXPECT_EQ(got, "xyz");
}

TEST(PlatEventLoop, UnwatchDropsAPendingReadinessCall)
{
    EventLoop loop;
    Pipe p;
    int calls = 0;
    plat::WatchId id = loop.watch(p.fds[0], [&] { ++calls; });
    p.put('x');
    // Waiting collects the readiness but calls nothing; otherwise calls would already be 1 before
    // unwatch.
    loop.waitForWork(5000);  // the readiness call is queued now
    loop.unwatch(id);
    drain(loop);
    EXPECT_EQ(calls, 0);
}

TEST(PlatEventLoop, InputPendingCollectsFromSourcesAndDispatchesNothing)
{
    EventLoop loop;
    Pipe display;
    std::vector<std::string> log;
    // This callback runs inside inputPending and only turns the byte into queued input. The inner
    // lambda copies c, which is gone by the time the input is dispatched.
    loop.watchSource(display.fds[0], [&] {
        char c = display.get();
        loop.queue(EventLoop::Kind::Input, [&log, c] { log.push_back(std::string("key ") + c); });
    });
    loop.post([&] { log.push_back("posted"); });
    // A waiting posted call does not count as input.
    EXPECT_FALSE(loop.inputPending());
    display.put('a');
    EXPECT_TRUE(loop.inputPending());
    EXPECT_TRUE(log.empty());
    drain(loop);
    EXPECT_EQ(log, (std::vector<std::string>{"posted", "key a"}));
    EXPECT_FALSE(loop.inputPending());
}

TEST(PlatEventLoop, PumpForDispatchesDueTicks)
{
    EventLoop loop;
    int ticks = 0;
    loop.startTimer(5, [&](plat::TimerId) { ++ticks; });
    loop.pumpFor(60);
    // About twelve intervals fit into 60 ms; asking for only two leaves room for a slow machine.
    EXPECT_GE(ticks, 2);
}

TEST(PlatEventLoop, PumpUntilGivesUpAfterItsTimeout)
{
    EventLoop loop;
    EXPECT_FALSE(loop.pumpUntil([] { return false; }, 10));
    // With a timeout of 0 the condition is still tested once, so one that already holds succeeds.
    EXPECT_TRUE(loop.pumpUntil([] { return true; }, 0));
}

TEST(PlatEventLoop, CurrentIsOneLoopPerThread)
{
    EventLoop* mine = &EventLoop::current();
    EXPECT_EQ(mine, &EventLoop::current());
    EventLoop* theirs = nullptr;
    // The join makes theirs readable here. It is only compared, never dereferenced, as its thread
    // has ended.
    std::thread([&] { theirs = &EventLoop::current(); }).join();
    EXPECT_NE(mine, theirs);
}
