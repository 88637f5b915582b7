// The Gaussian blur effect on a 4000 x 3000 picture at Sigma 5 and 50 beside
// vips_gaussblur over the same three colour bands at sigma (2f + 1) / 6.6
// (our kernel spans 3.3 sigma each side) with the mask ending at f pixels
// each side, in floats (the closer match to our doubles) and with vips's
// integer taps; and the box blur at radius 2 and 50, whose running sums are
// flat in the radius. Everything on one thread.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "BenchMemory.h"
#include "FxBlur.h"
#include "FxGaussBlur.h"
#include "VipsRef.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

const PixMapARGB32& picture()
{
    static const PixMapARGB32 map = [] {
        PixMapARGB32 m(GSize(kWidth, kHeight));
        std::mt19937 random(77);
        for (int64_t i = 0; i < int64_t(kWidth) * kHeight; ++i)
            m.argb()[i] = uint32_t(random());
        return m;
    }();
    return map;
}

// The same colours as three bands a pixel (red, green, blue).
const std::vector<uint8_t>& rgb()
{
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> b(size_t(kWidth) * kHeight * 3);
        const uint8_t* p = picture().pixels();
        for (size_t i = 0; i < size_t(kWidth) * kHeight; ++i) {
            b[3 * i] = p[4 * i + 2];
            b[3 * i + 1] = p[4 * i + 1];
            b[3 * i + 2] = p[4 * i];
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

template <class Fx>
void runEffect(benchmark::State& state, Fx& fx)
{
    PixMapARGB32 target(GSize(kWidth, kHeight));
    const benchmem::Meter meter;
    for (auto _ : state) {
        if (!fx.apply(ClipRect(0, 0, kWidth, kHeight), target, picture(), nullptr))
            state.SkipWithError("apply failed");
        benchmark::DoNotOptimize(target.pixels());
    }
    meter.report(state);
    setRate(state);
}

void BM_FxGaussBlur(benchmark::State& state)
{
    FxGaussBlur fx;
    fx.sigma = float(state.range(0));
    picture();
    runEffect(state, fx);
}
BENCHMARK(BM_FxGaussBlur)->Arg(5)->Arg(50)->ArgName("sigma")->Unit(benchmark::kMillisecond)->UseRealTime();

double minAmplitudeFor(int radius, double sigma)
{
    auto g = [&](double x) { return std::exp(-x * x / (2 * sigma * sigma)); };
    return (g(radius) + g(radius + 1)) / 2;
}

void BM_VipsGaussblur(benchmark::State& state)
{
    const int f = int(state.range(0));
    const bool floats = state.range(1) != 0;
    const double sigma = (2 * f + 1) / 6.6;
    const vipsref::Image image(rgb().data(), kWidth, kHeight, 3);
    std::string error;
    const benchmem::Meter meter;
    for (auto _ : state)
        if (!image.gaussblur(sigma, minAmplitudeFor(f, sigma), floats, error))
            state.SkipWithError(error.c_str());
    meter.report(state);
    setRate(state);
}
BENCHMARK(BM_VipsGaussblur)
    ->ArgsProduct({{5, 50}, {1, 0}})
    ->ArgNames({"f", "floats"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_FxBlur(benchmark::State& state)
{
    FxBlur fx;
    fx.radiusX = fx.radiusY = int(state.range(0));
    picture();
    runEffect(state, fx);
}
BENCHMARK(BM_FxBlur)->Arg(2)->Arg(50)->ArgName("radius")->Unit(benchmark::kMillisecond)->UseRealTime();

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
