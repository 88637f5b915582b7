#pragma once
// Box blur: the average of a (2X + 1) x (2Y + 1) window cut to the picture.

#include "FxCommon.h"

class FxBlur : public InternEffect {
public:
    FxBlur();

    EffectId id() const override { return 15; }
    int16_t group() const override { return 12000; }
    GString name() const override { return "Weichzeichnen"; }
    bool hasParams() const override { return true; }
    bool isNeutral() const override { return radiusX == 0 && radiusY == 0; }
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;
    EffectParamTable* paramTable() override;
    void applyParamTable() override;
    void exportParams(GParamSet& params) const override;
    void importParams(const GParamSet& params) override;
    void setDefaults() override;
    void loadPreset(int n) override;
    int radiusX = 2;  // "X"; apply limits it to 0..63
    int radiusY = 2;  // "Y"; apply limits it to 0..63
};
