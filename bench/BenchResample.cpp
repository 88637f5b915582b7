// The resampler beside libvips on the same buffer: a 4000 x 3000 area
// reduction to half size (vips_shrink) and a 2x cubic enlargement of a
// 2000 x 1500 picture (vips_resize with the cubic kernel). libvips runs with
// one worker thread and its operation cache off, so every iteration does the
// whole work; times are wall-clock, since libvips works on its own thread.
// The counter "MP/s" is output megapixels per second.

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <cstdint>
#include <vector>

#include "Resampler.h"
#include "VipsRef.h"

namespace {

constexpr int kBytesPerPixel = 4;

// Smooth gradients with texture and hard edges, like a photograph's mix.
const std::vector<uint8_t>& photo(int w, int h)
{
    static std::vector<uint8_t> pixels;
    static int width = 0, height = 0;
    if (width != w || height != h) {
        pixels.resize(size_t(w) * size_t(h) * kBytesPerPixel);
        uint32_t s = 12345;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &pixels[(size_t(y) * size_t(w) + size_t(x)) * kBytesPerPixel];
                s = s * 1664525u + 1013904223u;
                const int noise = int(s >> 28) - 8;
                const bool edge = ((x / 97) + (y / 61)) % 2 != 0;
                p[0] = uint8_t((x * 255 / w + noise) & 0xFF);
                p[1] = uint8_t(((y * 255 / h) ^ (edge ? 0x40 : 0)) & 0xFF);
                p[2] = uint8_t(edge ? 200 + noise : 30 - noise);
                p[3] = 255;
            }
        width = w;
        height = h;
    }
    return pixels;
}

void setRate(benchmark::State& state, int outW, int outH)
{
    state.counters["MP/s"] =
        benchmark::Counter(double(outW) * outH / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void ours(benchmark::State& state, int inW, int inH, int outW, int outH, int32_t interpolation)
{
    const std::vector<uint8_t>& src = photo(inW, inH);
    std::vector<uint8_t> dst(size_t(outW) * size_t(outH) * kBytesPerPixel);
    for (auto _ : state) {
        if (!resampleImage(src.data(), dst.data(), outW, outH, inW, inH, kBytesPerPixel, interpolation))
            state.SkipWithError("resampleImage failed");
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    setRate(state, outW, outH);
}

// Runs one libvips operation on the buffer and writes its result to memory.
template <typename Op>
void theirs(benchmark::State& state, int inW, int inH, int outW, int outH, Op op)
{
    const std::vector<uint8_t>& src = photo(inW, inH);
    for (auto _ : state) {
        VipsImage* in = vips_image_new_from_memory(src.data(), src.size(), inW, inH, kBytesPerPixel, VIPS_FORMAT_UCHAR);
        VipsImage* out = nullptr;
        size_t size = 0;
        void* result = nullptr;
        if (in && op(in, &out) == 0)
            result = vips_image_write_to_memory(out, &size);
        if (!result || vips_image_get_width(out) != outW || vips_image_get_height(out) != outH)
            state.SkipWithError(vips_error_buffer());
        benchmark::DoNotOptimize(result);
        g_free(result);
        if (out)
            g_object_unref(out);
        if (in)
            g_object_unref(in);
    }
    setRate(state, outW, outH);
}

void BM_AreaHalf_Ours(benchmark::State& state)
{
    ours(state, 4000, 3000, 2000, 1500, ResampleNearest);
}

void BM_AreaHalf_VipsShrink(benchmark::State& state)
{
    theirs(state, 4000, 3000, 2000, 1500, [](VipsImage* in, VipsImage** out) { return vips_shrink(in, out, 2.0, 2.0, nullptr); });
}

void BM_Cubic2x_Ours(benchmark::State& state)
{
    ours(state, 2000, 1500, 4000, 3000, ResampleCubic);
}

void BM_Cubic2x_VipsResize(benchmark::State& state)
{
    theirs(state, 2000, 1500, 4000, 3000, [](VipsImage* in, VipsImage** out) {
        return vips_resize(in, out, 2.0, "kernel", VIPS_KERNEL_CUBIC, nullptr);
    });
}

BENCHMARK(BM_AreaHalf_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AreaHalf_VipsShrink)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Cubic2x_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Cubic2x_VipsResize)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    if (!vipsref::start(argv[0]))
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vipsref::stop();
    return 0;
}
