/*
 * Checks the stream over a fixed memory block: how far reads, writes and seeks may go, what they
 * return at the edges, and when the end flag is set. The block never grows, so a write past its
 * end is shortened and a seek outside it is refused. The last test runs a chain of steps on one
 * stream, where each expected row depends on the rows before it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "GStream.h"

TEST(GMemStream, ReadAndSeekRules)
{
    char block[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    GMemStream s(block, 10, GStream::AccessRead);
    char buf[4];
    ASSERT_TRUE(s.seek(8, GStream::OriginBegin));
    EXPECT_FALSE(s.eof());
    // From position 8 only two of the ten bytes remain. The short read returns 2 and sets the end
    // flag.
    EXPECT_EQ(s.read(buf, 4), 2);
    EXPECT_TRUE(s.eof());
    EXPECT_EQ(buf[0], 8);

    GMemStream t(block, 10, GStream::AccessRead);
    // Seeking to the size itself is allowed and sets the end flag; one further is refused and
    // leaves the position alone.
    EXPECT_TRUE(t.seek(10, GStream::OriginBegin));
    EXPECT_TRUE(t.eof());
    EXPECT_FALSE(t.seek(11, GStream::OriginBegin));
    EXPECT_EQ(t.tell(), 10);
    EXPECT_FALSE(t.seek(-1, GStream::OriginBegin));
    EXPECT_EQ(t.tell(), 10);
    EXPECT_TRUE(t.seek(-1, GStream::OriginEnd));
    EXPECT_EQ(t.tell(), 9);
    EXPECT_TRUE(t.eof()) << "the end flag is never cleared";
    EXPECT_TRUE(t.seek(-2, GStream::OriginCurrent));
    EXPECT_EQ(t.tell(), 7);
    EXPECT_EQ(t.getChar(), 7);
}

TEST(GMemStream, WriteIsCutAtTheBlockEnd)
{
    char block[10] = {};
    GMemStream s(block, 10, GStream::AccessWrite);
    ASSERT_TRUE(s.seek(7, GStream::OriginBegin));
    EXPECT_EQ(s.write("abcde", 5), 3);
    EXPECT_EQ(std::string(block + 7, 3), "abc");
    EXPECT_EQ(s.putChar('x'), -1);
    EXPECT_FALSE(s.truncate(0));
    EXPECT_TRUE(s.flush());
    // A write cut short is not an error: the caller must compare the returned count to notice it.
    EXPECT_FALSE(s.failed());
    EXPECT_TRUE(s.good());
    EXPECT_EQ(s.bytesLeft(), 0);
}

TEST(GMemStream, PutCharReturnsTheValue)
{
    char block[2] = {};
    GMemStream s(block, 2, GStream::AccessWrite);
    // Only the low byte 0x41 is stored, but the whole argument comes back.
    EXPECT_EQ(s.putChar(0x141), 0x141);
    EXPECT_EQ(block[0], 0x41);
    EXPECT_EQ(s.read(nullptr, -5), 0);
}

TEST(GStream, PrintfIsBoundedTo1023Characters)
{
    std::string block(2000, '\0');
    GMemStream s(&block[0], 2000, GStream::AccessWrite);
    std::string text(1500, 'z');
    EXPECT_EQ(s.printf("%s", text.c_str()), 1023);
    EXPECT_EQ(s.tell(), 1023);
}

TEST(GMemStream, PositionAndEndFlagTable)
{
    // Each step runs on one 10-byte stream in order; the flag, once set, stays.
    enum Op { Seek, Read, Write };
    struct Step {
        Op op;
        int arg;
        int origin;  // for Seek
        int result;  // seek: 1/0; read and write: the count
        int pos;
        bool eof;
    };
    // From position 7, a seek by -8 would land on -1 and one by 4 on 11, so both return 0 and stay
    // at 7. Writing 12 bytes from position 0 stores 10 and sets the end flag, which the later
    // seeks back keep.
    const Step steps[] = {
        {Seek, 3, GStream::OriginBegin, 1, 3, false},    {Seek, 4, GStream::OriginCurrent, 1, 7, false},
        {Seek, -8, GStream::OriginCurrent, 0, 7, false}, {Seek, 4, GStream::OriginCurrent, 0, 7, false},
        {Read, 2, 0, 2, 9, false},                       {Write, 0, 0, 0, 9, false},
        {Seek, -10, GStream::OriginEnd, 1, 0, false},    {Seek, 1, GStream::OriginEnd, 0, 0, false},
        {Write, 12, 0, 10, 10, true},                    {Seek, -5, GStream::OriginEnd, 1, 5, true},
        {Read, 1, 0, 1, 6, true},                        {Seek, 0, GStream::OriginBegin, 1, 0, true},
    };
    char block[10] = {};
    const char source[12] = {};
    char sink[12];
    GMemStream s(block, 10, GStream::AccessReadWrite);
    int i = 0;
    for (const Step& st : steps) {
        int result = 0;
        if (st.op == Seek)
            result = s.seek(st.arg, st.origin) ? 1 : 0;
        else if (st.op == Read)
            result = s.read(sink, st.arg);
        else
            result = s.write(source, st.arg);
        EXPECT_EQ(result, st.result) << "step " << i;
        EXPECT_EQ(s.tell(), st.pos) << "step " << i;
        EXPECT_EQ(s.eof(), st.eof) << "step " << i;
        EXPECT_EQ(s.bytesLeft(), 10 - st.pos) << "step " << i;
        ++i;
    }
}
