#pragma once
// Levels: per channel an input range stretched to the full scale through a
// gamma curve and compressed into an output range, the colour channels
// first and the master channel after them. Every array is indexed 0 red,
// 1 green, 2 blue, 3 master.

#include "FxCommon.h"
#include "GColor.h"

class FxLevelBalance : public InternEffect {
public:
    FxLevelBalance();

    EffectId id() const override { return 42; }
    int16_t group() const override { return 1000; }
    GString name() const override { return GString("Ebenenausgleich"); }
    bool hasParams() const override { return true; }
    bool isNeutral() const override;

    void exportParams(GParamSet& params) const override;
    // Values are taken as stored (apply limits its copies); a mode outside
    // 0..3 is ignored.
    void importParams(const GParamSet& params) override;
    void setDefaults() override;
    bool apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
               const PixChannel* mask) override;

    // From the white-balance picker: red, green and blue get the input range
    // 0..picked level and the output range 0..255; master and gammas stay.
    void setWhitePoint(const GColor& colour);

    // One channel's table. A gamma that is not a positive finite number
    // leaves the table as it was.
    static void buildTable(uint8_t* table, int inLow, int inHigh, int outLow, int outHigh, double gamma);

    int inLow[4] = {0, 0, 0, 0};
    int inHigh[4] = {255, 255, 255, 255};
    int outLow[4] = {0, 0, 0, 0};
    int outHigh[4] = {255, 255, 255, 255};
    double gamma[4] = {1.0, 1.0, 1.0, 1.0};
    int mode = 0;  // the panel's channel: 0 master, 1 red, 2 green, 3 blue

private:
    uint8_t m_tables[4][256];
};
