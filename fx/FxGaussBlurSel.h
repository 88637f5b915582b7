#pragma once
// Selective Gaussian blur: a two-dimensional Gaussian over the neighbours
// whose channel value lies within the threshold of the centre's; neighbours
// outside the picture are left out.

#include "FxCommon.h"

class FxGaussBlurSel : public InternEffect {
public:
    FxGaussBlurSel();

    EffectId id() const override { return 14; }
    int16_t group() const override { return 12000; }
    GString name() const override { return "Gauß´scher Weichzeichner (selektiv)"; }
    bool hasParams() const override { return true; }
    bool isNeutral() const override { return false; }
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;
    EffectParamTable* paramTable() override;
    void applyParamTable() override;
    void exportParams(GParamSet& params) const override;
    void importParams(const GParamSet& params) override;
    void setDefaults() override;

    float sigma = 4.0f;  // "Sigma"; apply limits n to 0..20
    int threshold = 40;  // "Threshold"
};
