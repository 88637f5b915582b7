/*
 * Keeps the batch action list and moves it to and from its script form. Records and their display
 * lines sit in two parallel vectors, which append(), remove() and clear() change together so that
 * one index serves both. Loading reads a record's size first, then the rest, checks it, and for
 * effects merges in the current names and ranges before appending it. Saving goes the other way on
 * a copy, so the list in memory stays as it was.
 */
#include "BatchScript.h"

#include <cstring>
#include <memory>
#include <string>

#include "Effect.h"
#include "EffectModel.h"
#include "EffectParamTable.h"
#include "GByteOrder.h"
#include "GFileName.h"
#include "PlatFile.h"
#include "PlatFileInfo.h"

namespace {

using gbytes::getLE32;

constexpr uint8_t kMagic[4] = {0x50, 0x53, 0x43, 0x20};

// Writes the lowest byte first whatever the machine's own byte order: 0x01020304 becomes 04 03 02
// 01.
void appendLE32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        out.push_back(uint8_t(v >> (8 * k)));
}

// Closes the file when it goes.
class OpenFile {
public:
    explicit OpenFile(plat::FileHandle file) : m_file(file) {}
    ~OpenFile()
    {
        if (m_file != plat::kInvalidFile)
            plat::closeFile(m_file);
    }
    // A copy would close the same handle a second time.
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    bool isOpen() const { return m_file != plat::kInvalidFile; }
    // A short read counts as a failure, so a truncated script is noticed at the field where it
    // ends.
    bool read(void* buffer, int64_t n) { return plat::readFile(m_file, buffer, n) == n; }

private:
    plat::FileHandle m_file;
};

// Creates an effect the caller owns, or null when there is no service, no such effect, or one that
// is not a GH::Effect.
std::unique_ptr<GH::Effect> makeEffect(::EffectSrv* service, uint8_t id)
{
    if (!service)
        return nullptr;
    std::unique_ptr<::Effect> made(service->createEffect(id, -1));
    // Ownership passes on only after the cast succeeds; an object of another type stays with made
    // and is destroyed on return.
    GH::Effect* effect = dynamic_cast<GH::Effect*>(made.get());
    if (effect)
        made.release();
    return std::unique_ptr<GH::Effect>(effect);
}

}  // namespace

void BatchActionList::append(const BatchActionRecord& record, const GString& line)
{
    m_records.push_back(record);
    m_lines.push_back(line);
}

void BatchActionList::remove(int index)
{
    if (index < 0 || index >= count())
        return;
    m_records.erase(m_records.begin() + index);
    m_lines.erase(m_lines.begin() + index);
    if (m_selected >= count())
        m_selected = count() - 1;
}

void BatchActionList::clear()
{
    m_records.clear();
    m_lines.clear();
    m_selected = -1;
}

int BatchActionList::refreshParamRecord(uint8_t* stored, const uint8_t* current)
{
    // The type is read from stored alone, and the copies rely on current holding the same type at
    // this place. loadScript() ensures that by calling checkBatchRecord() first.
    switch (getLE32(stored)) {
    case EffectParamTable::Integer:
        // The four bytes at offset 12, between the range and the name, are the stored value and
        // are left alone.
        std::memcpy(stored + 4, current + 4, 8);  // minimum and maximum
        std::memcpy(stored + 16, current + 16, EffectParamTable::kNameSize);
        return EffectParamTable::kIntegerSize;
    case EffectParamTable::Boolean:
        // The Boolean's value at offset 4 is skipped in the same way.
        std::memcpy(stored + 8, current + 8, EffectParamTable::kNameSize);
        return EffectParamTable::kBooleanSize;
    case EffectParamTable::Text:
        std::memcpy(stored + 4 + EffectParamTable::kTextFieldSize, current + 4 + EffectParamTable::kTextFieldSize,
                    EffectParamTable::kNameSize);
        return EffectParamTable::kTextSize;
    default: return 0;
    }
}

BatchActionList::LoadResult BatchActionList::loadScript(const GString& path, ::EffectSrv* service)
{
    OpenFile file(plat::openFile(path.c_str(), plat::FileCreation::OpenExisting, plat::FileAccess::Read));
    if (!file.isOpen())
        return LoadResult::ReadError;
    uint8_t magic[4];
    if (!file.read(magic, 4) || std::memcmp(magic, kMagic, 4) != 0)
        return LoadResult::NotAScript;
    // From here on the old list is gone, even if a later read fails.
    clear();
    uint8_t word[4];
    if (!file.read(word, 4))
        return LoadResult::ReadError;
    const uint32_t n = getLE32(word);
    LoadResult result = LoadResult::Loaded;
    // The count n is not checked in advance; if it is larger than the file can supply, the next
    // failed read ends the loop with ReadError.
    for (uint32_t i = 0; i < n; ++i) {
        if (!file.read(word, 4)) {
            result = LoadResult::ReadError;
            break;
        }
        const uint32_t size = getLE32(word);
        // Checked before the buffer is allocated, so a damaged size field cannot request more than
        // 1 MiB, and the size - 4 below cannot become negative.
        if (size < uint32_t(BatchActionRecord::kHeaderSize) || size > BatchActionRecord::kMaxSize) {
            result = LoadResult::ReadError;
            break;
        }
        BatchActionRecord record(std::vector<uint8_t>(size, 0));
        // The size field has already been consumed from the file but belongs to the record, so it
        // is put back in front. A 16-byte flip record therefore needs 12 more bytes.
        std::memcpy(record.data(), word, 4);
        if (!file.read(record.data() + 4, int64_t(size) - 4)) {
            result = LoadResult::ReadError;
            break;
        }
        GString line;
        if (record.kind() == batchKindEffect) {
            // Clears bits 8..15, which checkBatchRecord() expects to be zero but saveScript() may
            // have filled from the effect's table. For example, 0x32050107 becomes 0x32050007:
            // effect 7, mix mode 5 and 50 percent are kept.
            record.setField(BatchField::idWord, record.idWord() & 0xFFFF00FFu);
            if (!checkBatchRecord(record, service)) {
                result = LoadResult::ReadError;
                break;
            }
            std::unique_ptr<GH::Effect> effect = makeEffect(service, record.effectId());
            const EffectParamTable* table = effect ? effect->paramTable() : nullptr;
            if (!table) {
                result = LoadResult::ReadError;
                break;
            }
            // One offset serves both blocks, since the check has established that their parameter
            // types follow in the same order.
            std::size_t at = BatchActionRecord::kHeaderSize;
            for (uint32_t k = 0; k < record.count(); ++k) {
                const int length = refreshParamRecord(record.data() + at, table->data() + at);
                // Without a known length the start of the next parameter cannot be found, so the
                // refresh stops.
                if (length == 0)
                    break;
                at += std::size_t(length);
            }
            line = effect->name();
        } else {
            if (!checkBatchRecord(record, service)) {
                result = LoadResult::ReadError;
                break;
            }
            line = batchActionCaption(record.kind());
        }
        append(record, line);
    }
    // Also runs after a ReadError, selecting the last record kept, or -1 when there is none.
    m_selected = count() - 1;
    return result;
}

GString batchLoadErrorText(BatchActionList::LoadResult result, const GString& programTitle)
{
    switch (result) {
    case BatchActionList::LoadResult::ReadError: return "Fehler beim Lesen";
    case BatchActionList::LoadResult::NotAScript: return GString("Kein ") + programTitle + " Skript";
    default: return GString();
    }
}

GString batchSaveErrorText()
{
    return "Fehler beim Schreiben";
}

std::vector<uint8_t> batchScriptBytes(const std::vector<BatchActionRecord>& records)
{
    // A list with one flip record gives 4 + 4 + 16 = 24 bytes.
    std::vector<uint8_t> out(kMagic, kMagic + 4);
    appendLE32(out, uint32_t(records.size()));
    for (const BatchActionRecord& r : records)
        out.insert(out.end(), r.bytes().begin(), r.bytes().end());
    return out;
}

bool BatchActionList::saveScript(const GString& name, ::EffectSrv* service, GString* written) const
{
    GFileName target(name);
    target.setExtension("psc");
    // Set before writing, so the caller has the final name for a message even when the save fails.
    if (written)
        *written = target;
    std::vector<BatchActionRecord> out = m_records;
    for (BatchActionRecord& r : out) {
        if (r.kind() != batchKindEffect)
            continue;
        std::unique_ptr<GH::Effect> effect = makeEffect(service, r.effectId());
        const EffectParamTable* table = effect ? effect->paramTable() : nullptr;
        // Mix mode and transparency in the upper half stay the record's own. If the effect cannot
        // be made, the whole id word is written unchanged.
        if (table)
            r.setField(BatchField::idWord, (r.idWord() & 0xFFFF0000u) | (getLE32(table->data() + 8) & 0xFFFFu));
    }
    const std::vector<uint8_t> bytes = batchScriptBytes(out);
    return plat::replaceFileContent(target.c_str(), bytes.data(), bytes.size());
}
