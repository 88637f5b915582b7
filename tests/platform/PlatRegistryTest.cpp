/*
 * Runs the registry functions against their storage, INI files in plat::windowsDir(), with
 * registry-user.ini behind HKEY_CURRENT_USER and registry-classes.ini behind HKEY_CLASSES_ROOT.
 * The fixture points XDG_DATA_HOME into a scratch folder before a test touches a key, so the tests
 * share no state. The helpers set and get values through the API with the sizes it expects, while
 * hiveText reads the file behind its back. Between them the tests cover sharing between processes,
 * matching without case, exact bytes, refusals and hand-edited files.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "../support/ScratchDir.h"
#include "PlatDir.h"
#include "PlatRegistry.h"

namespace {

// env is built from dir, so dir must stay declared before it; the members go in reverse order, the
// variable before the folder.
class PlatRegistry : public ::testing::Test {
protected:
    ghtest::ScratchDir dir;
    ghtest::ScopedEnv env{"XDG_DATA_HOME", dir / "data"};

    // The raw bytes of a hive file. A file that does not exist gives an empty string too, so an
    // empty result means that nothing was stored in that hive.
    std::string hiveText(const char* name) const
    {
        std::ifstream in(plat::windowsDir() + "/" + name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

// The size counts the terminating zero, as is usual for REG_SZ, so "2" is passed as two bytes.
LSTATUS setString(HKEY key, const char* name, const std::string& value)
{
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1));
}

// The size must be the 4 bytes of a DWORD; the refusal test below passes 2 and gets an error.
LSTATUS setDword(HKEY key, const char* name, DWORD value)
{
    return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
}

// The string value, or "<missing>".
std::string getString(HKEY key, const char* name)
{
    // Any failed query ends as "<missing>", also a value that needs more than these 300 bytes, so
    // test strings must stay shorter.
    char buffer[300] = {};
    DWORD size = sizeof buffer;
    DWORD type = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
        return "<missing>";
    // The size reported must include the terminating zero, and the zero must be there. It is cut
    // off again in the return below.
    if (type != REG_SZ || size == 0 || buffer[size - 1] != 0)
        return "<bad>";
    return std::string(buffer, size - 1);
}

// Two forked children and the parent take turns on the same hive, so what one process writes has
// to reach the others through the file. The children inherit XDG_DATA_HOME from the fixture and so
// use the same scratch folder.
TEST_F(PlatRegistry, ValuesSurviveASecondProcessAndMatchWithoutCase)
{
    // The child writes, then the parent (a different process) reads.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A failed EXPECT in the child would not reach the parent's test result, so the child
        // folds its results into one bool and reports it as exit code.
        HKEY key = 0;
        bool ok = RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\desktop", 0, nullptr, 0, KEY_WRITE, nullptr,
                                  &key, nullptr) == ERROR_SUCCESS &&
                  setString(key, "WallpaperStyle", "2") == ERROR_SUCCESS &&
                  setString(key, "TileWallpaper", "0") == ERROR_SUCCESS &&
                  setDword(key, "Count", 0x2A) == ERROR_SUCCESS && RegCloseKey(key) == ERROR_SUCCESS;
        // _exit skips destructors and exit handlers, so the child does not tear down the fixture
        // that the parent still uses.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    struct Case {
        const char* path;
        const char* name;
        const char* value;
    };
    // Besides the case, the path may differ in its backslashes: one at the end, one at the start
    // or a doubled one is ignored.
    const Case cases[] = {
        {"Control Panel\\desktop", "WallpaperStyle", "2"},
        {"CONTROL PANEL\\Desktop", "wallpaperstyle", "2"},
        {"control panel\\DESKTOP\\", "TILEWALLPAPER", "0"},
        {"\\Control Panel\\\\desktop", "TileWallpaper", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        HKEY key = 0;
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, c.path, 0, KEY_READ, &key), ERROR_SUCCESS);
        EXPECT_EQ(getString(key, c.name), c.value);
        DWORD type = 0;
        DWORD value = 0;
        DWORD size = sizeof value;
        // Asked for as "count" although stored as "Count". type and size are outputs as well and
        // must come back as REG_DWORD and 4.
        ASSERT_EQ(RegQueryValueExA(key, "count", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(type, REG_DWORD);
        EXPECT_EQ(size, 4u);
        EXPECT_EQ(value, 0x2Au);
        EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    }
    // The parent key was made on the way; the other hive has none of it.
    HKEY key = 0;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "control panel", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Control Panel\\desktop", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    // key still held the handle closed above, so zero here shows that a failed open clears its
    // output.
    EXPECT_EQ(key, 0u);

    // A change by the parent is seen by the next child at once.
    HKEY desk = 0;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\desktop", 0, KEY_WRITE, &desk), ERROR_SUCCESS);
    // Another spelling of an existing name must change that value and not add a second one. The
    // child below asks with the first spelling and has to get "0".
    ASSERT_EQ(setString(desk, "wallpaperSTYLE", "0"), ERROR_SUCCESS);
    RegCloseKey(desk);
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        HKEY k = 0;
        bool ok = RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_READ, &k) == ERROR_SUCCESS &&
                  getString(k, "WallpaperStyle") == "0";
        _exit(ok ? 0 : 1);
    }
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The strings are those an INI file could damage: outer blanks, quotes, the empty string, ';',
// '=', brackets and bytes above 0x7F. They must come back byte for byte, with %SystemRoot% not
// expanded. A null name and an empty name both mean the default value of the key.
TEST_F(PlatRegistry, StringsKeepTheirBytesAndTheDefaultValueHasNoName)
{
    HKEY key = 0;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{0a1b}\\InprocServer32", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    const char* texts[] = {"%SystemRoot%\\System32\\ctl.ocx", "  blanks at both ends  ", "\"quoted\"", "",
                           "semi;colon=equals [bracket]", "Umlaut \xe4\xf6\xfc"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        ASSERT_EQ(setString(key, nullptr, text), ERROR_SUCCESS);
        EXPECT_EQ(getString(key, ""), text);
        EXPECT_EQ(getString(key, nullptr), text);
    }
    RegCloseKey(key);
    // The same key in other case is opened, not made anew, as the disposition shows. The file
    // keeps the spelling of the first creation, which the search for the section line below relies
    // on.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "clsid\\{0A1B}\\inprocserver32", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(key);
    EXPECT_NE(hiveText("registry-classes.ini").find("[CLSID\\{0a1b}\\InprocServer32]"), std::string::npos);
    EXPECT_EQ(hiveText("registry-user.ini"), "");
}

TEST_F(PlatRegistry, SizesMissingValuesAndRefusals)
{
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Test", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(setString(key, "Name", "abcdef"), ERROR_SUCCESS);

    // The size alone, then a buffer one byte short, then one that fits.
    DWORD type = 0;
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 7u);
    char small[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
    // "abcdef" needs 7 bytes with its zero. With 6 the call reports the size needed and leaves the
    // buffer untouched rather than filling it in part.
    size = sizeof small;
    EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, &type, reinterpret_cast<BYTE*>(small), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(std::string(small, 6), "xxxxxx");

    // A REG_SZ without its terminator in size is stored all the same.
    ASSERT_EQ(RegSetValueExA(key, "NoZero", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 3), ERROR_SUCCESS);
    EXPECT_EQ(getString(key, "NoZero"), "abc");

    const BYTE two[2] = {1, 2};
    struct Refusal {
        const char* what;
        LSTATUS got;
        LSTATUS want;
    };
    HKEY missing = 0;
    // The calls run here, in this order, while the array is filled; the loop below just compares
    // results. The refused names and values are those that one "name=value" line under a section
    // line could not hold: a line break, '=' in a name, a blank at its end, or ']' in a key.
    const Refusal refusals[] = {
        {"missing value", RegQueryValueExA(key, "Absent", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND},
        {"missing key", RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Absent", 0, KEY_READ, &missing),
         ERROR_FILE_NOT_FOUND},
        {"short dword", RegSetValueExA(key, "D", 0, REG_DWORD, two, 2), ERROR_INVALID_PARAMETER},
        {"binary type", RegSetValueExA(key, "B", 0, 3, two, 2), ERROR_INVALID_PARAMETER},
        {"line break", setString(key, "Line", "one\ntwo"), ERROR_INVALID_PARAMETER},
        {"name with =", setString(key, "a=b", "v"), ERROR_INVALID_PARAMETER},
        {"name with blank end", setString(key, "a ", "v"), ERROR_INVALID_PARAMETER},
        {"section bracket in key", RegCreateKeyExA(HKEY_CURRENT_USER, "a]b", 0, nullptr, 0, KEY_WRITE, nullptr,
                                                   &missing, nullptr),
         ERROR_INVALID_PARAMETER},
        {"unknown handle", setString(0x1234567, "x", "v"), ERROR_INVALID_HANDLE},
        {"delete missing", RegDeleteValueA(key, "Absent"), ERROR_FILE_NOT_FOUND},
    };
    for (const Refusal& r : refusals)
        EXPECT_EQ(r.got, r.want) << r.what;
    // A refused write must leave no part of the value behind.
    EXPECT_EQ(getString(key, "Line"), "<missing>");

    EXPECT_EQ(RegDeleteValueA(key, "NAME"), ERROR_SUCCESS);
    EXPECT_EQ(getString(key, "Name"), "<missing>");
    EXPECT_EQ(getString(key, "NoZero"), "abc");
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // A closed handle is no longer known, so a second close and a write through it are both
    // refused.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(setString(key, "x", "v"), ERROR_INVALID_HANDLE);
}

TEST_F(PlatRegistry, HandWrittenValuesReadAsStrings)
{
    // ofstream makes no folders, so the test relies on the one named by windowsDir() being there
    // by now.
    std::string folder = plat::windowsDir();
    ASSERT_FALSE(folder.empty());
    // The stream is a temporary that closes at the end of this statement, so the text is in the
    // file before the key is opened. Values without quotes read as REG_SZ, but one that starts
    // with dword: and has no number after it fails the query instead of coming back as text.
    std::ofstream(folder + "/registry-user.ini") << "[Control Panel\\desktop]\nTileWallpaper = 1\nBad=dword:xyz\n";
    HKEY key = 0;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(getString(key, "TileWallpaper"), "1");
    EXPECT_EQ(getString(key, "Bad"), "<missing>");
    RegCloseKey(key);
}

}  // namespace
