#pragma once
// The tone curve: each colour channel through its own curve, then through
// the master curve. "Data" carries the four curve records (master, red,
// green, blue) one after another in a zero-padded block of kDataSize bytes,
// enough for four curves of 20 points.

#include "CurveChannel.h"
#include "FxCommon.h"
#include "GColor.h"

class FxToneCurve : public InternEffect {
public:
    static constexpr int kDataSize = 4 * (260 + 8 * CurveChannel::kMaxPoints);

    FxToneCurve();

    EffectId id() const override { return 39; }
    int16_t group() const override { return 1000; }
    GString name() const override { return GString("Tonkurve"); }
    bool hasParams() const override { return true; }
    bool isNeutral() const override;

    void exportParams(GParamSet& params) const override;
    // The curves are taken only when all four records read whole; a mode
    // outside 0..2 is ignored.
    void importParams(const GParamSet& params) override;
    // The mode only; the curves stay.
    void setDefaults() override;
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;

    // From the white-balance picker: the master curve back to its default
    // points, each colour curve rising to 255 at the picked level.
    void setWhitePoint(const GColor& colour);

    CurveChannel master{0}, red{1}, green{2}, blue{3};
    int8_t mode = 1;  // 0 manual, 1 spline, 2 linear
};
