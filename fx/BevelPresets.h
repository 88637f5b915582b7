#pragma once
// The named presets of the bevel effect and their file "fx/bevel1.dat" below
// the program folder. The bevel panel owns one list; its order is the file's
// order, so a list position is a record index.
//
// The file, integers 32-bit little-endian:
//
//   0    magic      the bytes B, E, V, 1
//   4    count      signed; the records that follow, 108 bytes each
//
// A record:
//
//   0    the ten integers "Direction", "BevelW", "Depth", "EnvLight",
//        "Smooth", "Glanz", "Inclination", "Metal", "Color", "BevelNr"
//   40   name[64]   the name's bytes and a zero; a field without a zero
//                   reads as its first 63 bytes
//   104  "Edge"     not 0 for on
//   105  "Userdefined": not 0 when the panel may delete the preset
//   106  two bytes written 0 and not read
//
// The count is not trusted: reading ends at the first record whose 106
// stored bytes are not all there, and a count below 1 is an empty list.

#include <array>
#include <cstdint>
#include <vector>

#include "GFileName.h"
#include "GStream.h"
#include "GString.h"

class FxHighlight;

class BevelPresets {
public:
    static constexpr int kHeaderSize = 8;
    static constexpr int kRecordSize = 108;
    // The bytes of a record that are read and written as they are.
    static constexpr int kStoredSize = 106;
    static constexpr int kValues = 10;
    static constexpr int kNameOffset = 40;
    static constexpr int kNameField = 64;
    static constexpr int kMaxNameLength = kNameField - 1;
    static constexpr int kEdgeOffset = 104;
    static constexpr int kUserdefinedOffset = 105;

    // One record with its 108 bytes as in the file.
    struct Record {
        std::array<uint8_t, kRecordSize> bytes{};

        // Value i of the ten integers, in the order of the layout.
        int32_t value(int i) const;
        GString name() const;
        bool edge() const { return bytes[kEdgeOffset] != 0; }
        bool userdefined() const { return bytes[kUserdefinedOffset] != 0; }
    };

    // The file below the running program's folder.
    static GFileName programFile();

    // The list of the file at path (nothing is read yet).
    explicit BevelPresets(const GFileName& path);
    BevelPresets(const BevelPresets&) = delete;
    BevelPresets& operator=(const BevelPresets&) = delete;

    const GFileName& path() const { return m_path; }

    // Replaces the list by the file's records. A missing or unreadable file
    // or a wrong magic gives an empty list.
    void loadPresets();
    // Writes the list to a new file beside the file and renames it over it,
    // so a failed save (false) leaves the old file as it was.
    bool savePresets() const;

    // The record copies. Store: the ten integers, the effect's preset name
    // (cut to 63 bytes, zero padded), "Edge" and "Userdefined" as 0 or 1,
    // the last two bytes 0. Take: the ten integers, the two flags and the
    // name into the effect.
    static void storeRecord(const FxHighlight& effect, Record& record);
    static void takeRecord(const Record& record, FxHighlight& effect);

    // Choosing a preset: the record at index is taken into the effect and
    // the effect's preset name cleared; false when index names no record.
    bool choosePreset(int index, FxHighlight& effect) const;
    // Saving: a new record from the effect (its "Userdefined" as it stands)
    // under name, appended, then the list saved. A name the list holds
    // already makes a second record of it. The result of the save.
    bool addPreset(const GString& name, const FxHighlight& effect);
    // Deleting: when index names a record it is removed and the list saved
    // (the result of the save); otherwise nothing happens and the answer is
    // true.
    bool deletePreset(int index);
    // Whether index names a record the panel may delete.
    bool mayDelete(int index) const;

    // The names in list order with a line feed between them.
    GString presetNames() const;

    // Appends the records of a preset file's stream to list.
    static void readPresets(GStream& in, std::vector<Record>& list);
    // The whole file for list, as savePresets writes it.
    static std::vector<uint8_t> presetFile(const std::vector<Record>& list);

    std::vector<Record> presets;

private:
    GFileName m_path;
};
