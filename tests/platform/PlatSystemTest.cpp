/*
 * Asks the platform layer for memory figures, the executable's path, screen metrics, the cursor
 * and the folder a program may write to, and checks how the answers relate to one another and to
 * the environment. Screen metrics, cursor shape and executable path outlast the calls that set
 * them, so the tests share them. The tests that change the metrics or the cursor therefore set the
 * earlier value again, or the default checks would depend on test order.
 */
#include "PlatSystem.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../support/ScratchDir.h"

TEST(PlatSystem, MemoryFiguresAreConsistent)
{
    plat::MemoryFigures f;
    ASSERT_TRUE(plat::memoryFigures(f));
    EXPECT_GT(f.totalPhysical, 0u);
    EXPECT_LE(f.availablePhysical, f.totalPhysical);
    EXPECT_LE(f.loadPercent, 100u);
    EXPECT_GE(f.totalPageFile, f.totalPhysical);
    EXPECT_LE(f.availablePageFile, f.totalPageFile);
}

TEST(PlatSystem, ExecutablePathIsThisTestProgram)
{
    const std::string path = plat::executablePath();
    // Stops here on an empty path: rfind would find no slash and substr would throw.
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path[0], '/');
    // Ties the test to a binary called platform_tests; renaming the build target fails it.
    EXPECT_EQ(path.substr(path.rfind('/')), "/platform_tests");
    EXPECT_EQ(access(path.c_str(), X_OK), 0);
    EXPECT_EQ(plat::executableFolder() + "/platform_tests", path);
}

TEST(PlatSystem, DisplayHasHeadlessDefaultsThatABackendReplaces)
{
    const plat::ScreenMetrics before = plat::screenMetrics();
    EXPECT_EQ(before.width, 1280);
    EXPECT_EQ(before.height, 1024);
    EXPECT_EQ(before.workRight - before.workLeft, 1280);
    // The desktop's task strip takes the bottom rows.
    EXPECT_EQ(before.workBottom - before.workTop, 1024 - 30);

    plat::ScreenMetrics taskBar;
    taskBar.width = 1024;
    taskBar.height = 768;
    taskBar.workRight = 1024;
    taskBar.workBottom = 738;
    plat::setScreenMetrics(taskBar);
    EXPECT_EQ(plat::screenMetrics().workBottom, 738);
    plat::setScreenMetrics(before);

    // Starts at -1 so that the zeros prove both outputs were written.
    int32_t x = -1, y = -1;
    plat::cursorPosition(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST(PlatSystem, SetCursorAnswersThePreviousShape)
{
    EXPECT_EQ(plat::currentCursor(), plat::kCursorArrow);
    EXPECT_EQ(plat::setCursor(plat::kCursorWait), plat::kCursorArrow);
    EXPECT_EQ(plat::setCursor(plat::kCursorArrow), plat::kCursorWait);
}

TEST(PlatSystem, AnInstalledProgramWritesToTheUsersFolder)
{
    ghtest::ScratchDir dir;
    const std::string program = dir.path() + "/lib/glimmerhaus/glimmerhaus";
    std::filesystem::create_directories(dir.path() + "/lib/glimmerhaus");
    plat::setExecutablePathForRun(program);
    ghtest::ScopedEnv config("XDG_CONFIG_HOME", dir.path() + "/config");
    ghtest::ScopedEnv home("HOME", dir.path() + "/home");
    EXPECT_EQ(plat::writableProgramFolder(), dir.path() + "/lib/glimmerhaus") << "not installed: its own folder";

    // The marker beside the executable switches the answer to the user's configuration folder. It
    // stays for the blocks below, which all run as installed.
    dir.write(std::string("lib/glimmerhaus/") + plat::kInstalledMarker, "installed\n");
    EXPECT_EQ(plat::writableProgramFolder(), dir.path() + "/config/glimmerhaus");
    struct stat st {};
    // Nothing in the test made this folder, so finding it shows that the query itself creates it.
    ASSERT_EQ(::stat((dir.path() + "/config/glimmerhaus").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "made private to the user";
    {
        // A relative XDG_CONFIG_HOME counts as unset.
        ghtest::ScopedEnv relative("XDG_CONFIG_HOME", "config");
        EXPECT_EQ(plat::writableProgramFolder(), dir.path() + "/home/.config/glimmerhaus");
    }
    {
        ghtest::ScopedEnv noConfig("XDG_CONFIG_HOME", "");
        ghtest::ScopedEnv noHome("HOME", "");
        EXPECT_EQ(plat::writableProgramFolder(), "") << "nowhere to write: no folder beside the program either";
    }
    // A plain file stands where the configuration folder's parent should be, so no folder can be
    // made below it and the answer is empty.
    dir.write("blocked", "a file where the folder should go");
    {
        ghtest::ScopedEnv blocked("XDG_CONFIG_HOME", dir.path() + "/blocked");
        EXPECT_EQ(plat::writableProgramFolder(), "");
    }
    plat::setExecutablePathForRun("");
}
