// The IFF reader on files built here byte by byte: planar and chunky rows,
// ByteRun1, chunks it must skip, the mask plane, data that end early, the
// header's refusals, and the preview.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GImage.h"
#include "GImageLoaderPool.h"
#include "GStream.h"

namespace {

using Bytes = std::vector<uint8_t>;

void putBE32(Bytes& out, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(uint8_t(v >> s));
}

void chunk(Bytes& out, const char* id, const Bytes& data)
{
    out.insert(out.end(), id, id + 4);
    putBE32(out, uint32_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() % 2)
        out.push_back(0);
}

Bytes bmhd(int w, int h, int planes, int masking, int compression)
{
    Bytes b(20, 0);
    b[0] = uint8_t(w >> 8), b[1] = uint8_t(w);
    b[2] = uint8_t(h >> 8), b[3] = uint8_t(h);
    b[8] = uint8_t(planes), b[9] = uint8_t(masking), b[10] = uint8_t(compression);
    return b;
}

Bytes form(const char* type, const std::vector<std::pair<const char*, Bytes>>& chunks)
{
    Bytes body(type, type + 4);
    for (const auto& c : chunks)
        chunk(body, c.first, c.second);
    Bytes out = {'F', 'O', 'R', 'M'};
    putBE32(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The planar rows of a picture of palette indices: for every row one bit
// row per plane, each padded to 16 bits, plane 0 first.
Bytes planarRows(const std::vector<std::vector<int>>& index, int planes, bool maskPlane = false)
{
    Bytes out;
    for (const auto& row : index) {
        const size_t planeBytes = (row.size() + 15) / 16 * 2;
        for (int k = 0; k < planes + (maskPlane ? 1 : 0); ++k) {
            Bytes bits(planeBytes, 0);
            for (size_t x = 0; x < row.size(); ++x)
                if (k == planes ? true : (row[x] >> k) & 1)
                    bits[x / 8] |= uint8_t(0x80 >> (x % 8));
            out.insert(out.end(), bits.begin(), bits.end());
        }
    }
    return out;
}

Bytes grey(int entries)
{
    Bytes map;
    for (int i = 0; i < entries; ++i)
        map.insert(map.end(), {uint8_t(i * 7), uint8_t(i * 5 + 1), uint8_t(255 - i)});
    return map;
}

struct Decoded {
    uint8_t open = 255;
    uint8_t read = 255;
    int width = 0;
    int height = 0;
    PixelFormat format = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB
};

Decoded decode(Bytes file)
{
    static GImageLoaderPool pool;
    Decoded d;
    std::unique_ptr<GImage> image(pool.newImage());
    GMemStream in(file.data(), int(file.size()), GStream::AccessRead);
    d.open = image->openStream(in, kFormatLBM, nullptr);
    if (d.open != kResultOk)
        return d;
    GLayerDesc& layer = image->layers[0];
    d.width = layer.width, d.height = layer.height, d.format = image->pixelFormat;
    std::vector<uint8_t> pixels(size_t(layer.width) * size_t(layer.height) * 4, 0xAB);
    layer.pixels = pixels.data();
    layer.pixelFormat = 32;
    GMemStream again(file.data(), int(file.size()), GStream::AccessRead);
    d.read = image->readPixelsFromStream(again);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        EXPECT_EQ(pixels[i + 3], 255) << "every pixel comes out opaque";
        d.pixels.push_back(uint32_t(pixels[i + 2]) << 16 | uint32_t(pixels[i + 1]) << 8 | pixels[i]);
    }
    return d;
}

uint32_t rgbOf(const Bytes& map, int index)
{
    if (size_t(index) * 3 + 2 >= map.size())
        return 0;
    return uint32_t(map[size_t(index) * 3]) << 16 | uint32_t(map[size_t(index) * 3 + 1]) << 8 | map[size_t(index) * 3 + 2];
}

std::vector<std::vector<int>> pattern(int w, int h, int planes)
{
    std::vector<std::vector<int>> rows(static_cast<size_t>(h), std::vector<int>(static_cast<size_t>(w)));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            rows[size_t(y)][size_t(x)] = (x * 3 + y * 5 + x * y) % (1 << planes);
    return rows;
}

TEST(LoaderLBM, PlanarPalettePicturesOfEveryDepth)
{
    for (int planes : {1, 2, 4, 6, 8}) {
        for (int w : {1, 16, 17, 20, 33}) {
            const auto index = pattern(w, 3, planes);
            const Bytes map = grey(1 << planes);
            const Decoded d = decode(form("ILBM", {{"BMHD", bmhd(w, 3, planes, 0, 0)}, {"CMAP", map},
                                                   {"BODY", planarRows(index, planes)}}));
            ASSERT_EQ(d.open, kResultOk);
            ASSERT_EQ(d.read, kResultOk);
            EXPECT_EQ(d.format, PixelFormat(100 + planes));
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(d.pixels[size_t(y * w + x)], rgbOf(map, index[size_t(y)][size_t(x)]))
                        << planes << " planes, width " << w << " at " << x << "," << y;
        }
    }
}

// 20 pixels, 4 planes: rows of 16 bytes, pixel 17's bits at 17, 49, 81, 113.
TEST(LoaderLBM, PlanarBitPositions)
{
    Bytes body(16, 0);
    for (int bit : {17, 49, 81, 113})
        body[size_t(bit / 8)] |= uint8_t(0x80 >> (bit % 8));
    const Bytes map = grey(16);
    const Decoded d = decode(form("ILBM", {{"BMHD", bmhd(20, 1, 4, 0, 0)}, {"CMAP", map}, {"BODY", body}}));
    ASSERT_EQ(d.read, kResultOk);
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(d.pixels[size_t(x)], rgbOf(map, x == 17 ? 15 : 0)) << x;
}

TEST(LoaderLBM, TrueColourPlanarAndChunky)
{
    // 24 planes: planes 0..7 red, 8..15 green, 16..23 blue.
    const int w = 5;
    std::vector<std::vector<int>> values(2, std::vector<int>(static_cast<size_t>(w)));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < w; ++x)
            values[size_t(y)][size_t(x)] = (x * 40 + y) | (x * 11 + 3) << 8 | (200 - x * 9 - y) << 16;
    const Decoded planar = decode(form("ILBM", {{"BMHD", bmhd(w, 2, 24, 0, 0)}, {"BODY", planarRows(values, 24)}}));
    ASSERT_EQ(planar.read, kResultOk);
    EXPECT_EQ(planar.format, PixelFormat(24));
    // Chunky 24 planes: red, green, blue bytes, rows padded to even.
    Bytes chunky;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < w; ++x) {
            const int v = values[size_t(y)][size_t(x)];
            chunky.insert(chunky.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)});
        }
        chunky.push_back(0x77);  // the pad byte of a 15-byte row
    }
    const Decoded pbm = decode(form("PBM ", {{"BMHD", bmhd(w, 2, 24, 0, 0)}, {"BODY", chunky}}));
    ASSERT_EQ(pbm.read, kResultOk);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < w; ++x) {
            const int v = values[size_t(y)][size_t(x)];
            const uint32_t want = uint32_t(v & 0xFF) << 16 | uint32_t((v >> 8) & 0xFF) << 8 | uint32_t(v >> 16);
            EXPECT_EQ(planar.pixels[size_t(y * w + x)], want);
            EXPECT_EQ(pbm.pixels[size_t(y * w + x)], want);
        }
}

// Chunky 8 planes, width 5: rows of 6 bytes; indices beyond the palette are black.
TEST(LoaderLBM, ChunkyRowsArePaddedToEven)
{
    const Bytes map = grey(4);
    const Bytes body = {0, 1, 2, 3, 200, 0xEE, 3, 2, 1, 0, 4, 0xEE};
    const Decoded d = decode(form("PBM ", {{"BMHD", bmhd(5, 2, 8, 0, 0)}, {"CMAP", map}, {"BODY", body}}));
    ASSERT_EQ(d.read, kResultOk);
    const int want[] = {0, 1, 2, 3, -1, 3, 2, 1, 0, -1};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(d.pixels[size_t(i)], want[i] < 0 ? 0u : rgbOf(map, want[i])) << i;
}

TEST(LoaderLBM, ByteRun1)
{
    // One 8-plane chunky row of 8 bytes: 0xFE 0x05 gives three 5s, 128 does
    // nothing, 0x02 0x0A 0x0B 0x0C gives 10 11 12, then a repeat running past
    // the row is cut at its end.
    const Bytes map = grey(16);
    const Bytes body = {0xFE, 5, 0x80, 0x02, 10, 11, 12, 0xFB, 7, /* row 2 */ 0x07, 1, 2, 3, 4, 5, 6, 7, 8};
    const Decoded d = decode(form("PBM ", {{"BMHD", bmhd(8, 2, 8, 0, 1)}, {"CMAP", map}, {"BODY", body}}));
    ASSERT_EQ(d.read, kResultOk);
    const int want[] = {5, 5, 5, 10, 11, 12, 7, 7, 1, 2, 3, 4, 5, 6, 7, 8};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(d.pixels[size_t(i)], rgbOf(map, want[i])) << i;
}

TEST(LoaderLBM, OtherChunksAndTheMaskPlane)
{
    const auto index = pattern(19, 4, 3);
    const Bytes map = grey(8);
    const Decoded plain = decode(form("ILBM", {{"BMHD", bmhd(19, 4, 3, 0, 0)}, {"CMAP", map},
                                               {"BODY", planarRows(index, 3)}}));
    const Decoded extra = decode(form("ILBM", {{"BMHD", bmhd(19, 4, 3, 0, 0)}, {"CAMG", {0, 0, 8, 0}},
                                               {"CMAP", map}, {"ANNO", {'o', 'd', 'd'}},
                                               {"BODY", planarRows(index, 3)}, {"TINY", {1, 2}}}));
    // Masking 1: one more bit row per row, decoded and dropped.
    const Decoded masked = decode(form("ILBM", {{"BMHD", bmhd(19, 4, 3, 1, 0)}, {"CMAP", map},
                                                {"BODY", planarRows(index, 3, true)}}));
    ASSERT_EQ(plain.read, kResultOk);
    ASSERT_EQ(extra.read, kResultOk);
    ASSERT_EQ(masked.read, kResultOk);
    EXPECT_EQ(extra.pixels, plain.pixels);
    EXPECT_EQ(masked.pixels, plain.pixels);
}

// Data that end inside a row read as zero bytes from there on: the rest of
// the picture shows palette entry 0.
TEST(LoaderLBM, DataEndingEarly)
{
    const Bytes map = grey(16);
    for (int compression : {0, 1}) {
        Bytes body = compression ? Bytes{0x05, 1, 2, 3, 4, 5, 6, 0x02, 9} : Bytes{1, 2, 3, 4, 5, 6, 9};
        Bytes file = form("PBM ", {{"BMHD", bmhd(6, 3, 8, 0, compression)}, {"CMAP", map}});
        file.insert(file.end(), {'B', 'O', 'D', 'Y', 0, 0, 0, 36});  // claims 36 bytes
        file.insert(file.end(), body.begin(), body.end());
        const Decoded d = decode(file);
        ASSERT_EQ(d.read, kResultOk) << compression;
        for (int i = 0; i < 18; ++i)
            EXPECT_EQ(d.pixels[size_t(i)], i < 6 ? rgbOf(map, i + 1) : rgbOf(map, i == 6 ? 9 : 0))
                << compression << " " << i;
    }
}

TEST(LoaderLBM, HeaderRefusals)
{
    struct Case {
        const char* what;
        Bytes file;
        uint8_t want;
    };
    Bytes notForm = form("ILBM", {{"BMHD", bmhd(4, 4, 1, 0, 0)}});
    notForm[0] = 'X';
    const Case cases[] = {
        {"not a FORM", notForm, kResultNotThisFormat},
        {"empty", {}, kResultNotThisFormat},
        {"ACBM form", form("ACBM", {{"BMHD", bmhd(4, 4, 1, 0, 0)}}), kResultUnsupportedVariant},
        {"no BMHD first", form("ILBM", {{"CMAP", grey(2)}, {"BMHD", bmhd(4, 4, 1, 0, 0)}}), kResultBadHeader},
        {"short BMHD", form("ILBM", {{"BMHD", Bytes(18, 1)}}), kResultBadHeader},
        {"cut BMHD", Bytes{'F', 'O', 'R', 'M', 0, 0, 0, 40, 'I', 'L', 'B', 'M', 'B', 'M', 'H', 'D', 0, 0, 0, 20, 0, 4},
         kResultBadHeader},
        {"9 planes", form("ILBM", {{"BMHD", bmhd(4, 4, 9, 0, 0)}}), kResultBadHeader},
        {"0 planes", form("ILBM", {{"BMHD", bmhd(4, 4, 0, 0, 0)}}), kResultBadHeader},
        {"width 0", form("ILBM", {{"BMHD", bmhd(0, 4, 1, 0, 0)}}), kResultBadHeader},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decode(c.file).open, c.want) << c.what;
    // A CMAP the stream cannot deliver.
    Bytes cut = form("ILBM", {{"BMHD", bmhd(4, 4, 1, 0, 0)}});
    cut.insert(cut.end(), {'C', 'M', 'A', 'P', 0, 0, 0, 6, 1, 2});
    const Decoded d = decode(cut);
    EXPECT_EQ(d.open, kResultOk);
    EXPECT_EQ(d.read, kResultBadHeader);
}

TEST(LoaderLBM, Preview)
{
    static GImageLoaderPool pool;
    const int w = 40, h = 20;
    const auto index = pattern(w, h, 8);
    Bytes chunky;
    for (const auto& row : index)
        for (int v : row)
            chunky.push_back(uint8_t(v));
    const Bytes map = grey(256);
    Bytes file = form("PBM ", {{"BMHD", bmhd(w, h, 8, 0, 0)}, {"CMAP", map}, {"BODY", chunky}});
    std::unique_ptr<GImage> image(pool.newImage());
    std::vector<uint32_t> box(size_t(16) * 16, 0xDEADBEEF);
    GPreviewRequest request;
    request.boxWidth = 16;
    request.boxHeight = 16;
    request.pixels = reinterpret_cast<uint8_t*>(box.data());
    GMemStream in(file.data(), int(file.size()), GStream::AccessRead);
    ASSERT_EQ(image->openStream(in, kFormatLBM, &request), kResultOk);
    ASSERT_EQ(request.previewWidth, 16);
    ASSERT_EQ(request.previewHeight, 8);
    const int step = w * 65536 / 16;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const uint32_t got = box[size_t(y * 16 + x)];
            if (y >= 8) {
                EXPECT_EQ(got, 0xDEADBEEF) << "rows below the preview stay";
                continue;
            }
            const int sx = (x * step) >> 16, sy = (y * (h * 65536 / 8)) >> 16;
            EXPECT_EQ(got & 0xFFFFFF, rgbOf(map, index[size_t(sy)][size_t(sx)])) << x << "," << y;
        }
}

}  // namespace
