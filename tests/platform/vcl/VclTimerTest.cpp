/*
 * Tests that a timer's ticks arrive through the thread's event loop: the tests sleep until ticks
 * are due, then pump the loop to receive them. Ticks counts the calls and can delete its timer
 * from inside the handler.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "PlatEventLoop.h"
#include "VclTimer.h"

namespace {

struct Ticks {
    int n = 0;
    TTimer* deleteOnTick = nullptr;
    void onTimer(TObject*)
    {
        ++n;
        // The timer goes while its own tick is being delivered. Clearing the pointer keeps a
        // further call from deleting it twice.
        if (deleteOnTick) {
            delete deleteOnTick;
            deleteOnTick = nullptr;
        }
    }
};

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

TEST(VclTimer, TicksOnlyFromTheLoop)
{
    plat::EventLoop& loop = plat::EventLoop::current();
    Ticks ticks;
    TTimer timer(nullptr);
    EXPECT_EQ(timer.GetInterval(), 1000u);
    EXPECT_TRUE(timer.GetEnabled());
    timer.SetInterval(20);
    timer.SetOnTimer(TNotifyEvent(&ticks, &Ticks::onTimer));
    sleepMs(70);
    EXPECT_EQ(ticks.n, 0) << "no tick without the loop";
    // Ticks missed while the thread was busy collapse into one. A pump that
    // itself outlasts intervals (a loaded machine) may add one per interval.
    const auto started = std::chrono::steady_clock::now();
    loop.pumpFor(5);
    const auto pumped =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    EXPECT_GE(ticks.n, 1);
    // A pump of 5 ms allows 1 + 5 / 20 = 1 tick, and one stretched to 47 ms allows 1 + 2 = 3.
    EXPECT_LE(ticks.n, 1 + int(pumped / 20)) << "the pump took " << pumped << " ms";
    EXPECT_TRUE(loop.pumpUntil([&] { return ticks.n >= 4; }, 2000));
}

TEST(VclTimer, DisablingDropsThePendingTick)
{
    plat::EventLoop& loop = plat::EventLoop::current();
    Ticks ticks;
    TTimer timer(nullptr);
    timer.SetInterval(10);
    timer.SetOnTimer(TNotifyEvent(&ticks, &Ticks::onTimer));
    sleepMs(30);  // a tick is due
    // Disabled before the loop has run, so the due tick must be discarded and not merely delayed.
    timer.SetEnabled(false);
    loop.pumpFor(40);
    EXPECT_EQ(ticks.n, 0);
    timer.SetEnabled(true);
    EXPECT_TRUE(loop.pumpUntil([&] { return ticks.n == 1; }, 2000));
    // No handler, or interval 0: the timer does not run.
    timer.SetInterval(0);
    sleepMs(20);
    loop.pumpFor(20);
    EXPECT_EQ(ticks.n, 1);
}

TEST(VclTimer, AHandlerMayDeleteItsTimer)
{
    plat::EventLoop& loop = plat::EventLoop::current();
    Ticks ticks;
    TComponent owner(nullptr);
    auto* timer = new TTimer(&owner);
    ticks.deleteOnTick = timer;
    timer->SetInterval(5);
    timer->SetOnTimer(TNotifyEvent(&ticks, &Ticks::onTimer));
    EXPECT_TRUE(loop.pumpUntil([&] { return ticks.n == 1; }, 2000));
    loop.pumpFor(30);
    EXPECT_EQ(ticks.n, 1);
    // The owner must have forgotten the deleted timer, or its destructor would delete it a second
    // time.
    EXPECT_EQ(owner.GetComponentCount(), 0);
}

}  // namespace
