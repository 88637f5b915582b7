#include "PlatSystem.h"

#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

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
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path[0], '/');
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
