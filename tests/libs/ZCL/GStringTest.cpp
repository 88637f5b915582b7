/*
 * Pins down the string class: buffer sizes, editing, searching, number conversion, formatting,
 * splitting and the stream form. Many tests are tables whose rows give an input and the exact
 * result, edge cases included. Buffer capacity is part of the tested behaviour, because formatted
 * output is cut to it and because shrinking or growing replaces the memory that a caller's pointer
 * may refer to. Strings hold a length and may contain zero bytes, but some operations stop at the
 * first zero, and the tests record which.
 */
#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "GException.h"
#include "GStream.h"
#include "GString.h"

namespace {

// The cap must be a power of two, since a capacity is rounded up to one: 31 characters and the
// final zero give 32, but 32 characters give 64.
GString withCapacity(int cap)
{
    // Built from cap - 1 characters, the buffer holds exactly cap bytes.
    return GString(std::string(static_cast<size_t>(cap - 1), 'q').c_str());
}

std::vector<std::string> pieces(const GStringVector& v)
{
    std::vector<std::string> out;
    // Copying by length keeps zero bytes inside a piece, which a copy through c_str() would lose.
    for (const GString& s : v)
        out.emplace_back(s.data(), static_cast<size_t>(s.length()));
    return out;
}

}  // namespace

TEST(GString, InitialCapacities)
{
    EXPECT_EQ(GString().capacity(), 32);
    EXPECT_EQ(GString().length(), 0);
    EXPECT_EQ(GString("").capacity(), 1);
    EXPECT_EQ(GString(static_cast<const char*>(nullptr)).length(), 0);
    // An integer argument is a number to print, not a capacity; such strings start with 1024
    // bytes.
    EXPECT_EQ(GString(7).capacity(), 1024);
    EXPECT_EQ(GString(7u).capacity(), 1024);
    EXPECT_EQ(GString("abc").capacity(), 4);
    EXPECT_EQ(GString(std::string(31, 'a').c_str()).capacity(), 32);
    EXPECT_EQ(GString(std::string(32, 'a').c_str()).capacity(), 64);
}

TEST(GString, ReserveFollowsThePowerOfTwoRule)
{
    struct Case {
        int startCap;
        int reserveFor;
        int wantCap;
    };
    // The request plus one byte for the final zero is rounded up to a power of two. The buffer
    // grows whenever that is larger, but shrinks only from 256 bytes up and only to a quarter or
    // less. So 256 asked for 60 needs 64 and shrinks, 256 asked for 100 needs 128 and stays, and
    // 128 asked for 0 stays too.
    const Case cases[] = {
        {1, 31, 32},       {1, 32, 64},     {256, 100, 256}, {256, 60, 64},
        {4096, 10, 16},    {128, 0, 128},   {64, 10, 64},    {512, 0, 1},
        {2048, 1023, 2048}, {4096, 1023, 1024},
    };
    for (const Case& c : cases) {
        GString s = withCapacity(c.startCap);
        ASSERT_EQ(s.capacity(), c.startCap);
        s.reserve(c.reserveFor);
        EXPECT_EQ(s.capacity(), c.wantCap) << c.startCap << " asked for " << c.reserveFor;
    }
}

TEST(GString, ReserveKeepsTheBytesThatFit)
{
    GString s = withCapacity(4096);
    s.reserve(10);
    EXPECT_EQ(s.capacity(), 16);
    // Of the 16 bytes one is the final zero, so 15 of the 4095 characters survive.
    EXPECT_EQ(s.length(), 15);
    EXPECT_EQ(s, GString(std::string(15, 'q').c_str()));
}

TEST(GString, ClearShrinksOnlyLargeBuffers)
{
    GString big = withCapacity(512);
    big.clear();
    EXPECT_EQ(big.capacity(), 1);
    EXPECT_TRUE(big.isEmpty());
    GString small = withCapacity(64);
    small.clear();
    EXPECT_EQ(small.capacity(), 64);
    // The kept buffer must start with a zero again, or c_str() would still show the old text.
    EXPECT_EQ(small.at(0), 0);
}

TEST(GString, LengthLimitThrows)
{
    GString s;
    EXPECT_THROW(s.reserve(1 << 30), GExNoMemory);
}

TEST(GString, NumberConstructors)
{
    EXPECT_EQ(GString(-42), "-42");
    EXPECT_EQ(GString(4000000000u), "4000000000");
    // A negative precision selects the default of six decimals.
    EXPECT_EQ(GString(1.5, -1), "1.500000");
    EXPECT_EQ(GString(2.345, 1), "2.3");
    EXPECT_EQ(GString(2.0, 0), "2");
}

TEST(GString, RawBytesAndZeroTerminatedViews)
{
    GString s;
    s.assign("ab\0cd", 5);
    EXPECT_EQ(s.length(), 5);
    // The byte after the last character is a zero even when the text itself holds zeros.
    EXPECT_EQ(s.at(5), 0);
    GString copy(s);
    EXPECT_EQ(copy.length(), 5);
    EXPECT_EQ(copy, s);
    // The zero-terminated operations see only "ab".
    EXPECT_EQ(s.toUpper(), "AB");
    EXPECT_EQ(s.toLower().length(), 2);
    EXPECT_EQ(s.compareNoCase(GString("AB")), 0);
    // find compares bytes, so it finds past the zero.
    EXPECT_EQ(s.find(GString("cd")), 3);
}

TEST(GString, AppendInsertAndConcatenate)
{
    GString s("abc");
    // The source is the string's own buffer. Six characters do not fit the 4 bytes of "abc", so
    // the buffer is replaced during the append, and the old bytes must stay readable until they
    // are copied.
    s += s;
    EXPECT_EQ(s, "abcabc");
    s += static_cast<const char*>(nullptr);
    EXPECT_EQ(s, "abcabc");
    s += s.c_str() + 3;
    EXPECT_EQ(s, "abcabcabc");
    EXPECT_EQ(GString("x") + GString("y"), "xy");
    EXPECT_EQ("x" + GString("y"), "xy");

    struct Case {
        int pos;
        const char* want;
    };
    // Positions from 0 to the length are valid, the length meaning append; others leave the text
    // unchanged.
    const Case cases[] = {{0, "Zab"}, {1, "aZb"}, {2, "abZ"}, {3, "ab"}, {-1, "ab"}};
    for (const Case& c : cases) {
        GString t("ab");
        t.insert(c.pos, 'Z');
        EXPECT_EQ(t, c.want) << "insert at " << c.pos;
    }
}

TEST(GString, SelfAssignmentFromOwnBuffer)
{
    GString s(std::string(300, 'a').c_str());
    // The source lies in the buffer being assigned to. By the reserve rule 300 characters occupy
    // 512 bytes and ten need only 16, so the buffer may be swapped while its tail is still needed.
    s = s.c_str() + 290;
    EXPECT_EQ(s, "aaaaaaaaaa");
    GString t("hello");
    GString& alias = t;
    t = alias;
    EXPECT_EQ(t, "hello");
}

TEST(GString, FindAndRfind)
{
    struct Case {
        const char* text;
        const char* needle;
        int start;
        int find;
        int rfind;
    };
    // The start applies to find only; rfind searches the whole text. An empty needle is never
    // found, and neither is one from a negative start. In "aaaa" the matches of "aa" may overlap:
    // find from 1 gives 1, rfind gives 2.
    const Case cases[] = {
        {"abcb", "b", 2, 3, 3},   {"abcb", "b", -1, -1, 3}, {"abcb", "", 0, -1, -1},
        {"C:\\dir\\", "\\", 0, 2, 6}, {"abc", "abc", 0, 0, 0}, {"", "x", 0, -1, -1},
        {"abc", "abcd", 0, -1, -1}, {"abcb", "b", 4, -1, 3},  {"aaaa", "aa", 1, 1, 2},
    };
    for (const Case& c : cases) {
        GString t(c.text);
        EXPECT_EQ(t.find(GString(c.needle), c.start), c.find) << c.text << " / " << c.needle;
        EXPECT_EQ(t.rfind(GString(c.needle)), c.rfind) << c.text << " / " << c.needle;
    }
}

TEST(GString, RfindStopsAtZeroBytes)
{
    GString s;
    s.assign("x\0ab", 4);
    GString needle;
    needle.assign("\0a", 2);
    // The comparison stops at the needle's zero byte, so it matches where the
    // text has a zero byte too, whatever follows; find compares all bytes.
    EXPECT_EQ(s.rfind(needle), 1);
    EXPECT_EQ(s.find(needle), 1);
    needle.assign("\0b", 2);
    EXPECT_EQ(s.rfind(needle), 1);
    EXPECT_EQ(s.find(needle), -1);
}

TEST(GString, Pieces)
{
    GString s("abcdef");
    // The second argument is a count, not an end position. Too large a count or -1 means the rest
    // of the text.
    EXPECT_EQ(s.substring(2, 10), "cdef");
    EXPECT_EQ(s.substring(2, -1), "cdef");
    EXPECT_EQ(s.substring(1, 2), "bc");
    EXPECT_EQ(s.substring(6, 3), "");
    EXPECT_EQ(s.left(3), "abc");
    EXPECT_EQ(s.right(2), "ef");
    EXPECT_EQ(s.right(6), "abcdef");
    EXPECT_EQ(s.right(60), "abcdef");
}

TEST(GString, CompareAndNullPointers)
{
    EXPECT_LT(GString("ab").compare(GString("abc")), 0);
    EXPECT_GT(GString("abc").compare(GString("ab")), 0);
    EXPECT_EQ(GString("").compare(GString("")), 0);
    // As a signed char 0xe4 would be -28 and sort before "a".
    EXPECT_LT(GString("a").compare(GString("\xe4")), 0);  // unsigned bytes
    EXPECT_EQ(GString("Hello").compareNoCase(GString("hELLO")), 0);
    EXPECT_TRUE(GString("a") < GString("b"));

    const char* null = nullptr;
    GString empty("");
    // Against a null pointer both operators answer false, so != is not the negation of == here.
    EXPECT_FALSE(empty == null);
    EXPECT_FALSE(empty != null);
    EXPECT_FALSE(null == empty);
    EXPECT_TRUE(GString("x") != "y");
    EXPECT_TRUE("x" == GString("x"));
}

TEST(GString, Conversions)
{
    int i = -1;
    double d = -1;
    EXPECT_TRUE(GString("123abc").toInt(i));
    EXPECT_EQ(i, 123);
    // The return value does not validate the text: without digits the result is still true, with
    // the value 0.
    EXPECT_TRUE(GString("abc").toInt(i));
    EXPECT_EQ(i, 0);
    EXPECT_TRUE(GString("2.5e1x").toDouble(d));
    EXPECT_DOUBLE_EQ(d, 25.0);
    EXPECT_TRUE(GString("").toDouble(d));
    EXPECT_EQ(d, 0.0);

    // Like a 32-bit atol, beyond the range of an int the value saturates.
    const struct {
        const char* text;
        int value;
    } ints[] = {{"99999999999", INT_MAX},   {"-99999999999", INT_MIN}, {"2147483647", INT_MAX},
                {"2147483648", INT_MAX},    {"-2147483648", INT_MIN},  {"-2147483649", INT_MIN},
                {"  +17 apples", 17},       {"99999999999999999999999", INT_MAX}};
    for (const auto& k : ints) {
        EXPECT_TRUE(GString(k.text).toInt(i));
        EXPECT_EQ(i, k.value) << k.text;
    }
}

// Numbers written to files and records read the same under any process
// locale; the GUI toolkit sets the user's.
TEST(GString, NumberTextsIgnoreTheProcessLocale)
{
    // The copy is needed because a later setlocale call may overwrite the returned text.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no German locale installed";
    double d = 0;
    EXPECT_EQ(GString(0.5, -1), "0.500000");
    EXPECT_EQ(GString(1234.5678, 2), "1234.57");
    EXPECT_TRUE(GString("1.5").toDouble(d));
    EXPECT_EQ(d, 1.5);
    // In the German locale the comma would be the decimal point and give 1.5; here parsing stops
    // at it.
    EXPECT_TRUE(GString("1,5").toDouble(d));
    EXPECT_EQ(d, 1.0) << "the comma is no decimal point";
    int i = 0;
    EXPECT_TRUE(GString("1.234").toInt(i));
    EXPECT_EQ(i, 1);
    // Failed EXPECT checks do not leave the test, so the locale is restored for the tests that
    // follow.
    std::setlocale(LC_ALL, before.c_str());
}

TEST(GString, FormattingIsBoundedByTheBuffer)
{
    const std::string text(2000, 'x');
    struct Case {
        int startCap;  // 0: a fresh string
        int wantLength;
        int wantCap;
    };
    // The results follow from reserving for 1023 characters and then cutting at the capacity less
    // one. So 2048 bytes are kept and hold all 2000 characters, while 4096 bytes shrink to 1024
    // and hold only 1023.
    const Case cases[] = {{0, 1023, 1024}, {2048, 2000, 2048}, {4096, 1023, 1024}, {16, 1023, 1024}};
    for (const Case& c : cases) {
        GString s = c.startCap ? withCapacity(c.startCap) : GString();
        s.format("%s", text.c_str());
        EXPECT_EQ(s.length(), c.wantLength) << c.startCap;
        EXPECT_EQ(s.capacity(), c.wantCap) << c.startCap;
        EXPECT_EQ(s.at(s.length()), 0);
    }
    GString own("abc");
    // The arguments point into the string being overwritten, so the output must be complete before
    // the old text goes.
    own.format("%s-%s", own.c_str(), own.c_str());
    EXPECT_EQ(own, "abc-abc");
}

TEST(GString, SplitTable)
{
    struct Case {
        const char* text;
        const char* sep;
        std::vector<std::string> want;
    };
    // A separator at the end adds no empty piece, but one at the start or a doubled one does.
    // Hence "," gives one empty piece and an empty text gives none. An empty separator returns the
    // text whole.
    const std::vector<Case> cases = {
        {"a,b,", ",", {"a", "b"}},
        {",a", ",", {"", "a"}},
        {"a,,b", ",", {"a", "", "b"}},
        {",", ",", {""}},
        {"", ",", {}},
        {"abc", "", {"abc"}},
        {"a::b", "::", {"a", "b"}},
        {"abc", ",", {"abc"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pieces(GString(c.text).split(GString(c.sep))), c.want) << c.text;
}

TEST(GString, JoinAndContains)
{
    GStringVector v;
    EXPECT_EQ(v.join(", "), "");
    v.push_back("a");
    v.push_back("");
    v.push_back("c");
    EXPECT_EQ(v.join("+"), "a++c");
    // Whole items are compared, so this is true only because an empty item was added.
    EXPECT_TRUE(v.contains(""));
    EXPECT_FALSE(v.contains("b"));
}

TEST(GString, ReplaceAllTable)
{
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        const char* want;
    };
    // The search goes from left to right and continues after the inserted text; otherwise "&" to
    // "&&" would never end. "aaa" therefore becomes "Xa", and an empty search text changes
    // nothing.
    const Case cases[] = {
        {"a&b&", "&", "&&", "a&&b&&"}, {"&", "&", "&&", "&&"}, {"xyz", "&", "&&", "xyz"},
        {"aaa", "aa", "X", "Xa"},      {"&&", "&", "X", "XX"},  {"", "a", "b", ""},
        {"abc", "", "X", "abc"},       {"a.b", ".", "", "ab"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GString(c.text).replaceAll(c.from, c.to), c.want) << c.text;
}

TEST(GString, UnescapeNewlines)
{
    // A doubled backslash is no escape of its own: the first one stays and the second joins the n
    // to make a newline. The lone backslash at the end is kept.
    GString s("a\\nb\\\\nc\\");
    s.unescapeNewlines();
    EXPECT_EQ(s, "a\nb\\\nc\\");
}

TEST(GString, StreamFormRoundTrip)
{
    uint8_t block[16] = {};
    GMemStream out(block, sizeof block, GStream::AccessWrite);
    ASSERT_TRUE(GString("abc").write(out));
    // The length comes first as four bytes, lowest byte first, then the characters without a final
    // zero.
    const uint8_t want[] = {3, 0, 0, 0, 'a', 'b', 'c'};
    EXPECT_EQ(std::memcmp(block, want, sizeof want), 0);

    GMemStream in(block, 7, GStream::AccessRead);
    GString back;
    ASSERT_TRUE(back.read(in));
    EXPECT_EQ(back, "abc");
}

TEST(GString, ReadRefusesShortAndHostileLengths)
{
    struct Case {
        std::vector<uint8_t> bytes;
        const char* why;
    };
    // The length is checked before the data is trusted: 2^30 and above is refused outright, and
    // 0x0fffffff, which is below that limit, because the stream holds only two more bytes.
    const std::vector<Case> cases = {
        {{3, 0, 0, 0, 'a'}, "ends after 5 bytes"},
        {{3, 0, 0}, "length cut"},
        {{}, "empty stream"},
        {{0xff, 0xff, 0xff, 0xff, 'a'}, "length above 2^30"},
        {{0, 0, 0, 0x40, 'a'}, "length exactly 2^30"},
        {{0xff, 0xff, 0xff, 0x0f, 'a', 'b'}, "length larger than the stream"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = c.bytes;
        GMemStream in(bytes.data(), static_cast<int>(bytes.size()), GStream::AccessRead);
        // The old content shows that a failed read empties the string instead of leaving it as it
        // was.
        GString s("previous");
        EXPECT_FALSE(s.read(in)) << c.why;
        EXPECT_TRUE(s.isEmpty()) << c.why;
    }
}

TEST(GString, ReadFromAStreamThatCannotTellItsSize)
{
    // A stream without bytesLeft: a huge length reads until the data runs out.
    class Unsized : public GMemStream {
    public:
        using GMemStream::GMemStream;
        // A negative answer means the size is unknown, so the length cannot be compared with it in
        // advance.
        int64_t bytesLeft() override { return -1; }
    };
    std::vector<uint8_t> bytes = {0xff, 0xff, 0xff, 0x0f, 'a', 'b'};
    Unsized in(bytes.data(), static_cast<int>(bytes.size()), GStream::AccessRead);
    GString s;
    EXPECT_FALSE(s.read(in));
    EXPECT_TRUE(s.isEmpty());

    std::vector<uint8_t> good = {2, 0, 0, 0, 'o', 'k'};
    Unsized in2(good.data(), static_cast<int>(good.size()), GStream::AccessRead);
    // The string that failed above can be read into again.
    EXPECT_TRUE(s.read(in2));
    EXPECT_EQ(s, "ok");
}
