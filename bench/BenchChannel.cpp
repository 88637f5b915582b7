// The channel filters on a 4000 x 3000 channel: blurChannel at radius 2, 5,
// 10, 50 and 100 beside vips_gaussblur with the same kernel span: sigma
// (2r + 1) / 6.6, since our kernel spans 3.3 sigma each side, and the
// minimum amplitude that ends vips's mask at r pixels each side (its
// default of 0.2 would stop at about 1.8 sigma). vips runs with its integer
// taps (the default for 8-bit images, which rounds 20 times the Gaussian, so
// its outermost taps become 0 and are skipped) and in floats, the closer
// match to our doubles. grow/shrink run beside vips_morph with a square
// mask of the same side. Both run on one thread. The mask is a
// selection-like picture of 0 and 255 blobs, since vips_morph is binary.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "BenchMemory.h"
#include "ChannelKernels.h"
#include "PixChannel.h"
#include "VipsRef.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

const std::vector<uint8_t>& mask()
{
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> b(size_t(kWidth) * kHeight, 0);
        std::mt19937 random(14);
        for (int n = 0; n < 400; ++n) {
            const int x0 = int(random() % kWidth), y0 = int(random() % kHeight);
            const int w = int(random() % 300), h = int(random() % 300);
            for (int y = y0; y < std::min(kHeight, y0 + h); ++y)
                for (int x = x0; x < std::min(kWidth, x0 + w); ++x)
                    b[size_t(y) * kWidth + x] = 255;
        }
        return b;
    }();
    return bytes;
}

void setRate(benchmark::State& state)
{
    state.counters["Mpix/s"] =
        benchmark::Counter(double(kWidth) * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_BlurChannel(benchmark::State& state)
{
    const int radius = int(state.range(0));
    PixChannel channel(GSize(kWidth, kHeight));
    const benchmem::Meter meter;
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(mask().begin(), mask().end(), channel.pixels());
        state.ResumeTiming();
        if (!channel.blur(radius, false))
            state.SkipWithError("blur failed");
        benchmark::DoNotOptimize(channel.pixels());
    }
    meter.report(state);
    setRate(state);
}
BENCHMARK(BM_BlurChannel)->Arg(2)->Arg(5)->Arg(10)->Arg(50)->Arg(100)->ArgName("radius")->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The amplitude between the Gaussian at r and at r + 1 pixels: vips's mask
// takes every x whose exp(-x^2 / 2 sigma^2) is not below it.
double minAmplitudeFor(int radius, double sigma)
{
    auto g = [&](double x) { return std::exp(-x * x / (2 * sigma * sigma)); };
    return (g(radius) + g(radius + 1)) / 2;
}

void BM_VipsGaussblur(benchmark::State& state)
{
    const int radius = int(state.range(0));
    const bool floats = state.range(1) != 0;
    const double sigma = (2 * radius + 1) / 6.6;
    const vipsref::Image image(mask().data(), kWidth, kHeight, 1);
    std::string error;
    const benchmem::Meter meter;
    for (auto _ : state)
        if (!image.gaussblur(sigma, minAmplitudeFor(radius, sigma), floats, error))
            state.SkipWithError(error.c_str());
    meter.report(state);
    setRate(state);
}
BENCHMARK(BM_VipsGaussblur)
    ->ArgsProduct({{2, 5, 10, 50, 100}, {0, 1}})
    ->ArgNames({"radius", "floats"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Positive amounts grow, negative ones shrink.
void BM_GrowChannel(benchmark::State& state)
{
    const int amount = int(state.range(0));
    PixChannel channel(GSize(kWidth, kHeight));
    const benchmem::Meter meter;
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(mask().begin(), mask().end(), channel.pixels());
        state.ResumeTiming();
        if (!channel.grow(amount))
            state.SkipWithError("grow failed");
        benchmark::DoNotOptimize(channel.pixels());
    }
    meter.report(state);
    setRate(state);
}
BENCHMARK(BM_GrowChannel)->Arg(2)->Arg(10)->Arg(50)->Arg(-2)->Arg(-10)->Arg(-50)->ArgName("amount")
    ->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VipsMorph(benchmark::State& state)
{
    const int amount = int(state.range(0));
    const vipsref::Image image(mask().data(), kWidth, kHeight, 1);
    std::string error;
    const benchmem::Meter meter;
    for (auto _ : state)
        if (!image.morph(amount < 0 ? -amount : amount, amount > 0, error))
            state.SkipWithError(error.c_str());
    meter.report(state);
    setRate(state);
}
BENCHMARK(BM_VipsMorph)->Arg(2)->Arg(10)->Arg(50)->Arg(-2)->Arg(-10)->Arg(-50)->ArgName("amount")
    ->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    if (!vipsref::start(argv[0])) {
        std::fprintf(stderr, "libvips did not start\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vipsref::stop();
    return 0;
}
