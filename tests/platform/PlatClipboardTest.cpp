/*
 * Drives the Win32-style clipboard calls, first within the process and then against a fake of the
 * clipboard that other programs share. The usual path is open, empty, set and close; data set that
 * way belongs to the clipboard until it is replaced or emptied. Clipboard content and registered
 * format names are process-wide: the fixtures here clear the content, but names stay registered.
 * In the share tests, closing publishes what changed, and opening takes over the formats another
 * program offers, whose bytes are fetched on request.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "PlatBitmap.h"
#include "PlatClipboard.h"
#include "PlatGdi.h"
#include "PlatGlobalMemory.h"

TEST(PlatClipboard, StandardFormatsKeepTheirNumbers)
{
    EXPECT_EQ(CF_TEXT, 1u);
    EXPECT_EQ(CF_BITMAP, 2u);
    EXPECT_EQ(CF_DIB, 8u);
}

TEST(PlatClipboard, NamesGetStableIdsFromC000)
{
    UINT layer = RegisterClipboardFormatA("Glimmerhaus Layer 1.0");
    UINT other = RegisterClipboardFormatA("Other format");
    // The exact numbers hold only if nothing in the process has registered a name before this
    // test.
    EXPECT_EQ(layer, 0xC000u) << "the first name registered in the process";
    EXPECT_EQ(other, 0xC001u);
    EXPECT_EQ(RegisterClipboardFormatA("Glimmerhaus Layer 1.0"), layer);
    EXPECT_EQ(RegisterClipboardFormatA("GLIMMERHAUS LAYER 1.0"), layer) << "names compare without ASCII case";
    EXPECT_EQ(RegisterClipboardFormatA("Other format"), other);
}

TEST(PlatClipboard, BadNamesGetNoId)
{
    EXPECT_EQ(RegisterClipboardFormatA(nullptr), 0u);
    EXPECT_EQ(RegisterClipboardFormatA(""), 0u);
    // Names of up to 255 characters are taken; 256 is one too many.
    EXPECT_EQ(RegisterClipboardFormatA(std::string(256, 'n').c_str()), 0u);
    EXPECT_NE(RegisterClipboardFormatA(std::string(255, 'n').c_str()), 0u);
}

TEST(PlatClipboard, FullRegistryGivesNoId)
{
    // Registers new names until one gets no id, so made ends as the number of free ids. It equals
    // 0xFFFF - 0xC000 + 1 = 0x4000 only when the registry starts out empty.
    int made = 0;
    while (RegisterClipboardFormatA(("format " + std::to_string(made)).c_str()) != 0)
        ++made;
    EXPECT_EQ(made, 0x4000) << "ids 0xC000 to 0xFFFF";
    EXPECT_EQ(RegisterClipboardFormatA("format 0"), 0xC000u) << "known names still answer";
}

namespace {

// Copies the bytes into a movable block, whose memory must be locked to get at it. The caller owns
// the block until SetClipboardData accepts it.
HGLOBAL blockOf(const std::vector<uint8_t>& bytes)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

// Returns a copy, so the result stays usable after the clipboard frees the block. A handle that
// cannot be locked gives an empty vector.
std::vector<uint8_t> bytesOf(HGLOBAL block)
{
    const auto* p = static_cast<const uint8_t*>(GlobalLock(block));
    std::vector<uint8_t> bytes;
    if (p)
        bytes.assign(p, p + GlobalSize(block));
    GlobalUnlock(block);
    return bytes;
}

// Enumeration starts at 0, takes the previous format to find the next, and ends when 0 comes back.
// The order of the list is part of what the tests check.
std::vector<UINT> formats()
{
    std::vector<UINT> list;
    for (UINT f = EnumClipboardFormats(0); f != 0; f = EnumClipboardFormats(f))
        list.push_back(f);
    return list;
}

// A packed DIB: 40-byte header and rows as given.
std::vector<uint8_t> packedDib(int32_t width, int32_t height, uint16_t bits, const std::vector<uint8_t>& rows)
{
    // The image size at byte 20 stays 0; tests that expect a DIB made by the clipboard fill it in
    // themselves.
    std::vector<uint8_t> dib(40 + rows.size(), 0);
    auto put32 = [&](std::size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            dib[at + std::size_t(i)] = uint8_t(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, uint32_t(width));
    put32(8, uint32_t(height));
    dib[12] = 1;
    dib[14] = uint8_t(bits);
    for (std::size_t i = 0; i < rows.size(); ++i)
        dib[40 + i] = rows[i];
    return dib;
}

// Empties the clipboard, whatever a test left there.
struct CleanClipboard {
    // Clearing at both ends keeps leftovers out of this test and its own data out of the next,
    // even when an ASSERT returns early.
    CleanClipboard() { clear(); }
    ~CleanClipboard() { clear(); }
    static void clear()
    {
        if (OpenClipboard(0)) {
            EmptyClipboard();
            CloseClipboard();
        }
    }
};

}  // namespace

TEST(PlatClipboard, OpenFailsWhileHeldOrOpenedByAnotherWindow)
{
    CleanClipboard clean;
    {
        // Stands for another program holding the clipboard; it lets go at the end of this block,
        // before the openings below.
        plat::ScopedClipboardHold other;
        EXPECT_FALSE(OpenClipboard(0)) << "another program holds it open";
        EXPECT_FALSE(OpenClipboard(0x100001));
    }
    ASSERT_TRUE(OpenClipboard(0x100001));
    // Opening again from the same window succeeds but is not counted: one CloseClipboard below
    // closes it and the second one fails.
    EXPECT_TRUE(OpenClipboard(0x100001)) << "the window that has it open";
    EXPECT_FALSE(OpenClipboard(0x100002)) << "another window of the process";
    EXPECT_TRUE(EmptyClipboard());
    // Emptying makes the window that opened the clipboard its owner.
    EXPECT_EQ(GetClipboardOwner(), 0x100001u);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());
    EXPECT_TRUE(OpenClipboard(0x100002));
    EXPECT_TRUE(CloseClipboard());
}

TEST(PlatClipboard, HoldsWhatItIsGivenUntilEmptied)
{
    CleanClipboard clean;
    // Taken after the fixture has emptied the clipboard, so later counts can be compared as
    // differences from here.
    const std::size_t blocksBefore = plat::globalMemoryBlockCount();
    const UINT layer = RegisterClipboardFormatA("Glimmerhaus Layer 1.0");
    const std::vector<uint8_t> text = {'a', 'b', 0};

    const HGLOBAL early = blockOf(text);
    // A refused set does not take the block over, hence the GlobalFree below.
    EXPECT_EQ(SetClipboardData(CF_TEXT, early), 0u) << "not open: the caller keeps the block";
    EXPECT_EQ(GetClipboardData(CF_TEXT), 0u);
    GlobalFree(early);

    ASSERT_TRUE(OpenClipboard(0));
    EXPECT_TRUE(EmptyClipboard());
    const HGLOBAL first = blockOf(text);
    // Success returns the same handle and hands the block to the clipboard; the test must not free
    // it from here on.
    EXPECT_EQ(SetClipboardData(CF_TEXT, first), first);
    const HGLOBAL layerBlock = blockOf({1, 2, 3, 4});
    EXPECT_EQ(SetClipboardData(layer, layerBlock), layerBlock);
    EXPECT_EQ(GetClipboardData(layer), layerBlock);
    // Setting a format again swaps its data but keeps its place, so CF_TEXT still comes before
    // layer in the list below.
    const HGLOBAL second = blockOf({'x', 0});
    EXPECT_EQ(SetClipboardData(CF_TEXT, second), second) << "in place of the first, which is freed";
    // Size 0 shows that the handle no longer names a block.
    EXPECT_EQ(GlobalSize(first), 0u);
    // A null handle is refused and adds no entry; CF_HDROP is missing from the list that follows.
    EXPECT_EQ(SetClipboardData(CF_HDROP, 0), 0u);
    EXPECT_EQ(formats(), (std::vector<UINT>{CF_TEXT, layer}));
    EXPECT_EQ(CountClipboardFormats(), 2);
    EXPECT_EQ(bytesOf(GetClipboardData(CF_TEXT)), (std::vector<uint8_t>{'x', 0}));
    EXPECT_EQ(GetClipboardData(CF_DIB), 0u);
    EXPECT_TRUE(CloseClipboard());

    EXPECT_TRUE(IsClipboardFormatAvailable(layer)) << "asked without opening";
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
    EXPECT_EQ(GetClipboardData(CF_TEXT), 0u) << "only while open";
    // The two blocks are the second text and the layer data; early was freed by the test and first
    // by its replacement.
    EXPECT_EQ(plat::globalMemoryBlockCount(), blocksBefore + 2);

    ASSERT_TRUE(OpenClipboard(0));
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(CountClipboardFormats(), 0);
    EXPECT_EQ(plat::globalMemoryBlockCount(), blocksBefore) << "emptying frees what it held";
}

TEST(PlatClipboard, ABitmapIsAlsoAPackedBottomUpDib)
{
    CleanClipboard clean;
    // 3 x 2, rows top-down as device bitmaps take them: B, G, R, A.
    const uint32_t pixels[6] = {0x11223344, 0x55667788, 0x99AABBCC, 0x01020304, 0x05060708, 0x090A0B0C};
    // Stored low byte first, 0x11223344 lies in memory as 44 33 22 11, which is blue, green, red,
    // alpha.
    const HBITMAP bitmap = CreateBitmap(3, 2, 1, 32, pixels);
    ASSERT_NE(bitmap, 0u);
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    ASSERT_EQ(SetClipboardData(CF_BITMAP, bitmap), bitmap);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    // Only the bitmap was set; the DIB is offered as a derived format and listed after it.
    EXPECT_EQ(formats(), (std::vector<UINT>{CF_BITMAP, CF_DIB}));
    const HGLOBAL dib = GetClipboardData(CF_DIB);
    ASSERT_NE(dib, 0u);
    // Repeated requests return the same handle. The clipboard owns this block as well and frees it
    // on emptying, as the size check at the end shows.
    EXPECT_EQ(GetClipboardData(CF_DIB), dib) << "made once";
    std::vector<uint8_t> rows(24);
    // Row two starts at pixel 3, and a row is 3 x 4 = 12 bytes. A positive height means bottom-up,
    // so this row goes first.
    std::memcpy(rows.data(), pixels + 3, 12);  // the bottom row first
    std::memcpy(rows.data() + 12, pixels, 12);
    std::vector<uint8_t> want = packedDib(3, 2, 32, rows);
    // 3 x 2 pixels of 4 bytes make 24, which fits in the field's low byte.
    want[20] = 24;  // biSizeImage
    EXPECT_EQ(bytesOf(dib), want);
    EmptyClipboard();
    EXPECT_EQ(GetObjectType(bitmap), 0u) << "the clipboard deleted the bitmap it owned";
    EXPECT_EQ(GlobalSize(dib), 0u);
    CloseClipboard();
}

TEST(PlatClipboard, APackedDibIsAlsoABitmap)
{
    CleanClipboard clean;
    struct Case {
        const char* what;
        std::vector<uint8_t> dib;
    };
    // Both hold the picture (top row first) red, green / blue, white.
    const Case cases[] = {
        {"24 bits, bottom-up", packedDib(2, 2, 24, {255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0})},
        {"32 bits, top-down",
         packedDib(2, -2, 32, {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0})},
    };
    // The picture as 32-bit top-down rows. The fourth byte of each pixel is a placeholder that the
    // comparison skips.
    const uint8_t want[16] = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};
    for (const Case& c : cases) {
        ASSERT_TRUE(OpenClipboard(0));
        EmptyClipboard();
        // The clipboard takes the new block over, so nothing here frees it.
        ASSERT_NE(SetClipboardData(CF_DIB, blockOf(c.dib)), 0u) << c.what;
        EXPECT_EQ(formats(), (std::vector<UINT>{CF_DIB, CF_BITMAP})) << c.what;
        const HBITMAP bitmap = GetClipboardData(CF_BITMAP);
        ASSERT_NE(bitmap, 0u) << c.what;
        // Asks for 32 bits and height -2, so both sources are read back in one layout and compare
        // with the same bytes.
        BITMAPINFOHEADER out{40, 2, -2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        uint8_t got[16] = {};
        const HDC dc = CreateCompatibleDC(0);
        EXPECT_EQ(GetDIBits(dc, bitmap, 0, 2, got, reinterpret_cast<BITMAPINFO*>(&out), DIB_RGB_COLORS), 2);
        DeleteDC(dc);
        for (int i = 0; i < 16; ++i) {
            // Skips every fourth byte, since the 24-bit source carries no alpha to compare.
            if (i % 4 != 3) {
                EXPECT_EQ(got[i], want[i]) << c.what << ", byte " << i;
            }
        }
        CloseClipboard();
    }
    // A block that is no DIB gives no bitmap.
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    // Setting does not look into the block: three bytes are accepted, and only the request for a
    // bitmap made from them fails.
    ASSERT_NE(SetClipboardData(CF_DIB, blockOf({40, 0, 0})), 0u);
    EXPECT_EQ(GetClipboardData(CF_BITMAP), 0u);
    CloseClipboard();
}

// --- the clipboard shared with other programs ---

namespace {

// Another program's side of the shared clipboard, as the test sets it.
class FakeShare : public plat::ClipboardShare {
public:
    // Keeps one entry per call, so the size of published counts publications and an empty list
    // still counts as one.
    void publish(std::vector<plat::ClipboardItem> items) override { published.push_back(std::move(items)); }
    bool foreignFormats(std::vector<UINT>& list, uint64_t& id) override
    {
        ++asked;
        list = offered;
        // Identity 0 stands for data that cannot be told from what comes next, so it has to be
        // fetched anew at each opening.
        id = identity;
        return foreign;
    }
    bool fetch(UINT format, std::vector<uint8_t>& bytes) override
    {
        // Logged before the lookup, so a request that fails is recorded too.
        fetched.push_back(format);
        const auto it = data.find(format);
        if (it == data.end())
            return false;
        bytes = it->second;
        return true;
    }

    std::vector<std::vector<plat::ClipboardItem>> published;
    bool foreign = false;
    std::vector<UINT> offered;
    std::map<UINT, std::vector<uint8_t>> data;
    std::vector<UINT> fetched;
    int asked = 0;
    uint64_t identity = 0;
};

// Installs a fake share for one test. The member clean is built before the constructor body runs,
// so leftovers are emptied before the share is installed and are not published to it. Tests
// declare the FakeShare first, which makes it outlive this object.
struct SharedClipboard {
    explicit SharedClipboard(FakeShare& share) { plat::setClipboardShare(&share); }
    ~SharedClipboard()
    {
        // The share goes first; otherwise the emptying that follows would still reach it.
        plat::setClipboardShare(nullptr);
        CleanClipboard::clear();
    }
    CleanClipboard clean;
};

// Includes the terminating NUL, as clipboard text carries it.
std::vector<uint8_t> textBytes(const char* text)
{
    return std::vector<uint8_t>(text, text + std::strlen(text) + 1);
}

}  // namespace

TEST(PlatClipboardShare, WhatTheProcessSetsGoesOutWhenItClosesTheClipboard)
{
    FakeShare share;
    SharedClipboard shared(share);
    const UINT layer = RegisterClipboardFormatA("Glimmerhaus Layer 1.0");
    char name[64] = {};
    EXPECT_EQ(GetClipboardFormatNameA(layer, name, int(sizeof name)), 21);
    EXPECT_STREQ(name, "Glimmerhaus Layer 1.0") << "the name as first given";
    // A buffer of 5 takes 4 characters and the NUL, and the result counts only the characters.
    EXPECT_EQ(GetClipboardFormatNameA(layer, name, 5), 4);
    EXPECT_STREQ(name, "Glim");
    // Predefined formats have no registered name, so the answer is 0.
    EXPECT_EQ(GetClipboardFormatNameA(CF_TEXT, name, int(sizeof name)), 0);
    // Looks a name up without registering it; an unknown one gives 0 and uses up no id.
    EXPECT_EQ(plat::findClipboardFormat("GLIMMERHAUS layer 1.0"), layer);
    EXPECT_EQ(plat::findClipboardFormat("never registered"), 0u);

    const uint32_t pixels[2] = {0x80112233, 0x00445566};
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    SetClipboardData(CF_TEXT, blockOf(textBytes("Grüße")));
    SetClipboardData(layer, blockOf({1, 2, 3}));
    SetClipboardData(CF_BITMAP, CreateBitmap(2, 1, 1, 32, pixels));
    EXPECT_TRUE(share.published.empty()) << "nothing goes out while the clipboard is open";
    ASSERT_TRUE(CloseClipboard());
    ASSERT_EQ(share.published.size(), 1u);
    const std::vector<plat::ClipboardItem>& items = share.published[0];
    ASSERT_EQ(items.size(), 3u);
    // Items keep the order in which they were set.
    EXPECT_EQ(items[0].format, CF_TEXT);
    EXPECT_EQ(items[0].bytes, textBytes("Grüße"));
    EXPECT_EQ(items[1].format, layer);
    EXPECT_EQ(items[1].bytes, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(items[2].format, CF_DIB) << "the bitmap goes out as its packed DIB";
    // Each pixel is written low byte first: 0x80112233 becomes 33 22 11 80, with its alpha kept.
    std::vector<uint8_t> want = packedDib(2, 1, 32, {0x33, 0x22, 0x11, 0x80, 0x66, 0x55, 0x44, 0x00});
    // 2 x 1 pixels of 4 bytes.
    want[20] = 8;  // biSizeImage
    EXPECT_EQ(items[2].bytes, want);

    // Opened and closed without a change: nothing new; emptied: an empty list.
    ASSERT_TRUE(OpenClipboard(0));
    CloseClipboard();
    EXPECT_EQ(share.published.size(), 1u);
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    CloseClipboard();
    ASSERT_EQ(share.published.size(), 2u);
    // The empty list is published rather than left out, so the share learns that the old data is
    // gone.
    EXPECT_TRUE(share.published[1].empty());
}

TEST(PlatClipboardShare, AnotherProgramsDataIsFetchedWhenFirstAskedFor)
{
    FakeShare share;
    SharedClipboard shared(share);
    // This close is publication number one, the count checked again after the other program's data
    // has been read.
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    SetClipboardData(CF_TEXT, blockOf(textBytes("ours")));
    CloseClipboard();

    // While the process owns the shared clipboard, its own data stays.
    ASSERT_TRUE(OpenClipboard(0));
    EXPECT_EQ(formats(), (std::vector<UINT>{CF_TEXT}));
    EXPECT_EQ(bytesOf(GetClipboardData(CF_TEXT)), textBytes("ours"));
    CloseClipboard();
    EXPECT_TRUE(share.fetched.empty());

    // Another program took it: its formats replace ours, fetched on request.
    share.foreign = true;
    // The foreign order is kept, and the bitmap derived from the DIB is appended at the end.
    share.offered = {CF_DIB, CF_TEXT};
    share.data[CF_DIB] = packedDib(2, -1, 32, {0, 0, 255, 255, 255, 0, 0, 255});
    share.data[CF_TEXT] = textBytes("theirs");
    ASSERT_TRUE(OpenClipboard(0));
    EXPECT_EQ(formats(), (std::vector<UINT>{CF_DIB, CF_TEXT, CF_BITMAP})) << "a bitmap made from their DIB";
    EXPECT_TRUE(share.fetched.empty()) << "nothing fetched until asked for";
    // Making the bitmap fetches CF_DIB; the later request for CF_DIB uses the same bytes, so it
    // appears only once in fetched.
    const HBITMAP bitmap = GetClipboardData(CF_BITMAP);
    ASSERT_NE(bitmap, 0u);
    BITMAP info{};
    ASSERT_NE(GetObjectA(bitmap, int(sizeof info), &info), 0);
    EXPECT_EQ(info.bmWidth, 2);
    // Only the size matters here, so either sign of the height is accepted.
    EXPECT_EQ(std::abs(info.bmHeight), 1);
    EXPECT_EQ(bytesOf(GetClipboardData(CF_DIB)), share.data[CF_DIB]);
    EXPECT_EQ(bytesOf(GetClipboardData(CF_TEXT)), textBytes("theirs"));
    EXPECT_EQ(share.fetched, (std::vector<UINT>{CF_DIB, CF_TEXT})) << "each fetched once";
    CloseClipboard();
    EXPECT_EQ(share.published.size(), 1u) << "reading their data publishes nothing";

    // Data that tells itself from the next is fetched once over openings;
    // without that, anew at each one.
    share.fetched.clear();
    // Both openings see identity 7 and share one fetch. The change to 8 causes the second and
    // identity 0 the third, which gives the three entries expected below.
    share.identity = 7;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(OpenClipboard(0));
        EXPECT_EQ(bytesOf(GetClipboardData(CF_TEXT)), textBytes("theirs"));
        CloseClipboard();
    }
    share.identity = 8;
    share.data[CF_TEXT] = textBytes("newer");
    ASSERT_TRUE(OpenClipboard(0));
    EXPECT_EQ(bytesOf(GetClipboardData(CF_TEXT)), textBytes("newer"));
    CloseClipboard();
    share.identity = 0;
    ASSERT_TRUE(OpenClipboard(0));
    // The result is ignored; only the fetch it causes counts.
    GetClipboardData(CF_TEXT);
    CloseClipboard();
    EXPECT_EQ(share.fetched, (std::vector<UINT>{CF_TEXT, CF_TEXT, CF_TEXT}));

    // Data the other program cannot give, or nobody's at all.
    share.data.erase(CF_TEXT);
    // With identity still 0 the text is asked for again instead of served from the earlier fetch,
    // and the failed fetch shows as handle 0.
    ASSERT_TRUE(OpenClipboard(0));
    EXPECT_EQ(GetClipboardData(CF_TEXT), 0u);
    CloseClipboard();
    share.offered.clear();
    ASSERT_TRUE(OpenClipboard(0));
    // Another program still holds the clipboard but offers nothing, so the list is empty and the
    // process's old text does not come back.
    EXPECT_EQ(CountClipboardFormats(), 0);
    // Setting ours makes it the process's again.
    EmptyClipboard();
    SetClipboardData(CF_TEXT, blockOf(textBytes("new")));
    CloseClipboard();
    // The fake still reports foreign data, yet emptying and setting are enough for the close to
    // publish a second list.
    ASSERT_EQ(share.published.size(), 2u);
    EXPECT_EQ(share.published[1][0].bytes, textBytes("new"));
}
