/*
 * Saves batch action lists to .psc files, loads them back and checks both the bytes on disk and
 * the records in memory. A script is the four bytes "PSC ", a little-endian record count and then
 * the records, each led by a size that covers the whole record. The tests build such files by hand
 * with le32 and script, or take real records and damage single bytes of them. During a load the
 * EffectSrv supplies the current names and ranges of effect parameters, which replace those in the
 * file.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "BatchScript.h"
#include "EffectModel.h"
#include "EffectParamTable.h"
#include "BatchTestSupport.h"
#include "EffectSrv.h"
#include "FxTable.h"
#include "PlatFile.h"
#include "ScratchDir.h"

using batchtest::effectRecord;
using batchtest::makeService;

namespace {

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string bytesOf(const BatchActionRecord& r)
{
    return std::string(r.bytes().begin(), r.bytes().end());
}

// Shifts the low byte out first, whatever the host's byte order: le32(20) gives the bytes 20, 0,
// 0, 0.
std::string le32(uint32_t v)
{
    std::string s(4, '\0');
    for (int k = 0; k < 4; ++k)
        s[std::size_t(k)] = char(v >> (8 * k));
    return s;
}

// n is written as given and not checked against body, so a test can announce two records and
// deliver one and a piece.
std::string script(uint32_t n, const std::string& body)
{
    return "PSC " + le32(n) + body;
}

}  // namespace

TEST(BatchScript, SavedScriptsLoadBackWithTheirLines)
{
    GH::EffectSrv srv = makeService();
    ghtest::ScratchDir dir;
    BatchActionList list;
    // A .txt ending is exchanged for .psc, and a name without an ending gets one; the optional
    // third argument receives the path really written.
    EXPECT_TRUE(list.saveScript((dir / "empty.txt").c_str(), &srv));
    // The explicit length 8 keeps the four zero bytes of the count; without it the string would
    // end after "PSC ".
    EXPECT_EQ(readAll(dir / "empty.psc"), std::string("PSC \0\0\0\0", 8));
    GString written;
    EXPECT_TRUE(list.saveScript((dir / "x").c_str(), &srv, &written));
    EXPECT_EQ(written, GString((dir / "x.psc").c_str()));

    BatchActionRecord effect = effectRecord(srv, 6);
    effect.setMixMode(3);
    effect.setTransparency(50);
    list.append(BatchActionRecord::makeDefault(batchKindScale), "Skalieren");
    list.append(effect, "effect");
    list.append(BatchActionRecord::makeDefault(batchKindFlipHorizontal), "Horizontal spiegeln");
    ASSERT_TRUE(list.saveScript((dir / "three.psc").c_str(), &srv));

    BatchActionList loaded;
    ASSERT_EQ(loaded.loadScript((dir / "three.psc").c_str(), &srv), BatchActionList::LoadResult::Loaded);
    ASSERT_EQ(loaded.count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(loaded.record(i).bytes(), list.record(i).bytes()) << i;
    EXPECT_EQ(loaded.line(0), GString("Skalieren"));
    // The text "effect" given to append does not come back: loading makes the line anew from the
    // effect's own name.
    EXPECT_EQ(loaded.line(1), GString(std::unique_ptr<GH::Effect>(srv.createEffect(6, -1))->name()));
    EXPECT_EQ(loaded.line(2), GString("Horizontal spiegeln"));
    EXPECT_EQ(loaded.selected(), 2);
}

TEST(BatchScript, RefreshTakesNamesAndRangesFromTheProgramAndValuesFromTheFile)
{
    GH::EffectSrv srv = makeService();
    ghtest::ScratchDir dir;
    const BatchActionRecord current = effectRecord(srv, 6);
    BatchActionRecord stored = current;
    // The first parameter record starts at byte 16, after four 32-bit fields. Inside it the range
    // lies at bytes 4 to 11, the value at 12 and a 64-byte name field at 16.
    uint8_t* first = stored.data() + 16;
    const int32_t range[3] = {-7, 7, 3};
    std::memcpy(first + 4, range, sizeof range);
    std::memcpy(first + 16, "Alt", 4);
    dir.write("old.psc", script(1, bytesOf(stored)));
    BatchActionList list;
    ASSERT_EQ(list.loadScript((dir / "old.psc").c_str(), &srv), BatchActionList::LoadResult::Loaded);
    const uint8_t* back = list.record(0).data() + 16;
    // Offsets into current count from the start of the whole record, so 20 is 16 + 4 and the 32
    // below is 16 + 16.
    EXPECT_EQ(std::memcmp(back + 4, current.data() + 20, 8), 0);
    EXPECT_EQ(std::memcmp(back + 16, current.data() + 32, 64), 0);
    int32_t value = 0;
    std::memcpy(&value, back + 12, 4);
    EXPECT_EQ(value, 3);
    // This buffer ends after its leading field, so a refresh that answers 0 here must decide on
    // that field before it touches the rest.
    uint8_t other[4] = {9, 0, 0, 0};
    EXPECT_EQ(BatchActionList::refreshParamRecord(other, current.data() + 16), 0);
}

TEST(BatchScript, WrongMagicKeepsTheListAndDamagedRecordsEndTheLoading)
{
    GH::EffectSrv srv = makeService();
    ghtest::ScratchDir dir;
    const std::string scale = bytesOf(BatchActionRecord::makeDefault(batchKindScale));
    dir.write("good.psc", script(1, scale));
    BatchActionList list;
    ASSERT_EQ(list.loadScript((dir / "good.psc").c_str(), &srv), BatchActionList::LoadResult::Loaded);

    for (int i = 0; i < 4; ++i) {
        std::string bad = script(1, scale);
        // Flipping bit 0x20 turns a capital into its small letter (P, 0x50, becomes p, 0x70) and
        // the blank into a zero byte, so the magic has to match in case and in its fourth byte
        // too.
        bad[std::size_t(i)] = char(bad[std::size_t(i)] ^ 0x20);
        dir.write("bad.psc", bad);
        EXPECT_EQ(list.loadScript((dir / "bad.psc").c_str(), &srv), BatchActionList::LoadResult::NotAScript);
        EXPECT_EQ(list.count(), 1);
    }
    EXPECT_EQ(list.loadScript((dir / "missing.psc").c_str(), &srv), BatchActionList::LoadResult::ReadError);
    EXPECT_EQ(list.count(), 1);

    std::string badInterp = scale;
    badInterp[40] = 7;
    BatchActionRecord effect = effectRecord(srv, 6);
    effect.setField(BatchField::count, 9);
    const std::string bodies[] = {
        scale + scale.substr(0, 20),              // truncated
        scale + le32(8) + le32(2),                // a size field of 8
        scale + le32(0x7FFFFFF0) + le32(2),       // a huge size
        scale + badInterp,                        // interpolation 7
        scale + bytesOf(effect),                  // count 9 on three parameters
        scale + le32(16) + le32(1) + le32(250) + le32(0),  // an effect nobody makes
    };
    // The header promises two records, the first one valid. The second fails, and the list must
    // then hold exactly the one good record.
    for (const std::string& body : bodies) {
        dir.write("d.psc", script(2, body));
        EXPECT_EQ(list.loadScript((dir / "d.psc").c_str(), &srv), BatchActionList::LoadResult::ReadError);
        ASSERT_EQ(list.count(), 1);
        EXPECT_EQ(bytesOf(list.record(0)), scale);
    }
    EXPECT_EQ(batchLoadErrorText(BatchActionList::LoadResult::NotAScript, "Glimmerhaus"),
              GString("Kein Glimmerhaus Skript"));
}

TEST(BatchScript, UnknownKindsRoundTripAndFailedSavesKeepTheOldScript)
{
    GH::EffectSrv srv = makeService();
    ghtest::ScratchDir dir;
    // Four 32-bit words and four bytes of text make the 20 bytes that the size field states. Kind
    // 77 has no line text, yet its bytes must be written back unchanged.
    const std::string unknown = le32(20) + le32(77) + le32(0xABCD1234u) + le32(5) + "data";
    dir.write("u.psc", script(1, unknown));
    BatchActionList list;
    ASSERT_EQ(list.loadScript((dir / "u.psc").c_str(), &srv), BatchActionList::LoadResult::Loaded);
    EXPECT_EQ(list.line(0), GString());
    ASSERT_TRUE(list.saveScript((dir / "u2.psc").c_str(), &srv));
    EXPECT_EQ(readAll(dir / "u2.psc"), script(1, unknown));

    dir.write("old.psc", "old contents");
    {
        plat::ScopedWriteFailure failing(5);
        EXPECT_FALSE(list.saveScript((dir / "old.psc").c_str(), &srv));
    }
    EXPECT_EQ(readAll(dir / "old.psc"), "old contents");
    // The listing also shows that the failed save left no half-written extra file beside the old
    // script.
    EXPECT_EQ(ghtest::folderListing(dir.path()), "old.psc u.psc u2.psc");
}
