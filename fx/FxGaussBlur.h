#pragma once
// Gaussian blur: a separable kernel of 2f + 1 taps (f = trunc(Sigma +
// 0.001)), edge pixels repeated.

#include "FxCommon.h"

class FxGaussBlur : public InternEffect {
public:
    FxGaussBlur();

    EffectId id() const override { return 33; }
    int16_t group() const override { return 12000; }
    GString name() const override { return "Gauß´scher Weichzeichner"; }
    bool hasParams() const override { return true; }
    bool isNeutral() const override { return false; }
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;
    EffectParamTable* paramTable() override;
    void applyParamTable() override;
    void exportParams(GParamSet& params) const override;
    void importParams(const GParamSet& params) override;
    void setDefaults() override;

    float sigma = 2.0f;  // "Sigma"; apply limits f to 0..100
};
