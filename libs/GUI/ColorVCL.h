#pragma once
// A colour of the class library whose packed value is a VCL TColor
// (0x00BBGGRR), so that it can be handed to VCL drawing calls as it is.

#include <cstdint>

#include "GColor.h"

class ColorVCL : public GColor {
public:
    // Black, alpha 0.
    ColorVCL() = default;
    ColorVCL(unsigned char r, unsigned char g, unsigned char b, unsigned char a) : GColor(r, g, b, a) {}
    ColorVCL(const GColor& color) : GColor(color) {}
    // Through the source's packed value: only the high bytes of its channels
    // survive, and a ColorVCL source (whose packed value has no alpha) gives
    // alpha 0.
    explicit ColorVCL(const GColor* color) : GColor(int(color->getColorRefAlpha())) {}
    ~ColorVCL() override = default;

    // The base value 0xAABBGGRR with the alpha byte cleared.
    uint32_t getColorRefAlpha() const override { return packed(); }
    uint32_t packed() const { return GColor::getColorRefAlpha() & 0x00FFFFFFu; }
    uint32_t toTColor() const { return getColorRefAlpha(); }
    uint32_t asTColor() const { return getColorRefAlpha(); }

    static ColorVCL interpolate(const GColor& a, const GColor& b, Range range, int position)
    {
        return ColorVCL(GColor::interpolate(a, b, range, position));
    }
};
