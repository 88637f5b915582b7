#include <gtest/gtest.h>

#include <string>

#include "PlatClipboard.h"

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
    EXPECT_EQ(RegisterClipboardFormatA(std::string(256, 'n').c_str()), 0u);
    EXPECT_NE(RegisterClipboardFormatA(std::string(255, 'n').c_str()), 0u);
}

TEST(PlatClipboard, FullRegistryGivesNoId)
{
    int made = 0;
    while (RegisterClipboardFormatA(("format " + std::to_string(made)).c_str()) != 0)
        ++made;
    EXPECT_EQ(made, 0x4000) << "ids 0xC000 to 0xFFFF";
    EXPECT_EQ(RegisterClipboardFormatA("format 0"), 0xC000u) << "known names still answer";
}
