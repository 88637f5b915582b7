#pragma once
// Relief: along a direction, the samples ahead of the pixel (itself
// included) minus those behind it, as grey relief, coloured relief or added
// to the picture.

#include "FxCommon.h"

class FxRelief : public InternEffect {
public:
    FxRelief();

    EffectId id() const override { return 31; }
    int16_t group() const override { return 6000; }
    GString name() const override { return "Relief"; }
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

    int distance = 2;   // "Distance": samples each side; apply limits it to 1..20
    int direction = 0;  // "Direction" in degrees: 0 along the row, 90 down the column
    int mode = 0;       // "Mode": 0 grey, 1 coloured, 2 added to the picture
};
