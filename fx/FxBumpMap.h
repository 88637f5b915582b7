#pragma once
// Bump map with a spot light: the brightness of a cross-shaped neighbourhood
// is each pixel's height; the height differences to the left and upper
// neighbours tilt the pixel's offset from the light, whose distance gives
// the light's strength on the pixel.

#include "FxCommon.h"

class FxBumpMap : public InternEffect {
public:
    FxBumpMap();

    EffectId id() const override { return 44; }
    int16_t group() const override { return 6000; }
    GString name() const override { return LoadRStrG(49348); }
    bool hasParams() const override { return true; }
    bool isNeutral() const override { return false; }
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;
    void exportParams(GParamSet& params) const override;
    void importParams(const GParamSet& params) override;
    void setDefaults() override;

    // apply limits the positions to 0..100 and the others to 1..100.
    int horzPos = 50;          // "HorzPos": the light's column, percent of the width
    int vertPos = 50;          // "VertPos": the light's row, percent of the height
    int lightWidth = 90;       // "LightWidth": horizontal spread of the beam
    int lightHeight = 90;      // "LightHeight": vertical spread of the beam
    int roughness = 20;        // "Roughness": weight of the height differences
    int intensity = 30;        // "Intensity": fall-off of the light with distance
    bool metallic = true;      // "Metallic": the result takes the light colour
    int32_t color = 0xFFFFFF;  // "Color", 0x00RRGGBB: the light colour, used when metallic
};
