#pragma once
// Hue turn and saturation and brightness changes in the HSV colour model,
// per pixel in single precision. The blue byte enters the conversion as red,
// so a positive turn moves red toward blue.

#include "FxCommon.h"

class FxHSB : public InternEffect {
public:
    FxHSB();

    EffectId id() const override { return 8; }
    int16_t group() const override { return 1000; }
    GString name() const override { return LoadRStrG(50084); }
    bool hasParams() const override { return true; }
    bool isNeutral() const override { return hue == 0 && saturation == 0 && brightness == 0; }

    void exportParams(GParamSet& params) const override;
    void importParams(const GParamSet& params) override;
    void setDefaults() override;
    void loadPreset(int n) override;
    EffectParamTable* paramTable() override;
    void applyParamTable() override;
    // apply works with the hue limited to 0..360 and the two changes to
    // -100..100: beyond them s or v leaves 0..1 and the packed channels spill
    // into each other.
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;

    int32_t hue = 0;         // degrees
    int32_t saturation = 0;  // percent
    int32_t brightness = 0;  // percent
};
