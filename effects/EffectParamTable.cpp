/*
 * Builds, checks and reads a table of effect parameters held as bytes in one fixed buffer. begin()
 * lays down a header without records; the add functions append one record each and rewrite size
 * and count, so the bytes form a whole table after each call. Bytes from outside enter through
 * read(), which copies them only once check() has walked them. The getters find a record by
 * walking from the header, since record lengths differ by type.
 */
#include "EffectParamTable.h"

#include <cstring>

#include "EffectEnv.h"
#include "GByteOrder.h"

using gbytes::getLE32;
using gbytes::putLE32;

namespace {

// Gives the full record length, type word included, or 0 for an unknown type. Both walks over the
// records must stop on 0, because without a length they can't find the next record.
int recordSize(int32_t type)
{
    switch (type) {
    case EffectParamTable::Integer: return EffectParamTable::kIntegerSize;
    case EffectParamTable::Boolean: return EffectParamTable::kBooleanSize;
    case EffectParamTable::Text: return EffectParamTable::kTextSize;
    default: return 0;
    }
}

int32_t getI32(const uint8_t* p)
{
    return int32_t(getLE32(p));
}

bool terminated(const uint8_t* field, int size)
{
    return std::memchr(field, 0, size_t(size)) != nullptr;
}

}  // namespace

// Only the header is cleared; record bytes of an earlier table stay in the buffer beyond m_size
// until new records overwrite them. The effect id is set here because setHeader() leaves offset 8
// alone.
void EffectParamTable::begin(EffectId effect)
{
    std::memset(m_bytes, 0, kHeaderSize);
    m_bytes[8] = effect;
    m_size = kHeaderSize;
    m_count = 0;
    m_overflow = false;
    setHeader();
}

void EffectParamTable::setHeader()
{
    putLE32(m_bytes, m_size);
    putLE32(m_bytes + 4, kVersion);
    putLE32(m_bytes + 12, uint32_t(m_count));
}

void EffectParamTable::addInteger(int32_t min, int32_t max, int32_t value, const char* name)
{
    // Tested before a byte is written, so a record that doesn't fit leaves bytes, size and count
    // as they were. A smaller record may still fit later, and m_overflow stays set until begin()
    // or read().
    if (m_size + kIntegerSize > uint32_t(kCapacity)) {
        m_overflow = true;
        return;
    }
    // In an empty table m_size is 16: the record starts at offset 16, its name at 32, and the size
    // becomes 96.
    uint8_t* r = m_bytes + m_size;
    putLE32(r, uint32_t(Integer));
    putLE32(r + 4, uint32_t(min));
    putLE32(r + 8, uint32_t(max));
    putLE32(r + 12, uint32_t(value));
    copyTextField(reinterpret_cast<char*>(r + 16), kNameSize, name);
    m_size += kIntegerSize;
    ++m_count;
    setHeader();
}

void EffectParamTable::addBoolean(bool value, const char* name)
{
    if (m_size + kBooleanSize > uint32_t(kCapacity)) {
        m_overflow = true;
        return;
    }
    uint8_t* r = m_bytes + m_size;
    putLE32(r, uint32_t(Boolean));
    putLE32(r + 4, value ? 1u : 0u);
    copyTextField(reinterpret_cast<char*>(r + 8), kNameSize, name);
    m_size += kBooleanSize;
    ++m_count;
    setHeader();
}

void EffectParamTable::addText(const char* text, const char* name)
{
    if (m_size + kTextSize > uint32_t(kCapacity)) {
        m_overflow = true;
        return;
    }
    uint8_t* r = m_bytes + m_size;
    putLE32(r, uint32_t(Text));
    copyTextField(reinterpret_cast<char*>(r + 4), kTextFieldSize, text);
    copyTextField(reinterpret_cast<char*>(r + 4 + kTextFieldSize), kNameSize, name);
    m_size += kTextSize;
    ++m_count;
    setHeader();
}

bool EffectParamTable::check(const uint8_t* data, size_t size, bool batchCopy, std::string& error)
{
    if (!data || size < size_t(kHeaderSize)) {
        error = "parameter table: " + std::to_string(size) + " bytes, shorter than its 16-byte header";
        return false;
    }
    const uint32_t declared = getLE32(data);
    if (declared != size) {
        error = "parameter table: size field " + std::to_string(declared) + " for " + std::to_string(size) +
                " bytes";
        return false;
    }
    // read() relies on this limit, as it copies size bytes into m_bytes without a test of its own.
    if (size > size_t(kCapacity)) {
        error = "parameter table: " + std::to_string(size) + " bytes, more than " + std::to_string(kCapacity);
        return false;
    }
    const uint32_t version = getLE32(data + 4);
    if (version != uint32_t(kVersion)) {
        error = "parameter table: version " + std::to_string(version) + ", not 1";
        return false;
    }
    if (!batchCopy && (getLE32(data + 8) & 0xFFFFFF00u) != 0) {
        error = "parameter table: bits above the effect id are set";
        return false;
    }
    const int32_t count = getI32(data + 12);
    if (count < 0) {
        error = "parameter table: record count " + std::to_string(count);
        return false;
    }
    size_t at = kHeaderSize;
    // at never passes size, so size - at can't wrap below zero. A huge count does no harm: the
    // walk fails at the first record the bytes don't reach.
    for (int32_t i = 0; i < count; ++i) {
        if (size - at < 4) {
            error = "parameter table: record " + std::to_string(i) + " of " + std::to_string(count) +
                    " starts past the end";
            return false;
        }
        const int32_t type = getI32(data + at);
        const int n = recordSize(type);
        if (n == 0) {
            error = "parameter table: record " + std::to_string(i) + " has type " + std::to_string(type);
            return false;
        }
        if (size - at < size_t(n)) {
            error = "parameter table: record " + std::to_string(i) + " is cut short";
            return false;
        }
        const uint8_t* r = data + at;
        // The name is the last field of integer and boolean records, so r + n - 64 finds it in
        // both: offset 16 of 80 bytes, offset 8 of 72.
        const bool fieldsOk = type == Text ? terminated(r + 4, kTextFieldSize) && terminated(r + 4 + kTextFieldSize, kNameSize)
                                           : terminated(r + n - kNameSize, kNameSize);
        if (!fieldsOk) {
            error = "parameter table: record " + std::to_string(i) + " has an unterminated text";
            return false;
        }
        at += size_t(n);
    }
    if (at != size) {
        error = "parameter table: " + std::to_string(size - at) + " bytes after the last record";
        return false;
    }
    return true;
}

bool EffectParamTable::read(const uint8_t* data, size_t size, std::string& error)
{
    if (!check(data, size, false, error))
        return false;
    std::memcpy(m_bytes, data, size);
    m_size = uint32_t(size);
    m_count = getI32(m_bytes + 12);
    m_overflow = false;
    return true;
}

// Tests the bounds again although read() has checked the bytes, because data() lets a caller edit
// them in place. A bad record before the wanted one also gives -1, as the offsets after it are
// unknown.
int64_t EffectParamTable::offsetOf(int index) const
{
    if (index < 0 || index >= m_count)
        return -1;
    int64_t at = kHeaderSize;
    for (int i = 0; i < m_count; ++i) {
        if (at + 4 > int64_t(m_size))
            return -1;
        const int n = recordSize(getI32(m_bytes + at));
        if (n == 0 || at + n > int64_t(m_size))
            return -1;
        if (i == index)
            return at;
        at += n;
    }
    return -1;
}

bool EffectParamTable::record(int index, Record& out) const
{
    const int64_t at = offsetOf(index);
    if (at < 0)
        return false;
    const uint8_t* r = m_bytes + at;
    Record rec;
    rec.type = getI32(r);
    const char* name = nullptr;
    switch (rec.type) {
    case Integer:
        rec.min = getI32(r + 4);
        rec.max = getI32(r + 8);
        rec.value = getI32(r + 12);
        name = reinterpret_cast<const char*>(r + 16);
        break;
    case Boolean:
        rec.value = getI32(r + 4);
        name = reinterpret_cast<const char*>(r + 8);
        break;
    default:
        std::memcpy(rec.text, r + 4, kTextFieldSize);
        // An edit in place may have removed the zero, so the last byte is forced to 0 here and for
        // the name below.
        rec.text[kTextFieldSize - 1] = 0;
        name = reinterpret_cast<const char*>(r + 4 + kTextFieldSize);
        break;
    }
    std::memcpy(rec.name, name, kNameSize);
    rec.name[kNameSize - 1] = 0;
    out = rec;
    return true;
}

// On failure value keeps what it had, so a caller can preset a default.
bool EffectParamTable::integerValue(int index, int32_t& value) const
{
    Record r;
    if (!record(index, r) || r.type != Integer)
        return false;
    value = r.value;
    return true;
}

bool EffectParamTable::booleanValue(int index, bool& value) const
{
    Record r;
    if (!record(index, r) || r.type != Boolean)
        return false;
    value = r.value != 0;
    return true;
}
