// What the loader fuzz campaigns found, kept as ordinary cases: each file is
// the minimised finding from the target's corpus (fuzz/corpus/loader_*/found-*).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "GImage.h"
#include "GImageLoader.h"
#include "GImageLoaderPool.h"
#include "PngTifTestUtil.h"

namespace {

std::string finding(const std::string& name) { return std::string(GH_TEST_DATA_DIR) + "/../../../fuzz/corpus/" + name; }

// An icon whose PNG entry claims 0xFFFFxxxx pixels a side: the area no longer
// overflows, and the entry is not taken.
TEST(FuzzFindings, IconPngEntryOfHugeSidesIsRefused)
{
    for (const char* name : {"loader_ico/found-png-area-overflow-1.ico", "loader_ico/found-png-area-overflow-2.ico"}) {
        SCOPED_TRACE(name);
        const pngtif::Decoded d = pngtif::decode(finding(name));
        EXPECT_TRUE(d.openResult != kResultOk || d.readResult != kResultOk || d.width <= 256);
    }
}

// The largest address space this process has had, in bytes (0 when unknown).
int64_t peakAddressSpace()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmPeak:", 0) == 0)
            return std::atoll(line.c_str() + 7) * 1024;
    return 0;
}

// Decodes the file and ends the process: 0 when it is refused without the
// address space growing by a gigabyte, 1 when it decodes, 2 when it grew.
[[noreturn]] void decodeAndExit(const std::string& path, bool checkGrowth)
{
    const int64_t before = peakAddressSpace();
    const pngtif::Decoded d = pngtif::decode(path);
    if (d.openResult == kResultOk && d.readResult == kResultOk)
        std::_Exit(1);
    std::_Exit(checkGrowth && peakAddressSpace() - before > (int64_t(1) << 30) ? 2 : 0);
}

// A PNG whose text chunk claims about 2 GB in a file of 352 bytes, alone and
// as an icon's entry: libpng passes over the chunk instead of allocating
// what it claims, and the cut-short file is refused. The address space is
// measured in a fresh process; the sanitizers reserve terabytes of their
// own, so under them only the refusal is checked.
TEST(FuzzFindings, PngTextChunkClaimingGigabytesAllocatesNothing)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const bool checkGrowth = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
    const bool checkGrowth = false;
#else
    const bool checkGrowth = true;
#endif
#else
    const bool checkGrowth = true;
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* name : {"loader_png/found-huge-text-chunk.png", "loader_ico/found-png-huge-text-chunk.ico"}) {
        SCOPED_TRACE(name);
        EXPECT_EXIT(decodeAndExit(finding(name), checkGrowth), ::testing::ExitedWithCode(0), "");
    }
}

// A run-length Sun raster of 2.5 million rows over 73 bytes: its rows need
// at least three bytes for every 256, so the file cannot hold the size it
// declares and is refused before anything is decoded.
TEST(FuzzFindings, TallRasterOverShortDataIsRefused)
{
    GImageLoaderPool pool;
    std::unique_ptr<GImage> image(pool.newImage());
    GPreviewRequest request;
    request.boxWidth = 16;
    request.boxHeight = 16;
    std::vector<uint8_t> box(16 * 16 * 4, 0);
    request.pixels = box.data();
    EXPECT_EQ(image->open(finding("loader_ras/found-tall-rle-short-data.ras").c_str(), &request), kResultBadHeader);
}

// PackBits rows where single bytes stand between runs of two grow by a
// third: the PSD writer's row buffer holds them, and the file reads back.
TEST(FuzzFindings, PsdPackBitsRowsOfShortRunsWriteAndReadBack)
{
    const int width = 30;
    const int height = 2;
    std::vector<uint8_t> pixels(std::size_t(width) * height * 4, 255);
    for (int x = 0; x < width; ++x) {
        // 1, 2 2, 3, 4 4, 5, ...: a lone byte, then a pair.
        const uint8_t v = uint8_t(x % 3 == 0 ? x : x - (x % 3 == 2 ? 1 : 0) + 100);
        for (int y = 0; y < height; ++y)
            for (int c = 0; c < 3; ++c)
                pixels[(std::size_t(y) * width + std::size_t(x)) * 4 + std::size_t(c)] = v;
    }
    const std::string path = ::testing::TempDir() + "gh_psd_packbits_rows.psd";
    GImageLoaderPool pool;
    {
        std::unique_ptr<GImage> image(pool.newImage());
        image->setFormat(kFormatPSD);
        image->encodeParams()->setInt("Compression", 1);
        GLayerDesc layer;
        layer.width = width;
        layer.height = height;
        layer.visible = true;
        layer.pixels = pixels.data();
        layer.pixelFormat = 32;
        image->addLayer(layer);
        ASSERT_EQ(image->save(path.c_str()), kResultOk);
    }
    std::unique_ptr<GImage> copy(pool.newImage());
    ASSERT_EQ(copy->open(path.c_str(), nullptr), kResultOk);
    ASSERT_EQ(copy->layers.count(), 1);
    std::vector<uint8_t> back(pixels.size(), 0);
    copy->layers[0].pixels = back.data();
    copy->layers[0].pixelFormat = 32;
    ASSERT_EQ(copy->readPixels(path.c_str()), kResultOk);
    std::remove(path.c_str());
    EXPECT_EQ(back, pixels);
}

}  // namespace
