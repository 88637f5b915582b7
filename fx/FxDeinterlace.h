#pragma once
// Deinterlace: every second row is replaced by its neighbour or by the mean
// of the rows above and below; the neighbours may lie outside the rectangle.

#include "FxCommon.h"

class FxDeinterlace : public InternEffect {
public:
    FxDeinterlace();

    EffectId id() const override { return 30; }
    int16_t group() const override { return 11000; }
    GString name() const override { return "Deinterlace"; }
    bool hasParams() const override { return true; }
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;
    EffectParamTable* paramTable() override;
    void applyParamTable() override;
    void exportParams(GParamSet& params) const override;
    void importParams(const GParamSet& params) override;
    void setDefaults() override;

    int odd = 0;     // "Odd": rows replaced, 0 the even ones, anything else the odd ones
    int interp = 1;  // "Interp": 1 the mean of both neighbours, anything else a copy
};
