#pragma once
// Emboss with light: the brightness of each pixel, optionally smoothed over
// its 3 x 3 neighbourhood, is a height field; its slope against a light
// direction shifts the pixel's colour, tinted by the light colour, with a
// highlight curve for the brightest slopes.

#include "FxCommon.h"

class FxEmboss : public InternEffect {
public:
    FxEmboss();

    EffectId id() const override { return 46; }
    int16_t group() const override { return 6000; }
    GString name() const override { return LoadRStrG(49914); }
    bool hasParams() const override { return true; }
    bool isNeutral() const override { return false; }
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;
    void exportParams(GParamSet& params) const override;
    void importParams(const GParamSet& params) override;
    void setDefaults() override;

    int direction = 0;        // "Direction" of the light in hundredths of a degree
    int depth = 75;           // "Depth": steeper slopes when larger; apply limits it to 1..100
    int envLight = 50;        // "EnvLight": ambient light; apply limits it to 0..100
    int smooth = 100;         // "Smooth": percent of the smoothed height; apply limits it to 0..100
    int glanz = 100;          // "Glanz": gloss of the highlight curve; apply limits it to 0..300
    int inclination = 0;      // "Inclination" of the light in degrees; apply limits it to 0..90
    int metal = 0;            // "Metal": stretches the highlight curve's phase
    int32_t color = 0xFFFFFF; // "Color", 0x00RRGGBB: the light colour
};
