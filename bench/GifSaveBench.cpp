// Saving a 24 MP picture (6000 x 4000, a smooth picture with noise) as GIF:
// ours through the GIF loader's save (the octree palette, the error
// diffusion and the LZW coder, into a file) beside ImageMagick's convert
// reducing the same pixels, read from a PPM file, to 256 colours with
// Floyd-Steinberg dither and writing a GIF, on one thread each
// (MAGICK_THREAD_LIMIT=1). Alternating, the median of the per-iteration
// ratios; the reference's time includes starting convert and reading its
// PPM, a few per cent of its run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "BenchPaired.h"
#include "GImage.h"
#include "GImageLoaderPool.h"
#include "GParallel.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

std::vector<uint8_t>& pixels()
{
    static std::vector<uint8_t> px = [] {
        std::vector<uint8_t> p(std::size_t(kWidth) * kHeight * 4);
        std::mt19937 random(116);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const uint32_t n = random();
                uint8_t* q = &p[(std::size_t(y) * kWidth + x) * 4];
                q[0] = uint8_t(x * 255 / kWidth + (n & 15));
                q[1] = uint8_t(y * 255 / kHeight + ((x / 9 + y / 7) & 31));
                q[2] = uint8_t(((x ^ y) & 63) + (n >> 8 & 31) * 3);
                q[3] = 255;
            }
        return p;
    }();
    return px;
}

void BM_GifSavePaired(benchmark::State& state)
{
    char folder[] = "/tmp/gh-gifsave-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::string dir = folder;
    const std::string ppm = dir + "/in.ppm", ours = dir + "/ours.gif", theirs = dir + "/theirs.gif";
    {
        std::FILE* f = std::fopen(ppm.c_str(), "wb");
        std::fprintf(f, "P6\n%d %d\n255\n", kWidth, kHeight);
        std::vector<uint8_t> row(std::size_t(kWidth) * 3);
        for (int y = 0; y < kHeight; ++y) {
            const uint8_t* p = &pixels()[std::size_t(y) * kWidth * 4];
            for (int x = 0; x < kWidth; ++x) {
                row[std::size_t(x) * 3] = p[x * 4 + 2];
                row[std::size_t(x) * 3 + 1] = p[x * 4 + 1];
                row[std::size_t(x) * 3 + 2] = p[x * 4];
            }
            std::fwrite(row.data(), 1, row.size(), f);
        }
        std::fclose(f);
    }
    const std::string command = "MAGICK_THREAD_LIMIT=1 convert-im6.q16 " + ppm +
                                " -colors 256 -dither FloydSteinberg " + theirs;
    GImageLoaderPool pool;
    const gh::ScopedThreadCount one(1);
    benchpaired::Turns turns;
    for (auto _ : state)
        turns.run(
            [&] {
                std::unique_ptr<GImage> image(pool.newImage());
                image->setFormat(kFormatGIF);
                GLayerDesc layer;
                layer.width = kWidth;
                layer.height = kHeight;
                layer.pixels = pixels().data();
                layer.pixelFormat = 32;
                image->addLayer(layer);
                if (image->save(ours.c_str()) != kResultOk)
                    state.SkipWithError("our save failed");
            },
            [&] {
                if (std::system(command.c_str()) != 0)
                    state.SkipWithError("convert failed");
            });
    std::remove(ppm.c_str());
    std::remove(ours.c_str());
    std::remove(theirs.c_str());
    rmdir(folder);
    turns.report(state);
}
BENCHMARK(BM_GifSavePaired)->Name("gif_save/ours-vs-convert")->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
