// TRegIniFile over the registry store (suite VclRegistry).

#include <gtest/gtest.h>

#include <cstring>

#include "../../support/ScratchDir.h"
#include "PlatRegistry.h"
#include "VclRegistry.h"

namespace {

class VclRegistry : public ::testing::Test {
protected:
    ghtest::ScratchDir dir;
    ghtest::ScopedEnv env{"XDG_DATA_HOME", dir / "data"};
};

TEST_F(VclRegistry, SectionsAreSubKeysAndValuesTheStoreHolds)
{
    TRegIniFile ini("Control Panel");
    ini.WriteString("desktop", "TileWallpaper", "1");
    ini.WriteString("desktop", "WallpaperStyle", "0");
    ini.WriteInteger("Counts", "Starts", -42);
    ini.WriteBool("Counts", "Shown", true);
    ini.WriteBool("Counts", "Hidden", false);

    // The section is a sub-key holding REG_SZ values, as the desktop reads them.
    HKEY key = 0;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\desktop", 0, KEY_READ, &key), ERROR_SUCCESS);
    char text[8] = {};
    DWORD size = sizeof text;
    DWORD type = 0;
    ASSERT_EQ(RegQueryValueExA(key, "TileWallpaper", nullptr, &type, reinterpret_cast<BYTE*>(text), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_STREQ(text, "1");
    RegCloseKey(key);

    // Read back through a second object, idents and sections in other case.
    TRegIniFile again("control panel");
    EXPECT_EQ(again.ReadString("DESKTOP", "tilewallpaper", "x").std(), "1");
    EXPECT_EQ(again.ReadString("desktop", "WallpaperStyle", "x").std(), "0");
    EXPECT_EQ(again.ReadInteger("counts", "starts", 7), -42);
    EXPECT_TRUE(again.ReadBool("Counts", "Shown", false));
    EXPECT_FALSE(again.ReadBool("Counts", "Hidden", true));
    // Overwriting keeps one value.
    again.WriteInteger("Counts", "Starts", 3);
    EXPECT_EQ(ini.ReadInteger("Counts", "Starts", 0), 3);
}

TEST_F(VclRegistry, DefaultsForWhatIsMissingOrOfAnotherKind)
{
    TRegIniFile ini("Software\\Test");
    ini.WriteString("S", "Text", "zwölf");
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Test\\S", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD number = 0xFFFFFFFE;
    ASSERT_EQ(RegSetValueExA(key, "Dword", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4), ERROR_SUCCESS);
    RegCloseKey(key);
    struct Case {
        const char* section;
        const char* ident;
        int want;
    };
    const Case ints[] = {
        {"S", "Text", 99},       // no number
        {"S", "Dword", -2},      // a REG_DWORD reads as its signed value
        {"S", "Absent", 99},     // no such ident
        {"Absent", "Text", 99},  // no such section
    };
    for (const Case& c : ints)
        EXPECT_EQ(ini.ReadInteger(c.section, c.ident, 99), c.want) << c.section << "/" << c.ident;
    EXPECT_EQ(ini.ReadString("S", "Dword", "def").std(), "def");
    EXPECT_EQ(ini.ReadString("S", "Text", "def").std(), "zwölf");
    EXPECT_TRUE(ini.ReadBool("S", "Absent", true));
    EXPECT_TRUE(ini.ReadBool("S", "Dword", false));

    // A text the store cannot hold is refused aloud and stores nothing.
    EXPECT_THROW(ini.WriteString("S", "Lines", "a\nb"), ERegIniFileError);
    EXPECT_EQ(ini.ReadString("S", "Lines", "none").std(), "none");
}

}  // namespace
