// The gradient map: the level sources on pixels whose levels are known, the
// map's byte order, reverse, the mask and the parameters.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "FxColorGradient.h"
#include "FxPictures.h"
#include "GParamSet.h"

namespace {

using namespace fxtest;

// A map whose entry i shows i in one channel of each pixel colour and a
// transparency that must not show: red i, green 255 - i, blue i / 2.
void fillProbeMap(FxColorGradient& fx)
{
    // The map keeps red in its low byte and blue in bits 16 to 23, the other way round from a
    // pixel. Entry 200 is 0xAB6437C8 and has to come out as the pixel colour 0xC83764, so an apply
    // that copied entries unswapped would fail.
    for (uint32_t i = 0; i < 256; ++i)
        fx.map[i] = 0xAB000000u | (i / 2) << 16 | (255 - i) << 8 | i;
}

// The pixel colour 0x00RRGGBB that the probe map gives for level L.
uint32_t probeColour(uint32_t level)
{
    return level << 16 | (255 - level) << 8 | level / 2;
}

// Checks a level twice, once from the static level() and once as the colour that apply fetches
// from the probe map, so a wrong level and a wrong lookup fail separately.
TEST(FxColorGradient, LevelSources)
{
    // Hue is scaled from 360 degrees to 255 and cut down: (255, 0, 255) is 300 degrees, 212.5,
    // hence 212. Saturation is (max - min) * 255 / max, so (200, 100, 50) gives 150 * 255 / 200 =
    // 191. Black would divide by zero there and is expected to give 0, as are the mode numbers 6
    // and -1.
    struct Case {
        int mode;
        int r, g, b;
        int level;
    } cases[] = {
        {FxColorGradient::Brightness, 10, 200, 30, 200},
        {FxColorGradient::Hue, 128, 128, 128, 0},  // grey
        {FxColorGradient::Saturation, 128, 128, 128, 0},
        {FxColorGradient::Hue, 0, 0, 0, 0},
        {FxColorGradient::Saturation, 0, 0, 0, 0},
        {FxColorGradient::Hue, 255, 0, 0, 0},
        {FxColorGradient::Hue, 0, 255, 0, 85},
        {FxColorGradient::Hue, 0, 0, 255, 170},
        {FxColorGradient::Hue, 255, 0, 1, 254},  // just below 360 degrees
        {FxColorGradient::Hue, 255, 0, 255, 212},
        {FxColorGradient::Saturation, 200, 100, 50, 191},
        {FxColorGradient::Red, 200, 100, 50, 200},
        {FxColorGradient::Green, 200, 100, 50, 100},
        {FxColorGradient::Blue, 200, 100, 50, 50},
        {6, 200, 100, 50, 0},
        {-1, 200, 100, 50, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FxColorGradient::level(c.mode, c.r, c.g, c.b), c.level)
            << "mode " << c.mode << " (" << c.r << ", " << c.g << ", " << c.b << ")";
        // The same level reached through apply and the map, either way round.
        for (bool reverse : {false, true}) {
            FxColorGradient fx;
            fillProbeMap(fx);
            fx.mode = c.mode;
            fx.reverse = reverse;
            PixMapARGB32 src(GSize(1, 1));
            // Source, target and map carry the alphas 0x5A, 0x33 and 0xAB, so the result shows
            // whose alpha was kept: it must be the target's.
            src.argb()[0] = 0x5A000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
            PixMapARGB32 target(GSize(1, 1));
            target.argb()[0] = 0x33FFFFFFu;
            ASSERT_TRUE(fx.apply(ClipRect(0, 0, 1, 1), target, src, nullptr));
            // Reverse reads the map from its other end. Level 200 then takes entry 55, which shows
            // as 0x37C81B.
            const uint32_t want = probeColour(uint32_t(reverse ? 255 - c.level : c.level));
            EXPECT_EQ(target.argb()[0], 0x33000000u | want) << "mode " << c.mode << " reverse " << reverse;
        }
    }
}

TEST(FxColorGradient, DefaultMapIsGreyOfBrightnessAndReverseItsNegative)
{
    auto src = picture();
    for (int preset : {-1, 0}) {
        FxColorGradient fx;
        // -1 stands for an effect left as constructed; preset 0 is expected to differ from it by
        // the direction alone.
        if (preset >= 0)
            fx.applyPreset(preset);
        EXPECT_EQ(fx.reverse, preset == 0);
        auto target = otherPicture();
        ASSERT_TRUE(fx.apply(ClipRect(0, 0, kW, kH), *target, *src, nullptr));
        auto before = otherPicture();
        for (int i = 0; i < kW * kH; ++i) {
            const uint32_t c = src->argb()[i];
            // Brightness is the largest of the three channels, not a weighted mean.
            uint32_t v = std::max(c & 0xFF, std::max((c >> 8) & 0xFF, (c >> 16) & 0xFF));
            if (preset == 0)
                v = 255 - v;
            // The factor 0x010101 copies v into the three colour bytes: 200 gives 0xC8C8C8 and its
            // negative 55 gives 0x373737.
            ASSERT_EQ(target->argb()[i], (before->argb()[i] & 0xFF000000u) | v * 0x010101u) << i;
        }
    }
}

TEST(FxColorGradient, MaskAndRectangleKeepTheRest)
{
    FxColorGradient fx;
    fillProbeMap(fx);
    fx.mode = FxColorGradient::Red;
    auto src = picture();
    auto target = otherPicture();
    auto before = otherPicture();
    auto m = mask();
    // Right and bottom are exclusive, so columns 3 to 18 and rows 2 to 13 are written.
    const ClipRect rect(3, 2, 19, 14);
    ASSERT_TRUE(fx.apply(rect, *target, *src, m.get()));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int i = y * kW + x;
            const uint32_t alpha = before->argb()[i] & 0xFF000000u;
            const uint32_t s = src->argb()[i];
            // Outside the rectangle the target stays whole. Inside, a mask value of 0 still writes
            // the source's colour, and a value above 0 gives the full map colour without blending;
            // the alpha is the target's in both cases.
            uint32_t want = before->argb()[i];
            if (x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom)
                want = alpha | (maskValue(x, y) ? probeColour((s >> 16) & 0xFF) : s & 0xFFFFFFu);
            ASSERT_EQ(target->argb()[i], want) << x << "," << y;
        }
}

TEST(FxColorGradient, ParametersAndPresets)
{
    FxColorGradient fx;
    GParamSet defaults;
    fx.exportParams(defaults);
    EXPECT_EQ(fx.map[0], 0u);
    EXPECT_EQ(fx.map[1], 0x010101u);
    EXPECT_EQ(fx.map[255], 0xFFFFFFu);
    EXPECT_FALSE(fx.isNeutral());
    EXPECT_EQ(fx.paramTable(), nullptr);

    // Other preset numbers change nothing; preset 0 only the direction.
    fillProbeMap(fx);
    // A mode other than the default, so that a preset resetting it would be noticed below.
    fx.mode = FxColorGradient::Saturation;
    // These numbers must come before preset 0, while reverse is still false; afterwards the check
    // could not tell whether they had left it alone.
    for (int n : {1, 2, -1}) {
        fx.loadPreset(n);
        EXPECT_FALSE(fx.reverse) << n;
    }
    fx.loadPreset(0);
    EXPECT_TRUE(fx.reverse);
    EXPECT_EQ(fx.mode, FxColorGradient::Saturation);
    EXPECT_EQ(fx.map[7], 0xAB000000u | 3 << 16 | 248 << 8 | 7);

    GParamSet changed;
    fx.exportParams(changed);
    FxColorGradient back;
    back.importParams(changed);
    GParamSet again;
    back.exportParams(again);
    EXPECT_TRUE(again.equals(changed));
    // Equal parameter sets alone would also result if export left the map out, so one entry is
    // compared directly.
    EXPECT_EQ(back.map[200], fx.map[200]);

    // A map of another length is not taken; the rest is.
    GParamSet shortMap;
    // Had the three values been copied over the start of the map, entry 0 would now be 1.
    const unsigned three[3] = {1, 2, 3};
    shortMap.setUIntArray("Map", three, 3);
    const int mode = 7;
    shortMap.setInt("Mode", mode);
    back.importParams(shortMap);
    EXPECT_EQ(back.map[0], fx.map[0]);
    // A mode without a level source is stored as given, not limited on import.
    EXPECT_EQ(back.mode, 7);
}

}  // namespace
