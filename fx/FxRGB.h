#pragma once
// Shifts of red, green and blue, each result clamped to 0..255.

#include "FxCommon.h"

class FxRGB : public InternEffect {
public:
    FxRGB();

    EffectId id() const override { return 7; }
    int16_t group() const override { return 1000; }
    GString name() const override { return LoadRStrG(49965); }
    bool hasParams() const override { return true; }
    bool isNeutral() const override { return red == 0 && green == 0 && blue == 0; }

    void exportParams(GParamSet& params) const override;
    void importParams(const GParamSet& params) override;
    void setDefaults() override;
    void loadPreset(int n) override;
    EffectParamTable* paramTable() override;
    void applyParamTable() override;
    // apply works with each shift limited to -255..255.
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;

    int32_t red = 0, green = 0, blue = 0;
};
