#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "PlatFileInfo.h"

namespace fs = std::filesystem;

namespace {

class PlatFileInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "gh-plat-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        m_root = pattern;
    }
    void TearDown() override { fs::remove_all(m_root); }
    std::string path(const char* name) const { return m_root + "/" + name; }
    void write(const char* name, const std::string& content) const
    {
        std::ofstream(path(name), std::ios::binary) << content;
    }
    size_t entries() const { return size_t(std::distance(fs::directory_iterator(m_root), fs::directory_iterator())); }

    std::string m_root;
};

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

TEST_F(PlatFileInfoTest, ReadFileReadsRegularFilesOnly)
{
    write("a.txt", "hello");
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    plat::ReadFile file;
    EXPECT_FALSE(file.open(m_root));           // a folder
    EXPECT_FALSE(file.open(path("fifo")));     // refused, not waited on
    EXPECT_FALSE(file.open(path("missing")));
    ASSERT_TRUE(file.open(path("a.txt")));
    char buffer[16];
    EXPECT_EQ(file.read(buffer, 3), 3);
    EXPECT_EQ(file.read(buffer + 3, 16), 2);
    EXPECT_EQ(file.read(buffer, 16), 0);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    plat::FileStatus status;
    ASSERT_TRUE(file.status(status));
    EXPECT_TRUE(status.isRegular);
    EXPECT_EQ(status.size, 5);
    file.close();
    EXPECT_EQ(file.read(buffer, 1), -1);
}

TEST_F(PlatFileInfoTest, FileStatusAndCalendarTime)
{
    plat::FileStatus status;
    EXPECT_FALSE(plat::fileStatus(path("missing"), status));
    ASSERT_TRUE(plat::fileStatus(m_root, status));
    EXPECT_TRUE(status.isDirectory);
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

TEST_F(PlatFileInfoTest, TempFileBesideTakesTheTargetsPermissionsAndReplacesIt)
{
    write("target", "old");
    ASSERT_EQ(chmod(path("target").c_str(), 0640), 0);
    std::string temp;
    ASSERT_TRUE(plat::createTempFileBeside(path("target"), temp));
    EXPECT_EQ(fs::path(temp).parent_path(), fs::path(m_root));
    struct stat st;
    ASSERT_EQ(stat(temp.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_size, 0);
    ASSERT_TRUE(plat::copyFileContent(path("target"), temp));
    std::ofstream(temp, std::ios::app) << "+new";
    EXPECT_EQ(entries(), 2u);
    ASSERT_TRUE(plat::replaceFile(temp, path("target")));
    EXPECT_EQ(entries(), 1u);
    std::ifstream in(path("target"));
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "old+new");

    std::string second;
    ASSERT_TRUE(plat::createTempFileBeside(path("new-target"), second));
    EXPECT_NE(second, temp);
    EXPECT_TRUE(plat::removeFile(second));
    EXPECT_FALSE(plat::removeFile(second));
    EXPECT_FALSE(plat::createTempFileBeside(path("missing-folder/x"), second));
    EXPECT_EQ(entries(), 1u);
}
