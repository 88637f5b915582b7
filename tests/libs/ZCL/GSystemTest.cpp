/*
 * Exercises the system helpers: version names, memory figures, running a program, the wait cursor
 * and screen queries. The cursor, pointer and metrics tests work on state held by the plat layer,
 * which outlives a test, so they put values back before they end.
 */
#include "GSystem.h"

#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "PlatSystem.h"
#include "../../support/ScratchDir.h"

TEST(GSystem, WindowsVersionIsXpAndNamesFollowTheTable)
{
    EXPECT_EQ(getWindowsVersion(), 80);
    const struct {
        int code;
        const char* name;
    } cases[] = {{10, "Win95"},   {20, "Win98"},   {30, "Win98SE"}, {40, "WinME"},         {50, "WinNT351"},
                 {60, "WinNT4"},  {70, "Win2000"}, {80, "WinXP"},   {90, "Win.NetServer"}, {0, "Unknown"},
                 {55, "Unknown"}, {-10, "Unknown"}};
    for (const auto& c : cases)
        EXPECT_EQ(windowsVersionName(c.code), c.name) << c.code;
}

TEST(GSystem, MemoryStatusStaysWithin32Bits)
{
    // The figures are held in 64-bit fields but must not exceed 0xFFFFFFFF, even on a machine with
    // more memory than that.
    MemoryStatus status;
    EXPECT_GT(status.totalPhys, 0u);
    for (uint64_t figure : {status.totalPhys, status.availPhys, status.totalPageFile, status.availPageFile})
        EXPECT_LE(figure, 0xFFFFFFFFu);
    EXPECT_LE(status.availPhys, status.totalPhys);
    EXPECT_LE(status.memoryLoad, 100u);
}

TEST(GSystem, RunProgramWaitsForTheEndAndItsCode)
{
    // The odd starting value shows that a program which can't be started leaves the caller's code
    // untouched.
    int code = 12345;
    EXPECT_FALSE(runProgram("/nonexistent/program", "", true, &code));
    EXPECT_EQ(code, 12345);

    ghtest::ScratchDir folder;
    const std::string marker = folder / "done";
    // The arguments are one string, split by Windows rules: the script is one argument.
    const GString args = ("-c \"sleep 0.2; touch '" + marker + "'; exit 4\"").c_str();
    // The script creates the marker only after its sleep, so finding the file right after the call
    // proves that runProgram waited for the end.
    EXPECT_TRUE(runProgram("/bin/sh", args, true, &code));
    EXPECT_EQ(code, 4);
    EXPECT_EQ(access(marker.c_str(), F_OK), 0);
    EXPECT_TRUE(runProgram("/bin/sh", "-c \"exit 0\"", true, nullptr));
}

TEST(GSystem, WaitCursorsRestoreInReverseOrder)
{
    const uint32_t before = plat::currentCursor();
    {
        GTmpWaitCursor outer;
        EXPECT_EQ(plat::currentCursor(), plat::kCursorWait);
        // Changing the cursor between the two objects shows that the inner one restores what it
        // found, 7, and not a fixed default.
        plat::setCursor(7);
        {
            GTmpWaitCursor inner;
            EXPECT_EQ(plat::currentCursor(), plat::kCursorWait);
        }
        EXPECT_EQ(plat::currentCursor(), 7u);
    }
    EXPECT_EQ(plat::currentCursor(), before);
}

TEST(GSystem, ScreenQueriesFollowTheDisplayMetrics)
{
    const plat::ScreenMetrics saved = plat::screenMetrics();
    plat::ScreenMetrics m;
    m.width = 1024;
    m.height = 768;
    m.workLeft = 0;
    m.workTop = 0;
    m.workRight = 1024;
    m.workBottom = 738;  // a task bar of 30 pixels at the bottom
    plat::setScreenMetrics(m);
    EXPECT_EQ(getScreenSize(), GSize(1024, 768));
    EXPECT_EQ(getWorkAreaSize(), GSize(1024, 738));
    // The checks above are EXPECTs, which carry on after a failure, so this restore is reached
    // even when one of them fails.
    plat::setScreenMetrics(saved);

    plat::setCursorPosition(12, -3);
    EXPECT_EQ(getCursorPos(), GPoint(12, -3));
    plat::setCursorPosition(0, 0);
}
