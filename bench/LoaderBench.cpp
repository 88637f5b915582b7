// Decode, and encode where the format saves, of one generated 24-megapixel
// picture in JPEG, PNG, TIFF, BMP, TGA and PSD: our loaders beside a
// reference on the same bytes, one thread each. The references are
// TurboJPEG (tjDecompress2, tjCompress2), libpng's simplified API
// (png_image_finish_read, png_image_write_to_memory), libtiff's
// TIFFReadRGBAImage and, for BMP, TGA and PSD, libvips's ImageMagick loader
// (bench/VipsRef.cpp). Every file is made once by our writer (JPEG by
// TurboJPEG) before timing and read from memory; every output buffer is
// made and touched before the timed loop. After the run the ratio ours /
// reference and our MB/s (of decoded 32-bit pixels) are printed per format.

#include <benchmark/benchmark.h>

#include <png.h>
#include <tiffio.h>
#include <turbojpeg.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchMemory.h"
#include "GFileStream.h"
#include "GImage.h"
#include "GImageLoader.h"
#include "GImageLoaderPool.h"
#include "GStream.h"
#include "PlatFile.h"
#include "VipsRef.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
// 96000000 bytes, the size of the decoded picture. Rates use this and not the file size, so
// formats that compress differently can be compared.
constexpr double kPixelBytes = double(kWidth) * kHeight * 4;

// The fixed seed gives the same picture on every run. The bytes lie as blue, green, red, alpha,
// which is why the references are asked for BGRA or BGR.
std::vector<uint8_t>& sourcePixels()
{
    static std::vector<uint8_t> pixels = [] {
        std::vector<uint8_t> px(size_t(kWidth) * kHeight * 4);
        std::mt19937 random(46);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint8_t* p = &px[(size_t(y) * kWidth + x) * 4];
                const int noise = int(random() & 15);
                // Wraps on purpose of the byte cast: at x = 5999 the ramp is 254, and noise 15
                // makes 269, stored as 13. Green can wrap too (254 + 31), but red stays at or
                // below 63 + 60 = 123.
                p[0] = uint8_t(x * 255 / kWidth + noise);
                p[1] = uint8_t(y * 255 / kHeight + ((x / 7 + y / 5) & 31));
                p[2] = uint8_t(((x ^ y) & 63) + noise * 4);
                p[3] = 255;
            }
        return px;
    }();
    return pixels;
}

// One pool for all benchmarks, made on first use and kept until the program ends, so it outlives
// the images that the functions here take from it.
GImageLoaderPool& pool()
{
    static GImageLoaderPool thePool;
    return thePool;
}

// Sizes the buffer by seeking to the end, then reads in one call. A file that can't be opened and
// a short read both give an empty vector, which is what callers test for.
std::vector<uint8_t> readWhole(const GString& path)
{
    std::vector<uint8_t> bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    std::fseek(f, 0, SEEK_END);
    bytes.resize(size_t(std::ftell(f)));
    std::fseek(f, 0, SEEK_SET);
    if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size())
        bytes.clear();
    std::fclose(f);
    return bytes;
}

// Saves the source picture with our writer of the format through a
// temporary file; the file's bytes come back ("" on failure).
std::vector<uint8_t> saveOurs(GImageFormat format, const GString& path)
{
    std::unique_ptr<GImage> image(pool().newImage());
    image->setFormat(format);
    GLayerDesc layer;
    layer.width = kWidth;
    layer.height = kHeight;
    layer.visible = true;
    layer.pixels = sourcePixels().data();
    layer.pixelFormat = 32;
    image->addLayer(layer);
    image->xResolution = image->yResolution = 72;
    // The file is left on disk whether the save worked or not; encoded() and encodeOurs() delete
    // it.
    if (image->save(path) != kResultOk)
        return {};
    return readWhole(path);
}

// The name depends only on the extension, so repeated saves of one format overwrite one file
// instead of piling up.
GString tempPath(const char* ext)
{
    return GString((std::string("/tmp/gh_bench_loaders.") + ext).c_str());
}

// The encoded test files, one per format, made once.
const std::vector<uint8_t>& encoded(GImageFormat format)
{
    // Benchmarks hold the returned reference while other formats may be added. That works because
    // inserting into a std::map leaves references to its other elements valid, which a vector or
    // an unordered container with moved elements would not promise.
    static std::map<int, std::vector<uint8_t>> files;
    auto it = files.find(int(format));
    if (it != files.end())
        return it->second;
    std::vector<uint8_t> bytes;
    if (format == kFormatJPG) {
        tjhandle handle = tjInitCompress();
        // A null pointer makes TurboJPEG allocate the output itself, so the bytes are copied out
        // and the buffer goes back through tjFree.
        unsigned char* out = nullptr;
        unsigned long size = 0;
        tjCompress2(handle, sourcePixels().data(), kWidth, 0, kHeight, TJPF_BGRA, &out, &size, TJSAMP_420, 90, 0);
        bytes.assign(out, out + size);
        tjFree(out);
        tjDestroy(handle);
    } else {
        // Whatever isn't named here falls through to "psd"; a new format needs its own case.
        const char* ext = format == kFormatPNG ? "png" : format == kFormatTIF ? "tif" : format == kFormatBMP ? "bmp"
                        : format == kFormatTGA ? "tga" : "psd";
        const GString path = tempPath(ext);
        bytes = saveOurs(format, path);
        plat::deleteFile(path.c_str());
    }
    // A failed save is stored as an empty vector and not tried again, so decodeOurs checks for
    // empty before it uses the bytes.
    return files[int(format)] = std::move(bytes);
}

void setRate(benchmark::State& state)
{
    // The library multiplies the value by the iterations and divides by the elapsed time: 96 MB
    // decoded in 0.2 s each shows as 480 MB/s.
    state.counters["MB/s"] = benchmark::Counter(kPixelBytes * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}

// Our decode: open once, then readPixels from memory (stream loaders) or
// from a file holding the same bytes (file loaders) in every iteration.
void decodeOurs(benchmark::State& state, GImageFormat format)
{
    const std::vector<uint8_t>& bytes = encoded(format);
    if (bytes.empty()) {
        state.SkipWithError("no file");
        return;
    }
    std::unique_ptr<GImage> image(pool().newImage());
    image->setFormat(format);
    GImageLoader* loader = image->loader();
    const GString path = tempPath("in");
    // Decides the whole route: a stream loader opens and reads from memory, any other one from a
    // temporary file that is written here and deleted at the end.
    const bool stream = loader->isStreamLoader();
    // encoded() returns const bytes shared by the benchmarks, while the stream is given a writable
    // pointer, so it works on a copy.
    std::vector<uint8_t> copy(bytes);
    uint8_t opened = kResultCannotOpen;
    if (stream) {
        GMemStream in(copy.data(), int(copy.size()), GStream::AccessRead);
        opened = image->openStream(in, format, nullptr);
    } else {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        // Relies on every loader that says it isn't a stream loader deriving from
        // GFileImageLoader, as the result of the cast is used directly.
        opened = dynamic_cast<GFileImageLoader*>(loader)->open(path, *image, nullptr);
    }
    // The code below writes to layers[0], so a successful open must also have produced at least
    // one layer.
    if (opened != kResultOk || image->layers.count() < 1) {
        state.SkipWithError("open failed");
        return;
    }
    std::vector<uint8_t> layer(size_t(kWidth) * kHeight * 4, 1);
    // Must follow the open, which supplies the layer. Pointing it at our buffer makes every
    // readPixels decode into the same memory, so layer has to live as long as the loop.
    image->layers[0].pixels = layer.data();
    image->layers[0].pixelFormat = 32;
    benchmem::Meter meter;
    for (auto _ : state) {
        uint8_t result;
        if (stream) {
            // A new stream per iteration starts at the first byte again; reusing one would leave
            // it where the last decode stopped.
            GMemStream in(copy.data(), int(copy.size()), GStream::AccessRead);
            result = image->readPixelsFromStream(in);
        } else {
            result = image->readPixels(path);
        }
        if (result != kResultOk)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(layer.data());
        benchmark::ClobberMemory();
    }
    meter.report(state);
    setRate(state);
    if (!stream)
        plat::deleteFile(path.c_str());
}

// Times all of saveOurs: making the image, coding, writing the temporary file and reading it back.
// The TurboJPEG and libpng encoders beside it write to memory only.
void encodeOurs(benchmark::State& state, GImageFormat format, const char* ext)
{
    const GString path = tempPath(ext);
    benchmem::Meter meter;
    for (auto _ : state) {
        if (saveOurs(format, path).empty())
            state.SkipWithError("encode failed");
        benchmark::ClobberMemory();
    }
    meter.report(state);
    setRate(state);
    plat::deleteFile(path.c_str());
}

void BM_JpegDecodeTurbo(benchmark::State& state)
{
    const std::vector<uint8_t>& jpeg = encoded(kFormatJPG);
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
    setRate(state);
    tjDestroy(handle);
}

void BM_JpegEncodeTurbo(benchmark::State& state)
{
    tjhandle handle = tjInitCompress();
    // TJFLAG_NOREALLOC forbids TurboJPEG to grow the buffer, so it needs the worst-case size for
    // the same sampling that the call uses.
    std::vector<uint8_t> out(tjBufSize(kWidth, kHeight, TJSAMP_444), 1);
    benchmem::Meter meter;
    for (auto _ : state) {
        unsigned char* buffer = out.data();
        // In and out: the capacity goes in and the coded size comes back. Set outside the loop,
        // the second iteration would offer only the size of the first result.
        unsigned long size = out.size();
        // The writer's quality 75 and 1 x 1 sampling.
        if (tjCompress2(handle, sourcePixels().data(), kWidth, 0, kHeight, TJPF_BGRA, &buffer, &size, TJSAMP_444, 75,
                        TJFLAG_NOREALLOC) != 0)
            state.SkipWithError("encode failed");
        benchmark::ClobberMemory();
    }
    meter.report(state);
    setRate(state);
    tjDestroy(handle);
}

void BM_PngDecodeLibpng(benchmark::State& state)
{
    const std::vector<uint8_t>& png = encoded(kFormatPNG);
    std::vector<uint8_t> out(size_t(kWidth) * kHeight * 4, 1);
    benchmem::Meter meter;
    for (auto _ : state) {
        png_image image;
        // libpng requires the structure to be zeroed and its version set before the first call on
        // it.
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
            state.SkipWithError("open failed");
            // SkipWithError doesn't leave the loop body by itself; without the break the read
            // below would run on an image that was not opened.
            break;
        }
        // Has to come after the begin call, which fills in the file's own format. Changing it asks
        // libpng to convert, here from RGB to BGRA with opaque alpha.
        image.format = PNG_FORMAT_BGRA;
        if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr))
            state.SkipWithError("decode failed");
        png_image_free(&image);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    meter.report(state);
    setRate(state);
}

void BM_PngEncodeLibpng(benchmark::State& state)
{
    // Our writer stores 8-bit RGB: libpng gets the same pixels as BGR rows
    // (made before timing) and codes them at its default level.
    static std::vector<uint8_t> bgr = [] {
        std::vector<uint8_t> rows(size_t(kWidth) * kHeight * 3);
        const std::vector<uint8_t>& src = sourcePixels();
        // Drops the alpha byte: pixel 2 is taken from offset 8 and put at offset 6. The rows have
        // no padding, so one pass covers the picture.
        for (size_t i = 0, j = 0; i < src.size(); i += 4, j += 3)
            std::memcpy(&rows[j], &src[i], 3);
        return rows;
    }();
    std::vector<uint8_t> out(size_t(kWidth) * kHeight * 4, 1);
    benchmem::Meter meter;
    for (auto _ : state) {
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        image.width = kWidth;
        image.height = kHeight;
        image.format = PNG_FORMAT_BGR;
        // Capacity in, coded size out, so it is set again for each iteration.
        png_alloc_size_t size = out.size();
        if (!png_image_write_to_memory(&image, out.data(), &size, 0, bgr.data(), 0, nullptr))
            state.SkipWithError("encode failed");
        benchmark::ClobberMemory();
    }
    meter.report(state);
    setRate(state);
}

// TIFF from memory for libtiff.
struct MemTiff {
    // Not owned; points at the vector held by encoded(), which must outlive the TIFF handle.
    const std::vector<uint8_t>* bytes;
    toff_t at;
};
tsize_t memRead(thandle_t h, tdata_t buf, tsize_t n)
{
    auto* m = static_cast<MemTiff*>(h);
    // toff_t is unsigned, so the test keeps the subtraction from wrapping when the position lies
    // past the end. With 100 bytes and the position at 90, a request for 20 copies 10, and the
    // next one returns 0.
    const toff_t left = m->at < m->bytes->size() ? m->bytes->size() - m->at : 0;
    const tsize_t count = tsize_t(toff_t(n) < left ? toff_t(n) : left);
    std::memcpy(buf, m->bytes->data() + m->at, size_t(count));
    m->at += toff_t(count);
    return count;
}
// The file is opened only for reading, so a write reports an error.
tsize_t memWrite(thandle_t, tdata_t, tsize_t) { return -1; }
toff_t memSeek(thandle_t h, toff_t off, int whence)
{
    auto* m = static_cast<MemTiff*>(h);
    // The position isn't held to the size: a seek past the end is accepted, and memRead then finds
    // nothing left.
    m->at = whence == SEEK_SET ? off : whence == SEEK_CUR ? m->at + off : m->bytes->size() + off;
    return m->at;
}
int memClose(thandle_t) { return 0; }
toff_t memSize(thandle_t h) { return static_cast<MemTiff*>(h)->bytes->size(); }
// 0 means that mapping isn't available, so libtiff fetches the data through memRead. The "m" in
// the open mode turns mapping off as well.
int memMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void memUnmap(thandle_t, tdata_t, toff_t) {}

void BM_TiffDecodeRGBA(benchmark::State& state)
{
    const std::vector<uint8_t>& tiff = encoded(kFormatTIF);
    std::vector<uint32_t> out(size_t(kWidth) * kHeight, 1);
    benchmem::Meter meter;
    for (auto _ : state) {
        // Opened afresh in each iteration with the position at 0, so parsing the directory is part
        // of the time.
        MemTiff m{&tiff, 0};
        TIFF* tif = TIFFClientOpen("bench", "rm", &m, memRead, memWrite, memSeek, memClose, memSize, memMap, memUnmap);
        // Asks for the top row first, where plain TIFFReadRGBAImage puts the bottom row first. The
        // pixels are packed with red in the low byte, unlike our BGRA, which doesn't matter as
        // they are not compared.
        if (!tif || !TIFFReadRGBAImageOriented(tif, kWidth, kHeight, out.data(), ORIENTATION_TOPLEFT, 0))
            state.SkipWithError("decode failed");
        if (tif)
            TIFFClose(tif);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    meter.report(state);
    setRate(state);
}

// The size, band count and pixels are not checked; only the return value decides success. On
// failure the error text becomes the message of the skipped run.
void decodeVips(benchmark::State& state, GImageFormat format)
{
    const std::vector<uint8_t>& bytes = encoded(format);
    benchmem::Meter meter;
    for (auto _ : state) {
        int w = 0, h = 0, bands = 0;
        std::string error;
        if (!vipsref::decodeBuffer(bytes.data(), bytes.size(), w, h, bands, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::ClobberMemory();
    }
    meter.report(state);
    setRate(state);
}

// Collects each run's CPU time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Failed runs are left out of the table, so a failed reference later shows as missing instead
    // of giving a false ratio. The usual console output still follows.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (!run.error_occurred && run.iterations > 0)
                times[run.benchmark_name()] = run.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // By benchmark name, in the unit of the run. All benchmarks here are registered in
    // milliseconds, and main() relies on that.
    std::map<std::string, double> times;
};

}  // namespace

// The names carry meaning: main() pairs entries by the text before the slash and takes the one
// ending in "ours" as the numerator. A new benchmark must follow this pattern to appear in the
// ratios.
BENCHMARK_CAPTURE(decodeOurs, jpg, kFormatJPG)->Name("jpeg_decode/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecodeTurbo)->Name("jpeg_decode/tjDecompress2")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encodeOurs, jpg, kFormatJPG, "jpg")->Name("jpeg_encode/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegEncodeTurbo)->Name("jpeg_encode/tjCompress2")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeOurs, png, kFormatPNG)->Name("png_decode/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngDecodeLibpng)->Name("png_decode/png_image_finish_read")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encodeOurs, png, kFormatPNG, "png")->Name("png_encode/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngEncodeLibpng)->Name("png_encode/png_image_write_to_memory")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeOurs, tif, kFormatTIF)->Name("tiff_decode/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiffDecodeRGBA)->Name("tiff_decode/TIFFReadRGBAImage")->Unit(benchmark::kMillisecond);
// Has no reference, like the BMP, TGA and PSD encoders below, so its line shows a dash and only
// our rate.
BENCHMARK_CAPTURE(encodeOurs, tif, kFormatTIF, "tif")->Name("tiff_encode/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeOurs, bmp, kFormatBMP)->Name("bmp_decode/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeVips, bmp, kFormatBMP)->Name("bmp_decode/vips_magickload")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encodeOurs, bmp, kFormatBMP, "bmp")->Name("bmp_encode/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeOurs, tga, kFormatTGA)->Name("tga_decode/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeVips, tga, kFormatTGA)->Name("tga_decode/vips_magickload")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encodeOurs, tga, kFormatTGA, "tga")->Name("tga_encode/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeOurs, psd, kFormatPSD)->Name("psd_decode/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeVips, psd, kFormatPSD)->Name("psd_decode/vips_magickload")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encodeOurs, psd, kFormatPSD, "psd")->Name("psd_encode/ours")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Comes before any benchmark, since decodeVips needs the library running; vipsref::stop() is
    // called after the last one.
    if (!vipsref::start(argv[0]))
        return 1;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratio ours / reference (CPU time), our MB/s of 32-bit pixels:\n");
    for (const auto& [name, time] : reporter.times) {
        const std::size_t slash = name.find('/');
        if (slash == std::string::npos || name.substr(slash + 1) != "ours")
            continue;
        const std::string op = name.substr(0, slash);
        // Milliseconds to seconds: 96 MB in 200 ms is 96 / 0.2 = 480 MB/s.
        const double mbs = kPixelBytes * 1e-6 / (time * 1e-3);
        bool found = false;
        // Compares up to and including the slash: for "jpeg_decode/ours" the first 12 characters
        // must be "jpeg_decode/". Each other entry with that prefix gets its own line.
        for (const auto& [other, refTime] : reporter.times)
            if (other.compare(0, slash + 1, op + "/") == 0 && other != name) {
                // Below 1 ours used less CPU time: 150 ms beside 300 ms prints 0.50.
                std::printf("  %-12s %6.2f  (%s)  %8.1f MB/s\n", op.c_str(), time / refTime,
                            other.substr(slash + 1).c_str(), mbs);
                found = true;
            }
        if (!found)
            std::printf("  %-12s    -    (no reference)  %8.1f MB/s\n", op.c_str(), mbs);
    }
    benchmark::Shutdown();
    vipsref::stop();
    return 0;
}
