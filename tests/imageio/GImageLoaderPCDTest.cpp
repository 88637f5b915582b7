// The Photo CD loader on image packs written here: the header test, the
// three plain resolutions with their colour conversion and the four
// orientations, the resolution choices it refuses, and the previews.

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/ScratchDir.h"
#include "GImage.h"
#include "GImageLoader.h"
#include "GImageLoaderPool.h"
#include "GParamSet.h"

namespace {

using Bytes = std::string;

struct PackPlace {
    int offset, width, height;
};
const PackPlace kPlaces[3] = {{0x2000, 192, 128}, {0xB800, 384, 256}, {0x30000, 768, 512}};

// Luminance and chroma of stored pixel (x, y) of pack p: a pattern that
// differs between the packs and reaches both ends of the range.
uint8_t lumaAt(int p, int x, int y) { return uint8_t((x * 7 + y * 3 + p * 50) % 256); }
uint8_t c1At(int p, int cx, int k) { return uint8_t((cx * 5 + k * 11 + p) % 256); }
uint8_t c2At(int p, int cx, int k) { return uint8_t((cx * 13 + k * 2 + 90 * p) % 256); }

Bytes pcdFile(size_t size, int orientation)
{
    Bytes file(size, '\0');
    std::memcpy(&file[2048], "PCD_IPI", 7);
    file[72] = char(orientation);
    for (int p = 0; p < 3; ++p) {
        const PackPlace& place = kPlaces[p];
        size_t at = size_t(place.offset);
        for (int k = 0; k < place.height / 2; ++k) {
            for (int line = 0; line < 2; ++line)
                for (int x = 0; x < place.width; ++x)
                    file[at++] = char(lumaAt(p, x, 2 * k + line));
            for (int cx = 0; cx < place.width / 2; ++cx)
                file[at++] = char(c1At(p, cx, k));
            for (int cx = 0; cx < place.width / 2; ++cx)
                file[at++] = char(c2At(p, cx, k));
        }
    }
    return file;
}

// The conversion written out on its own: + 0.5, truncated, clamped.
uint32_t rgbOf(int y, int c1, int c2)
{
    auto clamp = [](double v) {
        v += 0.5;
        return v < 0 ? 0u : v > 255 ? 255u : uint32_t(std::trunc(v));
    };
    const double l = 1.407488 * y, a = c1 - 156, b = c2 - 137;
    return clamp(l + 1.3230336 * b) << 16 | clamp(l - 0.3954176 * a - 0.67392 * b) << 8 | clamp(l + 2.0360448 * a);
}

uint32_t storedRgb(int p, int x, int y)
{
    return rgbOf(lumaAt(p, x, y), c1At(p, x / 2, y / 2), c2At(p, x / 2, y / 2));
}

struct Loaded {
    uint8_t open = 255, read = 255;
    int width = 0, height = 0;
    bool limit = false;
    std::vector<uint32_t> pixels;
};

GImageLoaderPool& pool()
{
    static GImageLoaderPool thePool;
    return thePool;
}

// Opens the file, sets "Resolution" and a layer of the given size (the
// pack's, swapped for portrait files, unless told otherwise), reads.
Loaded load(const std::string& path, int resolution, int forceWidth = 0, int forceHeight = 0)
{
    Loaded l;
    std::unique_ptr<GImage> image(pool().newImage());
    image->setFormat(kFormatPCD);
    auto* loader = dynamic_cast<GFileImageLoader*>(image->loader());
    l.open = loader->open(GString(path.c_str()), *image, nullptr);
    if (l.open != kResultOk)
        return l;
    loader->decodeParams.getBool("LimitResolution", l.limit);
    loader->decodeParams.setInt("Resolution", resolution);
    GLayerDesc& layer = image->layers[0];
    l.width = layer.width, l.height = layer.height;
    if (resolution >= 1 && resolution <= 3) {
        const bool portrait = layer.height > layer.width;
        layer.width = portrait ? kPlaces[resolution - 1].height : kPlaces[resolution - 1].width;
        layer.height = portrait ? kPlaces[resolution - 1].width : kPlaces[resolution - 1].height;
    }
    if (forceWidth)
        layer.width = forceWidth, layer.height = forceHeight;
    std::vector<uint8_t> pixels(size_t(layer.width) * size_t(layer.height) * 4, 0);
    layer.pixels = pixels.data();
    layer.pixelFormat = 32;
    l.read = image->readPixels(GString(path.c_str()));
    for (size_t i = 0; i < pixels.size(); i += 4)
        l.pixels.push_back(uint32_t(pixels[i + 2]) << 16 | uint32_t(pixels[i + 1]) << 8 | pixels[i]);
    l.width = layer.width, l.height = layer.height;
    return l;
}

TEST(LoaderPCD, ConversionOfTheMiddleValue)
{
    EXPECT_EQ(rgbOf(100, 156, 137), 0x8D8D8Du);  // 141 each
}

// Every plain resolution in every orientation: the stored pixel (x, y)
// lands where the turn puts it.
TEST(LoaderPCD, PlainResolutionsInEveryOrientation)
{
    ghtest::ScratchDir dir;
    for (int orientation = 0; orientation < 4; ++orientation) {
        const std::string path = dir.write("o" + std::to_string(orientation) + ".pcd", pcdFile(786432, orientation));
        for (int p = 0; p < 3; ++p) {
            const Loaded l = load(path, p + 1);
            ASSERT_EQ(l.open, kResultOk);
            ASSERT_EQ(l.read, kResultOk) << orientation << " " << p;
            const int w = kPlaces[p].width, h = kPlaces[p].height;
            const bool portrait = orientation % 2 == 1;
            ASSERT_EQ(l.width, portrait ? h : w);
            int mismatches = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    int64_t at = 0;
                    switch (orientation) {
                    case 0: at = int64_t(y) * w + x; break;
                    case 1: at = int64_t(w - 1 - x) * h + y; break;       // a quarter turn counter-clockwise
                    case 2: at = int64_t(h - 1 - y) * w + (w - 1 - x); break;
                    default: at = int64_t(x) * h + (h - 1 - y); break;   // a quarter turn clockwise
                    }
                    mismatches += l.pixels[size_t(at)] != storedRgb(p, x, y);
                }
            EXPECT_EQ(mismatches, 0) << "orientation " << orientation << ", pack " << p;
        }
    }
}

TEST(LoaderPCD, HeaderTestAndOpen)
{
    ghtest::ScratchDir dir;
    const Loaded plain = load(dir.write("plain.pcd", pcdFile(786432, 0)), 3);
    EXPECT_EQ(plain.open, kResultOk);
    EXPECT_TRUE(plain.limit);
    const Loaded big = load(dir.write("big.pcd", pcdFile(4 << 20, 0)), 3);
    EXPECT_EQ(big.open, kResultOk);
    EXPECT_FALSE(big.limit);

    // The descriptor of open: Base, turned for portrait files.
    for (int orientation : {0, 1, 2, 3}) {
        std::unique_ptr<GImage> image(pool().newImage());
        image->setFormat(kFormatPCD);
        auto* loader = dynamic_cast<GFileImageLoader*>(image->loader());
        const std::string path = dir.write("d.pcd", pcdFile(786432, orientation | 0xF0));
        ASSERT_EQ(loader->open(GString(path.c_str()), *image, nullptr), kResultOk);
        EXPECT_EQ(image->layers[0].width, orientation % 2 ? 512 : 768);
        EXPECT_EQ(image->layers[0].height, orientation % 2 ? 768 : 512);
        EXPECT_EQ(image->pixelFormat, PixelFormat(24));
    }

    Bytes overview = pcdFile(786432, 0);
    std::memcpy(&overview[0], "PCD_OPA", 7);
    Bytes noMark = pcdFile(786432, 0);
    noMark[2050] = 'X';
    struct Case {
        const char* what;
        Bytes file;
        uint8_t want;
    } cases[] = {
        {"overview pack", overview, kResultUnsupportedVariant},
        {"one byte short", pcdFile(786431, 0), kResultUnsupportedVariant},
        {"no PCD_IPI", noMark, kResultNotThisFormat},
        {"ends before the mark", Bytes(2050, 'P'), kResultIOError},
    };
    for (const Case& c : cases)
        EXPECT_EQ(load(dir.write("bad.pcd", c.file), 3).open, c.want) << c.what;
    EXPECT_EQ(load(dir / "missing.pcd", 3).open, kResultIOError);
}

TEST(LoaderPCD, ResolutionChoicesItCannotRead)
{
    ghtest::ScratchDir dir;
    const std::string path = dir.write("t.pcd", pcdFile(786432, 0));
    EXPECT_EQ(load(path, 0).read, kResultNoSuchResolution);
    EXPECT_EQ(load(path, 6).read, kResultNoSuchResolution);
    EXPECT_EQ(load(path, 4, 1536, 1024).read, kResultIOError);  // the Huffman-coded packs
    EXPECT_EQ(load(path, 5, 3072, 2048).read, kResultIOError);
    EXPECT_EQ(load(path, 3, 767, 512).read, kResultBadHeader);  // not the pack's size
}

// Boxes narrower than 512 sample Base/16, wider ones Base.
TEST(LoaderPCD, PreviewsFromBase16OrBase)
{
    ghtest::ScratchDir dir;
    for (int orientation : {0, 3}) {
        const std::string path = dir.write("p.pcd", pcdFile(786432, orientation));
        for (int box : {100, 400, 600}) {
            std::unique_ptr<GImage> image(pool().newImage());
            image->setFormat(kFormatPCD);
            auto* loader = dynamic_cast<GFileImageLoader*>(image->loader());
            std::vector<uint32_t> pixels(size_t(box) * size_t(box), 0x12345678);
            GPreviewRequest request;
            request.boxWidth = box;
            request.boxHeight = box;
            request.pixels = reinterpret_cast<uint8_t*>(pixels.data());
            ASSERT_EQ(loader->open(GString(path.c_str()), *image, &request), kResultOk);
            const int p = box < 512 ? 0 : 2;
            const bool portrait = orientation == 3;
            const int w = portrait ? kPlaces[p].height : kPlaces[p].width;
            const int h = portrait ? kPlaces[p].width : kPlaces[p].height;
            const int pw = box >= std::max(w, h) ? w : (portrait ? box * w / h : box);
            const int ph = box >= std::max(w, h) ? h : (portrait ? box : box * h / w);
            ASSERT_EQ(request.previewWidth, pw) << box;
            ASSERT_EQ(request.previewHeight, ph) << box;
            const int64_t sx = int64_t(w) * 65536 / pw, sy = int64_t(h) * 65536 / ph;
            int mismatches = 0;
            for (int y = 0; y < ph; ++y)
                for (int x = 0; x < pw; ++x) {
                    // Back from the turned buffer to the stored pixel.
                    const int bx = int((x * sx) >> 16), by = int((y * sy) >> 16);
                    const int storedX = portrait ? by : bx;
                    const int storedY = portrait ? kPlaces[p].height - 1 - bx : by;
                    mismatches += pixels[size_t(y) * size_t(box) + size_t(x)] != storedRgb(p, storedX, storedY);
                }
            EXPECT_EQ(mismatches, 0) << "box " << box << ", orientation " << orientation;
            EXPECT_EQ(pixels[size_t(box) * size_t(box) - 1], 0x12345678u) << "outside the preview nothing changes";
        }
    }
}

}  // namespace
