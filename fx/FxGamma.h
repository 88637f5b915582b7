#pragma once
// One gamma per channel, through three gamma tables.

#include "FxCommon.h"

class FxGamma : public InternEffect {
public:
    FxGamma();

    EffectId id() const override { return 9; }
    int16_t group() const override { return 1000; }
    GString name() const override { return LoadRStrG(49526); }
    bool hasParams() const override { return true; }
    bool isNeutral() const override { return red == 1.0f && green == 1.0f && blue == 1.0f; }

    void exportParams(GParamSet& params) const override;
    // A gamma below 0.25 is raised to 0.25.
    void importParams(const GParamSet& params) override;
    void setDefaults() override;
    void loadPreset(int n) override;
    EffectParamTable* paramTable() override;
    void applyParamTable() override;
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;

    float red = 1.0f, green = 1.0f, blue = 1.0f;
    bool bind = true;  // the panel moves the three together

private:
    int32_t m_red[256] = {}, m_green[256] = {}, m_blue[256] = {};
};
