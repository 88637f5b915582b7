#pragma once
// Planar waves: the horizontal shift of a pixel is a sine of its row, the
// vertical shift a sine of its column, each with its own wave length,
// amplitude and phase; Border says what a sample outside the picture gives.

#include "FxCommon.h"

class FxPlanarWaves : public InternEffect {
public:
    FxPlanarWaves();

    EffectId id() const override { return 28; }
    int16_t group() const override { return 10000; }
    GString name() const override { return LoadRStrG(49415); }
    bool hasParams() const override { return true; }
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;
    EffectParamTable* paramTable() override;
    void applyParamTable() override;
    void exportParams(GParamSet& params) const override;
    void importParams(const GParamSet& params) override;
    void setDefaults() override;

    enum Border { Black = 0, Wrap = 1, Keep = 2 };

    // apply limits the six numbers to 0..100.
    int horzWaves = 30;       // "HWL": quarter periods of the horizontal waves over the picture height
    int vertWaves = 30;       // "VWL": quarter periods of the vertical waves over the picture width
    int horzAmplitude = 2;    // "HA": percent of the picture width
    int vertAmplitude = 2;    // "VA": percent of the picture height
    int horzPhase = 0;        // "HOffset": percent of a period
    int vertPhase = 0;        // "VOffset": percent of a period
    int border = Black;       // "Border": a value outside 0..2 counts as Keep
    bool highQuality = true;  // "HQ": bilinear instead of the nearest pixel
};
