/*
 * Checks how the program's clipboard codes turn into system format numbers and into the FORMATETC
 * that offers them. Standard codes need no setup, while cfGHLayer1 has no number until
 * registerClipboardFormat has run. The second test therefore reads the code first, then registers
 * it, replaces the entry and has a registration refused, each step building on the map the last
 * one left.
 */
#include <gtest/gtest.h>

#include "GClipboardFormat.h"
#include "GString.h"
#include "PlatClipboard.h"

TEST(GClipboardFormat, StandardCodesDescribeTheirSystemFormats)
{
    struct Case {
        GClipboardFormat code;
        CLIPFORMAT system;
    } cases[] = {{cfText, 1}, {cfBitmap, 2}, {cfDib, 8}, {static_cast<GClipboardFormat>(-4), 0}};
    for (const Case& c : cases) {
        FORMATETC f = formatEtcFor(c.code);
        EXPECT_EQ(f.cfFormat, c.system) << int(c.code);
        EXPECT_EQ(f.ptd, nullptr);
        EXPECT_EQ(f.dwAspect, 1u);
        EXPECT_EQ(f.lindex, -1);
        EXPECT_EQ(f.tymed, 1u);
    }
}

TEST(GClipboardFormat, RegisteredCodeCarriesTheSystemId)
{
    // Holds only while nothing else in the process has registered cfGHLayer1, because the map
    // outlives a single test.
    EXPECT_EQ(clipboardFormatId(cfGHLayer1), 0u) << "never registered";
    EXPECT_EQ(formatEtcFor(cfGHLayer1).cfFormat, 0);

    ASSERT_TRUE(registerClipboardFormat(cfGHLayer1, "Glimmerhaus Layer 1.0"));
    unsigned int id = clipboardFormatId(cfGHLayer1);
    EXPECT_EQ(id, RegisterClipboardFormatA("Glimmerhaus Layer 1.0"));
    EXPECT_GE(id, 0xC000u);
    // cfFormat is 16 bits wide, and registered ids lie between 0xC000 and 0xFFFF, so the mask
    // loses nothing.
    EXPECT_EQ(formatEtcFor(cfGHLayer1).cfFormat, id & 0xFFFF);
    EXPECT_EQ(clipboardFormatId(static_cast<GClipboardFormat>(0)), 0u);

    // A later registration replaces the entry; a refused one stores nothing.
    ASSERT_TRUE(registerClipboardFormat(cfGHLayer1, "Another layer format"));
    unsigned int replaced = clipboardFormatId(cfGHLayer1);
    EXPECT_NE(replaced, id);
    EXPECT_FALSE(registerClipboardFormat(cfGHLayer1, ""));
    EXPECT_EQ(clipboardFormatId(cfGHLayer1), replaced);
    EXPECT_FALSE(registerClipboardFormat(static_cast<GClipboardFormat>(5), ""));
    EXPECT_FALSE(clipboardFormatMap().contains(static_cast<GClipboardFormat>(5)));
}
