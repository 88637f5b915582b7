// The radial and wave distortions: the edge cases that show their rules on
// small pictures (the mappings themselves are held against a transcription
// in check_fx_distort.py). Most cases read an index picture whose blue and
// green bytes are the pixel's own column and row, so a nearest sample shows
// where it was taken.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "FxBarrelPin.h"
#include "FxChromAbber.h"
#include "FxConcentricWaves.h"
#include "FxDentBump.h"
#include "FxPictures.h"
#include "FxPlanarWaves.h"
#include "FxTwirl.h"

namespace {

using namespace fxtest;

// Blue x, green y, red 0x40, alpha 0x80 + x.
std::unique_ptr<PixMapARGB32> indexPicture(int w, int h)
{
    auto map = std::make_unique<PixMapARGB32>(GSize(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            map->argb()[y * w + x] = uint32_t(0x80 + x) << 24 | 0x400000u | uint32_t(y) << 8 | uint32_t(x);
    return map;
}

// A target of the same size whose every byte differs from the index picture's.
std::unique_ptr<PixMapARGB32> filled(int w, int h, uint32_t v = 0x0BADF00Du)
{
    auto map = std::make_unique<PixMapARGB32>(GSize(w, h));
    for (int i = 0; i < w * h; ++i)
        map->argb()[i] = v;
    return map;
}

std::unique_ptr<PixMapARGB32> run(GH::Effect& fx, const PixMapARGB32& src, const PixChannel* m = nullptr,
                                  uint32_t fill = 0x0BADF00Du)
{
    auto target = filled(src.width(), src.height(), fill);
    EXPECT_TRUE(fx.apply(ClipRect(src.size()), *target, src, m));
    return target;
}

int column(uint32_t p)
{
    return int(p & 0xFF);
}
int row(uint32_t p)
{
    return int((p >> 8) & 0xFF);
}

TEST(FxDentBump, TheCentrePixelSamplesItself)
{
    // 8 x 6: the centre (4, 3) is a pixel, r = 0 and r' = 0.
    auto src = indexPicture(8, 6);
    for (bool hq : {true, false})
        for (int faktor : {-100, -40, 60, 100}) {
            FxDentBump fx;
            fx.factor = faktor;
            fx.highQuality = hq;
            const uint32_t got = run(fx, *src)->argb()[3 * 8 + 4];
            const uint32_t want = hq ? (0x0BADF00Du & 0xFF000000u) | (src->argb()[3 * 8 + 4] & 0xFFFFFFu)
                                     : src->argb()[3 * 8 + 4];
            EXPECT_EQ(got, want) << faktor << " hq " << hq;
        }
}

TEST(FxDentBump, LowQualityOutsideTheCircleTakesTheMaskAsAlpha)
{
    // 23 x 17: R = 8.5, the corners lie outside the inscribed circle.
    auto src = picture();
    auto m = mask();
    FxDentBump fx;
    fx.factor = 50;
    fx.highQuality = false;
    auto plain = run(fx, *src);
    auto masked = run(fx, *src, m.get());
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const double dx = x - kW * 0.5, dy = y - kH * 0.5;
            if (dx * dx + dy * dy < 9.5 * 9.5)
                continue;
            const int i = y * kW + x;
            const uint32_t colour = src->argb()[i] & 0xFFFFFFu;
            EXPECT_EQ(plain->argb()[i], 0xFF000000u | colour) << x << "," << y;
            const uint32_t mv = maskValue(x, y);
            EXPECT_EQ(masked->argb()[i], mv ? mv << 24 | colour : 0x0BADF00Du) << x << "," << y;
        }
}

// What each effect writes where the mask is 0, with settings that move
// every pixel elsewhere.
struct MaskZero {
    const char* name;
    std::function<GH::Effect*()> make;
    enum { Nothing, Colour, Whole } writes;
};

const MaskZero kMaskZero[] = {
    {"dent/bump HQ", [] { auto* fx = new FxDentBump; fx->factor = -80; return fx; }, MaskZero::Nothing},
    {"dent/bump", [] { auto* fx = new FxDentBump; fx->factor = 80; fx->highQuality = false; return fx; },
     MaskZero::Nothing},
    {"twirl", [] { auto* fx = new FxTwirl; fx->factor = -300; return fx; }, MaskZero::Colour},
    {"barrel", [] { auto* fx = new FxBarrelPin; fx->value = 100; return fx; }, MaskZero::Whole},
    {"chromatic aberration", [] { auto* fx = new FxChromAbber; fx->value = 100; return fx; }, MaskZero::Colour},
    {"concentric HQ", [] { return new FxConcentricWaves; }, MaskZero::Whole},
    {"concentric", [] { auto* fx = new FxConcentricWaves; fx->highQuality = false; return fx; }, MaskZero::Whole},
    {"planar HQ", [] { auto* fx = new FxPlanarWaves; fx->horzAmplitude = 30; return fx; }, MaskZero::Whole},
    {"planar", [] { auto* fx = new FxPlanarWaves; fx->highQuality = false; return fx; }, MaskZero::Whole},
};

TEST(FxDistortions, WhatMaskZeroWrites)
{
    auto src = picture();
    auto m = mask();
    for (const MaskZero& c : kMaskZero) {
        std::unique_ptr<GH::Effect> fx(c.make());
        auto out = run(*fx, *src, m.get());
        int moved = 0;
        for (int i = 0; i < kW * kH; ++i) {
            if (m->pixels()[i] != 0) {
                moved += (out->argb()[i] & 0xFFFFFFu) != (src->argb()[i] & 0xFFFFFFu);
                continue;
            }
            const uint32_t want = c.writes == MaskZero::Nothing ? 0x0BADF00Du
                                  : c.writes == MaskZero::Whole  ? src->argb()[i]
                                                                 : 0x0B000000u | (src->argb()[i] & 0xFFFFFFu);
            EXPECT_EQ(out->argb()[i], want) << c.name << " at " << i % kW << "," << i / kW;
        }
        EXPECT_GT(moved, 20) << c.name;
    }
}

TEST(FxTwirl, CentreColumnTurnsFromStraightUpAndDown)
{
    // 23 x 17: centre (11, 8), Rm = 8. Above the centre the angle starts at
    // -pi / 2, so the sample stays above the centre row; below at +pi / 2.
    auto src = indexPicture(kW, kH);
    FxTwirl fx;
    fx.factor = -100;
    auto out = run(fx, *src);
    for (int y = 1; y < 8; ++y)
        EXPECT_LT(row(out->argb()[y * kW + 11]), 8) << y;
    // Just below, r = 1 samples at 8 + cos a, still in the centre row.
    for (int y = 9; y < 16; ++y)
        EXPECT_GE(row(out->argb()[y * kW + 11]), 8) << y;
    EXPECT_EQ(out->argb()[8 * kW + 11] & 0xFFFFFFu, src->argb()[8 * kW + 11] & 0xFFFFFFu);
    // Alpha is never written.
    for (int i = 0; i < kW * kH; ++i)
        EXPECT_EQ(out->argb()[i] >> 24, 0x0Bu);
}

TEST(FxTwirl, FactorZeroStillTurnsInsideAndKeepsThePixelsBeyond)
{
    // The twist 10 sqrt(r) / 100000 is tiny, but a sample a hair off a whole
    // position truncates to the neighbour.
    auto src = indexPicture(kW, kH);
    FxTwirl fx;
    fx.factor = 0;
    EXPECT_TRUE(fx.isNeutral());
    auto out = run(fx, *src);
    int changed = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint32_t got = out->argb()[y * kW + x] & 0xFFFFFFu;
            const uint32_t own = src->argb()[y * kW + x] & 0xFFFFFFu;
            const int dx = x - 11, dy = y - 8;
            if (dx * dx + dy * dy >= 64) {
                EXPECT_EQ(got, own) << x << "," << y;
            } else {
                EXPECT_LE(std::abs(column(got) - x) + std::abs(row(got) - y), 2) << x << "," << y;
                changed += got != own;
            }
        }
    EXPECT_GT(changed, 0);
}

TEST(FxDistortions, OnePixelWideOrHigh)
{
    // The twirl's Rm is 0 there: every pixel keeps its colour. The others
    // read only inside the picture.
    for (const GSize size : {GSize(1, 9), GSize(9, 1), GSize(1, 1)}) {
        auto src = indexPicture(size.width, size.height);
        FxTwirl twirl;
        twirl.factor = 500;
        auto out = run(twirl, *src);
        for (int i = 0; i < size.width * size.height; ++i)
            EXPECT_EQ(out->argb()[i], 0x0B000000u | (src->argb()[i] & 0xFFFFFFu)) << i;
        FxDentBump dent;
        dent.factor = -100;
        FxBarrelPin barrel;
        barrel.value = 100;
        FxChromAbber chrom;
        chrom.value = -100;
        FxConcentricWaves rings;
        rings.amplitude = 100;
        FxPlanarWaves planar;
        planar.horzAmplitude = planar.vertAmplitude = 100;
        planar.border = FxPlanarWaves::Wrap;
        for (GH::Effect* fx : std::initializer_list<GH::Effect*>{&dent, &barrel, &chrom, &rings, &planar})
            run(*fx, *src);
    }
}

// Every pixel's alpha after the barrel on a source of alpha 0: the share of
// the background (alpha 255) in its sample.
std::unique_ptr<PixMapARGB32> barrelAlpha(int value, bool avoidBorders)
{
    auto src = indexPicture(21, 21);
    for (int i = 0; i < 21 * 21; ++i)
        src->argb()[i] &= 0xFFFFFFu;
    FxBarrelPin fx;
    fx.value = value;
    fx.avoidBorders = avoidBorders;
    fx.color = 0x123456;
    return run(fx, *src);
}

TEST(FxBarrelPin, AvoidBordersShowsNoBackground)
{
    // A barrel with AvoidBorders maps every pixel inwards. A pincushion with
    // it pushes the pixels inside the inscribed circle slightly outwards; on
    // the pixel grid the last column and row lie half a pixel nearer the
    // centre than the first, so there the sample passes W - 1 a little and
    // takes a share of at most a quarter of the background.
    for (int value : {100, 40, -40, -100}) {
        auto out = barrelAlpha(value, true);
        for (int y = 0; y < 21; ++y)
            for (int x = 0; x < 21; ++x) {
                const uint32_t alpha = out->argb()[y * 21 + x] >> 24;
                if (value > 0 || (x < 20 && y < 20))
                    EXPECT_EQ(alpha, 0u) << value << " at " << x << "," << y;
                else
                    EXPECT_LT(alpha, 64u) << value << " at " << x << "," << y;
            }
    }
    // Without it a barrel fills the corners of a square with the background,
    // a pincushion the middle of the edges.
    auto barrel = barrelAlpha(100, false);
    for (int i : {0, 20, 20 * 21})
        EXPECT_EQ(barrel->argb()[i], 0xFF123456u) << i;
    EXPECT_GT(barrel->argb()[21 * 21 - 1] >> 24, 200u);
    EXPECT_EQ(barrel->argb()[10 * 21 + 10] >> 24, 0u);
    auto pincushion = barrelAlpha(-100, false);
    for (int i : {10, 10 * 21, 10 * 21 + 20, 20 * 21 + 10})
        EXPECT_GT(pincushion->argb()[i] >> 24, 100u) << i;
    EXPECT_EQ(pincushion->argb()[0] >> 24, 0u);
}

TEST(FxBarrelPin, FarSamplesOfAThinPictureGiveTheBackground)
{
    // 2 x 10000 at Value 100: R = 1, so the ends sample near 1.7 * 10^10.
    auto src = indexPicture(2, 10000);
    FxBarrelPin fx;
    fx.value = 100;
    fx.color = 0x00FF7F;
    auto out = run(fx, *src);
    for (int y : {0, 1, 100, 4900, 5100, 9000, 9999})
        for (int x : {0, 1})
            EXPECT_EQ(out->argb()[y * 2 + x], 0xFF00FF7Fu) << x << "," << y;
    EXPECT_EQ(out->argb()[5000 * 2 + 1], src->argb()[5000 * 2 + 1]);
}

TEST(FxChromAbber, EachChannelReadsAtItsOwnScale)
{
    // Value -100 reads blue at the distance itself, +100 red; the channel
    // at 0.98 of the distance differs near the edges.
    auto src = picture();
    for (int value : {-100, 100}) {
        FxChromAbber fx;
        fx.value = value;
        auto out = run(fx, *src);
        const int same = value < 0 ? 0 : 16, scaled = value < 0 ? 16 : 0;
        int fringes = 0;
        for (int i = 0; i < kW * kH; ++i) {
            const int got = int((out->argb()[i] >> same) & 0xFF), own = int((src->argb()[i] >> same) & 0xFF);
            EXPECT_LE(std::abs(got - own), 1) << value << " at " << i;
            fringes += ((out->argb()[i] >> scaled) & 0xFF) != ((src->argb()[i] >> scaled) & 0xFF);
            EXPECT_EQ(out->argb()[i] >> 24, 0x0Bu);
        }
        EXPECT_GT(fringes, 20) << value;
    }
}

TEST(FxConcentricWaves, HighQualityKeepsAlphaAndShiftsHalfAPixel)
{
    // 23 x 17 (odd both ways): the centre pixel (11, 8) is sampled at
    // (11.5, 8.5), the mean of its block of four; blue and green are ten
    // times the column and row here.
    auto src = indexPicture(kW, kH);
    auto tens = indexPicture(kW, kH);
    for (int i = 0; i < kW * kH; ++i)
        tens->argb()[i] = 0x400000u | uint32_t(row(src->argb()[i]) * 10) << 8 | uint32_t(column(src->argb()[i]) * 10);
    FxConcentricWaves fx;
    auto hq = run(fx, *tens);
    const uint32_t centre = hq->argb()[8 * kW + 11];
    EXPECT_EQ(centre >> 24, 0x0Bu);
    EXPECT_EQ(centre & 0xFFFFFFu, 0x400000u | 85u << 8 | 115u);
    fx.highQuality = false;
    auto low = run(fx, *src);
    EXPECT_EQ(low->argb()[8 * kW + 11], src->argb()[8 * kW + 11]);
    // Nearest samples are copied whole: alpha 0x80 + the sampled column.
    for (int i = 0; i < kW * kH; ++i)
        EXPECT_EQ(low->argb()[i] >> 24, 0x80u + column(low->argb()[i])) << i;
}

TEST(FxPlanarWaves, ZeroAmplitudesReadEveryPixelAtItsPlace)
{
    auto src = picture();
    for (bool hq : {true, false})
        for (int border : {0, 1, 2}) {
            FxPlanarWaves fx;
            fx.horzAmplitude = fx.vertAmplitude = 0;
            fx.highQuality = hq;
            fx.border = border;
            auto out = run(fx, *src);
            for (int i = 0; i < kW * kH; ++i)
                EXPECT_EQ(out->argb()[i], hq ? 0x0B000000u | (src->argb()[i] & 0xFFFFFFu) : src->argb()[i])
                    << "hq " << hq << " border " << border << " at " << i;
        }
}

// HWL 0 makes the horizontal shift sin(px) / h * ax for every row: HA 10 on
// 23 columns gives 2.3 / 1.5707964 = 1.464 pixels, to the right at
// HOffset 25, to the left at HOffset 75; VA 0 keeps the rows.
std::unique_ptr<PixMapARGB32> plainShift(const PixMapARGB32& src, int phase, int border, bool hq)
{
    FxPlanarWaves fx;
    fx.horzWaves = 0;
    fx.horzAmplitude = 10;
    fx.horzPhase = phase;
    fx.vertAmplitude = 0;
    fx.border = border;
    fx.highQuality = hq;
    return run(fx, src);
}

TEST(FxPlanarWaves, PlainShiftWithEachBorder)
{
    auto src = indexPicture(kW, kH);
    const double shift = 2.3 / double(1.5707964f);
    for (int y = 0; y < kH; y += 4) {
        // HQ off, Border 0: x + 1.464 truncates to x + 1; the last column
        // leaves the picture and turns transparent black.
        auto out = plainShift(*src, 25, 0, false);
        for (int x = 0; x + 1 < kW; ++x)
            EXPECT_EQ(out->argb()[y * kW + x], src->argb()[y * kW + x + 1]) << x << "," << y;
        EXPECT_EQ(out->argb()[y * kW + kW - 1], 0u);
        // Border 1 to the left: -1.464 truncates to -1, which wraps to the
        // last column; -0.464 truncates to 0.
        out = plainShift(*src, 75, 1, false);
        EXPECT_EQ(out->argb()[y * kW], src->argb()[y * kW + kW - 1]);
        EXPECT_EQ(out->argb()[y * kW + 1], src->argb()[y * kW]);
        // Border 2 keeps the pixel itself.
        out = plainShift(*src, 25, 2, false);
        EXPECT_EQ(out->argb()[y * kW + kW - 1], src->argb()[y * kW + kW - 1]);
        // HQ on, Border 0: only the missing neighbour reads black, so the
        // edge fades: column 21 samples 22.464 between column 22 and black.
        out = plainShift(*src, 25, 0, true);
        const double w0 = 1 - (21 + shift - 22);
        EXPECT_EQ(column(out->argb()[y * kW + 21]), int(22 * w0));
        EXPECT_EQ(out->argb()[y * kW + 22], 0x0B000000u);
        // HQ on, Border 1: column 22 samples 23.464, between columns 0 and 1
        // (blue 0 and 1, red 0x40 in both).
        out = plainShift(*src, 25, 1, true);
        EXPECT_EQ(out->argb()[y * kW + 22], 0x0B400000u | uint32_t(y) << 8);
    }
}

TEST(FxDistortions, NeutralTestsPresetsAndDefaults)
{
    FxDentBump dent;
    EXPECT_TRUE(dent.isNeutral());
    dent.loadPreset(0);
    EXPECT_EQ(dent.factor, -92);
    EXPECT_TRUE(dent.highQuality);
    EXPECT_FALSE(dent.isNeutral());
    dent.loadPreset(1);
    EXPECT_EQ(dent.factor, -92);
    FxChromAbber chrom;
    EXPECT_TRUE(chrom.isNeutral());
    chrom.loadPreset(0);
    EXPECT_EQ(chrom.value, -100);
    FxTwirl twirl;
    EXPECT_EQ(twirl.factor, -20);
    EXPECT_FALSE(twirl.isNeutral());
    twirl.loadPreset(0);
    EXPECT_EQ(twirl.factor, -20);
    FxBarrelPin barrel;
    EXPECT_TRUE(barrel.isNeutral());
    EXPECT_EQ(barrel.color, 0xFFFFFF);
    FxConcentricWaves rings;
    FxPlanarWaves planar;
    EXPECT_FALSE(rings.isNeutral());
    EXPECT_FALSE(planar.isNeutral());
    planar.horzAmplitude = planar.vertAmplitude = 0;
    EXPECT_FALSE(planar.isNeutral());
}

}  // namespace
