// The descriptor table's writer and reader: round trips of all three record
// types, the header-only table, and the reader's refusals.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "EffectParamTable.h"

namespace {

// Puts the bytes together one by one, so the expected layout is little endian whatever the host
// is. The casts come before the shifts because a byte promoted to int could overflow when shifted
// by 24.
uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Overwrites four bytes in little endian order and does not grow the vector, so at + 3 must lie
// inside it.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

TEST(EffectParamTable, HeaderOnlyTable)
{
    EffectParamTable t;
    t.begin(5);
    // Four 32-bit fields make up the header: the total size including the header itself, the
    // version, the effect id and the number of records.
    ASSERT_EQ(t.size(), 16u);
    EXPECT_EQ(le32(t.data()), 16u);
    EXPECT_EQ(le32(t.data() + 4), 1u);
    EXPECT_EQ(le32(t.data() + 8), 5u);
    EXPECT_EQ(le32(t.data() + 12), 0u);
    std::string error;
    EXPECT_TRUE(EffectParamTable::check(t.data(), t.size(), false, error)) << error;
}

TEST(EffectParamTable, AllRecordTypesRoundTrip)
{
    EffectParamTable t;
    t.begin(33);
    t.addInteger(-5, 250, -3, "Radius");
    t.addBoolean(true, "farbig");
    t.addText("hallo", "Datei");
    t.addInteger(0, 1, 1, std::string(70, 'x').c_str());
    // An integer record takes 80 bytes, a boolean 72 and a text 324, which gives 572 with the
    // header.
    ASSERT_EQ(t.size(), 16u + 80 + 72 + 324 + 80);
    EXPECT_EQ(t.count(), 4);
    EXPECT_FALSE(t.overflowed());

    const std::vector<uint8_t> bytes(t.data(), t.data() + t.size());
    EffectParamTable r;
    std::string error;
    ASSERT_TRUE(r.read(bytes.data(), bytes.size(), error)) << error;
    EXPECT_EQ(r.effect(), 33);
    EffectParamTable::Record rec;
    ASSERT_TRUE(r.record(0, rec));
    EXPECT_EQ(rec.type, EffectParamTable::Integer);
    EXPECT_EQ(rec.min, -5);
    EXPECT_EQ(rec.max, 250);
    EXPECT_EQ(rec.value, -3);
    EXPECT_STREQ(rec.name, "Radius");
    bool flag = false;
    ASSERT_TRUE(r.booleanValue(1, flag));
    EXPECT_TRUE(flag);
    int32_t v = 0;
    // The accessors check the record's type: a boolean is not handed out as an integer.
    EXPECT_FALSE(r.integerValue(1, v));
    ASSERT_TRUE(r.record(2, rec));
    EXPECT_EQ(rec.type, EffectParamTable::Text);
    EXPECT_STREQ(rec.text, "hallo");
    EXPECT_STREQ(rec.name, "Datei");
    ASSERT_TRUE(r.record(3, rec));
    // The name of 70 characters was cut to 63 when it was written, leaving room for the
    // terminator.
    EXPECT_EQ(std::string(rec.name), std::string(63, 'x'));
    EXPECT_FALSE(r.record(4, rec));
    EXPECT_FALSE(r.record(-1, rec));

    // Written again from what was read: the same bytes.
    EffectParamTable w;
    w.begin(r.effect());
    for (int i = 0; i < r.count(); ++i) {
        ASSERT_TRUE(r.record(i, rec));
        if (rec.type == EffectParamTable::Integer)
            w.addInteger(rec.min, rec.max, rec.value, rec.name);
        else if (rec.type == EffectParamTable::Boolean)
            w.addBoolean(rec.value != 0, rec.name);
        else
            w.addText(rec.text, rec.name);
    }
    // Compares whole records, so the bytes behind the ends of the strings must match as well.
    EXPECT_EQ(std::vector<uint8_t>(w.data(), w.data() + w.size()), bytes);
}

TEST(EffectParamTable, ReaderRefusesBrokenTables)
{
    EffectParamTable t;
    t.begin(9);
    t.addInteger(0, 10, 5, "A");
    t.addBoolean(false, "B");
    // 16 + 80 + 72 = 168 bytes. The cases below are chosen against this size.
    const std::vector<uint8_t> good(t.data(), t.data() + t.size());
    struct Case {
        const char* what;
        size_t offset;  // where a 32-bit value is put, or SIZE_MAX
        uint32_t value;
        size_t cut;  // bytes taken away at the end
    };
    const Case cases[] = {
        {"size field", 0, 200, 0},
        {"version", 4, 2, 0},
        {"bits above the id", 8, 0x00010009, 0},
        {"negative count", 12, 0xFFFFFFFFu, 0},
        {"count past the records", 12, 3, 0},
        {"unknown type", 16, 7, 0},
        {"type turning 80 bytes into 324", 16, 2, 0},
        {"truncated", SIZE_MAX, 0, 10},
        {"shorter than the header", SIZE_MAX, 0, good.size() - 8},
    };
    // Each case damages a fresh copy, so one fault cannot hide another.
    for (const Case& c : cases) {
        std::vector<uint8_t> b = good;
        if (c.offset != SIZE_MAX)
            put32(b, c.offset, c.value);
        b.resize(b.size() - c.cut);
        // The size field is set to the shortened length, so the refusal has to come from the
        // records or the header and not from a wrong size. Cutting 10 leaves 158 bytes; the last
        // case leaves 8.
        if (c.cut)
            put32(b, 0, uint32_t(b.size() >= 4 ? b.size() : 0));
        EffectParamTable r;
        std::string error;
        EXPECT_FALSE(r.read(b.data(), b.size(), error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        // A refused read leaves the table with its bare header and none of the bad bytes.
        EXPECT_EQ(r.size(), 16u) << c.what;
    }
    // An unterminated name.
    std::vector<uint8_t> b = good;
    // Skips the header and the record's type, minimum, maximum and value, then fills all 64 bytes
    // of the name so that no terminator is left.
    std::memset(b.data() + 16 + 16, 'n', 64);
    std::string error;
    EXPECT_FALSE(EffectParamTable::check(b.data(), b.size(), false, error));
    // Batch scripts' copies keep blend mode and transparency above the id.
    b = good;
    // The low 16 bits still hold the id 9. The bits above it are accepted only when the third
    // argument of check allows them.
    put32(b, 8, 0x32050009u);
    EXPECT_FALSE(EffectParamTable::check(b.data(), b.size(), false, error));
    EXPECT_TRUE(EffectParamTable::check(b.data(), b.size(), true, error)) << error;
    EXPECT_FALSE(EffectParamTable::check(nullptr, 0, false, error));
}

TEST(EffectParamTable, AnEditedTableIsReadWithChecks)
{
    EffectParamTable t;
    t.begin(9);
    t.addInteger(0, 10, 5, "A");
    // An editor turned the record's type into text: no record beyond the size.
    t.data()[16] = 2;
    EffectParamTable::Record rec;
    EXPECT_FALSE(t.record(0, rec));
    int32_t v = 0;
    EXPECT_FALSE(t.integerValue(0, v));
}

TEST(EffectParamTable, AFullTableDropsFurtherRecords)
{
    EffectParamTable t;
    t.begin(1);
    int added = 0;
    // The bound of 1000 ends the loop should overflow never be reported.
    while (!t.overflowed() && added < 1000) {
        t.addText("t", "n");
        ++added;
    }
    EXPECT_TRUE(t.overflowed());
    EXPECT_LE(t.size(), uint32_t(EffectParamTable::kCapacity));
    std::string error;
    // The record that did not fit left no trace: size and count still describe complete records.
    EXPECT_TRUE(EffectParamTable::check(t.data(), t.size(), false, error)) << error;
}

}  // namespace
