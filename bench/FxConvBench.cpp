// The user convolution with a dense 5 x 5 kernel and the sharpen effect (a
// 3 x 3 kernel of five taps) on a 4000 x 3000 picture, beside vips_conv with
// the same integer masks over the three colour bands, everything on one
// thread. Ours divide truncating toward zero and clamp; vips rounds its
// quotient; the work is the same.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "BenchMemory.h"
#include "FxConvolution.h"
#include "FxSharpen.h"
#include "VipsRef.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// Every weight of the panel's range used once or so; divisor and bias keep
// the results spread over the range.
const int kDense[25] = {3, -7, 12, -7, 3, -5, 20, 31, 20, -5, 11, 30, 66, 30, 11,
                        -5, 20, 31, 20, -5, 3, -7, 12, -7, 3};
constexpr int kDenseDivisor = 280;
constexpr int kDenseBias = 4;
// FxSharpen at its default strength 2.
const int kSharpen[9] = {0, -1, 0, -1, 5, -1, 0, -1, 0};

const PixMapARGB32& picture()
{
    static const PixMapARGB32 map = [] {
        PixMapARGB32 m(GSize(kWidth, kHeight));
        std::mt19937 random(78);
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

void runEffect(benchmark::State& state, GH::Effect& fx)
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

void BM_FxConvolutionDense5x5(benchmark::State& state)
{
    FxConvolution fx;
    std::copy(std::begin(kDense), std::end(kDense), fx.kernel);
    fx.divisor = kDenseDivisor;
    fx.bias = kDenseBias;
    picture();
    runEffect(state, fx);
}
BENCHMARK(BM_FxConvolutionDense5x5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FxSharpen(benchmark::State& state)
{
    FxSharpen fx;
    picture();
    runEffect(state, fx);
}
BENCHMARK(BM_FxSharpen)->Unit(benchmark::kMillisecond)->UseRealTime();

void runVips(benchmark::State& state, const int* mask, int n, int scale, int offset)
{
    const vipsref::Image image(rgb().data(), kWidth, kHeight, 3);
    std::string error;
    const benchmem::Meter meter;
    for (auto _ : state)
        if (!image.conv(mask, n, scale, offset, error))
            state.SkipWithError(error.c_str());
    meter.report(state);
    setRate(state);
}

void BM_VipsConvDense5x5(benchmark::State& state)
{
    runVips(state, kDense, 5, kDenseDivisor, kDenseBias);
}
BENCHMARK(BM_VipsConvDense5x5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VipsConvSharpen(benchmark::State& state)
{
    runVips(state, kSharpen, 3, 1, 0);
}
BENCHMARK(BM_VipsConvSharpen)->Unit(benchmark::kMillisecond)->UseRealTime();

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
