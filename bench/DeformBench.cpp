// Rendering a 2000 x 1500 object into a perspective quad (the deform tool
// renders nearest on every mouse move: 30 ms a frame is the goal), beside
// pixman drawing the same source through the same projective transform
// into a destination of the same size with the NEAREST or BILINEAR filter
// (operator SRC, no repeat: outside the source is transparent), one thread
// each. The destination is allocated once, outside the timed loop.

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <memory>
#include <random>

#include "Deformation.h"
#include "PixMapARGB32.h"

namespace {

constexpr int kWidth = 2000;
constexpr int kHeight = 1500;

struct Scene {
    PixMapARGB32 source{GSize(kWidth, kHeight)};
    Deformation deformation;
    std::unique_ptr<PixMapARGB32> target;

    Scene()
    {
        std::mt19937 random(20);
        for (int64_t i = 0; i < int64_t(kWidth) * kHeight; ++i)
            source.argb()[i] = random() | 0xFF000000u;
        deformation.setRect(ClipRect(GSize(kWidth, kHeight)));
        deformation.setCorners(0, P2D(150, 80), P2D(1900, -40), P2D(2150, 1480), P2D(-60, 1350));
        target.reset(new PixMapARGB32(deformation.boundingRect().size()));
    }
};

Scene& scene()
{
    static Scene s;
    return s;
}

void setRate(benchmark::State& state)
{
    const Scene& s = scene();
    state.counters["MP/s"] = benchmark::Counter(double(s.target->width()) * s.target->height() / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

void benchOurs(benchmark::State& state, uint8_t quality)
{
    Scene& s = scene();
    for (auto _ : state) {
        s.deformation.render(*s.target, s.source, quality);
        benchmark::ClobberMemory();
    }
    setRate(state);
}

void benchPixman(benchmark::State& state, pixman_filter_t filter)
{
    Scene& s = scene();
    const ClipRect b = s.deformation.boundingRect();
    // Destination pixel (j, i) is the picture point (left + j, top + i),
    // mapped back by the inverse.
    GMatrix3 m = s.deformation.inverse();
    GMatrix3 shift(1, 0, b.left, 0, 1, b.top, 0, 0, 1);
    m *= shift;
    pixman_f_transform_t ft;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            ft.m[r][c] = m.m[3 * r + c];
    pixman_transform_t t;
    pixman_transform_from_pixman_f_transform(&t, &ft);
    pixman_image_t* src =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, s.source.argb(), kWidth * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, s.target->width(), s.target->height(),
                                                   s.target->argb(), s.target->width() * 4);
    pixman_image_set_transform(src, &t);
    pixman_image_set_filter(src, filter, nullptr, 0);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, s.target->width(),
                                 s.target->height());
        benchmark::ClobberMemory();
    }
    pixman_image_unref(dst);
    pixman_image_unref(src);
    setRate(state);
}

BENCHMARK_CAPTURE(benchOurs, nearest, uint8_t(Deformation::Nearest))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(benchPixman, nearest, PIXMAN_FILTER_NEAREST)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(benchOurs, bilinear, uint8_t(Deformation::Bilinear))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(benchPixman, bilinear, PIXMAN_FILTER_BILINEAR)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
