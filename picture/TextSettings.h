#pragma once
// The 64-byte settings block of a text layer, stored with the layer in the
// picture record: 32-bit fields except the three switches, each a byte
// padded to four. Colours are Windows colour values (0x00BBGGRR).

#include <cstdint>

struct TextSettings {
    uint8_t alignment = 0;
    uint32_t textColor = 0;
    uint8_t shadowOn = 0;
    int32_t shadowDistance = 0;   // pixels
    int32_t shadowDirection = 0;  // degrees
    int32_t shadowTransparency = 0;  // percent
    uint32_t shadowColor = 0;
    int32_t shadowSmoothness = 0;  // pixels
    uint8_t bevelOn = 0;
    int32_t bevelShape = 0;
    int32_t lightDirection = 0;  // degrees
    int32_t bevelWidth = 0;
    int32_t inclination = 0;  // degrees
    int32_t depth = 0;
    int32_t gloss = 0;
    int32_t metal = 0;
};
static_assert(sizeof(TextSettings) == 64, "the text settings block is 64 bytes");
