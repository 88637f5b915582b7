// Emboss, bump map, perspective and page curl: the edge cases that show
// their rules on small pictures (the formulas themselves are held against
// transcriptions in check_fx_light.py).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FxBumpMap.h"
#include "FxEmboss.h"
#include "FxFlipPage.h"
#include "FxPictures.h"
#include "FxProjective.h"

namespace {

using namespace fxtest;

std::unique_ptr<PixMapARGB32> uniform(int w, int h, uint32_t v)
{
    auto map = std::make_unique<PixMapARGB32>(GSize(w, h));
    for (int64_t i = 0; i < int64_t(w) * h; ++i)
        map->argb()[i] = v;
    return map;
}

int column(uint32_t p)
{
    return int(p & 0xFF);
}
int row(uint32_t p)
{
    return int((p >> 8) & 0xFF);
}

std::unique_ptr<PixMapARGB32> run(GH::Effect& fx, const PixMapARGB32& src, const PixChannel* m = nullptr,
                                  uint32_t fill = 0x0BADF00Du)
{
    auto target = uniform(src.width(), src.height(), fill);
    EXPECT_TRUE(fx.apply(ClipRect(src.size()), *target, src, m));
    return target;
}

uint32_t grey(uint32_t v, uint32_t alpha = 0x80)
{
    return alpha << 24 | v << 16 | v << 8 | v;
}

// The highlight curve's entry i at Metal 0 and the gloss exponent 1 / gl.
int highlight(int i, double gl = 1.1)
{
    const double pi = 3.14159265358979323846;
    const double s = (std::sin(i * pi / 255 - double(1.5707964f)) + 1) * 0.5;
    return int(255 * std::pow(s, 1 / gl));
}

TEST(FxEmboss, UniformPictures)
{
    struct Case {
        const char* name;
        std::function<void(FxEmboss&)> set;
        uint32_t in, want;
    };
    // EnvLight 100: the divisor is 130, v = 121 gives E = 474 and T[218].
    const int envShift = (highlight(218) + 255) / 2 - 128;
    const Case cases[] = {
        {"defaults: 8 darker", [](FxEmboss&) {}, 0x10C87F40u, 0xFFC07738u},
        {"EnvLight 100", [](FxEmboss& fx) { fx.envLight = 100; }, grey(100), grey(uint32_t(100 + envShift), 0xFF)},
        // Inclination 90: flat areas read E = 506, the table's entry 250.
        {"inclination 90", [](FxEmboss& fx) { fx.inclination = 90; }, grey(100),
         grey(uint32_t(100 + (highlight(250) + 255) / 2 - 128), 0xFF)},
        // Black light subtracts 255 - s.
        {"black light", [](FxEmboss& fx) { fx.inclination = 90; fx.color = 0; }, grey(200),
         grey(uint32_t(200 + (highlight(250) + 255) / 2 - 128 - 255), 0xFF)},
        {"black light at the defaults", [](FxEmboss& fx) { fx.color = 0; }, grey(250), grey(0, 0xFF)},
        // Out-of-range values are limited in apply: Depth 141 would divide by
        // 0, EnvLight 151 make the divisor 0, Glanz -10 the exponent's.
        {"limits", [](FxEmboss& fx) { fx.depth = 141; fx.envLight = 151; fx.glanz = -10; }, grey(100),
         grey(uint32_t(100 + (highlight(218, 0.1) + 255) / 2 - 128), 0xFF)},
    };
    for (const Case& c : cases) {
        FxEmboss fx;
        c.set(fx);
        auto out = run(fx, *uniform(9, 7, c.in), nullptr, 0xFF000000u);
        for (int i = 0; i < 9 * 7; ++i)
            ASSERT_EQ(out->argb()[i], c.want) << c.name << " at " << i;
    }
    EXPECT_GT(envShift, 0);
}

TEST(FxEmboss, InclinationNinetyLightsEveryDirectionAlike)
{
    // Smooth 0: a ramp of one level a pixel, rising or falling, along the row
    // or down the column, gives one result away from the far edges.
    const int n = 12;
    auto ramp = [&](bool vertical, bool falling) {
        auto map = uniform(n, n, 0);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const int t = vertical ? y : x;
                map->argb()[y * n + x] = grey(uint32_t(100 + (falling ? n - t : t)));
            }
        return map;
    };
    FxEmboss fx;
    fx.inclination = 90;
    fx.smooth = 0;
    fx.depth = 100;
    auto base = run(fx, *ramp(false, false));
    for (bool vertical : {false, true})
        for (bool falling : {false, true}) {
            auto src = ramp(vertical, falling);
            auto out = run(fx, *src);
            for (int y = 0; y < n - 1; ++y)
                for (int x = 0; x < n - 1; ++x) {
                    const int t = vertical ? y : x;
                    // The result is the source shifted by s; s is the same everywhere.
                    const int s = int(base->argb()[0] & 0xFF) - 100;
                    const int want = std::clamp(100 + (falling ? n - t : t) + s, 0, 255);
                    ASSERT_EQ(int(out->argb()[y * n + x] & 0xFF), want) << vertical << falling << x << "," << y;
                }
        }
    // A slope of one level is not flat: s differs from the flat one.
    EXPECT_NE(int(base->argb()[0] & 0xFF) - 100, (highlight(250) + 255) / 2 - 128);
}

TEST(FxEmboss, SmoothingAndTheRightEdge)
{
    // Black columns and a last column of 200, inclination 90: with Smooth
    // 100 the height one column beyond the edge sums three columns of 200
    // (72), the last column's own sum two (48), so the last column is on a
    // slope and gets s = -128; repeating the last column's height would have
    // left it flat and bright.
    const int w = 8, h = 5;
    auto src = uniform(w, h, 0xFF000000u);
    for (int y = 0; y < h; ++y)
        src->argb()[y * w + w - 1] = grey(200);
    FxEmboss fx;
    fx.inclination = 90;
    auto out = run(fx, *src);
    for (int y = 0; y < h; ++y)
        EXPECT_EQ(out->argb()[y * w + w - 1] & 0xFFFFFFu, 0x484848u) << y;
    // Smooth 0: the heights are the brightnesses, the beyond-the-edge one
    // is the last column's own, and the last column is flat.
    fx.smooth = 0;
    out = run(fx, *src);
    for (int y = 0; y < h; ++y)
        EXPECT_EQ(out->argb()[y * w + w - 1] & 0xFFFFFFu, 0xFFFFFFu) << y;
}

TEST(FxLight, MaskZeroKeepsTheColourAndOnlyThePerspectiveWritesAlpha)
{
    auto src = picture();
    auto m = mask();
    auto perspective = std::make_unique<FxPerspective>();
    perspective->toFront = false;
    perspective->depth = 30;
    std::unique_ptr<GH::Effect> effects[] = {std::make_unique<FxEmboss>(), std::make_unique<FxBumpMap>(),
                                             std::make_unique<FxFlipPage>(), std::move(perspective)};
    for (auto& fx : effects) {
        const bool whole = fx->id() == 50;
        auto out = run(*fx, *src, m.get());
        int changed = 0;
        for (int i = 0; i < kW * kH; ++i) {
            if (m->pixels()[i] == 0) {
                const uint32_t want = whole ? src->argb()[i] : 0x0B000000u | (src->argb()[i] & 0xFFFFFFu);
                ASSERT_EQ(out->argb()[i], want) << fx->id() << " at " << i;
                continue;
            }
            if (!whole) {
                ASSERT_EQ(out->argb()[i] >> 24, 0x0Bu) << fx->id() << " at " << i;
            }
            changed += (out->argb()[i] & 0xFFFFFFu) != (src->argb()[i] & 0xFFFFFFu);
        }
        EXPECT_GT(changed, 60) << fx->id();
    }
}

TEST(FxBumpMap, UniformPictures)
{
    // 11 x 9 at the defaults: the light at (5, 4).
    const int w = 11, h = 9;
    FxBumpMap fx;
    fx.metallic = false;
    for (uint32_t v : {100u, 128u, 129u, 255u}) {
        auto out = run(fx, *uniform(w, h, grey(v)));
        const uint32_t want = v > 128 ? 255 : v * 255 / 128;
        EXPECT_EQ(out->argb()[4 * w + 5] & 0xFFFFFFu, want * 0x010101u) << v;
    }
    // Metallic: D = e = 255 at the light, the full light colour.
    fx.metallic = true;
    fx.color = 0x4080C0;
    auto out = run(fx, *uniform(w, h, grey(90)));
    EXPECT_EQ(out->argb()[4 * w + 5] & 0xFFFFFFu, 0x4080C0u);
    // Away from the light, interior pixels take the colour scaled by C / 255;
    // the last column also adds the pixel above's largest channel to e.
    // The last column's height sums four pixels (72 against 90): a = 18.
    const int y = 4;
    for (int x : {7, w - 1}) {
        const double u = std::trunc((x == w - 1 ? 18 : 0) + (5 - x) * 0.11);
        const int c = int(255 - std::abs(u) * (30 * 0.1));
        const int e = x == w - 1 ? 255 + 90 : 255;
        const int d = std::min(c * e / 255, 255);
        const uint32_t want = uint32_t(d * 0x40 / 255) << 16 | uint32_t(d * 0x80 / 255) << 8 | uint32_t(d * 0xC0 / 255);
        EXPECT_EQ(out->argb()[y * w + x] & 0xFFFFFFu, want) << x;
    }
}

TEST(FxBumpMap, BordersAndFallOff)
{
    // A uniform 100 with the light at (0, 0), spreads 1, Roughness 100:
    // the first row and column have no left or upper neighbour (dx, dy 0),
    // and the border heights are lower (80 against 100), so the second
    // column's dx is -20.
    const int w = 40, h = 6;
    auto src = uniform(w, h, grey(100));
    FxBumpMap fx;
    fx.horzPos = fx.vertPos = 0;
    fx.lightWidth = fx.lightHeight = 1;
    fx.roughness = 100;
    fx.intensity = 1;
    fx.metallic = false;
    auto out = run(fx, *src);
    auto value = [&](int x, int y) { return int(out->argb()[y * w + x] & 0xFF); };
    auto expect = [](double u, double v) {
        const int c = std::max(int(255 - std::sqrt(u * u + v * v) * 0.1), 0);
        return 100 * c > 32640 ? 255 : 100 * c / 128;
    };
    EXPECT_EQ(value(0, 0), 199);
    EXPECT_EQ(value(3, 0), expect(-3, 0));
    EXPECT_EQ(value(0, 3), expect(0, -3));
    // (1, 2): the left neighbour lies on the border (80), the upper one
    // does not: a = -100, b = 0.
    EXPECT_EQ(value(1, 2), expect(-100 - 1, -2));

    // Intensity 100: black once the distance passes 25.4.
    fx.intensity = 100;
    out = run(fx, *src);
    EXPECT_EQ(value(25, 0), 100 * 5 / 128);
    EXPECT_EQ(value(26, 0), 0);
}

TEST(FxBumpMap, DistancesBeyondThirtyTwoBitSquares)
{
    // 65,536 pixels wide with the light at the right end: at x = 0, u is
    // 65,536 and u^2 is 2^32, which in 32 bits would wrap to 0 and light the
    // pixel fully.
    const int w = 65536;
    auto src = uniform(w, 1, grey(100));
    FxBumpMap fx;
    fx.horzPos = 100;
    fx.lightWidth = 1;
    fx.intensity = 1;
    fx.metallic = false;
    auto out = run(fx, *src);
    EXPECT_EQ(out->argb()[0] & 0xFFFFFFu, 0u);
    // The last pixel: one column from the light, and its height (two
    // pixels, 40) 20 below its left neighbour's: u = 21, C = 252.
    EXPECT_EQ(out->argb()[w - 1] & 0xFF, uint32_t(100 * 252 / 128));
}

// Blue x, green y, red 0x40, alpha 0x80 + x.
std::unique_ptr<PixMapARGB32> indexPicture(int w, int h)
{
    auto map = std::make_unique<PixMapARGB32>(GSize(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            map->argb()[y * w + x] = uint32_t(0x80 + x) << 24 | 0x400000u | uint32_t(y) << 8 | uint32_t(x);
    return map;
}

TEST(FxPerspective, DepthZeroIsTheIdentity)
{
    auto src = picture();
    FxPerspective fx;
    fx.depth = 0;
    EXPECT_TRUE(fx.isNeutral());
    auto out = run(fx, *src);
    for (int i = 0; i < kW * kH; ++i)
        ASSERT_EQ(out->argb()[i], src->argb()[i]) << i;
    fx.toFront = false;
    out = run(fx, *src);
    for (int i = 0; i < kW * kH; ++i)
        ASSERT_EQ(out->argb()[i], src->argb()[i]) << i;
}

TEST(FxPerspective, DepthFortyFive)
{
    const int w = 30, h = 40;
    auto src = indexPicture(w, h);
    FxPerspective fx;
    fx.depth = 45;
    fx.backgroundColor = int32_t(0x99123456u);
    // Toward the viewer the top edge lies at depth 0: the top row shows the
    // middle third of the row a third of the way down (source x = 10 + x / 3,
    // y = 40 / 3), and no background shows anywhere.
    auto out = run(fx, *src);
    for (int x = 0; x < w; ++x) {
        const uint32_t p = out->argb()[x];
        EXPECT_NEAR(column(p), 10 + x / 3.0, 1.0) << x;
        EXPECT_NEAR(row(p), 40 / 3.0, 1.0) << x;
    }
    for (int i = 0; i < w * h; ++i)
        ASSERT_EQ((out->argb()[i] >> 16) & 0xFF, 0x40u) << i % w << "," << i / w;
    // Backward the top edge lies at depth 2: half as long, a quarter of the
    // height down; the background fills the rows above it and the sides.
    fx.toFront = false;
    out = run(fx, *src);
    for (int i = 0; i < 9 * w; ++i)
        ASSERT_EQ(out->argb()[i], 0x99123456u) << i % w << "," << i / w;
    EXPECT_EQ(out->argb()[11 * w + 0], 0x99123456u);
    EXPECT_EQ(out->argb()[11 * w + w - 1], 0x99123456u);
    EXPECT_EQ((out->argb()[11 * w + w / 2] >> 16) & 0xFF, 0x40u);
    EXPECT_NEAR(row(out->argb()[11 * w + w / 2]), 1.0, 1.0);
    // The outline is smooth: some pixels mix the picture with the background.
    int mixed = 0;
    for (int i = 0; i < w * h; ++i) {
        const uint32_t red = (out->argb()[i] >> 16) & 0xFF;
        mixed += red != 0x40 && red != 0x12;
    }
    EXPECT_GT(mixed, 10);
}

TEST(FxPerspective, TheTableRowTakesBackDepthAndDirection)
{
    FxPerspective fx;
    fx.backgroundColor = 0x123456;
    EffectParamTable* table = fx.paramTable();
    ASSERT_NE(table, nullptr);
    EffectParamTable edited;
    edited.begin(fx.id());
    edited.addInteger(-45, 45, -15, "x");
    std::string error;
    ASSERT_TRUE(table->read(edited.data(), edited.size(), error)) << error;
    fx.applyParamTable();
    EXPECT_EQ(fx.depth, 15);
    EXPECT_FALSE(fx.toFront);
    EXPECT_EQ(uint32_t(fx.backgroundColor), 0xFFFFFFFFu);
}

// Which pixels of a w x h picture a page curl changes.
std::vector<bool> changedPixels(FxFlipPage& fx, int w, int h)
{
    auto src = indexPicture(w, h);
    auto out = run(fx, *src, nullptr, 0xFF000000u);
    std::vector<bool> changed(std::size_t(w * h));
    for (int i = 0; i < w * h; ++i) {
        EXPECT_EQ(out->argb()[i] >> 24, 0xFFu) << i;
        changed[std::size_t(i)] = (out->argb()[i] & 0xFFFFFFu) != (src->argb()[i] & 0xFFFFFFu);
    }
    return changed;
}

TEST(FxFlipPage, TheWholeCornerFoldsAlongTheDiagonal)
{
    const int w = 40, h = 30;
    FxFlipPage fx;
    const std::vector<bool> changed = changedPixels(fx, w, h);
    int above = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (y > x * h / w) {
                ASSERT_FALSE(changed[std::size_t(y * w + x)]) << x << "," << y;
            } else {
                above += changed[std::size_t(y * w + x)];
            }
        }
    EXPECT_GT(above, w * h / 4);
}

TEST(FxFlipPage, EachCornerButtonTurnsItsCornerInBothDirections)
{
    const int w = 40, h = 30;
    for (bool vertical : {false, true})
        for (int edge = 0; edge < 4; ++edge) {
            FxFlipPage fx;
            fx.edge = edge;
            fx.vertical = vertical;
            fx.width = fx.height = 50;
            const bool right = edge == 0 || edge == 1, top = edge == 0 || edge == 2;
            const std::vector<bool> changed = changedPixels(fx, w, h);
            int inside = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const bool inCorner = (right ? x >= w / 2 - 1 : x <= w / 2) && (top ? y <= h / 2 : y >= h / 2 - 1);
                    if (!inCorner) {
                        ASSERT_FALSE(changed[std::size_t(y * w + x)]) << edge << vertical << " " << x << "," << y;
                    } else {
                        inside += changed[std::size_t(y * w + x)];
                    }
                }
            EXPECT_GT(inside, 40) << edge << vertical;
        }
}

TEST(FxFlipPage, ApplyLimitsWidthAndHeightInALocal)
{
    auto src = picture();
    FxFlipPage zero, one;
    zero.width = 0;
    zero.height = -7;
    one.width = one.height = 1;
    auto a = run(zero, *src), b = run(one, *src);
    EXPECT_EQ(zero.width, 0);
    EXPECT_EQ(zero.height, -7);
    for (int i = 0; i < kW * kH; ++i)
        ASSERT_EQ(a->argb()[i], b->argb()[i]) << i;
}

}  // namespace
