#pragma once
// Colour balance: nine shifts (red, green, blue in the shadows, mid-tones and
// highlights) weighted by the channel's level, optionally keeping each
// pixel's brightest channel.

#include "FxCommon.h"

class FxColorBalance : public InternEffect {
public:
    FxColorBalance();

    EffectId id() const override { return 41; }
    int16_t group() const override { return 1000; }
    GString name() const override { return LoadRStrG(49475); }
    bool hasParams() const override { return true; }
    bool isNeutral() const override;

    void exportParams(GParamSet& params) const override;
    void importParams(const GParamSet& params) override;
    void setDefaults() override;
    // No presets, no descriptor table: batch scripts cannot use it.
    EffectParamTable* paramTable() override { return nullptr; }
    // apply works with each amount limited to -100..100.
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;

    enum Range { Shadows = 0, Midtones = 1, Highlights = 2 };
    // amounts[range][channel], channel 0 red, 1 green, 2 blue.
    int32_t amounts[3][3] = {};
    bool keepBrightness = false;
    int selectedRange = Shadows;  // which three amounts the panel shows

    static const char* const kKeys[3][3];
    // The weight of a range at level i (0..255).
    int32_t weight(int range, int i) const { return m_weights[range][i]; }

private:
    int32_t m_weights[3][256];
    uint8_t m_tables[3][256] = {};  // red, green, blue
};
