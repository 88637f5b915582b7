// The live wire on a 4000 x 3000 photo-like picture (smooth shading, noise and
// hard-edged discs): one path update across the picture, one to a nearby
// point (the interactive case: a frame is 16 ms), and attach alone (the grid's
// allocation, measured apart). No library does this search, so there is no
// reference beside it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "Layer.h"
#include "LiveWire.h"
#include "Picture.h"
#include "PixMapARGB32.h"

namespace {

std::unique_ptr<GH::Picture> photo()
{
    const int w = 4000, h = 3000;
    std::unique_ptr<GH::Picture> p(new GH::Picture(GSize(w, h)));
    uint32_t* argb = p->background()->image()->argb();
    uint32_t state = 1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            state = state * 1664525u + 1013904223u;
            const int noise = int(state >> 28) - 8;
            int r = 60 + x * 120 / w + noise, g = 80 + y * 100 / h + noise, b = 140 - x * 60 / w + noise;
            for (int d = 0; d < 12; ++d) {
                const int cx = 300 + d * 310, cy = 400 + (d * 797) % 2200, rad = 120 + (d * 37) % 200;
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < rad * rad) {
                    r = (d * 83) % 256;
                    g = (d * 151) % 256;
                    b = (d * 29) % 256;
                }
            }
            auto clamp = [](int v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); };
            argb[int64_t(y) * w + x] = 0xFF000000u | clamp(r) << 16 | clamp(g) << 8 | clamp(b);
        }
    return p;
}

GH::Picture& thePhoto()
{
    static std::unique_ptr<GH::Picture> p = photo();
    return *p;
}

// The first search after attach: every gradient computed on the way.
void BM_LiveWirePathAcrossFirst(benchmark::State& state)
{
    LiveWire wire;
    for (auto _ : state) {
        state.PauseTiming();
        wire.attach(thePhoto());
        state.ResumeTiming();
        auto path = wire.pathBetween(GPoint(100, 100), GPoint(3900, 2900));
        benchmark::DoNotOptimize(path);
    }
}
BENCHMARK(BM_LiveWirePathAcrossFirst)->Unit(benchmark::kMillisecond);

// Later searches, the gradients cached.
void BM_LiveWirePathAcross(benchmark::State& state)
{
    LiveWire wire;
    wire.attach(thePhoto());
    wire.pathBetween(GPoint(100, 100), GPoint(3900, 2900));
    for (auto _ : state) {
        auto path = wire.pathBetween(GPoint(100, 100), GPoint(3900, 2900));
        benchmark::DoNotOptimize(path);
    }
}
BENCHMARK(BM_LiveWirePathAcross)->Unit(benchmark::kMillisecond);

void BM_LiveWirePathNearby(benchmark::State& state)
{
    LiveWire wire;
    wire.attach(thePhoto());
    for (auto _ : state) {
        auto path = wire.pathBetween(GPoint(2000, 1500), GPoint(2040, 1530));
        benchmark::DoNotOptimize(path);
    }
}
BENCHMARK(BM_LiveWirePathNearby)->Unit(benchmark::kMillisecond);

void BM_LiveWireAttach(benchmark::State& state)
{
    LiveWire wire;
    for (auto _ : state)
        benchmark::DoNotOptimize(wire.attach(thePhoto()));
}
BENCHMARK(BM_LiveWireAttach)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
