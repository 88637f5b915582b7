/*
 * Pins down the rules of plat's file handles: which opens create or fail, who may hold a file at
 * the same time, what can be deleted, and how reads, writes, seeks and simulated write failures
 * count their bytes. The table tests run one case after the other and give the case in the failure
 * message. Setup that plat itself would refuse or does not offer, such as links or removing an
 * open file's name, goes straight to the system calls. The handles are plain values that the tests
 * close themselves, and a file still open refuses deletion by path.
 */
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "../support/ScratchDir.h"
#include "PlatFile.h"

using plat::FileAccess;
using plat::FileCreation;
using plat::FileError;

TEST(PlatFile, CreationRules)
{
    // One way of opening, whether the file is there beforehand, and the error expected; None
    // stands for a successful open.
    struct Case {
        FileCreation creation;
        bool exists;
        FileError want;
    };
    const Case cases[] = {
        {FileCreation::OpenExisting, true, FileError::None},
        {FileCreation::OpenExisting, false, FileError::NotFound},
        {FileCreation::CreateNew, true, FileError::Exists},
        {FileCreation::CreateNew, false, FileError::None},
        {FileCreation::OpenOrCreate, true, FileError::None},
        {FileCreation::OpenOrCreate, false, FileError::None},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so a file created by one case cannot be found by the next.
        ghtest::ScratchDir dir;
        const std::string path = dir / "f";
        if (c.exists)
            dir.write("f", "old");
        // Starts as Other so that the None of a successful open must have been written by the
        // call.
        FileError error = FileError::Other;
        plat::FileHandle f = plat::openFile(path, c.creation, FileAccess::ReadWrite, &error);
        EXPECT_EQ(error, c.want) << int(c.creation) << " exists " << c.exists;
        EXPECT_EQ(f != plat::kInvalidFile, c.want == FileError::None);
        if (f != plat::kInvalidFile) {
            // The existing file holds "old", 3 bytes, and keeps them even under OpenOrCreate; a
            // created file is empty.
            EXPECT_EQ(plat::fileSize(f), c.exists ? 3 : 0) << "opening never truncates";
            EXPECT_TRUE(plat::closeFile(f));
        }
    }
}

TEST(PlatFile, FoldersAndMissingFoldersDoNotOpen)
{
    ghtest::ScratchDir dir;
    FileError error = FileError::None;
    EXPECT_EQ(plat::openFile(dir.path(), FileCreation::OpenExisting, FileAccess::Read, &error), plat::kInvalidFile);
    EXPECT_EQ(error, FileError::Denied);
    // OpenOrCreate makes a missing file but not the folders above it, so this is NotFound.
    EXPECT_EQ(plat::openFile(dir / "no/f", FileCreation::OpenOrCreate, FileAccess::Write, &error), plat::kInvalidFile);
    EXPECT_EQ(error, FileError::NotFound);
}

// Both handles are opened by this one process, so the lock has to belong to the open file and not
// to the process; a lock kept per process would let the second open through.
TEST(PlatFile, ReadersShareAWriterHoldsAlone)
{
    ghtest::ScratchDir dir;
    const std::string path = dir.write("f", "data");
    struct Case {
        FileAccess first;
        FileAccess second;
        // Whether the second open succeeds while the first handle is still held. Only two plain
        // Reads share; a writer or ReadAlone excludes the other whichever comes first.
        bool shared;
    };
    const Case cases[] = {
        {FileAccess::Read, FileAccess::Read, true},
        {FileAccess::Read, FileAccess::Write, false},
        {FileAccess::Write, FileAccess::Read, false},
        {FileAccess::ReadWrite, FileAccess::ReadWrite, false},
        {FileAccess::Read, FileAccess::ReadAlone, false},
        {FileAccess::ReadAlone, FileAccess::Read, false},
        {FileAccess::ReadAlone, FileAccess::ReadAlone, false},
    };
    for (const Case& c : cases) {
        plat::FileHandle a = plat::openFile(path, FileCreation::OpenExisting, c.first);
        ASSERT_NE(a, plat::kInvalidFile);
        FileError error = FileError::None;
        plat::FileHandle b = plat::openFile(path, FileCreation::OpenExisting, c.second, &error);
        EXPECT_EQ(b != plat::kInvalidFile, c.shared) << int(c.first) << "/" << int(c.second);
        EXPECT_EQ(error, c.shared ? FileError::None : FileError::InUse);
        EXPECT_FALSE(plat::deleteFile(path)) << "an open file is not deleted";
        if (b != plat::kInvalidFile)
            plat::closeFile(b);
        // Both handles are closed before the next round, otherwise its first open would meet the
        // lock of this one.
        plat::closeFile(a);
    }
    // The same call that failed in the loop works now, so the open handles were the reason for the
    // refusal.
    EXPECT_TRUE(plat::deleteFile(path));
    EXPECT_EQ(plat::pathKind(path), plat::PathKind::None);
}

TEST(PlatFile, DeleteTakesFilesAndLinksButNoFolders)
{
    ghtest::ScratchDir dir;
    const std::string target = dir.write("target", "keep");
    ASSERT_EQ(::symlink(target.c_str(), (dir / "link").c_str()), 0);
    ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0700), 0);

    // A link to a file counts as a File, yet deleting it removes the link and leaves the target's
    // content alone.
    EXPECT_EQ(plat::pathKind(dir / "link"), plat::PathKind::File);
    EXPECT_EQ(plat::pathKind(dir / "sub"), plat::PathKind::Directory);
    EXPECT_TRUE(plat::deleteFile(dir / "link"));
    EXPECT_EQ(ghtest::readWhole(target), "keep");
    EXPECT_FALSE(plat::deleteFile(dir / "sub"));
    EXPECT_EQ(plat::pathKind(dir / "sub"), plat::PathKind::Directory);
    EXPECT_FALSE(plat::deleteFile(dir / "missing"));
    EXPECT_FALSE(plat::deleteFile(""));
}

TEST(PlatFile, CreateDirectoryTellsATakenNameFromOtherFailures)
{
    ghtest::ScratchDir dir;
    dir.write("file", "f");
    // The link's target does not exist, but the name is taken all the same.
    ASSERT_EQ(::symlink("nowhere", (dir / "dangling").c_str()), 0);
    struct Case {
        std::string name;
        bool made;
        FileError want;
    };
    // The cases share one folder and run in this order: the first "new" makes the folder that the
    // second one runs into.
    const Case cases[] = {
        {"new", true, FileError::None},
        {"new", false, FileError::Exists},  // the one just made
        {"file", false, FileError::Exists},
        {"dangling", false, FileError::Exists},
        {"missing/new", false, FileError::NotFound},
    };
    for (const Case& c : cases) {
        FileError error = FileError::Other;
        EXPECT_EQ(plat::createDirectory(dir / c.name, &error), c.made) << c.name;
        EXPECT_EQ(error, c.want) << c.name;
    }
    EXPECT_EQ(plat::pathKind(dir / "new"), plat::PathKind::Directory);
    EXPECT_EQ(ghtest::readWhole(dir / "file"), "f");
    EXPECT_FALSE(plat::createDirectory(""));
}

TEST(PlatFile, PrivateFilesRefuseEveryTakenName)
{
    ghtest::ScratchDir dir;
    // Stands for a file that a link planted under the wanted name points to; it must not be opened
    // or emptied.
    const std::string outside = dir.write("outside", "precious");
    dir.write("taken", "old");
    ASSERT_EQ(::symlink(outside.c_str(), (dir / "to-file").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "nowhere").c_str(), (dir / "dangling").c_str()), 0);
    for (const char* name : {"taken", "to-file", "dangling"}) {
        FileError error = FileError::None;
        EXPECT_EQ(plat::createPrivateFile(dir / name, &error), plat::kInvalidFile) << name;
        EXPECT_EQ(error, FileError::Exists) << name;
    }
    EXPECT_EQ(ghtest::readWhole(outside), "precious");
    // Creating through the dangling link would have made this file.
    EXPECT_EQ(plat::pathKind(dir / "nowhere"), plat::PathKind::None);

    plat::FileHandle f = plat::createPrivateFile(dir / "fresh");
    ASSERT_NE(f, plat::kInvalidFile);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "fresh").c_str(), &st), 0);
    // The owner's read and write bits and nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(plat::deleteFile(dir / "fresh")) << "held while open";
    // The handle holds the file alone, so not even a reader gets in.
    EXPECT_EQ(plat::openFile(dir / "fresh", FileCreation::OpenExisting, FileAccess::Read), plat::kInvalidFile);
    // Unlike deleteFile, this works while the file is held, because the caller shows the handle
    // that holds it. The handle stays open and still has to be closed.
    EXPECT_TRUE(plat::deleteOpenFile(f, dir / "fresh"));
    EXPECT_EQ(plat::pathKind(dir / "fresh"), plat::PathKind::None);
    plat::closeFile(f);
}

TEST(PlatFile, DeleteOpenFileSparesANameThatMovedOn)
{
    ghtest::ScratchDir dir;
    const std::string path = dir / "f";
    plat::FileHandle f = plat::createPrivateFile(path);
    ASSERT_NE(f, plat::kInvalidFile);
    // Someone removed our name and another file took it.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    dir.write("f", "theirs");
    // The path is right but names another file now. Comparing names is not enough: the file behind
    // the handle has to be the one behind the path, or the stranger's file would be lost.
    EXPECT_FALSE(plat::deleteOpenFile(f, path));
    EXPECT_EQ(ghtest::readWhole(path), "theirs");
    plat::closeFile(f);
}

TEST(PlatFile, HandleInputAndOutput)
{
    ghtest::ScratchDir dir;
    plat::FileHandle f = plat::openFile(dir / "f", FileCreation::CreateNew, FileAccess::ReadWrite);
    ASSERT_NE(f, plat::kInvalidFile);
    EXPECT_EQ(plat::writeFile(f, "abcdef", 6), 6);
    // Six bytes less two is position 4, so the read of 8 below finds only the 2 bytes "ef".
    EXPECT_EQ(plat::seekFile(f, -2, plat::SeekOrigin::End), 4);
    char buf[8] = {};
    EXPECT_EQ(plat::readFile(f, buf, 8), 2);
    EXPECT_EQ(std::string(buf, 2), "ef");
    // The read left the position at 6; 6 - 10 lies before the start and is refused.
    EXPECT_EQ(plat::seekFile(f, -10, plat::SeekOrigin::Current), -1);
    EXPECT_EQ(plat::seekFile(f, 100, plat::SeekOrigin::Begin), 100) << "beyond the end is allowed";
    EXPECT_TRUE(plat::truncateFile(f, 3));
    EXPECT_EQ(plat::fileSize(f), 3);
    // A seek by 0 from the current place moves nothing and reports the position.
    EXPECT_EQ(plat::seekFile(f, 0, plat::SeekOrigin::Current), 100) << "truncation leaves the position";
    EXPECT_TRUE(plat::flushFile(f));
    EXPECT_TRUE(plat::closeFile(f));

    plat::FileHandle r = plat::openFile(dir / "f", FileCreation::OpenExisting, FileAccess::Read);
    EXPECT_EQ(plat::writeFile(r, "x", 1), -1) << "a read-only handle refuses writes";
    plat::closeFile(r);
    EXPECT_TRUE(plat::renameFile(dir / "f", dir / "g"));
    EXPECT_EQ(ghtest::readWhole(dir / "g"), "abc");
    // The name "f" went away with the first rename, so there is no source any more.
    EXPECT_FALSE(plat::renameFile(dir / "f", dir / "h"));
}

TEST(PlatFile, WriteBudgetLetsItsBytesPassThenFails)
{
    ghtest::ScratchDir dir;
    plat::FileHandle f = plat::openFile(dir / "f", FileCreation::CreateNew, FileAccess::ReadWrite);
    ASSERT_NE(f, plat::kInvalidFile);
    {
        // Five bytes may pass in all: "abc" uses 3, "defg" gets the remaining 2, and "h" finds
        // none left.
        plat::ScopedWriteFailure budget(5);
        EXPECT_EQ(plat::writeFile(f, "abc", 3), 3);
        EXPECT_EQ(plat::writeFile(f, "defg", 4), 2) << "the crossing write moves its allowed part";
        EXPECT_EQ(plat::writeFile(f, "h", 1), -1);
        EXPECT_EQ(plat::writeFile(f, "", 0), 0) << "nothing to write is no failure";
    }
    EXPECT_EQ(plat::writeFile(f, "XY", 2), 2) << "failure ends with the scope";
    plat::closeFile(f);
    // The file holds the 5 bytes let through and then "XY"; the refused writes left no gap.
    EXPECT_EQ(ghtest::readWhole(dir / "f"), "abcdeXY");
}

TEST(PlatFile, CurrentDirectory)
{
    ghtest::ScratchDir dir;
    // The working directory belongs to the whole process, so it is kept here and put back at the
    // end for the tests that follow.
    const std::string before = plat::currentDir();
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(plat::setCurrentDir(dir.path()));
    // The system reports the directory with links resolved, and the scratch path may lead through
    // one, so the canonical form is compared.
    EXPECT_EQ(plat::currentDir(), std::filesystem::canonical(dir.path()).string());
    EXPECT_FALSE(plat::setCurrentDir(dir / "missing"));
    EXPECT_FALSE(plat::setCurrentDir(""));
    ASSERT_TRUE(plat::setCurrentDir("/"));
    EXPECT_EQ(plat::currentDir(), "/");
    EXPECT_TRUE(plat::setCurrentDir(before));
}
