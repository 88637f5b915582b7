#pragma once
// Median: each channel becomes the lower median of a window with separate
// horizontal and vertical radii.

#include "MedianEffect.h"

class FxMedian : public MedianEffect {
public:
    FxMedian();

    EffectId id() const override { return 19; }
    GString name() const override { return "Median"; }
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;
    EffectParamTable* paramTable() override;
    void applyParamTable() override;
    void exportParams(GParamSet& params) const override;
    void importParams(const GParamSet& params) override;
    void setDefaults() override;
    void loadPreset(int n) override;

    int horzValue() const override { return radiusX; }
    int vertValue() const override { return radiusY; }
    void setHorzValue(int value) override { radiusX = value; }
    void setVertValue(int value) override { radiusY = value; }

    int radiusX = 2;  // "RadiusX"; apply limits it to 0..63
    int radiusY = 2;  // "RadiusY"; apply limits it to 0..63
};
