/*
 * Checks the 16-bit-per-channel colour, its packed 32-bit forms, interpolation and the conversion
 * to hue, saturation and brightness, along with small helpers for pixel formats, byte order and
 * resolution. An 8-bit channel is kept in the high byte of its 16-bit field, and the packed forms
 * read that high byte back. HSB starts from the same fields, which is why its expected brightness
 * is a fraction of 256 and not of 255. One test compares HSB with Python's colorsys, so it needs
 * /usr/bin/python3 on the machine.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "GColor.h"

namespace {

TEST(GColor, ConstructorsAndPackedForms)
{
    // The bytes move up by eight bits: 255 becomes 0xFF00 and 128 becomes 0x8000. getARGB has red
    // above blue, the ColorRef forms have blue above red, and the forms without alpha leave the
    // top byte zero.
    const GColor c(255, 128, 0, 255);
    EXPECT_EQ(c.red, 0xFF00);
    EXPECT_EQ(c.green, 0x8000);
    EXPECT_EQ(c.blue, 0);
    EXPECT_EQ(c.getARGB(), 0xFFFF8000u);
    EXPECT_EQ(c.getRGB(), 0x00FF8000u);
    EXPECT_EQ(c.getColorRef(), 0x000080FFu);
    EXPECT_EQ(c.getColorRefAlpha(), 0xFF0080FFu);

    const GColor fromRef(0x000000FF);
    EXPECT_EQ(fromRef, GColor(255, 0, 0, 0)) << "a Windows colour value has red lowest";
    GColor argb;
    argb.setARGB(0x000000FF);
    EXPECT_EQ(argb, GColor(0, 0, 255, 0));
    GColor ref;
    ref.setColorRef(0x80112233);
    EXPECT_EQ(ref, GColor(0x33, 0x22, 0x11, 0x80));
    // The cast picks the int constructor for a value with its top bit set; the alpha 0xC0 must
    // come through the negative int unchanged.
    EXPECT_EQ(GColor(int(0xC0ABCDEF)).getColorRefAlpha(), 0xC0ABCDEFu);
}

TEST(GColor, PackingTakesTheHighByte)
{
    GColor c;
    // The low bytes are chosen so that rounding would show: 0x12FF must pack as 0x12, not 0x13,
    // though the field itself keeps all 16 bits.
    c.setChannels(0x12FF, 0x3401, 0x5680, 0x78FE);
    EXPECT_EQ(c.red, 0x12FF);
    EXPECT_EQ(c.getARGB(), 0x78123456u);
    EXPECT_EQ(c.getColorRefAlpha(), 0x78563412u);
}

TEST(GColor, TrailingFieldsGoWithCopies)
{
    EXPECT_EQ(GColor().extra32, 0u);
    EXPECT_EQ(GColor(1, 2, 3, 4).extra32, 0u);
    GColor c(1, 2, 3, 4);
    c.extra32 = 0xDEADBEEF;
    c.extra16 = 0x1234;
    const GColor copy(c);
    EXPECT_EQ(copy.extra32, 0xDEADBEEFu);
    EXPECT_EQ(copy.extra16, 0x1234);
    GColor assigned;
    assigned = c;
    EXPECT_EQ(assigned.extra32, 0xDEADBEEFu);
    EXPECT_EQ(assigned.extra16, 0x1234);
}

TEST(GColor, Interpolate)
{
    // The middle of black and white is 0xFF00 * 5 / 10 = 32640, or 0x7F80. Alpha comes out as
    // 0xFFFF whatever the two inputs hold (0 or 9 here), except for the empty range {3, 3}, which
    // would divide by zero and gives an all-zero colour instead.
    struct Case {
        GColor a, b;
        GColor::Range range;
        int position;
        uint16_t r, g, bl, alpha;
    } cases[] = {
        {GColor(0, 0, 0, 0), GColor(255, 255, 255, 0), {0, 10}, 5, 0x7F80, 0x7F80, 0x7F80, 0xFFFF},
        {GColor(0, 0, 0, 0), GColor(255, 255, 255, 0), {3, 3}, 3, 0, 0, 0, 0},
        {GColor(200, 100, 0, 9), GColor(0, 100, 200, 9), {0, 10}, 0, 200 << 8, 100 << 8, 0, 0xFFFF},
        {GColor(200, 100, 0, 9), GColor(0, 100, 200, 9), {0, 10}, 10, 0, 100 << 8, 200 << 8, 0xFFFF},
        // Truncation toward zero: (0 - 0xFF00) * 1 / 3 = -21760, not -21761.
        {GColor(255, 0, 0, 0), GColor(0, 0, 0, 0), {0, 3}, 1, 0xFF00 - 21760, 0, 0, 0xFFFF},
        // A falling range: (p - start) / (end - start) = (-3) / (-6).
        {GColor(0, 0, 0, 0), GColor(255, 0, 0, 0), {10, 4}, 7, 0x7F80, 0, 0, 0xFFFF},
        // 0xFF00 * 50000 overflows 32 bits; the quotient must still be exact.
        {GColor(0, 0, 0, 0), GColor(255, 255, 255, 0), {0, 100000}, 50000, 0x7F80, 0x7F80, 0x7F80, 0xFFFF},
    };
    for (const Case& c : cases) {
        const GColor got = GColor::interpolate(c.a, c.b, c.range, c.position);
        EXPECT_EQ(got.red, c.r) << c.range.start << ".." << c.range.end << " at " << c.position;
        EXPECT_EQ(got.green, c.g);
        EXPECT_EQ(got.blue, c.bl);
        EXPECT_EQ(got.alpha, c.alpha);
    }
}

TEST(HSB, FromColor)
{
    // Brightness is the largest channel over 256, so 255 gives 0.99609375. Saturation is the
    // spread over the largest channel: (200 - 100) / 200 = 0.5. A hue below zero wraps by one: for
    // (255, 0, 128) it is -128 / 255 / 6, about -0.084, which becomes 0.916. Black and grey have
    // no spread and take hue and saturation 0.
    struct Case {
        unsigned char r, g, b;
        double hue, saturation, brightness;
    } cases[] = {
        {255, 0, 0, 0.0, 1.0, 0.99609375},
        {0, 0, 255, 2.0 / 3.0, 1.0, 0.99609375},
        {0, 255, 0, 1.0 / 3.0, 1.0, 0.99609375},
        {255, 0, 128, 1.0 - 128.0 / (6.0 * 255.0), 1.0, 0.99609375},
        {0, 0, 0, 0.0, 0.0, 0.0},
        {128, 128, 128, 0.0, 0.0, 0.5},
        // Ties of red with green or blue take red's formula; with blue its -1/6 wraps to 5/6.
        {200, 200, 100, 1.0 / 6.0, 0.5, 200.0 / 256.0},
        {200, 100, 200, 5.0 / 6.0, 0.5, 200.0 / 256.0},
    };
    for (const Case& c : cases) {
        const HSB hsb(GColor(c.r, c.g, c.b, 255));
        EXPECT_NEAR(hsb.hue, c.hue, 1e-12) << int(c.r) << " " << int(c.g) << " " << int(c.b);
        EXPECT_NEAR(hsb.saturation, c.saturation, 1e-12);
        EXPECT_DOUBLE_EQ(hsb.brightness, c.brightness);
    }
}

// Python's colorsys, fed the channel values over 256 as the colour holds them,
// on a grid that steps through every tie of the largest and smallest channel.
TEST(HSB, AgreesWithColorsysOnAGrid)
{
    // The script stands between double quotes on the shell's command line, so it may contain
    // single quotes only.
    const char* script =
        "import colorsys, itertools\n"
        "levels = list(range(0, 256, 15)) + [1, 128, 254]\n"
        "for r, g, b in itertools.product(levels, repeat=3):\n"
        "    print(r, g, b, *('%.17g' % v for v in colorsys.rgb_to_hsv(r / 256, g / 256, b / 256)))\n";
    std::FILE* pipe = popen(("/usr/bin/python3 -c \"" + std::string(script) + "\"").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    int r, g, b, rows = 0;
    double h, s, v;
    while (std::fscanf(pipe, "%d %d %d %lf %lf %lf", &r, &g, &b, &h, &s, &v) == 6) {
        const HSB hsb(GColor(uint8_t(r), uint8_t(g), uint8_t(b), 255));
        EXPECT_NEAR(hsb.hue, h, 1e-9) << r << " " << g << " " << b;
        EXPECT_NEAR(hsb.saturation, s, 1e-9) << r << " " << g << " " << b;
        EXPECT_NEAR(hsb.brightness, v, 1e-9) << r << " " << g << " " << b;
        ++rows;
    }
    // A script that fails to run would end the loop early with no mismatch seen; the exit status
    // and the row count catch that. The levels are 18 steps of 15 from 0 to 255 plus three more,
    // 21 in all.
    ASSERT_EQ(pclose(pipe), 0);
    EXPECT_EQ(rows, 21 * 21 * 21);
}

TEST(PixelFormat, BitsPerPixel)
{
    // Codes that name no known format must give 0, among them neighbours of valid ones such as
    // 109, 203 and 305, and the negative -24.
    struct Case {
        int code, bits;
    } cases[] = {
        {15, 15}, {16, 16}, {24, 24}, {32, 32},  {48, 48},  {64, 64},  {101, 1}, {104, 4}, {108, 8},
        {109, 0}, {100, 0}, {201, 1}, {202, 2},  {203, 0},  {204, 4},  {207, 0}, {208, 8}, {216, 16},
        {301, 1}, {305, 0}, {308, 8}, {316, 16}, {400, 32}, {0, 0},    {-24, 0}, {8, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bitsPerPixel(c.code), c.bits) << c.code;
}

TEST(ByteOrderAndResolution, SwapsAndDpi)
{
    EXPECT_EQ(swapBytes32(0x11223344u), 0x44332211u);
    EXPECT_EQ(swapBytes32(0xFF000080u), 0x800000FFu);
    EXPECT_EQ(swapBytes16(0x1122), 0x2211);
    EXPECT_EQ(int(dotsPerCmToDpi(28)), 71);
    EXPECT_EQ(int(dotsPerMeterToDpi(2835)), 72);
    // 3937 * 0.0254 is 99.9998, which the int cast would cut to 99, so the result must have
    // reached 100 before the cast.
    EXPECT_EQ(int(dotsPerMeterToDpi(3937)), 100);
}

}  // namespace
