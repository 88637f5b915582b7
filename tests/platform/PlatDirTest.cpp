/*
 * Checks the folder layer against real files: wildcard matching on its own, then searches over a
 * scratch folder, then the temp, windows and system folders derived from the environment. Search
 * tests go through a helper that drains a search and returns sorted names, so order on disk does
 * not matter. Folder tests set environment variables in inner blocks, so each override ends before
 * the next case begins.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "../support/ScratchDir.h"
#include "PlatDir.h"

// A pattern's ".*" also matches a name without a dot, so "*.*" takes "readme" and "readme.*" takes
// "README", yet "readmex" fails. A bare trailing dot is not dropped: neither "abc." nor "*." takes
// "abc". A "?" needs exactly one character, which is why ".txt" fails "?.txt".
TEST(PlatDir, WildcardsFollowTheDesktopRules)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"*.*", "readme", true},           {"*.*", "a.b.c", true},
        {"*.*", ".", true},                {"*", "", true},
        {"*.jpg", "Photo.JPG", true},      {"*.jpg", "photo.jpeg", false},
        {"?.txt", "a.txt", true},          {"?.txt", "ab.txt", false},
        {"?.txt", ".txt", false},          {"a?c", "abc", true},
        {"readme.*", "README", true},      {"readme.*", "readme.md", true},
        {"readme.*", "readmex", false},    {"~glimmerhaus*", "~GLIMMERHAUS0123456789.tmp", true},
        {"~glimmerhaus*", "glimmerhaus1.tmp", false},
        {"a*b*c", "aXbYbZc", true},        {"a*b*c", "aXbYbZ", false},
        {"abc", "abc", true},              {"abc", "abcd", false},
        {"abc.", "abc", false},            {"*.", "abc", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::matchWildcard(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
}

namespace {

std::vector<std::string> scan(const std::string& pattern)
{
    std::vector<std::string> names;
    plat::DirSearch search;
    plat::DirEntry entry;
    for (bool on = search.first(pattern, entry); on; on = search.next(entry))
        names.push_back(entry.name + (entry.isDirectory ? "/" : ""));
    // Holds both after the last match and when first() found nothing, so the caller has no close
    // to make.
    EXPECT_FALSE(search.isOpen());
    // Byte order puts '.' before '/', so "../" comes ahead of "./" in the expected lists.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(PlatDir, SearchListsMatchesWithTheirKind)
{
    ghtest::ScratchDir dir;
    dir.write("a.JPG", "x");
    dir.write("b.txt", "");
    dir.write("noext", "");
    ::mkdir((dir / "sub.d").c_str(), 0700);
    ::symlink("sub.d", (dir / "link").c_str());

    using V = std::vector<std::string>;
    // The symlink carries the slash too, since its kind is that of the folder it points to.
    EXPECT_EQ(scan(dir / "*.*"), (V{"../", "./", "a.JPG", "b.txt", "link/", "noext", "sub.d/"}));
    EXPECT_EQ(scan(dir / "*.jpg"), V{"a.JPG"});
    EXPECT_EQ(scan(dir / "?.*"), (V{"../", "./", "a.JPG", "b.txt"}));
    EXPECT_EQ(scan(dir / "none*"), V{});
    EXPECT_EQ(scan(dir / "missing" + "/*.*"), V{});
    EXPECT_EQ(scan(dir.path() + "/"), V{}) << "a folder without a wildcard matches nothing";
}

TEST(PlatDir, SearchWithoutAFolderLooksInTheCurrentOne)
{
    ghtest::ScratchDir dir;
    dir.write("only.one", "");
    const std::string before = std::filesystem::current_path().string();
    // The working directory belongs to the whole process, so it is put back before the result is
    // checked.
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    const std::vector<std::string> found = scan("*.one");
    ASSERT_EQ(::chdir(before.c_str()), 0);
    EXPECT_EQ(found, std::vector<std::string>{"only.one"});
}

TEST(PlatDir, TempDirIsPerUserAndNeverFallsBack)
{
    ghtest::ScratchDir dir;
    const std::string mine = dir.path() + "/glimmerhaus-" + std::to_string(::geteuid());
    {
        // The trailing slash must not double in the result, which is compared as a string.
        ghtest::ScopedEnv env("TMPDIR", dir.path() + "/");
        EXPECT_EQ(plat::tempDir(), mine);
        struct stat st {};
        ASSERT_EQ(::stat(mine.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        ::chmod(mine.c_str(), 0755);
        EXPECT_EQ(plat::tempDir(), mine) << "an open folder of ours is closed again";
        ASSERT_EQ(::stat(mine.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    {
        // An unusable TMPDIR gives an empty string instead of another folder, so callers must
        // check for it.
        ghtest::ScopedEnv env("TMPDIR", dir / "missing");
        EXPECT_EQ(plat::tempDir(), "");
    }
    {
        ghtest::ScratchDir other;
        ghtest::ScopedEnv env("TMPDIR", other.path());
        const std::string planted = other.path() + "/glimmerhaus-" + std::to_string(::geteuid());
        // The link leads to an existing folder, so a check that follows links would accept it.
        ASSERT_EQ(::symlink(dir.path().c_str(), planted.c_str()), 0);
        EXPECT_EQ(plat::tempDir(), "") << "a symlink in place of the folder is refused";
    }
}

TEST(PlatDir, DesktopFoldersLieBelowTheDataHome)
{
    ghtest::ScratchDir dir;
    {
        ghtest::ScopedEnv env("XDG_DATA_HOME", dir / "data");
        EXPECT_EQ(plat::windowsDir(), dir / "data/glimmerhaus/windows");
        EXPECT_EQ(plat::systemDir(), dir / "data/glimmerhaus/system");
        struct stat st {};
        // Asking for the path also creates the folder with its parents.
        EXPECT_EQ(::stat((dir / "data/glimmerhaus/system").c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
    }
    {
        // An empty XDG_DATA_HOME counts as unset, and the path is built from HOME.
        ghtest::ScopedEnv xdg("XDG_DATA_HOME", "");
        ghtest::ScopedEnv home("HOME", dir.path());
        EXPECT_EQ(plat::windowsDir(), dir / ".local/share/glimmerhaus/windows");
    }
    {
        // Nothing can be created below a regular file, so the failure shows as an empty path.
        ghtest::ScopedEnv xdg("XDG_DATA_HOME", dir.write("afile", "") + "/below");
        EXPECT_EQ(plat::windowsDir(), "");
    }
}
