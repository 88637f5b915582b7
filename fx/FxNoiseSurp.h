#pragma once
// Noise suppression: a pixel that stands out from its 3 x 3 neighbourhood
// (edge coordinates repeated) takes the sixth smallest of the nine values of
// each channel.

#include "FxCommon.h"

class FxNoiseSurp : public InternEffect {
public:
    FxNoiseSurp();

    EffectId id() const override { return 53; }
    int16_t group() const override { return 7000; }
    GString name() const override { return "Rauschunterdrückung"; }
    bool hasParams() const override { return true; }
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;
    EffectParamTable* paramTable() override;
    void applyParamTable() override;
    void exportParams(GParamSet& params) const override;
    void importParams(const GParamSet& params) override;
    void setDefaults() override;
    void loadPreset(int n) override;

    int strength = 80;  // "Amount"; the threshold is 101 - strength
};
