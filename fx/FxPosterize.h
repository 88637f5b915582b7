#pragma once
// Posterize: each channel of a selected pixel is quantised to a number of
// levels through a 256-entry table.

#include "FxCommon.h"

class FxPosterize : public InternEffect {
public:
    FxPosterize();

    EffectId id() const override { return 11; }
    int16_t group() const override { return 1000; }
    GString name() const override;
    bool hasParams() const override { return true; }
    bool isNeutral() const override { return levels == 256; }
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;
    EffectParamTable* paramTable() override;
    void applyParamTable() override;
    void exportParams(GParamSet& params) const override;
    void importParams(const GParamSet& params) override;
    void setDefaults() override;
    void loadPreset(int n) override;

    // The level table for n levels; n is limited to 2..256 (1 and above 256
    // would make the step 0).
    static void buildTable(int n, uint8_t table[256]);

    int levels = 3;  // "Levels"
};
