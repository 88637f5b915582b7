/*
 * Keeps presets in memory as raw file records and converts them only when one is moved to or from
 * an effect. Loading parses the file into the shared list. Adding and deleting change that list
 * and then rewrite the whole file from it. loadPresets therefore has to run before the first add
 * or delete, or the save replaces the stored presets with just what the list holds.
 */
#include "BevelPresets.h"

#include <algorithm>
#include <cstring>

#include "FxHighlight.h"
#include "GByteOrder.h"
#include "GException.h"
#include "GFileStream.h"
#include "GModule.h"
#include "PlatFileInfo.h"

namespace {

constexpr uint8_t kMagic[4] = {'B', 'E', 'V', '1'};

// Clearing the whole field first wipes any longer earlier name and guarantees the closing zero: a
// 70-byte name is cut to 63 bytes and byte 63 stays 0.
void setName(BevelPresets::Record& record, const GString& name)
{
    uint8_t* field = record.bytes.data() + BevelPresets::kNameOffset;
    std::memset(field, 0, BevelPresets::kNameField);
    const int length = std::min(name.length(), BevelPresets::kMaxNameLength);
    std::memcpy(field, name.data(), std::size_t(length));
}

}  // namespace

int32_t BevelPresets::Record::value(int i) const
{
    return int32_t(gbytes::getLE32(bytes.data() + 4 * i));
}

GString BevelPresets::Record::name() const
{
    const uint8_t* field = bytes.data() + kNameOffset;
    int length = 0;
    // The limit comes before the byte test, so a field without a zero is never read past its end.
    while (length < kMaxNameLength && field[length] != 0)
        ++length;
    GString name;
    name.assign(field, length);
    return name;
}

GFileName BevelPresets::programFile()
{
    return GFileName(getModuleFileName().getPath() + "fx/bevel1.dat");
}

BevelPresets::BevelPresets(const GFileName& path) : m_path(path) {}

void BevelPresets::loadPresets()
{
    // Cleared before the open, so a failed open cannot leave the previous list standing.
    presets.clear();
    try {
        GFileStream in(m_path, GFileStream::OpenExisting, GStream::AccessRead);
        readPresets(in, presets);
    } catch (const GExFileStreamError&) {
        // No file yet: no presets.
    }
}

bool BevelPresets::savePresets() const
{
    const std::vector<uint8_t> bytes = presetFile(presets);
    return plat::replaceFileContent(m_path.c_str(), bytes.data(), bytes.size());
}

void BevelPresets::storeRecord(const FxHighlight& effect, Record& record)
{
    // This order is the file layout and must match the pointer table in takeRecord; a swap in just
    // one of them exchanges values on a round trip.
    const int32_t values[kValues] = {effect.direction, effect.bevelW, effect.depth, effect.envLight,
                                     effect.smooth,    effect.glanz,  effect.inclination, effect.metal,
                                     effect.color,     effect.bevelNr};
    // Also zeroes the two trailing bytes that no later step sets.
    record.bytes.fill(0);
    for (int i = 0; i < kValues; ++i)
        gbytes::putLE32(record.bytes.data() + 4 * i, uint32_t(values[i]));
    setName(record, effect.presetName);
    record.bytes[kEdgeOffset] = effect.edge ? 1 : 0;
    record.bytes[kUserdefinedOffset] = effect.userdefined ? 1 : 0;
}

void BevelPresets::takeRecord(const Record& record, FxHighlight& effect)
{
    int* const values[kValues] = {&effect.direction, &effect.bevelW,      &effect.depth, &effect.envLight,
                                  &effect.smooth,    &effect.glanz,       &effect.inclination,
                                  &effect.metal,     &effect.color,       &effect.bevelNr};
    // Values go into the effect as stored, with no range check here.
    for (int i = 0; i < kValues; ++i)
        *values[i] = record.value(i);
    effect.edge = record.edge();
    effect.userdefined = record.userdefined();
    effect.presetName = record.name();
}

bool BevelPresets::choosePreset(int index, FxHighlight& effect) const
{
    if (index < 0 || std::size_t(index) >= presets.size())
        return false;
    takeRecord(presets[std::size_t(index)], effect);
    // takeRecord has just set the name, so the clearing has to follow it.
    effect.presetName.clear();
    return true;
}

bool BevelPresets::addPreset(const GString& name, const FxHighlight& effect)
{
    Record record;
    storeRecord(effect, record);
    // Replaces the effect's own preset name, which storeRecord put there.
    setName(record, name);
    presets.push_back(record);
    // A failed save does not undo the append: the record stays in the list.
    return savePresets();
}

bool BevelPresets::deletePreset(int index)
{
    // The userdefined flag is not looked at here; callers ask mayDelete first if it matters.
    if (index < 0 || std::size_t(index) >= presets.size())
        return true;
    presets.erase(presets.begin() + index);
    return savePresets();
}

bool BevelPresets::mayDelete(int index) const
{
    return index >= 0 && std::size_t(index) < presets.size() && presets[std::size_t(index)].userdefined();
}

GString BevelPresets::presetNames() const
{
    GStringVector names;
    for (const Record& record : presets)
        names.push_back(record.name());
    return names.join("\n");
}

void BevelPresets::readPresets(GStream& in, std::vector<Record>& list)
{
    uint8_t head[kHeaderSize];
    if (in.read(head, kHeaderSize) != kHeaderSize || std::memcmp(head, kMagic, 4) != 0)
        return;
    // Read as signed, so a stored count of 0xFFFFFFFF is -1 and the loop never runs.
    const int32_t count = int32_t(gbytes::getLE32(head + 4));
    // No record is allocated ahead from the count: the file ends the list.
    for (int32_t i = 0; i < count; ++i) {
        Record record;
        if (in.read(record.bytes.data(), kStoredSize) != kStoredSize)
            return;
        // The result is ignored on purpose: a last record cut off after its 106 stored bytes still
        // counts.
        uint8_t skipped[kRecordSize - kStoredSize];
        (void)in.read(skipped, kRecordSize - kStoredSize);
        list.push_back(record);
    }
}

std::vector<uint8_t> BevelPresets::presetFile(const std::vector<Record>& list)
{
    // Two records give 8 + 2 * 108 = 224 bytes, the second starting at 116. The zero fill supplies
    // each record's last two bytes, which the copy leaves out.
    std::vector<uint8_t> bytes(kHeaderSize + list.size() * std::size_t(kRecordSize), 0);
    std::memcpy(bytes.data(), kMagic, 4);
    gbytes::putLE32(bytes.data() + 4, uint32_t(list.size()));
    for (std::size_t i = 0; i < list.size(); ++i)
        std::memcpy(bytes.data() + kHeaderSize + i * std::size_t(kRecordSize), list[i].bytes.data(), kStoredSize);
    return bytes;
}
