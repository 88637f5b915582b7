// The convolution, the two sharpen effects, the edge finder and the relief:
// the edge cases that show their rules on small pictures (the arithmetic
// over whole pictures is held against numpy in check_fx_conv.py).

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>

#include "EffectParamTable.h"
#include "FxBiDirSharpen.h"
#include "FxConvolution.h"
#include "FxEdges.h"
#include "FxPictures.h"
#include "FxRelief.h"
#include "FxSharpen.h"

namespace {

using namespace fxtest;

// A w x h picture of grey v with alpha 0x5A, one pixel (px, py) of grey spot.
std::unique_ptr<PixMapARGB32> greyPicture(int w, int h, int v, int px = -1, int py = -1, int spot = 0)
{
    // With the default px and py of -1 no pixel matches and the picture is flat.
    auto map = std::make_unique<PixMapARGB32>(GSize(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t g = uint32_t(x == px && y == py ? spot : v);
            map->argb()[y * w + x] = 0x5A000000u | g << 16 | g << 8 | g;
        }
    return map;
}

// The effect over the whole source into a fresh target of alpha 0x33.
std::unique_ptr<PixMapARGB32> applied(GH::Effect& fx, const PixMapARGB32& src)
{
    // The target's alpha 0x33 differs from the 0x5A that greyPicture writes, so the tests can see
    // whose alpha ends up in the result.
    auto target = std::make_unique<PixMapARGB32>(src.size());
    for (int64_t i = 0; i < int64_t(src.width()) * src.height(); ++i)
        target->argb()[i] = 0x33000000u;
    EXPECT_TRUE(fx.apply(ClipRect(src.size()), *target, src, nullptr));
    return target;
}

// Reads the lowest byte of a pixel. On the grey pictures this one channel stands for all three.
int blue(const PixMapARGB32& map, int x, int y)
{
    return int(map.argb()[y * map.width() + x] & 0xFF);
}

// Whether every pixel has the source's colour and alpha 0x33.
bool keepsColours(const PixMapARGB32& out, const PixMapARGB32& src)
{
    for (int64_t i = 0; i < int64_t(src.width()) * src.height(); ++i)
        if (out.argb()[i] != (0x33000000u | (src.argb()[i] & 0xFFFFFFu)))
            return false;
    return true;
}

// Builds a 5 x 5 kernel from pairs of cell index and weight, with the cells not named set to 0.
// Cells run row by row: 0 is the top left corner, 12 the centre, 24 the bottom right corner. The
// caller owns the result.
FxConvolution* convolution(std::initializer_list<std::pair<int, int>> weights, int divisor, int bias)
{
    auto* fx = new FxConvolution;
    std::fill(std::begin(fx->kernel), std::end(fx->kernel), 0);
    for (const auto& w : weights)
        fx->kernel[w.first] = w.second;
    fx->divisor = divisor;
    fx->bias = bias;
    return fx;
}

// Gives all 25 cells the same weight, which makes the sum on a flat picture 25 times weight times
// grey.
FxConvolution* uniform(int weight, int divisor, int bias)
{
    auto* fx = convolution({}, divisor, bias);
    std::fill(std::begin(fx->kernel), std::end(fx->kernel), weight);
    return fx;
}

// One setting of the convolution with the grey value that goes in and the one expected out.
struct ConvCase {
    const char* name;
    std::function<FxConvolution*()> make;
    int grey;  // of a flat picture, so the border rule does not matter
    int want;
};

// The order is sum, divide with truncation toward zero, add the bias, clamp to 0..255. For
// instance -7 / 2 is -3 and the bias 10 makes it 7; with INT_MIN over INT_MIN, 25 x 3 = 75 and the
// bias -20 leaves 55. The INT_MAX and INT_MIN rows have sums far beyond 32 bits, and a bias of
// INT_MIN must not wrap around.
const ConvCase kConvCases[] = {
    {"identity", [] { return new FxConvolution; }, 77, 77},
    {"-7 / 2 is -3 before the bias", [] { return convolution({{12, -1}}, 2, 10); }, 7, 7},
    {"above 255 clamps", [] { return convolution({{12, 1}}, 1, 300); }, 7, 255},
    {"below 0 clamps", [] { return convolution({{12, 1}}, 1, -300); }, 200, 0},
    {"divisor 0 counts as 1", [] { return convolution({{12, 3}}, 0, 0); }, 50, 150},
    {"negative divisor", [] { return convolution({{12, -1}}, -1, 0); }, 40, 40},
    {"10^8 over 10^8", [] { return convolution({{12, 100000000}}, 100000000, 0); }, 201, 201},
    {"25 x INT_MAX over INT_MAX", [] { return uniform(INT_MAX, INT_MAX, 0); }, 9, 225},
    {"25 x INT_MIN over -1", [] { return uniform(INT_MIN, -1, 0); }, 1, 255},
    {"25 x INT_MIN over INT_MIN", [] { return uniform(INT_MIN, INT_MIN, -20); }, 3, 55},
    {"bias INT_MIN", [] { return convolution({{12, 1}}, 1, INT_MIN); }, 255, 0},
};

TEST(FxConvolution, ArithmeticOnFlatPictures)
{
    for (const ConvCase& c : kConvCases) {
        std::unique_ptr<FxConvolution> fx(c.make());
        auto src = greyPicture(6, 5, c.grey);
        auto out = applied(*fx, *src);
        for (int i = 0; i < 30; ++i)
            EXPECT_EQ(out->argb()[i], 0x33000000u | uint32_t(c.want) * 0x010101u) << c.name << " at " << i;
    }
}

TEST(FxConvolution, LargeSumsDivideExactly)
{
    // One weight w in the centre over every grey value: sums of w * v up to
    // the largest a 32-bit sum can hold, and beyond (64-bit sums), against
    // the plain quotient.
    PixMapARGB32 ramp(GSize(256, 1));
    for (uint32_t v = 0; v < 256; ++v)
        ramp.argb()[v] = v * 0x010101u;
    // Each row is weight, divisor, bias. 8421504 is the largest weight whose product with 255
    // still fits a signed 32-bit sum (2147483520); 8421505 would pass it. The neighbouring
    // divisors put quotients just below or above a whole number: 8400000 * 255 / 8400001 is a
    // little under 255 and must give 254, so a division that rounds up would be caught.
    const int32_t cases[][3] = {
        {8400000, 8400001, 0},    {8400000, 8399999, 0},  {-8400000, -8400001, 0}, {8421504, 8421504, 0},
        {8421504, 32897, -3},     {-8421504, 32897, 255}, {8421504, -32899, 255},  {3, 2, 0},
        {-5, 3, 200},             {7, 1 << 30, 0},        {INT_MAX, 8421505, -1},  {INT_MIN, INT_MIN / 255, 0},
    };
    for (const auto& c : cases) {
        std::unique_ptr<FxConvolution> fx(convolution({{12, c[0]}}, c[1], c[2]));
        auto out = applied(*fx, ramp);
        for (int v = 0; v < 256; ++v) {
            // The reference works in 64 bits throughout. With 8421504 / 32897, about 255.996, grey
            // 1 gives 255 after truncation and 252 with the bias -3.
            const int64_t q = int64_t(c[0]) * v / c[1] + c[2];
            ASSERT_EQ(blue(*out, v, 0), int(std::clamp<int64_t>(q, 0, 255))) << c[0] << " / " << c[1] << " at " << v;
        }
    }
}

// The default kernel changes nothing, yet the effect must not report itself neutral, and it offers
// no parameter table.
TEST(FxConvolution, IdentityKeepsThePictureButIsNeverNeutral)
{
    FxConvolution fx;
    EXPECT_FALSE(fx.isNeutral());
    EXPECT_EQ(fx.paramTable(), nullptr);
    auto src = picture();
    EXPECT_TRUE(keepsColours(*applied(fx, *src), *src));
}

TEST(FxConvolution, BorderPixelsRepeat)
{
    // A single weight at the top left corner of the kernel takes the pixel
    // two up and two left; at the bottom right two down and two right.
    auto src = picture();
    for (int cell : {0, 24}) {
        std::unique_ptr<FxConvolution> fx(convolution({{cell, 1}}, 1, 0));
        auto out = applied(*fx, *src);
        // Cell 0 lies two rows and two columns before the centre, cell 24 two after it, so the
        // whole picture appears shifted by d in both directions.
        const int d = cell == 0 ? -2 : 2;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // A position outside the picture is moved to the nearest border pixel: with cell
                // 0, column 1 asks for column -1 and gets column 0.
                const int sx = std::clamp(x + d, 0, kW - 1), sy = std::clamp(y + d, 0, kH - 1);
                EXPECT_EQ(out->argb()[y * kW + x], 0x33000000u | (src->argb()[sy * kW + sx] & 0xFFFFFFu))
                    << cell << " at " << x << "," << y;
            }
    }
}

// An array of 4 values does not fit the 25 cells, so the kernel stays at its default, but the
// divisor and bias from the same set are still taken over. One bad entry does not reject the rest.
TEST(FxConvolution, KernelOfAnotherCountIsNotImported)
{
    FxConvolution fx;
    GParamSet params;
    const int four[4] = {1, 2, 3, 4};
    params.setIntArray("Kernel", four, 4);
    params.setInt("Divisor", 7);
    params.setInt("Bias", -3);
    fx.importParams(params);
    EXPECT_EQ(fx.kernel[0], 0);
    EXPECT_EQ(fx.kernel[12], 1);
    EXPECT_EQ(fx.divisor, 7);
    EXPECT_EQ(fx.bias, -3);
    // The export must write the full 25 cells, so that a later import finds the count it needs.
    GParamSet out;
    fx.exportParams(out);
    int kernel[25] = {};
    EXPECT_TRUE(out.getIntArray("Kernel", kernel, 25));
    EXPECT_EQ(kernel[12], 1);
}

TEST(FxConvolution, RoutineRefusesEvenSizes)
{
    FxConvolution fx;
    auto src = picture();
    auto target = otherPicture();
    const int32_t k[4] = {1, 1, 1, 1};
    // An even size has no centre cell and is refused with false. The same array passes with size
    // 1, which needs only its first weight.
    EXPECT_FALSE(fx::applyConvolution(2, k, 1, 0, fx, ClipRect(0, 0, kW, kH), *target, *src, nullptr));
    EXPECT_TRUE(fx::applyConvolution(1, k, 1, 0, fx, ClipRect(0, 0, kW, kH), *target, *src, nullptr));
}

// In these formulas c is the pixel and s the sum of its four neighbours. On the flat grey of 90, s
// is 360 and all three strengths return 90: (720 - 360) / 4, (540 - 360) / 2 and 450 - 360.
TEST(FxSharpen, FlatAreasStayAndAnIsolatedPixelStandsOut)
{
    // Strength 2 is 5c - s: 100 on black gives 500, clamped; its four
    // neighbours -100, clamped. Strength 0 is (8c - s) / 4, 1 (6c - s) / 2.
    const int centre[3] = {200, 255, 255};
    for (int sharp = 0; sharp <= 2; ++sharp) {
        FxSharpen fx;
        fx.sharp = sharp;
        auto flat = greyPicture(5, 4, 90);
        EXPECT_TRUE(keepsColours(*applied(fx, *flat), *flat)) << sharp;
        auto spot = greyPicture(5, 5, 0, 2, 2, 100);
        auto out = applied(fx, *spot);
        EXPECT_EQ(blue(*out, 2, 2), centre[sharp]) << sharp;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                if (x != 2 || y != 2) {
                    EXPECT_EQ(blue(*out, x, y), 0) << sharp << " at " << x << "," << y;
                }
    }
}

TEST(FxSharpen, TargetMayBeTheSource)
{
    FxSharpen fx;
    auto src = picture();
    // The reference must be made before the in-place run, which overwrites src.
    auto separate = applied(fx, *src);
    ASSERT_TRUE(fx.apply(ClipRect(2, 1, 20, 15), *src, *src, mask().get()));
    auto original = picture();
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int i = y * kW + x;
            // A pixel changes only if it lies in the rectangle and the mask selects it. If the
            // effect read neighbours it had already sharpened, the written pixels would differ
            // from the reference made with a separate target.
            const bool written = x >= 2 && x < 20 && y >= 1 && y < 15 && maskValue(x, y);
            const uint32_t want = written ? (original->argb()[i] & 0xFF000000u) | (separate->argb()[i] & 0xFFFFFFu)
                                          : original->argb()[i];
            ASSERT_EQ(src->argb()[i], want) << x << "," << y;
        }
}

// Compares a stored value with its limit by running both. The field itself may hold anything; the
// result has to be the same as for the nearest end of 0 to 2.
TEST(FxSharpen, StrengthOutsideItsRangeIsLimited)
{
    auto src = picture();
    for (const auto& [stored, limited] : {std::pair<int, int>{7, 2}, {INT_MIN, 0}, {-1, 0}}) {
        FxSharpen a, b;
        a.sharp = stored;
        b.sharp = limited;
        auto x = applied(a, *src), y = applied(b, *src);
        // Compares whole pixels at 4 bytes each, alpha included.
        EXPECT_EQ(std::memcmp(x->pixels(), y->pixels(), size_t(kW) * kH * 4), 0) << stored;
    }
}

TEST(FxSharpen, TablePresetAndDefaults)
{
    FxSharpen fx;
    EXPECT_EQ(fx.sharp, 2);
    EffectParamTable* table = fx.paramTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->size(), 96u);
    // The table starts at its own value 0 although the field's default is 2. Applying the
    // untouched table therefore changes sharp from 2 to 0.
    EffectParamTable::Record r;
    ASSERT_TRUE(table->record(0, r));
    EXPECT_EQ(r.min, 0);
    EXPECT_EQ(r.max, 2);
    EXPECT_EQ(r.value, 0);
    EXPECT_STREQ(r.name, "Schärfen (Stärke)");
    fx.applyParamTable();
    EXPECT_EQ(fx.sharp, 0);
    FxSharpen preset;
    preset.loadPreset(0);
    EXPECT_EQ(preset.sharp, 0);
    preset.sharp = 1;
    preset.loadPreset(1);
    EXPECT_EQ(preset.sharp, 1);
}

// Runs the effect with the strength exactly as given, so the tests can also pass values outside
// the range.
std::unique_ptr<PixMapARGB32> bidir(int sharp, const PixMapARGB32& src)
{
    FxBiDirSharpen fx;
    fx.sharp = sharp;
    return applied(fx, src);
}

TEST(FxBiDirSharpen, ZeroAndMinus8192KeepThePicture)
{
    auto src = picture();
    for (int s : {0, -8192})
        EXPECT_TRUE(keepsColours(*bidir(s, *src), *src)) << s;
    // The target may be the source: samples come from a copy.
    FxBiDirSharpen fx;
    // Only the colours are compared below: separate has alpha 0x33 from applied(), while the
    // in-place picture keeps its own.
    fx.sharp = 9000;
    auto separate = applied(fx, *src);
    auto same = picture();
    ASSERT_TRUE(fx.apply(ClipRect(0, 0, kW, kH), *same, *same, nullptr));
    for (int i = 0; i < kW * kH; ++i)
        ASSERT_EQ(same->argb()[i] & 0xFFFFFFu, separate->argb()[i] & 0xFFFFFFu) << i;
}

// The weights sum to 1 inside the picture. A side pixel loses three ring cells and a corner five:
// blurring 100 gives 0.7 and 0.5 of it, 70 and 50. Sharpening loses negative weights instead, so
// the side gets 5 - 5 * 0.5 = 2.5, or 250, and the corner 3.5, clamped to 255.
TEST(FxBiDirSharpen, BordersDarkenWhenBlurringAndBrightenWhenSharpening)
{
    // Cells beyond the border are left out without rescaling. Blur -4096:
    // centre 0.2, the ring 0.1; sharpen 16384: centre 5, the ring -0.5.
    auto flat = greyPicture(6, 5, 100);
    auto blur = bidir(-4096, *flat);
    EXPECT_NEAR(blue(*blur, 2, 2), 100, 1);
    EXPECT_NEAR(blue(*blur, 0, 2), 70, 1);
    EXPECT_NEAR(blue(*blur, 0, 0), 50, 1);
    auto sharp = bidir(16384, *flat);
    EXPECT_EQ(blue(*sharp, 2, 2), 100);
    EXPECT_EQ(blue(*sharp, 3, 0), 250);
    EXPECT_EQ(blue(*sharp, 5, 4), 255);
}

// The blur does not grow steadily with the strength. Just before -8192 the white pixel is nearly
// gone, at -8192 it is back in full, and from there the blur builds up again.
TEST(FxBiDirSharpen, BlurJumpsBackPast8192AndGrowsPast10923)
{
    // One white pixel in the middle of black.
    auto spot = greyPicture(9, 9, 0, 4, 4, 255);
    EXPECT_LT(blue(*bidir(-8191, *spot), 4, 4), 40);
    EXPECT_EQ(blue(*bidir(-8192, *spot), 4, 4), 255);
    EXPECT_GT(blue(*bidir(-8193, *spot), 4, 4), 250);
    // 3 x 3 up to -10922: two pixels away stays black; 5 x 5 from -10923.
    EXPECT_EQ(blue(*bidir(-10922, *spot), 6, 4), 0);
    // At -10922 the spot reaches one pixel to the side and no further; one step on, it reaches
    // two, and the third pixel stays black.
    EXPECT_GT(blue(*bidir(-10922, *spot), 5, 4), 0);
    EXPECT_GT(blue(*bidir(-10923, *spot), 6, 4), 0);
    EXPECT_EQ(blue(*bidir(-10923, *spot), 7, 4), 0);
    // -32768 is a 7 x 7 box of 1/49 (the 9 x 9 ring weighs 0).
    auto box = bidir(-32768, *spot);
    // (1, 1) is three pixels from the spot in both directions, the corner of the 7 x 7 box, and
    // gets 255 / 49 = 5. (0, 0) is four away and gets nothing.
    EXPECT_EQ(blue(*box, 1, 1), 5);
    EXPECT_EQ(blue(*box, 0, 0), 0);
}

// The strength is limited to the range of a signed 16-bit number. Preset 0 sets it to 0, the value
// that keeps the picture, whereas the default is 2.
TEST(FxBiDirSharpen, StrengthOutsideItsRangeIsLimited)
{
    auto src = picture();
    for (const auto& [stored, limited] :
         {std::pair<int, int>{40000, 32767}, {INT_MAX, 32767}, {-40000, -32768}, {INT_MIN, -32768}}) {
        auto x = bidir(stored, *src), y = bidir(limited, *src);
        EXPECT_EQ(std::memcmp(x->pixels(), y->pixels(), size_t(kW) * kH * 4), 0) << stored;
    }
    FxBiDirSharpen fx;
    EXPECT_EQ(fx.sharp, 2);
    EXPECT_EQ(fx.paramTable(), nullptr);
    fx.loadPreset(0);
    EXPECT_EQ(fx.sharp, 0);
}

// Stores the values without limiting them; the caller owns the effect.
FxEdges* edges(int x, int y, int intensity, bool contour)
{
    auto* fx = new FxEdges;
    fx->radiusX = x;
    fx->radiusY = y;
    fx->intensity = intensity;
    fx->contour = contour;
    return fx;
}

TEST(FxEdges, EmptyWindowFlatAreaAndASinglePixel)
{
    auto src = picture();
    for (bool contour : {false, true}) {
        // No edge gives 0, and contour inverts the result, so both a window of no size and a flat
        // area come out white with it.
        const uint32_t want = contour ? 0xFFFFFFu : 0u;
        std::unique_ptr<FxEdges> none(edges(0, 0, 80, contour));
        auto out = applied(*none, *src);
        for (int i = 0; i < kW * kH; ++i)
            ASSERT_EQ(out->argb()[i], 0x33000000u | want) << contour << " at " << i;
        std::unique_ptr<FxEdges> fx(edges(3, 3, 80, contour));
        auto flat = applied(*fx, *greyPicture(7, 6, 140));
        for (int i = 0; i < 42; ++i)
            ASSERT_EQ(flat->argb()[i], 0x33000000u | want) << contour << " at " << i;
    }
    // Intensity 50 is the identity curve: a pixel brighter by 37 gives 37,
    // its neighbours (whose windows hold the darker pixels) 0.
    std::unique_ptr<FxEdges> fx(edges(1, 2, 50, false));
    auto out = applied(*fx, *greyPicture(7, 7, 60, 3, 3, 97));
    EXPECT_EQ(blue(*out, 3, 3), 37);
    EXPECT_EQ(blue(*out, 4, 3), 0);
    EXPECT_EQ(blue(*out, 3, 5), 0);
}

TEST(FxEdges, ParametersOutsideTheirRangeAreLimited)
{
    struct Limit {
        int x, y, intensity;
        int lx, ly, li;
    };
    // Each row pushes a single value out of range and gives the settings it must act like: radii 0
    // to 7, intensity 0 to 100.
    const Limit limits[] = {
        {12, 3, 80, 7, 3, 80},    {-4, 3, 80, 0, 3, 80},   {2, 40, 80, 2, 7, 80},
        {2, -9, 80, 2, 0, 80},    {2, 3, -50, 2, 3, 0},    {2, 3, 300, 2, 3, 100},
    };
    auto src = picture();
    for (const Limit& l : limits) {
        std::unique_ptr<FxEdges> a(edges(l.x, l.y, l.intensity, false)), b(edges(l.lx, l.ly, l.li, false));
        auto x = applied(*a, *src), y = applied(*b, *src);
        EXPECT_EQ(std::memcmp(x->pixels(), y->pixels(), size_t(kW) * kH * 4), 0) << l.x << " " << l.y << " "
                                                                                 << l.intensity;
    }
}

TEST(FxEdges, TableAndDefaults)
{
    FxEdges fx;
    EXPECT_EQ(fx.radiusX, 3);
    EXPECT_EQ(fx.radiusY, 3);
    EXPECT_EQ(fx.intensity, 80);
    EXPECT_FALSE(fx.contour);
    EffectParamTable* table = fx.paramTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->size(), 328u);
    EXPECT_EQ(table->count(), 4);
    // Sets one byte of the fourth record directly in the table's memory, counting records of 80
    // bytes after a start of 16. The other three parameters keep the table's own values, which
    // differ from the constructor's: radii 1 against 3 and intensity 50 against 80.
    table->data()[16 + 3 * 80 + 4] = 1;  // Contour on
    fx.applyParamTable();
    EXPECT_EQ(fx.radiusX, 1);
    EXPECT_EQ(fx.radiusY, 1);
    EXPECT_EQ(fx.intensity, 50);
    EXPECT_TRUE(fx.contour);
}

// Stores distance, direction and mode unchecked; the caller owns the effect.
FxRelief* relief(int distance, int direction, int mode)
{
    auto* fx = new FxRelief;
    fx->distance = distance;
    fx->direction = direction;
    fx->mode = mode;
    return fx;
}

TEST(FxRelief, FlatAreasAndBordersGiveNoRelief)
{
    auto flat = greyPicture(8, 6, 77);
    for (int direction : {0, 45, 90, 200, 333})
        for (int mode : {0, 1, 2}) {
            // Distance 20 is longer than the 8 x 6 picture, so many samples fall outside and
            // repeat border pixels; on a flat picture the differences still cancel. Modes 0 and 1
            // then show the middle grey 128, mode 2 the picture's own 77.
            std::unique_ptr<FxRelief> fx(relief(20, direction, mode));
            auto out = applied(*fx, *flat);
            const uint32_t want = mode == 2 ? 77 : 128;
            for (int i = 0; i < 48; ++i)
                ASSERT_EQ(out->argb()[i], 0x33000000u | want * 0x010101u) << direction << " " << mode << " at " << i;
        }
}

TEST(FxRelief, DirectionZeroDistanceTwo)
{
    // The pixel and its right neighbour minus the two pixels to its left,
    // border pixels repeated: on a ramp of 10 a column, 40 inside.
    PixMapARGB32 ramp(GSize(7, 2));
    // Blue rises by 10 a column, green by 5, and red falls by 3, so each channel has its own known
    // difference.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 7; ++x)
            ramp.argb()[y * 7 + x] = uint32_t(10 * x) | uint32_t(5 * x) << 8 | uint32_t(60 - 3 * x) << 16;
    std::unique_ptr<FxRelief> coloured(relief(2, 0, 1));
    auto out = applied(*coloured, ramp);
    // At x = 0 both left samples repeat column 0: 0 + 10 - 0 - 0 = 10. At x = 1 it is 10 + 20 - 0
    // - 0 = 30, and in the last column the right neighbour repeats: 60 + 60 - 50 - 40 = 30.
    const int b[7] = {10 + 128, 30 + 128, 168, 168, 168, 168, 30 + 128};
    for (int x = 0; x < 7; ++x) {
        EXPECT_EQ(blue(*out, x, 1), b[x]) << x;
        // Red has -3/10 of blue's slope, so a blue difference of 40 goes with -12 and gives 116.
        EXPECT_EQ(int((out->argb()[7 + x] >> 16) & 0xFF), 128 - (b[x] - 128) * 3 / 10) << x;
    }
    // Grey: the channel sums' total over 3, truncated toward zero.
    std::unique_ptr<FxRelief> grey(relief(2, 0, 0));
    auto g = applied(*grey, ramp);
    // 48 / 3 = 16, so both channels hold 144.
    EXPECT_EQ(blue(*g, 3, 0), (40 + 20 - 12) / 3 + 128);
    EXPECT_EQ(int((g->argb()[3] >> 16) & 0xFF), (40 + 20 - 12) / 3 + 128);
}

// The distance is limited to 1 to 20 before it is used, so 0 and -5 act like 1, and 21 and INT_MAX
// like 20.
TEST(FxRelief, DistanceLimitedAndUnknownModesKeepTheSums)
{
    auto src = picture();
    for (const auto& [stored, limited] : {std::pair<int, int>{0, 1}, {-5, 1}, {21, 20}, {INT_MAX, 20}}) {
        std::unique_ptr<FxRelief> a(relief(stored, 30, 1)), b(relief(limited, 30, 1));
        auto x = applied(*a, *src), y = applied(*b, *src);
        EXPECT_EQ(std::memcmp(x->pixels(), y->pixels(), size_t(kW) * kH * 4), 0) << stored;
    }
    // Mode 7 leaves the sums: a flat area gives 0 (the sum of D samples
    // minus D samples), clamped.
    std::unique_ptr<FxRelief> fx(relief(3, 0, 7));
    auto out = applied(*fx, *greyPicture(5, 3, 200));
    // Neither the 128 of modes 0 and 1 nor the picture of mode 2 is added, so the colour is black
    // and only the target's alpha remains.
    EXPECT_EQ(out->argb()[7], 0x33000000u);
    FxRelief r;
    EffectParamTable* table = r.paramTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->size(), 256u);
    r.distance = 9;
    r.loadPreset(0);
    EXPECT_EQ(r.distance, 2);
}

}  // namespace
