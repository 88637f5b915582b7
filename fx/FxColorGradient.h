#pragma once
// Gradient map: each pixel is reduced to one level (brightness, hue,
// saturation or one channel) that picks its colour from a 256-entry map,
// normally the samples of a gradient of the store.

#include "FxCommon.h"

class FxColorGradient : public InternEffect {
public:
    // The level sources of "Mode".
    enum Mode { Brightness = 0, Hue = 1, Saturation = 2, Red = 3, Green = 4, Blue = 5 };

    FxColorGradient();

    EffectId id() const override { return 40; }
    int16_t group() const override { return 1000; }
    GString name() const override { return GString("Mit Verlauf färben"); }
    bool hasParams() const override { return true; }

    void exportParams(GParamSet& params) const override;
    void importParams(const GParamSet& params) override;
    void setDefaults() override;
    // Preset 0 turns the map round; other numbers change nothing.
    void loadPreset(int n) override;
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;

    // The level of a colour with the bytes r, g, b; 0 for a mode outside
    // 0..5. The hue is worked out in single precision: 0..254.
    static int level(int mode, int r, int g, int b);

    // Entry i: 0xTTBBGGRR, red in the low byte; the transparency is not used.
    uint32_t map[256];
    int mode = Brightness;
    bool reverse = false;
};
