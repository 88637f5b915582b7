#pragma once
// Concentric waves: rings around the picture's centre; each pixel moves along
// its radius by a sine of its distance from the centre.

#include "FxCommon.h"

class FxConcentricWaves : public InternEffect {
public:
    FxConcentricWaves();

    EffectId id() const override { return 27; }
    int16_t group() const override { return 10000; }
    GString name() const override { return LoadRStrG(49653); }
    bool hasParams() const override { return true; }
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;
    EffectParamTable* paramTable() override;
    void applyParamTable() override;
    void exportParams(GParamSet& params) const override;
    void importParams(const GParamSet& params) override;
    void setDefaults() override;

    int wave = 20;            // "Wave": the radial period is wave * pi / 2 pixels; apply limits it to 1..100
    int amplitude = 10;       // "Amplitude": the largest shift in pixels; apply limits it to 0..100
    bool highQuality = true;  // "HQ": clamped bilinear instead of the nearest pixel
};
