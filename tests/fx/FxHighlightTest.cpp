// The bevel effect's cases that show without a transcription (the distance
// pass, smoothing and shading are compared with one in check_fx_bevel.py):
// flat shading, the rim along the picture border, mask values below 128,
// black light, the limits apply keeps, and the tables.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FxHighlight.h"
#include "FxPictures.h"
#include "ProgressListener.h"

namespace {

// A picture of channel values 20..239 with alpha 77, so that a fall of 16
// never clamps.
std::unique_ptr<PixMapARGB32> grey(int w, int h)
{
    auto map = std::make_unique<PixMapARGB32>(GSize(w, h));
    for (int i = 0; i < w * h; ++i)
        map->argb()[i] = 0x4D000000u | uint32_t(20 + i % 200) << 16 | uint32_t(20 + i * 7 % 200) << 8 |
                         uint32_t(20 + i * 13 % 200);
    return map;
}

bool fellBy16(const PixMapARGB32& out, const PixMapARGB32& in, int x, int y)
{
    const uint8_t* a = out.pixels() + 4 * (y * out.width() + x);
    const uint8_t* b = in.pixels() + 4 * (y * in.width() + x);
    return a[0] == b[0] - 16 && a[1] == b[1] - 16 && a[2] == b[2] - 16 && a[3] == b[3];
}

struct Result {
    std::unique_ptr<PixMapARGB32> source, target;
    bool ok = false;
};

Result run(FxHighlight& fx, int w, int h, const PixChannel* mask = nullptr)
{
    Result r;
    r.source = grey(w, h);
    r.target = std::make_unique<PixMapARGB32>(*r.source);
    r.ok = fx.apply(ClipRect(GSize(w, h)), *r.target, *r.source, mask);
    return r;
}

TEST(FxHighlight, FlatAndBorderCases)
{
    struct Case {
        const char* what;
        std::function<void(FxHighlight&)> set;
        // Whether pixel (x, y) of a 40 x 40 picture is shaded flat.
        std::function<bool(int, int)> flat;
    } cases[] = {
        {"no mask, Edge off", [](FxHighlight& fx) { fx.edge = false; }, [](int, int) { return true; }},
        {"no mask, Edge off, Smooth 0", [](FxHighlight& fx) { fx.edge = false; fx.smooth = 0; },
         [](int, int) { return true; }},
        // The rim along the border: flat only beyond the bevel and the 5 x 5 mean.
        // The rim along the border: flat only beyond the bevel (the distance
        // to the left border is x + 1, to the bottom one H0 + 1 - y) and the
        // 5 x 5 mean, with the slope looking one pixel ahead.
        {"no mask, Edge on", [](FxHighlight&) {},
         [](int x, int y) { return x >= 12 && x <= 26 && y >= 12 && y <= 27; }},
        // BevelW 1 without smoothing: the slope looks one pixel ahead, so only
        // the last column sees the rim; below the last row the upward search
        // meets the picture and the downward one the distance 1 beyond the
        // border, which is no rim.
        {"BevelW 1, Smooth 0", [](FxHighlight& fx) { fx.bevelW = 1; fx.smooth = 0; },
         [](int x, int) { return x < 39; }},
    };
    for (const Case& c : cases) {
        FxHighlight fx;
        c.set(fx);
        Result r = run(fx, 40, 40);
        ASSERT_TRUE(r.ok) << c.what;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                if (c.flat(x, y)) {
                    EXPECT_TRUE(fellBy16(*r.target, *r.source, x, y)) << c.what << " " << x << "," << y;
                }
            }
    }
    // With Edge on the corner is lit differently from the flat inside.
    FxHighlight fx;
    Result r = run(fx, 40, 40);
    EXPECT_FALSE(fellBy16(*r.target, *r.source, 0, 0));
    EXPECT_FALSE(fellBy16(*r.target, *r.source, 39, 39));
    FxHighlight one;
    one.bevelW = 1;
    one.smooth = 0;
    Result edges = run(one, 40, 40);
    EXPECT_FALSE(fellBy16(*edges.target, *edges.source, 39, 5));
}

TEST(FxHighlight, MaskValuesBelow128AreShadedButOutside)
{
    // A selected field with a block of 0 and the same with a block of 100:
    // the distances agree, so outside the block the results are equal;
    // inside it 0 keeps the source, 100 is shaded.
    const int w = 26, h = 20;
    PixChannel zero(GSize(w, h)), low(GSize(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool block = x >= 8 && x < 14 && y >= 6 && y < 12;
            zero.pixels()[y * w + x] = block ? 0 : 255;
            low.pixels()[y * w + x] = block ? 100 : 200;
        }
    FxHighlight fx;
    Result a = run(fx, w, h, &zero), b = run(fx, w, h, &low);
    ASSERT_TRUE(a.ok && b.ok);
    // Under black light every shaded pixel turns black, the block's too.
    FxHighlight black;
    black.color = 0;
    Result c = run(black, w, h, &low);
    ASSERT_TRUE(c.ok);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int i = y * w + x;
            EXPECT_EQ(c.target->argb()[i], c.source->argb()[i] & 0xFF000000u) << x << "," << y;
            if (zero.pixels()[i] == 0)
                EXPECT_EQ(a.target->argb()[i], a.source->argb()[i]) << x << "," << y;
            else
                EXPECT_EQ(a.target->argb()[i], b.target->argb()[i]) << x << "," << y;
        }
}

TEST(FxHighlight, BlackLightMakesEveryShadedPixelBlack)
{
    auto m = fxtest::mask();
    FxHighlight fx;
    fx.color = 0;
    Result r = run(fx, fxtest::kW, fxtest::kH, m.get());
    ASSERT_TRUE(r.ok);
    for (int i = 0; i < fxtest::kW * fxtest::kH; ++i) {
        const uint32_t want = m->pixels()[i] ? r.source->argb()[i] & 0xFF000000u : r.source->argb()[i];
        EXPECT_EQ(r.target->argb()[i], want) << i;
    }
}

TEST(FxHighlight, ValuesBeyondTheLimitsActAsTheLimit)
{
    // Depth 141 would make k 0, EnvLight 151 P 0, Glanz -10 the gloss
    // exponent infinite, BevelW above 63 overrun the column ring.
    struct Case {
        const char* key;
        int bad, limit;
    } cases[] = {
        {"BevelNr", -1, 0}, {"BevelNr", 7, 6},     {"BevelW", 0, 1},         {"BevelW", 1000, 63},
        {"Depth", 141, 100}, {"Depth", -5, 1},     {"EnvLight", 151, 100},   {"EnvLight", 0, 1},
        {"Glanz", -10, 0},   {"Glanz", 9999, 300}, {"Smooth", 101, 100},     {"Smooth", -1, 0},
        {"Inclination", 91, 90}, {"Inclination", -90, 0},
    };
    auto m = fxtest::mask();
    for (const Case& c : cases) {
        FxHighlight a, b;
        GParamSet params;
        a.exportParams(params);
        params.setInt(c.key, c.bad);
        a.importParams(params);
        params.setInt(c.key, c.limit);
        b.importParams(params);
        a.glanz = b.glanz = c.key == std::string("Glanz") ? a.glanz : 250;
        a.metal = b.metal = 40;
        Result ra = run(a, fxtest::kW, fxtest::kH, m.get()), rb = run(b, fxtest::kW, fxtest::kH, m.get());
        ASSERT_TRUE(ra.ok && rb.ok) << c.key;
        EXPECT_EQ(std::memcmp(ra.target->pixels(), rb.target->pixels(), std::size_t(fxtest::kW * fxtest::kH * 4)), 0)
            << c.key << " " << c.bad;
        GParamSet kept;
        a.exportParams(kept);
        int stored = 0;
        kept.getInt(c.key, stored);
        EXPECT_EQ(stored, c.bad) << c.key;
    }
}

struct ProgressRecorder : ProgressSink {
    ProgressRecorder() : previous(setProgressSink(this)) {}
    ~ProgressRecorder() override { setProgressSink(previous); }
    void showProgress(int done, int total) override { calls.emplace_back(done, total); }
    std::vector<std::pair<int, int>> calls;
    ProgressSink* previous;
};

TEST(FxHighlight, ProgressOnlyAbove160000PixelsOverFourTimesTheRows)
{
    ProgressRecorder sink;
    FxHighlight fx;
    fx.edge = false;
    ASSERT_TRUE(run(fx, 400, 400).ok);
    EXPECT_TRUE(sink.calls.empty());
    ASSERT_TRUE(run(fx, 401, 400).ok);
    ASSERT_FALSE(sink.calls.empty());
    EXPECT_EQ(sink.calls.front(), std::make_pair(0, 1600));
    for (const auto& [done, total] : sink.calls) {
        EXPECT_EQ(total, 1600);
        EXPECT_LT(done, 1600);
    }
    // The passes report from 2 * o, 2 * (h + 6) + ro and 3 * h + o.
    EXPECT_EQ(sink.calls.back(), std::make_pair(3 * 400 + 383, 1600));  // o = 383: 95 % of the rows
}

TEST(FxHighlight, TablesAndParameters)
{
    uint8_t t[256];
    FxHighlight::heightTable(2, t);
    EXPECT_EQ(t[255], 0);   // the rim
    EXPECT_EQ(t[0], 16);    // T[0..7] = S[31]
    EXPECT_EQ(t[7], 16);
    EXPECT_EQ(t[255 - 128], 255);  // i = 128: S[16]
    EXPECT_EQ(t[255 - 4], 8);      // halfway between S[0] and S[1]
    uint8_t g[256];
    FxHighlight::glossTable(90, 0, g);  // g = 1: half a cosine wave
    EXPECT_EQ(g[0], 0);
    EXPECT_EQ(g[255], 255);
    EXPECT_NEAR(g[128], 128, 1);

    FxHighlight fx;
    GParamSet params;
    fx.exportParams(params);
    EXPECT_STREQ(params.namesInOrder().join(" ").c_str(),
                 "Direction BevelW Depth EnvLight Smooth Glanz Inclination Metal Color BevelNr Edge Userdefined");
    fx.presetName = "x";
    fx.bevelW = 3;
    fx.userdefined = false;
    fx.setDefaults();
    EXPECT_EQ(fx.bevelW, 10);
    EXPECT_TRUE(fx.userdefined);
    EXPECT_EQ(fx.presetName.length(), 0);
    EXPECT_FALSE(fx.isNeutral());
    EXPECT_EQ(fx.paramTable(), nullptr);
}

}  // namespace
