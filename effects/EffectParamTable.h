#pragma once
// An effect's parameter descriptor table: the byte format batch scripts store
// for their effect steps. Every integer is 32-bit little-endian:
//
//   0  size     total length in bytes, header included
//   4  version  1
//   8  effect   low byte the effect id; 0 above it in the table (batch
//               scripts keep blend mode and transparency there in their copy)
//   12 count    number of records that follow
//
// then the records in the order of the effect's parameters, each led by its
// type: 0 integer (80 bytes: type, min, max, value, name), 1 boolean (72:
// type, value 0/1, name), 2 text (324: type, text[256], name). A name is the
// zero-terminated display name in a 64-byte field.
//
// Effects fill their one static table with the writer functions on every
// paramTable() call; the bytes live in the object, so refilling allocates
// nothing. read() and the record getters check everything, for tables that
// come from files.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Effect.h"

class EffectParamTable {
public:
    enum RecordType : int32_t { Integer = 0, Boolean = 1, Text = 2 };
    static constexpr int kHeaderSize = 16;
    static constexpr int kIntegerSize = 80;
    static constexpr int kBooleanSize = 72;
    static constexpr int kTextSize = 324;
    static constexpr int kNameSize = 64;
    static constexpr int kTextFieldSize = 256;
    static constexpr int kVersion = 1;
    // Room for the largest table of the library with some to spare.
    static constexpr int kCapacity = kHeaderSize + 48 * kTextSize;

    // One record as read.
    struct Record {
        int32_t type = Integer;
        int32_t min = 0, max = 0, value = 0;  // integer; value 0/1 for boolean
        char text[kTextFieldSize] = {};       // text records
        char name[kNameSize] = {};
    };

    EffectParamTable() { begin(0); }

    // Writer: a header-only table for the effect, then one record a call.
    // A record that would pass the capacity is dropped and sets overflowed().
    void begin(EffectId effect);
    void addInteger(int32_t min, int32_t max, int32_t value, const char* name);
    void addBoolean(bool value, const char* name);
    void addText(const char* text, const char* name);
    bool overflowed() const { return m_overflow; }

    // Replaces the bytes by a table read from outside; false with a reason,
    // the table unchanged, when it does not parse (see check()).
    bool read(const uint8_t* data, size_t size, std::string& error);
    // Whether the bytes form a table: the header's size equal to the bytes
    // there, version 1, the upper effect bytes 0 (unless batchCopy), known
    // record types, the records filling the size exactly, each name and text
    // field zero-terminated.
    static bool check(const uint8_t* data, size_t size, bool batchCopy, std::string& error);

    const uint8_t* data() const { return m_bytes; }
    // For editing a table in place; the size stays.
    uint8_t* data() { return m_bytes; }
    uint32_t size() const { return m_size; }
    EffectId effect() const { return EffectId(m_bytes[8]); }
    int32_t count() const { return m_count; }

    // Record index (0-based); false when there is no such record.
    bool record(int index, Record& out) const;
    // The value of an integer record; false for another type or index.
    bool integerValue(int index, int32_t& value) const;
    // The value of a boolean record (any non-zero value is true).
    bool booleanValue(int index, bool& value) const;

private:
    void setHeader();
    // Offset of record index, or -1.
    int64_t offsetOf(int index) const;

    uint8_t m_bytes[kCapacity];
    uint32_t m_size = kHeaderSize;
    int32_t m_count = 0;
    bool m_overflow = false;
};
