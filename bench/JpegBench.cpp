// JPEG decode and encode of a 24-megapixel picture, ours beside TurboJPEG on
// one thread each. The picture is generated (a smooth gradient with fine
// detail and noise, so that the entropy coder has real work), encoded once by
// TurboJPEG at quality 90 with 4:2:0 sampling; both decoders then turn that
// JPEG into 32-bit blue, green, red, alpha pixels in a buffer made before the
// timed loop. The encoders code those pixels at quality 90 with every
// component sampled 1 x 1 (the JPEG writer's setting; TurboJPEG's 4:4:4)
// into output made before the loop. The pixels and output buffers are
// touched before timing, so page faults are not part of the times. One thread
// each, so the CPU times compare the work even on a busy machine.

#include <benchmark/benchmark.h>

#include <turbojpeg.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "BenchMemory.h"
#include "BenchPaired.h"
#include "GImage.h"
#include "GImageLoaderJPG.h"
#include "GImageLoaderPool.h"
#include "GStream.h"
#include "LoaderSrv.h"
#include "Picture.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kQuality = 90;

std::vector<uint8_t>& sourcePixels()
{
    static std::vector<uint8_t> pixels = [] {
        std::vector<uint8_t> px(size_t(kWidth) * kHeight * 4);
        std::mt19937 random(90);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint8_t* p = &px[(size_t(y) * kWidth + x) * 4];
                const int noise = int(random() & 15);
                p[0] = uint8_t(x * 255 / kWidth + noise);
                p[1] = uint8_t(y * 255 / kHeight + ((x / 7 + y / 5) & 31));
                p[2] = uint8_t(((x ^ y) & 63) + noise * 4);
                p[3] = 255;
            }
        return px;
    }();
    return pixels;
}

// The test JPEG: TurboJPEG, quality 90, 4:2:0.
std::vector<uint8_t>& testJpeg()
{
    static std::vector<uint8_t> jpeg = [] {
        tjhandle handle = tjInitCompress();
        unsigned char* out = nullptr;
        unsigned long size = 0;
        tjCompress2(handle, sourcePixels().data(), kWidth, 0, kHeight, TJPF_BGRA, &out, &size, TJSAMP_420,
                    kQuality, 0);
        std::vector<uint8_t> bytes(out, out + size);
        tjFree(out);
        tjDestroy(handle);
        return bytes;
    }();
    return jpeg;
}

void BM_DecodeOurs(benchmark::State& state)
{
    std::vector<uint8_t>& jpeg = testJpeg();
    GImageLoaderPool pool;
    std::unique_ptr<GImage> image(pool.newImage());
    image->setFormat(kFormatJPG);
    auto* loader = static_cast<GImageLoaderJPG*>(image->loader());
    GMemStream header(jpeg.data(), int(jpeg.size()), GStream::AccessRead);
    if (loader->open(header, *image, nullptr) != kResultOk) {
        state.SkipWithError("open failed");
        return;
    }
    std::vector<uint8_t> layer(size_t(kWidth) * kHeight * 4, 1);
    image->layers[0].pixels = layer.data();
    image->layers[0].pixelFormat = 32;
    benchmem::Meter meter;
    for (auto _ : state) {
        GMemStream in(jpeg.data(), int(jpeg.size()), GStream::AccessRead);
        if (loader->readPixels(in, *image) != kResultOk)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(layer.data());
        benchmark::ClobberMemory();
    }
    meter.report(state);
    state.counters["MPix/s"] = benchmark::Counter(double(kWidth) * kHeight * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DecodeTurbo(benchmark::State& state)
{
    std::vector<uint8_t>& jpeg = testJpeg();
    tjhandle handle = tjInitDecompress();
    std::vector<uint8_t> out(size_t(kWidth) * kHeight * 4, 1);
    benchmem::Meter meter;
    for (auto _ : state) {
        if (tjDecompress2(handle, jpeg.data(), jpeg.size(), out.data(), kWidth, 0, kHeight, TJPF_BGRA, 0) != 0)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    meter.report(state);
    state.counters["MPix/s"] = benchmark::Counter(double(kWidth) * kHeight * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
    tjDestroy(handle);
}

void BM_EncodeOurs(benchmark::State& state)
{
    std::vector<uint8_t>& pixels = sourcePixels();
    GImageLoaderPool pool;
    std::unique_ptr<GImage> image(pool.newImage());
    image->setFormat(kFormatJPG);
    auto* loader = static_cast<GImageLoaderJPG*>(image->loader());
    loader->encodeParams.setInt("Quality", kQuality);
    GLayerDesc layer;
    layer.width = kWidth;
    layer.height = kHeight;
    layer.pixels = pixels.data();
    layer.pixelFormat = 32;
    image->addLayer(layer);
    image->xResolution = image->yResolution = 72;
    std::vector<uint8_t> out(tjBufSize(kWidth, kHeight, TJSAMP_444), 1);
    benchmem::Meter meter;
    int32_t size = 0;
    for (auto _ : state) {
        GMemStream stream(out.data(), int(out.size()), GStream::AccessWrite);
        if (loader->save(stream, *image) != kResultOk)
            state.SkipWithError("encode failed");
        size = stream.tell();
        benchmark::ClobberMemory();
    }
    meter.report(state);
    state.counters["bytes"] = double(size);
}

void BM_EncodeTurbo(benchmark::State& state)
{
    std::vector<uint8_t>& pixels = sourcePixels();
    tjhandle handle = tjInitCompress();
    std::vector<uint8_t> out(tjBufSize(kWidth, kHeight, TJSAMP_444), 1);
    benchmem::Meter meter;
    unsigned long size = 0;
    for (auto _ : state) {
        unsigned char* buffer = out.data();
        size = out.size();
        if (tjCompress2(handle, pixels.data(), kWidth, 0, kHeight, TJPF_BGRA, &buffer, &size, TJSAMP_444, kQuality,
                        TJFLAG_NOREALLOC) != 0)
            state.SkipWithError("encode failed");
        benchmark::ClobberMemory();
    }
    meter.report(state);
    state.counters["bytes"] = double(size);
    tjDestroy(handle);
}

}  // namespace

// The open the program does: the loader service reads the JPEG from memory
// into a new picture (its layer made and filled), beside TurboJPEG decoding
// it into new memory; alternating, the median of the per-iteration ratios.
void BM_OpenPaired(benchmark::State& state)
{
    std::vector<uint8_t>& jpeg = testJpeg();
    LoaderSrv loader;
    tjhandle handle = tjInitDecompress();
    benchpaired::Turns turns;
    for (auto _ : state)
        turns.run(
            [&] {
                GMemStream in(jpeg.data(), int(jpeg.size()), GStream::AccessRead);
                GH::Picture* picture = nullptr;
                if (loader.loadPictureFromStream(in, kFormatJPG, &picture) != 0 || !picture)
                    state.SkipWithError("open failed");
                benchmark::DoNotOptimize(picture);
                delete picture;
            },
            [&] {
                std::unique_ptr<uint8_t[]> out(new uint8_t[size_t(kWidth) * kHeight * 4]);
                if (tjDecompress2(handle, jpeg.data(), jpeg.size(), out.get(), kWidth, 0, kHeight, TJPF_BGRA, 0) !=
                    0)
                    state.SkipWithError("decode failed");
                benchmark::DoNotOptimize(out.get());
            });
    tjDestroy(handle);
    turns.report(state);
}
BENCHMARK(BM_OpenPaired)->Name("jpeg_open/LoaderSrv-vs-tjDecompress2")->Iterations(9)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_DecodeOurs)->Name("jpeg_decode/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeTurbo)->Name("jpeg_decode/tjDecompress2")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeOurs)->Name("jpeg_encode/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeTurbo)->Name("jpeg_encode/tjCompress2")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
