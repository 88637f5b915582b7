#include "FxSharpen.h"

#include <algorithm>

#include "FxConvolution.h"

namespace {

EffectParamTable& descriptorTable()
{
    static EffectParamTable table;
    return table;
}

// The centre weight grows with the strength and the divisor falls: a pixel c
// whose four direct neighbours sum to s becomes (8c - s) / 4, (6c - s) / 2
// or 5c - s.
struct Strength {
    int32_t kernel[9];
    int32_t divisor;
};

const Strength kStrengths[3] = {
    {{0, -1, 0, -1, 8, -1, 0, -1, 0}, 4},
    {{0, -1, 0, -1, 6, -1, 0, -1, 0}, 2},
    {{0, -1, 0, -1, 5, -1, 0, -1, 0}, 1},
};

}  // namespace

FxSharpen::FxSharpen()
{
    initParams();
}

bool FxSharpen::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
                      const PixChannel* mask)
{
    const Strength& s = kStrengths[std::clamp(int(sharp), 0, 2)];
    return fx::applyConvolution(3, s.kernel, s.divisor, 0, *this, rect, target, source, mask);
}

EffectParamTable* FxSharpen::paramTable()
{
    EffectParamTable& table = descriptorTable();
    table.begin(id());
    table.addInteger(0, 2, 0, "Schärfen (Stärke)");
    return &table;
}

void FxSharpen::applyParamTable()
{
    descriptorTable().integerValue(0, sharp);
}

void FxSharpen::exportParams(GParamSet& params) const
{
    params.setInt("Sharp", sharp);
}

void FxSharpen::importParams(const GParamSet& params)
{
    params.getInt("Sharp", sharp);
}

void FxSharpen::setDefaults()
{
    sharp = 2;
}

void FxSharpen::loadPreset(int n)
{
    if (n == 0)
        sharp = 0;
}
