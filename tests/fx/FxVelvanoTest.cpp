// The painterly effect: the grid, the variation sources and spreads, the
// limits of apply's copies, the background and paper pass at the edges of
// the rectangle, and the presets folder with choosing, saving and deleting
// as the panel does. Pixel-exact comparisons with a transcription of the
// rules are in tests/devtools/check_fx_painterly.py.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "../support/ScratchDir.h"
#include "FxPictures.h"
#include "FxVelvano.h"
#include "GFileName.h"
#include "PixUtil.h"

namespace {

using namespace fxtest;

// Returns the map as a unique_ptr because setBrushMap and setPaperMap take it over. With one value
// throughout, the results do not depend on which map pixel a stroke or the paper pass reads.
std::unique_ptr<CharMap> flatMap(int w, int h, uint8_t value)
{
    auto map = std::make_unique<CharMap>(w, h);
    std::fill(map->pixels(), map->pixels() + w * h, value);
    return map;
}

// A 1 x 1 8-bit bitmap of one byte, rows right after the headers.
std::string tinyBmp(uint8_t value)
{
    // The single pixel sits at byte 54 and its row is padded to four bytes, which makes 58. Bytes
    // not listed below stay zero. The pixel's byte comes back unchanged as the map's value, as the
    // 77 in the defaults test shows.
    std::string s(58, '\0');
    const uint8_t head[] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 8};
    for (std::size_t i = 0; i < sizeof head; ++i)
        s[i] = char(head[i]);
    s[54] = char(value);
    return s;
}

void putLE32(std::string& s, std::size_t at, int32_t v)
{
    // Going through uint32_t makes the shift of a negative number well defined, and writing byte
    // by byte gives the same file on any host: -5 becomes FB FF FF FF.
    for (int i = 0; i < 4; ++i)
        s[at + std::size_t(i)] = char(uint32_t(v) >> (8 * i));
}

// A preset file laid out by hand: the names, then ints[i] = first + i.
std::string presetFile(const std::string& brush, const std::string& paper, int first)
{
    // The size is 4 bytes of mark, two name fields of 260 bytes and 27 integers of 4 bytes: 4 +
    // 520 + 108 = 632. The integers therefore start at 524.
    std::string s(632, '\0');
    s.replace(0, 4, "VLVO");
    // The replaced length equals the inserted length, so the string stays at 632 bytes. A name of
    // 260 bytes or more fills its field and leaves no terminating zero, which the reading test
    // relies on.
    s.replace(4, std::min<std::size_t>(brush.size(), 260), brush.substr(0, 260));
    s.replace(264, std::min<std::size_t>(paper.size(), 260), paper.substr(0, 260));
    for (int i = 0; i < 27; ++i)
        putLE32(s, 524 + 4 * std::size_t(i), first + i);
    return s;
}

std::string text(const GString& s)
{
    // Copies by length instead of stopping at the first zero, so a stray zero byte inside a name
    // would show up as a difference.
    return std::string(s.c_str(), std::size_t(s.length()));
}

// An effect made in a program folder of its own, as the factory does.
struct Scratch {
    ghtest::ScratchDir dir;
    std::unique_ptr<FxVelvano> make()
    {
        // The folder change has to cover the constructor, since the effect takes its folder from
        // the current one at that moment. It keeps that folder afterwards: presets are read and
        // written there after make has returned.
        GTmpCurDir inFolder(GFileName(dir.path().c_str()));
        return std::make_unique<FxVelvano>();
    }
    // Separate from make because a missing presets folder is a case of its own, in which nothing
    // is listed or saved. Tests that need presets on disk call this first.
    void presets() { std::filesystem::create_directories(dir / "fx/art_presets"); }
    std::string preset(const std::string& name) const { return dir / ("fx/art_presets/" + name); }
};

std::unique_ptr<PixMapARGB32> flatPicture(int w, int h, uint32_t argb)
{
    auto map = std::make_unique<PixMapARGB32>(GSize(w, h));
    for (int i = 0; i < w * h; ++i)
        map->argb()[i] = argb;
    return map;
}

// Strokes as single black dots: a flat brush, stroke size 2 (which covers
// the pixels (x - 1, y - 1) and (x - 1, y) of its centre), no rotation,
// displacement, spread or paper.
void dots(FxVelvano& fx)
{
    // These settings overwrite the defaults for size, rotation, displacement and relief, so the
    // grid alone decides where a dot lands. Density is left for the caller to set.
    fx.setBrushMap(flatMap(8, 8, 255));
    fx.setPaperMap(std::make_unique<CharMap>());
    fx.minSize = fx.maxSize = 2;
    fx.minOrient = fx.maxOrient = fx.orientVar = 0;
    fx.placeHorz = fx.placeVert = 0;
    // With this type the strokes take brushColor and not the picture's colour: the grid test has a
    // grey source and still gets black dots.
    fx.brushType = 1;
    fx.brushColor = 0;
    fx.paperRelief = 0;
}

TEST(FxVelvano, DefaultsExportInStoredOrderAndLoadTheDefaultMaps)
{
    Scratch s;
    std::filesystem::create_directories(s.dir / "fx/art_brushes");
    // The brush file must exist before make, because the constructor loads the maps. canvas.bmp is
    // left out on purpose of the check below: a file that cannot be loaded gives an empty paper
    // map, not a null one.
    s.dir.write("fx/art_brushes/t_brush2.bmp", tinyBmp(77));
    auto fx = s.make();
    EXPECT_EQ(text(fx->effectFolder()), s.dir.path() + "/fx/");
    GParamSet params;
    fx->exportParams(params);
    const GStringVector names = params.namesInOrder();
    std::vector<std::string> expected = {"Brush", "Paper"};
    for (const char* key : FxVelvano::kIntKeys)
        expected.push_back(key);
    ASSERT_EQ(names.size(), expected.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(text(names[i]), expected[i]);
    const std::pair<const char*, int> defaults[] = {
        {"UserDefined", 1}, {"BrushDensity", 33}, {"BgColor", 0xFFFFFF}, {"MinSize", 18}, {"MaxSize", 24},
        {"MaxOrient", 120}, {"OrientType", 2}, {"OrientVar", 20}, {"PlaceVert", 80}, {"PlaceHorz", 80},
        {"PaperRelief", 50}, {"PaperThreshold", 0}, {"BrushRelief", 0}};
    for (const auto& d : defaults) {
        // Starts at a value that is none of the expected defaults, so a key that getInt did not
        // fill cannot pass by chance.
        int v = -1;
        EXPECT_TRUE(params.getInt(d.first, v));
        EXPECT_EQ(v, d.second) << d.first;
    }
    EXPECT_EQ(text(fx->brush), "t_brush2.bmp");
    EXPECT_EQ(text(fx->paper), "canvas.bmp");
    ASSERT_TRUE(fx->brushMap() && fx->paperMap());
    ASSERT_EQ(fx->brushMap()->width(), 1);
    EXPECT_EQ(fx->brushMap()->at(0, 0), 77);
    EXPECT_TRUE(fx->paperMap()->isEmpty());
    // The current preset is 0 even though the list is empty, so it must not be used as an index
    // without looking at the list's size.
    EXPECT_EQ(fx->currentPreset(), 0);
    EXPECT_TRUE(fx->presetList().empty());

    // Importing loads both maps again from the names.
    s.dir.write("fx/art_brushes/other.bmp", tinyBmp(5));
    // The other parameters in the set are still the exported defaults, so the changed brush name
    // is the one difference the import brings.
    params.setString("Brush", "other.bmp");
    fx->importParams(params);
    ASSERT_FALSE(fx->brushMap()->isEmpty());
    EXPECT_EQ(fx->brushMap()->at(0, 0), 5);
}

// Both cases fit a spacing of 43 - density, with the first centre at half the spacing and a last
// centre held at the picture's edge. At density 1 the centres are 21, 63 and 89 across and 21 and
// 49 down. A dot covers column x - 1 and rows y - 1 and y, which gives columns 20, 62, 88 and rows
// 20, 21, 48, 49.
TEST(FxVelvano, GridSpacingFollowsTheDensity)
{
    const int W = 90, H = 50;
    struct Case {
        int density;
        std::set<int> columns, rows;
    } cases[] = {
        {1, {20, 62, 88}, {20, 21, 48, 49}},
        {40, {}, {}},
    };
    for (int k = 0; k < 30; ++k)
        cases[1].columns.insert(3 * k);
    // The 30 regular centres end at 88 and paint column 87. One more stroke is held at the last
    // column, 89, and paints column 88.
    cases[1].columns.insert(88);
    for (int k = 0; k < 17; ++k)
        cases[1].rows.insert({3 * k, 3 * k + 1});
    for (const Case& c : cases) {
        Scratch s;
        auto fx = s.make();
        dots(*fx);
        fx->brushDensity = c.density;
        auto src = flatPicture(W, H, 0xFF808080u);
        auto target = flatPicture(W, H, 0x12345678u);
        ASSERT_TRUE(fx->apply(ClipRect(0, 0, W, H), *target, *src, nullptr));
        std::set<int> columns, rows;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const uint32_t p = target->argb()[y * W + x];
                EXPECT_EQ(p >> 24, 0x12u);
                // Each pixel must be either black dot or white background, so a blended or
                // misplaced stroke edge fails here. The sets collect the columns and rows that
                // hold a dot, not whether each crossing has one.
                if ((p & 0xFFFFFF) == 0) {
                    columns.insert(x);
                    rows.insert(y);
                } else {
                    EXPECT_EQ(p & 0xFFFFFF, 0xFFFFFFu) << x << "," << y;
                }
            }
        EXPECT_EQ(columns, c.columns) << "density " << c.density;
        EXPECT_EQ(rows, c.rows) << "density " << c.density;
    }
}

TEST(FxVelvano, ApplyLimitsOutOfRangeValues)
{
    // Each row renders the picture twice, once with the wild value and once with the limit it
    // should act as, and the two results must match byte for byte. Density 43 is listed because a
    // spacing of 43 - density would reach 0 there.
    struct Case {
        int FxVelvano::*member;
        int wild, limited;
    } cases[] = {
        {&FxVelvano::brushDensity, 43, 40},    {&FxVelvano::brushDensity, 1000, 40},
        {&FxVelvano::brushDensity, -7, 1},     {&FxVelvano::minSize, 1000000, 100},
        {&FxVelvano::maxSize, -5, 1},          {&FxVelvano::sizeVar, 500, 98},
        {&FxVelvano::orientVar, 1000, 100},    {&FxVelvano::transpVar, -3, 0},
        {&FxVelvano::minTransp, 1000, 100},    {&FxVelvano::maxTransp, -100, 0},
        {&FxVelvano::colorHVar, 100000, 255},  {&FxVelvano::colorSVar, -1, 0},
        {&FxVelvano::colorBVar, 300, 255},     {&FxVelvano::placeVert, 1000, 100},
        {&FxVelvano::placeHorz, -50, 0},       {&FxVelvano::brushRelief, 9, 3},
        {&FxVelvano::brushRelief, -2, 0},      {&FxVelvano::paperRelief, 100000, 255},
        {&FxVelvano::paperRelief, -9, 0},
    };
    auto src = picture();
    Scratch s;
    for (const Case& c : cases) {
        std::vector<uint8_t> results[2];
        for (int i = 0; i < 2; ++i) {
            auto fx = s.make();
            fx->setBrushMap(flatMap(16, 16, 200));
            fx->setPaperMap(flatMap(5, 3, 90));
            // The variations and relief are switched on so that the member under test has
            // something to act on. They must be set before the row's own value is written, or they
            // would overwrite it.
            fx->sizeVar = fx->transpVar = 20;
            fx->maxTransp = 50;
            fx->colorHVar = fx->colorSVar = fx->colorBVar = 30;
            fx->brushRelief = 1;
            // The distance between these two angles is 4000000000, more than an int can hold. Both
            // runs use the same pair, so this asks apply to cope with them and is not part of the
            // comparison.
            fx->maxOrient = 2000000000;
            fx->minOrient = -2000000000;
            (*fx).*c.member = i == 0 ? c.wild : c.limited;
            auto target = otherPicture();
            ASSERT_TRUE(fx->apply(ClipRect(0, 0, kW, kH), *target, *src, nullptr));
            results[i].assign(target->pixels(), target->pixels() + kW * kH * 4);
        }
        EXPECT_EQ(results[0], results[1]) << c.wild << " as " << c.limited;
    }
}

// Variation moves a value downwards here and is not centred on it: 10 gives offsets from -12 to
// -3. That range holds exactly ten integers, so finding ten distinct offsets also shows that there
// are no gaps.
TEST(FxVelvano, SizeVarTenSpreadsFromMinusTwelveToMinusThree)
{
    const GSeededNoise noise(FxVelvano::kSeed);
    std::set<int> offsets;
    for (uint32_t p = 0; p < 4000; ++p)
        offsets.insert(FxVelvano::spread(128, 10, p * 28475u, noise) - 128);
    EXPECT_EQ(*offsets.begin(), -12);
    EXPECT_EQ(*offsets.rbegin(), -3);
    EXPECT_EQ(offsets.size(), 10u);
    // A variation of 0 returns the value as it is, without the downward shift.
    EXPECT_EQ(FxVelvano::spread(250, 0, 7, noise), 250);
    for (uint32_t p = 0; p < 200; ++p) {
        // Near the ends the result is held inside 0..255: 3 lowered by a large spread stops at 0
        // instead of wrapping to a high byte.
        EXPECT_GE(FxVelvano::spread(3, 98, p, noise), 0);
        EXPECT_LE(FxVelvano::spread(254, 98, p, noise), 255);
    }
}

TEST(FxVelvano, HueSpreadLowersTheHueAndWrapsBy359)
{
    const GSeededNoise noise(FxVelvano::kSeed);
    const int W = 50;
    int wrapped = 0;
    for (int x = 0; x < 40; ++x) {
        int c[3] = {255, 43, 0};  // given to rgbToHsv as (r, g, b): hue 10.1
        float h0, s0, v0;
        rgbToHsv(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, h0, s0, v0);
        // The noise position is the sum of the channels plus x + y * W. For this colour on row 3
        // that is 298 + 150 + x, so each x draws its own noise. The test must use the same sum as
        // the effect, or the expected hue is unrelated.
        const unsigned n = noise.value(256, int(uint32_t(c[0] + c[1] + c[2]) + uint32_t(x) + 3u * W));
        double expected = h0 - 359.0 * n / 255;
        // A hue that falls below zero has 359 added, not 360. With noise 255 the full 359 is taken
        // off and added again, so the hue ends where it began.
        if (expected < 0) {
            expected += 359;
            ++wrapped;
        }
        FxVelvano::spreadColour(c, x, 3, W, 255, 0, 0, noise);
        float h, sat, v;
        rgbToHsv(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, h, sat, v);
        // The tolerance covers the way back through 8-bit channels, where the hue can no longer be
        // represented exactly.
        EXPECT_NEAR(h, expected, 1.5) << "x " << x << " noise " << n;
        EXPECT_NEAR(sat, 1.0, 0.01);
        EXPECT_NEAR(v, 1.0, 0.01);
    }
    // Guards the loop itself: if no x led to a negative hue, the wrap would have gone untested.
    EXPECT_GT(wrapped, 0);
    int same[3] = {1, 2, 3};
    FxVelvano::spreadColour(same, 4, 5, W, 0, 0, 0, noise);
    // Packs the three channels into one number, so (1, 2, 3) unchanged reads as 10203.
    EXPECT_EQ(same[0] * 10000 + same[1] * 100 + same[2], 10203);
}

TEST(FxVelvano, SourceValues)
{
    const GSeededNoise noise(FxVelvano::kSeed);
    struct Case {
        // A row gives the source type, the position, the picture size, the three channel values
        // and the expected byte.
        int type, x, y, w, h, m0, m1, m2, value;
    } cases[] = {
        {0, 7, 9, 20, 20, 0, 0, 0, int(noise.value(256, 63))},
        {0, -5, 30, 20, 20, 0, 0, 0, int(noise.value(256, 0))},  // (0, 19): clamped first
        {1, 0, 0, 9, 9, 10, 250, 3, 250},
        {2, 0, 0, 9, 9, 0, 0, 255, 170},    // hue 240 of (0, 0, 1)
        {2, 0, 0, 9, 9, 255, 255, 255, 0},
        {3, 0, 0, 9, 9, 255, 0, 0, 255},
        {3, 0, 0, 9, 9, 200, 100, 100, 127},
        {4, 3, 8, 9, 9, 0, 0, 0, 8 * 255 / 9},
        {4, 3, 99, 9, 9, 0, 0, 0, 8 * 255 / 9},
        {5, 3, 8, 9, 9, 0, 0, 0, 3 * 255 / 9},
        {6, 0, 0, 10, 10, 0, 0, 0, 255},
        {6, 5, 5, 10, 10, 0, 0, 0, 0},
        {6, 0, 0, 1, 1, 0, 0, 0, 0},
        {7, 0, 0, 1, 1, 0, 0, 0, 127},
        {7, 5, 0, 10, 10, 0, 0, 0, 191},    // (atan2(5, 0) + pi) * 255 / (2 pi) = 191.25
        {8, 0, 0, 9, 9, 11, 22, 33, 11},
        {9, 0, 0, 9, 9, 11, 22, 33, 22},
        {10, 0, 0, 9, 9, 11, 22, 33, 33},
        {11, 0, 0, 9, 9, 11, 22, 34, 22},
        {12, 0, 0, 9, 9, 11, 22, 33, 0},
        {-1, 0, 0, 9, 9, 11, 22, 33, 0},
    };
    // Type 0 draws its noise at x * y after clamping the position, so (7, 9) reads 63. Hue and
    // saturation are scaled to a byte with the fraction dropped: 240 * 255 / 360 = 170, and 0.5 *
    // 255 = 127. Type 11 is the average, (11 + 22 + 34) / 3 = 22. The 1 x 1 rows need care with
    // types 6 and 7, since a distance scaled by the half diagonal would divide by zero. Unknown
    // types give 0.
    for (const Case& c : cases)
        EXPECT_EQ(FxVelvano::sourceValue(c.type, c.x, c.y, c.w, c.h, c.m0, c.m1, c.m2, noise), c.value)
            << "type " << c.type << " at " << c.x << "," << c.y;
}

TEST(FxVelvano, MaskSelectingNothingLeavesTheSource)
{
    Scratch s;
    auto fx = s.make();
    fx->setBrushMap(flatMap(9, 9, 255));
    fx->setPaperMap(flatMap(4, 4, 250));
    auto src = picture();
    auto target = otherPicture();
    const auto before = otherPicture();
    PixChannel none(GSize(kW, kH));
    // An all-zero mask does not mean that apply leaves the target alone: inside the rectangle it
    // still receives the source's colours, just without any painting.
    std::fill(none.pixels(), none.pixels() + kW * kH, uint8_t(0));
    const ClipRect rect(3, 2, 15, 11);
    ASSERT_TRUE(fx->apply(rect, *target, *src, &none));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // The right and bottom edges, 15 and 11, belong to the rectangle. The alpha comes from
            // the target inside as well as outside.
            const bool inside = x >= 3 && x <= 15 && y >= 2 && y <= 11;
            const uint32_t expected = inside ? (before->argb()[y * kW + x] & 0xFF000000u) |
                                                   (src->argb()[y * kW + x] & 0xFFFFFFu)
                                             : before->argb()[y * kW + x];
            EXPECT_EQ(target->argb()[y * kW + x], expected) << x << "," << y;
        }
}

// The variations are on here, so equal runs show that the noise depends on the seed and position
// and not on earlier calls.
TEST(FxVelvano, RunsRepeatAndAPartDrawsTheStrokesOfTheWhole)
{
    Scratch s;
    auto fx = s.make();
    fx->setBrushMap(flatMap(12, 12, 180));
    fx->setPaperMap(flatMap(3, 3, 140));
    fx->sizeVar = 30;
    fx->orientVar = 50;
    fx->colorHVar = 20;
    fx->brushRelief = 2;
    fx->minSize = 6;
    fx->maxSize = 12;
    const int W = 64, H = 48;
    auto src = std::make_unique<PixMapARGB32>(GSize(W, H));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            src->argb()[y * W + x] = 0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 5) << 8 | uint32_t(x * y & 255);
    auto whole = flatPicture(W, H, 0);
    auto again = flatPicture(W, H, 0);
    auto part = flatPicture(W, H, 0);
    ASSERT_TRUE(fx->apply(ClipRect(0, 0, W, H), *whole, *src, nullptr));
    ASSERT_TRUE(fx->apply(ClipRect(0, 0, W, H), *again, *src, nullptr));
    EXPECT_EQ(0, std::memcmp(whole->pixels(), again->pixels(), std::size_t(W * H * 4)));
    // Strokes centred outside this rectangle reach into it, and later strokes cover earlier ones.
    // The part matches the whole only if those outer strokes are drawn too, in the same order and
    // with the same noise.
    ASSERT_TRUE(fx->apply(ClipRect(20, 15, 40, 35), *part, *src, nullptr));
    for (int y = 15; y <= 35; ++y)
        for (int x = 20; x <= 40; ++x)
            EXPECT_EQ(part->argb()[y * W + x], whole->argb()[y * W + x]) << x << "," << y;
    // The target may be the source.
    auto same = std::make_unique<PixMapARGB32>(*src);
    // Strokes take colours from the picture while they overwrite it, so apply has to read from an
    // untouched copy when both maps are one object.
    ASSERT_TRUE(fx->apply(ClipRect(0, 0, W, H), *same, *same, nullptr));
    for (int i = 0; i < W * H; ++i)
        ASSERT_EQ(same->argb()[i] & 0xFFFFFFu, whole->argb()[i] & 0xFFFFFFu) << i;
}

TEST(FxVelvano, BackgroundAndPaperAtTheRectangleEdges)
{
    struct Case {
        const char* what;
        ClipRect rect;
        // A paperValue of -1 stands for an empty paper map.
        int paperValue, threshold, relief, bgType;
        int l, t, r, b;  // the pixels written, inclusive
        // A value of 2 means that the target's own colour stays. In the relief row each channel of
        // 0x102030 rises by 127, so 0x10 becomes 0x8F. In the threshold row the background type is
        // 1, the source's colour, and yet bgColor appears: pixels below the paper threshold take
        // that colour.
        uint32_t colour;  // 0xRRGGBB written there; 1 for the source's colour
    } cases[] = {
        {"right and bottom clamped", ClipRect(18, 12, 40, 40), -1, 0, 50, 0, 18, 12, kW - 1, kH - 1, 0x102030},
        {"right column and bottom row included", ClipRect(2, 3, 5, 6), -1, 0, 50, 0, 2, 3, 5, 6, 0x102030},
        {"threshold 1 on paper 0 shows the paper colour", ClipRect(0, 0, kW, kH), 0, 1, 0, 1, 0, 0, kW - 1, kH - 1,
         0x102030},
        {"threshold 0 and relief 0 press nothing", ClipRect(0, 0, kW, kH), 0, 0, 0, 1, 0, 0, kW - 1, kH - 1, 1},
        {"relief 255 on paper 255", ClipRect(0, 0, 4, 4), 255, 0, 255, 0, 0, 0, 4, 4, 0x8F9FAF},
        {"another background type writes nothing", ClipRect(0, 0, kW, kH), -1, 0, 50, 2, 0, 0, kW - 1, kH - 1, 2},
    };
    auto src = picture();
    for (const Case& c : cases) {
        Scratch s;
        auto fx = s.make();
        fx->setBrushMap(std::make_unique<CharMap>());  // an empty brush: no stroke leaves a trace
        fx->setPaperMap(c.paperValue < 0 ? std::make_unique<CharMap>() : flatMap(3, 2, uint8_t(c.paperValue)));
        fx->bgColor = 0x102030;
        fx->bgType = c.bgType;
        fx->paperThreshold = c.threshold;
        fx->paperRelief = c.relief;
        auto target = otherPicture();
        const auto before = otherPicture();
        ASSERT_TRUE(fx->apply(c.rect, *target, *src, nullptr));
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const uint32_t old = before->argb()[y * kW + x];
                uint32_t expected = old;
                // The limits l, t, r and b are inclusive. Pixels beyond them must keep both colour
                // and alpha, which catches a rectangle that runs one column or row too far.
                if (x >= c.l && x <= c.r && y >= c.t && y <= c.b)
                    expected = (old & 0xFF000000u) | (c.colour == 1   ? src->argb()[y * kW + x] & 0xFFFFFFu
                                                      : c.colour == 2 ? old & 0xFFFFFFu
                                                                      : c.colour);
                ASSERT_EQ(target->argb()[y * kW + x], expected) << c.what << " at " << x << "," << y;
            }
    }
}

TEST(FxVelvano, WithoutABrushNothingIsWrittenAndOnePixelPicturesWork)
{
    Scratch s;
    auto fx = s.make();
    // A null brush makes apply return true without touching the target, not even for the
    // background. An empty map, as in the test before, still lets the background be written.
    fx->setBrushMap(nullptr);
    auto src = picture();
    auto target = otherPicture();
    const auto before = otherPicture();
    ASSERT_TRUE(fx->apply(ClipRect(0, 0, kW, kH), *target, *src, nullptr));
    EXPECT_EQ(0, std::memcmp(target->pixels(), before->pixels(), std::size_t(kW * kH * 4)));

    dots(*fx);
    fx->brushColor = 0x0000FF;
    auto one = flatPicture(1, 1, 0xFF000000u);
    auto out = flatPicture(1, 1, 0x7F000000u);
    // Types 0, 6 and 7 are noise, distance from the centre and angle. On a single pixel the last
    // two have no distance or direction to measure, so this is where a division by zero would
    // surface.
    for (int type : {0, 6, 7}) {
        fx->sizeType = fx->orientType = fx->placeType = type;
        ASSERT_TRUE(fx->apply(ClipRect(0, 0, 1, 1), *out, *one, nullptr));
        EXPECT_EQ(out->argb()[0] >> 24, 0x7Fu);
    }
    auto tiny = flatPicture(0, 0, 0);
    // An empty picture is a success with nothing to do, whereas a target and source of different
    // sizes, just below, are refused.
    EXPECT_TRUE(fx->apply(ClipRect(0, 0, 0, 0), *tiny, *tiny, nullptr));
    auto small = flatPicture(2, 2, 0);
    EXPECT_FALSE(fx->apply(ClipRect(0, 0, 2, 2), *small, *one, nullptr));
}

TEST(FxVelvano, PresetListIsSortedWithoutRegardToCase)
{
    Scratch s;
    s.presets();
    // Upper and lower case sort together, and names equal apart from case keep a fixed order, "A"
    // before "a". The hidden file and the folder "dir" must not appear in the list.
    for (const char* name : {"b", "A", "c", "B2", ".hidden", "a"})
        s.dir.write(std::string("fx/art_presets/") + name, presetFile("x.bmp", "y.bmp", 1));
    std::filesystem::create_directories(s.preset("dir"));
    auto fx = s.make();
    std::vector<std::string> names;
    for (const GString& n : fx->presetList())
        names.push_back(text(n));
    EXPECT_EQ(names, (std::vector<std::string>{"A", "a", "b", "B2", "c"}));
}

TEST(FxVelvano, PresetNumbersChooseListPositions)
{
    Scratch s;
    s.presets();
    // 13 presets whose list position p holds "BrushDensity" 100 + p.
    const char* names[] = {"p00", "P01", "p02", "P03", "p04", "p05", "p06", "p07", "p08", "p09", "p10", "P11", "p12"};
    for (int p = 0; p < 13; ++p) {
        std::string file = presetFile("b" + std::to_string(p) + ".bmp", "paper.bmp", 0);
        // The second integer is "BrushDensity". Giving it 100 + p lets the density read after a
        // choice reveal which list position was loaded.
        putLE32(file, 524 + 4, 100 + p);
        s.dir.write(std::string("fx/art_presets/") + names[p], file);
    }
    std::filesystem::create_directories(s.dir / "fx/art_brushes");
    s.dir.write("fx/art_brushes/b10.bmp", tinyBmp(99));
    struct Case {
        // Preset numbers are not list positions: 2 chooses position 1, and 1 chooses position 2.
        // Numbers 14 and 25 are accepted but lie past the 13 files, so current becomes 13 and 24,
        // nothing is selected and no parameter changes. 26 and -1 are ignored. In the table -2
        // means the value from before the call, and a density of -1 means the 7 set beforehand.
        int n, selected, current, density;
    } cases[] = {
        {0, 0, 0, 100}, {2, 1, 1, 101}, {1, 2, 2, 102}, {12, 10, 10, 110}, {10, 11, 11, 111},
        {25, -1, 24, -1}, {14, -1, 13, -1}, {26, -2, -2, -1}, {-1, -2, -2, -1},
    };
    for (const Case& c : cases) {
        auto fx = s.make();
        fx->brushDensity = 7;
        const int selectedBefore = fx->selectedPreset(), currentBefore = fx->currentPreset();
        fx->applyPreset(c.n);
        EXPECT_EQ(fx->selectedPreset(), c.selected == -2 ? selectedBefore : c.selected) << "preset " << c.n;
        EXPECT_EQ(fx->currentPreset(), c.current == -2 ? currentBefore : c.current) << "preset " << c.n;
        EXPECT_EQ(fx->brushDensity, c.density < 0 ? 7 : c.density) << "preset " << c.n;
        if (c.n == 12) {
            // Choosing reloads the maps from the preset's names.
            ASSERT_FALSE(fx->brushMap()->isEmpty());
            // Number 12 chooses position 10, whose file names b10.bmp, the one brush file written
            // above.
            EXPECT_EQ(fx->brushMap()->at(0, 0), 99);
            EXPECT_EQ(text(fx->paper), "paper.bmp");
        }
    }
}

TEST(FxVelvano, PresetFilesThatAreNoPresetsChangeNothing)
{
    Scratch s;
    s.presets();
    // The paper name is longer than its field, so the field holds 260 letters and no zero. Reading
    // it must stop at 259 and not run on into the integers.
    const std::string good = presetFile("brush.bmp", std::string(300, 'p'), 1000);
    std::string magic = good;
    magic[3] = 'X';
    s.dir.write("fx/art_presets/good", good);
    // One byte short of the full 632, so the last integer is incomplete and the file must be
    // refused as a whole. Extra bytes after the 632, as in "long", do no harm.
    s.dir.write("fx/art_presets/short", good.substr(0, 631));
    s.dir.write("fx/art_presets/magic", magic);
    s.dir.write("fx/art_presets/long", good + "more");
    auto fx = s.make();
    for (const char* name : {"short", "magic", "missing", "", "..", "."}) {
        EXPECT_FALSE(fx->readPreset(name)) << name;
        // The parameters are checked after each refusal, since a reader that filled them in before
        // noticing the problem would leave a half-loaded preset.
        EXPECT_EQ(fx->brushDensity, 33) << name;
        EXPECT_EQ(text(fx->brush), "t_brush2.bmp") << name;
    }
    for (const char* name : {"good", "long"}) {
        ASSERT_TRUE(fx->readPreset(name)) << name;
        EXPECT_EQ(text(fx->brush), "brush.bmp");
        EXPECT_EQ(text(fx->paper), std::string(259, 'p'));  // a field without a zero
        EXPECT_EQ(fx->userDefined, 1000);
        // The last of the 27 integers, 1000 + 26, shows that the fields are read through to the
        // end of the file.
        EXPECT_EQ(fx->paperThreshold, 1026);
    }
}

TEST(FxVelvano, SavingChoosingAndDeleting)
{
    Scratch s;
    s.presets();
    s.dir.write("fx/art_presets/Eins", presetFile("e.bmp", "f.bmp", 5));
    auto fx = s.make();
    ASSERT_EQ(fx->presetList().size(), 1u);

    // An existing name: the file stays as it was.
    EXPECT_EQ(fx->savePreset("Eins"), FxVelvano::SaveResult::Exists);
    std::ifstream in(s.preset("Eins"), std::ios::binary);
    const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, presetFile("e.bmp", "f.bmp", 5));

    // Saved, then chosen: every parameter comes back, "UserDefined" as 1.
    const std::string path = s.dir / "elsewhere/brush.bmp";
    fx->brush = path.c_str();
    fx->userDefined = 0;
    const std::array<int*, 5> some = {&fx->brushDensity, &fx->bgColor, &fx->maxOrient, &fx->colorSVar,
                                      &fx->paperThreshold};
    // These values lie far outside what apply works with. They must come back unchanged, so saving
    // and choosing store the numbers as they are and leave the limiting to apply.
    for (std::size_t i = 0; i < some.size(); ++i)
        *some[i] = -1000 - int(i);
    GParamSet saved;
    EXPECT_EQ(fx->savePreset("aus Datei"), FxVelvano::SaveResult::Saved);
    // Exported after saving, not before: by then the effect itself holds "UserDefined" as 1, and
    // the comparison with the chosen preset needs that value.
    fx->exportParams(saved);
    ASSERT_EQ(fx->presetList().size(), 2u);
    EXPECT_EQ(fx->currentPreset(), 0);  // "aus Datei" before "Eins"
    EXPECT_EQ(fx->selectedPreset(), 0);
    // Wipes the saved values from the effect, so what comes back later can only have been read
    // from the file.
    fx->setDefaults();
    fx->choosePreset(1);
    // "Eins" was written with first = 5, so its second integer is 6. Choosing it also moves the
    // selection away before the saved preset is chosen again.
    EXPECT_EQ(fx->brushDensity, 5 + 1);
    fx->choosePreset(0);
    GParamSet chosen;
    fx->exportParams(chosen);
    EXPECT_TRUE(chosen.equals(saved));
    EXPECT_EQ(fx->userDefined, 1);
    EXPECT_EQ(text(fx->brush), path);

    // Deleting needs a selected entry.
    fx->choosePreset(5);
    EXPECT_EQ(fx->selectedPreset(), -1);
    EXPECT_FALSE(fx->deletePreset());
    EXPECT_EQ(fx->presetList().size(), 2u);
    fx->choosePreset(1);
    EXPECT_TRUE(fx->deletePreset());
    EXPECT_FALSE(std::filesystem::exists(s.preset("Eins")));
    EXPECT_EQ(fx->presetList().size(), 1u);
    // After a deletion neither a current nor a selected preset remains, so a second delete cannot
    // hit the entry that moved up.
    EXPECT_EQ(fx->currentPreset(), -1);
    EXPECT_EQ(fx->selectedPreset(), -1);
}

TEST(FxVelvano, SavingRefusesNamesOutsideTheFolderAndUnstorableParameters)
{
    Scratch s;
    s.presets();
    auto fx = s.make();
    // The names cover empty, the folder itself and its parent, relative and absolute paths, and a
    // leading dot, which the preset list would hide. The listings below show that a refusal leaves
    // nothing behind at any level.
    for (const char* name : {"", ".", "..", "../x", "a/b", ".versteckt", "/tmp/x"})
        EXPECT_EQ(fx->savePreset(name), FxVelvano::SaveResult::NotSaved) << name;
    EXPECT_EQ(ghtest::folderListing(s.dir.path()), "fx");
    EXPECT_EQ(ghtest::folderListing(s.dir / "fx"), "art_presets");
    EXPECT_EQ(ghtest::folderListing(s.dir / "fx/art_presets"), "");

    // A stored name needs room for its final zero, so 259 characters is the longest that fits the
    // 260-byte field. The row that saves must stay last: its file would make the exists check fail
    // for any refused row after it.
    struct Case {
        std::string brush, paper;
        bool saved;
    } cases[] = {
        {"", "p.bmp", false},
        {"b.bmp", "", false},
        {std::string(260, 'b'), "p.bmp", false},
        {"b.bmp", std::string(260, 'p'), false},
        {std::string(259, 'b'), std::string(259, 'p'), true},
    };
    for (const Case& c : cases) {
        fx->brush = c.brush.c_str();
        fx->paper = c.paper.c_str();
        EXPECT_EQ(fx->writePreset("n"), c.saved) << c.brush.size() << " " << c.paper.size();
        EXPECT_EQ(std::filesystem::exists(s.preset("n")), c.saved);
    }
    // Reads back the file of the last row, to show that a name of the full 259 characters is
    // neither cut nor run together with the next field.
    ASSERT_TRUE(fx->readPreset("n"));
    EXPECT_EQ(text(fx->brush), std::string(259, 'b'));

    // Without the presets folder nothing is listed or saved.
    Scratch bare;
    auto other = bare.make();
    EXPECT_TRUE(other->presetList().empty());
    EXPECT_EQ(other->savePreset("x"), FxVelvano::SaveResult::NotSaved);
}

}  // namespace
