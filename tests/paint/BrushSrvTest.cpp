/*
 * Checks how the brush library is read from a stream, searched, changed and saved, and how a
 * single brush keeps its record, name and listener. The tests build library files byte by byte: a
 * 204-byte head of name and parameters, followed by the tip. Reading stops quietly at a malformed
 * record and keeps what came before, while lack of memory throws. Loading from a folder also
 * demands a minimum number of templates. Saving must either replace the library file completely or
 * leave it as it was.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BrushSrv.h"
#include "GException.h"
#include "GStream.h"
#include "PlatFile.h"
#include "PlatMemory.h"
#include "../support/ScratchDir.h"

namespace {

// Overwrites four bytes that must already exist, lowest first whatever the machine's own order.
// The cast to unsigned lets negative values such as -77 be shifted as plain bit patterns.
void putLE32(std::string& bytes, std::size_t at, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + std::size_t(i)] = char(uint32_t(value) >> (8 * i));
}

// One library record as the file holds it: the name field, the parameter
// record with size, maskSize and storedTipSize at their byte offsets (48, 0,
// 136), and side² tip bytes counting up from tipStart.
std::string record(const std::string& name, int32_t side, int32_t size = 10, int32_t maskSize = 11,
                   int tipStart = 1, int64_t tipBytes = -1)
{
    // 64 bytes of name and 140 of parameters. The zero fill ends any name shorter than 64
    // characters and clears the fields not set below.
    std::string bytes(204, '\0');
    bytes.replace(0, name.size(), name);
    putLE32(bytes, 64 + 0, maskSize);
    putLE32(bytes, 64 + 4, 77);  // pressure
    putLE32(bytes, 64 + 48, size);
    putLE32(bytes, 64 + 136, side);
    // A given tipBytes lets a record promise more or fewer bytes than follow it. The product is
    // formed in 64 bits because 46341 squared no longer fits in 32.
    const int64_t n = tipBytes >= 0 ? tipBytes : int64_t(side) * side;
    for (int64_t i = 0; i < n; ++i)
        bytes += char(tipStart + i);
    return bytes;
}

int readAll(BrushSrv& library, std::string bytes)
{
    // The stream and its bytes end with this function, so the library has to keep copies of the
    // tips that the tests look at afterwards.
    GMemStream stream(bytes.data(), int(bytes.size()), GStream::AccessRead);
    return library.read(stream);
}

TEST(BrushSrv, AnEmptyStreamHoldsNoTemplate)
{
    BrushSrv library;
    EXPECT_EQ(readAll(library, ""), 0);
    EXPECT_TRUE(library.brushes().empty());
}

TEST(BrushSrv, OneRecordOfSideThreeIs213BytesAndKeepsItsLastNineAsTip)
{
    // Size 10 and maskSize 11 differ on purpose, to show which one survives reading. The tip bytes
    // count from 40 to 48, so a shifted read would not match.
    const std::string file = record("Kreis", 3, 10, 11, 40);
    ASSERT_EQ(file.size(), 213u);
    BrushSrv library;
    ASSERT_EQ(readAll(library, file), 1);
    const GH::Brush* brush = library.brushAt(0);
    EXPECT_EQ(brush->name(), "Kreis");
    EXPECT_EQ(brush->storedTipSize(), 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(brush->storedTip()), 9), file.substr(204));
    EXPECT_EQ(brush->size(), 10);
    // The stored 11 gives way to the side rendered at size 10.
    EXPECT_EQ(brush->params().maskSize, 10);
    EXPECT_EQ(brush->params().pressure, 77);
}

TEST(BrushSrv, NamesEndAtTheFirstDotAndAfter63Characters)
{
    // A leading dot leaves an empty name, and the record is still accepted. The 64 x's fill the
    // whole field, so the reader must stop by length and not look for a zero.
    const struct {
        std::string field;
        std::string name;
    } cases[] = {
        {"Rund.weich.dat", "Rund"},
        {".versteckt", ""},
        {std::string(64, 'x'), std::string(63, 'x')},  // no zero in the field at all
        {"Spitze", "Spitze"},
    };
    for (const auto& c : cases) {
        BrushSrv library;
        ASSERT_EQ(readAll(library, record(c.field, 2)), 1) << c.field;
        EXPECT_EQ(std::string(library.brushAt(0)->name().c_str()), c.name) << c.field;
    }
}

// Each ends the library at its record: the two records before it stay, and
// the good record after it is not read.
TEST(BrushSrv, ABadRecordEndsTheLibraryThere)
{
    const std::string good = record("Eins", 4) + record("Zwei", 2);
    // The sides probe the size check. -3 squared is 9 and matches the 9 bytes supplied, so the
    // sign has to be tested by itself; 46341 is the first side whose square exceeds the signed
    // 32-bit limit. The short tip has 24 of its 25 bytes.
    const struct {
        const char* what;
        std::string bad;
    } cases[] = {
        {"name cut short", std::string(40, 'n')},
        {"parameters cut short", record("Drei", 2).substr(0, 150)},
        {"tip cut short", record("Drei", 5).substr(0, 204 + 24)},
        {"tip side 0", record("Drei", 0)},
        {"tip side -3", record("Drei", -3, 10, 11, 1, 9)},
        // a² far beyond the file (and beyond memory): nothing may be reserved.
        {"tip side 2^31-1", record("Drei", INT32_MAX, 10, 11, 1, 16)},
        {"tip side 46341", record("Drei", 46341, 10, 11, 1, 16)},
    };
    for (const auto& c : cases) {
        BrushSrv library;
        // Nothing may follow a truncated record: the next record's bytes would fill the gap and it
        // would no longer be short.
        const bool truncated = std::string(c.what).find("cut short") != std::string::npos;
        std::string bytes = good + c.bad + (truncated ? "" : record("Vier", 2));
        EXPECT_EQ(readAll(library, bytes), 2) << c.what;
        ASSERT_EQ(library.brushes().count(), 2) << c.what;
        EXPECT_EQ(library.brushAt(1)->name(), "Zwei") << c.what;
    }
}

// A memory stream that remembers the largest read asked of it.
class RecordingStream : public GMemStream {
public:
    using GMemStream::GMemStream;
    int read(void* buffer, int n) override
    {
        // Notes the number of bytes asked for, not the number delivered, so an oversized request
        // shows up even when the stream holds only a few bytes.
        largest = n > largest ? n : largest;
        return GMemStream::read(buffer, n);
    }
    int largest = 0;
};

TEST(BrushSrv, NoTipIsReadOrReservedBeyondWhatTheStreamHolds)
{
    // A side of 1000 wants a million bytes; 16 are there.
    std::string bytes = record("Eins", 2) + record("Gross", 1000, 10, 11, 1, 16);
    RecordingStream stream(bytes.data(), int(bytes.size()), GStream::AccessRead);
    BrushSrv library;
    EXPECT_EQ(library.read(stream), 1);
    // A reader that trusted the side would ask for 1000 * 1000 bytes here. Limiting the largest
    // request to the record head shows that the side was compared with the remaining bytes first.
    EXPECT_LE(stream.largest, BrushSrv::kRecordHead);
}

TEST(BrushSrv, BrushAtPastTheEndThrowsVectorAndFindMatchesWholeNames)
{
    BrushSrv library;
    // Two templates share a name, and find must return the earlier one. The comparison respects
    // case and does not accept a mere beginning such as "Run".
    readAll(library, record("Rund", 2) + record("Rund 2", 2) + record("Rund", 3));
    EXPECT_EQ(library.find("Rund"), library.brushAt(0));
    EXPECT_EQ(library.find("Rund 2"), library.brushAt(1));
    EXPECT_EQ(library.find("rund"), nullptr);
    EXPECT_EQ(library.find("Run"), nullptr);
    // 3 is the first index past the end, and -1 must not wrap round to a valid element.
    for (int index : {3, 100, -1}) {
        try {
            library.brushAt(index);
            ADD_FAILURE() << index;
        } catch (const std::out_of_range& e) {
            // The text of the exception is part of what callers get, so it is checked along with
            // the type.
            EXPECT_STREQ(e.what(), "vector");
        }
    }
}

std::string library(int count)
{
    std::string bytes;
    // The number in the name lets a test identify one template by its position, and the sides run
    // 2, 3, 4 in turn so that records differ in length.
    for (int i = 0; i < count; ++i)
        bytes += record("Pinsel " + std::to_string(i), 2 + i % 3);
    return bytes;
}

TEST(BrushSrv, LoadWantsAFileOfAtLeast24Templates)
{
    ghtest::ScratchDir dir;
    std::filesystem::create_directory(dir / "Brushes");
    BrushSrv missing;
    EXPECT_FALSE(missing.load(dir.path().c_str()));
    EXPECT_NE(std::string(missing.loadError().c_str()).find("Brushes/brshs.dat"), std::string::npos);

    const struct {
        // 23 and 24 stand on either side of the minimum. Below it the records already read are
        // dropped, so the list is empty and the error text gives the number found.
        int count;
        bool loads;
    } cases[] = {{0, false}, {1, false}, {23, false}, {24, true}, {30, true}};
    for (const auto& c : cases) {
        dir.write("Brushes/brshs.dat", library(c.count));
        BrushSrv srv;
        // The folder as the core holds it, with its trailing separator.
        EXPECT_EQ(srv.load((dir.path() + "/").c_str()), c.loads) << c.count;
        EXPECT_EQ(srv.brushes().count(), c.loads ? c.count : 0) << c.count;
        if (c.loads)
            EXPECT_EQ(srv.brushAt(23)->name(), "Pinsel 23");
        else
            EXPECT_NE(std::string(srv.loadError().c_str()).find(std::to_string(c.count) + " templates"),
                      std::string::npos)
                << srv.loadError().c_str();
    }
}

TEST(BrushSrv, ATipThatCannotBeHadThrowsAndKeepsTheTemplatesBefore)
{
    BrushSrv library;
    std::string bytes = record("Eins", 2) + record("Zwei", 2);
    GMemStream stream(bytes.data(), int(bytes.size()), GStream::AccessRead);
    {
        // The first tip takes the one allocation allowed.
        plat::ScopedAllocationFailure failure(1);
        // A record cut short merely ends the reading, but a tip that can't be allocated must reach
        // the caller as an exception, or the library would look complete.
        EXPECT_THROW(library.read(stream), GExNoMemory);
    }
    // The first template was added before the failure and stays in the list; the second, left
    // without a tip, does not appear.
    EXPECT_EQ(library.brushes().count(), 1);
}

// --- the brush ------------------------------------------------------------------

TEST(Brush, RecordFieldsSitAtTheirByteOffsets)
{
    uint8_t bytes[GH::BrushParams::kBytes];
    // Each byte holds its own offset, so a field read from the wrong place gets a different value.
    // Offset 16, for example, gives 0x13121110.
    for (int i = 0; i < GH::BrushParams::kBytes; ++i)
        bytes[i] = uint8_t(i);
    const GH::BrushParams p = GH::BrushParams::fromBytes(bytes);
    // Little-endian: the field at offset o holds o | o+1 << 8 | ...
    auto at = [](int o) { return int32_t(o | (o + 1) << 8 | (o + 2) << 16 | (o + 3) << 24); };
    EXPECT_EQ(p.maskSize, at(0));
    EXPECT_EQ(p.step, at(16));
    EXPECT_EQ(p.size, at(48));
    EXPECT_EQ(p.dotRadius, at(60));
    EXPECT_EQ(p.orbitRadius, at(116));
    EXPECT_EQ(p.storedTipSize, at(136));
    for (int i = 0; i < GH::BrushParams::kFields; ++i)
        EXPECT_EQ(p.field(i), at(4 * i)) << i;
    uint8_t back[GH::BrushParams::kBytes] = {};
    // Writing the record back must reproduce all the bytes, the reserved fields included, because
    // a saved library depends on it.
    p.toBytes(back);
    EXPECT_EQ(std::vector<uint8_t>(back, back + sizeof back), std::vector<uint8_t>(bytes, bytes + sizeof bytes));
    // The last field is number 34, at byte 136, so 35 is the first index refused.
    EXPECT_THROW(p.field(35), std::out_of_range);
}

TEST(Brush, SizeZeroTakesTheMaskSideAndTheStrokeStartsWithoutADab)
{
    GH::BrushParams p;
    p.maskSize = 17;
    p.storedTipSize = 1;
    // One byte is a complete tip for a stored side of 1, so its address can be passed as the tip.
    const uint8_t tip = 200;
    GH::Brush brush(p, &tip, "Punkt");
    EXPECT_EQ(brush.size(), 17);
    EXPECT_TRUE(brush.hasNoLastPoint());
    EXPECT_EQ(brush.fadeLevel(), 0xFF00);
}

TEST(Brush, SetNameKeepsWhatComesBeforeTheDotAndAtMost63Characters)
{
    GH::BrushParams p;
    p.storedTipSize = 1;
    const uint8_t tip = 0;
    GH::Brush brush(p, &tip, "x");
    brush.setName("Kohle.brs");
    EXPECT_EQ(brush.name(), "Kohle");
    brush.setName(std::string(100, 'k').c_str());
    EXPECT_EQ(std::string(brush.name().c_str()), std::string(63, 'k'));
    brush.setName("");
    EXPECT_EQ(brush.name(), "");
}

struct Counter {
    int calls = 0;
    void changed(GH::Brush*) { ++calls; }
};

TEST(Brush, CloneSharesNothingAndHasNoListener)
{
    GH::BrushParams p;
    p.size = 5;
    p.storedTipSize = 2;
    // A reserved field is set to show that the clone takes over the whole record, not only the
    // fields a brush works with.
    p.reserved26 = 99;
    const uint8_t tip[4] = {1, 2, 3, 4};
    GH::Brush brush(p, tip, "Vorlage");
    Counter counter;
    brush.setListener(new GFunctor1_void<Counter, GH::Brush*>(&counter, &Counter::changed));
    brush.notifyChanged();
    EXPECT_EQ(counter.calls, 1);

    std::unique_ptr<GH::Brush> copy(brush.clone());
    EXPECT_EQ(copy->name(), "Vorlage");
    EXPECT_EQ(copy->params().reserved26, 99);
    EXPECT_NE(copy->storedTip(), brush.storedTip());
    EXPECT_EQ(std::vector<uint8_t>(copy->storedTip(), copy->storedTip() + 4), std::vector<uint8_t>(tip, tip + 4));
    // The count stays at 1, so the listener was not copied: changing a clone must not notify
    // whoever watches the original.
    copy->notifyChanged();
    EXPECT_EQ(counter.calls, 1);
}

// A listener that records its calls in a shared log and notes its deletion.
class LogListener : public CbBrushSrvChanged {
public:
    // The log is held by reference and is written to even by the destructor, so it must outlive
    // the listener. The test declares it outside the library's block for that reason.
    LogListener(std::string& log, char tag) : m_log(log), m_tag(tag) {}
    ~LogListener() override { m_log += '~'; }
    void invoke(BrushSrv*) override { m_log += m_tag; }
    // Two listeners are equal only if they are the same object, so equal tags do not make them
    // interchangeable.
    bool equals(const CbBrushSrvChanged* other) const override { return other == this; }

private:
    std::string& m_log;
    char m_tag;
};

TEST(BrushSrv, AddAndRemoveTellTheListenersInOrder)
{
    std::string log;
    {
        BrushSrv library;
        readAll(library, record("Eins", 2) + record("Zwei", 2) + record("Eins", 3));
        library.addListener(new LogListener(log, 'a'));
        library.addListener(new LogListener(log, 'b'));
        // Removing a name that isn't there changes nothing and therefore calls no listener.
        library.remove("Keins");
        EXPECT_EQ(log, "");
        // The first of the two called "Eins" goes.
        library.remove("Eins");
        EXPECT_EQ(log, "ab");
        ASSERT_EQ(library.brushes().count(), 2);
        EXPECT_EQ(library.brushAt(1)->name(), "Eins");
        EXPECT_EQ(library.brushAt(1)->storedTipSize(), 3);
        // After the removal, index 0 is "Zwei". The library takes the pointer itself, as the check
        // on index 2 shows, so the test does not delete the clone.
        GH::Brush* copy = library.brushAt(0)->clone();
        library.add(copy);
        EXPECT_EQ(log, "abab");
        EXPECT_EQ(library.brushAt(2), copy);
    }
    // The callbacks go with the service.
    EXPECT_EQ(log, "abab~~");
}

class BrushSrvSave : public testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directory(dir / "Brushes"); }
    std::string libraryBytes() { return ghtest::readWhole(dir / "Brushes/brshs.dat"); }
    // The name that save uses for its temporary file in the same folder. It must be gone after
    // success and after a failed write.
    bool temporaryLeft() { return std::filesystem::exists(dir / "Brushes/brshs.da_"); }
    ghtest::ScratchDir dir;
};

TEST_F(BrushSrvSave, WritesEveryRecordAndReplacesTheLibrary)
{
    // Two tips of side 10 and 20: 204 + 100 + 204 + 400 bytes.
    BrushSrv srv;
    readAll(srv, record("Zehn", 10, 10) + record("Zwanzig", 20, 20));
    dir.write("Brushes/brshs.dat", "old");
    ASSERT_TRUE(srv.save(dir.path().c_str()));
    EXPECT_EQ(libraryBytes().size(), 908u);
    EXPECT_FALSE(temporaryLeft());
}

TEST_F(BrushSrvSave, ReproducesTheFileButTheRenderedSideAndTheNamesTail)
{
    // A name field with bytes after its zero, a stale maskSize and reserved
    // fields set.
    std::string first = record("Kohle", 4, 12, 99);
    // The name ends at its zero in byte 5, so this byte lies in the unused rest of the field. Only
    // the name itself is kept, and saving fills the rest with zeros.
    first[10] = 'x';
    putLE32(first, 64 + 8, 1234);    // reserved2
    putLE32(first, 64 + 104, -77);   // reserved26
    putLE32(first, 64 + 44, 1);      // userTemplate
    const std::string second = record("Kreide", 3, 7, 7);
    BrushSrv srv;
    readAll(srv, first + second);
    ASSERT_TRUE(srv.save(dir.path().c_str()));
    std::string want = first + second;
    want[10] = '\0';
    // maskSize was 99 in the file but is replaced by the side rendered at size 12. The second
    // record already has 7 for both, so it comes back unchanged.
    putLE32(want, 64 + 0, 12);  // the side rendered at size 12
    EXPECT_EQ(libraryBytes(), want);
}

TEST_F(BrushSrvSave, AWriteFailingPartWayLeavesTheLibraryAndNoTemporaryFile)
{
    const std::string bytes = library(24);
    dir.write("Brushes/brshs.dat", bytes);
    BrushSrv srv;
    ASSERT_TRUE(srv.load(dir.path().c_str()));
    // The limits stop the writing at once, after one byte, after exactly one record head, in the
    // middle and one byte before the end. The last would catch a save that replaces the library
    // without noticing that the final write fell short.
    for (int64_t allowed : {int64_t(0), int64_t(1), int64_t(204), int64_t(1000), int64_t(bytes.size() - 1)}) {
        {
            plat::ScopedWriteFailure failure(allowed);
            EXPECT_FALSE(srv.save(dir.path().c_str())) << allowed;
        }
        EXPECT_EQ(libraryBytes(), bytes) << allowed;
        EXPECT_FALSE(temporaryLeft()) << allowed;
    }
    // A folder where the temporary file belongs: false, nothing changed.
    std::filesystem::create_directory(dir / "Brushes/brshs.da_");
    // The folder blocks the temporary file's name, so saving fails before the library is touched.
    // The cleanup must not remove the folder as if it were a leftover file.
    EXPECT_FALSE(srv.save(dir.path().c_str()));
    EXPECT_EQ(libraryBytes(), bytes);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "Brushes/brshs.da_"));
}

}  // namespace
