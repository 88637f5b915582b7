#pragma once
// Dent and bump: inside the circle inscribed in the picture, the picture is
// pulled in towards the centre (dent) or pushed out from it (bump).

#include "FxCommon.h"

class FxDentBump : public InternEffect {
public:
    FxDentBump();

    EffectId id() const override { return 25; }
    int16_t group() const override { return 10000; }
    GString name() const override { return LoadRStrG(49369); }
    bool hasParams() const override { return true; }
    bool isNeutral() const override { return factor == 0; }
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;
    EffectParamTable* paramTable() override;
    void applyParamTable() override;
    void exportParams(GParamSet& params) const override;
    void importParams(const GParamSet& params) override;
    void setDefaults() override;
    void loadPreset(int n) override;

    int factor = 0;            // "Faktor": negative a bump, positive a dent; apply limits it to -100..100
    bool highQuality = true;   // "HQ": clamped bilinear instead of the nearest pixel
};
