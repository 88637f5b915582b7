#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "GException.h"
#include "GStream.h"
#include "PixChannel.h"
#include "PixMapARGB32.h"
#include "PlatMemory.h"
#include "Selection.h"
#include "SubPixChannel.h"
#include "TestStreams.h"

namespace {

PixChannel channelOf(int w, int h, const std::vector<uint8_t>& bytes)
{
    PixChannel c(GSize(w, h));
    std::memcpy(c.pixels(), bytes.data(), bytes.size());
    return c;
}

std::vector<uint8_t> bytesOf(const PixChannel& c)
{
    return std::vector<uint8_t>(c.pixels(), c.pixels() + c.byteCount());
}

struct Mark {
    int x, y;
    uint8_t value;
};

// A w x h channel of zeros with the marked bytes set.
PixChannel marked(int w, int h, std::initializer_list<Mark> marks)
{
    PixChannel c(GSize(w, h));
    c.fill(0);
    for (const Mark& m : marks)
        c.pixels()[m.y * w + m.x] = m.value;
    return c;
}

}  // namespace

TEST(PixChannel, BoundingRectOfTheNonZeroBytes)
{
    struct Case {
        int w, h;
        std::initializer_list<Mark> marks;
        ClipRect want;
    } cases[] = {
        {5, 4, {}, ClipRect(0, 0, 0, 0)},
        {5, 4, {{0, 0, 1}}, ClipRect(0, 0, 1, 1)},
        {5, 4, {{4, 1, 9}, {4, 3, 255}}, ClipRect(4, 1, 5, 4)},
        {5, 4, {{3, 0, 1}, {1, 2, 1}, {2, 3, 7}}, ClipRect(1, 0, 4, 4)},
        {1, 1, {{0, 0, 128}}, ClipRect(0, 0, 1, 1)},
        {0, 0, {}, ClipRect(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        const PixChannel channel = marked(c.w, c.h, c.marks);
        EXPECT_EQ(channel.boundingRect(), c.want) << c.w << "x" << c.h;
        // The interface answers the same.
        const PixMapChannel& asInterface = channel;
        EXPECT_EQ(asInterface.boundingRect(), c.want);
    }
}

TEST(PixChannel, ValueAtAnswersZeroOutside)
{
    const PixChannel c = channelOf(3, 2, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(c.valueAt(GPoint(0, 0)), 1);
    EXPECT_EQ(c.valueAt(GPoint(2, 1)), 6);
    for (const GPoint& p : {GPoint(-1, 0), GPoint(3, 0), GPoint(0, -1), GPoint(0, 2)})
        EXPECT_EQ(c.valueAt(p), 0) << p.x << "," << p.y;
}

TEST(PixChannel, FillRectIsNormalisedAndClamped)
{
    PixChannel c(GSize(4, 3));
    c.fill(1);
    EXPECT_EQ(bytesOf(c), std::vector<uint8_t>(12, 1));
    c.fillRect(ClipRect(6, 2, 2, -5), 9);
    EXPECT_EQ(bytesOf(c), (std::vector<uint8_t>{1, 1, 9, 9, 1, 1, 9, 9, 1, 1, 1, 1}));
    c.fillRect(ClipRect(-3, -3, -1, 10), 7);
    EXPECT_EQ(c.valueAt(GPoint(0, 0)), 1);
}

TEST(PixChannel, CopiesAndAssignment)
{
    const PixChannel a = channelOf(3, 2, {1, 2, 3, 4, 5, 6});
    const PixChannel copy(a);
    EXPECT_EQ(copy.format(), 208);
    EXPECT_EQ(copy.size(), GSize(3, 2));
    EXPECT_EQ(bytesOf(copy), bytesOf(a));
    EXPECT_NE(copy.pixels(), a.pixels());

    PixChannel b;
    EXPECT_EQ(b.size(), GSize(1, 1));
    ASSERT_TRUE(b.assign(a));
    EXPECT_EQ(b.size(), GSize(3, 2));
    EXPECT_EQ(bytesOf(b), bytesOf(a));

    // Out of memory: the exception from the constructors, false from assign
    // with the channel as it was.
    PixChannel small = channelOf(1, 2, {7, 8});
    plat::ScopedAllocationFailure failing;
    EXPECT_THROW(PixChannel(GSize(8, 8)), GExNoMemory);
    EXPECT_THROW(Selection(GSize(8, 8)), GExNoMemory);
    EXPECT_FALSE(small.assign(a));
    EXPECT_EQ(small.size(), GSize(1, 2));
    EXPECT_EQ(bytesOf(small), (std::vector<uint8_t>{7, 8}));
}

TEST(PixChannel, RectangleRowsRoundTrip)
{
    const PixChannel source = channelOf(4, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    ByteSink out;
    ASSERT_TRUE(source.writeRect(out, ClipRect(1, 1, 3, 3)));
    EXPECT_EQ(out.bytes, (std::vector<uint8_t>{5, 6, 9, 10}));

    PixChannel target(GSize(4, 3));
    target.fill(0);
    GMemStream in(out.bytes.data(), int(out.bytes.size()), GStream::AccessRead);
    ASSERT_TRUE(target.readRect(in, ClipRect(2, 0, 4, 2)));
    EXPECT_EQ(bytesOf(target), (std::vector<uint8_t>{0, 0, 5, 6, 0, 0, 9, 10, 0, 0, 0, 0}));

    // A rectangle reaching out of the channel moves nothing.
    ByteSink none;
    EXPECT_FALSE(source.writeRect(none, ClipRect(3, 0, 5, 1)));
    EXPECT_FALSE(source.writeRect(none, ClipRect(0, -1, 1, 1)));
    EXPECT_TRUE(none.bytes.empty());
    GMemStream again(out.bytes.data(), int(out.bytes.size()), GStream::AccessRead);
    EXPECT_FALSE(target.readRect(again, ClipRect(0, 2, 2, 4)));
    EXPECT_EQ(again.tell(), 0);
}

TEST(Selection, StartsClearedAndKeepsItsBounds)
{
    Selection s(GSize(10, 10));
    EXPECT_EQ(bytesOf(s), std::vector<uint8_t>(100, 0));
    EXPECT_TRUE(s.isEmpty());

    // Inverting an empty selection selects everything.
    EXPECT_TRUE(s.invert());
    EXPECT_EQ(s.bounds(), ClipRect(0, 0, 10, 10));
    EXPECT_EQ(bytesOf(s), std::vector<uint8_t>(100, 255));

    EXPECT_TRUE(s.clear());
    EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(s.bounds(), ClipRect());
    EXPECT_TRUE(s.selectAll());
    EXPECT_EQ(s.bounds(), ClipRect(0, 0, 10, 10));

    // Partial values invert to their complement.
    s.fill(0);
    s.fillRect(ClipRect(2, 3, 4, 5), 200);
    s.recomputeBounds();
    EXPECT_EQ(s.bounds(), ClipRect(2, 3, 4, 5));
    EXPECT_TRUE(s.invert());
    EXPECT_EQ(s.valueAt(GPoint(2, 3)), 55);
    EXPECT_EQ(s.valueAt(GPoint(0, 0)), 255);
    EXPECT_EQ(s.bounds(), ClipRect(0, 0, 10, 10));

    const Selection copy(s);
    EXPECT_EQ(copy.bounds(), s.bounds());
    EXPECT_EQ(bytesOf(copy), bytesOf(s));
    std::unique_ptr<Selection> cloned(s.clone());
    ASSERT_TRUE(cloned);
    EXPECT_EQ(cloned->bounds(), s.bounds());
    EXPECT_EQ(bytesOf(*cloned), bytesOf(s));
}

TEST(Selection, RecordBytes)
{
    Selection s(GSize(2, 2));
    s.pixels()[1] = 0x80;
    s.recomputeBounds();
    ByteSink out;
    ASSERT_TRUE(s.write(out));
    const std::vector<uint8_t> want = {
        0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1,  // bounds (1, 0, 2, 1), big-endian
        0, 0, 0, 2, 0, 0, 0, 2,                          // width, height, big-endian
        0xD0, 0x00,                                      // format 208, little-endian
        4, 0, 0, 0,                                      // storage length, little-endian
        0, 0x80, 0, 0,
    };
    EXPECT_EQ(out.bytes, want);
    EXPECT_EQ(out.bytes.size(), 34u);

    bool ok = false;
    GMemStream in(out.bytes.data(), int(out.bytes.size()), GStream::AccessRead);
    const Selection back(in, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(back.size(), GSize(2, 2));
    EXPECT_EQ(back.bounds(), ClipRect(1, 0, 2, 1));
    EXPECT_EQ(bytesOf(back), bytesOf(s));
}

TEST(Selection, ReadTakesTheBoundsFromTheBytes)
{
    Selection s(GSize(3, 1));
    s.pixels()[2] = 1;
    s.recomputeBounds();
    ByteSink out;
    ASSERT_TRUE(s.write(out));
    // Stored bounds that claim more than the bytes hold.
    std::vector<uint8_t> record = out.bytes;
    record[3] = 0;
    record[11] = 100;
    Selection back(GSize(1, 1));
    GMemStream in(record.data(), int(record.size()), GStream::AccessRead);
    ASSERT_TRUE(back.read(in));
    EXPECT_EQ(back.bounds(), ClipRect(2, 0, 3, 1));
}

TEST(Selection, RefusedRecordsLeaveTheSelectionAsItWas)
{
    Selection s(GSize(2, 2));
    s.selectAll();
    ByteSink out;
    ASSERT_TRUE(s.write(out));
    const std::vector<uint8_t> good = out.bytes;

    std::vector<std::vector<uint8_t>> bad;
    for (std::size_t n : {0, 10, 16, 29, 33})
        bad.emplace_back(good.begin(), good.begin() + long(n));
    std::vector<uint8_t> argb = good;
    argb[24] = 32;  // a format other than the channel's
    bad.push_back(argb);
    std::vector<uint8_t> length = good;
    length[26] = 5;  // a storage length that does not match 2 x 2
    bad.push_back(length);

    for (std::vector<uint8_t>& record : bad) {
        Selection target(GSize(3, 1));
        target.pixels()[0] = 9;
        target.recomputeBounds();
        UnsizedMemStream in(record.data(), int(record.size()), GStream::AccessRead);
        EXPECT_FALSE(target.read(in)) << record.size();
        EXPECT_EQ(target.size(), GSize(3, 1));
        EXPECT_EQ(target.valueAt(GPoint(0, 0)), 9);
        EXPECT_EQ(target.bounds(), ClipRect(0, 0, 1, 1));
    }
    bool ok = true;
    GMemStream in(bad[2].data(), int(bad[2].size()), GStream::AccessRead);
    const Selection fromStream(in, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(fromStream.size(), GSize(1, 1));
}

TEST(Selection, GrowAndBlurRecomputeTheBounds)
{
    Selection s(GSize(9, 9));
    s.pixels()[4 * 9 + 4] = 255;
    s.recomputeBounds();
    ASSERT_TRUE(s.grow(2));
    EXPECT_EQ(s.bounds(), ClipRect(2, 2, 7, 7));
    ASSERT_TRUE(s.grow(-1));
    EXPECT_EQ(s.bounds(), ClipRect(3, 3, 6, 6));
    ASSERT_TRUE(s.blur(1, false));
    EXPECT_EQ(s.bounds(), ClipRect(2, 2, 7, 7));

    // Failure leaves bytes and bounds.
    const std::vector<uint8_t> before = bytesOf(s);
    plat::ScopedAllocationFailure failing;
    EXPECT_FALSE(s.grow(3));
    EXPECT_FALSE(s.blur(3, false));
    EXPECT_EQ(bytesOf(s), before);
    EXPECT_EQ(s.bounds(), ClipRect(2, 2, 7, 7));
}

TEST(AlphaView, IsMadeOnceAndFollowsItsMap)
{
    PixMapARGB32 map(GSize(4, 4));
    std::memset(map.pixels(), 0x7F, std::size_t(map.byteCount()));
    for (int i = 0; i < 16; ++i)
        map.pixels()[i * 4 + 3] = 0;
    map.pixels()[(1 * 4 + 2) * 4 + 3] = 200;

    EXPECT_EQ(map.channel(0), nullptr);
    EXPECT_EQ(map.channel(2), nullptr);
    PixMapARGB32SubPixChannel* view = map.channel(3);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(map.channel(3), view);
    EXPECT_EQ(view->format(), 32);
    EXPECT_EQ(view->lane(), 3);
    EXPECT_EQ(&view->map(), &map);
    EXPECT_EQ(view->boundingRect(), ClipRect(2, 1, 3, 2));
    EXPECT_EQ(view->valueAt(GPoint(2, 1)), 0);

    // A copy of the map has a view of its own.
    PixMapARGB32 copy(map);
    ASSERT_NE(copy.channel(3), nullptr);
    EXPECT_NE(copy.channel(3), view);
    EXPECT_EQ(&copy.channel(3)->map(), &copy);

    // The view reads the map's current size.
    ASSERT_TRUE(map.setSize(GSize(2, 8)));
    EXPECT_EQ(view->size(), GSize(2, 8));
    EXPECT_EQ(view->boundingRect(), ClipRect(0, 3, 1, 4));
}
