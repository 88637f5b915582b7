#pragma once
// Chromatic aberration: red, green and blue scaled about the centre by
// slightly different factors, which gives coloured fringes towards the edges.

#include "FxCommon.h"

class FxChromAbber : public InternEffect {
public:
    FxChromAbber();

    EffectId id() const override { return 56; }
    int16_t group() const override { return 1000; }
    GString name() const override { return LoadRStrG(49350); }
    bool hasParams() const override { return true; }
    bool isNeutral() const override { return value == 0; }
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;
    EffectParamTable* paramTable() override;
    void applyParamTable() override;
    void exportParams(GParamSet& params) const override;
    void importParams(const GParamSet& params) override;
    void setDefaults() override;
    void loadPreset(int n) override;

    int value = 0;  // "Value": strength and sign of the fringes; apply limits it to -100..100
};
