#pragma once
// Threshold: every selected pixel becomes one of two grey levels, the lower
// one where its channel average lies below the threshold, else the upper one.

#include "FxCommon.h"

class FxThreshold : public InternEffect {
public:
    FxThreshold();

    EffectId id() const override { return 10; }
    int16_t group() const override { return 1000; }
    GString name() const override;
    bool hasParams() const override { return true; }
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;
    EffectParamTable* paramTable() override;
    void applyParamTable() override;
    void exportParams(GParamSet& params) const override;
    void importParams(const GParamSet& params) override;
    void setDefaults() override;
    void loadPreset(int n) override;

    int upper = 255;      // "Max"
    int lower = 0;        // "Min"
    int threshold = 127;  // "Threshold"
};
