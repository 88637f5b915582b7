/*
 * Checks DescriptION, which keeps the descriptions of a folder's files as lines of one text file
 * in that folder, by working on real files in scratch folders and comparing the exact bytes left
 * on disk. A typical test writes a file, makes a change through one object and reads the result
 * back past that object. This matters because a DescriptION holds the lines of one folder in
 * memory and can answer without looking at the disk, so several tests use a second, fresh object
 * to prove what was stored. The failure tests limit how many bytes may be written and then compare
 * disk, folder listing and cached lines with the state before.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../support/ScratchDir.h"
#include "DescriptION.h"
#include "GFileName.h"
#include "PlatFile.h"

namespace {

// A file as another program might have written it: quoted names with blanks,
// CR LF, bare LF and bare CR, odd case, runs of blanks and a tab after the
// separator, and the lines that name no file.
const std::string kHandWritten =
    "\"summer beach.jpg\" holiday 2004\r\n"
    "IMG_0001.JPG    four blanks\n"
    "a.jpg \t\x01text after controls\r"
    "nodescription\r\n"
    "\r\n"
    "\"unclosed quote.jpg text\n"
    "empty.jpg \r\n"
    "A.JPG the second a.jpg loses\r\n"
    "  leading blanks\r\n"
    "last.png no line end";

// The slash at the end is part of a folder's name here: splitPath returns folders in this form,
// and setFolder is given the same form.
std::string folderOf(const ghtest::ScratchDir& dir)
{
    return dir.path() + "/";
}

// Plain joining, so an empty name yields the bare folder path. The test of refused names relies on
// this for its last case.
GString path(const ghtest::ScratchDir& dir, const std::string& name)
{
    return (folderOf(dir) + name).c_str();
}

// Goes to the disk and not through a DescriptION, so cached lines cannot hide a write that never
// happened.
std::string fileText(const ghtest::ScratchDir& dir)
{
    return ghtest::readWhole(dir / DescriptION::kFileName);
}

// The first bytes of a file, without reading all of a large one.
std::string head(const std::string& file)
{
    // A read of fewer than 16 bytes fails but still sets gcount; cutting to that count keeps the
    // filler zeros out of the comparison.
    std::string bytes(16, '\0');
    std::ifstream in(file, std::ios::binary);
    in.read(&bytes[0], 16);
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

std::string str(const GString& s)
{
    return std::string(s.data(), static_cast<size_t>(s.length()));
}

}  // namespace

TEST(DescriptION, ReadsAHandWrittenFile)
{
    ghtest::ScratchDir dir;
    dir.write(DescriptION::kFileName, kHandWritten);
    DescriptION d;
    struct Case {
        const char* name;
        const char* description;
    };
    // An empty answer has several causes that the result does not tell apart: empty.jpg is listed
    // with no text, two names stand on lines that could not be split into name and text, and
    // missing.jpg is not there at all.
    const Case cases[] = {
        {"summer beach.jpg", "holiday 2004"},
        {"SUMMER BEACH.JPG", "holiday 2004"},
        {"img_0001.jpg", "four blanks"},
        {"a.jpg", "text after controls"},
        {"A.jpg", "text after controls"},
        {"empty.jpg", ""},
        {"last.png", "no line end"},
        {"nodescription", ""},
        {"unclosed quote.jpg", ""},
        {"missing.jpg", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(str(d.getDescription(path(dir, c.name))), c.description) << c.name;

    // Every line is there in file order; the ones that name no file are kept as read.
    ASSERT_EQ(d.count(), 10);
    // The positions count from 0 and depend on how lines end: CR LF is one end, a bare CR or LF
    // also is. Counting CR LF twice would move "nodescription" away from 3.
    const char* kept[] = {"nodescription", "", "\"unclosed quote.jpg text", "  leading blanks"};
    const int keptAt[] = {3, 4, 5, 8};
    for (int k = 0; k < 4; ++k) {
        EXPECT_TRUE(d.isKeptLine(keptAt[k]));
        EXPECT_EQ(str(d.descriptions()[keptAt[k]]), kept[k]);
    }
    EXPECT_EQ(str(d.names()[7]), "A.JPG") << "a later line of the same name stays, unfound";
    EXPECT_TRUE(d.errorText().isEmpty());
}

TEST(DescriptION, WritesKeepEveryOtherLineInPlace)
{
    ghtest::ScratchDir dir;
    dir.write(DescriptION::kFileName, kHandWritten);
    DescriptION d;
    // The three changes cover a replacement, an addition and an addition without text. The
    // replaced line keeps its place and the file's own spelling, IMG_0001.JPG, although the caller
    // wrote the ending in lower case.
    ASSERT_TRUE(d.setDescription(path(dir, "IMG_0001.jpg"), "changed"));
    ASSERT_TRUE(d.setDescription(path(dir, "new name.jpg"), "appended"));
    ASSERT_TRUE(d.setDescription(path(dir, "b.jpg"), ""));
    // Rewriting evens out the layout of untouched lines too: each ends in CR LF, and one blank
    // follows the name, so the tab and the control character before "text after controls" are
    // gone. Names, texts and order stay.
    EXPECT_EQ(fileText(dir),
              "\"summer beach.jpg\" holiday 2004\r\n"
              "IMG_0001.JPG changed\r\n"
              "a.jpg text after controls\r\n"
              "nodescription\r\n"
              "\r\n"
              "\"unclosed quote.jpg text\r\n"
              "empty.jpg \r\n"
              "A.JPG the second a.jpg loses\r\n"
              "  leading blanks\r\n"
              "last.png no line end\r\n"
              "\"new name.jpg\" appended\r\n"
              "b.jpg \r\n");
    EXPECT_EQ(ghtest::folderListing(dir.path()), DescriptION::kFileName) << "nothing left beside it";

    // What was written reads back the same in a fresh object.
    DescriptION again;
    EXPECT_EQ(str(again.getDescription(path(dir, "NEW NAME.JPG"))), "appended");
    EXPECT_EQ(str(again.content()), fileText(dir));
}

TEST(DescriptION, StoredTextIsOneLineOfAtMost3800Bytes)
{
    const std::string a3799(3799, 'a');
    struct Case {
        std::string text;
        std::string stored;
    };
    // Each CR and each LF becomes a blank of its own, so CR LF leaves two. The other cases probe
    // the cut at 3800 bytes: 3799 + 2 = 3801 would leave half a character, so it is dropped whole
    // and 3799 bytes remain. Likewise 3798 + 3 and 3797 + 4 both make 3801, and the entire last
    // character goes.
    const Case cases[] = {
        {"line\r\nbreak\rand\nmore", "line  break and more"},
        {std::string(5000, 'x'), std::string(3800, 'x')},
        {std::string(3800, 'y'), std::string(3800, 'y')},
        {a3799 + "\xC3\xA4", a3799},                            // a two-byte character across the cut
        {a3799 + "b\xC3\xA4", a3799 + "b"},                     // ends right before it
        {a3799.substr(1) + "\xE2\x82\xAC", a3799.substr(1)},    // three bytes, two of them past the cut
        {a3799.substr(2) + "\xF0\x9F\x98\x80", a3799.substr(2)},  // four bytes
        {a3799 + "\x80\x80\x80\x80", a3799 + "\x80"},           // no UTF-8: cut as bytes
    };
    for (const Case& c : cases) {
        GString text;
        text.assign(c.text.data(), static_cast<int>(c.text.size()));
        EXPECT_EQ(str(DescriptION::storedText(text)), c.stored) << c.text.size();
    }

    ghtest::ScratchDir dir;
    DescriptION d;
    ASSERT_TRUE(d.setDescription(path(dir, "long.jpg"), std::string(5000, 'z').c_str()));
    // The limit holds for the description alone: 9 bytes of name and blank, 3800 of text and 2 of
    // line end make a line of 3811 bytes.
    EXPECT_EQ(fileText(dir), "long.jpg " + std::string(3800, 'z') + "\r\n");
}

TEST(DescriptION, NamesWithBlanksAreQuoted)
{
    ghtest::ScratchDir dir;
    DescriptION d;
    ASSERT_TRUE(d.setDescription(path(dir, "summer beach.jpg"), "holiday 2004"));
    ASSERT_TRUE(d.setDescription(path(dir, "a.jpg"), "holiday 2004"));
    // Quotes appear only where the name has a blank, since a reader takes the first blank as the
    // end of an unquoted name.
    EXPECT_EQ(fileText(dir), "\"summer beach.jpg\" holiday 2004\r\na.jpg holiday 2004\r\n");
}

TEST(DescriptION, NamesThatCannotBeALineAreRefused)
{
    ghtest::ScratchDir dir;
    dir.write(DescriptION::kFileName, "keep.jpg me\r\n");
    // Each of these would read back as something else: a CR or LF splits the line, a quote inside
    // a quoted name ends it early, a leading quote opens a quoted name, and an empty name names no
    // file.
    const char* names[] = {"two\nlines.jpg", "cr\rhere.jpg", "quote \"and blank.jpg", "\"leading.jpg", ""};
    DescriptION d;
    for (const char* name : names) {
        EXPECT_FALSE(d.setDescription(path(dir, name), "x")) << name;
        EXPECT_FALSE(d.errorText().isEmpty());
    }
    // Five refusals later the cache still holds just the line from the file, so a later successful
    // write cannot carry a refused name along.
    EXPECT_EQ(d.count(), 1);
    EXPECT_EQ(fileText(dir), "keep.jpg me\r\n");
    // A bare quote inside a name without blanks reads back as written.
    EXPECT_TRUE(d.setDescription(path(dir, "say\"cheese\".jpg"), "ok"));
    DescriptION again;
    EXPECT_EQ(str(again.getDescription(path(dir, "say\"cheese\".jpg"))), "ok");
}

TEST(DescriptION, WithoutAFolderNothingIsWritten)
{
    ghtest::ScratchDir dir;
    ghtest::ScratchDir elsewhere;
    // With this as the working directory, a file written under a bare relative name would turn up
    // in the listing below.
    GTmpCurDir inside(GFileName(dir.path().c_str()));
    DescriptION d;
    // A path without a slash splits into an empty folder, so there is no place to write to.
    EXPECT_FALSE(d.setDescription("a.jpg", "x"));
    EXPECT_FALSE(d.write());
    EXPECT_EQ(d.count(), 0) << "a refused change is taken back";
    EXPECT_EQ(ghtest::folderListing(dir.path()), "");
    // The result tells whether the folder changed, not whether it is usable: true for the first
    // call, false for each repetition.
    EXPECT_TRUE(d.setFolder(folderOf(elsewhere).c_str()));
    EXPECT_FALSE(d.setFolder(folderOf(elsewhere).c_str())) << "the same folder again";
    EXPECT_FALSE(d.setFolder(folderOf(elsewhere).c_str()));
}

TEST(DescriptION, AFolderIsReadAgainOnlyAfterAnother)
{
    ghtest::ScratchDir dir;
    ghtest::ScratchDir other;
    dir.write(DescriptION::kFileName, "a.jpg first\r\n");
    DescriptION d;
    EXPECT_EQ(str(d.getDescription(path(dir, "a.jpg"))), "first");
    // Changes the file behind the object's back, which goes unnoticed as long as the object stays
    // with this folder.
    dir.write(DescriptION::kFileName, "a.jpg second\r\n");
    EXPECT_EQ(str(d.getDescription(path(dir, "a.jpg"))), "first") << "cached";
    // Merely asking about another folder replaces the cached lines, even though that folder has no
    // file. The next question about the first folder therefore reads it anew and finds "second".
    EXPECT_EQ(str(d.getDescription(path(other, "a.jpg"))), "");
    EXPECT_EQ(str(d.getDescription(path(dir, "a.jpg"))), "second");
}

TEST(DescriptION, MovingTakesTheLineAlong)
{
    ghtest::ScratchDir from;
    ghtest::ScratchDir to;
    from.write(DescriptION::kFileName, "x.jpg stays\r\nmoved.jpg travels\r\ny.jpg stays too\r\n");
    to.write(DescriptION::kFileName, "there.jpg already\r\n");
    DescriptION d;
    // The line is found regardless of case and arrives under the name given in the target path.
    // Its neighbours in the old folder close up in their order.
    EXPECT_TRUE(d.moveDescription(path(from, "MOVED.JPG"), path(to, "moved.jpg")));
    EXPECT_EQ(ghtest::readWhole(from / DescriptION::kFileName), "x.jpg stays\r\ny.jpg stays too\r\n");
    EXPECT_EQ(ghtest::readWhole(to / DescriptION::kFileName), "there.jpg already\r\nmoved.jpg travels\r\n");

    // Within one folder the line goes to the end under its new name.
    EXPECT_TRUE(d.moveDescription(path(from, "x.jpg"), path(from, "renamed x.jpg")));
    EXPECT_EQ(ghtest::readWhole(from / DescriptION::kFileName), "y.jpg stays too\r\n\"renamed x.jpg\" stays\r\n");

    // With no line to move the result is false, and the target gains neither a line nor another
    // file.
    EXPECT_FALSE(d.moveDescription(path(from, "none.jpg"), path(to, "none.jpg")));
    EXPECT_EQ(ghtest::folderListing(to.path()), DescriptION::kFileName);

    // The last one moved out deletes the old folder's file.
    EXPECT_TRUE(d.moveDescription(path(from, "renamed x.jpg"), path(to, "x.jpg")));
    EXPECT_TRUE(d.moveDescription(path(from, "y.jpg"), path(to, "y.jpg")));
    EXPECT_EQ(ghtest::folderListing(from.path()), "");
    EXPECT_EQ(ghtest::readWhole(to / DescriptION::kFileName),
              "there.jpg already\r\nmoved.jpg travels\r\nx.jpg stays\r\ny.jpg stays too\r\n");
}

TEST(DescriptION, RemovingTheLastDescriptionDeletesTheFile)
{
    struct Case {
        const char* before;
        const char* after;  // nullptr: the file is gone
    };
    // What decides is whether any line with content remains, not whether any description does:
    // "no-blank-line" describes nothing, yet it keeps the file alive.
    const Case cases[] = {
        {"a.jpg one\r\n", nullptr},
        {"a.jpg one\r\n\r\n\n", nullptr},  // empty lines carry nothing
        {"a.jpg one\r\nb.jpg two\r\n", "b.jpg two\r\n"},
        {"no-blank-line\na.jpg one\n", "no-blank-line\r\n"},  // a line with content stays
    };
    for (const Case& c : cases) {
        ghtest::ScratchDir dir;
        dir.write(DescriptION::kFileName, c.before);
        DescriptION d;
        EXPECT_TRUE(d.removeDescription(path(dir, "a.jpg"))) << c.before;
        if (c.after)
            EXPECT_EQ(fileText(dir), c.after);
        else
            EXPECT_EQ(ghtest::folderListing(dir.path()), "") << c.before;
        EXPECT_FALSE(d.removeDescription(path(dir, "a.jpg"))) << "no longer listed";
    }
}

TEST(DescriptION, AWriteThatFailsPartWayKeepsTheOldFile)
{
    const std::string before = "a.jpg one\r\n\"b c.jpg\" two\r\nodd\r\n";
    struct Case {
        const char* what;
        // Lambdas without captures convert to this plain function pointer, so the same change can
        // be repeated on a fresh object for every budget.
        bool (*change)(DescriptION& d, const ghtest::ScratchDir& dir);
        std::string after;
    };
    using Dir = const ghtest::ScratchDir&;
    const Case cases[] = {
        {"append", [](DescriptION& d, Dir dir) { return d.setDescription(path(dir, "new.jpg"), "three"); },
         before + "new.jpg three\r\n"},
        {"replace", [](DescriptION& d, Dir dir) { return d.setDescription(path(dir, "A.JPG"), "changed"); },
         "a.jpg changed\r\n\"b c.jpg\" two\r\nodd\r\n"},
        {"remove", [](DescriptION& d, Dir dir) { return d.removeDescription(path(dir, "b c.jpg")); },
         "a.jpg one\r\nodd\r\n"},
        {"rename",
         [](DescriptION& d, Dir dir) { return d.moveDescription(path(dir, "a.jpg"), path(dir, "moved.jpg")); },
         "\"b c.jpg\" two\r\nodd\r\nmoved.jpg one\r\n"},
    };
    for (const Case& c : cases) {
        ghtest::ScratchDir dir;
        // One folder serves all budgets of a case. That works only because each failed change must
        // leave the file as it was; the change that succeeds comes last.
        dir.write(DescriptION::kFileName, before);
        // A budget short of the new file fails and leaves all as it was.
        const int64_t size = int64_t(c.after.size());
        // For "append" the file grows from 31 to 46 bytes, so the budgets are 0, 1, 23 and 45. The
        // new line has only 15 bytes, so failing at 23 shows that the whole file is written anew
        // even for an addition.
        for (int64_t budget : {int64_t(0), int64_t(1), size / 2, size - 1}) {
            DescriptION d;
            {
                plat::ScopedWriteFailure failure(budget);
                EXPECT_FALSE(c.change(d, dir)) << c.what << " " << budget;
            }
            EXPECT_FALSE(d.errorText().isEmpty());
            EXPECT_EQ(fileText(dir), before) << c.what << " " << budget;
            EXPECT_EQ(ghtest::folderListing(dir.path()), DescriptION::kFileName) << "nothing left beside it";
            // The cached lines are those of the file, not of the failed change.
            EXPECT_EQ(str(d.content()), before) << c.what << " " << budget;
        }
        DescriptION d;
        // Exactly the size of the new file is enough, so the write spends nothing on other
        // content.
        plat::ScopedWriteFailure enough(size);
        EXPECT_TRUE(c.change(d, dir)) << c.what;
        EXPECT_EQ(fileText(dir), c.after) << c.what;
    }
}

TEST(DescriptION, AMoveThatFailsPartWayLosesNothing)
{
    const std::string from = "a.jpg one\r\nz.jpg travels\r\n";
    const std::string to = "b.jpg two\r\n";
    const std::string toAfter = to + "z.jpg travels\r\n";
    // A move writes two files: the target with the new line, 26 bytes, then the source without it,
    // 11 bytes, 37 in all.
    const int64_t all = int64_t(toAfter.size() + std::string("a.jpg one\r\n").size());
    const int64_t arrival = int64_t(toAfter.size());
    // The budgets are 0, 25, 26, 36 and 37. With 26 or 36 the target is complete but the source
    // cannot be rewritten: the move reports false and the line stands in both files, so a failure
    // may duplicate it but never lose it.
    for (int64_t budget : {int64_t(0), arrival - 1, arrival, all - 1, all}) {
        ghtest::ScratchDir source;
        ghtest::ScratchDir target;
        source.write(DescriptION::kFileName, from);
        target.write(DescriptION::kFileName, to);
        DescriptION d;
        bool moved;
        {
            plat::ScopedWriteFailure failure(budget);
            moved = d.moveDescription(path(source, "z.jpg"), path(target, "z.jpg"));
        }
        EXPECT_EQ(moved, budget == all) << budget;
        // The new line is written first; the old one goes only after.
        const bool arrived = budget >= arrival;
        EXPECT_EQ(ghtest::readWhole(target / DescriptION::kFileName), arrived ? toAfter : to) << budget;
        EXPECT_EQ(ghtest::readWhole(source / DescriptION::kFileName), moved ? "a.jpg one\r\n" : from) << budget;
        EXPECT_EQ(ghtest::folderListing(source.path()), DescriptION::kFileName);
        EXPECT_EQ(ghtest::folderListing(target.path()), DescriptION::kFileName);
    }
}

TEST(DescriptION, AFileThatCannotBeReadIsNeverReplaced)
{
    struct Case {
        const char* what;
        void (*make)(const std::string& file);
    };
    const Case cases[] = {
        {"larger than the limit",
         [](const std::string& file) {
             // One byte over the limit. Growing a file fills it with zero bytes, so its start
             // still reads "a.jpg one" and only the size is wrong.
             std::filesystem::resize_file(file, std::uintmax_t(DescriptION::kMaxFileBytes) + 1);
         }},
        {"more lines than the limit",
         [](const std::string& file) {
             // Opening the stream empties the file first; what remains is one line feed more than
             // the lines allowed.
             std::ofstream(file, std::ios::binary) << std::string(DescriptION::kMaxLines + 1, '\n');
         }},
    };
    for (const Case& c : cases) {
        ghtest::ScratchDir dir;
        const std::string file = dir.write(DescriptION::kFileName, "a.jpg one\r\n");
        c.make(file);
        // Size and first bytes stand in for the content, which spares reading a file of this size
        // in full.
        const auto sizeBefore = std::filesystem::file_size(file);
        const std::string start = head(file);
        DescriptION d;
        // The empty answer looks like that for a file without a description; only errorText
        // reveals that the reading failed.
        EXPECT_EQ(str(d.getDescription(path(dir, "a.jpg"))), "") << c.what;
        EXPECT_FALSE(d.errorText().isEmpty()) << c.what;
        EXPECT_EQ(d.count(), 0);
        // Nothing was loaded, so writing now would leave a file with the new line alone and
        // destroy the rest. Removal is refused in the same way.
        EXPECT_FALSE(d.setDescription(path(dir, "b.jpg"), "x")) << c.what;
        EXPECT_NE(str(d.errorText()).find("not replaced"), std::string::npos) << str(d.errorText());
        EXPECT_FALSE(d.removeDescription(path(dir, "a.jpg")));
        EXPECT_EQ(std::filesystem::file_size(file), sizeBefore) << c.what;
        EXPECT_EQ(head(file), start) << c.what;
        EXPECT_EQ(ghtest::folderListing(dir.path()), DescriptION::kFileName);
    }

    ghtest::ScratchDir dir;
    // A directory occupying the file's name must make the change fail and must itself survive.
    std::filesystem::create_directory(dir / DescriptION::kFileName);
    DescriptION d;
    EXPECT_FALSE(d.setDescription(path(dir, "a.jpg"), "x"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / DescriptION::kFileName));
}

TEST(DescriptION, PathsSplitAtTheLastSlash)
{
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    };
    // The folder keeps its slash, so folder and name joined give the path again. A path ending in
    // a slash has an empty name, and a backslash does not separate: the last path is a name as a
    // whole.
    const Case cases[] = {
        {"/pics/a.jpg", "/pics/", "a.jpg"},
        {"/pics/sub/", "/pics/sub/", ""},
        {"a.jpg", "", "a.jpg"},
        {"/a b/c d.jpg", "/a b/", "c d.jpg"},
        {"C:\\Pics\\A.JPG", "", "C:\\Pics\\A.JPG"},
    };
    for (const Case& c : cases) {
        GString folder;
        GString name;
        DescriptION::splitPath(c.path, folder, name);
        EXPECT_EQ(str(folder), c.folder) << c.path;
        EXPECT_EQ(str(name), c.name) << c.path;
    }
}
