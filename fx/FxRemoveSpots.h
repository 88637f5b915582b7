#pragma once
// Remove spots: a channel that lies further than the threshold from the
// lower median of its square window is replaced by that median.

#include "MedianEffect.h"

class FxRemoveSpots : public MedianEffect {
public:
    FxRemoveSpots();

    EffectId id() const override { return 22; }
    GString name() const override { return "Flecken entfernen"; }
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;
    EffectParamTable* paramTable() override;
    void applyParamTable() override;
    void exportParams(GParamSet& params) const override;
    void importParams(const GParamSet& params) override;
    void setDefaults() override;
    void loadPreset(int n) override;

    int horzValue() const override { return radius; }
    int vertValue() const override { return threshold; }
    void setHorzValue(int value) override { radius = value; }
    void setVertValue(int value) override { threshold = value; }

    int radius = 5;      // "Radius"; apply limits it to 1..63
    int threshold = 10;  // "Threshold"; apply limits it to 0..255
};
