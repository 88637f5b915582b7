/*
 * Checks the colour conversions between RGB, HSV and packed 24-bit values. Channels, saturation
 * and value run from 0 to 1 and hue in degrees; a packed colour keeps red in its low byte and blue
 * in bits 16 to 23. Tables of known colours pin the single conversions, then the grid test chains
 * unpackColor, rgbToHsv and hsvToRgb and compares the end with the start.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "PixUtil.h"

namespace {

struct Triple {
    float a, b, c;
};

}  // namespace

TEST(PixUtil, RgbToHsv)
{
    const struct {
        Triple rgb, hsv;
    } cases[] = {
        {{1, 0, 0}, {0, 1, 1}},
        {{0, 0, 1}, {240, 1, 1}},
        {{0, 1, 0}, {120, 1, 1}},
        {{0.5f, 0.5f, 0.5f}, {0, 0, 0.5f}},
        {{0, 0, 0}, {0, 0, 0}},
        // Red is the maximum and blue above green: the hue wraps to below 360.
        {{1, 0, 0.5f}, {330, 1, 1}},
        // Ties go to red before green: yellow is (g - b) * 60 / d.
        {{1, 1, 0}, {60, 1, 1}},
        {{0, 1, 1}, {180, 1, 1}},
    };
    for (const auto& c : cases) {
        float h = -1, s = -1, v = -1;
        // For (1, 0, 0.5) the red formula gives (0 - 0.5) * 60 / 1 = -30, and adding 360 makes it
        // 330.
        rgbToHsv(c.rgb.a, c.rgb.b, c.rgb.c, h, s, v);
        EXPECT_FLOAT_EQ(h, c.hsv.a) << c.rgb.a << " " << c.rgb.b << " " << c.rgb.c;
        EXPECT_FLOAT_EQ(s, c.hsv.b);
        EXPECT_FLOAT_EQ(v, c.hsv.c);
    }
}

TEST(PixUtil, HsvToRgbAndPackedColor)
{
    // NaN compares false with everything, so a test of the form h < 0 || h > 360 would let it
    // through; the range check has to count it as off the wheel.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        Triple hsv, rgb;
        // 0x007FFF is red 255, green 127, blue 0. This integer path may land a level away from
        // packColor, which gives 128 for a green of 0.5.
        uint32_t packed;
    } cases[] = {
        {{0, 1, 1}, {1, 0, 0}, 0x0000FF},
        {{360, 1, 1}, {1, 0, 0}, 0x0000FF},
        {{120, 1, 1}, {0, 1, 0}, 0x00FF00},
        {{240, 1, 1}, {0, 0, 1}, 0xFF0000},
        {{30, 1, 1}, {1, 0.5f, 0}, 0x007FFF},
        {{300, 0.5f, 1}, {1, 0.5f, 1}, 0xFF80FF},
        {{77, 0, 0.5f}, {0.5f, 0.5f, 0.5f}, 0x7F7F7F},
        // Hues off the wheel count as 0: red, with saturation and value kept.
        {{-30, 1, 1}, {1, 0, 0}, 0x0000FF},
        {{400, 0.5f, 1}, {1, 0.5f, 0.5f}, 0x8080FF},
        {{720, 1, 0.5f}, {0.5f, 0, 0}, 0x00007F},
        {{nan, 1, 1}, {1, 0, 0}, 0x0000FF},
    };
    for (const auto& c : cases) {
        float r = -1, g = -1, b = -1;
        hsvToRgb(c.hsv.a, c.hsv.b, c.hsv.c, r, g, b);
        EXPECT_FLOAT_EQ(r, c.rgb.a) << "hue " << c.hsv.a;
        EXPECT_FLOAT_EQ(g, c.rgb.b) << "hue " << c.hsv.a;
        EXPECT_FLOAT_EQ(b, c.rgb.c) << "hue " << c.hsv.a;
        EXPECT_EQ(hsvToPackedColor(c.hsv.a, c.hsv.b, c.hsv.c), c.packed) << "hue " << c.hsv.a;
    }
}

TEST(PixUtil, PackAndUnpack)
{
    // 0.5 * 255 = 127.5 rounds up to 128, which is 0x80.
    EXPECT_EQ(packColor(1, 0.5f, 0), 0x0080FFu);
    EXPECT_EQ(packColor(0, 0, 1), 0xFF0000u);
    EXPECT_EQ(packColor(0.2f, 0.4f, 0.6f), 0x996633u);
    for (uint32_t colour : {0x000000u, 0xFFFFFFu, 0x123456u, 0xFF0080u}) {
        float r, g, b;
        // The top byte is filled because unpackColor has to ignore it. Green is checked only
        // through packing the result again.
        unpackColor(colour | 0xAB000000u, r, g, b);
        EXPECT_FLOAT_EQ(r, float(colour & 0xFF) / 255.0f);
        EXPECT_FLOAT_EQ(b, float(colour >> 16) / 255.0f);
        EXPECT_EQ(packColor(r, g, b), colour) << std::hex << colour;
    }
}

// Every byte colour on a grid goes to HSV and back to within float error, and
// the integer wheel colour stays within two levels of the float one.
TEST(PixUtil, RoundTripsOverAGrid)
{
    for (int R = 0; R <= 255; R += 15)
        for (int G = 0; G <= 255; G += 15)
            for (int B = 0; B <= 255; B += 15) {
                float r, g, b, h, s, v;
                unpackColor(uint32_t(R | G << 8 | B << 16), r, g, b);
                rgbToHsv(r, g, b, h, s, v);
                ASSERT_TRUE(h >= 0 && h < 360) << R << " " << G << " " << B;
                float r2, g2, b2;
                hsvToRgb(h, s, v, r2, g2, b2);
                // The tolerance is absolute, as a relative one would leave almost no room for
                // channels near 0.
                EXPECT_NEAR(r2, r, 1e-6) << R << " " << G << " " << B;
                EXPECT_NEAR(g2, g, 1e-6) << R << " " << G << " " << B;
                EXPECT_NEAR(b2, b, 1e-6) << R << " " << G << " " << B;
                const uint32_t packed = hsvToPackedColor(h, s, v);
                for (int k = 0; k < 3; ++k) {
                    const int want = (k == 0 ? R : k == 1 ? G : B);
                    EXPECT_NEAR(int(packed >> (8 * k) & 0xFF), want, 2) << R << " " << G << " " << B;
                }
            }
}
