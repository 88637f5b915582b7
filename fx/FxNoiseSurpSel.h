#pragma once
// Selective noise suppression: each channel is picked from the sorted values
// of those neighbours (3 x 3, or 5 x 5 in high quality; edge coordinates
// repeated) that lie within a tolerance of the pixel's own value.

#include "FxCommon.h"

class FxNoiseSurpSel : public InternEffect {
public:
    FxNoiseSurpSel();

    EffectId id() const override { return 54; }
    int16_t group() const override { return 7000; }
    GString name() const override { return "Rauschunterdrückung (selektiv)"; }
    bool hasParams() const override { return true; }
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;
    EffectParamTable* paramTable() override;
    void applyParamTable() override;
    void exportParams(GParamSet& params) const override;
    void importParams(const GParamSet& params) override;
    void setDefaults() override;
    void loadPreset(int n) override;

    int strength = 60;         // "Amount"; apply limits it to 1..100
    bool highQuality = false;  // "HQ": the 5 x 5 window
};
