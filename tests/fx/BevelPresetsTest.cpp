// The bevel presets and their file: files built here byte by byte, the
// record copies, choosing, saving and deleting as the panel's controls do,
// and names at the field's limit.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "../support/ScratchDir.h"
#include "BevelPresets.h"
#include "FxHighlight.h"

namespace {

// Checks the bevel preset list against files whose bytes are put together here, independently of
// the code that reads and writes them. The helpers build an 8-byte header and records of 108
// bytes, and the tests join them into a scratch file, load it, change the list and compare the
// file's bytes with a newly built expectation. Adding and deleting write the file at once, so no
// separate save is called. Other tests copy single records to and from an effect without a file.
void putLE32(std::string& bytes, std::size_t at, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + std::size_t(i)] = char(uint32_t(v) >> (8 * i));
}

std::string header(int32_t count)
{
    std::string h = "BEV1";
    // Makes room for the count after the four magic bytes.
    h.resize(8);
    putLE32(h, 4, count);
    return h;
}

// One record: values base, base + 1, ..., the name field as given (cut or
// padded to 64 bytes), the two flag bytes and the last two bytes.
std::string record(const std::string& name, int base, uint8_t edge = 1, uint8_t user = 1, char tail = 0)
{
    // The ten values take bytes 0 to 39, the name 40 to 103, the flags 104 and 105, and the last
    // two bytes 106 and 107.
    std::string r(108, '\0');
    for (int i = 0; i < 10; ++i)
        putLE32(r, 4 * std::size_t(i), base + i);
    // Replaces as many bytes as it inserts, so the record stays 108 long. A name of 64 bytes
    // leaves no zero in the field.
    r.replace(40, std::min<std::size_t>(name.size(), 64), name.substr(0, 64));
    r[104] = char(edge);
    r[105] = char(user);
    r[106] = r[107] = tail;
    return r;
}

std::string nameOf(const BevelPresets::Record& r)
{
    // Built from the length, so that a zero inside the name would show up in a comparison.
    const GString n = r.name();
    return std::string(n.c_str(), std::size_t(n.length()));
}

// The count is an upper bound, and the file's length decides how many records there really are. A
// record counts once its first 106 bytes are present: a third one cut to 105 bytes is dropped, one
// cut to 106 is kept.
TEST(BevelPresets, ReadingTrustsTheFileNotTheCount)
{
    ghtest::ScratchDir dir;
    const std::string two = record("Eins", 1) + record("Zwei", -40, 0, 0, 'x');
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t records;
    } cases[] = {
        {"count as the file", header(2) + two, 2},
        {"count of 10^9", header(1000000000) + two, 2},
        {"short tail dropped", header(3) + two + record("Drei", 7).substr(0, 105), 2},
        {"last two bytes missing", header(3) + two + record("Drei", 7).substr(0, 106), 3},
        {"count below the file", header(1) + two, 1},
        {"negative count", header(-5) + two, 0},
        {"zero count", header(0) + two, 0},
        {"wrong magic", "BEV2" + header(2).substr(4) + two, 0},
        {"header cut", header(2).substr(0, 6), 0},
        {"empty", "", 0},
    };
    for (const Case& c : cases) {
        const std::string file = dir.write("b.dat", c.bytes);
        BevelPresets list(GFileName(file.c_str()));
        // An entry from before the load, which has to be gone afterwards even where the file gives
        // no records.
        list.presets.emplace_back();
        list.loadPresets();
        ASSERT_EQ(list.presets.size(), c.records) << c.what;
        if (c.records >= 2) {
            EXPECT_EQ(nameOf(list.presets[0]), "Eins");
            // The second record counts up from -40, so its value 9 is -31.
            EXPECT_EQ(list.presets[1].value(0), -40);
            EXPECT_EQ(list.presets[1].value(9), -31);
            EXPECT_FALSE(list.presets[1].edge());
            EXPECT_FALSE(list.presets[1].userdefined());
        }
    }
    BevelPresets missing(GFileName((dir / "none/bevel1.dat").c_str()));
    missing.loadPresets();
    EXPECT_TRUE(missing.presets.empty());
}

TEST(BevelPresets, NamesAtTheLimitOfTheField)
{
    ghtest::ScratchDir dir;
    std::string padded = "kurz";
    // Appended as a single character, since a zero inside a literal would end the string there.
    padded += '\0';
    padded += "Rest";
    const std::string file = dir.write(
        "b.dat", header(3) + record(std::string(64, 'a'), 0) + record(padded, 0) + record(std::string(63, 'c'), 0));
    BevelPresets list(GFileName(file.c_str()));
    list.loadPresets();
    ASSERT_EQ(list.presets.size(), 3u);
    EXPECT_EQ(nameOf(list.presets[0]), std::string(63, 'a'));
    EXPECT_EQ(nameOf(list.presets[1]), "kurz");
    EXPECT_EQ(nameOf(list.presets[2]), std::string(63, 'c'));

    // A saved name of 63 characters fills the field with its zero; a longer
    // one is cut to 63.
    FxHighlight fx;
    ASSERT_TRUE(list.addPreset(GString(std::string(63, 'd').c_str()), fx));
    ASSERT_TRUE(list.addPreset(GString(std::string(80, 'e').c_str()), fx));
    const std::string bytes = ghtest::readWhole(file);
    // Three records from the file and the two added ones: 8 + 540 = 548 bytes.
    ASSERT_EQ(bytes.size(), 8u + 5 * 108);
    // The name fields of the fourth and fifth records, at 8 + 324 + 40 = 372 and 480.
    const std::string d = bytes.substr(8 + 3 * 108 + 40, 64), e = bytes.substr(8 + 4 * 108 + 40, 64);
    EXPECT_EQ(d, std::string(63, 'd') + '\0');
    EXPECT_EQ(e, std::string(63, 'e') + '\0');
}

TEST(BevelPresets, RecordCopiesBothWays)
{
    FxHighlight fx;
    fx.direction = 35950;
    fx.bevelW = 63;
    fx.depth = -7;
    fx.envLight = 151;
    fx.smooth = 101;
    fx.glanz = -10;
    fx.inclination = 90;
    fx.metal = 255;
    fx.color = 0x123456;
    fx.bevelNr = 9;
    fx.edge = false;
    fx.userdefined = false;
    fx.presetName = "Vorlage";
    BevelPresets::Record r;
    // Filled with a value that is not expected anywhere, so a byte that storeRecord leaves
    // unwritten fails the comparison.
    r.bytes.fill(0xEE);
    BevelPresets::storeRecord(fx, r);
    std::string want = record("Vorlage", 0, 0, 0);
    // In the order of the record's fields, which is not the order of the assignments' names alone:
    // colour comes ninth and the bevel number last.
    const int32_t values[10] = {35950, 63, -7, 151, 101, -10, 90, 255, 0x123456, 9};
    for (int i = 0; i < 10; ++i)
        putLE32(want, 4 * std::size_t(i), values[i]);
    EXPECT_EQ(std::string(r.bytes.begin(), r.bytes.end()), want);

    FxHighlight back;
    // An old name that takeRecord has to replace.
    back.presetName = "alt";
    BevelPresets::takeRecord(r, back);
    GParamSet a, b;
    fx.exportParams(a);
    back.exportParams(b);
    EXPECT_TRUE(a.equals(b));
    EXPECT_STREQ(back.presetName.c_str(), "Vorlage");
    // A flag byte other than 0 counts as on.
    r.bytes[104] = 7;
    // Has only the top bit set, so it would be negative as a signed char and must still count as
    // on.
    r.bytes[105] = 0x80;
    BevelPresets::takeRecord(r, back);
    EXPECT_TRUE(back.edge);
    EXPECT_TRUE(back.userdefined);
}

TEST(BevelPresets, ChooseSaveAndDeleteAsThePanel)
{
    ghtest::ScratchDir dir;
    const std::string builtIn = record("Fest", 100, 1, 0, 'z');
    const std::string own = record("Eigen", 200, 0, 1);
    const std::string file = dir.write("b.dat", header(2) + builtIn + own);
    BevelPresets list(GFileName(file.c_str()));
    list.loadPresets();
    ASSERT_EQ(list.presets.size(), 2u);
    // Byte 105 decides: the built-in record has 0 there and stays, the user's own has 1 and may
    // go. Indices outside the list are refused as well.
    EXPECT_FALSE(list.mayDelete(0));
    EXPECT_TRUE(list.mayDelete(1));
    EXPECT_FALSE(list.mayDelete(2));
    EXPECT_FALSE(list.mayDelete(-1));

    // A new record after the defaults may be deleted; a name the list holds
    // makes a second record of it.
    FxHighlight fx;
    ASSERT_TRUE(list.addPreset("Eigen", fx));
    EXPECT_STREQ(list.presetNames().c_str(), "Fest\nEigen\nEigen");
    EXPECT_TRUE(list.mayDelete(2));
    // Value 1 is the bevel width, here the 10 of an untouched effect.
    EXPECT_EQ(list.presets[2].value(1), 10);

    // Choosing the built-in preset takes its values and its flag and clears
    // the preset name; a preset saved then keeps byte 105 at 0.
    EXPECT_FALSE(list.choosePreset(3, fx));
    ASSERT_TRUE(list.choosePreset(0, fx));
    EXPECT_EQ(fx.direction, 100);
    // The last of the ten values, 100 + 9.
    EXPECT_EQ(fx.bevelNr, 109);
    EXPECT_FALSE(fx.userdefined);
    EXPECT_EQ(fx.presetName.length(), 0);
    ASSERT_TRUE(list.addPreset("Kopie", fx));
    EXPECT_FALSE(list.mayDelete(3));
    const std::string copy = record("Kopie", 100, 1, 0);
    // The built-in record came with 'z' in its last two bytes. Saving writes them as 0, so only
    // its first 106 bytes are expected back.
    std::string file4 = header(4) + builtIn.substr(0, 106) + std::string(2, '\0') + own;
    // The third record holds an effect's default values, which are not spelled out here, so its
    // bytes are taken from the file itself.
    file4 += ghtest::readWhole(file).substr(8 + 2 * 108, 108) + copy;
    EXPECT_EQ(ghtest::readWhole(file), file4);

    // Deleting keeps the other records' bytes in their order; an index
    // naming no record changes nothing.
    const std::string before = ghtest::readWhole(file);
    for (int index : {-1, 4}) {
        // Returns true although nothing is deleted: the result tells of the save.
        ASSERT_TRUE(list.deletePreset(index));
        EXPECT_EQ(ghtest::readWhole(file), before) << index;
    }
    ASSERT_TRUE(list.deletePreset(1));
    // Records 0, 2 and 3 of the earlier file, behind a header that now counts three.
    EXPECT_EQ(ghtest::readWhole(file),
              header(3) + before.substr(8, 108) + before.substr(8 + 2 * 108, 2 * 108));
    EXPECT_EQ(ghtest::folderListing(dir.path()), "b.dat");
}

TEST(BevelPresets, AFailedSaveLeavesNothingBehind)
{
    ghtest::ScratchDir dir;
    // The folder fx does not exist in the scratch folder, so the file cannot be written.
    BevelPresets list(GFileName((dir / "fx/bevel1.dat").c_str()));
    list.loadPresets();
    FxHighlight fx;
    EXPECT_FALSE(list.addPreset("Neu", fx));
    EXPECT_EQ(ghtest::folderListing(dir.path()), "");
}

TEST(BevelPresets, DirectionShownByThePanel)
{
    // Directions are in hundredths of a degree and are cut, not rounded: 9099 gives 90. A full
    // turn of 36000 shows as 0.
    const std::pair<int, int> cases[] = {{35950, 359}, {36000, 0}, {0, 0}, {9099, 90}};
    for (const auto& [direction, shown] : cases)
        EXPECT_EQ(FxHighlight::shownDirection(direction), shown) << direction;
}

}  // namespace
