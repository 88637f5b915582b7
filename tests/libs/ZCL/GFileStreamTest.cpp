/*
 * Checks file streams on real files: which open modes and access modes work together, how the
 * position and the end flag move, and how streams on one file keep each other out. It then covers
 * string records with a length in front and the loading of a whole file into a string. Sizes and
 * contents are mostly confirmed by a second route, getFileSize or readWhole, once the writer is
 * closed, because an open writer holds the file alone.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "../../support/ScratchDir.h"
#include "GException.h"
#include "GFileName.h"
#include "GFileStream.h"
#include "GString.h"

namespace {

// The conversion stops at the first zero byte, which is fine for the paths it is used on.
GString gs(const std::string& s)
{
    return GString(s.c_str());
}

}  // namespace

TEST(GFileStream, OpenModesTimesAccessModes)
{
    // Expected behaviour, written out apart from the stream's own code.
    const int modes[] = {0, 1, 2, 3, 7};  // 7: unknown, treated as "open existing"
    const int accesses[] = {0, 1, 2, 9};  // 9: unknown, treated as read
    for (bool exists : {true, false}) {
        for (int mode : modes) {
            for (int access : accesses) {
                // Each combination gets a fresh folder, so a file created or emptied by one cannot
                // change the outcome of the next.
                ghtest::ScratchDir dir;
                const std::string path = dir / "f";
                if (exists)
                    dir.write("f", "hello");
                const bool creates = mode == 1 || mode == 2 || mode == 3;
                // Modes 1 and 3 raise plain read access to read and write, so mode 1 with access 0
                // must be writable below, while mode 2 with access 0 stays read only. The unknown
                // access 9 is not raised, which is why mode 3 refuses it.
                const int effective = (mode == 1 || mode == 3) && access == 0 ? 2 : access;
                const bool readable = effective != 1;
                const bool writable = effective == 1 || effective == 2;
                // Mode 3 empties the file, which a read-only handle cannot do.
                const bool opens = (exists ? mode != 1 : creates) && (mode != 3 || writable);
                const std::string where = "mode " + std::to_string(mode) + " access " + std::to_string(access) +
                                          (exists ? " existing" : " missing");
                if (!opens) {
                    EXPECT_THROW(GFileStream(gs(path), mode, access), GExFileStreamError) << where;
                    // After a refused mode 3 the test makes no demand on whether a file is there;
                    // the other modes must leave things as they were.
                    if (mode != 3) {
                        EXPECT_EQ(fileExists(gs(path)), exists) << where;
                    }
                    continue;
                }
                GFileStream s(gs(path), mode, access);
                EXPECT_TRUE(s.good()) << where;
                EXPECT_EQ(s.tell(), 0) << where;
                EXPECT_EQ(s.bytesLeft(), exists && mode != 3 ? 5 : 0) << where;
                // An unreadable handle fails the read without the end flag; a
                // readable one reads a byte or meets the end.
                char c = 0;
                const int got = s.read(&c, 1);
                EXPECT_EQ(got == 1 || s.eof(), readable) << where;
                // The write follows the read with no seek between them, so a stream open for both
                // must be able to switch directly.
                EXPECT_EQ(s.write("x", 1) == 1, writable) << where;
                EXPECT_TRUE(s.close()) << where;
                EXPECT_FALSE(s.close()) << where;
            }
        }
    }
}

TEST(GFileStream, EndFlagAndCounter)
{
    ghtest::ScratchDir dir;
    const std::string path = dir.write("f", std::string(1000, 'a'));
    GFileStream s(gs(path), GFileStream::OpenExisting, GStream::AccessReadWrite);
    ASSERT_TRUE(s.seek(0, GStream::OriginEnd));
    EXPECT_EQ(s.tell(), 1000);
    EXPECT_FALSE(s.eof()) << "seeking never sets the end flag of a file stream";
    // This leaves the position at 970, so the read of 100 bytes gets only 30, and that short read
    // sets the end flag.
    ASSERT_TRUE(s.seek(-30, GStream::OriginEnd));
    char buf[100];
    EXPECT_EQ(s.read(buf, 100), 30);
    EXPECT_TRUE(s.eof());
    EXPECT_EQ(s.tell(), 1000);
    EXPECT_EQ(s.bytesLeft(), 0);
    EXPECT_TRUE(s.eof()) << "bytesLeft leaves the flag";
    EXPECT_EQ(s.getChar(), -1);
    // Written at position 1000, this byte makes the file 1001 long, which is why 991 bytes are
    // left from position 10 further down.
    EXPECT_EQ(s.putChar('z'), 'z');
    EXPECT_FALSE(s.eof()) << "a write clears the flag";
    EXPECT_EQ(s.tell(), 1001);

    // The target would be 1001 - 2000 = -999; a refused seek leaves the position where it was.
    EXPECT_FALSE(s.seek(-2000, GStream::OriginCurrent));
    EXPECT_EQ(s.tell(), 1001);
    ASSERT_TRUE(s.seek(10, GStream::OriginBegin));
    EXPECT_EQ(s.bytesLeft(), 991);
    EXPECT_EQ(s.tell(), 10);
    ASSERT_TRUE(s.seek(-4, GStream::OriginCurrent));
    EXPECT_EQ(s.tell(), 6);
    ASSERT_TRUE(s.seek(5000, GStream::OriginBegin)) << "beyond the end is a place to write";
    // The seek did not lengthen the file, and the answer stops at 0 instead of going to 1001 -
    // 5000.
    EXPECT_EQ(s.bytesLeft(), 0);
    EXPECT_EQ(s.read(buf, 1), 0);
    EXPECT_TRUE(s.eof());

    // Besides cutting the file, this brings the position back from 5000 to the new end, so the
    // printf below appends and the file ends up 100 + 4 = 104 bytes long.
    EXPECT_TRUE(s.truncate(100));
    EXPECT_EQ(s.tell(), 100);
    EXPECT_EQ(getFileSize(gs(path)), -1) << "a writer holds the file alone";
    EXPECT_TRUE(s.flush());
    EXPECT_EQ(s.printf("%d-%s", 42, "x"), 4);
    EXPECT_TRUE(s.close());
    EXPECT_EQ(getFileSize(gs(path)), 104);
    EXPECT_EQ(ghtest::readWhole(path).substr(100), "42-x");
}

TEST(GFileStream, CounterNeverPassesInt32Max)
{
    ghtest::ScratchDir dir;
    const std::string path = dir.write("f", "0123456789");
    GFileStream s(gs(path), GFileStream::OpenExisting, GStream::AccessReadWrite);
    EXPECT_FALSE(s.seek(INT32_MAX, GStream::OriginEnd)) << "10 + INT32_MAX does not fit";
    EXPECT_EQ(s.tell(), 0);
    ASSERT_TRUE(s.seek(INT32_MAX - 1, GStream::OriginBegin));
    // The whole write is refused; the one byte that would still fit is not written either.
    EXPECT_EQ(s.write("ab", 2), 0) << "the counter would pass INT32_MAX";
    EXPECT_EQ(s.tell(), INT32_MAX - 1);
    // One step reaches INT32_MAX, the highest position allowed, and the next one is refused.
    EXPECT_TRUE(s.seek(1, GStream::OriginCurrent));
    EXPECT_FALSE(s.seek(1, GStream::OriginCurrent));
    EXPECT_EQ(s.tell(), INT32_MAX);
    char c;
    EXPECT_EQ(s.read(&c, 1), 0);
    EXPECT_FALSE(s.eof()) << "refused, not at the end";
    EXPECT_TRUE(s.close());
    EXPECT_EQ(getFileSize(gs(path)), 10) << "nothing was written out there";
}

TEST(GFileStream, SharingAndRemoval)
{
    ghtest::ScratchDir dir;
    const std::string path = dir.write("f", "abc");
    {
        GFileStream reader(gs(path), GFileStream::OpenExisting, GStream::AccessRead);
        GFileStream second(gs(path), GFileStream::OpenExisting, GStream::AccessRead);
        EXPECT_THROW(GFileStream(gs(path), GFileStream::OpenAlways, GStream::AccessWrite), GExFileStreamError);
        EXPECT_FALSE(deleteFile(gs(path))) << "nobody deletes an open file";
        EXPECT_EQ(getFileSize(gs(path)), 3) << "readers share";
    }
    GFileStream s(gs(path), GFileStream::OpenExisting, GStream::AccessRead);
    EXPECT_EQ(s.fileName(), gs(path));
    // Removing closes the stream as well as deleting its file, so it works where deleteFile fails
    // on a file still held open.
    EXPECT_TRUE(s.remove());
    EXPECT_FALSE(fileExists(gs(path)));
    EXPECT_FALSE(s.close()) << "remove closed it";
    EXPECT_FALSE(s.remove()) << "nothing left to delete";
    EXPECT_FALSE(s.seek(0, GStream::OriginBegin));
    EXPECT_EQ(s.write("x", 1), 0);
    // A closed stream answers -1, which a caller can tell from the 0 of an open stream at its end.
    EXPECT_EQ(s.bytesLeft(), -1);
}

TEST(GFileStream, StringRecordsRefuseLengthsBeyondTheFile)
{
    ghtest::ScratchDir dir;
    const std::string path = dir / "f";
    {
        GFileStream out(gs(path), GFileStream::CreateNew, GStream::AccessWrite);
        ASSERT_TRUE(GString("abc").write(out));
        // A record that claims 4096 bytes but holds 3.
        const unsigned char bad[] = {0x00, 0x10, 0x00, 0x00, 'x', 'y', 'z'};
        // The length is stored in four bytes, low byte first: 00 10 00 00 is 0x1000, or 4096.
        ASSERT_EQ(out.write(bad, sizeof bad), 7);
    }
    // The explicit count of 7 is needed because the zero bytes of the length would end a plain
    // literal after its first byte.
    EXPECT_EQ(ghtest::readWhole(path).substr(0, 7), std::string("\x03\0\0\0abc", 7));
    GFileStream in(gs(path), GFileStream::OpenExisting, GStream::AccessRead);
    GString s;
    ASSERT_TRUE(s.read(in));
    EXPECT_EQ(s, GString("abc"));
    // The claimed length is more than the file has left, so the read fails and empties the string;
    // the "abc" from the record before does not survive.
    EXPECT_FALSE(s.read(in));
    EXPECT_TRUE(s.isEmpty());
}

TEST(GString, LoadFromFile)
{
    ghtest::ScratchDir dir;
    // The size is spelled out because of the zero byte, which loading must keep, along with the
    // carriage return and line feed.
    const std::string bytes("a\0b\r\nc", 6);
    const std::string file = dir.write("f", bytes);
    const std::string empty = dir.write("empty", "");

    GString s("before");
    ASSERT_TRUE(s.loadFromFile(gs(file)));
    EXPECT_EQ(std::string(s.data(), static_cast<size_t>(s.length())), bytes);

    // An empty file counts as a failure just like a missing one or a folder, and in each case the
    // string keeps its old text.
    for (const std::string& bad : {empty, dir / "missing", dir.path()}) {
        GString t("keep");
        EXPECT_FALSE(t.loadFromFile(gs(bad))) << bad;
        EXPECT_EQ(t, GString("keep")) << bad;
    }
    // A file another stream writes cannot be opened: false, not an exception.
    GFileStream writer(gs(file), GFileStream::OpenExisting, GStream::AccessWrite);
    GString t("keep");
    EXPECT_FALSE(t.loadFromFile(gs(file)));
    EXPECT_EQ(t, GString("keep"));
}
