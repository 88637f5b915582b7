#pragma once
// Colour-model helpers shared by the blend modes, the effects and the colour
// dialogs: RGB and HSV in 32-bit floats, and packed 24-bit colours.
//
// Float channels run 0..1; the hue is in degrees 0..360. A packed colour
// holds red in bits 0-7, green in 8-15 and blue in 16-23 (the Windows colour
// value order).

#include <cstdint>

void rgbToHsv(float r, float g, float b, float& h, float& s, float& v);
// A hue outside 0..360 (or not a number) counts as 0, as does 360 itself.
void hsvToRgb(float h, float s, float v, float& r, float& g, float& b);

// The same conversion in integers on the values scaled by 255 (truncated),
// as the colour wheel paints it; the hue rule is that of hsvToRgb.
uint32_t hsvToPackedColor(float h, float s, float v);

// Each channel trunc(c * 255 + 0.5), added in at its place unclamped: the
// inputs must lie in 0..1.
uint32_t packColor(float r, float g, float b);
// Each byte * (1 / 255).
void unpackColor(uint32_t colour, float& r, float& g, float& b);
