#pragma once
// Motion blur: the average of Distance samples along a direction, stepped in
// 16.16 fixed point; samples outside the picture are skipped.

#include "FxCommon.h"

class FxMotionBlur : public InternEffect {
public:
    FxMotionBlur();

    EffectId id() const override { return 16; }
    int16_t group() const override { return 12000; }
    GString name() const override { return "Bewegungsunschärfe"; }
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
    int degree = 0;    // "Degree"
    int distance = 4;  // "Distance"; apply limits it to 1..63
};
