// PNG decoding of a 24-megapixel picture (6000 x 4000 RGB, written by libpng
// at its default level) from memory: our loader (open, then readPixels
// straight into the rows of a layer's pixels) beside libpng's simplified
// API (png_image_finish_read into a BGRA buffer) and beside libvips (its PNG
// loader, the whole image computed into memory). All on one thread; the
// target buffers are made once, outside the timed loop.

#include <benchmark/benchmark.h>

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "BenchMemory.h"
#include "GImage.h"
#include "GImageLoaderPNG.h"
#include "GStream.h"
#include "VipsRef.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// A photo-like picture: smooth gradients with a little noise, so that the
// filters and the inflater have real work.
const std::vector<uint8_t>& encoded()
{
    // The static is built on the first call and shared by the later ones. Each benchmark calls
    // this before its timed loop, so the encoding is never measured.
    static const std::vector<uint8_t> file = [] {
        std::vector<uint8_t> rgb(std::size_t(kWidth) * kHeight * 3);
        // The fixed seed gives the same pixels, and so the same work, in every run.
        std::mt19937 random(39);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint8_t* p = &rgb[(std::size_t(y) * kWidth + x) * 3];
                // One draw per pixel, from -4 to 4, is added to all three channels.
                const int noise = int(random() % 9) - 4;
                // The mask wraps instead of clamping: at x = 0 a noise of -4 is stored as 252, and
                // at x = 5999 the gradient 254 plus 4 becomes 2.
                p[0] = uint8_t((x * 255 / kWidth + noise) & 0xFF);
                p[1] = uint8_t((y * 255 / kHeight + noise) & 0xFF);
                p[2] = uint8_t(((x + y) / 40 + noise) & 0xFF);
            }
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = kWidth;
        image.height = kHeight;
        image.format = PNG_FORMAT_RGB;
        png_alloc_size_t size = 0;
        // This libpng macro takes the struct itself and adds the address-of, unlike the function
        // below. It does a full encode without storing it, to learn the size.
        if (!png_image_write_get_memory_size(image, size, 0, rgb.data(), 0, nullptr)) {
            std::fprintf(stderr, "libpng cannot size the picture: %s\n", image.message);
            std::exit(1);
        }
        std::vector<uint8_t> out(size);
        if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), 0, nullptr)) {
            std::fprintf(stderr, "libpng cannot write the picture: %s\n", image.message);
            std::exit(1);
        }
        // The write sets size to the bytes it really used, so the vector ends where the PNG ends.
        out.resize(size);
        return out;
    }();
    return file;
}

void setRate(benchmark::State& state)
{
    // The value is the megapixels of one iteration, 24. The flag multiplies it by the iterations
    // and divides by the time: 10 iterations in 2 s give 120.
    state.counters["Mpix/s"] =
        benchmark::Counter(double(kWidth) * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PngDecodeOurs(benchmark::State& state)
{
    // A copy of its own, because data() of the shared const vector gives only a const pointer.
    std::vector<uint8_t> file = encoded();
    std::vector<uint8_t> layer(std::size_t(kWidth) * kHeight * 4);
    const benchmem::Meter meter;
    for (auto _ : state) {
        GImageLoaderPNG loader;
        GImage image(nullptr);
        GMemStream header(file.data(), int(file.size()), GStream::AccessRead);
        if (loader.openFrom(header, image, nullptr) != kResultOk) {
            state.SkipWithError("open failed");
            break;
        }
        // The layer entry is there only after openFrom has succeeded. The image is new in each
        // iteration, so the target has to be set again each time.
        image.layers[0].pixels = layer.data();
        image.layers[0].pixelFormat = 32;
        // A second stream starts again at byte 0, wherever openFrom left the first one.
        GMemStream body(file.data(), int(file.size()), GStream::AccessRead);
        if (loader.readPixelsFrom(body, image) != kResultOk) {
            state.SkipWithError("readPixels failed");
            // SkipWithError only marks the run as failed; the loop has to be left by hand.
            break;
        }
        benchmark::DoNotOptimize(layer.data());
    }
    meter.report(state);
    setRate(state);
}
BENCHMARK(BM_PngDecodeOurs)->Name("png_decode/ours")->Unit(benchmark::kMillisecond);

void BM_PngDecodeSimplified(benchmark::State& state)
{
    const std::vector<uint8_t>& file = encoded();
    std::vector<uint8_t> buffer(std::size_t(kWidth) * kHeight * 4);
    const benchmem::Meter meter;
    for (auto _ : state) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) {
            state.SkipWithError(image.message);
            break;
        }
        // The begin call fills in the format found in the file, so the wanted one must be set
        // after it and before the finish call.
        image.format = PNG_FORMAT_BGRA;
        // A row stride of 0 means tightly packed rows, here 24000 bytes each. The call frees
        // libpng's read state whether it succeeds or fails, so no png_image_free is needed.
        if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr)) {
            state.SkipWithError(image.message);
            break;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    meter.report(state);
    setRate(state);
}
BENCHMARK(BM_PngDecodeSimplified)->Name("png_decode/png_image")->Unit(benchmark::kMillisecond);

void BM_PngDecodeVips(benchmark::State& state)
{
    const std::vector<uint8_t>& file = encoded();
    const benchmem::Meter meter;
    for (auto _ : state) {
        int width = 0, height = 0, bands = 0;
        std::string error;
        if (!vipsref::decodeBuffer(file.data(), file.size(), width, height, bands, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    meter.report(state);
    setRate(state);
}
BENCHMARK(BM_PngDecodeVips)->Name("png_decode/vips")->Unit(benchmark::kMillisecond);

}  // namespace

// A main of its own instead of BENCHMARK_MAIN, since libvips has to be running before the
// benchmarks and stopped after them.
int main(int argc, char** argv)
{
    if (!vipsref::start(argv[0])) {
        std::fprintf(stderr, "libvips does not start\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vipsref::stop();
    return 0;
}
