#pragma once
// Scatter: every selected pixel takes the whole pixel (alpha included) at a
// pseudo-random offset drawn from a position-keyed source with a fixed seed,
// mirrored back into the picture at its edges.

#include "FxCommon.h"

class FxRandomize : public InternEffect {
public:
    static constexpr int kSeed = 587733363;

    FxRandomize();

    EffectId id() const override { return 24; }
    int16_t group() const override { return 7000; }
    GString name() const override { return "Zerstreuen"; }
    bool hasParams() const override { return true; }
    bool isNeutral() const override { return scatterX == 0 && scatterY == 0; }
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;
    EffectParamTable* paramTable() override;
    void applyParamTable() override;
    void exportParams(GParamSet& params) const override;
    void importParams(const GParamSet& params) override;
    void setDefaults() override;
    void loadPreset(int n) override;

    int scatterX = 5;  // "X", pixels; apply limits it to 0..100
    int scatterY = 5;  // "Y", pixels; apply limits it to 0..100
};
