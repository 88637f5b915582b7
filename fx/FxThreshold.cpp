/*
 * Reduces a picture to two greys by comparing the channel average of a pixel with a limit. apply
 * turns the parameters into two ready colours and hands a colour function to the shared row loop.
 * paramTable and applyParamTable share one static table, so the first must have filled it before
 * the second reads it, with the same slot order.
 */
#include "FxThreshold.h"

#include "FxToneTables.h"

FxThreshold::FxThreshold()
{
    initParams();
}

GString FxThreshold::name() const
{
    return LoadRStrG(49541);
}

bool FxThreshold::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
                        const PixChannel* mask)
{
    ClipRect area;
    if (!fx::applyArea(rect, target, source, mask, area))
        return false;
    // Just the low byte counts: 256 becomes 0 and -1 becomes 255.
    const uint32_t up = uint32_t(upper) & 0xFFu;
    const uint32_t low = uint32_t(lower) & 0xFFu;
    const int t = threshold;
    // The product copies the byte into three channels: 187 (0xBB) gives 0xBBBBBB.
    const uint32_t upGrey = up * 0x010101u;
    const uint32_t lowGrey = low * 0x010101u;
    return fx::mapColoursWithProgress(*this, area, target, source, mask, [&](uint32_t c) {
        // The division truncates: 126, 127 and 127 average 126, which is below 127.
        const int average = int((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF)) / 3;
        return average < t ? lowGrey : upGrey;
    });
}

namespace {

EffectParamTable& descriptorTable()
{
    static EffectParamTable table;
    return table;
}

}  // namespace

EffectParamTable* FxThreshold::paramTable()
{
    EffectParamTable& table = descriptorTable();
    char name[EffectParamTable::kNameSize];
    table.begin(id());
    loadParamName(name, 49741);
    table.addInteger(0, 255, 255, name);
    loadParamName(name, 49749);
    table.addInteger(0, 255, 0, name);
    loadParamName(name, 49541);
    // The range ends at 256, above the highest average of 255, so that the whole picture can take
    // the lower grey.
    table.addInteger(0, 256, 127, name);
    return &table;
}

void FxThreshold::applyParamTable()
{
    const EffectParamTable& table = descriptorTable();
    table.integerValue(0, upper);
    table.integerValue(1, lower);
    table.integerValue(2, threshold);
}

void FxThreshold::exportParams(GParamSet& params) const
{
    params.setInt("Max", upper);
    params.setInt("Min", lower);
    params.setInt("Threshold", threshold);
}

void FxThreshold::importParams(const GParamSet& params)
{
    params.getInt("Max", upper);
    params.getInt("Min", lower);
    params.getInt("Threshold", threshold);
}

void FxThreshold::setDefaults()
{
    upper = 255;
    lower = 0;
    threshold = 127;
}

void FxThreshold::loadPreset(int n)
{
    if (n != 0)
        return;
    upper = 0;
    lower = 255;
    threshold = 187;
}
