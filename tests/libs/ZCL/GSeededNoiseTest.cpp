/*
 * Pins the noise values to fixed references, so that a changed formula shows up, and covers the
 * edge cases of range and seed.
 */
#include <gtest/gtest.h>

#include "GSeededNoise.h"

TEST(GSeededNoise, ValuesDependOnSeedAndPositionAlone)
{
    GSeededNoise a(12345);
    GSeededNoise b(12345);
    // Reference values from the formula worked in unbounded integers (check_noise.py).
    const unsigned int want[] = {107, 71, 106, 150, 5, 89, 52};
    for (int p = -3; p <= 3; ++p) {
        // Positions -3 to 3 map to entries 0 to 6. With range 1 the only possible value is 0.
        EXPECT_EQ(a.value(256, p), want[p + 3]) << p;
        EXPECT_EQ(a.value(256, p), b.value(256, p));
        EXPECT_EQ(a.value(1, p), 0u);
    }
}

TEST(GSeededNoise, RangeZeroAnswersZero)
{
    GSeededNoise noise(777);
    for (int p : {-2147483647 - 1, -1, 0, 1, 2147483647})
        EXPECT_EQ(noise.value(0, p), 0u);
}

TEST(GSeededNoise, ConstructorReplacesSeedZeroButSetSeedKeepsIt)
{
    GSeededNoise noise(0);
    EXPECT_GE(noise.seed(), 0);
    EXPECT_LT(noise.seed(), 2147483647);
    noise.setSeed(0);
    EXPECT_EQ(noise.seed(), 0);
    EXPECT_EQ(GSeededNoise(-9).seed(), -9);
}
