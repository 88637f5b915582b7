#pragma once
// Add noise: darkens a share of the selected pixels by pseudo-random amounts
// drawn from a position-keyed source with a fixed seed, so a pixel always
// gets the same noise.

#include "FxCommon.h"

class FxAddNoise : public InternEffect {
public:
    static constexpr int kSeed = 587733363;

    FxAddNoise();

    EffectId id() const override { return 23; }
    int16_t group() const override { return 7000; }
    GString name() const override { return "Rauschen hinzufügen"; }
    bool hasParams() const override { return true; }
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;
    EffectParamTable* paramTable() override;
    void applyParamTable() override;
    void exportParams(GParamSet& params) const override;
    void importParams(const GParamSet& params) override;
    void setDefaults() override;
    void loadPreset(int n) override;

    int amount = 50;    // "Amount", percent; apply limits it to 1..100
    int density = 80;   // "Density", percent of noisy pixels
    bool color = true;  // "Color": a separate amount per channel
};
