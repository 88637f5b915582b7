#pragma once
// Perspective: the picture is tilted about its horizontal middle axis, its
// upper edge leaning backward or toward the viewer, by a projective mapping;
// where the tilted picture does not reach, a background pixel shows.

#include "FxCommon.h"

class FxPerspective : public InternEffect {
public:
    FxPerspective();

    EffectId id() const override { return 50; }
    int16_t group() const override { return 10000; }
    GString name() const override { return LoadRStrG(49888); }
    bool hasParams() const override { return true; }
    bool isNeutral() const override { return depth == 0; }
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;
    EffectParamTable* paramTable() override;
    void applyParamTable() override;
    void exportParams(GParamSet& params) const override;
    void importParams(const GParamSet& params) override;
    void setDefaults() override;
    void loadPreset(int n) override;

    int depth = 15;                     // "Depth": tilt in degrees; apply limits it to 0..45
    bool toFront = true;                // "ToFront": the upper edge leans toward the viewer
    int32_t backgroundColor = -1;       // "BackgroundColor": the whole background pixel, 0xFFFFFFFF
};
