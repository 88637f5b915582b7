#pragma once
// Mosaic: each selected pixel takes the top-left pixel of its cell; cells are
// aligned to the picture's origin, so a cell may start outside the rectangle.

#include "FxCommon.h"

class FxPixelize : public InternEffect {
public:
    FxPixelize();

    EffectId id() const override { return 32; }
    int16_t group() const override { return 9000; }
    GString name() const override { return "Mosaik"; }
    bool hasParams() const override { return true; }
    bool isNeutral() const override { return cellWidth == 1 && cellHeight == 1; }
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;
    EffectParamTable* paramTable() override;
    void applyParamTable() override;
    void exportParams(GParamSet& params) const override;
    void importParams(const GParamSet& params) override;
    void setDefaults() override;
    void loadPreset(int n) override;

    int cellWidth = 5;   // "X"; below 1 counts as 1
    int cellHeight = 5;  // "Y"; below 1 counts as 1
};
