// The colour swatch button: its own copy of the skin's "Color" faces, the
// swatch painted into all five of them, and the owned change callback.

#include "ColorChooser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "GBitmap.h"
#include "GSkin.h"
#include "GSkinDescriptor.h"
#include "GStream.h"
#include "JpegMemory.h"
#include "LoaderSrv.h"
#include "VclApplication.h"

namespace {

// Size of one face. The descriptor text in colorSkin() repeats these numbers, (32,24) and x
// offsets in steps of 32, so a change here has to be made there too.
constexpr int kFaceW = 32, kFaceH = 24;

// Five different faces side by side, each pixel unlike its neighbours.
std::unique_ptr<GSkin> colorSkin()
{
    constexpr int w = 5 * kFaceW, h = kFaceH;
    std::vector<uint8_t> bgra(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &bgra[(std::size_t(y) * w + x) * 4];
            // Only the low eight bits are kept: this byte wraps after x = 51 (52 * 5 = 260 becomes
            // 4), yet a step to the right still moves it by 5 modulo 256.
            p[0] = uint8_t(x * 5);
            p[1] = uint8_t(y * 9);
            p[2] = uint8_t(x * 3 ^ y * 7);
            p[3] = 255;
        }
    // JPEG is lossy even at quality 95, so the tests compare painted faces with the skin's decoded
    // ones and not with bgra.
    JpegEncodeParams params;
    params.quality = 95;
    std::size_t length = 0;
    // The block has to be released with free(), so its bytes go into a vector first and the stream
    // reads from that.
    uint8_t* block = encodeJpegToMemory(bgra.data(), w, h, params, length);
    std::vector<uint8_t> jpeg(block, block + length);
    std::free(block);
    GSkinDescriptor descriptor("<General><SkinImage>x.jpg</SkinImage></General><ButtonPhases>"
                               "<Color>(32,24):(0,0)(32,0)(64,0)(96,0)(128,0)</Color></ButtonPhases>");
    GMemStream stream(jpeg.data(), int(jpeg.size()), GStream::AccessRead);
    LoaderSrv loader;
    return std::make_unique<GSkin>(descriptor, stream, loader);
}

uint32_t wordAt(const GBitmap* b, int x, int y)
{
    uint32_t v = 0;
    // Rows follow each other without padding, so the index is y * width + x. memcpy reads the word
    // without depending on alignment or aliasing.
    std::memcpy(&v, b->pixels() + (std::size_t(y) * b->getSize().width + x) * 4, 4);
    return v;
}

std::vector<const GBitmap*> faces(const GButtonPhases* p)
{
    return {p->normal, p->hot, p->pressed, p->disabled, p->down};
}

// The counter is held by reference, so it must outlive the chooser that owns a Counted.
struct Counted : CbColorChooser {
    explicit Counted(int& deaths) : deaths(deaths) {}
    ~Counted() override { ++deaths; }
    bool equals(const CbColorChooser* other) const override { return other == this; }
    int& deaths;
};

class ColorChooserTest : public ::testing::Test {
protected:
    void SetUp() override { Application->Initialize(); }
    // Built together with the fixture object, hence before SetUp() initializes the application.
    std::unique_ptr<GSkin> skin = colorSkin();
};

TEST_F(ColorChooserTest, SwatchGoesIntoEveryFaceOfTheOwnCopyAndNowhereElse)
{
    CtColorChooser chooser(nullptr, skin.get());
    // Fetched before setColor() and read after it, so the painting has to go into this same
    // object.
    const GButtonPhases* own = chooser.phases();
    const GButtonPhases* skins = skin->getButtonPhases("Color");
    ASSERT_NE(own, nullptr);
    ASSERT_NE(own, skins);
    EXPECT_EQ(chooser.getSize(), GSize(kFaceW, kFaceH));
    EXPECT_FALSE(chooser.isCaptionFace());

    // The top byte is painted as the owner gave it.
    chooser.setColor(0xAB123456u);
    EXPECT_EQ(chooser.color(), 0xAB123456u);
    const auto mine = faces(own), theirs = faces(skins);
    for (std::size_t f = 0; f < mine.size(); ++f) {
        int inside = 0;
        for (int y = 0; y < kFaceH; ++y)
            for (int x = 0; x < kFaceW; ++x) {
                // The swatch spans x 6..24 and y 4..18, 19 by 15 or 285 pixels. In a 32 by 24 face
                // that leaves 6 and 7 columns at the sides and 4 and 5 rows above and below.
                const bool swatch = x >= 6 && x < 25 && y >= 4 && y < 19;
                if (swatch) {
                    ++inside;
                    EXPECT_EQ(wordAt(mine[f], x, y), 0xAB123456u) << "face " << f << " at " << x << "," << y;
                } else {
                    EXPECT_EQ(wordAt(mine[f], x, y), wordAt(theirs[f], x, y)) << "face " << f << " at " << x << "," << y;
                }
                // The skin's own faces are never painted on.
                EXPECT_NE(wordAt(theirs[f], x, y), 0xAB123456u);
            }
        EXPECT_EQ(inside, 19 * 15);
    }
}

TEST_F(ColorChooserTest, ChangeCallbackIsOwnedAndReplaced)
{
    // Declared outside the block so that the last Counted, deleted along with the chooser, still
    // has a counter to raise.
    int deaths = 0;
    {
        CtColorChooser chooser(nullptr, skin.get());
        chooser.setOnChange(new Counted(deaths));
        chooser.setOnChange(new Counted(deaths));
        EXPECT_EQ(deaths, 1);
        chooser.setOnChange(nullptr);
        EXPECT_EQ(deaths, 2);
        chooser.setOnChange(new Counted(deaths));
        // Setting a colour tells nobody.
        chooser.setColor(0x00FF0000u);
        EXPECT_EQ(deaths, 2);
    }
    EXPECT_EQ(deaths, 3);
}

TEST_F(ColorChooserTest, WithoutColorFacesTheButtonKeepsItsCaptionFace)
{
    CtColorChooser chooser(nullptr, nullptr);
    EXPECT_EQ(chooser.phases(), nullptr);
    chooser.setColor(0x0000FF00u);
    EXPECT_EQ(chooser.color(), 0x0000FF00u);
    EXPECT_TRUE(chooser.isCaptionFace());
}

}  // namespace
