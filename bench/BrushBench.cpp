// The brush, each kernel beside a plain loop doing the same work on the same
// thread; read the ratio of the two times:
// - rendering a large soft tip (size 200, soft 100, flat 30, rotate 30), as
//   the brush dialog does on every step of its size and soft edits, beside
//   the soft edge's multiply-adds (two passes of 2 × n² × (2q + 1) doubles);
// - a stroke of 1000 dabs of a size-31 soft brush with paint colour on a
//   2000 × 2000 background, beside the read-modify-write of the paint mask
//   and the three colour bytes over the same dab rectangles with the same
//   blend (no nudge, no checks);
// - the same stroke adding to the selection, beside a saturating add of the
//   mask into the selection.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "BrushModel.h"
#include "EffectDoubles.h"
#include "Layer.h"
#include "Picture.h"
#include "PixMapARGB32.h"
#include "Selection.h"

namespace {

constexpr int kSize = 200;
constexpr int kSoft = 100;

GH::BrushParams tipParams()
{
    GH::BrushParams p;
    p.pressure = 100;
    p.step = 10;
    p.size = kSize;
    p.soft = kSoft;
    p.flat = 30;
    p.rotate = 30;
    p.dots = 1;
    p.orbitNum = 1;
    p.storedTipSize = 64;
    return p;
}

std::vector<uint8_t> discTip()
{
    std::vector<uint8_t> tip(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const double r = std::hypot(x - 31.5, y - 31.5);
            tip[size_t(y * 64 + x)] = r < 32 ? uint8_t(255 - r * 7) : 0;
        }
    return tip;
}

void BM_RebuildTip(benchmark::State& state)
{
    const std::vector<uint8_t> tip = discTip();
    GH::Brush brush(tipParams(), tip.data(), "bench");
    int pressure = 100;
    for (auto _ : state) {
        // Alternate between two values so that every setter renders.
        pressure = pressure == 100 ? 99 : 100;
        brush.setPressure(pressure);
        benchmark::DoNotOptimize(brush.getTip());
    }
}
BENCHMARK(BM_RebuildTip)->Unit(benchmark::kMillisecond);

void BM_SoftFloor(benchmark::State& state)
{
    const int n = kSize;
    const int q = kSoft * n / 200 + 1;
    const int width = 2 * q + 1;
    std::vector<double> kernel(size_t(width), 0.01);
    std::vector<double> image(size_t(n + 2 * q) * size_t(n + 2 * q), 0.5);
    std::vector<double> column(size_t(n + 2 * q));
    std::vector<double> out(size_t(n) * size_t(n));
    const int stride = n + 2 * q;
    for (auto _ : state) {
        for (int pass = 0; pass < 2; ++pass)
            for (int r = 0; r < n; ++r) {
                for (int x = 0; x < n; ++x) {
                    double v = 0;
                    for (int i = 0; i < width; ++i)
                        v += kernel[size_t(i)] * image[size_t(r + i) * size_t(stride) + size_t(x + q)];
                    column[size_t(x)] = v;
                }
                for (int c = 0; c < n; ++c) {
                    double v = 0;
                    for (int m = 0; m < width && c - q + m < n; ++m)
                        if (c - q + m >= 0)
                            v += kernel[size_t(m)] * column[size_t(c - q + m)];
                    out[size_t(r) * size_t(n) + size_t(c)] = v;
                }
            }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_SoftFloor)->Unit(benchmark::kMillisecond);

constexpr int kCanvas = 2000;
constexpr int kDabs = 1000;

// The dab corners of the stroke: 3 pixels apart (the spacing of step 10 at
// mask 31), row after row.
std::vector<GPoint> strokePoints()
{
    std::vector<GPoint> points;
    for (int i = 0; i < kDabs; ++i)
        points.emplace_back(3 * i % 1900 + 20, 40 * (3 * i / 1900) + 20);
    return points;
}

std::unique_ptr<GH::Brush> strokeBrush()
{
    GH::BrushParams p;
    p.pressure = 100;
    p.step = 10;
    p.size = 31;
    p.soft = 60;
    p.dots = 1;
    p.orbitNum = 1;
    p.storedTipSize = 64;
    const std::vector<uint8_t> tip = discTip();
    auto brush = std::make_unique<GH::Brush>(p, tip.data(), "stroke");
    brush->seedRandom(1);
    return brush;
}

struct StrokeScene {
    StrokeScene() : picture(GSize(kCanvas, kCanvas))
    {
        uint32_t* p = picture.background()->image()->argb();
        for (int64_t i = 0; i < int64_t(kCanvas) * kCanvas; ++i)
            p[i] = 0xFF000000u | uint32_t(i * 2654435761u) >> 8;
        picture.background()->attachEffect(new doubles::EffectDouble(), 1);
    }
    GH::Picture picture;
};

void stroke(GH::Brush& brush, GH::Layer* layer, uint8_t mode, const std::vector<GPoint>& points)
{
    brush.beginStroke();
    for (const GPoint& p : points)
        brush.drawLine(layer, p.x, p.y, p.x, p.y, mode, true);
}

void BM_StrokePaint(benchmark::State& state)
{
    StrokeScene scene;
    auto brush = strokeBrush();
    const std::vector<GPoint> points = strokePoints();
    for (auto _ : state) {
        stroke(*brush, scene.picture.background(), GH::BrushDabPaint, points);
        benchmark::DoNotOptimize(scene.picture.background()->paintMask()->pixels());
    }
}
BENCHMARK(BM_StrokePaint)->Unit(benchmark::kMillisecond);

void BM_StrokeFloor(benchmark::State& state)
{
    StrokeScene scene;
    auto brush = strokeBrush();
    const std::vector<GPoint> points = strokePoints();
    const int n = brush->tipSize();
    const uint8_t* mask = brush->getTip();
    uint8_t* paint = scene.picture.background()->paintMask()->pixels();
    uint8_t* effect = scene.picture.background()->effectImage()->pixels();
    const int colour[3] = {30, 90, 200};
    // The strength and the fade level as the stroke has them: values the
    // compiler cannot fold.
    int strength = 255, fade = 255;
    benchmark::DoNotOptimize(strength);
    benchmark::DoNotOptimize(fade);
    for (auto _ : state) {
        for (const GPoint& p : points)
            for (int r = 0; r < n; ++r)
                for (int k = 0; k < n; ++k) {
                    const int64_t at = int64_t(p.y + r) * kCanvas + p.x + k;
                    const int t = mask[r * n + k];
                    const int w = (t * strength / 255) * fade / 255;
                    const int b = t * fade / 255;
                    paint[at] = uint8_t(std::min(255, paint[at] + b));
                    uint8_t* px = effect + at * 4;
                    for (int ch = 0; ch < 3; ++ch)
                        px[ch] = uint8_t((w * colour[ch] + (255 - w) * px[ch] + 255) >> 8);
                    px[3] = uint8_t(std::min(255, px[3] + b));
                }
        benchmark::DoNotOptimize(paint);
    }
}
BENCHMARK(BM_StrokeFloor)->Unit(benchmark::kMillisecond);

void BM_StrokeSel(benchmark::State& state)
{
    StrokeScene scene;
    auto brush = strokeBrush();
    const std::vector<GPoint> points = strokePoints();
    for (auto _ : state) {
        stroke(*brush, scene.picture.background(), GH::BrushDabSelectionAdd, points);
        benchmark::DoNotOptimize(scene.picture.selection()->pixels());
    }
}
BENCHMARK(BM_StrokeSel)->Unit(benchmark::kMillisecond);

void BM_StrokeSelFloor(benchmark::State& state)
{
    StrokeScene scene;
    auto brush = strokeBrush();
    const std::vector<GPoint> points = strokePoints();
    const int n = brush->tipSize();
    const uint8_t* mask = brush->getTip();
    uint8_t* sel = scene.picture.selection()->pixels();
    for (auto _ : state) {
        for (const GPoint& p : points)
            for (int r = 0; r < n; ++r)
                for (int k = 0; k < n; ++k) {
                    uint8_t& v = sel[int64_t(p.y + r) * kCanvas + p.x + k];
                    v = uint8_t(std::min(255, v + mask[r * n + k]));
                }
        benchmark::DoNotOptimize(sel);
    }
}
BENCHMARK(BM_StrokeSelFloor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
