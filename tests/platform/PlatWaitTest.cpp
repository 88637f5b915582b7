/*
 * Exercises a counting semaphore: which counts it can be created with, how waits use up the count
 * and then time out, and how a release on another thread ends a wait that has no limit.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "PlatClock.h"
#include "PlatWait.h"

using plat::Semaphore;
using plat::WaitResult;

TEST(PlatWait, ImpossibleCountsMakeNoSemaphore)
{
    struct Case {
        int initial, maximum;
        bool made;
    };
    const Case cases[] = {{0, 1, true}, {1, 1, true}, {3, 5, true}, {0, 0, false},
                          {-1, 1, false}, {2, 1, false}, {0, -4, false}};
    for (const Case& c : cases)
        EXPECT_EQ(Semaphore::create(c.initial, c.maximum) != nullptr, c.made) << c.initial << "/" << c.maximum;
}

TEST(PlatWait, CountsDownToTimeOutAndReleasesUpToTheMaximum)
{
    auto s = Semaphore::create(2, 3);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->wait(0), WaitResult::Signalled);
    EXPECT_EQ(s->wait(0), WaitResult::Signalled);
    EXPECT_EQ(s->wait(0), WaitResult::TimeOut);
    uint64_t before = plat::monotonicMilliseconds();
    EXPECT_EQ(s->wait(30), WaitResult::TimeOut);
    // A wait may run late but must not end early, so only the lower bound is checked.
    EXPECT_GE(plat::monotonicMilliseconds() - before, 30u);
    EXPECT_TRUE(s->release());
    EXPECT_TRUE(s->release());
    EXPECT_TRUE(s->release());
    // The waits left the count at 0, so three releases reach the maximum of 3 and the fourth is
    // refused.
    EXPECT_FALSE(s->release());
}

TEST(PlatWait, ReleaseFromAnotherThreadEndsAnUnlimitedWait)
{
    auto s = Semaphore::create(0, 1);
    ASSERT_TRUE(s);
    std::atomic<bool> released{false};
    std::thread other([&] {
        plat::sleepMilliseconds(20);
        // Set before the release: a waiter that has returned must then read true.
        released = true;
        s->release();
    });
    EXPECT_EQ(s->wait(-1), WaitResult::Signalled);
    EXPECT_TRUE(released.load());
    other.join();
}
