#pragma once
// Edge finder: each channel minus its minimum over a small window around the
// pixel, mapped through a gamma curve; the contour option inverts it.

#include "FxCommon.h"

class FxEdges : public InternEffect {
public:
    FxEdges();

    EffectId id() const override { return 29; }
    int16_t group() const override { return 6000; }
    GString name() const override { return "Kanten finden"; }
    bool hasParams() const override { return true; }
    bool isNeutral() const override { return false; }
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;
    EffectParamTable* paramTable() override;
    void applyParamTable() override;
    void exportParams(GParamSet& params) const override;
    void importParams(const GParamSet& params) override;
    void setDefaults() override;

    // apply limits the radii to 0..7 (the column minima of a row live in a
    // ring of 16) and the intensity to 0..100 (the gamma's divisor is 0 at
    // -50).
    int radiusX = 3;     // "X": horizontal radius of the window
    int radiusY = 3;     // "Y": vertical radius
    int intensity = 80;  // "Intensity": 50 linear, above brighter, below darker
    bool contour = false;  // "Contour": 255 minus the result
};
