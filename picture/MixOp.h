#pragma once
// MixOp: how a layer (the upper image U) is laid over what lies below it (the
// lower image L). Colour arithmetic is on bytes and truncating throughout.
//
// Three routines apply the same operations:
// - PixMapARGB32::mix (whole images through a mask; see PixMapARGB32.h) and
//   mixPixels, its kernel over one run of pixels;
// - mixColors: one pair of packed colours, weighted by the upper alpha;
// - mixColorsWithAlpha: the same, and the alphas combined as well.
// Codes 6 and 7 compare the largest channels of both pixels; on a tie the
// image mix keeps L, the colour mixes take U.
//
// Transparency is a percent 0..100: the share of L kept (0 shows the mix
// result, 100 the lower image).

#include <cstdint>

using MixOp = uint8_t;

namespace mixop {
constexpr MixOp Normal = 0;
constexpr MixOp Addition = 1;       // min(L + U, 255)
constexpr MixOp Subtraction = 2;    // max(L - U, 0)
constexpr MixOp Multiply = 3;       // L * U / 255
constexpr MixOp Divide = 4;         // L / U unscaled, L where U is 0
constexpr MixOp Difference = 5;     // |L - U|
constexpr MixOp Lighter = 6;        // the pixel whose largest channel is greater
constexpr MixOp Darker = 7;         // the pixel whose largest channel is smaller
constexpr MixOp Color = 8;          // hue and saturation of U, value of L
constexpr MixOp Hue = 9;            // hue of U, saturation and value of L
constexpr MixOp Saturation = 10;    // saturation of U, hue and value of L
constexpr MixOp Value = 11;         // hue and saturation of L, value of U
constexpr MixOp Invert = 12;        // 255 - U
constexpr MixOp And = 13;
constexpr MixOp Or = 14;
constexpr MixOp Xor = 15;
constexpr MixOp Red = 16;           // red of U, green and blue of L
constexpr MixOp Green = 17;
constexpr MixOp Blue = 18;
// Codes from here on (and every byte of 128 or more) act as Normal.
constexpr int Count = 19;
}  // namespace mixop

// lower 0x..RRGGBB (top byte ignored), upper 0xAARRGGBB; the upper alpha and
// the transparency weigh the mix against L. The result is 0x00RRGGBB.
uint32_t mixColors(uint32_t lower, uint32_t upper, MixOp mixOp, int transparency);
// Colours as mixColors; the alpha is (65535 - (255 - La) * (255 - Ua)) >> 8,
// whatever the transparency, so two fully transparent pixels give alpha 1.
uint32_t mixColorsWithAlpha(uint32_t lower, uint32_t upper, MixOp mixOp, int transparency);

// Runs of count pixels, pixel i of every span with pixel i of the others.
// out may be lower or upper itself (the same pixels), never partly
// overlapping them.
//
// The image mix: mask null counts as 255 everywhere; a mask byte of 0 keeps
// the lower pixel, alpha included; any other gives the upper alpha.
void mixPixels(uint32_t* out, const uint32_t* lower, const uint32_t* upper, const uint8_t* mask, int64_t count,
               MixOp mixOp, int transparency);
void mixColorsPixels(uint32_t* out, const uint32_t* lower, const uint32_t* upper, int64_t count, MixOp mixOp,
                     int transparency);
void mixColorsWithAlphaPixels(uint32_t* out, const uint32_t* lower, const uint32_t* upper, int64_t count,
                              MixOp mixOp, int transparency);
