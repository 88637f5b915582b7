#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GCxImageLoader.h"
#include "GImageLoaderICO.h"
#include "GImageLoaderPool.h"
#include "GResString.h"
#include "KitTestSupport.h"
#include "Layer.h"
#include "LoaderSrv.h"
#include "Picture.h"
#include "PixMapARGB32.h"
#include "PlatMessage.h"

namespace {

using kittest::Rgba;

std::vector<Rgba> winicontopam(const std::string& path)
{
    return kittest::readNetpbm(kittest::capture("winicontopam -allimages " + kittest::quote(path) + " 2>/dev/null"));
}

TEST(GImageLoaderICOTest, FixturesDecodeAsWinicontopamWhereTheMaskIsOpaque)
{
    struct Case {
        const char* file;
        int width;
        int height;
        PixelFormat pixelFormat;
        std::size_t reference;  // the image of winicontopam's output that is ours
    };
    const Case cases[] = {
        {"bmp1.ico", 13, 9, 101, 0},
        {"bmp4.ico", 17, 11, 104, 0},
        {"bmp8.ico", 23, 17, 108, 0},
        {"bmp24.ico", 22, 15, 32, 0},
        {"png.ico", 23, 17, 108, 0},
        {"masked.ico", 21, 19, 104, 0},
        {"masked32.ico", 21, 19, 32, 0},
        // The larger of two sizes; of one size the one with more bits.
        {"two-sizes.ico", 32, 32, 32, 1},
        {"two-depths.ico", 16, 16, 32, 1},
        {"small.ico", 50, 20, 32, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = kittest::fixture(std::string("ico/") + c.file);
        const kittest::Decoded d = kittest::decode(path);
        ASSERT_EQ(d.openResult, kResultOk);
        ASSERT_EQ(d.readResult, kResultOk);
        EXPECT_EQ(d.pixelFormat, c.pixelFormat);
        EXPECT_EQ(d.rgba.width, c.width);
        EXPECT_EQ(d.rgba.height, c.height);
        const std::vector<Rgba> reference = winicontopam(path);
        ASSERT_GT(reference.size(), c.reference);
        EXPECT_EQ(kittest::difference(d.rgba, reference[c.reference], true), "");
        for (std::size_t i = 3; i < d.rgba.pixels.size(); i += 4)
            ASSERT_EQ(d.rgba.pixels[i], 255);
    }
}

TEST(GImageLoaderICOTest, OtherFilesAreNotIcons)
{
    ghtest::ScratchDir dir;
    // A directory that promises an entry past the end; one whose entry is
    // neither BMP nor PNG; a 16-bit BMP entry; a BMP entry cut short.
    std::string past("\0\0\1\0\1\0", 6);
    past += std::string("\x10\x10\0\0\1\0\x18\0", 8) + std::string("\x00\x10\0\0\x16\0\0\0", 8);
    std::string odd("\0\0\1\0\1\0", 6);
    odd += std::string("\x02\x02\0\0\1\0\x18\0", 8) + std::string("\x30\0\0\0\x16\0\0\0", 8) + std::string(48, 'x');
    auto bitmapEntry = [](int bits, int bytes) {
        std::string s("\0\0\1\0\1\0", 6);
        s += std::string("\x02\x02\0\0\1\0", 6) + char(bits) + '\0';
        s += char(bytes) + std::string("\0\0\0\x16\0\0\0", 7);
        std::string header(40, '\0');
        header[0] = 40;
        header[4] = 2;
        header[8] = 4;
        header[12] = 1;
        header[14] = char(bits);
        return s + header + std::string(std::size_t(bytes - 40), '\0');
    };
    const std::string files[] = {
        kittest::fixture("ico/not-an-icon.png"),
        kittest::fixture("gif/bw.gif"),
        dir.write("past.ico", past),
        dir.write("odd.ico", odd),
        dir.write("sixteen.ico", bitmapEntry(16, 40 + 16)),
        dir.write("cut.ico", bitmapEntry(24, 40 + 12)),
        dir.write("empty.ico", ""),
    };
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        std::unique_ptr<GImage> image(kittest::pool().newImage());
        image->setFormat(kFormatICO);
        auto* loader = dynamic_cast<GCxImageLoader*>(image->loader());
        ASSERT_NE(loader, nullptr);
        EXPECT_EQ(loader->open(path.c_str(), *image, nullptr), kResultNotThisFormat);
        EXPECT_EQ(std::string(loader->lastError.c_str()).rfind("ICO: ", 0), 0u) << loader->lastError.c_str();
        EXPECT_EQ(image->cxImage, nullptr);
        EXPECT_EQ(loader->readPixels(path.c_str(), *image), kResultNoDecodedImage);
    }
    // The complete 24-bit entry of two pixels a row reads.
    const std::string whole = dir.write("whole.ico", bitmapEntry(24, 40 + 16));
    EXPECT_EQ(kittest::decode(whole).readResult, kResultOk);
}

class IcoWriteTest : public ::testing::Test {
protected:
    uint8_t save(const Rgba& picture, const std::string& path)
    {
        std::unique_ptr<GImage> image(kittest::pool().newImage());
        image->setFormat(kFormatICO);
        std::vector<uint8_t> bgra = kittest::toBgra(picture);
        GLayerDesc layer;
        layer.width = picture.width;
        layer.height = picture.height;
        layer.pixelFormat = 32;
        layer.pixels = bgra.data();
        image->addLayer(layer);
        return image->save(path.c_str());
    }
    ghtest::ScratchDir dir;
};

Rgba translucent(int width, int height)
{
    Rgba p;
    p.width = width;
    p.height = height;
    p.pixels.resize(std::size_t(width) * height * 4);
    for (std::size_t i = 0; i < p.pixels.size(); ++i)
        p.pixels[i] = uint8_t(i * 7 + i / 13);
    for (std::size_t i = 3; i < p.pixels.size(); i += 4)
        p.pixels[i] = 128;  // semi-transparent: written opaque
    return p;
}

TEST_F(IcoWriteTest, WrittenIconsReadBackOpaqueInEveryReader)
{
    for (const int side : {1, 37, 256}) {
        const Rgba picture = translucent(side, side == 37 ? 23 : side);
        SCOPED_TRACE(side);
        const std::string path = dir / "bild.ico";
        ASSERT_EQ(save(picture, path), kResultOk);
        const std::vector<Rgba> theirs = winicontopam(path);
        ASSERT_EQ(theirs.size(), 1u);
        const auto pil = kittest::decodeWithPil(path);
        ASSERT_EQ(pil.size(), 1u);
        for (const Rgba& back : {theirs[0], pil[0]}) {
            EXPECT_EQ(kittest::difference(back, picture), "");
            for (std::size_t i = 3; i < back.pixels.size(); i += 4)
                ASSERT_EQ(back.pixels[i], 255);
        }
        const kittest::Decoded ours = kittest::decode(path);
        EXPECT_EQ(ours.pixelFormat, 32);
        EXPECT_EQ(kittest::difference(ours.rgba, picture), "");
        std::ifstream in(path, std::ios::binary);
        char entry[8] = {};
        in.seekg(6);
        in.read(entry, 8);
        EXPECT_EQ(uint8_t(entry[0]), side == 256 ? 0 : side);
        EXPECT_EQ(entry[6], 24);
    }
    EXPECT_EQ(save(translucent(257, 3), dir / "gross.ico"), kResultKitWriteFailed);
    EXPECT_FALSE(std::filesystem::exists(dir / "gross.ico"));
}

TEST_F(IcoWriteTest, TheGuardsOfTheWriter)
{
    std::unique_ptr<GImage> image(kittest::pool().newImage());
    image->setFormat(kFormatICO);
    auto* loader = dynamic_cast<GCxImageLoader*>(image->loader());
    std::vector<uint8_t> pixels(4 * 4 * 4, 9);
    GLayerDesc layer;
    layer.width = 4;
    layer.height = 4;
    layer.pixels = pixels.data();
    image->addLayer(layer);
    const std::string path = dir / "g.ico";
    EXPECT_EQ(loader->save(path.c_str(), *image), kResultPixelFormat);
    image->layers[0].pixelFormat = 32;
    image->addLayer(image->layers[0]);
    EXPECT_EQ(loader->save(path.c_str(), *image), kResultLayerCount);
}

TEST_F(IcoWriteTest, TheServiceShrinksLargePicturesToFit)
{
    LoaderHost host;
    LoaderSrv service(new GImageLoaderPool(), &host);
    plat::ScopedMessageRecorder messages;
    struct Case {
        GSize size;
        GSize written;
        bool asks;
    };
    const Case cases[] = {
        {{300, 200}, {255, 170}, true},
        {{1000, 1}, {255, 1}, true},
        {{255, 255}, {255, 255}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size.width);
        messages.clear();
        GH::Picture picture(c.size);
        const std::string path = dir / "icon.ico";
        ASSERT_EQ(service.savePicture(path.c_str(), &picture, kFormatICO, nullptr), loadersrv::kOk);
        if (c.asks) {
            ASSERT_EQ(messages.messages().size(), 1u);
            GString text;
            text.format(LoadRStr(loadersrv::kTextIconSize).c_str(), "ico");
            EXPECT_EQ(messages.messages()[0].text,
                      std::string(text.c_str()) + " " + LoadRStr(loadersrv::kTextContinue).c_str());
        } else {
            EXPECT_TRUE(messages.messages().empty());
        }
        const std::vector<Rgba> theirs = winicontopam(path);
        ASSERT_EQ(theirs.size(), 1u);
        EXPECT_EQ(theirs[0].width, c.written.width);
        EXPECT_EQ(theirs[0].height, c.written.height);
        const auto pil = kittest::decodeWithPil(path);
        ASSERT_EQ(pil.size(), 1u);
        EXPECT_EQ(pil[0].width, c.written.width);
        EXPECT_EQ(pil[0].height, c.written.height);
        EXPECT_EQ(picture.size(), c.size);
    }
}

}  // namespace
