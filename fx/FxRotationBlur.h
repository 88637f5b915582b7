#pragma once
// Rotation blur: the average over the arc about the picture's centre through
// the pixel, reaching Distance / 100 * pi / 16 radians each way.

#include "FxCommon.h"

class FxRotationBlur : public InternEffect {
public:
    FxRotationBlur();

    EffectId id() const override { return 18; }
    int16_t group() const override { return 12000; }
    GString name() const override { return "Rotation"; }
    bool hasParams() const override { return true; }
    bool isNeutral() const override { return distance == 1; }
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;
    EffectParamTable* paramTable() override;
    void applyParamTable() override;
    void exportParams(GParamSet& params) const override;
    void importParams(const GParamSet& params) override;
    void setDefaults() override;
    void loadPreset(int n) override;
    int distance = 10;  // "Distance"; apply limits it to 1..100
    int mode = 0;       // "Mode": 0 both ways, 1 left, 2 right; apply limits it to 0..2
};
