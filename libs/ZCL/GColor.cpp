/*
 * Packs and unpacks colours, blends them, and derives hue, saturation and brightness from them.
 * Unpacking puts a byte in the high half of a 16-bit channel and packing takes that half back, so
 * a byte survives the round trip. Blending and the HSB form work on the full 16-bit channels.
 * Pixel depths come from a separate lookup by format code.
 */
#include "GColor.h"

namespace {

uint16_t channel(uint32_t value, int shift)
{
    return static_cast<uint16_t>((value >> shift & 0xFFu) << 8);
}

uint32_t byte(uint16_t channelValue, int shift)
{
    // The low half is dropped, not rounded: 0x12FF gives 0x12.
    return uint32_t(channelValue >> 8) << shift;
}

// From 0 to 0xFF00, offset 1 of span 4 gives 65280 * 1 / 4 = 16320. The span must not be 0.
uint16_t interpolateChannel(uint16_t a, uint16_t b, int64_t offset, int64_t span)
{
    // 64-bit product: a gradient over more than 32767 positions would overflow
    // 32 bits. The sum keeps 16 bits, so positions outside the range wrap.
    const int64_t delta = (int64_t(b) - int64_t(a)) * offset / span;
    return static_cast<uint16_t>(int64_t(a) + delta);
}

}  // namespace

GColor::GColor(unsigned char r, unsigned char g, unsigned char b, unsigned char a)
    : red(uint16_t(r << 8)), green(uint16_t(g << 8)), blue(uint16_t(b << 8)), alpha(uint16_t(a << 8))
{
}

GColor::GColor(int colorRef)
{
    setColorRef(static_cast<uint32_t>(colorRef));
}

void GColor::setARGB(uint32_t value)
{
    alpha = channel(value, 24);
    red = channel(value, 16);
    green = channel(value, 8);
    blue = channel(value, 0);
}

void GColor::setColorRef(uint32_t value)
{
    alpha = channel(value, 24);
    blue = channel(value, 16);
    green = channel(value, 8);
    red = channel(value, 0);
}

void GColor::setChannels(uint16_t r, uint16_t g, uint16_t b, uint16_t a)
{
    red = r;
    green = g;
    blue = b;
    alpha = a;
}

uint32_t GColor::getRGB() const
{
    return byte(red, 16) | byte(green, 8) | byte(blue, 0);
}

uint32_t GColor::getARGB() const
{
    return byte(alpha, 24) | getRGB();
}

uint32_t GColor::getColorRef() const
{
    return byte(blue, 16) | byte(green, 8) | byte(red, 0);
}

uint32_t GColor::getColorRefAlpha() const
{
    // getColorRef is virtual, so an override in a derived class also decides the low 24 bits here.
    return byte(alpha, 24) | getColorRef();
}

GColor GColor::interpolate(const GColor& a, const GColor& b, Range range, int position)
{
    GColor result;
    // Leaving here keeps a span of 0 away from the divisions below.
    if (range.end == range.start)
        return result;
    const int64_t offset = int64_t(position) - range.start;
    const int64_t span = int64_t(range.end) - range.start;
    result.red = interpolateChannel(a.red, b.red, offset, span);
    result.green = interpolateChannel(a.green, b.green, offset, span);
    result.blue = interpolateChannel(a.blue, b.blue, offset, span);
    // The alphas of a and b play no part in the result.
    result.alpha = 0xFFFF;
    return result;
}

HSB::HSB(const GColor& color)
{
    // Dividing by 65536, not 65535: an 8-bit 255 gives 0.99609375.
    const double r = color.red / 65536.0;
    const double g = color.green / 65536.0;
    const double b = color.blue / 65536.0;
    double max = r > g ? r : g;
    max = b > max ? b : max;
    double min = r < g ? r : g;
    min = b < min ? b : min;
    const double delta = max - min;
    brightness = max;
    // Black has max 0, so the ratio is not formed for it.
    saturation = max != 0.0 ? delta / max : 0.0;
    // Black and greys keep hue 0; for them delta is 0 and could not serve as the divisor below.
    if (saturation == 0.0)
        return;
    // Red is tested first, so a tie of red with another channel takes red's formula.
    if (max == r)
        hue = (g - b) / (6.0 * delta);
    else if (max == g)
        hue = (b - r) / (6.0 * delta) + 1.0 / 3.0;
    else
        hue = (r - g) / (6.0 * delta) + 2.0 / 3.0;
    // Only red's formula can go negative, when blue exceeds green: full red and blue without green
    // give -1/6, which becomes 5/6.
    if (hue < 0.0)
        hue += 1.0;
    else if (hue >= 1.0)
        hue -= 1.0;
}

int bitsPerPixel(int code)
{
    struct Entry {
        int code;
        int bits;
    };
    static const Entry kFormats[] = {
        {15, 15},  {16, 16},  {24, 24},  {32, 32},  {48, 48},  {64, 64},  {201, 1},
        {202, 2},  {204, 4},  {208, 8},  {216, 16}, {301, 1},  {302, 2},  {304, 4},
        {308, 8},  {316, 16}, {400, 32},
    };
    // Palette codes carry their depth in the code itself: 104 means 4 bits.
    if (code >= 101 && code <= 108)
        return code - 100;
    for (const Entry& e : kFormats)
        if (e.code == code)
            return e.bits;
    return 0;
}
