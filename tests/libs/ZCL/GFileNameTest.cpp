/*
 * Checks how GFileName splits and rebuilds paths, then runs the free file and folder functions
 * against a real scratch folder. The path tests are tables of plain string cases, and a failing
 * row is named by its path. The file system tests change things the whole process shares, the
 * environment and the current folder, so each change is tied to an object that lives for one block
 * or one test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "../../support/ScratchDir.h"
#include "GFileName.h"

namespace {

// Built from data and length, not from a C string, so a zero byte inside the text would take part
// in the comparison instead of ending it.
std::string str(const GString& s)
{
    return std::string(s.data(), static_cast<size_t>(s.length()));
}

}  // namespace

TEST(GFileName, PartsOfAPath)
{
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
        const char* nameNoExt;
        const char* ext;
    };
    // Only the last dot counts, so "archive.tar.gz" splits into "archive.tar" and "gz". The
    // extension comes back in lower case ("b.JPG" gives "jpg"), while the full name keeps its
    // case.
    const Case cases[] = {
        {"/a/b.JPG", "/a/", "b.JPG", "b", "jpg"},
        {"/a/archive.tar.gz", "/a/", "archive.tar.gz", "archive.tar", "gz"},
        {"/a/readme", "/a/", "readme", "readme", ""},
        {"pic.jpg", "", "pic.jpg", "pic.jpg", "jpg"},  // no folder: the name comes back whole
        {"/pics/", "/", "pics/", "pics/", ""},         // the final '/' is no separator
        {"/pics", "/", "pics", "pics", ""},
        {"/a/b.", "/a/", "b.", "b.", ""},              // nor is a final dot
        {"/", "", "/", "/", ""},
        {"", "", "", "", ""},
        // A dot in a folder name is no extension dot.
        {"/my.dir/readme", "/my.dir/", "readme", "readme", ""},
        {"my.dir/readme", "my.dir/", "readme", "readme", ""},
    };
    for (const Case& c : cases) {
        const GFileName f(c.path);
        EXPECT_EQ(str(f.getPath()), c.folder) << c.path;
        EXPECT_EQ(str(f.getName(true)), c.name) << c.path;
        EXPECT_EQ(str(f.getName(false)), c.nameNoExt) << c.path;
        EXPECT_EQ(str(f.getExtension()), c.ext) << c.path;
        // The first character of the wanted extension is zero exactly when that extension is
        // empty, so hasExtension needs no column of its own.
        EXPECT_EQ(f.hasExtension(), *c.ext != 0) << c.path;
    }
}

TEST(GFileName, SetExtension)
{
    struct Case {
        const char* path;
        const char* ext;
        const char* want;
    };
    // The new extension goes in as given: "Zip" keeps its capital, although getExtension would
    // answer in lower case. An empty path stays empty and does not become ".ini".
    const Case cases[] = {
        {"/x/prog.exe", "ini", "/x/prog.ini"},
        {"/x/readme", "ini", "/x/readme.ini"},
        {"/x/a.tar.gz", "Zip", "/x/a.tar.Zip"},
        {"prog.exe", "ini", "prog.ini"},
        {"readme", "jpx", "readme.jpx"},
        {"", "ini", ""},
        // The folder's dot stays out of it ("/my.ini" would lose the file).
        {"/my.dir/readme", "ini", "/my.dir/readme.ini"},
        {"/my.dir/pic.JPG", "pam", "/my.dir/pic.pam"},
    };
    for (const Case& c : cases) {
        GFileName f(c.path);
        f.setExtension(c.ext);
        EXPECT_EQ(str(f), c.want) << c.path;
    }
}

TEST(GFileName, SetName)
{
    struct Case {
        const char* path;
        const char* name;
        bool keep;
        const char* want;
    };
    // A kept extension returns in lower case, so "/x/a.JPG" renamed to "b" becomes "/x/b.jpg". A
    // final dot of the new name is dropped ("c." gives "c"), yet ".." stays whole.
    const Case cases[] = {
        {"/x/a.JPG", "b", true, "/x/b.jpg"},
        {"/x/a.JPG", "b", false, "/x/b"},
        {"/x/a", "b", true, "/x/b"},  // no extension: no final dot either
        {"/x/a.jpg", "c.", false, "/x/c"},
        {"a.PNG", "b", true, "b.png"},
        {"/x/a", "..", false, "/x/.."},
        {"/my.dir/a", "b", true, "/my.dir/b"},
    };
    for (const Case& c : cases) {
        GFileName f(c.path);
        f.setName(c.name, c.keep);
        EXPECT_EQ(str(f), c.want) << c.path << " + " << c.name;
    }
}

TEST(GFileName, Separator)
{
    EXPECT_EQ(str(GFileName::separator()), "/");
    EXPECT_EQ(str(GFileName("/x").withSeparator()), "/x/");
    EXPECT_EQ(str(GFileName("/x/").withSeparator()), "/x/");
    // An empty path gets a separator too, which turns it into the root.
    EXPECT_EQ(str(GFileName("").withSeparator()), "/");
    GFileName f("a");
    f.appendSeparator();
    // The second call finds the separator in place and must add nothing, or the result would be
    // "a//".
    f.appendSeparator();
    EXPECT_EQ(str(f), "a/");
}

TEST(GFileSystem, ExistsAndSize)
{
    ghtest::ScratchDir dir;
    const GFileName file = dir.write("f.bin", std::string(1000, 'x')).c_str();
    const GFileName empty = dir.write("empty", "").c_str();
    const GFileName folder = dir.path().c_str();
    // This only joins the path and creates nothing, so the name stands for neither a file nor a
    // folder.
    const GFileName missing = (dir / "missing").c_str();

    EXPECT_TRUE(fileExists(file));
    EXPECT_FALSE(dirExists(file));
    EXPECT_TRUE(dirExists(folder));
    EXPECT_FALSE(fileExists(folder));
    EXPECT_FALSE(fileExists(missing));
    EXPECT_FALSE(dirExists(missing));
    EXPECT_EQ(getFileSize(file), 1000);
    EXPECT_EQ(getFileSize(empty), 0);
    // The -1 keeps "cannot be measured" apart from the 0 of an empty file; a folder counts as not
    // measurable.
    EXPECT_EQ(getFileSize(missing), -1);
    EXPECT_EQ(getFileSize(folder), -1);
    EXPECT_TRUE(deleteFile(file));
    // The first call took the file away, so the answer tells whether this call deleted something.
    EXPECT_FALSE(deleteFile(file));
    EXPECT_FALSE(deleteFile(folder));
}

TEST(GFileSystem, TempDirEndsWithASeparatorOrIsEmpty)
{
    ghtest::ScratchDir dir;
    {
        ghtest::ScopedEnv env("TMPDIR", dir.path());
        // The user's id is part of the folder name: with TMPDIR "/t" and id 1000 the answer is
        // "/t/glimmerhaus-1000/".
        const std::string want = dir.path() + "/glimmerhaus-" + std::to_string(::geteuid()) + "/";
        EXPECT_EQ(str(getTempDir()), want);
    }
    {
        ghtest::ScopedEnv env("TMPDIR", dir / "missing");
        EXPECT_EQ(str(getTempDir()), "");
    }
    {
        // Beyond the desktop's path limit the folder counts as none.
        const std::string deep = dir / std::string(240, 'd');
        // The folder is really created, so the empty answer below comes from the length of its
        // path and not from its absence.
        std::filesystem::create_directory(deep);
        ghtest::ScopedEnv env("TMPDIR", deep);
        EXPECT_EQ(str(getTempDir()), "");
    }
    {
        ghtest::ScopedEnv env("XDG_DATA_HOME", dir.path());
        EXPECT_EQ(str(getWindowsDirectory()), dir.path() + "/glimmerhaus/windows/");
        EXPECT_EQ(str(getSystemDirectory()), dir.path() + "/glimmerhaus/system/");
    }
}

TEST(GFileSystem, CurrentDirAlwaysGetsOneSeparator)
{
    ghtest::ScratchDir dir;
    // The system reports the current folder with symbolic links resolved, while the scratch path
    // may run through one, so the expected text is the canonical path.
    const std::string real = std::filesystem::canonical(dir.path()).string();
    // Declared after dir and therefore destroyed before it, so the old folder is current again by
    // the time the scratch folder goes.
    GTmpCurDir keep;
    ASSERT_TRUE(setCurrentDir(dir.path().c_str()));
    EXPECT_EQ(str(getCurrentDir()), real + "/");
    ASSERT_TRUE(setCurrentDir("/"));
    // The separator is added without looking at the end of the path, so the root, which already
    // ends in one, gives two.
    EXPECT_EQ(str(getCurrentDir()), "//");
}

TEST(GFileSystem, TmpCurDirRestoresTheFolder)
{
    ghtest::ScratchDir dir;
    const std::string real = std::filesystem::canonical(dir.path()).string();
    const GFileName before = getCurrentDir();
    {
        GTmpCurDir there(GFileName(dir.path().c_str()));
        EXPECT_EQ(str(getCurrentDir()), real + "/");
        {
            GTmpCurDir nowhere(GFileName((dir / "missing").c_str()));
            EXPECT_EQ(str(getCurrentDir()), real + "/") << "a missing folder changes nothing";
        }
        // The end of the inner block must lead back to the folder that was current when nowhere
        // was made, not to the one before the outer block.
        EXPECT_EQ(str(getCurrentDir()), real + "/");
    }
    EXPECT_EQ(str(getCurrentDir()), str(before));
}
