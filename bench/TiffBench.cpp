// TIFF decoding of a 24-megapixel picture (6000 x 4000 RGB in strips of
// libtiff's default size), once LZW-compressed with horizontal differencing
// and once uncompressed, from memory: our loader (open, then readPixels
// through the RGBA interface straight into a layer's pixels, flipped and
// put blue first in place) beside libtiff's own TIFFReadRGBAImage into a
// buffer, read through the same kind of in-memory client procedures (no
// mapping on either side). One thread; buffers made outside the timed loop.

#include <benchmark/benchmark.h>

#include <tiffio.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "BenchMemory.h"
#include "GImage.h"
#include "GImageLoaderTIF.h"
#include "GStream.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// The file goes through a temporary path because TIFFOpen works on names. A failure ends the
// process, as no benchmark state is passed in to carry the error.
std::vector<uint8_t> writeTiff(uint16_t compression)
{
    // A writable array, because mkstemp puts the chosen name over the X characters.
    char path[] = "/tmp/bench-tiff-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        std::perror("mkstemp");
        std::exit(1);
    }
    // The descriptor only served to create the file; TIFFOpen opens it again by name.
    close(fd);
    TIFF* tif = TIFFOpen(path, "w");
    if (!tif) {
        std::fprintf(stderr, "libtiff cannot write %s\n", path);
        std::exit(1);
    }
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(kWidth));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(kHeight));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // The default is worked out from the bytes in a row, so width, samples and bits must be set
    // before this.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    // The predictor tag belongs to the codec, so libtiff accepts it only once the LZW compression
    // is set.
    if (compression == COMPRESSION_LZW)
        TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    std::vector<uint8_t> row(std::size_t(kWidth) * 3);
    std::mt19937 random(39);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // From -4 to 4, and the same for all three channels of a pixel. The mask below wraps
            // instead of clamping: at x = 0 a noise of -4 stores 252 in the first channel.
            const int noise = int(random() % 9) - 4;
            row[std::size_t(x) * 3] = uint8_t((x * 255 / kWidth + noise) & 0xFF);
            row[std::size_t(x) * 3 + 1] = uint8_t((y * 255 / kHeight + noise) & 0xFF);
            row[std::size_t(x) * 3 + 2] = uint8_t(((x + y) / 40 + noise) & 0xFF);
        }
        TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
    }
    // Closing flushes the last strip and writes the directory, so the file can be read back only
    // after it.
    TIFFClose(tif);
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path);
    return bytes;
}

// The first call builds both files, whichever is asked for, so callers fetch theirs before the
// timed loop.
const std::vector<uint8_t>& encoded(bool lzw)
{
    static const std::vector<uint8_t> lzwFile = writeTiff(COMPRESSION_LZW);
    static const std::vector<uint8_t> rawFile = writeTiff(COMPRESSION_NONE);
    return lzw ? lzwFile : rawFile;
}

// The reference's client procedures over a block in memory.
struct MemFile {
    const uint8_t* data;
    uint64_t size;
    uint64_t pos;
};

// Gives a short count at the end of the block: with size 100 and pos 90, a request for 20 bytes
// returns 10.
tmsize_t memRead(thandle_t h, void* buffer, tmsize_t n)
{
    auto* f = static_cast<MemFile*>(h);
    const uint64_t take = std::min<uint64_t>(uint64_t(n), f->size - std::min(f->pos, f->size));
    std::memcpy(buffer, f->data + f->pos, take);
    f->pos += take;
    return tmsize_t(take);
}

tmsize_t memWrite(thandle_t, void*, tmsize_t)
{
    return -1;
}

// toff_t is unsigned, so a backward step arrives wrapped and the sum wraps back: pos 10 with
// offset -4 gives 6. The result is not held to the size; memRead allows for that.
toff_t memSeek(thandle_t h, toff_t offset, int whence)
{
    auto* f = static_cast<MemFile*>(h);
    const uint64_t base = whence == SEEK_CUR ? f->pos : whence == SEEK_END ? f->size : 0;
    f->pos = base + offset;
    return f->pos;
}

// The bytes belong to the caller, so there is nothing to release.
int memClose(thandle_t)
{
    return 0;
}

toff_t memSize(thandle_t h)
{
    return static_cast<MemFile*>(h)->size;
}

// Zero means no mapping, which sends libtiff to memRead for its data.
int memMap(thandle_t, void**, toff_t*)
{
    return 0;
}

void memUnmap(thandle_t, void*, toff_t)
{
}

void setRate(benchmark::State& state)
{
    // The value is the 24 megapixels of one iteration, which the flag multiplies by the iterations
    // and divides by the time: 120 ms a decode shows as 200.
    state.counters["Mpix/s"] =
        benchmark::Counter(double(kWidth) * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void decodeOurs(benchmark::State& state, bool lzw)
{
    // A copy of its own, since the streams are given a non-const pointer and the static bytes also
    // serve the libtiff side.
    std::vector<uint8_t> file = encoded(lzw);
    std::vector<uint8_t> layer(std::size_t(kWidth) * kHeight * 4);
    const benchmem::Meter meter;
    for (auto _ : state) {
        // Made anew each time, so that opening and parsing the header are timed here as they are
        // for libtiff.
        GImageLoaderTIF loader;
        GImage image(nullptr);
        GMemStream header(file.data(), int(file.size()), GStream::AccessRead);
        if (loader.openFrom(header, image, nullptr) != kResultOk) {
            state.SkipWithError("open failed");
            break;
        }
        // The layer entry is used only after a successful open, and needs its target before
        // readPixelsFrom: 4 bytes a pixel, matching the size of the buffer above.
        image.layers[0].pixels = layer.data();
        image.layers[0].pixelFormat = 32;
        // A second stream starts at the first byte, wherever openFrom left the other.
        GMemStream body(file.data(), int(file.size()), GStream::AccessRead);
        if (loader.readPixelsFrom(body, image) != kResultOk) {
            state.SkipWithError("readPixels failed");
            break;
        }
        benchmark::DoNotOptimize(layer.data());
    }
    meter.report(state);
    setRate(state);
}

void decodeLibtiff(benchmark::State& state, bool lzw)
{
    const std::vector<uint8_t>& file = encoded(lzw);
    std::vector<uint32_t> raster(std::size_t(kWidth) * kHeight);
    const benchmem::Meter meter;
    for (auto _ : state) {
        MemFile mem{file.data(), file.size(), 0};
        // The "m" in the mode turns mapping off. mem must outlive the handle, which keeps its
        // address.
        TIFF* tif = TIFFClientOpen("bench", "rm", &mem, memRead, memWrite, memSeek, memClose, memSize, memMap,
                                   memUnmap);
        // The final 0 asks libtiff not to stop at the first decoding error.
        if (!tif || !TIFFReadRGBAImage(tif, kWidth, kHeight, raster.data(), 0)) {
            // Either the open or the read may have failed; only the second leaves a handle to
            // close.
            if (tif)
                TIFFClose(tif);
            state.SkipWithError("TIFFReadRGBAImage failed");
            break;
        }
        TIFFClose(tif);
        benchmark::DoNotOptimize(raster.data());
    }
    meter.report(state);
    setRate(state);
}

void BM_TiffLzwOurs(benchmark::State& state) { decodeOurs(state, true); }
void BM_TiffLzwLibtiff(benchmark::State& state) { decodeLibtiff(state, true); }
void BM_TiffRawOurs(benchmark::State& state) { decodeOurs(state, false); }
void BM_TiffRawLibtiff(benchmark::State& state) { decodeLibtiff(state, false); }

// Each pair shares the name before the slash, so a filter on that prefix runs both sides.
BENCHMARK(BM_TiffLzwOurs)->Name("tiff_decode_lzw/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiffLzwLibtiff)->Name("tiff_decode_lzw/TIFFReadRGBAImage")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiffRawOurs)->Name("tiff_decode_raw/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiffRawLibtiff)->Name("tiff_decode_raw/TIFFReadRGBAImage")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
