/*
 * Checks one-byte-per-pixel channels, the selection built on them and the view onto the alpha
 * bytes of an ARGB map. Small hand-made byte patterns go in, one operation runs, and size and
 * bytes are compared with values worked out by hand. A selection also keeps the bounds of its
 * non-zero bytes: its own operations keep them current, while direct writes to the pixels need
 * recomputeBounds afterwards. Operations that run out of memory or get bad input must leave size,
 * bytes and bounds as they were, which is tried by letting allocations fail within a scope.
 */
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

std::vector<uint8_t> recordOf(const Selection& s)
{
    ByteSink out;
    EXPECT_TRUE(s.write(out));
    return out.bytes;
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
    // Right and bottom lie one past the last non-zero byte. Marks at (3, 0), (1, 2) and (2, 3)
    // give left 1, top 0, right 3 + 1 and bottom 3 + 1. With no mark, or no pixels at all, the
    // rectangle is all zeros.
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
    // Sorted edges give (2, -5, 6, 2), and cutting to the 4 x 3 channel leaves columns 2 and 3 of
    // rows 0 and 1. The next rectangle lies wholly to the left and writes nothing.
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
    // Writes bare rows without a header: columns 1 and 2 of rows 1 and 2, starting at 1 * 4 + 1 =
    // 5 and 2 * 4 + 1 = 9.
    ASSERT_TRUE(source.writeRect(out, ClipRect(1, 1, 3, 3)));
    EXPECT_EQ(out.bytes, (std::vector<uint8_t>{5, 6, 9, 10}));

    PixChannel target(GSize(4, 3));
    target.fill(0);
    GMemStream in(out.bytes.data(), int(out.bytes.size()), GStream::AccessRead);
    ASSERT_TRUE(target.readRect(in, ClipRect(2, 0, 4, 2)));
    EXPECT_EQ(bytesOf(target), (std::vector<uint8_t>{0, 0, 5, 6, 0, 0, 9, 10, 0, 0, 0, 0}));

    // A rectangle reaching out of the channel moves nothing.
    ByteSink none;
    // fillRect cuts a rectangle to fit, but reading and writing refuse it. The refusal comes
    // before the first byte moves, so the sink stays empty and the read position stays 0.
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
    // 200 becomes 255 - 200 = 55, still non-zero, and the zeros around it become 255, so the
    // bounds grow to the whole channel.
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
    const std::vector<uint8_t> record = recordOf(s);
    // 16 bytes of bounds, 8 of size, 2 of format, 4 of length and 4 pixels make the 34 checked
    // below. Byte order changes after the size, so a writer can't use one order throughout.
    const std::vector<uint8_t> want = {
        0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1,  // bounds (1, 0, 2, 1), big-endian
        0, 0, 0, 2, 0, 0, 0, 2,                          // width, height, big-endian
        0xD0, 0x00,                                      // format 208, little-endian
        4, 0, 0, 0,                                      // storage length, little-endian
        0, 0x80, 0, 0,
    };
    EXPECT_EQ(record, want);
    EXPECT_EQ(record.size(), 34u);

    bool ok = false;
    std::vector<uint8_t> bytes = record;
    GMemStream in(bytes.data(), int(bytes.size()), GStream::AccessRead);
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
    // Stored bounds that claim more than the bytes hold.
    std::vector<uint8_t> record = recordOf(s);
    // Bytes 0 to 3 are the left edge and 8 to 11 the right one, low byte last. The stored bounds
    // now claim (0, 0, 100, 1), but only pixel 2 is set, so reading must answer (2, 0, 3, 1).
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
    const std::vector<uint8_t> good = recordOf(s);

    std::vector<std::vector<uint8_t>> bad;
    // The 34-byte record is cut to nothing, within the bounds, right after them, within the length
    // field at 26 to 29, and one pixel short.
    for (std::size_t n : {0, 10, 16, 29, 33})
        bad.emplace_back(good.begin(), good.begin() + long(n));
    std::vector<uint8_t> argb = good;
    argb[24] = 32;  // a format other than the channel's
    bad.push_back(argb);
    std::vector<uint8_t> length = good;
    length[26] = 5;  // a storage length that does not match 2 x 2
    bad.push_back(length);

    for (std::vector<uint8_t>& record : bad) {
        // The target has another size and content than the record, so a half-done read would show
        // in size, byte or bounds.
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
    // bad[2] holds the bounds and nothing more. A constructor can't return false, so ok reports
    // the refusal and the object ends up 1 x 1.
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
    // From the single pixel (4, 4), growing by 2 reaches 2 to 6, the negative amount shrinks that
    // to 3 to 5, and the blur spreads one pixel out again to 2 to 6.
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
    // Alpha is the fourth byte of a pixel in memory. The other bytes stay 0x7F, so a view that
    // looked at the wrong lane would find the whole map.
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
    // Both sizes have 16 pixels. The marked one is number 1 * 4 + 2 = 6 in the block, and 6 = 3 *
    // 2 + 0 puts it at (0, 3) once rows are 2 wide.
    EXPECT_EQ(view->boundingRect(), ClipRect(0, 3, 1, 4));
}

TEST(PixChannel, QuarterTurnsAndFlips)
{
    // Rows (a b c) and (d e f).
    const std::vector<uint8_t> abcdef = {'a', 'b', 'c', 'd', 'e', 'f'};
    // The quarter turns swap width and height. rotate90 goes counter-clockwise: the right column
    // c, f becomes the top row. rotateClockwise puts the left column there, read upwards as d, a.
    struct Case {
        const char* name;
        bool (*apply)(PixChannel&);
        GSize size;
        std::vector<uint8_t> want;
    } cases[] = {
        {"rotate90", [](PixChannel& c) { return c.rotate90(); }, GSize(2, 3), {'c', 'f', 'b', 'e', 'a', 'd'}},
        {"rotateClockwise", [](PixChannel& c) { return c.rotateClockwise(); }, GSize(2, 3),
         {'d', 'a', 'e', 'b', 'f', 'c'}},
        {"rotate180", [](PixChannel& c) { return c.rotate180(); }, GSize(3, 2), {'f', 'e', 'd', 'c', 'b', 'a'}},
        {"flipHorizontal", [](PixChannel& c) { return c.flipHorizontal(); }, GSize(3, 2),
         {'c', 'b', 'a', 'f', 'e', 'd'}},
        {"flipVertical", [](PixChannel& c) { return c.flipVertical(); }, GSize(3, 2), {'d', 'e', 'f', 'a', 'b', 'c'}},
    };
    for (const Case& c : cases) {
        PixChannel channel = channelOf(3, 2, abcdef);
        ASSERT_TRUE(c.apply(channel)) << c.name;
        EXPECT_EQ(channel.size(), c.size) << c.name;
        EXPECT_EQ(bytesOf(channel), c.want) << c.name;
    }
}

TEST(PixChannel, CropAndCanvas)
{
    std::vector<uint8_t> ramp(100);
    for (int i = 0; i < 100; ++i)
        ramp[std::size_t(i)] = uint8_t(i);

    PixChannel c = channelOf(10, 10, ramp);
    ASSERT_TRUE(c.crop(ClipRect(-5, -5, 20, 20)));
    EXPECT_EQ(bytesOf(c), ramp);
    ASSERT_TRUE(c.crop(ClipRect(2, 3, 6, 5)));
    EXPECT_EQ(c.size(), GSize(4, 2));
    EXPECT_EQ(bytesOf(c), (std::vector<uint8_t>{32, 33, 34, 35, 42, 43, 44, 45}));

    // Anchor 4 centres, (20 - 10) / 2 = 5 and (4 - 10) / 2 = -3, so a smaller canvas cuts all
    // sides. Anchor 2 holds the bottom left corner, and the added space lies above and to the
    // right.
    struct Case {
        GSize size;
        int anchor;
        GPoint at;  // where the old (0, 0) lands
    } cases[] = {{GSize(20, 20), 4, GPoint(5, 5)}, {GSize(20, 20), 2, GPoint(0, 10)}, {GSize(4, 4), 4, GPoint(-3, -3)}};
    for (const Case& k : cases) {
        PixChannel canvas = channelOf(10, 10, ramp);
        ASSERT_TRUE(canvas.resizeCanvas(k.size, k.anchor, 0xEE));
        ASSERT_EQ(canvas.size(), k.size);
        for (int y = 0; y < k.size.height; ++y)
            for (int x = 0; x < k.size.width; ++x) {
                const int sx = x - k.at.x, sy = y - k.at.y;
                // The ramp byte at (sx, sy) is sy * 10 + sx; places without an old pixel must hold
                // the fill 0xEE.
                const int want = sx >= 0 && sx < 10 && sy >= 0 && sy < 10 ? sy * 10 + sx : 0xEE;
                EXPECT_EQ(canvas.valueAt(GPoint(x, y)), want) << x << "," << y << " anchor " << k.anchor;
            }
    }

    PixChannel kept = channelOf(10, 10, ramp);
    plat::ScopedAllocationFailure failing;
    EXPECT_FALSE(kept.crop(ClipRect(1, 1, 3, 3)));
    EXPECT_FALSE(kept.resizeCanvas(GSize(12, 12), 0, 0));
    EXPECT_FALSE(kept.rotate90());
    EXPECT_EQ(kept.size(), GSize(10, 10));
    EXPECT_EQ(bytesOf(kept), ramp);
}

TEST(PixChannel, CopiesBetweenChannelsAndLanes)
{
    const PixChannel source = channelOf(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});

    // Clipped to both; the cut-off left column moves the point with it.
    PixChannel target(GSize(3, 3));
    target.fill(0);
    // Cutting column -1 moves the target point from (1, 1) to (2, 1). Only one column then fits
    // into the target, so just source bytes 1 and 4 arrive, at indices 5 and 8.
    target.copyRect(source, ClipRect(-1, 0, 2, 2), GPoint(1, 1));
    EXPECT_EQ(bytesOf(target), (std::vector<uint8_t>{0, 0, 0, 0, 0, 1, 0, 0, 4}));

    // Within one channel, overlapping, as through a buffer.
    PixChannel self = source;
    // Copying row 0 to 1 and then row 1 to 2 in place would give 1 2 3 three times; the source row
    // has to be kept until it is used.
    self.copyRect(self, ClipRect(0, 0, 3, 2), GPoint(0, 1));
    EXPECT_EQ(bytesOf(self), (std::vector<uint8_t>{1, 2, 3, 1, 2, 3, 4, 5, 6}));

    // Channel to the alpha lane and back; the other bytes stay.
    PixMapARGB32 map(GSize(3, 3));
    std::memset(map.pixels(), 0x11, std::size_t(map.byteCount()));
    PixMapARGB32SubPixChannel& alpha = *map.channel(3);
    alpha.copyFromChannel(source, ClipRect(0, 0, 3, 3), GPoint(0, 0));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(map.argb()[i], uint32_t(i + 1) << 24 | 0x111111u);
    PixChannel back(GSize(3, 3));
    back.fill(0);
    back.copyFromArgbLane(alpha, ClipRect(1, 1, 3, 3), GPoint(0, 0));
    EXPECT_EQ(bytesOf(back), (std::vector<uint8_t>{5, 6, 0, 8, 9, 0, 0, 0, 0}));

    // Lane to lane, then halving the lane.
    alpha.copyFromLane(alpha, ClipRect(0, 0, 1, 3), GPoint(2, 0));
    EXPECT_EQ(map.argb()[2] >> 24, 1u);
    EXPECT_EQ(map.argb()[8] >> 24, 7u);
    // 128 of 256 is one half with the fraction dropped: 5 becomes 2 and 7 becomes 3.
    alpha.scale(128);
    EXPECT_EQ(map.argb()[4], 0x02111111u);
    EXPECT_EQ(map.argb()[8], 0x03111111u);
}

TEST(PixChannel, TurnsWithItsMap)
{
    // The channel holds the map's alpha bytes; turned alongside with a
    // transparent fill, it must come out as the turned map's alpha.
    PixMapARGB32 map(GSize(37, 23));
    PixChannel channel(GSize(37, 23));
    for (int i = 0; i < 37 * 23; ++i) {
        map.argb()[i] = uint32_t(i * 2654435761u);
        channel.pixels()[i] = uint8_t(map.argb()[i] >> 24);
    }
    for (bool inner : {false, true}) {
        PixMapARGB32 m(map);
        PixChannel c(channel);
        ASSERT_TRUE(m.rotate(inner, 0.4, 0, 100, GColor(0, 0, 0, 0), &c));
        ASSERT_EQ(c.size(), m.size());
        for (int i = 0; i < m.width() * m.height(); ++i)
            ASSERT_EQ(c.pixels()[i], m.argb()[i] >> 24) << i;
    }

    // A channel of another size, or no memory for the turned channel:
    // false, both as they were.
    PixChannel other(GSize(23, 37));
    PixMapARGB32 m(map);
    EXPECT_FALSE(m.rotate(false, 0.4, 0, 100, GColor(), &other));
    EXPECT_EQ(m.size(), GSize(37, 23));
    // Every allocation in turn fails: the map's block, the turned channel,
    // the block the channel takes it into.
    for (int allowed = 0;; ++allowed) {
        // Made before the failure is armed, because a channel's constructor throws when it gets no
        // memory.
        PixChannel c(channel);
        bool turned;
        {
            // Lets the given number of requests through and fails after them, so each round gets
            // one step further into rotate.
            plat::ScopedAllocationFailure failing(allowed);
            turned = m.rotate(false, 0.4, 0, 100, GColor(), &c);
        }
        if (turned)
            break;
        EXPECT_EQ(m.size(), GSize(37, 23));
        EXPECT_EQ(bytesOf(c), bytesOf(channel));
        EXPECT_EQ(std::memcmp(m.pixels(), map.pixels(), std::size_t(map.byteCount())), 0);
        // Keeps the loop from running forever if rotate fails however many allocations it is
        // granted.
        ASSERT_LT(allowed, 10);
    }
}
