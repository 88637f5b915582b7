/*
 * Checks the INI-style settings code at two levels. The ProfileDocument tests work on text in
 * memory: they parse a string, read, write or remove keys, and compare the whole text, so a stray
 * change to another line shows up. The ProfileFile tests call the path-based functions on a real
 * file in a scratch folder and also look at inode, mode and folder listing to see how the file was
 * replaced. The last tests put a ProfileHold around such calls: the same functions then work on a
 * copy in memory, and its changes are merged into the file at a flush or when the outermost hold
 * ends.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "../support/ScratchDir.h"
#include "PlatProfile.h"

namespace {

// A hand-edited file: comments, odd case, quotes, blanks, a duplicate key
// and a second section of the same name.
const char kHandWritten[] =
    "; settings\n"
    "[Window]\n"
    "Left = 10\n"
    "  TOP=20  \n"
    "Name = \"quoted text\"  \n"
    "Single='x'\n"
    "Half=\"open\n"
    "Lone=\"\n"
    "Empty=\n"
    "bare line\n"
    "Dup=1\n"
    "dup=2\n"
    "[window]\n"
    "Later=3\n"
    "[ Spaced ]\n"
    " key with blank = v w \n"
    "[Crlf]\r\n"
    "k=v\r\n";

// One lookup in kHandWritten. Where found is false, value is not compared; the test then checks
// that the output string was left alone.
struct ReadCase {
    const char* section;
    const char* key;
    bool found;
    const char* value;
};

// Section and key match without case and with outer blanks trimmed. One pair of matching quotes is
// taken off a value, so 'x' gives x, while an unpaired quote stays. The first of several equal
// keys wins, and so does the first of several equal sections: Later stands under the second
// [window] and is not found.
const ReadCase kReads[] = {
    {"Window", "Left", true, "10"},
    {"WINDOW", "top", true, "20"},
    {" Window ", " left\t", true, "10"},
    {"Window", "Name", true, "quoted text"},
    {"Window", "Single", true, "x"},
    {"Window", "Half", true, "\"open"},
    {"Window", "Lone", true, "\""},
    {"Window", "Empty", true, ""},
    {"Window", "bare line", false, ""},
    {"Window", "DUP", true, "1"},
    {"Window", "Later", false, ""},
    {"Window", "", false, ""},
    {"Spaced", "KEY WITH BLANK", true, "v w"},
    {"Crlf", "k", true, "v"},
    {"Missing", "Left", false, ""},
    {"", "Left", false, ""},
};

TEST(ProfileDocument, ReadsByTheProfileRules)
{
    plat::ProfileDocument doc(kHandWritten);
    for (const ReadCase& c : kReads) {
        // A marker no case expects as its value, so a failed read that clears or overwrites its
        // output is noticed.
        std::string value = "unchanged";
        EXPECT_EQ(doc.read(c.section, c.key, value), c.found) << c.section << "/" << c.key;
        if (c.found)
            EXPECT_EQ(value, c.value) << c.section << "/" << c.key;
        else
            EXPECT_EQ(value, "unchanged") << c.section << "/" << c.key;
    }
}

TEST(ProfileDocument, TextComesBackUnchangedUntilWritten)
{
    // The length is passed because the text holds a NUL byte, at which a plain C string would end.
    // The 33 bytes run up to the l of "last", so the final line has no line end, next to mixed
    // CRLF and LF lines and a section line with a tail.
    const std::string odd = std::string("[A]\r\nx=1\n\0junk\n\n; c\r\n  [B] tail\nlast", 33);
    for (const std::string& text : {std::string(kHandWritten), odd, std::string(), std::string("\n\n")})
        EXPECT_EQ(plat::ProfileDocument(text).text(), text);
}

// One write to a fresh document. ok is the expected result of write; a null after goes with both a
// refused write and an accepted one that changes nothing.
struct WriteCase {
    const char* name;
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    bool ok;
    const char* after;  // null: unchanged
};

// An accepted write replaces the value on the first matching line, or adds a line behind the
// section's last line that is not blank, so z=3 lands before the empty line and not after it.
// Added lines take the line ends of the file, and a new section is set off by an empty line unless
// the file is empty. Refused are names and values that would not read back as one key: a line
// break would start a new line, such as [Evil], and a key with '=' would be split there.
const WriteCase kWrites[] = {
    {"update keeps the line's spelling", "[A]\nKey = old\n", "a", "KEY", "new", true, "[A]\nKey = new\n"},
    {"same value changes nothing", "[A]\nk =  v\n", "A", "k", "v", true, nullptr},
    {"new key after the section's last line", "[A]\nx=1\n\n[B]\ny=2\n", "A", "z", "3", true,
     "[A]\nx=1\nz=3\n\n[B]\ny=2\n"},
    {"new key after a comment of an empty section", "[A]\n; note\n\n[B]\n", "A", "k", "v", true,
     "[A]\n; note\nk=v\n\n[B]\n"},
    {"a bare line is no key", "[A]\nk\n", "A", "k", "v", true, "[A]\nk\nk=v\n"},
    {"new section at the end", "[A]\nx=1\n", "B", "k", "v", true, "[A]\nx=1\n\n[B]\nk=v\n"},
    {"last line without line end", "[A]\nx=1", "A", "y", "2", true, "[A]\nx=1\ny=2\n"},
    {"the file's own line ends", "[A]\r\nx=1\r\n", "A", "y", "2", true, "[A]\r\nx=1\r\ny=2\r\n"},
    {"empty file", "", "S", "k", "v", true, "[S]\nk=v\n"},
    {"names are trimmed, leading blanks of the value dropped", "", " S ", " k ", "  v w ", true, "[S]\nk=v w \n"},
    {"first of duplicate keys", "[A]\nk=1\nK=2\n", "A", "k", "9", true, "[A]\nk=9\nK=2\n"},
    {"LF in the value", "[A]\n", "A", "k", "a\n[Evil]\nx=1", false, nullptr},
    {"CR in the value", "[A]\n", "A", "k", "a\rb", false, nullptr},
    {"LF in the key", "[A]\n", "A", "k\nx", "v", false, nullptr},
    {"LF in the section", "[A]\n", "A]\n[B", "k", "v", false, nullptr},
    {"empty key", "[A]\n", "A", " ", "v", false, nullptr},
    {"empty section", "[A]\n", "", "k", "v", false, nullptr},
    {"key that would be a comment", "[A]\n", "A", ";k", "v", false, nullptr},
    {"key that would be a section", "[A]\n", "A", "[k", "]", false, nullptr},
    {"key holding '='", "[A]\n", "A", "a=b", "v", false, nullptr},
};

TEST(ProfileDocument, WritesChangeOnlyTheirLine)
{
    for (const WriteCase& c : kWrites) {
        plat::ProfileDocument doc(c.before);
        EXPECT_EQ(doc.write(c.section, c.key, c.value), c.ok) << c.name;
        // Checked for refused writes too: they must leave the text exactly as it was.
        EXPECT_EQ(doc.text(), c.after ? c.after : c.before) << c.name;
        if (c.ok) {
            // What was written reads back, blanks around it trimmed.
            std::string written = c.value;
            // Mirrors the trimming done by read: "  v w " becomes "v w " here and "v w" after the
            // next line. In the document itself the trailing blank is kept, as the expected text
            // "k=v w \n" shows.
            written.erase(0, written.find_first_not_of(' '));
            written.erase(written.find_last_not_of(' ') + 1);
            std::string value;
            ASSERT_TRUE(doc.read(c.section, c.key, value)) << c.name;
            EXPECT_EQ(value, written) << c.name;
        }
    }
}

// With x=1 and X=3 in one section, a single remove takes x=1 and leaves X=3, which a second remove
// would find. The x in [B] is out of reach. A missing key or section gives false and changes
// nothing, unlike profileDeleteKey below, which returns true for a key that is not there.
TEST(ProfileDocument, RemoveTakesTheFirstMatchingKeyLine)
{
    plat::ProfileDocument doc("[A]\nx=1\ny=2\nX=3\n[B]\nx=4\n");
    EXPECT_TRUE(doc.remove("a", "X"));
    EXPECT_EQ(doc.text(), "[A]\ny=2\nX=3\n[B]\nx=4\n");
    EXPECT_FALSE(doc.remove("A", "missing"));
    EXPECT_FALSE(doc.remove("C", "x"));
    EXPECT_EQ(doc.text(), "[A]\ny=2\nX=3\n[B]\nx=4\n");
}

TEST(ProfileDocument, KeysInFileOrderWithoutCommentsOrBareLines)
{
    // Left out of the list are x=0, which stands before the first section, the comment ;c=1, the
    // line without '=' and the line with an empty key. Names keep the spelling of the file.
    plat::ProfileDocument doc("x=0\n[A]\n;c=1\nFile1=a\nbare\n=v\nFile2 = b\n\n[B]\nz=1\n");
    EXPECT_EQ(doc.keys("a"), (std::vector<std::string>{"File1", "File2"}));
    EXPECT_TRUE(doc.keys("Missing").empty());
}

// Gives each test its own folder and a path in it at which no file exists yet. path is built from
// dir, so dir must stay declared first.
class ProfileFile : public testing::Test {
protected:
    ghtest::ScratchDir dir;
    std::string path = dir / "settings.ini";
};

// The first write makes the file, the second adds to the same section. The reads between need no
// closing or flushing step, because without a hold a write is on disk when it returns.
TEST_F(ProfileFile, WriteCreatesTheFileAndReadsSeeItAtOnce)
{
    std::string value;
    EXPECT_FALSE(plat::profileRead(path, "S", "k", value));
    ASSERT_TRUE(plat::profileWrite(path, "S", "k", "v"));
    ASSERT_TRUE(plat::profileWrite(path, "S", "j", "w"));
    ASSERT_TRUE(plat::profileRead(path, "s", "K", value));
    EXPECT_EQ(value, "v");
    EXPECT_EQ(plat::profileKeys(path, "S"), (std::vector<std::string>{"k", "j"}));
    EXPECT_EQ(ghtest::readWhole(path), "[S]\nk=v\nj=w\n");
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(ghtest::folderListing(dir.path()), "settings.ini");
}

TEST_F(ProfileFile, DeleteAndRefusedWritesCreateNothing)
{
    // Deleting from a file that does not exist counts as success, since the key is gone either
    // way, and must not create an empty file.
    EXPECT_TRUE(plat::profileDeleteKey(path, "S", "k"));
    EXPECT_FALSE(plat::profileWrite(path, "S", "k", "a\nb"));
    EXPECT_EQ(ghtest::folderListing(dir.path()), "");
    // The file is created on demand but its folders are not, so this write fails.
    EXPECT_FALSE(plat::profileWrite(dir / "no/such/folder.ini", "S", "k", "v"));
    EXPECT_TRUE(plat::profileKeys(path, "S").empty());
}

TEST_F(ProfileFile, DeleteRemovesTheLineAndKeepsTheRest)
{
    dir.write("settings.ini", kHandWritten);
    ASSERT_TRUE(plat::profileDeleteKey(path, "window", "top"));
    std::string expected = kHandWritten;
    // 11 is the length of the whole line: two blanks, TOP=20, two blanks and the line end.
    // Everything else, the second [window] section included, must stay byte for byte.
    expected.erase(expected.find("  TOP=20  \n"), 11);
    EXPECT_EQ(ghtest::readWhole(path), expected);
}

// A write that changes something puts a new file in place of the old one, which shows as a new
// inode. Writing the value already there, or deleting a missing key, must skip that, so the inode
// stays the same.
TEST_F(ProfileFile, UnchangedWriteLeavesTheFileInPlace)
{
    dir.write("settings.ini", "[S]\nk = v\n");
    struct stat before, after;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    EXPECT_TRUE(plat::profileWrite(path, "S", "K", "v"));
    EXPECT_TRUE(plat::profileDeleteKey(path, "S", "missing"));
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
}

// Replacing the file by a new one could lose two things: the permission bits, and the link, if the
// new file took the link's place instead of its target's. The write goes through the link, and
// both are checked afterwards.
TEST_F(ProfileFile, ReplacementKeepsModeAndSymbolicLink)
{
    dir.write("settings.ini", "[S]\nk=1\n");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    std::string link = dir / "link.ini";
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    ASSERT_TRUE(plat::profileWrite(link, "S", "k", "2"));
    struct stat st;
    // lstat looks at the link itself; the stat below looks at the target. The mask 07777 then
    // drops the file type bits, so that st_mode can be compared with 0640.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(ghtest::readWhole(path), "[S]\nk=2\n");
    EXPECT_EQ(ghtest::folderListing(dir.path()), "link.ini settings.ini");
}

TEST_F(ProfileFile, OversizedFileIsNoProfile)
{
    dir.write("settings.ini", "[S]\nk=1\n");
    // Grows the file to one byte over the limit without writing data. The valid [S] section at its
    // start shows that size alone makes the read fail.
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(plat::kMaxProfileFileSize) + 1), 0);
    std::string value;
    EXPECT_FALSE(plat::profileRead(path, "S", "k", value));
    EXPECT_FALSE(plat::profileWrite(path, "S", "k", "2"));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The refused write must not have cut or replaced the file.
    EXPECT_EQ(static_cast<size_t>(st.st_size), plat::kMaxProfileFileSize + 1);
}

// A write reads the file, changes it and puts it back, so two writers that overlap would lose the
// earlier key. The four threads write 80 different keys into three shared sections, and the count
// at the end shows a loss.
TEST_F(ProfileFile, ConcurrentWritersLoseNoKey)
{
    constexpr int kThreads = 4;
    constexpr int kKeysEach = 20;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([this, t] {
            // The key number t * 100 + i is unique as long as kKeysEach stays at 100 or below:
            // thread 2 with i = 7 writes k207 into S1.
            for (int i = 0; i < kKeysEach; ++i)
                plat::profileWrite(path, "S" + std::to_string(i % 3), "k" + std::to_string(t * 100 + i),
                                   std::to_string(i));
        });
    for (std::thread& w : writers)
        w.join();
    int found = 0;
    for (int s = 0; s < 3; ++s)
        found += static_cast<int>(plat::profileKeys(path, "S" + std::to_string(s)).size());
    EXPECT_EQ(found, kThreads * kKeysEach);
    EXPECT_EQ(ghtest::folderListing(dir.path()), "settings.ini");
}

// Follows one hold from its start to its end. Calls on the held path see the changes at once,
// while the file on disk keeps its old text and inode until the outer hold ends.
TEST_F(ProfileFile, HoldReadsItsCopyAndWritesOnceAtItsEnd)
{
    dir.write("settings.ini", "; kept\n[S]\nk=1\nold=x\n");
    struct stat before, during, after;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    {
        plat::ProfileHold hold(path);
        EXPECT_TRUE(plat::profileHeld(path));
        std::string value;
        ASSERT_TRUE(plat::profileWrite(path, "S", "k", "2"));
        ASSERT_TRUE(plat::profileWrite(path, "T", "n", "3"));
        ASSERT_TRUE(plat::profileDeleteKey(path, "S", "old"));
        ASSERT_TRUE(plat::profileAddSection(path, "Empty"));
        // The refusal rules hold for the copy as well, and the refused value must not turn up in
        // the final text.
        EXPECT_FALSE(plat::profileWrite(path, "S", "k", "a\nb"));
        {
            // Holds on one path nest. The inner one shares the copy of the outer one, so its k=4
            // is visible after it ends but is not yet written.
            plat::ProfileHold nested(path);
            ASSERT_TRUE(plat::profileWrite(path, "S", "k", "4"));
        }
        ASSERT_TRUE(plat::profileRead(path, "s", "K", value));
        EXPECT_EQ(value, "4");
        EXPECT_FALSE(plat::profileRead(path, "S", "old", value));
        EXPECT_EQ(plat::profileKeys(path, "T"), (std::vector<std::string>{"n"}));
        EXPECT_TRUE(plat::profileHasSection(path, "Empty"));
        // Nothing reached the disk, also after the nested hold ended.
        EXPECT_EQ(ghtest::readWhole(path), "; kept\n[S]\nk=1\nold=x\n");
        ASSERT_EQ(stat(path.c_str(), &during), 0);
        EXPECT_EQ(before.st_ino, during.st_ino);
        // Another writer meanwhile (another process, say): its key survives.
        dir.write("settings.ini", "; kept\n[S]\nk=1\nold=x\nother=5\n");
    }
    EXPECT_FALSE(plat::profileHeld(path));
    // The changes are applied to the file as it is now, not to the text read at the start: k is
    // set, old is removed, T and Empty are added, and the other=5 written meanwhile stays. Writing
    // back the whole copy would have dropped it.
    EXPECT_EQ(ghtest::readWhole(path), "; kept\n[S]\nk=4\nother=5\n\n[T]\nn=3\n\n[Empty]\n");
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_EQ(ghtest::folderListing(dir.path()), "settings.ini");
}

// A hold that ends without a real change must not touch the disk. Deleting from a missing file
// creates nothing, and writing k=1 over k=1 leaves the inode as it was.
TEST_F(ProfileFile, HoldWithoutChangesOrOnAMissingFileWritesNothing)
{
    {
        plat::ProfileHold hold(path);
        std::string value;
        EXPECT_FALSE(plat::profileRead(path, "S", "k", value));
        EXPECT_TRUE(plat::profileDeleteKey(path, "S", "k"));
    }
    EXPECT_EQ(ghtest::folderListing(dir.path()), "");
    dir.write("settings.ini", "[S]\nk=1\n");
    struct stat before, after;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    {
        plat::ProfileHold hold(path);
        EXPECT_TRUE(plat::profileWrite(path, "S", "k", "1"));
    }
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
}

// A flush does not end the hold: k=2 stays in memory until the second flush.
TEST_F(ProfileFile, HoldFlushWritesAndGoesOn)
{
    plat::ProfileHold hold(path);
    ASSERT_TRUE(plat::profileWrite(path, "S", "k", "1"));
    ASSERT_TRUE(hold.flush());
    EXPECT_EQ(ghtest::readWhole(path), "[S]\nk=1\n");
    ASSERT_TRUE(plat::profileWrite(path, "S", "k", "2"));
    EXPECT_EQ(ghtest::readWhole(path), "[S]\nk=1\n");
    ASSERT_TRUE(hold.flush());
    EXPECT_EQ(ghtest::readWhole(path), "[S]\nk=2\n");
    // A flush that cannot write says so.
    plat::ProfileHold lost(dir / "no/such/folder.ini");
    // Succeeds although the folder does not exist, because a held write changes the copy alone.
    // The failure first shows in the result of flush, so a caller who needs to know must flush and
    // not rely on the write.
    ASSERT_TRUE(plat::profileWrite(dir / "no/such/folder.ini", "S", "k", "1"));
    EXPECT_FALSE(lost.flush());
}

}  // namespace
