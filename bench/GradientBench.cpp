// Layer::fillGradient of the five fill types into the paint mask of a
// 4000 x 3000 layer (no colour limit: the 16384-entry table; repeat on, two
// repetitions; the mask cleared outside the timing before every iteration),
// beside pixman filling an 8-bit buffer of the same size with its linear,
// radial and conical gradients of a table of stops, one thread each. The
// work differs in its details (pixman interpolates between stops, the layer
// looks up a colour table and adds to the mask), so the ratio is only a
// guide for the three shapes pixman has.

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "EffectDoubles.h"
#include "Layer.h"
#include "Selection.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

void setRate(benchmark::State& state)
{
    state.counters["Mpx/s"] =
        benchmark::Counter(double(kWidth) * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void benchFillGradient(benchmark::State& state)
{
    doubles::InstalledServices services;
    doubles::GradientPanelDouble panel;
    panel.type = int(state.range(0));
    panel.repeatOn = true;
    panel.reps = 2;
    GH::Object layer(GPoint(0, 0), GSize(kWidth, kHeight), nullptr);
    layer.fill(GColor(255, 255, 255, 255));
    if (!layer.attachEffect(new doubles::EffectDouble(kFxPaintId), 1)) {
        state.SkipWithError("attach failed");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        layer.paintMask()->clear();
        state.ResumeTiming();
        layer.fillGradient(GPoint(1500, 1200), GPoint(2700, 1900), panel, false);
        benchmark::DoNotOptimize(layer.paintMask()->pixels());
    }
    layer.detachEffect(false, false, true);
    setRate(state);
}

void benchPixmanGradient(benchmark::State& state)
{
    std::vector<uint32_t> dest(size_t(kWidth) * kHeight / 4);
    pixman_image_t* target = pixman_image_create_bits(PIXMAN_a8, kWidth, kHeight, dest.data(), kWidth);
    const pixman_gradient_stop_t stops[3] = {
        {pixman_int_to_fixed(0), {0, 0, 0, 0}},
        {pixman_double_to_fixed(0.5), {0xFFFF, 0x4040, 0, 0x8000}},
        {pixman_int_to_fixed(1), {0xFFFF, 0x4040, 0, 0xFFFF}},
    };
    const pixman_point_fixed_t p1 = {pixman_int_to_fixed(1500), pixman_int_to_fixed(1200)};
    const pixman_point_fixed_t p2 = {pixman_int_to_fixed(2700), pixman_int_to_fixed(1900)};
    pixman_image_t* gradient = nullptr;
    switch (state.range(0)) {
    case 0: gradient = pixman_image_create_linear_gradient(&p1, &p2, stops, 3); break;
    case 1: gradient = pixman_image_create_radial_gradient(&p1, &p1, 0, pixman_int_to_fixed(1389), stops, 3); break;
    default: gradient = pixman_image_create_conical_gradient(&p1, 0, stops, 3); break;
    }
    pixman_image_set_repeat(gradient, PIXMAN_REPEAT_REFLECT);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, gradient, nullptr, target, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::DoNotOptimize(dest.data());
    }
    pixman_image_unref(gradient);
    pixman_image_unref(target);
    setRate(state);
}

}  // namespace

// 0 linear, 1 circular, 2 conical, 3 square, 4 rectangle.
BENCHMARK(benchFillGradient)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();
// 0 linear, 1 radial, 2 conical.
BENCHMARK(benchPixmanGradient)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
