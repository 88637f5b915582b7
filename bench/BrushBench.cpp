// The brush: rendering a large soft tip (size 200, soft 100, flat 30, rotate
// 30), as the brush dialog does on every step of its size and soft edits,
// beside a plain loop doing the soft edge's multiply-adds on the same
// thread: two passes of 2 × n² × (2q + 1) doubles. Read the ratio of the
// two times.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "BrushModel.h"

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

}  // namespace

BENCHMARK_MAIN();
