// The tone and colour effects' rules on small maps: the level and gamma
// tables' worked values, the limits apply works within, neutral states,
// presets and imports, the colour-balance weights and keep-brightness path,
// colorize's ramp and the HSB effect's channel order.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <ostream>
#include <vector>
#include <memory>

#include "EffectParamTable.h"
#include "EffectSrv.h"
#include "FxBrightContrast.h"
#include "FxColorBalance.h"
#include "FxColorize.h"
#include "FxGamma.h"
#include "FxHSB.h"
#include "FxRGB.h"
#include "FxTable.h"

namespace {

// The channels are int, not bytes, so the hue test can subtract one colour from another and get a
// signed difference, and a failed comparison prints numbers.
struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// gtest finds this operator by argument-dependent lookup when EXPECT_EQ on two Rgb values fails;
// without it the message would show raw bytes.
std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// One pixel through the effect; alpha 0x5A must survive.
Rgb one(GH::Effect& fx, Rgb in)
{
    PixMapARGB32 src(GSize(1, 1)), out(GSize(1, 1));
    src.argb()[0] = 0x5A000000u | uint32_t(in.r) << 16 | uint32_t(in.g) << 8 | uint32_t(in.b);
    // The target starts with a colour and alpha that differ from the source's, so an effect that
    // returned true without writing would give (18, 52, 86) here.
    out.argb()[0] = 0xA5123456u;
    EXPECT_TRUE(fx.apply(ClipRect(0, 0, 1, 1), out, src, nullptr));
    const uint32_t c = out.argb()[0];
    // The alpha expected back is the target's 0xA5, not the source's 0x5A: apply replaces the 24
    // colour bits and leaves the top byte of the target pixel as it was.
    EXPECT_EQ(c >> 24, 0xA5u);
    return {int(c >> 16 & 255), int(c >> 8 & 255), int(c & 255)};
}

// Grey level v (0..255) through the effect, as every channel sees it.
std::vector<int> levels(GH::Effect& fx)
{
    PixMapARGB32 src(GSize(256, 1)), out(GSize(256, 1));
    for (uint32_t v = 0; v < 256; ++v)
        src.argb()[v] = v << 16 | v << 8 | v;
    EXPECT_TRUE(fx.apply(ClipRect(0, 0, 256, 1), out, src, nullptr));
    std::vector<int> result;
    for (int v = 0; v < 256; ++v) {
        const uint32_t c = out.argb()[v];
        // Red is held against blue and blue is returned. Green is not compared here, so a table
        // that goes wrong for green alone has to be caught by the tests that use one().
        EXPECT_EQ(c & 255, c >> 16 & 255);
        result.push_back(int(c & 255));
    }
    return result;
}

// Contrast 64 sends levels up to 64 to 0 and levels from 191 to 255, and 128 lands on 129. At
// contrast 127 the ramp has become a step between 127 and 128, and 128 gives the same results.
// Contrast -128 flattens everything to 128. Brightness is added after the ramp and the sum is then
// clamped: with contrast 127 and brightness -255, level 128 gives 256 - 255 = 1, which would be 0
// if the ramp were cut to 255 first.
TEST(FxTone, LevelTableWorkedValues)
{
    FxBrightContrast fx;
    struct Case {
        int contrast, brightness;
        int at[6][2];  // level, result
    } cases[] = {
        {0, 0, {{0, 0}, {1, 1}, {127, 127}, {128, 128}, {200, 200}, {255, 255}}},
        {64, 0, {{0, 0}, {63, 0}, {64, 0}, {128, 129}, {191, 255}, {192, 255}}},
        {127, 0, {{0, 0}, {127, 0}, {128, 255}, {255, 255}, {60, 0}, {200, 255}}},
        {128, 0, {{0, 0}, {127, 0}, {128, 255}, {255, 255}, {60, 0}, {200, 255}}},
        {-1, 0, {{0, 1}, {1, 2}, {100, 101}, {254, 255}, {255, 255}, {128, 129}}},
        {-128, 0, {{0, 128}, {1, 128}, {100, 128}, {128, 128}, {254, 128}, {255, 128}}},
        {0, 255, {{0, 255}, {1, 255}, {100, 255}, {128, 255}, {254, 255}, {255, 255}}},
        {0, -255, {{0, 0}, {1, 0}, {100, 0}, {128, 0}, {254, 0}, {255, 0}}},
        {0, 40, {{0, 40}, {100, 140}, {215, 255}, {216, 255}, {255, 255}, {1, 41}}},
        // Outside the limits apply works within: the nearest limit (the ramp
        // of contrast 127 holds 256 at level 128 before brightness).
        {INT_MIN, INT_MAX, {{0, 255}, {1, 255}, {100, 255}, {128, 255}, {254, 255}, {255, 255}}},
        {INT_MAX, INT_MIN, {{0, 0}, {1, 0}, {127, 0}, {128, 1}, {254, 0}, {255, 0}}},
        {-1000, 0, {{0, 128}, {1, 128}, {100, 128}, {128, 128}, {254, 128}, {255, 128}}},
    };
    for (const Case& c : cases) {
        fx.contrast = c.contrast;
        fx.brightness = c.brightness;
        // One effect object serves all the rows, so the three fields are set again for each row
        // and nothing carries over from the row before.
        fx.gamma = 1.0f;
        const std::vector<int> out = levels(fx);
        for (const auto& at : c.at)
            EXPECT_EQ(out[at[0]], at[1]) << "contrast " << c.contrast << " brightness " << c.brightness
                                         << " level " << at[0];
    }
}

// The expected numbers fit 255 * (v / 255) ^ (1 / gamma) with the fraction dropped: for v 64 and
// gamma 2.8 that is about 155.6, so 155. Rounding to nearest would give 156 and break the check.
TEST(FxTone, GammaTables)
{
    // 1.0 is the identity; 2.8 maps 1, 64, 128, 200 to 35, 155, 199, 233 in
    // both effects.
    FxGamma gamma;
    FxBrightContrast bc;
    std::vector<int> identity(256);
    for (int i = 0; i < 256; ++i)
        identity[i] = i;
    EXPECT_EQ(levels(gamma), identity);
    EXPECT_EQ(levels(bc), identity);
    gamma.red = gamma.green = gamma.blue = 2.8f;
    bc.gamma = 2.8f;
    // The casts give the braced list one element type, GH::Effect*. With two different pointer
    // types the list could not be deduced.
    for (GH::Effect* fx : {static_cast<GH::Effect*>(&gamma), static_cast<GH::Effect*>(&bc)}) {
        const std::vector<int> out = levels(*fx);
        EXPECT_EQ(out[0], 0);
        EXPECT_EQ(out[1], 35);
        EXPECT_EQ(out[64], 155);
        EXPECT_EQ(out[128], 199);
        EXPECT_EQ(out[200], 233);
        EXPECT_EQ(out[255], 255);
    }
    // Each channel through its own table.
    gamma.red = 2.8f, gamma.green = 1.0f, gamma.blue = 0.5f;
    // Red takes 155 from the 2.8 table, green passes through the identity, and blue gives 255 *
    // (64 / 255) ^ 2, about 16.06, so 16.
    EXPECT_EQ(one(gamma, {64, 64, 64}), (Rgb{155, 64, 16}));
    // A gamma <= 0 or NaN (a parameter set of the brightness effect can hold
    // one) keeps every entry inside 0..255.
    for (float g : {0.0f, -1.0f, -0.0f, std::nanf(""), 1e-30f, INFINITY}) {
        bc.gamma = g;
        for (int v : levels(bc))
            EXPECT_TRUE(v >= 0 && v <= 255) << g;
    }
    bc.gamma = -2.0f;  // pow(0, negative) is infinite
    EXPECT_EQ(levels(bc)[0], 255);
}

TEST(FxTone, NeutralStates)
{
    FxBrightContrast bc;
    EXPECT_TRUE(bc.isNeutral());
    // Neutral is an exact comparison with 1.0, with no tolerance, so a gamma this close still
    // counts as a change.
    bc.gamma = 1.0001f;  // what the panel stores for a typed 1.00
    EXPECT_FALSE(bc.isNeutral());
    bc.gamma = 1.0f, bc.brightness = 1;
    EXPECT_FALSE(bc.isNeutral());
    FxGamma gamma;
    EXPECT_TRUE(gamma.isNeutral());
    gamma.blue = 1.0001f;
    EXPECT_FALSE(gamma.isNeutral());
    FxRGB rgb;
    EXPECT_TRUE(rgb.isNeutral());
    rgb.green = -1;
    EXPECT_FALSE(rgb.isNeutral());
    FxHSB hsb;
    EXPECT_TRUE(hsb.isNeutral());
    // A full turn of the hue is not treated as neutral, although it brings colours back to within
    // a small rounding error.
    hsb.hue = 360;
    EXPECT_FALSE(hsb.isNeutral());
    FxColorBalance cb;
    EXPECT_TRUE(cb.isNeutral());
    // The switch alone makes the effect non-neutral, even with all nine amounts at zero. It is
    // cleared again below so that the single amount decides the next check.
    cb.keepBrightness = true;
    EXPECT_FALSE(cb.isNeutral());
    cb.keepBrightness = false, cb.amounts[2][1] = 5;
    EXPECT_FALSE(cb.isNeutral());
    FxColorize colorize;
    EXPECT_FALSE(colorize.isNeutral());
}

TEST(FxTone, PresetsAndImportLimits)
{
    FxBrightContrast bc;
    bc.applyPreset(0);
    EXPECT_EQ(bc.brightness, 7);
    EXPECT_EQ(bc.contrast, 12);
    EXPECT_EQ(bc.gamma, 1.83f);
    bc.applyPreset(1);
    EXPECT_EQ(bc.brightness, 0);
    EXPECT_EQ(bc.gamma, 1.5f);
    bc.applyPreset(2);
    EXPECT_EQ(bc.gamma, 1.5f);

    // One set is imported into both effects to show their different limits: the brightness effect
    // keeps a gamma of 0.1, while the gamma effect raises 0.1 to its lower limit 0.25. Blue is
    // stored as an int, so the float import does not use it and blue keeps 1.0.
    GParamSet low;
    low.setFloat("Gamma", 0.1f);
    low.setFloat("Red", 0.1f);
    low.setFloat("Green", 0.25f);
    low.setInt("Blue", 3);  // another type: unchanged
    bc.importParams(low);
    EXPECT_EQ(bc.gamma, 0.1f);  // taken as it is
    FxGamma gamma;
    gamma.importParams(low);
    EXPECT_EQ(gamma.red, 0.25f);
    EXPECT_EQ(gamma.green, 0.25f);
    EXPECT_EQ(gamma.blue, 1.0f);
    gamma.applyPreset(0);
    EXPECT_EQ(gamma.red, 2.8f);
    EXPECT_EQ(gamma.blue, 2.8f);

    FxRGB rgb;
    rgb.applyPreset(0);
    EXPECT_EQ(rgb.red, 77);
    EXPECT_EQ(rgb.green, 10);
    EXPECT_EQ(rgb.blue, -148);
    FxHSB hsb;
    hsb.applyPreset(0);
    EXPECT_EQ(hsb.hue, 107);
    FxColorize colorize;
    // 8409148 is 0x80503C, the colour (128, 80, 60) that the ramp test expects for a brightest
    // channel of 128.
    EXPECT_EQ(colorize.colour, 8409148);
    colorize.colour = 5;
    colorize.applyPreset(0);
    EXPECT_EQ(colorize.colour, 8409148);
    FxColorBalance cb;
    cb.amounts[0][0] = 9;
    // Applying a preset number leaves the colour balance amounts alone, and the effect has no
    // parameter table to hand out, so callers must be ready for a null pointer.
    cb.applyPreset(0);
    EXPECT_EQ(cb.amounts[0][0], 9);
    EXPECT_EQ(cb.paramTable(), nullptr);
}

// The descriptor rows taken back: a gamma row below 25 is raised to 0.25 in
// both effects; colorize's rows packed into one colour, each kept in its byte.
TEST(FxTone, DescriptorRowsTakenBack)
{
    // Writes the k-th number 12 bytes into the k-th integer row after the header. The bytes go in
    // by memcpy, in the host's byte order, so the row needs no alignment.
    auto setRows = [](EffectParamTable* table, std::initializer_list<int32_t> values) {
        int k = 0;
        for (int32_t v : values) {
            int32_t le = v;
            std::memcpy(table->data() + EffectParamTable::kHeaderSize + EffectParamTable::kIntegerSize * k + 12, &le, 4);
            ++k;
        }
    };
    FxBrightContrast bc;
    // The rows run contrast, brightness, gamma, and the gamma row counts hundredths: 10 would be
    // 0.10 and is raised to 0.25, while 183 becomes 1.83.
    setRows(bc.paramTable(), {-30, 20, 10});
    bc.applyParamTable();
    EXPECT_EQ(bc.contrast, -30);
    EXPECT_EQ(bc.brightness, 20);
    EXPECT_EQ(bc.gamma, 0.25f);
    setRows(bc.paramTable(), {0, 0, 183});
    bc.applyParamTable();
    EXPECT_EQ(bc.gamma, 1.83f);
    FxGamma gamma;
    setRows(gamma.paramTable(), {0, 280, 700});
    gamma.applyParamTable();
    EXPECT_EQ(gamma.red, 0.25f);
    EXPECT_EQ(gamma.green, 2.8f);
    EXPECT_EQ(gamma.blue, 7.0f);
    EXPECT_TRUE(gamma.bind);
    FxColorize colorize;
    setRows(colorize.paramTable(), {1, 2, 3});
    colorize.applyParamTable();
    EXPECT_EQ(colorize.colour, 0x010203);
    // Each row is limited to 0..255 before packing, giving FF, 00 and FF. Without the limit 300,
    // which is 0x12C, would carry a bit into the green byte.
    setRows(colorize.paramTable(), {INT_MAX, -5, 300});
    colorize.applyParamTable();
    EXPECT_EQ(colorize.colour, 0xFF00FF);
}

TEST(FxTone, RgbShifts)
{
    FxRGB fx;
    fx.red = 255;
    EXPECT_EQ(one(fx, {0, 10, 20}), (Rgb{255, 10, 20}));
    fx.red = -255;
    EXPECT_EQ(one(fx, {255, 10, 20}), (Rgb{0, 10, 20}));
    fx.red = INT_MAX, fx.green = INT_MIN, fx.blue = 5;  // limited to -255..255
    EXPECT_EQ(one(fx, {0, 255, 250}), (Rgb{255, 0, 255}));
}

TEST(FxTone, ColourBalanceWeightsAndAmounts)
{
    FxColorBalance fx;
    // Each row holds a level, then its shadow, midtone and highlight weights. The three weights
    // add up to 255 at each of these levels, for example 0 + 126 + 129 at 192.
    const int weights[5][4] = {{0, 255, 0, 0}, {64, 127, 128, 0}, {128, 0, 254, 1}, {192, 0, 126, 129},
                               {255, 0, 0, 255}};
    for (const auto& w : weights)
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(fx.weight(r, w[0]), w[r + 1]) << "range " << r << " level " << w[0];
    fx.amounts[FxColorBalance::Midtones][0] = 100;
    // The midtone weight at 128 is 254, so the amount 100 counts as 100 * 254 / 255 = 99 and red
    // becomes 227.
    EXPECT_EQ(one(fx, {128, 128, 128}), (Rgb{227, 128, 128}));
    fx.amounts[FxColorBalance::Midtones][0] = 0;
    fx.amounts[FxColorBalance::Shadows][2] = 100;
    fx.amounts[FxColorBalance::Highlights][0] = -100;
    // Each channel is weighted by its own level, not by the pixel's brightness. Red at 255 is
    // wholly highlight and loses 100; blue at 0 is wholly shadow and gains 100.
    EXPECT_EQ(one(fx, {255, 0, 0}), (Rgb{155, 0, 100}));
    EXPECT_EQ(one(fx, {0, 0, 128}), (Rgb{0, 0, 128}));
    EXPECT_EQ(one(fx, {0, 0, 255}), (Rgb{0, 0, 255}));
    // Amounts outside -100..100 work as the limit.
    FxColorBalance big;
    big.amounts[FxColorBalance::Shadows][2] = INT_MAX;
    EXPECT_EQ(one(big, {0, 0, 0}), (Rgb{0, 0, 100}));
    // Keep brightness: mid-grey gets more red, its largest channel stays.
    FxColorBalance keep;
    keep.amounts[FxColorBalance::Midtones][0] = 100;
    keep.keepBrightness = true;
    // Without the switch this pixel came out as (227, 128, 128). With it the red cast appears as a
    // drop in green and blue instead.
    const Rgb c = one(keep, {128, 128, 128});
    EXPECT_EQ(c.r, 128);
    EXPECT_LT(c.g, 128);
    EXPECT_EQ(c.g, c.b);
}

TEST(FxTone, ColorizeRamp)
{
    FxColorize fx;
    // The brightest channel picks the place on the ramp: 0 is black, 128 is the chosen colour
    // (128, 80, 60), 255 is white. Below 128 the colour is scaled, so 64 gives half of it. Above
    // 128 it is mixed with white: at 200 green is (80 * 55 + 255 * 72) / 127 = 179, where 55 is
    // 255 - 200 and 72 is 200 - 128.
    const Rgb cases[][2] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{255, 255, 255}, {255, 255, 255}},
        {{128, 20, 90}, {128, 80, 60}},
        {{3, 128, 128}, {128, 80, 60}},
        {{64, 0, 0}, {64, 40, 30}},
        {{0, 0, 200}, {(128 * 55 + 200 * 255 - 32640) / 127, (80 * 55 + 200 * 255 - 32640) / 127,
                       (60 * 55 + 200 * 255 - 32640) / 127}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(one(fx, c[0]), c[1]) << c[0];
    fx.colour = int32_t(0xFF112233u);  // the top byte is ignored
    EXPECT_EQ(one(fx, {128, 0, 0}), (Rgb{0x11, 0x22, 0x33}));
}

TEST(FxTone, HsbChannelOrderAndChanges)
{
    FxHSB fx;
    // Blue goes into the conversion as its red and red as its blue. Pure red is therefore hue 240;
    // adding 120 wraps to hue 0, which comes back as blue.
    fx.hue = 120;
    EXPECT_EQ(one(fx, {255, 0, 0}), (Rgb{0, 0, 255}));
    EXPECT_EQ(one(fx, {0, 0, 255}), (Rgb{0, 255, 0}));
    EXPECT_EQ(one(fx, {0, 255, 0}), (Rgb{255, 0, 0}));
    EXPECT_EQ(one(fx, {90, 90, 90}), (Rgb{90, 90, 90}));  // grey stays grey
    fx.hue = 360;
    for (Rgb c : {Rgb{200, 120, 150}, Rgb{1, 64, 200}, Rgb{255, 0, 0}}) {
        const Rgb o = one(fx, c);
        EXPECT_LE(std::abs(o.r - c.r) + std::abs(o.g - c.g) + std::abs(o.b - c.b), 3) << c;
    }
    FxHSB sat;
    sat.saturation = -100;
    // Removing the saturation keeps the largest channel, so the grey is 200 and not an average of
    // the three.
    EXPECT_EQ(one(sat, {200, 120, 150}), (Rgb{200, 200, 200}));
    sat.saturation = 50;  // a grey coloured with hue 0: blue is the conversion's red
    const Rgb bluish = one(sat, {128, 128, 128});
    EXPECT_EQ(bluish.b, 128);
    EXPECT_LT(bluish.r, 128);
    EXPECT_EQ(bluish.r, bluish.g);
    FxHSB bright;
    bright.brightness = -100;
    EXPECT_EQ(one(bright, {200, 120, 150}), (Rgb{0, 0, 0}));
    bright.brightness = 100;
    EXPECT_EQ(one(bright, {100, 60, 75}).r, 255);
    // Outside the limits: the nearest limit, never a channel spilling over.
    bright.brightness = 1000, bright.saturation = 1000, bright.hue = -50;
    FxHSB limits;
    limits.brightness = 100, limits.saturation = 100, limits.hue = 0;
    EXPECT_EQ(one(bright, {100, 60, 75}), one(limits, {100, 60, 75}));
    // Full brightness and saturation stretch the channels to 0..255 and keep the hue: blue sits
    // (75 - 60) / (100 - 60) = 0.375 of the way up, about 95.6, so 96.
    EXPECT_EQ(one(limits, {100, 60, 75}), (Rgb{255, 0, 96}));
}

}  // namespace
