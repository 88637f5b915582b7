#pragma once
// Twirl: turns the picture about its centre by an angle that grows with the
// square root of the distance and fades out towards the inscribed circle.

#include "FxCommon.h"

class FxTwirl : public InternEffect {
public:
    FxTwirl();

    EffectId id() const override { return 26; }
    int16_t group() const override { return 10000; }
    GString name() const override { return LoadRStrG(50194); }
    bool hasParams() const override { return true; }
    bool isNeutral() const override { return factor == 0; }
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;
    EffectParamTable* paramTable() override;
    void applyParamTable() override;
    void exportParams(GParamSet& params) const override;
    void importParams(const GParamSet& params) override;
    void setDefaults() override;

    int factor = -20;  // "Factor": negative anticlockwise, positive clockwise; apply limits it to -500..500
};
