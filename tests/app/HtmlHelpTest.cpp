// The help viewer found through a registry store of the test's own, with the
// stand-in control logging the commands it gets.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "HtmlHelp.h"
#include "PlatHtmlHelp.h"
#include "PlatRegistry.h"
#include "ScratchDir.h"

namespace {

namespace fs = std::filesystem;

// The match takes in the separator, and the root passed in brings its own. So "/a/%SystemRoot%/b"
// becomes "/a/" + "/win/" + "b", with the doubled slash kept.
TEST(HtmlHelp, SystemRootIsMatchedInAnyCaseAndTheRestKeepsItsCase)
{
    const struct {
        const char* registered;
        const char* expected;
    } cases[] = {
        {"%SystemRoot%/Help/HhCtrl.ocx", "/win/Help/HhCtrl.ocx"},
        {"%SYSTEMROOT%/hhctrl.ocx", "/win/hhctrl.ocx"},
        {"%systemroot%/System32/hhctrl.ocx", "/win/System32/hhctrl.ocx"},
        // Without the separator it is no folder of the system root.
        {"%SystemRoot%hhctrl.ocx", "%SystemRoot%hhctrl.ocx"},
        {"/a/%SystemRoot%/b/%systemRoot%/c", "/a//win/b//win/c"},
        {"%SystemRoo", "%SystemRoo"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(GHtmlHelp::expandSystemRoot(c.registered, "/win/").c_str()), c.expected)
            << c.registered;
}

// Gives each test a registry store, a Windows folder and a system folder below one scratch folder.
// The members depend on their order: m_dir comes first because the paths and environment values
// are built from it, and it is destroyed last, after the environment has been put back.
class HtmlHelpStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(m_windows);
        fs::create_directories(m_system);
    }

    // The class id's key with a string default value (none: the key alone,
    // or with number a number as its default value).
    void registerControl(const std::optional<std::string>& path, bool number = false)
    {
        HKEY key = 0;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, plat::kHtmlHelpServerKey, 0, nullptr, 0, KEY_WRITE, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        if (path) {
            // The stored size includes the terminator, hence the + 1.
            ASSERT_EQ(RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path->c_str()),
                                     DWORD(path->size() + 1)),
                      ERROR_SUCCESS);
        }
        const BYTE four[4] = {1, 2, 3, 4};
        if (number) {
            // A default value of the wrong type, to show that a number is not taken for a path.
            ASSERT_EQ(RegSetValueExA(key, nullptr, 0, REG_DWORD, four, 4), ERROR_SUCCESS);
        }
        RegCloseKey(key);
    }

    std::string log() const { return ghtest::readWhole(m_log); }

    ghtest::ScratchDir m_dir;
    ghtest::ScopedEnv m_xdg{"XDG_DATA_HOME", m_dir.path()};
    std::string m_log = m_dir / "help.log";
    ghtest::ScopedEnv m_logEnv{"GLIMMERHAUS_HTMLHELP_LOG", m_log};
    ghtest::ScopedEnv m_mode{"GLIMMERHAUS_HTMLHELP", "succeed"};
    fs::path m_windows = fs::path(m_dir.path()) / "glimmerhaus" / "windows";
    fs::path m_system = fs::path(m_dir.path()) / "glimmerhaus" / "system";
};

// The stand-in's copy in the Windows folder under a name of `length`
// characters, padded with "./".
std::string paddedPath(const fs::path& windows, std::size_t length)
{
    const std::string folder = (windows / "Help").string() + "/";
    const std::string name = "HhCtrl.ocx";
    std::string padding;
    // Adds "./" while two more characters fit; a single one left over becomes an extra slash. From
    // 100 characters to 259 that is 79 pairs, giving 258, and one slash. The path still names the
    // same file, since both kinds of padding drop out when it is resolved. A length below the
    // unpadded path's is not reached, so the callers assert the size.
    while (folder.size() + padding.size() + name.size() + 2 <= length)
        padding += "./";
    std::string path = folder + padding + name;
    if (path.size() < length)
        path.insert(folder.size(), std::string(length - path.size(), '/'));
    return path;
}

TEST_F(HtmlHelpStore, FindsTheControlOrGoesWithoutIt)
{
    fs::create_directories(m_windows / "Help");
    fs::copy_file(GH_HTMLHELP_STANDIN, m_windows / "Help" / "HhCtrl.ocx");
    // The value is read into 260 bytes with its terminator.
    const std::string longest = paddedPath(m_windows, 259);
    const std::string tooLong = paddedPath(m_windows, 260);
    ASSERT_EQ(longest.size(), 259u);
    ASSERT_EQ(tooLong.size(), 260u);
    ASSERT_TRUE(fs::exists(tooLong));
    // The system folder's copy serves as a fallback only when the key exists. Without a key the
    // control is unavailable even with a copy there, while a key with a missing, unreadable,
    // overlong or dead path falls back to it. A library that loads but lacks the entry is refused
    // as well.
    const struct {
        const char* what;
        bool key;
        std::optional<std::string> value;
        bool inSystemFolder;
        bool available;
        bool number = false;
    } cases[] = {
        {"no key", false, std::nullopt, true, false},
        {"the full path", true, GH_HTMLHELP_STANDIN, false, true},
        {"the system root in mixed case", true, "%SystemRoot%/Help/HhCtrl.ocx", false, true},
        {"a name in another case than the file's", true, "%SystemRoot%/help/hhctrl.ocx", false, false},
        {"a missing file, the system folder's", true, "/nonexistent/hhctrl.ocx", true, true},
        {"a missing file and none in the system folder", true, "/nonexistent/hhctrl.ocx", false, false},
        {"a key without its value", true, std::nullopt, true, true},
        {"the longest path the value holds", true, longest, false, true},
        {"a path too long for the value", true, tooLong, true, true},
        {"a path too long, none in the system folder", true, tooLong, false, false},
        {"a value that is no text", true, std::nullopt, true, true, true},
        {"a relative path", true, "hhctrl.ocx", false, false},
        {"a library without the entry", true, GH_MAPI32, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts without the registry file, the fallback copy and the log of the one
        // before. A value left in the store would otherwise turn "a key without its value" into a
        // key with one.
        fs::remove(m_dir / "glimmerhaus/windows/registry-classes.ini");
        fs::remove(m_system / "hhctrl.ocx");
        fs::remove(m_log);
        if (c.key)
            registerControl(c.value, c.number);
        if (c.inSystemFolder)
            fs::copy_file(GH_HTMLHELP_STANDIN, m_system / "hhctrl.ocx");
        {
            // The viewer lives in its own block, so it is gone before the log is read and before
            // the next case removes the files.
            GHtmlHelp help;
            help.setHelpFile("qv.chm");
            EXPECT_EQ(help.isAvailable(), c.available);
            EXPECT_EQ(help.showTopic(0x1234, ""), c.available);
        }
        EXPECT_EQ(log().empty(), !c.available) << log();
    }
}

TEST_F(HtmlHelpStore, SendsItsCommandsWithTheCookie)
{
    registerControl(std::string(GH_HTMLHELP_STANDIN));
    {
        GHtmlHelp help;
        ASSERT_TRUE(help.isAvailable());
        // Asking for availability already loads and initialises the control. The full log below
        // has a single init line, so the later calls reuse it.
        EXPECT_EQ(log(), "init\n");
        help.setHelpFile("/opt/glimmerhaus/qv.chm");
        EXPECT_TRUE(help.showTopic(0x10001, ""));
        EXPECT_NE(help.lastWindow(), 0u);
        EXPECT_TRUE(help.showTopic(0x10001, "8949.htm"));
        // No owner: the desktop window owns the help window.
        EXPECT_TRUE(help.showTopic(0, "a b.htm"));
    }
    // Read after the block, because closeall and uninit come from the viewer's destructor. An
    // empty topic sends the help file alone; a named one is added after "::/", spaces and all.
    EXPECT_EQ(log(),
              "init\n"
              "display owner=0x10001 target=/opt/glimmerhaus/qv.chm\n"
              "display owner=0x10001 target=/opt/glimmerhaus/qv.chm::/8949.htm\n"
              "display owner=0x0000 target=/opt/glimmerhaus/qv.chm::/a b.htm\n"
              "closeall\n"
              "uninit cookie=4660\n");
}

TEST_F(HtmlHelpStore, AViewerShowingNothingAnswersFalse)
{
    registerControl(std::string(GH_HTMLHELP_STANDIN));
    // Overrides the fixture's "succeed" for this test and must be set before the control is used.
    // Being available then says nothing about whether a window opens: showTopic answers false and
    // the last window is 0.
    ghtest::ScopedEnv failing("GLIMMERHAUS_HTMLHELP", "fail");
    GHtmlHelp help;
    help.setHelpFile("qv.chm");
    EXPECT_TRUE(help.isAvailable());
    EXPECT_FALSE(help.showTopic(0x10001, "8949.htm"));
    EXPECT_EQ(help.lastWindow(), 0u);
}

}  // namespace
