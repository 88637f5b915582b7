/*
 * Drives GTimer through the current event loop, with callbacks that count ticks or deletions.
 * Starting a timer gives it an id in the loop, and ticks reach the callback only while the loop is
 * pumped, so the tests decide exactly when one can arrive. The callback is created with new and
 * handed to the timer, which deletes it.
 */
#include <gtest/gtest.h>

#include "GTimer.h"
#include "PlatClock.h"
#include "PlatEventLoop.h"

namespace {

struct TickCounter {
    int ticks = 0;
    GTimer* last = nullptr;
    void onTick(GTimer* t)
    {
        ++ticks;
        last = t;
    }
};

CbTimer* bind(TickCounter& counter)
{
    return new GFunctor1_void<TickCounter, GTimer*>(&counter, &TickCounter::onTick);
}

// Counts its own destruction in the caller's variable, which must therefore outlive the timer that
// owns this callback.
struct CountedCallback : CbTimer {
    explicit CountedCallback(int& deleted) : m_deleted(deleted) {}
    ~CountedCallback() override { ++m_deleted; }
    bool equals(const CbTimer*) const override { return false; }
    int& m_deleted;
};

plat::EventLoop& loop()
{
    return plat::EventLoop::current();
}

}  // namespace

TEST(GTimer, TicksComeFromTheLoopWithTheTimer)
{
    TickCounter counter;
    GTimer timer(bind(counter), 1);
    EXPECT_FALSE(timer.isRunning());
    EXPECT_EQ(timer.timerId(), 0u);
    ASSERT_TRUE(timer.start());
    plat::sleepMilliseconds(10);
    EXPECT_EQ(counter.ticks, 0);  // nothing ticks outside the loop
    // Waits for two ticks to show that the timer repeats; the 5000 only bounds the wait on a slow
    // machine.
    ASSERT_TRUE(loop().pumpUntil([&] { return counter.ticks >= 2; }, 5000));
    EXPECT_EQ(counter.last, &timer);
}

TEST(GTimer, StartAndStopReportWhetherTheyChangedAnything)
{
    TickCounter counter;
    GTimer timer(bind(counter), 1000);
    EXPECT_FALSE(timer.stop());
    ASSERT_TRUE(timer.start());
    uint32_t id = timer.timerId();
    EXPECT_FALSE(timer.start());
    EXPECT_EQ(timer.timerId(), id);
    EXPECT_TRUE(timer.stop());
    EXPECT_FALSE(timer.stop());
    timer.setRunning(true);
    EXPECT_TRUE(timer.isRunning());
    EXPECT_NE(timer.timerId(), id);  // ids are never reused
    timer.setRunning(false);
    EXPECT_FALSE(timer.isRunning());
}

TEST(GTimer, SetIntervalLeavesTheTimerStopped)
{
    TickCounter counter;
    GTimer timer(bind(counter), 1000);
    ASSERT_TRUE(timer.start());
    timer.setInterval(1);
    EXPECT_FALSE(timer.isRunning());
    EXPECT_EQ(timer.interval(), 1);
    // Pumping for ten times the new interval would show a tick if setInterval had started the
    // timer again.
    loop().pumpFor(10);
    EXPECT_EQ(counter.ticks, 0);
}

TEST(GTimer, PendingTickOfAStoppedTimerReachesNoCallback)
{
    TickCounter counter;
    GTimer timer(bind(counter), 1);
    ASSERT_TRUE(timer.start());
    uint32_t oldId = timer.timerId();
    plat::sleepMilliseconds(10);  // a tick is pending now
    // The stop runs inside the pump, when the tick is already due. The count stays 0 only if this
    // posted call comes before the tick.
    loop().post([&] { EXPECT_TRUE(timer.stop()); });
    loop().pumpFor(30);
    GTimer::timerProc(oldId);  // even handed over by hand, the old id finds nothing
    EXPECT_EQ(counter.ticks, 0);
}

TEST(GTimer, DestructionStopsTheTimerAndDeletesTheCallback)
{
    int deleted = 0;
    uint32_t id = 0;
    {
        GTimer timer(new CountedCallback(deleted), 1);
        ASSERT_TRUE(timer.start());
        id = timer.timerId();
    }
    EXPECT_EQ(deleted, 1);
    // A false answer means the loop no longer knows the id, so the destructor has already removed
    // the timer.
    EXPECT_FALSE(loop().killTimer(id));
    // The callback is deleted by now, so a late tick must find no timer behind its id.
    GTimer::timerProc(id);
    loop().pumpFor(10);
}

TEST(GTimer, NegativeIntervalIsRefused)
{
    TickCounter counter;
    // Construction accepts the negative interval; it is start that refuses it.
    GTimer timer(bind(counter), -5);
    EXPECT_FALSE(timer.start());
    EXPECT_FALSE(timer.isRunning());
}
