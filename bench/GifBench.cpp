// GIF writing: our LZW coder beside giflib's encoder on the same 1600 x 1200
// indices (a smooth picture with noise, as error diffusion leaves it), both
// into memory, one thread; and our coder's two other codings for scale. The
// counter "MB/s" is of the input indices.

#include <benchmark/benchmark.h>

#include <gif_lib.h>

#include <cstring>
#include <vector>

#include "GStream.h"
#include "GifCodec.h"
#include "PlatWinTypes.h"

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 1200;

// Built on the first call and handed out by reference after that, so both coders read the same
// array.
const std::vector<uint8_t>& indices()
{
    static std::vector<uint8_t> data = [] {
        std::vector<uint8_t> d(std::size_t(kWidth) * kHeight);
        uint32_t state = 1;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                state = state * 1103515245u + 12345u;
                // The shading stays below 200 and two bits of the generator add at most 3, so an
                // index is at most 202 and fits a byte. At x = 1599, y = 1199 it is (228 + 239) %
                // 200 = 67 plus the noise.
                d[std::size_t(y) * kWidth + x] = uint8_t((x / 7 + y / 5) % 200 + ((state >> 16) % 4));
            }
        return d;
    }();
    return data;
}

// Refills the static table with the same values on each call, so the pointer stays good. The blue
// ramp wraps: i = 100 gives 300, stored as 44.
const RGBQUAD* palette()
{
    static RGBQUAD table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = RGBQUAD{uint8_t(i), uint8_t(255 - i), uint8_t(i * 3), 0};
    return table;
}

void BM_GifEncodeOurs(benchmark::State& state)
{
    const int coding = int(state.range(0));
    // Two bytes per index and 64 KB more, 3905536 in all. GIF codes have at most 12 bits, so even
    // one code per index fits.
    std::vector<uint8_t> out(std::size_t(kWidth) * kHeight * 2 + 65536);
    for (auto _ : state) {
        GMemStream stream(out.data(), int(out.size()), GStream::AccessWrite);
        if (!gifcodec::encode(stream, indices().data(), kWidth, kHeight, palette(), coding))
            state.SkipWithError("encode failed");
        benchmark::DoNotOptimize(out.data());
        state.counters["bytes"] = double(stream.tell());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_GifEncodeOurs)->Arg(gifcodec::kCodingLzw)->Arg(gifcodec::kCodingRle)->Arg(gifcodec::kCodingNone)
    ->Unit(benchmark::kMillisecond);

struct Sink {
    std::vector<uint8_t>* out;
    std::size_t used;
};

// giflib's output callback: takes a chunk whole or not at all. Returning 0 instead of n tells
// giflib that the write failed.
int writeToSink(GifFileType* gif, const GifByteType* bytes, int n)
{
    auto* sink = static_cast<Sink*>(gif->UserData);
    if (sink->used + std::size_t(n) > sink->out->size())
        return 0;
    std::memcpy(sink->out->data() + sink->used, bytes, std::size_t(n));
    sink->used += std::size_t(n);
    return n;
}

void BM_GifEncodeGiflib(benchmark::State& state)
{
    std::vector<uint8_t> out(std::size_t(kWidth) * kHeight * 2 + 65536);
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = GifColorType{palette()[i].rgbRed, palette()[i].rgbGreen, palette()[i].rgbBlue};
    // EGifPutLine takes a non-const row and may mask it in place, so each row is copied here to
    // keep the shared indices unchanged.
    std::vector<GifPixelType> row(kWidth);
    for (auto _ : state) {
        Sink sink{&out, 0};
        int error = 0;
        GifFileType* gif = EGifOpen(&sink, writeToSink, &error);
        ColorMapObject* map = GifMakeMapObject(256, colours);
        bool ok = gif && map && EGifPutScreenDesc(gif, kWidth, kHeight, 8, 0, map) == GIF_OK &&
                  EGifPutImageDesc(gif, 0, 0, kWidth, kHeight, false, nullptr) == GIF_OK;
        for (int y = 0; ok && y < kHeight; ++y) {
            std::memcpy(row.data(), indices().data() + std::size_t(y) * kWidth, kWidth);
            ok = EGifPutLine(gif, row.data(), kWidth) == GIF_OK;
        }
        // The close comes before && ok so that it runs after a failed step too. It also writes the
        // trailer through the sink, so sink.used is read only afterwards.
        if (gif)
            ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
        GifFreeMapObject(map);
        if (!ok)
            state.SkipWithError("giflib failed");
        state.counters["bytes"] = double(sink.used);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_GifEncodeGiflib)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
