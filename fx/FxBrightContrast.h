#pragma once
// Brightness, contrast and one gamma for all channels, through a level table
// (contrast, then brightness) and a gamma table.

#include "FxCommon.h"

class FxBrightContrast : public InternEffect {
public:
    FxBrightContrast();

    EffectId id() const override { return 6; }
    int16_t group() const override { return 1000; }
    GString name() const override { return LoadRStrG(49558); }
    bool hasParams() const override { return true; }
    bool isNeutral() const override { return brightness == 0 && contrast == 0 && gamma == 1.0f; }

    void exportParams(GParamSet& params) const override;
    void importParams(const GParamSet& params) override;
    void setDefaults() override;
    void loadPreset(int n) override;
    EffectParamTable* paramTable() override;
    void applyParamTable() override;

    // apply works with brightness limited to -255..255 and contrast to
    // -128..128 (the 16.16 ramp is defined there).
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;

    int32_t brightness = 0;
    int32_t contrast = 0;
    float gamma = 1.0f;

private:
    int32_t m_level[256] = {};
    int32_t m_gamma[256] = {};
};
