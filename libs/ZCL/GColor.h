#pragma once
// Colours, their hue/saturation/brightness form, the pixel-format codes, the
// byte swaps of big-endian records and the resolution conversions.
//
// A GColor channel holds an 8-bit value v as v * 256: the byte sits in the
// high half and every packing operation takes the high byte.

#include <cstdint>

class GColor {
public:
    // A range of positions for interpolate; end equal to start is empty.
    struct Range {
        int start;
        int end;
    };

    // Transparent black.
    GColor() = default;
    GColor(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
    // From a Windows colour value 0xAABBGGRR (so 0x00BBGGRR gives alpha 0).
    explicit GColor(int colorRef);
    GColor(const GColor&) = default;
    GColor& operator=(const GColor&) = default;
    virtual ~GColor() = default;

    // 0xAARRGGBB.
    void setARGB(uint32_t value);
    // 0xAABBGGRR.
    void setColorRef(uint32_t value);
    // The 16-bit channel values as they are.
    void setChannels(uint16_t r, uint16_t g, uint16_t b, uint16_t a);

    uint32_t getRGB() const;   // 0x00RRGGBB
    uint32_t getARGB() const;  // 0xAARRGGBB
    virtual uint32_t getColorRef() const;       // 0x00BBGGRR
    virtual uint32_t getColorRefAlpha() const;  // 0xAABBGGRR

    // Red, green and blue at position within range, linear from a to b on the
    // 16-bit channels with the quotient truncated toward zero; alpha opaque.
    // An empty range gives transparent black.
    static GColor interpolate(const GColor& a, const GColor& b, Range range, int position);

    bool operator==(const GColor& other) const
    {
        return red == other.red && green == other.green && blue == other.blue && alpha == other.alpha;
    }
    bool operator!=(const GColor& other) const { return !(*this == other); }

    uint16_t red = 0;
    uint16_t green = 0;
    uint16_t blue = 0;
    uint16_t alpha = 0;
    // Two fields for the holder's own use: no colour operation reads or sets
    // them, copies carry them along.
    uint32_t extra32 = 0;
    uint16_t extra16 = 0;
};

// Hue, saturation and brightness, each in 0..1 (a full turn of hue wraps to 0).
class HSB {
public:
    HSB() = default;
    explicit HSB(const GColor& color);
    virtual ~HSB() = default;

    double hue = 0.0;
    double saturation = 0.0;
    double brightness = 0.0;
};

// Pixel-format codes: 24, 32, 48, 64 and 15, 16 (colour), 101..108 (palette of
// 1..8 bits), 201/202/204/208/216 (grey), 301/302/304/308/316 (grey with
// alpha), 400 (CMYK). 32 is the format of PixMapARGB32, 208 of 8-bit channels.
using PixelFormat = int16_t;

// Bits per pixel of a format code; 0 for a code that names no format.
int bitsPerPixel(int code);

inline uint16_t swapBytes16(uint16_t value)
{
    return static_cast<uint16_t>(value << 8 | value >> 8);
}

inline uint32_t swapBytes32(uint32_t value)
{
    return value << 24 | (value & 0xFF00u) << 8 | (value >> 8 & 0xFF00u) | value >> 24;
}

// Resolutions to dots per inch, + 0.5 so that the callers' truncation rounds.
inline double dotsPerCmToDpi(double value)
{
    return value * 2.54 + 0.5;
}

inline double dotsPerMeterToDpi(double value)
{
    return value * 2.54 * 0.01 + 0.5;
}
