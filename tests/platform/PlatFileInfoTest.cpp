#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "../support/ScratchDir.h"
#include "PlatFileInfo.h"

namespace fs = std::filesystem;

namespace {

size_t entries(const ghtest::ScratchDir& dir)
{
    return size_t(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()));
}

}  // namespace

TEST(PlatFileInfo, MakeAbsolutePathIsLexical)
{
    std::string cwd = fs::current_path().string();
    struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"/a/b/../c", "/a/c"},
        {"/a/./b//c", "/a/b/c"},
        {"/a/b/", "/a/b/"},
        {"/../x", "/x"},  // nothing above the root
        {"/", "/"},
        {"/a/..", "/"},
        {"/no/such/folder/file", "/no/such/folder/file"},
        {"x/y", (cwd == "/" ? "" : cwd) + "/x/y"},
    };
    for (const auto& c : cases) {
        std::string out;
        ASSERT_TRUE(plat::makeAbsolutePath(c.in, out)) << c.in;
        EXPECT_EQ(out, c.out) << c.in;
    }
    std::string out;
    EXPECT_FALSE(plat::makeAbsolutePath("", out));
}

TEST(PlatFileInfo, FileStatusAndCalendarTime)
{
    ghtest::ScratchDir dir;
    plat::FileStatus status;
    EXPECT_FALSE(plat::fileStatus(dir / "missing", status));
    ASSERT_TRUE(plat::fileStatus(dir.path(), status));
    EXPECT_TRUE(status.isDirectory);
    EXPECT_FALSE(status.isRegular);

    std::string file = dir.write("a.txt", "hello");
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    plat::FileHandle handle = plat::openFile(file, plat::FileCreation::OpenExisting, plat::FileAccess::Read);
    ASSERT_NE(handle, plat::kInvalidFile);
    ASSERT_TRUE(plat::fileStatus(handle, status));
    EXPECT_TRUE(status.isRegular);
    EXPECT_EQ(status.size, 5);
    EXPECT_EQ(status.mode, uint32_t(S_IFREG | 0640));
    plat::closeFile(handle);

    plat::CalendarTime t;
    // 2000-03-01 12:34:56.789 UTC was a Wednesday.
    ASSERT_TRUE(plat::calendarTime(951914096, 789000000, false, t));
    EXPECT_EQ(t.year, 2000);
    EXPECT_EQ(t.month, 3);
    EXPECT_EQ(t.day, 1);
    EXPECT_EQ(t.dayOfWeek, 3);
    EXPECT_EQ(t.hour, 12);
    EXPECT_EQ(t.minute, 34);
    EXPECT_EQ(t.second, 56);
    EXPECT_EQ(t.milliseconds, 789);
}

TEST(PlatFileInfo, TempFileBesideTakesTheTargetsPermissionsAndReplacesIt)
{
    ghtest::ScratchDir dir;
    std::string target = dir.write("target", "old");
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    std::string temp;
    ASSERT_TRUE(plat::createTempFileBeside(target, temp));
    EXPECT_EQ(fs::path(temp).parent_path(), fs::path(dir.path()));
    struct stat st;
    ASSERT_EQ(stat(temp.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_size, 0);
    ASSERT_TRUE(plat::copyFileContent(target, temp));
    EXPECT_EQ(ghtest::readWhole(temp), "old");
    EXPECT_EQ(entries(dir), 2u);
    ASSERT_TRUE(plat::renameFile(temp, target));
    EXPECT_EQ(entries(dir), 1u);

    std::string second;
    ASSERT_TRUE(plat::createTempFileBeside(dir / "new-target", second));
    EXPECT_NE(second, temp);
    EXPECT_FALSE(plat::copyFileContent(dir / "missing", second));
    EXPECT_TRUE(plat::deleteFile(second));
    EXPECT_FALSE(plat::createTempFileBeside(dir / "missing-folder/x", second));
    EXPECT_EQ(entries(dir), 1u);
}
