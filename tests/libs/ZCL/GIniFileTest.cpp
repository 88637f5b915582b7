/*
 * Runs the INI class against real files in a scratch folder and compares what comes back, or the
 * file's whole text, with fixed expectations. The fixture builds its one GIniFile from a path at
 * which no file exists yet; tests then create or replace that file behind the object, so a later
 * read has to see the new content. The cases settle how numbers are parsed, which text forms are
 * written, where long values and key lists are cut, and how much of a hand-edited file survives a
 * write.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "../../support/ScratchDir.h"
#include "GIniFile.h"

namespace {

class GIniFileTest : public testing::Test {
protected:
    // The order of these members matters: path is built from dir, and ini from path, so each must
    // be declared after the one it uses.
    ghtest::ScratchDir dir;
    std::string path = dir / "Glimmerhaus.ini";
    GIniFile ini{path.c_str()};
};

// One stored text goes through the three readers, so a row shows where they differ: "0.75" is 0 as
// an int and false as a bool, but 0.75 as a double. The bool follows the integer reading, which is
// also why "true" reads as false.
struct NumberCase {
    const char* stored;  // null: the key is missing
    int asInt;
    bool asBool;
    double asDouble;
};

// Defaults below: 42, true, 1.25.
const NumberCase kNumbers[] = {
    {"12abc", 12, true, 12.0},
    {"abc", 0, false, 0.0},
    {"", 0, false, 0.0},
    {"  -7", -7, true, -7.0},
    {"+3", 3, true, 3.0},
    {"1", 1, true, 1.0},
    {"7", 7, true, 7.0},
    {"2", 2, true, 2.0},
    {"0", 0, false, 0.0},
    {"true", 0, false, 0.0},
    {"0.75", 0, false, 0.75},
    {"\"5\"", 5, true, 5.0},
    {"99999999999", INT_MAX, true, 99999999999.0},
    {"-99999999999", INT_MIN, true, -99999999999.0},
    {nullptr, 42, true, 1.25},
};

TEST_F(GIniFileTest, NumbersReadAsAtolAndStrtodAndOnlyAMissingKeyGivesTheDefault)
{
    for (const NumberCase& c : kNumbers) {
        // An empty value and a missing key are different cases: "v=" reads as 0, false and 0.0,
        // while a section holding just other=1 hands back 42, true and 1.25. These defaults differ
        // from the results of a failed parse, so the two can't be confused.
        if (c.stored)
            dir.write("Glimmerhaus.ini", std::string("[N]\nv=") + c.stored + "\n");
        else
            dir.write("Glimmerhaus.ini", "[N]\nother=1\n");
        // A null char pointer must not be streamed into the failure message, so the missing-key
        // row needs a text of its own.
        const char* label = c.stored ? c.stored : "(missing)";
        EXPECT_EQ(ini.readInt("N", "v", 42), c.asInt) << label;
        EXPECT_EQ(ini.readBool("N", "v", true), c.asBool) << label;
        EXPECT_EQ(ini.readDouble("N", "v", 1.25), c.asDouble) << label;
    }
}

TEST_F(GIniFileTest, ValuesAreWrittenInTheirTextForms)
{
    EXPECT_TRUE(ini.writeInt("S", "i", -12));
    EXPECT_TRUE(ini.writeBool("S", "t", true));
    EXPECT_TRUE(ini.writeBool("S", "f", false));
    EXPECT_TRUE(ini.writeDouble("S", "d", 0.5));
    EXPECT_TRUE(ini.writeDouble("S", "e", 1.0 / 3.0));
    EXPECT_TRUE(ini.writeString("S", "s", "Bilder/Urlaub 2024"));
    EXPECT_EQ(ghtest::readWhole(path), "[S]\ni=-12\nt=1\nf=0\nd=0.500000\ne=0.333333\ns=Bilder/Urlaub 2024\n");
    // 1.0 / 3.0 went into the file as 0.333333, so the read gives that shorter number and not the
    // original third.
    EXPECT_EQ(ini.readDouble("S", "e", 0), 0.333333);
    EXPECT_EQ(ini.readString("S", "s", "x"), "Bilder/Urlaub 2024");
}

TEST_F(GIniFileTest, DoubleDefaultPassesThroughSixDecimals)
{
    EXPECT_EQ(ini.readDouble("S", "missing", 1.25), 1.25);
    // As text with six decimals 1e-7 becomes 0.000000 and 2.0000004 becomes 2.000000, so small
    // digits of a default are lost even though nothing is stored.
    EXPECT_EQ(ini.readDouble("S", "missing", 1e-7), 0.0);
    EXPECT_EQ(ini.readDouble("S", "missing", 2.0000004), 2.0);
}

TEST_F(GIniFileTest, StringsAreCutTo4093Characters)
{
    std::string stored(5000, 'a');
    // The single b sits at index 4092, the last place that survives. Finding it there after the
    // read shows that the tail was dropped and the front kept.
    stored[4092] = 'b';
    EXPECT_TRUE(ini.writeString("S", "long", stored.c_str()));
    GString read = ini.readString("S", "long", "");
    EXPECT_EQ(read.length(), 4093);
    EXPECT_EQ(read.at(4092), 'b');
    // The default is cut to the same length as a stored value.
    EXPECT_EQ(ini.readString("S", "missing", GString(stored.c_str())).length(), 4093);
    EXPECT_EQ(ini.readString("Missing", "long", "dflt"), "dflt");
}

TEST_F(GIniFileTest, LineBreakInAValueIsRefusedAndInjectsNothing)
{
    ASSERT_TRUE(ini.writeString("Recent", "File1", "a.jpg"));
    const std::string before = ghtest::readWhole(path);
    // Written as it stands, this value would open a real [Install] section with a Date key.
    EXPECT_FALSE(ini.writeString("Recent", "File2", "evil\n[Install]\nDate=0"));
    // File1 already exists here, so the refusal must also leave its old value a.jpg in place.
    EXPECT_FALSE(ini.writeString("Recent", "File1", "evil\r\nFile3=x"));
    EXPECT_EQ(ghtest::readWhole(path), before);
    GStringVector keys;
    ini.getKeys("Recent", keys);
    EXPECT_EQ(keys, GStringVector({"File1"}));
    EXPECT_EQ(ini.readString("Install", "Date", "none"), "none");
}

TEST_F(GIniFileTest, HandWrittenFileKeepsCommentsCaseAndQuotesThroughWrites)
{
    dir.write("Glimmerhaus.ini",
              "; Glimmerhaus settings, edited by hand\n"
              "[Window]\n"
              "  Left = 10   ; not a comment: part of the value\n"
              "TITLE=\"Mein Bild\"\n"
              "\n"
              "# also kept\n"
              "[recent]\n"
              "file1='C:/a b.jpg'\n");
    EXPECT_EQ(ini.readString("WINDOW", "title", ""), "Mein Bild");
    EXPECT_EQ(ini.readString("Recent", "File1", ""), "C:/a b.jpg");
    // The stored value is the whole rest of the line, "10   ; not a comment...", and number
    // parsing stops at the first character that is no digit.
    EXPECT_EQ(ini.readInt("window", "left", 0), 10);

    // A new key goes after the last line of its section that is not blank;
    // "#" starts no comment in these files, so that line counts.
    EXPECT_TRUE(ini.writeInt("window", "LEFT", 20));
    EXPECT_TRUE(ini.writeInt("Window", "Top", 5));
    EXPECT_TRUE(ini.writeString("Recent", "File2", "b.png"));
    EXPECT_TRUE(ini.writeBool("Gamma", "On", true));
    EXPECT_TRUE(ini.deleteKey("RECENT", "FILE1"));
    // Deleting a key that isn't there counts as success.
    EXPECT_TRUE(ini.deleteKey("Recent", "missing"));
    // Replacing Left keeps its indent and the spelling found in the file, but the text behind the
    // semicolon goes with the old value. [Gamma], a new section, is set off by a blank line.
    EXPECT_EQ(ghtest::readWhole(path),
              "; Glimmerhaus settings, edited by hand\n"
              "[Window]\n"
              "  Left = 20\n"
              "TITLE=\"Mein Bild\"\n"
              "\n"
              "# also kept\n"
              "Top=5\n"
              "[recent]\n"
              "File2=b.png\n"
              "\n"
              "[Gamma]\n"
              "On=1\n");
}

TEST_F(GIniFileTest, GetKeysAppendsInFileOrder)
{
    dir.write("Glimmerhaus.ini", "[Recent]\nFile1=a\nFile2=b\n[Other]\nx=1\n");
    // The entry already in the list shows that getKeys appends and does not clear first.
    GStringVector keys{"before"};
    ini.getKeys("recent", keys);
    EXPECT_EQ(keys, GStringVector({"before", "File1", "File2"}));
    ini.getKeys("Missing", keys);
    EXPECT_EQ(keys.count(), 3);
    GIniFile((dir / "none.ini").c_str()).getKeys("Recent", keys);
    EXPECT_EQ(keys.count(), 3);
}

TEST_F(GIniFileTest, KeyListIsCutAtTheBufferSize)
{
    // 2000 names of 8 characters take 9 bytes each with their terminators:
    // 1820 fit whole (16380 bytes), the next is cut to the 2 characters that
    // leave room for its terminator and the list's.
    std::string text = "[Many]\n";
    for (int i = 0; i < 2000; ++i)
        text += GString().format("Key%05d=1\n", i).c_str();
    dir.write("Glimmerhaus.ini", text);
    GStringVector keys;
    ini.getKeys("Many", keys);
    ASSERT_EQ(keys.count(), 1821);
    // Numbering starts at 0, so Key01819 is the 1820th name and the last whole one. Then 16380 + 2
    // + 1 + 1 bytes make 16384.
    EXPECT_EQ(keys[1819], "Key01819");
    EXPECT_EQ(keys[1820], "Ke");
}

TEST_F(GIniFileTest, AppendKeysSplitsAZeroSeparatedList)
{
    GStringVector keys;
    // Single zeros separate a and bc; the empty entry made by the double zero ends the list, so
    // the text behind it is not reached.
    GIniFile::appendKeys("a\0bc\0\0ignored\0", keys);
    EXPECT_EQ(keys, GStringVector({"a", "bc"}));
    GIniFile::appendKeys("", keys);
    EXPECT_EQ(keys.count(), 2);
}

TEST_F(GIniFileTest, DeleteKeyOfAMissingKeyLeavesTheFileAlone)
{
    EXPECT_TRUE(ini.deleteKey("S", "k"));
    // The delete must not create the file either.
    EXPECT_EQ(ghtest::folderListing(dir.path()), "");
    dir.write("Glimmerhaus.ini", "[S]\nk=1\n");
    EXPECT_TRUE(ini.deleteKey("S", "other"));
    EXPECT_EQ(ghtest::readWhole(path), "[S]\nk=1\n");
}

}  // namespace
