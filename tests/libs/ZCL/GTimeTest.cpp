/*
 * Checks GTime as a count of whole seconds: to and from text, differences, and formatting in local
 * time. The text helper turns a time into a plain string, so the tables compare exact digits,
 * including values beyond 32 bits.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "GTime.h"

namespace {

std::string text(const GTime& t)
{
    // The preset text would show up in the comparison if toString reported success without writing
    // anything.
    GString s = "unchanged";
    EXPECT_TRUE(t.toString(s));
    return s.c_str();
}

TEST(GTime, TextFormIsWholeSeconds)
{
    EXPECT_EQ(text(GTime()), "0");
    EXPECT_EQ(text(GTime(time_t(1000))), "1000");
    EXPECT_EQ(text(GTime(time_t(-86400))), "-86400");
    // Past January 2038 the seconds no longer fit 32 bits.
    EXPECT_EQ(text(GTime(time_t(2147483648LL))), "2147483648");
    EXPECT_EQ(text(GTime(time_t(4102444800LL))), "4102444800");
}

TEST(GTime, FromStringTruncatesAndTakesNonNumbersAsZero)
{
    const struct {
        const char* text;
        const char* seconds;
    } cases[] = {
        {"12.9", "12"},   {"-12.9", "-12"}, {"", "0"},           {"abc", "0"},
        {"1e3", "1000"},  {"77xyz", "77"},  {"4102444800", "4102444800"},
        {"1e300", "0"},   {"nan", "0"},
    };
    for (const auto& c : cases) {
        // Starting from 5 shows that text which is no number really sets the time to 0 and doesn't
        // leave the old value.
        GTime t(time_t(5));
        EXPECT_TRUE(t.fromString(c.text));
        EXPECT_EQ(text(t), c.seconds) << c.text;
    }
}

TEST(GTime, DifferenceAndCopy)
{
    GTime earlier(time_t(1000));
    GTime later(time_t(4102444800LL));
    EXPECT_EQ(later.difference(earlier), 4102443800.0);
    EXPECT_EQ(earlier.difference(later), -4102443800.0);
    GTime copy;
    copy = later;
    EXPECT_EQ(copy.difference(later), 0.0);
    GTime now = GTime::now();
    EXPECT_GT(now.difference(earlier), 1.6e9);
}

TEST(GTime, FormatUsesLocalTime)
{
    const char* old = std::getenv("TZ");
    // Copied at once, because setenv may invalidate the pointer that getenv returned.
    std::string saved = old ? old : "";
    setenv("TZ", "UTC", 1);
    tzset();
    // 3723 seconds are 1 hour, 2 minutes and 3 seconds past midnight.
    EXPECT_EQ(GTime(time_t(4102444800LL + 3723)).format("%H:%M:%S %d.%m.%Y"), "01:02:03 01.01.2100");
    EXPECT_EQ(GTime().format(""), "");
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace
