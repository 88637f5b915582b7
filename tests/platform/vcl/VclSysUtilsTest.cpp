/*
 * Checks the conversions between numbers and text and the members of AnsiString, mostly through
 * tables of input and expected output. The expected texts assume a comma as decimal separator,
 * which is state shared by the whole process. The one test that switches it to a point switches it
 * back, and the others rely on that.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "VclSysUtils.h"

namespace {

// For ffFixed, precision limits the significant digits and digits sets the decimals. Where an
// exponent appears, digits is its minimum length: 2 gives "E05", 0 gives "E20".
struct FloatCase {
    double value;
    TFloatFormat format;
    int precision, digits;
    const char* expected;
};

TEST(VclSysUtils, FloatToStrFWithTheCommaSeparator)
{
    const FloatCase cases[] = {
        {1234.5, ffFixed, 4, 2, "1234,50"},
        {12345.6, ffFixed, 4, 2, "1,235E04"},  // more integer digits than precision
        {1.5, ffFixed, 4, 2, "1,50"},
        {-0.125, ffFixed, 4, 2, "-0,13"},      // half away from zero
        {0.125, ffFixed, 4, 2, "0,13"},
        {9999.996, ffFixed, 4, 2, "10000,00"},
        {-0.001, ffFixed, 4, 2, "0,00"},
        {0.0, ffFixed, 4, 0, "0"},
        {100.0, ffGeneral, 15, 0, "100"},
        {0.1, ffGeneral, 15, 0, "0,1"},
        {1e20, ffGeneral, 15, 0, "1E20"},
        {1.5e-7, ffGeneral, 15, 0, "1,5E-7"},
        {123456.0, ffGeneral, 4, 2, "1,235E05"},
        {2.0 / 3.0, ffGeneral, 4, 0, "0,6667"},
        {0.0, ffGeneral, 15, 0, "0"},
        {1234.5, ffExponent, 4, 2, "1,235E+03"},
        {-0.5, ffExponent, 3, 0, "-5,00E-1"},
    };
    for (const FloatCase& c : cases)
        EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits).std(), c.expected)
            << c.value << " " << c.format << " " << c.precision << " " << c.digits;
    EXPECT_EQ(FloatToStrF(NAN, ffFixed, 4, 2).std(), "NAN");
}

TEST(VclSysUtils, IntegerConversions)
{
    EXPECT_EQ(IntToStr(-42).std(), "-42");
    EXPECT_EQ(IntToStr(int64_t(1) << 40).std(), "1099511627776");
    // For a text that must fail, value is unused: StrToIntDef has to give the default -99, which
    // no valid case yields, and StrToInt has to throw.
    const struct {
        const char* text;
        bool ok;
        int value;
    } cases[] = {{"12", true, 12},   {"  -7", true, -7},         {"+3", true, 3},
                 {"$ff", true, 255}, {"0x10", true, 16},          {"2147483647", true, 2147483647},
                 {"-2147483648", true, -2147483647 - 1},          {"2147483648", false, 0},
                 {"1.5", false, 0},  {"", false, 0},               {"-", false, 0},
                 {"12 ", false, 0},  {"abc", false, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(StrToIntDef(c.text, -99), c.ok ? c.value : -99) << c.text;
        if (!c.ok) {
            EXPECT_THROW(StrToInt(c.text), EConvertError) << c.text;
        }
    }
}

TEST(VclSysUtils, StrToFloatReadsTheDecimalSeparator)
{
    EXPECT_DOUBLE_EQ(StrToFloat("1,50"), 1.5);
    EXPECT_DOUBLE_EQ(StrToFloat(" -2,5E3 "), -2500.0);
    EXPECT_DOUBLE_EQ(StrToFloat("7"), 7.0);
    // With the comma as separator a point is an error and not a thousands mark.
    for (const char* bad : {"1.5", "", ",", "1,5,0", "1E", "x", "inf"})
        EXPECT_THROW(StrToFloat(bad), EConvertError) << bad;
    plat::setDecimalSeparator('.');
    EXPECT_DOUBLE_EQ(StrToFloat("1.5"), 1.5);
    EXPECT_EQ(FloatToStrF(1.5, ffFixed, 4, 2).std(), "1.50");
    // Put back before the next checks, since later tests expect the comma.
    plat::setDecimalSeparator(',');
    try {
        StrToFloat("abc");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.ClassName(), "EConvertError");
        // Pos gives 0 when nothing is found, so this asks for the refused text, in quotes, within
        // the message.
        EXPECT_NE(e.GetMessage().Pos("'abc'"), 0);
    }
}

TEST(VclSysUtils, FormatFloatPictures)
{
    // The picture is written with a point for decimals and a comma for thousands, whatever the
    // output uses. Semicolons part the forms for positive, negative and zero values: -2 with
    // "0;(0)" gives "(2)", without a minus sign.
    const struct {
        const char* format;
        double value;
        const char* expected;
    } cases[] = {{"0.00", 3.14159, "3,14"},   {"0.##", 2.5, "2,5"},        {"#.##", 0.5, ",5"},
                 {"#,##0", 1234567.0, "1.234.567"}, {"000", 7.0, "007"},    {"0.0 'px'", 2.25, "2,3 px"},
                 {"0", -2.5, "-3"},           {"0;(0)", -2.0, "(2)"},      {"0;;'null'", 0.0, "null"},
                 {"", 0.25, "0,25"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatFloat(c.format, c.value).std(), c.expected) << c.format;
}

TEST(VclAnsiString, MembersCountFromOne)
{
    AnsiString s = "  Hallo Welt ";
    EXPECT_EQ(s.Trim().std(), "Hallo Welt");
    AnsiString t = s.Trim();
    EXPECT_EQ(t.Pos("Welt"), 7);
    EXPECT_EQ(t.Pos("x"), 0);
    // A count beyond the end is cut to what is there, and a start beyond it gives an empty string.
    EXPECT_EQ(t.SubString(7, 100).std(), "Welt");
    EXPECT_EQ(t.SubString(20, 2).std(), "");
    EXPECT_EQ(t[1], 'H');
    EXPECT_EQ(t.UpperCase().std(), "HALLO WELT");
    // Only ASCII letters change case here, so "Ä" stays as it is.
    EXPECT_EQ(AnsiString("ÄbC").LowerCase().std(), "Äbc");
    // Both calls change t itself: "Hallo " goes, then "Die " is put before the first character of
    // "Welt".
    t.Delete(1, 6).Insert("Die ", 1);
    EXPECT_EQ(t.std(), "Die Welt");
    EXPECT_EQ(AnsiString("12").ToInt(), 12);
    EXPECT_EQ(AnsiString(nullptr).c_str()[0], '\0');
    EXPECT_TRUE(SameText("abc", "ABC"));
    EXPECT_LT(AnsiCompareText("a", "B"), 0);
}

}  // namespace
