/*
 * Checks the clipboard class byte by byte, in both directions. Copying turns a layer into a
 * private block and a bitmap, which the tests read back raw; pasting is fed with blocks, DIBs and
 * bitmaps built by hand, valid ones and ones spoiled in a chosen place. A private block is a
 * 160-byte header, then the layer's pixels, then the pixels of the undeformed base if the flag at
 * offset 80 is 1. The system clipboard is state shared by the tests, so the fixture empties it
 * after each one. Whoever opens it must close it before the class under test can open it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Clipboard.h"
#include "Deformation.h"
#include "GByteOrder.h"
#include "GClipboardFormat.h"
#include "GString.h"
#include "Layer.h"
#include "Picture.h"
#include "PixMapARGB32.h"
#include "PlatBitmap.h"
#include "PlatClipboard.h"
#include "PlatGdi.h"
#include "PlatGlobalMemory.h"
#include "Selection.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Every byte differs from its neighbours, alpha included, so a swapped
// channel, row or offset shows.
void fillPattern(PixMapARGB32& image, uint8_t seed)
{
    const int64_t n = int64_t(image.width()) * image.height() * 4;
    // Neighbouring bytes differ by 37, and the shift adds 1 more after each 32 bytes. With seed 3
    // the first pixel is 3, 40, 77, 114 and the next one starts at 151.
    for (int64_t i = 0; i < n; ++i)
        image.pixels()[i] = uint8_t(seed + 37 * i + (i >> 5));
}

Bytes imageBytes(const PixMapARGB32& image)
{
    return Bytes(image.pixels(), image.pixels() + int64_t(image.width()) * image.height() * 4);
}

// A picture with undo, as the main window's pictures are.
std::unique_ptr<GH::Picture> makePicture(int32_t width, int32_t height)
{
    auto picture = std::make_unique<GH::Picture>(GSize(width, height));
    fillPattern(*picture->background()->image(), 3);
    // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
    // function that returns a pointer.
    EXPECT_TRUE(picture->beginDefaultSession());
    UndoSettings settings;
    settings.allowUndo = 1;
    settings.allowRedo = 1;
    picture->setUndoSettings(settings);
    return picture;
}

// The picture keeps the inserted object, so the caller must not delete the returned pointer. In a
// picture with nothing but its background the object becomes layer 1, the index the tests then
// activate.
GH::Object* addObject(GH::Picture& picture, const GPoint& at, const GSize& size, uint8_t seed)
{
    auto* object = new GH::Object(at, size, &picture);
    fillPattern(*object->image(), seed);
    picture.insertLayer(object, -1);
    return object;
}

// Copies the content and leaves the block to its owner. The length is what GlobalSize reports, so
// the tests' exact size checks rely on that being the size asked for, not a rounded one.
Bytes blockBytes(HGLOBAL block)
{
    const auto* p = static_cast<const uint8_t*>(GlobalLock(block));
    Bytes bytes(p, p + GlobalSize(block));
    GlobalUnlock(block);
    return bytes;
}

// What the clipboard holds in a format, as bytes (a bitmap packed as its
// bottom-up 32-bit DIB); empty when it holds nothing there.
Bytes clipboardBytes(UINT format)
{
    Bytes bytes;
    // A clipboard that cannot be opened gives the same empty result as a missing format.
    if (!OpenClipboard(0))
        return bytes;
    if (format == CF_BITMAP) {
        if (const HANDLE bitmap = GetClipboardData(CF_BITMAP))
            plat::packBitmap(bitmap, bytes);
    } else if (const HGLOBAL block = GetClipboardData(format)) {
        // The handle belongs to the clipboard, so its bytes are copied before the clipboard is
        // closed and the block is not freed here.
        bytes = blockBytes(block);
    }
    CloseClipboard();
    return bytes;
}

// Puts the bytes on the clipboard in the format, as another program would.
void putOnClipboard(UINT format, const Bytes& bytes)
{
    // A failed ASSERT leaves just this helper; the calling test runs on.
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    // Once this succeeds the system owns the block, which is why nothing frees it here.
    EXPECT_NE(SetClipboardData(format, block), 0u);
    CloseClipboard();
}

double getDouble(const uint8_t* p)
{
    // The low half comes first in the block. For 1.0 the word at p is 0 and the word at p + 4 is
    // 0x3FF00000. Copying the bits with memcpy avoids reading one type through a pointer to
    // another.
    const uint64_t bits = uint64_t(gbytes::getLE32(p)) | uint64_t(gbytes::getLE32(p + 4)) << 32;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

void putDouble(uint8_t* p, double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    gbytes::putLE32(p, uint32_t(bits));
    gbytes::putLE32(p + 4, uint32_t(bits >> 32));
}

// A private block as another process might hand it over.
Bytes makeBlock(uint32_t width, uint32_t height, uint32_t flag = 0, uint32_t baseWidth = 0, uint32_t baseHeight = 0)
{
    // A 2 x 2 block takes 160 + 16 = 176 bytes, and a 3 x 2 base adds 24 for 200. The base is
    // counted for flag 1 alone; its width and height are written to the header in any case.
    std::size_t size = ::Clipboard::kHeaderSize + std::size_t(width) * height * 4;
    if (flag == 1)
        size += std::size_t(baseWidth) * baseHeight * 4;
    Bytes b(size, 0);
    gbytes::putLE32(&b[0], width);
    gbytes::putLE32(&b[4], height);
    // Transparency 25 and mix code 5, which the tests of accepted blocks expect back.
    gbytes::putLE32(&b[8], 25);
    gbytes::putLE32(&b[12], 5);
    gbytes::putLE32(&b[80], flag);
    gbytes::putLE32(&b[84], baseWidth);
    gbytes::putLE32(&b[88], baseHeight);
    // Four corners as x, y pairs, slightly turned so that none sits at its undeformed place. A 3 x
    // 2 base gives (1,0), (4,1), (3,3), (0,2). The eight doubles fill offsets 96 to 159, right up
    // to the end of the header.
    const double corners[8] = {1, 0, baseWidth + 1.0, 1, baseWidth + 0.0, baseHeight + 1.0, 0, baseHeight + 0.0};
    for (int i = 0; i < 8; ++i)
        putDouble(&b[96 + 8 * i], corners[i]);
    for (std::size_t i = ::Clipboard::kHeaderSize; i < b.size(); ++i)
        b[i] = uint8_t(i * 7);
    return b;
}

// A packed DIB of the form, its rows filled with a pattern and padded.
Bytes makeDib(int32_t width, int32_t height, uint16_t bits, uint32_t compression = BI_RGB, uint32_t colours = 0)
{
    // Rows are padded to whole 32-bit words. Five pixels of 24 bits are 120 bits, (120 + 31) / 32
    // = 4 words, so 16 bytes of which the last is padding.
    const std::size_t stride = std::size_t((int64_t(width) * bits + 31) / 32 * 4);
    // A negative height means rows stored top-down. It is widened before the sign is turned,
    // because the smallest 32-bit value has no positive counterpart.
    const std::size_t rows = std::size_t(height < 0 ? -int64_t(height) : height);
    // Up to 8 bits a count of 0 means the full table, 256 entries for 8 bits; above that a table
    // exists only if a count is given, and readers must skip it to find the rows.
    std::size_t table = bits <= 8 ? (colours ? colours : 1u << bits) : colours;
    // With a 40-byte header the three colour masks stand between the header and the colour table,
    // 4 bytes each.
    const std::size_t masks = compression == BI_BITFIELDS ? 12 : 0;
    Bytes b(40 + masks + table * 4 + stride * rows, 0);
    gbytes::putLE32(&b[0], 40);
    gbytes::putLE32(&b[4], uint32_t(width));
    gbytes::putLE32(&b[8], uint32_t(height));
    gbytes::putLE16(&b[12], 1);
    gbytes::putLE16(&b[14], bits);
    gbytes::putLE32(&b[16], compression);
    gbytes::putLE32(&b[32], colours);
    if (compression == BI_BITFIELDS) {
        // Red, green and blue: 5, 6 and 5 bits for 16-bit pixels, otherwise 8 bits each.
        const uint32_t m[3] = {bits == 16 ? 0xF800u : 0xFF0000u, bits == 16 ? 0x07E0u : 0xFF00u,
                               bits == 16 ? 0x001Fu : 0xFFu};
        for (int i = 0; i < 3; ++i)
            gbytes::putLE32(&b[40 + 4 * i], m[i]);
    }
    // Entry i has the channels i, 2i and 3i, so entry 2 is 0x020406 and a mixed-up channel shows.
    // The fourth byte stays 0.
    for (std::size_t i = 0; i < table; ++i)
        gbytes::putLE32(&b[40 + masks + 4 * i], uint32_t(i * 0x010203u) & 0xFFFFFF);
    // The pattern ignores the table size. In the 4-bit case with 5 colours the first row byte is
    // 0x0D, so its second pixel names index 13, past the table.
    for (std::size_t i = 40 + masks + table * 4; i < b.size(); ++i)
        b[i] = uint8_t(i * 13 + 1);
    return b;
}

// The suite's fixture; the class under test is ::Clipboard.
class Clipboard : public ::testing::Test {
protected:
    // Clipboard content outlives a test, so it is cleared here to let the next one start from
    // nothing. This runs while the fixture's own clipboard member still exists.
    void TearDown() override
    {
        if (OpenClipboard(0)) {
            EmptyClipboard();
            CloseClipboard();
        }
    }
    ::Clipboard clipboard;
};

TEST_F(Clipboard, RegistersThePrivateFormatUnderItsName)
{
    EXPECT_NE(clipboardFormatId(cfGHLayer1), 0u);
    // Registering a name again gives the id it already has, so equal ids prove the name.
    EXPECT_EQ(clipboardFormatId(cfGHLayer1), RegisterClipboardFormatA("Glimmerhaus Layer 1.0"));
}

TEST_F(Clipboard, ObjectBlockHoldsItsFieldsAtTheirOffsets)
{
    struct Case {
        std::string name;
        std::string stored;  // the 64 name bytes up to the first 0, or all 64
        bool terminated;
    };
    const std::string longName(70, 'x');
    const Case cases[] = {
        {"Ebene", "Ebene", true},
        {std::string(63, 'a'), std::string(63, 'a'), true},
        {std::string(64, 'b'), std::string(64, 'b'), false},
        {longName, std::string(64, 'x'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.size());
        auto picture = makePicture(8, 6);
        GH::Object* object = addObject(*picture, GPoint(2, 1), GSize(3, 2), 90);
        object->setName(c.name.c_str());
        object->setTransparency(40);
        object->setMixOp(3);
        picture->setActiveLayer(1);
        // The block is returned without going onto the clipboard, so it belongs to the test, which
        // frees it after copying the bytes.
        const HGLOBAL block = clipboard.createLayerData(picture.get());
        ASSERT_NE(block, 0u);
        const Bytes b = blockBytes(block);
        GlobalFree(block);
        ASSERT_EQ(b.size(), 160u + 3 * 2 * 4);
        EXPECT_EQ(gbytes::getLE32(&b[0]), 3u);
        EXPECT_EQ(gbytes::getLE32(&b[4]), 2u);
        EXPECT_EQ(gbytes::getLE32(&b[8]), 40u);
        EXPECT_EQ(gbytes::getLE32(&b[12]), 3u);
        // The name field runs from offset 16 to 79 and has no terminator once the name reaches 64
        // bytes, so the length search has to stop at 64.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[16]), strnlen(reinterpret_cast<const char*>(&b[16]), 64)),
                  c.stored);
        if (c.terminated) {
            EXPECT_EQ(b[16 + c.stored.size()], 0);
        }
        // Flag 0: the object has no deformation, so no base pixels follow the image.
        EXPECT_EQ(gbytes::getLE32(&b[80]), 0u);
        EXPECT_EQ(gbytes::getLE32(&b[92]), 0u);
        EXPECT_EQ(Bytes(b.begin() + 160, b.end()), imageBytes(*object->image()));
    }
}

TEST_F(Clipboard, CopyAndPasteKeepTransparencyAndMixButNotNameOrPlace)
{
    auto picture = makePicture(8, 6);
    GH::Object* object = addObject(*picture, GPoint(4, 3), GSize(3, 2), 90);
    object->setName("Gespeicherter Name");
    object->setTransparency(40);
    object->setMixOp(3);
    picture->setActiveLayer(1);
    ASSERT_TRUE(clipboard.copyLayer(picture.get()));
    EXPECT_EQ(clipboard.getPictureSize(), GSize(3, 2));
    EXPECT_FALSE(clipboard.isEmpty());

    // Paste does not insert the object into the picture; the caller owns it and must delete it or
    // hand it on.
    std::unique_ptr<GH::Object> pasted(clipboard.paste(picture.get()));
    ASSERT_TRUE(pasted);
    EXPECT_EQ(pasted->size(), GSize(3, 2));
    EXPECT_EQ(pasted->position(), GPoint(0, 0));
    EXPECT_EQ(pasted->transparency(), 40);
    EXPECT_EQ(pasted->mixOp(), 3);
    // The expected name comes from a freshly made object, so the test does not depend on what the
    // default name is.
    EXPECT_STREQ(pasted->name().c_str(), GH::Object(GPoint(), GSize(1, 1), picture.get()).name().c_str());
    EXPECT_STRNE(pasted->name().c_str(), "Gespeicherter Name");
    EXPECT_EQ(pasted->deformationBase(), nullptr);
    EXPECT_EQ(imageBytes(*pasted->image()), imageBytes(*object->image()));
}

TEST_F(Clipboard, BackgroundWithEllipseGivesTheBoundsWithMaskedAlphaAndTheWholeBitmap)
{
    auto picture = makePicture(9, 7);
    const ClipRect ellipse(1, 2, 8, 7);
    ASSERT_TRUE(picture->selection()->selectEllipse(0, ellipse, 0));
    ASSERT_TRUE(picture->hasSelection());
    // The bounds are taken from the selection itself, so the test does not assume that they equal
    // the rectangle asked for.
    const ClipRect bounds = picture->selection()->bounds();
    ASSERT_TRUE(clipboard.copyLayer(picture.get()));

    const Bytes b = clipboardBytes(clipboardFormatId(cfGHLayer1));
    const uint32_t w = uint32_t(bounds.right - bounds.left), h = uint32_t(bounds.bottom - bounds.top);
    ASSERT_EQ(b.size(), 160 + 4u * w * h);
    EXPECT_EQ(gbytes::getLE32(&b[0]), w);
    EXPECT_EQ(gbytes::getLE32(&b[4]), h);
    const PixMapARGB32& image = *picture->background()->image();
    const Selection& mask = *picture->selection();
    int outside = 0;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const int px = bounds.left + int(x), py = bounds.top + int(y);
            const uint32_t p = image.argb()[py * image.width() + px];
            const uint8_t m = mask.pixels()[py * mask.width() + px];
            const uint32_t got = gbytes::getLE32(&b[160 + 4 * (y * w + x)]);
            // The product takes the colour bytes below alpha along.
            const uint64_t product = uint64_t(p >> 8) * m;
            // The mask is multiplied with the top 24 bits of the pixel, not with alpha alone, so
            // the colour can carry into the result. For 0x80FFFFFF and mask 255 the product is
            // 0x807EFF01 and alpha stays 0x80; alpha alone would give 0x7F.
            EXPECT_EQ(got >> 24, (product >> 24) & 0xFF) << x << "," << y;
            EXPECT_EQ(got & 0xFFFFFF, p & 0xFFFFFF);
            // Counts pixels in the bounds that the ellipse leaves out; without at least one, the
            // test would not have shown that masking takes place.
            outside += m == 0 && (got >> 24) == 0;
        }
    EXPECT_GT(outside, 0);

    // The bitmap is the whole background, bottom-up in its packed form.
    const Bytes dib = clipboardBytes(CF_BITMAP);
    ASSERT_EQ(dib.size(), 40 + 9u * 7 * 4);
    EXPECT_EQ(int32_t(gbytes::getLE32(&dib[4])), 9);
    EXPECT_EQ(int32_t(gbytes::getLE32(&dib[8])), 7);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) {
            const uint32_t p = image.argb()[y * 9 + x];
            // Row y of the picture is row 6 - y of the DIB, so the top row starts at 40 + 4 * 54 =
            // 256. Pixels with alpha 0 come out white, with alpha still 0.
            EXPECT_EQ(gbytes::getLE32(&dib[40 + 4 * ((6 - y) * 9 + x)]), (p >> 24) == 0 ? 0x00FFFFFFu : p);
        }
}

TEST_F(Clipboard, FullyTransparentPixelsAreWhiteInTheBitmapOnly)
{
    auto picture = makePicture(2, 1);
    uint32_t* p = picture->background()->image()->argb();
    p[0] = 0x00123456;  // alpha 0
    p[1] = 0x01ABCDEF;  // alpha 1 stays as it is
    ASSERT_TRUE(clipboard.copyLayer(picture.get()));
    const Bytes dib = clipboardBytes(CF_BITMAP);
    ASSERT_EQ(dib.size(), 48u);
    EXPECT_EQ(gbytes::getLE32(&dib[40]), 0x00FFFFFFu);
    EXPECT_EQ(gbytes::getLE32(&dib[44]), 0x01ABCDEFu);
    const Bytes block = clipboardBytes(clipboardFormatId(cfGHLayer1));
    ASSERT_EQ(block.size(), 168u);
    // The private block keeps the hidden colour, so a paste from it loses nothing.
    EXPECT_EQ(gbytes::getLE32(&block[160]), 0x00123456u);
}

TEST_F(Clipboard, DeformedObjectComesBackWithItsBaseAndRelativeCorners)
{
    auto picture = makePicture(40, 30);
    GH::Object* object = addObject(*picture, GPoint(5, 4), GSize(6, 4), 50);
    const Bytes original = imageBytes(*object->image());
    Deformation d = object->deformation();
    d.setCorners(0, P2D(7, 6), P2D(15.5, 5), P2D(17, 13.25), P2D(6, 12));
    ASSERT_TRUE(object->applyDeformation(d, false));
    const ClipRect box = d.boundingRect();
    // Moves the object to where its deformed outline lies. The block stores corners relative to
    // this box, so the tests below subtract its left and top.
    object->setPosition(GPoint(box.left, box.top), false);
    picture->setActiveLayer(1);
    ASSERT_NE(object->deformationBase(), nullptr);

    ASSERT_TRUE(clipboard.copyLayer(picture.get()));
    const Bytes b = clipboardBytes(clipboardFormatId(cfGHLayer1));
    ASSERT_EQ(b.size(), 160u + 4u * object->width() * object->height() + 6 * 4 * 4);
    EXPECT_EQ(gbytes::getLE32(&b[80]), 1u);
    EXPECT_EQ(gbytes::getLE32(&b[84]), 6u);
    EXPECT_EQ(gbytes::getLE32(&b[88]), 4u);
    EXPECT_DOUBLE_EQ(getDouble(&b[96]), 7.0 - box.left);
    EXPECT_DOUBLE_EQ(getDouble(&b[104]), 6.0 - box.top);
    // The base is 6 x 4 pixels, 96 bytes at the very end, and holds the pixels from before the
    // deformation.
    EXPECT_EQ(Bytes(b.end() - 96, b.end()), original);

    std::unique_ptr<GH::Object> pasted(clipboard.paste(picture.get()));
    ASSERT_TRUE(pasted);
    ASSERT_NE(pasted->deformationBase(), nullptr);
    EXPECT_EQ(imageBytes(*pasted->deformationBase()), original);
    EXPECT_EQ(imageBytes(*pasted->image()), imageBytes(*object->image()));
    // The deformation reports the size of the base, not that of the box around the corners.
    EXPECT_DOUBLE_EQ(pasted->deformation().width(), 6.0);
    EXPECT_DOUBLE_EQ(pasted->deformation().height(), 4.0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(pasted->deformation().corner(i).x, d.corner(i).x - box.left) << i;
        EXPECT_DOUBLE_EQ(pasted->deformation().corner(i).y, d.corner(i).y - box.top) << i;
    }
    EXPECT_TRUE(pasted->deformation().isValid());
}

TEST_F(Clipboard, ABitmapOfAnotherProgramPastesOpaqueAtItsSize)
{
    // Alpha 0 throughout, as programs that know no alpha leave it.
    std::vector<uint32_t> pixels(5 * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint32_t(0x00102030 + i * 0x010101);
    const HBITMAP bitmap = CreateBitmap(5, 3, 1, 32, pixels.data());
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    // The clipboard owns the bitmap from here on, so the test does not delete it.
    ASSERT_NE(SetClipboardData(CF_BITMAP, bitmap), 0u);
    CloseClipboard();

    EXPECT_EQ(clipboard.getPictureSize(), GSize(5, 3));
    auto picture = makePicture(4, 4);
    std::unique_ptr<GH::Object> pasted(clipboard.paste(picture.get()));
    ASSERT_TRUE(pasted);
    ASSERT_EQ(pasted->size(), GSize(5, 3));
    for (std::size_t i = 0; i < pixels.size(); ++i)
        EXPECT_EQ(pasted->image()->argb()[i], pixels[i] | 0xFF000000u) << i;
}

TEST_F(Clipboard, NothingToPasteGivesNoLayerAndAnEmptySize)
{
    auto picture = makePicture(4, 4);
    EXPECT_EQ(clipboard.getPictureSize(), GSize(0, 0));
    EXPECT_TRUE(clipboard.isEmpty());
    EXPECT_EQ(clipboard.paste(picture.get()), nullptr);
    EXPECT_EQ(clipboard.paste(nullptr), nullptr);
    EXPECT_FALSE(clipboard.copyLayer(nullptr));
    EXPECT_FALSE(clipboard.cutLayer(nullptr));
    ASSERT_TRUE(clipboard.copyText("nur Text"));
    // Text counts as nothing to paste: the clipboard is not bare here, but it holds no format that
    // could become a layer.
    EXPECT_TRUE(clipboard.isEmpty());
}

TEST_F(Clipboard, CutWhileAnotherProgramHoldsTheClipboardStillCutsUndoably)
{
    auto picture = makePicture(8, 6);
    addObject(*picture, GPoint(1, 1), GSize(3, 2), 70);
    picture->setActiveLayer(1);
    {
        // Holds the clipboard until the end of the block, so each call inside finds it taken.
        plat::ScopedClipboardHold held;
        EXPECT_FALSE(clipboard.copyLayer(picture.get()));
        EXPECT_FALSE(clipboard.cutLayer(picture.get()));
        EXPECT_EQ(clipboard.paste(picture.get()), nullptr);
        EXPECT_FALSE(clipboard.copyText("x"));
        EXPECT_EQ(clipboard.getPictureSize(), GSize(0, 0));
    }
    // The cut returned false because nothing reached the clipboard, yet the layer is gone. The
    // false speaks of the copy, so undo is the way to get the layer back.
    EXPECT_EQ(picture->layerCount(), 1);
    ASSERT_TRUE(picture->undo());
    EXPECT_EQ(picture->layerCount(), 2);
    EXPECT_EQ(clipboard.getPictureSize(), GSize(0, 0));

    // An open clipboard: both done.
    picture->setActiveLayer(1);
    // With the clipboard free, the same cut returns true and also leaves the 3 x 2 object there.
    EXPECT_TRUE(clipboard.cutLayer(picture.get()));
    EXPECT_EQ(picture->layerCount(), 1);
    EXPECT_EQ(clipboard.getPictureSize(), GSize(3, 2));
}

TEST_F(Clipboard, WithoutMemoryForTheBlockOnlyTheBitmapIsSet)
{
    auto picture = makePicture(3, 3);
    {
        // Global allocations fail until the end of the block. The bitmap needs none, so copyLayer
        // still sets it but returns false for the missing private block.
        plat::ScopedGlobalAllocFailure noMemory;
        EXPECT_EQ(clipboard.createDibData(picture->background()), 0u);
        EXPECT_FALSE(clipboard.copyText("x"));
        EXPECT_FALSE(clipboard.copyLayer(picture.get()));
    }
    ASSERT_TRUE(OpenClipboard(0));
    // Asks for the format directly, since clipboardBytes would return the same empty result if it
    // could not open the clipboard.
    EXPECT_FALSE(IsClipboardFormatAvailable(clipboardFormatId(cfGHLayer1)));
    CloseClipboard();
    EXPECT_EQ(clipboardBytes(CF_BITMAP).size(), 40u + 3 * 3 * 4);
}

TEST_F(Clipboard, TheDestructorEmptiesTheClipboard)
{
    {
        ::Clipboard own;
        ASSERT_TRUE(own.copyText("weg"));
    }
    EXPECT_TRUE(clipboardBytes(CF_TEXT).empty());
    ASSERT_TRUE(OpenClipboard(0));
    // No format of any kind may remain, not just no text.
    EXPECT_EQ(CountClipboardFormats(), 0);
    CloseClipboard();
}

TEST_F(Clipboard, CopyTextPutsTheTextWithItsTerminator)
{
    ASSERT_TRUE(clipboard.copyText("Grün 42"));
    const Bytes b = clipboardBytes(CF_TEXT);
    // sizeof counts the closing 0, so the terminator is part of the comparison.
    EXPECT_EQ(std::string(b.begin(), b.end()), std::string("Grün 42", sizeof "Grün 42"));
}

TEST_F(Clipboard, DibDataIsATopDownHeaderAndTheLayersOwnBytes)
{
    auto picture = makePicture(3, 2);
    const HGLOBAL block = clipboard.createDibData(picture->background());
    ASSERT_NE(block, 0u);
    const Bytes b = blockBytes(block);
    GlobalFree(block);
    ASSERT_EQ(b.size(), 40u + 24);
    EXPECT_EQ(gbytes::getLE32(&b[0]), 40u);
    EXPECT_EQ(int32_t(gbytes::getLE32(&b[4])), 3);
    // The negative height marks the rows as top-down, which lets the layer's bytes follow the
    // header unturned.
    EXPECT_EQ(int32_t(gbytes::getLE32(&b[8])), -2);
    EXPECT_EQ(gbytes::getLE16(&b[12]), 1);
    EXPECT_EQ(gbytes::getLE16(&b[14]), 32);
    // The rest of the header is 0: no compression, and no colour table that a reader would have to
    // skip.
    for (int i = 16; i < 40; ++i)
        EXPECT_EQ(b[i], 0) << i;
    EXPECT_EQ(Bytes(b.begin() + 40, b.end()), imageBytes(*picture->background()->image()));

    // Read back, as a drop hands it over: the colours, made opaque.
    std::unique_ptr<GH::Object> back(clipboard.layerFromDib(picture.get(), b.data(), b.size()));
    ASSERT_TRUE(back);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(back->image()->argb()[i], picture->background()->image()->argb()[i] | 0xFF000000u);
}

TEST_F(Clipboard, DibsOfEveryDrawnFormPasteUprightAndOpaque)
{
    struct Case {
        const char* what;
        int32_t height;
        uint16_t bits;
        uint32_t compression;
        uint32_t colours;
    };
    const Case cases[] = {
        {"24 bits bottom-up", 3, 24, BI_RGB, 0},       {"24 bits top-down", -3, 24, BI_RGB, 0},
        {"8 bits, full table", 3, 8, BI_RGB, 0},        {"4 bits, 5 colours", 3, 4, BI_RGB, 5},
        {"1 bit", -3, 1, BI_RGB, 0},                    {"16 bits 555", 3, 16, BI_RGB, 0},
        {"16 bits 565 fields", 3, 16, BI_BITFIELDS, 0}, {"32 bits fields", -3, 32, BI_BITFIELDS, 0},
        {"24 bits, table of 2", 3, 24, BI_RGB, 2},
    };
    auto picture = makePicture(2, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A width of 5 leaves padding in the rows of all these forms, such as 1 byte at 24 bits
        // and 2 at 16, so a reader that ignores the stride goes wrong from the second row on.
        const Bytes dib = makeDib(5, c.height, c.bits, c.compression, c.colours);
        GSize size;
        ASSERT_TRUE(::Clipboard::checkDib(dib.data(), dib.size(), size));
        EXPECT_EQ(size, GSize(5, 3));
        std::unique_ptr<GH::Object> layer(clipboard.layerFromDib(picture.get(), dib.data(), dib.size()));
        ASSERT_TRUE(layer);
        ASSERT_EQ(layer->size(), GSize(5, 3));
        // The drawing layer's own conversion is the reference.
        const HBITMAP section = plat::dibSectionFromPacked(dib.data(), dib.size());
        // The section belongs to the test and is deleted once its pixels are packed. Packed rows
        // are bottom-up whatever the source was, hence the 2 - y below.
        ASSERT_NE(section, 0u);
        Bytes packed;
        ASSERT_TRUE(plat::packBitmap(section, packed));
        DeleteObject(section);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(layer->image()->argb()[y * 5 + x],
                          gbytes::getLE32(&packed[40 + 4 * ((2 - y) * 5 + x)]) | 0xFF000000u)
                    << x << "," << y;
    }
    // On the clipboard the header gives the size, rows counted upright.
    putOnClipboard(CF_DIB, makeDib(2, -3, 24));
    EXPECT_EQ(clipboard.getPictureSize(), GSize(2, 3));
}

// Blocks of other processes: everything the header promises must be there.
TEST_F(Clipboard, HostileBlocksAreRefused)
{
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    // One byte less than the header, so no field may be read.
    cases.push_back({"header only 159 bytes", Bytes(159, 0)});
    Bytes b = makeBlock(2, 2);
    gbytes::putLE32(&b[0], 0);
    cases.push_back({"width 0", b});
    b = makeBlock(2, 2);
    gbytes::putLE32(&b[4], 0);
    cases.push_back({"height 0", b});
    b = makeBlock(2, 2);
    gbytes::putLE32(&b[0], 0x80000000u);
    cases.push_back({"negative width", b});
    b = makeBlock(2, 2);
    gbytes::putLE32(&b[0], 0x10000);
    gbytes::putLE32(&b[4], 0x10001);
    cases.push_back({"beyond the size cap", b});
    b = makeBlock(2, 2);
    // 0x40000001 x 4 pixels need 0x400000010 bytes. Cut to 32 bits that is 16, exactly what this
    // block holds after its header, so the size must be worked out in 64 bits.
    gbytes::putLE32(&b[0], 0x40000001u);
    gbytes::putLE32(&b[4], 4);
    cases.push_back({"pixel bytes that wrap 32 bits", b});
    b = makeBlock(2, 2);
    b.pop_back();
    cases.push_back({"one pixel byte short", b});
    // A base of width 0 adds no bytes, so the block is long enough and the length check alone
    // would let it through.
    b = makeBlock(2, 2, 1, 0, 3);
    cases.push_back({"base width 0", b});
    b = makeBlock(2, 2, 1, 3, 0);
    cases.push_back({"base height 0", b});
    b = makeBlock(2, 2, 1, 3, 2);
    b.pop_back();
    cases.push_back({"one base byte short", b});
    b = makeBlock(2, 2, 1, 3, 2);
    gbytes::putLE32(&b[84], 0x80000000u);
    cases.push_back({"negative base width", b});
    b = makeBlock(2, 2, 1, 3, 2);
    // 0x20000 squared times 4 is 2 to the power of 36, which is 0 in 32 bits.
    gbytes::putLE32(&b[84], 0x20000);
    gbytes::putLE32(&b[88], 0x20000);
    cases.push_back({"base beyond the size cap", b});

    auto picture = makePicture(2, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GSize size(7, 7);
        EXPECT_FALSE(::Clipboard::checkLayerData(c.bytes.data(), c.bytes.size(), size));
        EXPECT_EQ(clipboard.layerFromData(picture.get(), c.bytes.data(), c.bytes.size()), nullptr);
        // The same bytes once more by way of the clipboard, where size query, empty test and paste
        // must agree with the direct calls.
        putOnClipboard(clipboardFormatId(cfGHLayer1), c.bytes);
        EXPECT_EQ(clipboard.getPictureSize(), GSize(0, 0));
        EXPECT_TRUE(clipboard.isEmpty());
        EXPECT_EQ(clipboard.paste(picture.get()), nullptr);
    }
    // The length claims data, so the null pointer has to be noticed by itself.
    EXPECT_EQ(clipboard.layerFromData(picture.get(), nullptr, 500), nullptr);
}

TEST_F(Clipboard, BlocksThatJustFitAreTaken)
{
    auto picture = makePicture(2, 2);
    struct Case {
        const char* what;
        Bytes bytes;
        bool deformed;
    };
    Bytes extra = makeBlock(2, 1);
    extra.push_back(9);  // trailing bytes other writers may leave
    Bytes otherFlag = makeBlock(2, 1);
    // Only the value 1 announces a base; with 2 the layer is taken as undeformed and no base bytes
    // are expected.
    gbytes::putLE32(&otherFlag[80], 2);
    const Case cases[] = {
        {"1 x 1", makeBlock(1, 1), false},
        {"longer than needed", extra, false},
        {"flag other than 1", otherFlag, false},
        {"with base", makeBlock(2, 1, 1, 3, 2), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<GH::Object> layer(clipboard.layerFromData(picture.get(), c.bytes.data(), c.bytes.size()));
        ASSERT_TRUE(layer);
        EXPECT_EQ(layer->width(), int32_t(gbytes::getLE32(&c.bytes[0])));
        EXPECT_EQ(layer->transparency(), 25);
        EXPECT_EQ(layer->mixOp(), 5);
        EXPECT_EQ(layer->deformationBase() != nullptr, c.deformed);
        // The blocks here are 1 pixel high, so one row of width * 4 bytes is the whole image.
        EXPECT_EQ(0, std::memcmp(layer->image()->pixels(), &c.bytes[160], std::size_t(layer->width()) * 4));
    }
}

TEST_F(Clipboard, ADeformationWithCornersThatAreNoNumbersIsDropped)
{
    auto picture = makePicture(2, 2);
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
    for (double v : bad)
        for (int at = 0; at < 8; ++at) {
            Bytes b = makeBlock(2, 2, 1, 3, 2);
            // Replaces one of the eight corner numbers at a time, from offset 96 for the first x
            // to 152 for the last y.
            putDouble(&b[96 + 8 * at], v);
            std::unique_ptr<GH::Object> layer(clipboard.layerFromData(picture.get(), b.data(), b.size()));
            ASSERT_TRUE(layer);
            EXPECT_EQ(layer->deformationBase(), nullptr) << at;
            // The layer itself survives. Its deformation falls back to the image's own width of 2,
            // where the base would have given 3.
            EXPECT_EQ(layer->deformation().width(), 2.0);
        }
}

TEST_F(Clipboard, MixCodesPastTheKnownOnesMixNormally)
{
    auto picture = makePicture(2, 2);
    // 18 is the last known code. 256 + 3 would pass as 3 if cut to a byte, and 0xFFFFFFFF would
    // pass an upper limit if read as -1.
    for (uint32_t code : {18u, 19u, 255u, 256u + 3u, 0xFFFFFFFFu}) {
        Bytes b = makeBlock(1, 1);
        gbytes::putLE32(&b[12], code);
        std::unique_ptr<GH::Object> layer(clipboard.layerFromData(picture.get(), b.data(), b.size()));
        ASSERT_TRUE(layer);
        EXPECT_EQ(layer->mixOp(), code <= 18 ? MixOp(code) : mixop::Normal) << code;
    }
}

// Packed DIBs of other processes and drops.
TEST_F(Clipboard, HostileDibsAreRefused)
{
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    // The starting point for most cases: 3 rows of 12 bytes after the 40-byte header, 76 bytes in
    // all.
    const Bytes good = makeDib(4, 3, 24);
    cases.push_back({"39 bytes", Bytes(good.begin(), good.begin() + 39)});
    Bytes b = good;
    gbytes::putLE32(&b[0], 39);
    cases.push_back({"header size 39", b});
    b = good;
    gbytes::putLE32(&b[0], uint32_t(b.size() + 1));
    cases.push_back({"header size past the block", b});
    b = good;
    gbytes::putLE32(&b[4], 0);
    cases.push_back({"width 0", b});
    b = good;
    gbytes::putLE32(&b[4], uint32_t(-4));
    cases.push_back({"negative width", b});
    b = good;
    gbytes::putLE32(&b[8], 0);
    cases.push_back({"height 0", b});
    b = good;
    // This height cannot be negated in 32 bits, so taking its absolute value there would overflow.
    gbytes::putLE32(&b[8], 0x80000000u);
    cases.push_back({"height INT32_MIN", b});
    b = good;
    gbytes::putLE16(&b[12], 2);
    cases.push_back({"two planes", b});
    for (uint16_t bits : {0, 2, 3, 7, 12, 48}) {
        b = good;
        gbytes::putLE16(&b[14], bits);
        cases.push_back({"odd bit count", b});
    }
    b = good;
    gbytes::putLE32(&b[16], 1);
    cases.push_back({"RLE8", b});
    b = good;
    gbytes::putLE32(&b[16], BI_BITFIELDS);
    cases.push_back({"bit fields at 24 bits", b});
    b = makeDib(4, 3, 24, BI_RGB, 2);
    gbytes::putLE32(&b[32], 257);
    cases.push_back({"257 colours", b});
    b = makeDib(4, 3, 8);
    // Four bytes per entry make 0x3FFFFFFFC, which in 32 bits looks like -4 and would place the
    // rows before the table.
    gbytes::putLE32(&b[32], 0xFFFFFFFFu);
    cases.push_back({"colour count that wraps", b});
    b = good;
    b.pop_back();
    cases.push_back({"one row byte short", b});
    b = makeDib(4, 3, 8);
    // 255 of the 256 entries that a count of 0 stands for at 8 bits, and no rows.
    b.resize(40 + 255 * 4);
    cases.push_back({"colour table cut short", b});
    b = makeDib(4, 3, 16, BI_BITFIELDS);
    // Room for two of the three masks.
    b.resize(48);
    cases.push_back({"masks cut short", b});
    b = good;
    gbytes::putLE32(&b[4], 0x7FFFFFFF);
    gbytes::putLE32(&b[8], 0x7FFFFFFF);
    cases.push_back({"huge", b});
    b = good;
    // The rows would need 3 x 2 to the power of 34 bytes, which is 0 in 32 bits.
    gbytes::putLE32(&b[4], 0x20000);
    gbytes::putLE32(&b[8], 0x20000);
    cases.push_back({"beyond the size cap", b});

    auto picture = makePicture(2, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GSize size(7, 7);
        EXPECT_FALSE(::Clipboard::checkDib(c.bytes.data(), c.bytes.size(), size));
        EXPECT_EQ(clipboard.layerFromDib(picture.get(), c.bytes.data(), c.bytes.size()), nullptr);
        putOnClipboard(CF_DIB, c.bytes);
        EXPECT_EQ(clipboard.getPictureSize(), GSize(0, 0));
        EXPECT_EQ(clipboard.paste(picture.get()), nullptr);
    }
}

TEST_F(Clipboard, LayerFromPixelsNeedsASizeAndSetsAlphaOnRequest)
{
    auto picture = makePicture(2, 2);
    // Two pixels with alpha 4 and 0 in the fourth byte. A last argument of true keeps both values,
    // while false sets both to 255 and leaves the colours alone.
    const uint8_t pixels[8] = {1, 2, 3, 4, 5, 6, 7, 0};
    EXPECT_EQ(clipboard.layerFromPixels(picture.get(), pixels, 0, 1, true), nullptr);
    EXPECT_EQ(clipboard.layerFromPixels(picture.get(), pixels, 2, 0, true), nullptr);
    EXPECT_EQ(clipboard.layerFromPixels(picture.get(), nullptr, 2, 1, true), nullptr);
    std::unique_ptr<GH::Object> kept(clipboard.layerFromPixels(picture.get(), pixels, 2, 1, true));
    std::unique_ptr<GH::Object> opaque(clipboard.layerFromPixels(picture.get(), pixels, 2, 1, false));
    ASSERT_TRUE(kept && opaque);
    EXPECT_EQ(Bytes(kept->image()->pixels(), kept->image()->pixels() + 8), Bytes(pixels, pixels + 8));
    EXPECT_EQ(Bytes(opaque->image()->pixels(), opaque->image()->pixels() + 8), Bytes({1, 2, 3, 255, 5, 6, 7, 255}));
    EXPECT_EQ(kept->position(), GPoint(0, 0));
}

}  // namespace
