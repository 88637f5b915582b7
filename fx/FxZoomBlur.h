#pragma once
// Zoom blur: the average along the line from the picture's centre through the
// pixel, longer the farther the pixel lies from the centre.

#include "FxCommon.h"

class FxZoomBlur : public InternEffect {
public:
    FxZoomBlur();

    EffectId id() const override { return 17; }
    int16_t group() const override { return 12000; }
    GString name() const override { return "Kamera-Zoom"; }
    bool hasParams() const override { return true; }
    bool isNeutral() const override { return distance == 1; }
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;
    EffectParamTable* paramTable() override;
    void applyParamTable() override;
    void exportParams(GParamSet& params) const override;
    void importParams(const GParamSet& params) override;
    void setDefaults() override;

    int distance = 20;  // "Distance"; apply limits it to 1..100
    int mode = 0;       // "Mode": 0 both ways, 1 inwards, 2 outwards; apply limits it to 0..2
};
