/*
 * Checks that a sleep lasts at least its time and that zero or negative sleeps return without
 * setting the clock back.
 */
#include <gtest/gtest.h>

#include "PlatClock.h"

TEST(PlatClock, SleepAdvancesTheMonotonicClockAtLeastThatFar)
{
    uint64_t before = plat::monotonicMilliseconds();
    plat::sleepMilliseconds(15);
    uint64_t after = plat::monotonicMilliseconds();
    EXPECT_GE(after - before, 15u);
    plat::sleepMilliseconds(0);
    plat::sleepMilliseconds(-5);  // only yields
    EXPECT_GE(plat::monotonicMilliseconds(), after);
}
