#pragma once
// Barrel and pincushion distortion by a cubic radial law, with a background
// colour where the samples leave the picture.

#include "FxCommon.h"

class FxBarrelPin : public InternEffect {
public:
    FxBarrelPin();

    EffectId id() const override { return 55; }
    int16_t group() const override { return 10000; }
    GString name() const override { return LoadRStrG(50086); }
    bool hasParams() const override { return true; }
    bool isNeutral() const override { return value == 0; }
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;
    EffectParamTable* paramTable() override;
    void applyParamTable() override;
    void exportParams(GParamSet& params) const override;
    void importParams(const GParamSet& params) override;
    void setDefaults() override;

    int value = 0;                // "Value": positive barrel, negative pincushion; apply limits it to -100..100
    int32_t color = 0xFFFFFF;     // "Color", 0x00RRGGBB: the background, used with alpha 255
    bool avoidBorders = false;    // "AvoidBorders": a reference radius that shows no background
};
