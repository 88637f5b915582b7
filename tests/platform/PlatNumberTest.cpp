/*
 * Checks that plat formats and parses doubles with a point as the decimal sign even under a German
 * LC_NUMERIC.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "PlatNumber.h"

TEST(PlatNumber, FormatsAndParsesInTheCLocale)
{
    EXPECT_EQ(plat::formatDoubleC("%f", 0.5), "0.500000");
    EXPECT_EQ(plat::formatDoubleC("%.0f", 1000.0), "1000");
    // "%f" of a large double is longer than any small buffer.
    std::string big = plat::formatDoubleC("%f", 1e300);
    // 1e300 prints 301 digits, then the point and six decimals.
    EXPECT_EQ(big.size(), 301u + 7u);
    EXPECT_EQ(plat::parseDoubleC(big.c_str()), 1e300);

    const char* text = "12.9abc";
    const char* end = nullptr;
    EXPECT_EQ(plat::parseDoubleC(text, &end), 12.9);
    EXPECT_EQ(end, text + 4);
    text = "abc";
    EXPECT_EQ(plat::parseDoubleC(text, &end), 0.0);
    // Nothing parsed: end stays at the start of the text.
    EXPECT_EQ(end, text);
}

TEST(PlatNumber, AGermanProcessLocaleChangesNothing)
{
    // Copied, since a later setlocale may overwrite the returned buffer.
    std::string before = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no German locale installed";
    EXPECT_EQ(plat::formatDoubleC("%f", 0.5), "0.500000");
    EXPECT_EQ(plat::parseDoubleC("2.25"), 2.25);
    std::setlocale(LC_NUMERIC, before.c_str());
}
