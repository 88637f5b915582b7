#pragma once
// Sharpen in three fixed strengths: a 3 x 3 kernel through applyConvolution.

#include "FxCommon.h"

class FxSharpen : public InternEffect {
public:
    FxSharpen();

    EffectId id() const override { return 13; }
    int16_t group() const override { return 5000; }
    GString name() const override { return "Schärfen"; }
    bool hasParams() const override { return true; }
    bool isNeutral() const override { return false; }
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;
    EffectParamTable* paramTable() override;
    void applyParamTable() override;
    void exportParams(GParamSet& params) const override;
    void importParams(const GParamSet& params) override;
    void setDefaults() override;
    void loadPreset(int n) override;

    int sharp = 2;  // "Sharp": 0 light, 1 medium, 2 strong; apply limits it to 0..2
};
