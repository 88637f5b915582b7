#pragma once
// Sharpen or blur by one slider: a float kernel of 3 x 3 up to 9 x 9 built
// from the strength, over a private copy of the source.

#include "FxCommon.h"

class FxBiDirSharpen : public InternEffect {
public:
    FxBiDirSharpen();

    EffectId id() const override { return 57; }
    int16_t group() const override { return 5000; }
    GString name() const override { return "Schärfen"; }
    bool hasParams() const override { return true; }
    bool isNeutral() const override { return false; }
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;
    void exportParams(GParamSet& params) const override;
    void importParams(const GParamSet& params) override;
    void setDefaults() override;
    void loadPreset(int n) override;

    // "Sharp", in units of 1/32768: above 0 sharpens, below 1 blurs; apply
    // limits it to -32768..32767 (the kernel edge grows with |Sharp|).
    int sharp = 2;
};
