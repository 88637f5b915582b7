/*
 * Checks how the settings in a .jpx ini file beside a picture are read and then applied to pixels.
 * A JPX derives the sidecar's path from the picture's, read() fills its public fields, and
 * render() or apply() turns them into a crop, a rotation, colour changes and, for apply(), an
 * optional text layer. Some tests set the fields directly without a file; they start from the
 * construction defaults, which differ from the values read() gives to missing keys. The text step
 * calls an installed SidecarTextLayers object, which a fake replaces for one test. The last test
 * goes through the loader service, where a host setting decides whether the sidecar takes part.
 */
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/ScratchDir.h"
#include "Bitmap24.h"
#include "JPX.h"
#include "Layer.h"
#include "Picture.h"
#include "PixMapARGB32.h"

namespace {

// A sidecar of the text beside "pic.ppm" in the scratch folder, read.
std::unique_ptr<JPX> readSidecar(const ghtest::ScratchDir& dir, const std::string& ini)
{
    // Only the sidecar is written; pic.ppm need not exist, as the JPX uses its name just to find
    // pic.jpx. A second call with the same folder writes to the same name.
    dir.write("pic.jpx", ini);
    std::unique_ptr<JPX> jpx(new JPX(GString((dir / "pic.ppm").c_str())));
    // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that returns a
    // value.
    EXPECT_TRUE(jpx->read());
    return jpx;
}

// w x h buffer pixels (b, g, r, 0) from a function of the position.
std::vector<unsigned> buffer(int w, int h, unsigned (*f)(int, int))
{
    std::vector<unsigned> v(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            v[size_t(y) * w + x] = f(x, y);
    return v;
}

// Blue is in the low byte, then green and red, with the top byte 0. Each channel weighs x and y
// differently, so swapped axes or channels show up. For (2, 1): blue 74 + 11 = 85, green 10 + 71 +
// 9 = 90, red 26 + 3 + 100 = 129, which is 0x815A55.
unsigned gradientPixel(int x, int y)
{
    return unsigned((x * 37 + y * 11) & 255) | unsigned((x * 5 + y * 71 + 9) & 255) << 8 |
           unsigned((x * 13 + y * 3 + 100) & 255) << 16;
}

// Runs the colour steps alone, without crop or rotation. The pixels are taken by value, so the
// caller's source stays intact for the next comparison. Bitmap24 keeps three bytes per pixel, and
// the top byte comes back as 0.
std::vector<unsigned> renderColors(JPX& jpx, std::vector<unsigned> pixels, int w, int h)
{
    Bitmap24 bitmap(w, h, pixels.data());
    jpx.applyColors(bitmap);
    bitmap.toBuffer(pixels.data());
    return pixels;
}

}  // namespace

TEST(JPXRead, MissingFileReadsNothingAndKeysTakeDefaults)
{
    ghtest::ScratchDir dir;
    JPX none(GString((dir / "absent.png").c_str()));
    EXPECT_EQ(std::string(none.path.c_str()), dir / "absent.jpx");
    EXPECT_FALSE(none.read());
    EXPECT_EQ(none.detailRight, 0.0);  // construction defaults stay

    // Here the file exists but lacks the known sections, so read() succeeds and fills in its own
    // defaults: detailRight becomes 1.0, where the missing file above left 0.0.
    auto jpx = readSidecar(dir, "[Other]\nx=1\n");
    EXPECT_EQ(jpx->detailLeft, 0.0);
    EXPECT_EQ(jpx->detailRight, 1.0);
    EXPECT_EQ(jpx->detailBottom, 1.0);
    EXPECT_EQ(jpx->textColor, 0x28A0FFu);
    EXPECT_EQ(jpx->shadowColor, 0u);
    EXPECT_EQ(jpx->whiteBalanceTarget, 0xFFFFFFu);
    EXPECT_EQ(std::string(jpx->fontName.c_str()), "Comic Sans MS");
    EXPECT_EQ(jpx->fontSize, 160);
    EXPECT_EQ(jpx->textEffects, 1);
    EXPECT_EQ(jpx->posX, 0.5);
    EXPECT_EQ(jpx->posY, 0.0);
    EXPECT_EQ(jpx->alRMax, 255);
    EXPECT_EQ(jpx->redEyeRects.count(), 0);
}

TEST(JPXRead, ValuesFallBacksAndClamps)
{
    ghtest::ScratchDir dir;
    auto jpx = readSidecar(dir,
                           "[Detail]\nLeft=-3\nTop=0.25\nRight=7\nBottom=abc\nRotation=-90\n"
                           "[RedEyeProcessing]\nRE_Rect0=010,2,0x10,4\nRE_Rect1=1,2,3\nRE_Rect2=5,6,7,8\n"
                           "RE_Rect4=9,9,9,9\n"
                           "[Description]\nColor=\nShadowColor=zz\nFontsize=12x\n"
                           "[ColorPalette]\nColorPalette=sepia\n"
                           "[WhiteBalance]\nTargetClr=nothex\n"
                           "[BrightnessTrafos]\nGamma=-200\n");
    // Numbers outside 0..1 are clamped, -3 to 0 and 7 to 1. Text that is no number reads as 0, so
    // Bottom ends at 0.0 and not at the 1.0 a missing key would give. Rotation is not clamped.
    EXPECT_EQ(jpx->detailLeft, 0.0);
    EXPECT_EQ(jpx->detailTop, 0.25);
    EXPECT_EQ(jpx->detailRight, 1.0);
    EXPECT_EQ(jpx->detailBottom, 0.0);
    EXPECT_EQ(jpx->rotation, -90.0);
    // "%i": 010 is octal, 0x10 hexadecimal; the three-number value is
    // skipped but counts, the index after the gap is never reached.
    ASSERT_EQ(jpx->redEyeRects.count(), 2);
    EXPECT_EQ(*jpx->redEyeRects[0], ClipRect(8, 2, 16, 4));
    EXPECT_EQ(*jpx->redEyeRects[1], ClipRect(5, 6, 7, 8));
    EXPECT_EQ(jpx->textColor, 0xFFFFFFu);
    // Unreadable colours have no common fallback: the shadow ends at 0, the white balance target
    // at white.
    EXPECT_EQ(jpx->shadowColor, 0u);
    EXPECT_EQ(jpx->whiteBalanceTarget, 0xFFFFFFu);
    // Reading stops at the first character that is no digit, so 12x counts as 12.
    EXPECT_EQ(jpx->fontSize, 12);
    EXPECT_EQ(jpx->paletteKind, jpx::kPaletteNone);
    EXPECT_EQ(jpx->gamma, -200);

    auto gap = readSidecar(dir, "[RedEyeProcessing]\nRE_Rect0=1,2,3,4\nRE_Rect2=5,6,7,8\n"
                                "[ColorPalette]\nColorPalette=BlackWhite\n[WhiteBalance]\nTargetClr=0x123456\n");
    // An absent index ends the list, unlike the malformed RE_Rect1 above, which is passed over.
    // RE_Rect2 is therefore never read here.
    EXPECT_EQ(gap->redEyeRects.count(), 1);
    EXPECT_EQ(gap->paletteKind, jpx::kPaletteBlackWhite);
    EXPECT_EQ(gap->whiteBalanceTarget, 0x123456u);
}

// A German locale has the comma as its decimal separator, so a locale-dependent conversion would
// stop at the point and read 0.25 as 0.
TEST(JPXRead, GermanLocaleReadsTheSameNumbers)
{
    const char* old = std::setlocale(LC_ALL, nullptr);
    // The name is copied because a later setlocale call may overwrite the string the pointer
    // refers to.
    const std::string saved = old ? old : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no German locale";
    ghtest::ScratchDir dir;
    auto jpx = readSidecar(dir, "[Detail]\nLeft=0.25\nRotation=12.5\n[Description]\nPosX=0.75\n");
    // The locale belongs to the whole process, so it is put back before the comparisons and before
    // other tests run.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(jpx->detailLeft, 0.25);
    EXPECT_EQ(jpx->rotation, 12.5);
    EXPECT_EQ(jpx->posX, 0.75);
}

TEST(JPXGeometry, DetailRectangle)
{
    JPX jpx("a.png");
    ClipRect rect;
    // Fractions are scaled by the last index, not by the side: 0.25 * 100 = 25 and 0.75 * 100 = 75
    // for 101 pixels.
    jpx.detailLeft = jpx.detailTop = 0.25;
    jpx.detailRight = jpx.detailBottom = 0.75;
    ASSERT_TRUE(jpx.detailRect(101, 101, rect));
    EXPECT_EQ(rect, ClipRect(25, 25, 75, 75));
    // Reversed edges are swapped.
    jpx.detailLeft = 0.75;
    jpx.detailRight = 0.25;
    ASSERT_TRUE(jpx.detailRect(101, 101, rect));
    EXPECT_EQ(rect, ClipRect(25, 25, 75, 75));
    // The whole image, a line, and NaN crop nothing.
    jpx.detailLeft = jpx.detailTop = 0;
    jpx.detailRight = jpx.detailBottom = 1;
    EXPECT_FALSE(jpx.detailRect(101, 101, rect));
    jpx.detailRight = 0;
    EXPECT_FALSE(jpx.detailRect(101, 101, rect));
    // NaN compares false with everything and has no defined conversion to an integer, so it has to
    // end as no crop and not as a rectangle.
    jpx.detailRight = std::nan("");
    EXPECT_FALSE(jpx.detailRect(101, 101, rect));
}

// Both functions bring an angle into one turn but differ at positive full turns: 360 and 720
// become 0 for the picture and 360 for the buffer, while -360 becomes 0 for both. The 1e308 case
// rules out repeated subtraction, since taking 360 from so large a double doesn't change it. For
// an infinite or NaN rotation only the false result is checked.
TEST(JPXGeometry, AnglesAreBroughtIntoRangeAtOnce)
{
    struct Case {
        double rotation;
        bool finite;
        double picture, buffer;
    };
    const Case cases[] = {
        {0, true, 0, 0},         {90, true, 90, 90},       {-90, true, 270, 270}, {450, true, 90, 90},
        {360, true, 0, 360},     {720, true, 0, 360},      {-360, true, 0, 0},    {12.5, true, 12.5, 12.5},
        {1e308, true, std::fmod(1e308, 360.0), std::fmod(1e308, 360.0)},
        {HUGE_VAL, false, 0, 0}, {-HUGE_VAL, false, 0, 0}, {std::nan(""), false, 0, 0},
    };
    for (const Case& c : cases) {
        JPX jpx("a.png");
        jpx.rotation = c.rotation;
        double a = -1, b = -1;
        EXPECT_EQ(jpx.pictureAngle(a), c.finite) << c.rotation;
        EXPECT_EQ(jpx.bufferAngle(b), c.finite) << c.rotation;
        if (c.finite) {
            EXPECT_EQ(a, c.picture) << c.rotation;
            EXPECT_EQ(b, c.buffer) << c.rotation;
        }
    }
}

// render() takes the size and the pixel pointer by reference and replaces both. The new buffer is
// the caller's to release with free, while the source still belongs to the vector, hence the
// pointer comparison before freeing in the loop.
TEST(JPXGeometry, RenderCropsAndTurnsTheBuffer)
{
    JPX jpx("a.png");
    jpx.detailLeft = 0.25;
    jpx.detailTop = 0;
    jpx.detailRight = 0.75;
    // On 5 rows a bottom of 1 maps to row 4, which is exclusive, so 4 rows remain. For the result,
    // new (0, 0) is column 3 of the crop and thus source pixel (5, 0).
    jpx.detailBottom = 1;
    jpx.rotation = -90;
    jpx.contrast = 1;  // identity colours
    jpx.gamma = 1;
    std::vector<unsigned> src = buffer(9, 5, gradientPixel);
    GSize size(9, 5);
    unsigned* pixels = src.data();
    ASSERT_TRUE(jpx.render(size, pixels));
    ASSERT_NE(pixels, src.data());
    // Crop columns 2..6 (right exclusive) of rows 0..4: 4 x 4, then a quarter
    // turn counter-clockwise: new (x, y) = old (W - 1 - y, x).
    ASSERT_EQ(size, GSize(4, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(pixels[y * 4 + x], gradientPixel(2 + (3 - y), x) & 0xFFFFFF) << x << "," << y;
    std::free(pixels);

    // Infinity and 1e308 finish at once.
    for (double r : {HUGE_VAL, 1e308}) {
        // The rotation is dropped when it isn't finite, but the crop settings are still in force,
        // so render() has to succeed in both rounds.
        jpx.rotation = r;
        GSize s(9, 5);
        unsigned* p = src.data();
        ASSERT_TRUE(jpx.render(s, p));
        if (p != src.data())
            std::free(p);
    }
}

TEST(JPXGeometry, ApplyTurnsThePictureAQuarterCounterClockwiseForMinus90)
{
    GH::Picture picture(GSize(3, 2));
    PixMapARGB32* image = picture.layer(0)->image();
    auto* px = reinterpret_cast<uint32_t*>(image->pixels());
    // The low bytes are 0, 40, 80 in the top row and 120, 160, 200 below. After the turn the rows
    // read 80, 200, then 40, 160, then 0, 120.
    for (int i = 0; i < 6; ++i)
        px[i] = 0xFF000000u | unsigned(i * 40);
    JPX jpx("a.png");
    jpx.detailRight = jpx.detailBottom = 1;
    jpx.rotation = -90;
    jpx.gamma = jpx.contrast = 1;
    EXPECT_TRUE(jpx.apply(&picture, false));
    ASSERT_EQ(picture.size(), GSize(2, 3));
    // The pixel pointer is fetched again because the layer's image now has other dimensions, and
    // the old pointer can't be relied on.
    px = reinterpret_cast<uint32_t*>(picture.layer(0)->image()->pixels());
    // Old top-right (2, 0) lands at the new top-left.
    EXPECT_EQ(px[0] & 0xFF, 80u);
    EXPECT_EQ(px[1] & 0xFF, 200u);
    EXPECT_EQ(px[4] & 0xFF, 0u);
}

TEST(JPXColors, TheEdgeCasesOfThePipeline)
{
    const int w = 7, h = 5;
    const std::vector<unsigned> src = buffer(w, h, gradientPixel);
    auto stripped = src;
    for (unsigned& p : stripped)
        p &= 0xFFFFFF;
    JPX jpx("a.png");
    // All off and all numbers 0: gamma 0 and contrast 0 run and change nothing.
    EXPECT_EQ(renderColors(jpx, src, w, h), stripped);
    // White balance to white, blur -8192, auto contrast 0..255 change nothing.
    jpx.doWhiteBalance = true;
    // The switches add up on the same object, so the white balance above stays on while blur and
    // auto contrast join it.
    jpx.doBlurSharp = true;
    jpx.blurSharpParam = -8192;
    jpx.useAutoContrast = true;
    EXPECT_EQ(renderColors(jpx, src, w, h), stripped);
    // A red-eye rectangle reaching the right edge is ignored.
    jpx.redEyeRects.append(new ClipRect(0, 0, w, h - 1));
    EXPECT_EQ(renderColors(jpx, src, w, h), stripped);

    // Sepia: white takes gradient pixel 2, black pixel 767.
    JPX sepia("a.png");
    sepia.useColorPalette = true;
    sepia.paletteKind = jpx::kPaletteSepia;
    // The gradient is a row of 3-byte entries, so entry i starts at i * 3, and its first byte ends
    // up in blue. Both tested ends fit an index of 767 minus the sum of the channels: white gives
    // 767 - 765 = 2, black gives 767.
    const uint8_t* g = jpx::sepiaGradient();
    auto out = renderColors(sepia, {0xFFFFFF, 0}, 2, 1);
    EXPECT_EQ(out[0], unsigned(g[6] | g[7] << 8 | g[8] << 16));
    EXPECT_EQ(out[1], unsigned(g[767 * 3] | g[767 * 3 + 1] << 8 | g[767 * 3 + 2] << 16));
    EXPECT_EQ(g[0], 250);
    EXPECT_EQ(g[384 * 3 + 2], 180);
    EXPECT_EQ(g[767 * 3 + 1], 14);

    // Auto level with red 10..10 leaves byte 2 and stretches the others.
    JPX level("a.png");
    level.useAutoLevel = true;
    level.alBMin = 10;
    level.alBMax = 20;
    level.alGMin = 0;
    level.alGMax = 100;
    // Equal limits leave a range of 0, by which nothing can be divided, so red passes through.
    // 0x32 stays as it is even though 50 lies above the limit of 10.
    level.alRMin = level.alRMax = 10;
    out = renderColors(level, {0x326415u}, 1, 1);  // r 0x32, g 0x64, b 0x15
    EXPECT_EQ(out[0], 0x32FFFFu);  // blue 21 >= 20 and green 100 >= 100 give 255
}

// Three pixels take 9 bytes, padded to a multiple of 4, so the stride is 12. Callers' buffers are
// top-down, so row(0) holds px[3] to px[5], and row(1)[8] is the red byte of px[2]. toBuffer and
// toPixMap have to undo the flip, and toPixMap also sets alpha to 255.
TEST(Bitmap24, RowsAreBottomUpAndPadded)
{
    const unsigned px[] = {0x030201, 0x060504, 0x090807, 0x0C0B0A, 0x0F0E0D, 0x121110};
    Bitmap24 bitmap(3, 2, px);
    EXPECT_EQ(bitmap.stride(), 12);
    EXPECT_EQ(bitmap.row(0)[0], 0x0A);  // the bottom row first
    EXPECT_EQ(bitmap.row(1)[8], 0x09);
    Bitmap24 copy(bitmap);
    unsigned out[6];
    copy.toBuffer(out);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(out[i], px[i]);
    PixMapARGB32 map(GSize(3, 2));
    bitmap.toPixMap(map);
    EXPECT_EQ(map.pixels()[0], 0x01);
    EXPECT_EQ(map.pixels()[3], 255);
}

namespace {

// Stands in for the text renderer: it records the arguments JPX passes and returns a layer with a
// known transparent border, so the expected crop and position can be worked out by hand. With
// empty set it returns a 0x0 layer, the case of text that draws nothing.
struct FakeTextLayers : SidecarTextLayers {
    GH::Layer* makeTextLayer(const TextSettings& s, const GString& text, const GString& font, int size,
                             const GPoint& position, GH::Picture* picture) override
    {
        settings = s;
        this->text = text.c_str();
        this->font = font.c_str();
        this->size = size;
        EXPECT_EQ(position, GPoint(0, 0));
        if (empty)
            return new GH::Object(GPoint(0, 0), GSize(0, 0), picture);
        auto* layer = new GH::Object(GPoint(0, 0), GSize(200, 100), picture);
        // Everything starts transparent and only alpha is set afterwards, so alpha alone marks
        // what counts as visible.
        std::memset(layer->image()->pixels(), 0, size_t(200) * 100 * 4);
        // Visible content 120 x 40 at (10, 20).
        for (int y = 20; y < 60; ++y)
            for (int x = 10; x < 130; ++x)
                layer->image()->pixels()[(y * 200 + x) * 4 + 3] = 255;
        return layer;
    }
    void moveTo(GH::Layer& layer, const GPoint& point) override
    {
        moved = point;
        layer.setPosition(point, true);
    }

    TextSettings settings;
    std::string text, font;
    int size = 0;
    bool empty = false;
    // Starts outside the picture, so a missing moveTo call can't pass for a placement at the
    // origin.
    GPoint moved{-1, -1};
};

}  // namespace

TEST(JPXText, CommentBecomesAPlacedTextLayer)
{
    FakeTextLayers fake;
    SidecarTextLayers* previous = setSidecarTextLayers(&fake);
    ghtest::ScratchDir dir;
    auto jpx = readSidecar(dir, "[Description]\nComment=Hallo\n[BrightnessTrafos]\nGamma=1\nContrast=1\n");
    // The default PosX of 0.5 puts the centre at x = 1300, so a 120 wide layer starts at 1240. The
    // default PosY of 0 is the bottom edge: centred there, the 40 high layer would start at 280
    // and hang over by 20 rows, so it is moved up to 260.
    GH::Picture picture(GSize(2600, 300));
    jpx->apply(&picture, true);
    ASSERT_EQ(picture.layerCount(), 2);
    EXPECT_EQ(fake.size, -80);
    EXPECT_EQ(fake.text, "Hallo");
    EXPECT_EQ(fake.font, "Comic Sans MS");
    EXPECT_EQ(fake.settings.alignment, 1);
    EXPECT_EQ(fake.settings.textColor, 0xFFA028u);  // red 0x28 in the low byte
    EXPECT_EQ(fake.settings.shadowDistance, 2);    // trunc(2 * sqrt(2))
    EXPECT_EQ(fake.settings.shadowDirection, 135);
    EXPECT_EQ(fake.settings.shadowTransparency, 25);
    EXPECT_EQ(fake.settings.bevelWidth, 4);
    // Centred, its centre at the bottom edge clamped into the picture.
    EXPECT_EQ(fake.moved, GPoint(1300 - 60, 300 - 40));
    EXPECT_EQ(std::string(picture.layer(1)->name().c_str()), "Hallo");
    // The 200x100 layer has been cut down to its visible part, and the placement is based on that
    // smaller size.
    EXPECT_EQ(picture.layer(1)->size(), GSize(120, 40));

    // Off: no layer. Empty: discarded.
    GH::Picture off(GSize(50, 50));
    jpx->apply(&off, false);
    EXPECT_EQ(off.layerCount(), 1);
    fake.empty = true;
    GH::Picture empty(GSize(50, 50));
    jpx->apply(&empty, true);
    EXPECT_EQ(empty.layerCount(), 1);
    // The installed pointer refers to a local object, so the previous one is put back before that
    // object goes out of scope.
    setSidecarTextLayers(previous);

    JPX shadow("a.png");
    // Two zero offsets point in no direction, yet the angle has to be a definite number.
    shadow.shadowOffsetX = shadow.shadowOffsetY = 0;
    EXPECT_EQ(shadow.textSettings().shadowDirection, 180);
    shadow.fontSize = INT32_MAX;
    EXPECT_EQ(shadow.textSize(100000), -INT32_MAX);  // 64 bits, clamped
}

#include "GImageLoaderPool.h"
#include "LoaderSrv.h"
#include "PictureKinds.h"

namespace {

// Answers the loader service's question about the sidecar setting from a plain flag that the test
// switches.
struct SettingsHost : LoaderHost {
    bool jpxSetting() const override { return jpx; }
    bool jpx = true;
};

}  // namespace

// The sidecar is on disk in both rounds, so only the host's answer differs. On, the 4x3 picture is
// turned to 3x4 and keeps its JPX; off, it stays 4x3 and jpx() is null.
TEST(JPXLoader, TheLoaderServiceAppliesAndKeepsTheSidecarWhenTheSettingIsOn)
{
    ghtest::ScratchDir dir;
    std::string ppm = "P6\n4 3\n255\n";
    for (int i = 0; i < 12; ++i)
        ppm += std::string{char(i * 20), char(i * 7), char(255 - i * 20)};
    const std::string image = dir.write("pic.ppm", ppm);
    dir.write("pic.jpx", "[Detail]\nRotation=90\n");
    for (bool on : {true, false}) {
        // Declared before the service, so it is destroyed after it and the pointer handed over
        // stays valid throughout.
        SettingsHost host;
        host.jpx = on;
        LoaderSrv service(new GImageLoaderPool(), &host);
        GH::Picture* loaded = nullptr;
        ASSERT_EQ(service.loadPicture(image.c_str(), &loaded, pickind::Plain, false, false, nullptr), 0);
        // The caller owns the loaded picture, so it is wrapped as soon as the load is known to
        // have succeeded.
        std::unique_ptr<GH::Picture> picture(loaded);
        EXPECT_EQ(picture->jpx() != nullptr, on);
        EXPECT_EQ(picture->size(), on ? GSize(3, 4) : GSize(4, 3));
    }
}
