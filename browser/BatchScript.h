#pragma once
// The action list of the batch converter and its script files (".psc"):
// the magic "PSC ", the number of records N (u32 little-endian) and the N
// records back to back, nothing after them.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "BatchActions.h"
#include "GString.h"

class EffectSrv;

class BatchActionList {
public:
    enum class LoadResult { Loaded, ReadError, NotAScript };

    int count() const { return int(m_records.size()); }
    const BatchActionRecord& record(int index) const { return m_records[std::size_t(index)]; }
    BatchActionRecord& record(int index) { return m_records[std::size_t(index)]; }
    const GString& line(int index) const { return m_lines[std::size_t(index)]; }
    // The selected line, -1 for none.
    int selected() const { return m_selected; }
    void select(int index) { m_selected = index; }

    void append(const BatchActionRecord& record, const GString& line);
    void remove(int index);
    void clear();

    // Replaces the list by the script's records. NotAScript (the first four
    // bytes are not the magic) and an unopenable file keep the list; after
    // the magic the list is emptied, and a record that ends early or fails
    // checkBatchRecord ends the loading with ReadError, the records before
    // it kept. Effect records take the names and ranges of the service's
    // current effect. The last line is selected.
    LoadResult loadScript(const GString& path, ::EffectSrv* service);
    // Writes the list to the name with its extension replaced by "psc"
    // (written holds that name), through a temporary file renamed over the
    // target; false, the old file as it was, when it cannot be written.
    // Effect records are written with bits 0..15 of the id word taken from
    // the effect's own table.
    bool saveScript(const GString& name, ::EffectSrv* service, GString* written = nullptr) const;

    // Refreshes one parameter record of a loaded effect record from the
    // effect's current table: the name (and for integers the range) from
    // current, the value kept. Answers the record's length, 0 for an unknown
    // type. Both must hold a whole record of stored's type.
    static int refreshParamRecord(uint8_t* stored, const uint8_t* current);

private:
    std::vector<BatchActionRecord> m_records;
    std::vector<GString> m_lines;
    int m_selected = -1;
};

// The error box texts: of a load result ("Fehler beim Lesen", "Kein %s
// Skript" with the program title in place of %s; empty for Loaded) and of a
// failed save.
GString batchLoadErrorText(BatchActionList::LoadResult result, const GString& programTitle);
GString batchSaveErrorText();

// The bytes of a script of the records (the id words as they are).
std::vector<uint8_t> batchScriptBytes(const std::vector<BatchActionRecord>& records);
