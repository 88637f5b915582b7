/*
 * Exercises the plat file layer against real files: path resolution, file status and calendar
 * time, temporary files beside a target, whole-file replacement through links, staged saves and
 * the write error of the thread. The tests that touch the disk start from a fresh ScratchDir, set
 * exact modes with chmod, call plat and then look at the outcome with stat, std::filesystem or
 * readWhole. Counting the folder's entries before and after a step shows whether a temporary file
 * has a name or was left behind. Failures are checked by their errno value as well as by the false
 * result.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "../support/ScratchDir.h"
#include "PlatFileInfo.h"

namespace fs = std::filesystem;

namespace {

// Counts the direct entries of the folder without descending. Dot files count too, so a leftover
// hidden temporary file raises the number, while "." and ".." are skipped by the iterator.
size_t entries(const ghtest::ScratchDir& dir)
{
    return size_t(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()));
}

}  // namespace

// The paths in the table need not exist, so the result has to come from the text alone. A trailing
// slash survives, and ".." at the root is dropped.
TEST(PlatFileInfo, MakeAbsolutePathIsLexical)
{
    // Relative input is joined to the working directory. If that is "/", the table uses an empty
    // prefix, so "x/y" expects "/x/y" and not "//x/y".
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
    // The mode is set by chmod because the mode a new file gets depends on the umask, and chmod
    // does not.
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    plat::FileHandle handle = plat::openFile(file, plat::FileCreation::OpenExisting, plat::FileAccess::Read);
    ASSERT_NE(handle, plat::kInvalidFile);
    ASSERT_TRUE(plat::fileStatus(handle, status));
    EXPECT_TRUE(status.isRegular);
    EXPECT_EQ(status.size, 5);
    // The mode carries the file type as well as the permissions, so the comparison needs S_IFREG
    // beside 0640.
    EXPECT_EQ(status.mode, uint32_t(S_IFREG | 0640));
    plat::closeFile(handle);

    plat::CalendarTime t;
    // 2000-03-01 12:34:56.789 UTC was a Wednesday.
    ASSERT_TRUE(plat::calendarTime(951914096, 789000000, false, t));
    // 951868800 is midnight of that day; the remaining 45296 s are 12 * 3600 + 34 * 60 + 56.
    // Months count from 1, weekdays from Sunday as 0, and 789000000 ns become 789 ms.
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
    // The temporary file must be in the target's own folder, because a rename cannot cross file
    // systems.
    EXPECT_EQ(fs::path(temp).parent_path(), fs::path(dir.path()));
    struct stat st;
    ASSERT_EQ(stat(temp.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_size, 0);
    ASSERT_TRUE(plat::copyFileContent(target, temp));
    EXPECT_EQ(ghtest::readWhole(temp), "old");
    EXPECT_EQ(entries(dir), 2u);
    ASSERT_TRUE(plat::renameFile(temp, target));
    // The rename used up the temporary name and replaced the old target, so two entries become
    // one.
    EXPECT_EQ(entries(dir), 1u);

    std::string second;
    // The target need not exist yet; there are then no permissions to take over.
    ASSERT_TRUE(plat::createTempFileBeside(dir / "new-target", second));
    EXPECT_NE(second, temp);
    // A failed copy leaves the temporary file to its caller, which has to delete it.
    EXPECT_FALSE(plat::copyFileContent(dir / "missing", second));
    EXPECT_TRUE(plat::deleteFile(second));
    EXPECT_FALSE(plat::createTempFileBeside(dir / "missing-folder/x", second));
    EXPECT_EQ(entries(dir), 1u);
}

// A save follows symbolic links, also dangling and relative ones, so the link
// stays and the file it names gets the content; the permissions of an old
// file are kept, and a failure names its cause and leaves nothing behind.
TEST(PlatFileInfo, ReplaceFileContentFollowsLinksAndKeepsTheCause)
{
    ghtest::ScratchDir dir;
    fs::create_directories(dir / "real");
    // The link text is relative to the folder that holds the link, not to the working directory.
    // The path runs from chain over dangling to real/new.ini, which the save has to create.
    fs::create_symlink("real/new.ini", dir / "dangling");
    fs::create_symlink("dangling", dir / "chain");
    // Starts at -1 so that the 0 checked below can only come from the call.
    int error = -1;
    ASSERT_TRUE(plat::replaceFileContent(dir / "chain", "abc", 3, &error));
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(fs::is_symlink(dir / "chain"));
    EXPECT_TRUE(fs::is_symlink(dir / "dangling"));
    EXPECT_EQ(ghtest::readWhole(dir / "real/new.ini"), "abc");
    EXPECT_EQ(plat::saveTargetOf(dir / "chain"), dir / "real/new.ini");
    EXPECT_EQ(plat::saveTargetOf(dir / "real/new.ini"), dir / "real/new.ini");

    const std::string kept = dir.write("kept", "old");
    // 0604 is unlike the mode a new file gets under a usual umask, so finding it again shows that
    // it was taken from the old file.
    ASSERT_EQ(chmod(kept.c_str(), 0604), 0);
    ASSERT_TRUE(plat::replaceFileContent(kept, "", 0));
    struct stat st;
    ASSERT_EQ(stat(kept.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(st.st_size, 0);

    EXPECT_FALSE(plat::replaceFileContent(dir / "missing/x", "abc", 3, &error));
    EXPECT_EQ(error, ENOENT);
    // A path ending in a slash names the folder itself. The test asks for some cause here, not for
    // a particular one.
    EXPECT_FALSE(plat::replaceFileContent(dir.path() + "/", "abc", 3, &error));
    EXPECT_NE(error, 0);
    // A loop of links is followed no further than 40 links.
    fs::create_symlink("loop-b", dir / "loop-a");
    fs::create_symlink("loop-a", dir / "loop-b");
    EXPECT_FALSE(plat::replaceFileContent(dir / "loop-a", "abc", 3, &error));
    EXPECT_EQ(error, ELOOP);
    EXPECT_TRUE(fs::is_symlink(dir / "loop-a"));
    // rfind with start position 0 can match only at the beginning, so this counts names that start
    // with the prefix. It covers all saves above, the failed ones too.
    std::size_t count = 0;
    for (const auto& e : fs::directory_iterator(dir.path()))
        count += e.path().filename().string().rfind(".gh-tmp-", 0) == 0;
    EXPECT_EQ(count, 0u) << "no temporary file is left";
}

// The new content stays unnamed until the commit: while it is written, and
// after an abandoned save, the folder holds only the old file; the commit
// puts the whole content in its place with the old file's permissions.
TEST(PlatFileInfo, SafeSaveNamesItsFileOnlyWhenComplete)
{
    ghtest::ScratchDir dir;
    const std::string target = dir.write("photo.png", "old");
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    {
        plat::SafeSave save(target);
        ASSERT_TRUE(save.begun());
        EXPECT_TRUE(save.unnamed()) << "the scratch folder's file system has unnamed files";
        // The file behind writePath already exists once the save has begun, hence OpenExisting.
        // The writer closes its handle before the commit.
        plat::FileHandle file = plat::openFile(save.writePath(), plat::FileCreation::OpenExisting,
                                               plat::FileAccess::Write);
        ASSERT_NE(file, plat::kInvalidFile);
        ASSERT_EQ(plat::writeFile(file, "new content", 11), 11);
        ASSERT_TRUE(plat::closeFile(file));
        EXPECT_EQ(entries(dir), 1u);
        EXPECT_EQ(ghtest::readWhole(target), "old");
        ASSERT_TRUE(save.commit());
        EXPECT_EQ(save.error(), 0);
    }
    EXPECT_EQ(ghtest::readWhole(target), "new content");
    EXPECT_EQ(entries(dir), 1u);
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // Abandoned (a failed write): nothing new anywhere.
    {
        // The scope ends without commit, so the destructor alone has to drop the half-written
        // content.
        plat::SafeSave save(target);
        ASSERT_TRUE(save.begun());
        plat::FileHandle file = plat::openFile(save.writePath(), plat::FileCreation::OpenExisting,
                                               plat::FileAccess::Write);
        ASSERT_NE(file, plat::kInvalidFile);
        plat::writeFile(file, "half", 4);
        plat::closeFile(file);
    }
    EXPECT_EQ(ghtest::readWhole(target), "new content");
    EXPECT_EQ(entries(dir), 1u);

    // A missing folder and a folder as the target say why.
    plat::SafeSave missing(dir / "missing/x.png");
    EXPECT_FALSE(missing.begun());
    EXPECT_EQ(missing.error(), ENOENT);
    // Commit on a save that never began fails instead of touching the target.
    EXPECT_FALSE(missing.commit());
    int error = 0;
    fs::create_directories(dir / "folder.png");
    EXPECT_FALSE(plat::saveTargetWritable(dir / "folder.png", &error));
    EXPECT_EQ(error, EISDIR);
}

// A file nobody may write is not replaced, also for a user the system lets
// write anything; a path where nothing is yet may be saved.
TEST(PlatFileInfo, SaveTargetWritableRefusesReadOnlyFiles)
{
    ghtest::ScratchDir dir;
    const std::string target = dir.write("ro.jpg", "old");
    ASSERT_EQ(chmod(target.c_str(), 0444), 0);
    int error = 0;
    EXPECT_FALSE(plat::saveTargetWritable(target, &error));
    EXPECT_EQ(error, EACCES);
    ASSERT_EQ(chmod(target.c_str(), 0644), 0);
    EXPECT_TRUE(plat::saveTargetWritable(target, &error));
    // Success writes 0 over the EACCES of the call before.
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(plat::saveTargetWritable(dir / "new.jpg", &error));
}

// The first failed write of the thread keeps its errno until cleared.
TEST(PlatFileInfo, LastWriteErrorKeepsTheFirstFailure)
{
    ghtest::ScratchDir dir;
    // The error outlives the call that caused it, so one left on this thread by earlier code has
    // to go first.
    plat::clearWriteError();
    plat::FileHandle file = plat::openFile(dir / "f", plat::FileCreation::CreateNew, plat::FileAccess::Write);
    ASSERT_NE(file, plat::kInvalidFile);
    {
        // Two bytes may pass: "abcd" moves 2 and already records ENOSPC, the next write moves
        // nothing and answers -1.
        plat::ScopedWriteFailure full(2);
        EXPECT_EQ(plat::writeFile(file, "abcd", 4), 2);
        EXPECT_EQ(plat::lastWriteError(), ENOSPC);
        EXPECT_EQ(plat::writeFile(file, "ef", 2), -1);
    }
    // The record stays after the simulated failure has ended; clearWriteError resets it.
    EXPECT_EQ(plat::lastWriteError(), ENOSPC);
    plat::closeFile(file);
    plat::clearWriteError();
    EXPECT_EQ(plat::lastWriteError(), 0);
}
