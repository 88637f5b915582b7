/*
 * Checks how the three gamma tables are built and applied. buildMonitorGammaTables() fills the
 * shared displayGammaTables, 256 bytes for each channel one after the other, and gammaCorrect()
 * looks a colour up in them. The tables are global and keep the last values built, so each test
 * builds its own before reading.
 */
#include "DisplayGamma.h"

#include <gtest/gtest.h>

namespace {

using GH::buildMonitorGammaTables;
using GH::displayGammaTables;
using GH::MonitorGamma;

TEST(DisplayGamma, SwitchOffGivesTheIdentityWhateverTheValues)
{
    buildMonitorGammaTables(MonitorGamma{false, 2.2, 0.25, 7.0});
    for (int i = 0; i < GH::kGammaTableBytes; ++i)
        ASSERT_EQ(displayGammaTables[i], i % 256) << i;
}

TEST(DisplayGamma, SwitchOnTruncatesTheExtendedProduct)
{
    // Gamma 1.0 is not the identity: i * (1/255) in double is mostly just
    // below i / 255, and the product formed in extended precision keeps that.
    buildMonitorGammaTables(MonitorGamma{true, 1.0, 2.2, 0.5});
    int lower = 0;
    for (int i = 0; i < 256; ++i) {
        ASSERT_TRUE(displayGammaTables[i] == i || displayGammaTables[i] == i - 1) << i;
        lower += displayGammaTables[i] != i;
    }
    EXPECT_EQ(lower, 167);
    EXPECT_EQ(displayGammaTables[256 + 128], 186);  // gamma 2.2 brightens the middle
    EXPECT_LT(displayGammaTables[512 + 128], 128);  // gamma 0.5 darkens it
    // Whatever the gamma, 0 stays 0 and 255 stays 255; only the values between them move.
    for (double g : {0.25, 1.0, 2.2, 7.0}) {
        buildMonitorGammaTables(MonitorGamma{true, g, g, g});
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(displayGammaTables[c * 256], 0) << g;
            EXPECT_EQ(displayGammaTables[c * 256 + 255], 255) << g;
        }
    }
}

TEST(DisplayGamma, CorrectLooksUpEachChannelAndDropsTheTopByte)
{
    buildMonitorGammaTables(MonitorGamma{true, 2.2, 1.0, 0.5});
    // Different bytes and different gammas make a swapped channel or table show: bits 16 to 23 go
    // through the first table, the low byte through the third.
    const uint32_t c = GH::gammaCorrect(0xFF804020u, displayGammaTables);
    EXPECT_EQ(c >> 24, 0u);
    EXPECT_EQ(c >> 16 & 0xFF, displayGammaTables[0x80]);
    EXPECT_EQ(c >> 8 & 0xFF, displayGammaTables[256 + 0x40]);
    EXPECT_EQ(c & 0xFF, displayGammaTables[512 + 0x20]);
    EXPECT_EQ(GH::gammaCorrect(0xFF000000u, displayGammaTables), GH::gammaCorrect(0, displayGammaTables));
}

}  // namespace
