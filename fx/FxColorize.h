#pragma once
// Colorize: each pixel's brightest channel indexes a ramp from black through
// the colour (at 128) to white.

#include "FxCommon.h"

class FxColorize : public InternEffect {
public:
    FxColorize();

    EffectId id() const override { return 51; }
    int16_t group() const override { return 1000; }
    GString name() const override { return LoadRStrG(49435); }
    bool hasParams() const override { return true; }

    void exportParams(GParamSet& params) const override;
    void importParams(const GParamSet& params) override;
    void setDefaults() override;
    void loadPreset(int n) override;
    EffectParamTable* paramTable() override;
    // Each row is limited to 0..255 so that it stays in its byte.
    void applyParamTable() override;
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;

    static constexpr int32_t kDefaultColour = 0x80503C;  // red 128, green 80, blue 60
    int32_t colour = kDefaultColour;  // 0x??RRGGBB; the top byte is ignored

private:
    int32_t m_tint[256] = {};
};
