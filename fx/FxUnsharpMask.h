#pragma once
// Unsharp mask: each channel moves away from its Gaussian blur by the part of
// the difference that exceeds the threshold.

#include "FxCommon.h"

class FxUnsharpMask : public InternEffect {
public:
    FxUnsharpMask();

    EffectId id() const override { return 12; }
    int16_t group() const override { return 5000; }
    GString name() const override { return "Unscharfmaske"; }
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
    int threshold = 0;   // "Threshold"
};
