/*
 * Pins down the stored record, the memory handling and the inverting drawing calls of a 32-bit
 * pixel map. Small helpers build maps with known contents, turn them into bytes, and patch those
 * bytes to make damaged records. The drawing tests fill a map with one colour, draw, and compare
 * the set of changed points with a hand-written or separately computed set; most then draw again
 * and expect the fill back, since inverting twice restores a pixel. Tests that replace the current
 * memory server or force allocations to fail do so for a limited scope, so later tests run under
 * normal conditions.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "GException.h"
#include "GStream.h"
#include "PixMapARGB32.h"
#include "PlatMemory.h"
#include "TestStreams.h"

namespace {

// A 3 x 2 map whose pixel i holds the bytes 4i .. 4i + 3.
PixMapARGB32 sample3x2()
{
    // The array dies on return, so the map must hold its own copy of these bytes.
    uint8_t bytes[24];
    for (int i = 0; i < 24; ++i)
        bytes[i] = uint8_t(i);
    return PixMapARGB32(bytes, 3, 2);
}

// A failed write is reported but does not stop the test, so the result then holds just what
// reached the sink.
std::vector<uint8_t> recordOf(const PixMap& map)
{
    ByteSink out;
    EXPECT_TRUE(map.write(out));
    return out.bytes;
}

// Patches four bytes in place, highest first, as the record stores width and height: 3 becomes 0,
// 0, 0, 3. The caller must make sure that at + 4 does not pass the end of r.
void putBE32(std::vector<uint8_t>& r, std::size_t at, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        r[at + std::size_t(k)] = uint8_t(v >> (24 - 8 * k));
}

// The record's length field runs the other way, lowest byte first: 24 becomes 0x18, 0, 0, 0. Using
// the wrong one of these two helpers would damage a field in a different way than the case name
// says.
void putLE32(std::vector<uint8_t>& r, std::size_t at, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        r[at + std::size_t(k)] = uint8_t(v >> (8 * k));
}

// Takes a snapshot, so a later change to the map does not alter bytes saved for comparison.
std::vector<uint8_t> bytesOf(const PixMapARGB32& map)
{
    return std::vector<uint8_t>(map.pixels(), map.pixels() + map.byteCount());
}

using PointSet = std::set<std::pair<int, int>>;

// The pixels of a map that differ from a map filled with `fill`; each must
// be exactly the inversion of it.
PointSet inverted(const PixMapARGB32& map, uint32_t fill)
{
    PointSet points;
    for (int y = 0; y < map.height(); ++y)
        for (int x = 0; x < map.width(); ++x) {
            const uint32_t v = map.argb()[y * map.width() + x];
            if (v != fill) {
                // A wrong value is reported here and its point still recorded, so one bad pixel
                // does not hide the rest of the shape.
                EXPECT_EQ(v, ~fill) << x << "," << y;
                points.insert({x, y});
            }
        }
    return points;
}

PixMapARGB32 filled(int w, int h, uint32_t value)
{
    PixMapARGB32 map(GSize(w, h));
    // The product is formed in 64 bits, so the loop bound cannot overflow for large sides.
    for (int64_t i = 0; i < int64_t(w) * h; ++i)
        map.argb()[i] = value;
    return map;
}

// Inversion flips each bit, alpha included, giving 0x00CC9966. That can never equal the fill, so a
// pixel inverted an odd number of times shows up and one inverted twice does not.
constexpr uint32_t kFill = 0xFF336699u;

}  // namespace

TEST(PixMapARGB32, RecordLayoutOfA3x2Map)
{
    PixMapARGB32 map = sample3x2();
    EXPECT_EQ(map.format(), 32);
    EXPECT_EQ(map.bitsPerPixel(), 32);
    EXPECT_EQ(map.byteCount(), 24);
    const std::vector<uint8_t> r = recordOf(map);
    // Width 3 and height 2 with the high byte first, then 32 in the format field, then the length
    // 24 with the low byte first. Pixels start at byte 14.
    const std::vector<uint8_t> head = {0, 0, 0, 3, 0, 0, 0, 2, 0x20, 0, 0x18, 0, 0, 0};
    ASSERT_EQ(r.size(), 14u + 24u);
    EXPECT_EQ(std::vector<uint8_t>(r.begin(), r.begin() + 14), head);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(r[14 + std::size_t(i)], i);
}

TEST(PixMapARGB32, PixelIsBlueGreenRedAlpha)
{
    const uint8_t bgra[4] = {0x11, 0x22, 0x33, 0x44};
    PixMapARGB32 map(bgra, 1, 1);
    // The four bytes are read as one little-endian word, so the last byte in memory, alpha, lands
    // in the top eight bits.
    EXPECT_EQ(map.argb()[0], 0x44332211u);
    EXPECT_EQ(map.alphaAt(GPoint(0, 0)), 0x44);
    PixMapARGB32 two = sample3x2();
    // Point (2, 1) is pixel 1 * 3 + 2 = 5, and its alpha is byte 5 * 4 + 3 = 23, which equals its
    // own index in the sample.
    EXPECT_EQ(two.alphaAt(GPoint(2, 1)), 23);
}

TEST(PixMapARGB32, ReadTakesSizeAndStorageOfTheRecord)
{
    std::vector<uint8_t> r = recordOf(sample3x2());
    // Starts with 4 bytes of storage, so the read has to replace both size and buffer to hold 24.
    PixMapARGB32 map(GSize(1, 1));
    GMemStream in(r.data(), int(r.size()), GStream::AccessRead);
    ASSERT_TRUE(map.read(in));
    EXPECT_EQ(map.size(), GSize(3, 2));
    EXPECT_EQ(map.byteCount(), 24);
    EXPECT_EQ(bytesOf(map), bytesOf(sample3x2()));
    // The stream stops right behind the record, 14 + 24 bytes, so whatever follows it could be
    // read next.
    EXPECT_EQ(in.tell(), 38);
}

// Every refused record leaves the map's size, format and pixels as they were.
TEST(PixMapARGB32, HostileRecordsAreRefusedAndKeepTheMap)
{
    const std::vector<uint8_t> good = recordOf(sample3x2());
    struct Case {
        const char* what;
        std::vector<uint8_t> record;
    };
    std::vector<Case> cases;
    // One case for each length from 0 to 37, which cuts the record inside every field and at every
    // field boundary.
    for (std::size_t n = 0; n < good.size(); ++n)
        cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(n))});
    // Each edit starts from a fresh copy of the good record, so a case differs from it only in the
    // fields the edit touches.
    auto edited = [&](const char* what, auto edit) {
        std::vector<uint8_t> r = good;
        edit(r);
        cases.push_back({what, r});
    };
    edited("huge length", [](auto& r) { putLE32(r, 10, 0x7FFFFFFFu); });
    edited("negative length", [](auto& r) { putLE32(r, 10, 0xFFFFFFF0u); });
    edited("length 0x80000000", [](auto& r) { putLE32(r, 10, 0x80000000u); });
    edited("negative width", [](auto& r) { putBE32(r, 0, uint32_t(-3)); });
    // Two negative sides multiply to a plausible 6 pixels, or 24 bytes, which matches the length
    // field. Only a check of the signs can refuse this one.
    edited("negative size", [](auto& r) {
        putBE32(r, 0, uint32_t(-3));
        putBE32(r, 4, uint32_t(-2));
    });
    // Width 2 needs 2 * 2 * 4 = 16 bytes while the length still says 24.
    edited("length above the size", [](auto& r) { putBE32(r, 0, 2); });
    // Height 3 needs 36 bytes while the length still says 24.
    edited("length below the size", [](auto& r) { putBE32(r, 4, 3); });
    edited("another format", [](auto& r) { r[8] = 208; });
    // The sides times 32 bits come to a little over 33 * 2^59, which is past 2^64 and wraps to a
    // positive value. A 64-bit product alone is therefore not enough to detect it.
    edited("size beyond 64 bits of storage bits", [](auto& r) {
        putBE32(r, 0, 0x400000FEu);
        putBE32(r, 4, 0x21000002u);
    });
    // Length and size agree here, both giving 0 bytes, yet an empty map is not accepted from a
    // record.
    edited("zero size", [](auto& r) {
        putBE32(r, 0, 0);
        putLE32(r, 10, 0);
    });
    {
        // 16385 x 65536 x 4 bytes wraps to 262144 in 32 bits.
        std::vector<uint8_t> r(14 + 262144, 0);
        putBE32(r, 0, 16385);
        putBE32(r, 4, 65536);
        r[8] = 32;
        putLE32(r, 10, 262144);
        cases.push_back({"32-bit wrap of the storage size", r});
    }

    for (Case& c : cases) {
        // Both stream types must lead to the same refusal, so the outcome may not hang on which
        // one carries the record.
        for (bool sized : {true, false}) {
            MemSrv srv;
            // The map is created after the switch, so its storage is counted by this local server.
            // The inner block destroys the map and the stream while srv is still current and
            // alive; the former server comes back only after that.
            MemSrv* previous = MemSrv::setCurrent(&srv);
            {
                PixMapARGB32 map = filled(2, 2, kFill);
                std::unique_ptr<GStream> in;
                if (sized)
                    in = std::make_unique<GMemStream>(c.record.data(), int(c.record.size()), GStream::AccessRead);
                else
                    in = std::make_unique<UnsizedMemStream>(c.record.data(), int(c.record.size()),
                                                            GStream::AccessRead);
                EXPECT_FALSE(map.read(*in)) << c.what << " (" << c.record.size() << " bytes), sized " << sized;
                EXPECT_EQ(map.size(), GSize(2, 2)) << c.what;
                EXPECT_EQ(map.format(), 32);
                EXPECT_EQ(inverted(map, kFill), PointSet()) << c.what;
                // 2 * 2 * 4 = 16 bytes, the map's own pixels. A buffer left over from the refused
                // read would raise the count.
                EXPECT_EQ(srv.currentBytes(), 16u);
            }
            MemSrv::setCurrent(previous);
        }
    }
}

TEST(PixMapARGB32, WriteFailsOnAShortStream)
{
    PixMapARGB32 map = sample3x2();
    // The limits fall in and between the fields: before the width, inside the height, around the
    // format, inside the length, and one byte short of the full 38.
    for (int room : {0, 7, 8, 9, 10, 13, 37}) {
        // The extra byte keeps the block non-empty when room is 0; the stream is still told only
        // room bytes.
        std::vector<uint8_t> block(std::size_t(room) + 1);
        GMemStream out(block.data(), room, GStream::AccessWrite);
        EXPECT_FALSE(map.write(out)) << room;
    }
}

TEST(PixMapARGB32, SetSizeKeepsBytesOnlyForTheSameCount)
{
    PixMapARGB32 map(GSize(4, 4));
    for (int i = 0; i < 64; ++i)
        map.pixels()[i] = uint8_t(i);
    const std::vector<uint8_t> before = bytesOf(map);
    EXPECT_TRUE(map.setSize(GSize(4, 4)));
    // 2 x 8 needs the same 64 bytes as 4 x 4, so the shape changes and the contents stay.
    EXPECT_TRUE(map.setSize(GSize(2, 8)));
    EXPECT_EQ(map.size(), GSize(2, 8));
    EXPECT_EQ(bytesOf(map), before);
    {
        // Ends with this block, so the 5 x 5 request below can succeed. While it lasts, the failed
        // resize must leave size and bytes alone.
        plat::ScopedAllocationFailure failing;
        EXPECT_FALSE(map.setSize(GSize(5, 5)));
    }
    EXPECT_EQ(map.size(), GSize(2, 8));
    EXPECT_EQ(bytesOf(map), before);
    EXPECT_FALSE(map.setSize(GSize(-1, 4)));
    // 65536 * 65536 * 4 is 2^34 bytes, more than a 32-bit count can hold.
    EXPECT_FALSE(map.setSize(GSize(65536, 65536)));
    EXPECT_EQ(map.size(), GSize(2, 8));
    EXPECT_TRUE(map.setSize(GSize(5, 5)));
    EXPECT_EQ(map.byteCount(), 100);
}

TEST(PixMap, StorageSizeIn64Bits)
{
    struct Case {
        GSize size;
        int bits;
        int64_t want;
    } cases[] = {
        {{3, 2}, 32, 24},          {{3, 2}, 8, 6},           {{3, 3}, 1, 1},  {{0, 100}, 32, 0},
        {{16385, 65536}, 32, -1},  {{-3, -2}, 32, -1},       {{5, -1}, 8, -1},
        {{23170, 23170}, 32, 2147395600}, {{23171, 23171}, 32, -1},
        {{0x400000FE, 0x21000002}, 32, -1}, {{INT32_MAX, INT32_MAX}, 64, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PixMap::storageSize(c.size, c.bits), c.want) << c.size.width << "x" << c.size.height;
}

TEST(PixMapARGB32, OutOfMemory)
{
    // Has to be built before allocations start to fail, since the copy and clone checks need a
    // working source.
    PixMapARGB32 map = sample3x2();
    plat::ScopedAllocationFailure failing;
    EXPECT_THROW(PixMapARGB32(GSize(10, 10)), GExNoMemory);
    // The copy needs a name: PixMapARGB32(map) as a statement would declare a new variable called
    // map instead of copying.
    EXPECT_THROW(PixMapARGB32 copy(map), GExNoMemory);
    // Unlike the constructors, clone reports the failure by a null result, so its callers must
    // test for it.
    EXPECT_EQ(map.clone(), nullptr);
    EXPECT_THROW(PixMapARGB32(GSize(-1, 10)), GExNoMemory);
}

TEST(PixMapARGB32, CopiesAreDeep)
{
    PixMapARGB32 map = sample3x2();
    std::unique_ptr<PixMapARGB32> copy(map.clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->pixels(), map.pixels());
    EXPECT_EQ(copy->size(), map.size());
    EXPECT_EQ(bytesOf(*copy), bytesOf(map));
    copy->pixels()[0] = 99;
    EXPECT_EQ(map.pixels()[0], 0);
}

TEST(PixMapARGB32, RectangleRecords)
{
    PixMapARGB32 map = sample3x2();
    ByteSink out;
    ASSERT_TRUE(map.writeRect(out, ClipRect(1, 0, 3, 2)));
    // Right and bottom are exclusive, so columns 1 and 2 of both rows are written: pixels 1 and 2,
    // then 4 and 5. No header comes first.
    const std::vector<uint8_t> want = {4, 5, 6, 7, 8, 9, 10, 11, 16, 17, 18, 19, 20, 21, 22, 23};
    EXPECT_EQ(out.bytes, want);

    ByteSink none;
    EXPECT_FALSE(map.writeRect(none, ClipRect(1, 0, 4, 2))) << "past the right edge";
    EXPECT_FALSE(map.writeRect(none, ClipRect(-1, 0, 2, 2)));
    EXPECT_FALSE(map.writeRect(none, ClipRect(2, 0, 1, 2))) << "not normalised";
    // Refusal happens before any output, so a caller's stream is not left with part of a
    // rectangle.
    EXPECT_TRUE(none.bytes.empty());

    PixMapARGB32 target = filled(3, 2, 0);
    GMemStream in(out.bytes.data(), int(out.bytes.size()), GStream::AccessRead);
    ASSERT_TRUE(target.readRect(in, ClipRect(0, 0, 2, 2)));
    EXPECT_EQ(target.argb()[0], map.argb()[1]);
    // Target pixel 4 is (1, 1), the last of the four read, and the source's last was pixel 5.
    EXPECT_EQ(target.argb()[4], map.argb()[5]);
    EXPECT_EQ(target.argb()[2], 0u);

    // A stream that runs dry after the first row.
    GMemStream shortIn(out.bytes.data(), 10, GStream::AccessRead);
    EXPECT_FALSE(target.readRect(shortIn, ClipRect(0, 0, 2, 2)));
    EXPECT_FALSE(target.readRect(shortIn, ClipRect(0, 0, 4, 1)));
}

TEST(PixMapARGB32, InvertPixelSkipsPointsOutside)
{
    PixMapARGB32 map = filled(3, 2, kFill);
    map.invertPixel(2, 1);
    // With only the pixel index checked, (3, 0) would land on index 3, which is the pixel (0, 1).
    // Each coordinate needs its own bounds.
    for (auto p : {std::pair<int, int>{-1, 0}, {3, 0}, {0, 2}, {0, -1}})
        map.invertPixel(p.first, p.second);
    EXPECT_EQ(inverted(map, kFill), (PointSet{{2, 1}}));
    map.invertPixel(2, 1);
    EXPECT_EQ(inverted(map, kFill), PointSet());
}

TEST(PixMapARGB32, InvertLine)
{
    struct Case {
        GPoint from, to;
        PointSet want;
    } cases[] = {
        {{0, 0}, {4, 1}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {{4, 1}, {0, 0}, {{4, 1}, {3, 1}, {2, 1}, {1, 0}}},
        {{1, 0}, {2, 4}, {{1, 0}, {1, 1}, {2, 2}, {2, 3}}},
        {{2, 4}, {1, 0}, {{2, 4}, {2, 3}, {2, 2}, {1, 1}}},
        {{0, 4}, {0, 0}, {{0, 4}, {0, 3}, {0, 2}, {0, 1}}},
        {{2, 2}, {2, 2}, {}},
        {{-2, 1}, {2, 1}, {{0, 1}, {1, 1}}},
        {{-5, 0}, {-1, 4}, {}},
        {{1, 6}, {3, 9}, {}},
        {{3, 3}, {0, 0}, {{3, 3}, {2, 2}, {1, 1}}},
    };
    for (const Case& c : cases) {
        PixMapARGB32 map = filled(5, 6, kFill);
        map.invertLine(c.from, c.to);
        EXPECT_EQ(inverted(map, kFill), c.want) << c.from.toString().c_str() << " to " << c.to.toString().c_str();
        map.invertLine(c.from, c.to);
        EXPECT_EQ(inverted(map, kFill), PointSet()) << "a second line restores the map";
    }
    PixMapARGB32 map = filled(5, 6, kFill);
    // The rectangle form runs from left, top to right, bottom and gives the same pixels as the
    // first case.
    map.invertLine(ClipRect(0, 0, 4, 1));
    EXPECT_EQ(inverted(map, kFill), (PointSet{{0, 0}, {1, 0}, {2, 1}, {3, 1}}));
}

// Far-off end points are walked only where the map is; the pixels are those of
// the whole walk.
TEST(PixMapARGB32, LongLinesMatchAStepByStepWalk)
{
    struct Case {
        GPoint from, to;
    } cases[] = {
        {{-100000, 0}, {100000, 7}}, {{100000, 9}, {-100000, 1}}, {{3, -70000}, {6, 70000}},
        {{-50000, -50000}, {50000, 50003}}, {{9, 90000}, {0, -90000}}, {{-7, 3}, {40, 2}},
    };
    for (const Case& c : cases) {
        const int w = 10, h = 10;
        PixMapARGB32 map = filled(w, h, kFill);
        map.invertLine(c.from, c.to);
        PointSet want;
        const int64_t dx = int64_t(c.to.x) - c.from.x, dy = int64_t(c.to.y) - c.from.y;
        const bool steep = (dx < 0 ? -dx : dx) < (dy < 0 ? -dy : dy);
        const int64_t md = steep ? dy : dx, nd = steep ? dx : dy;
        // The 16.16 slope is cut to an integer, and the clipped walk must use the same cut value.
        // In the first case 7 * 65536 / 200000 gives 2, so at x = 0 the sum is 32768 + 100000 * 2
        // = 232768, row 3; the exact slope would reach row 4.
        const int64_t slope = md ? nd * 65536 / (md < 0 ? -md : md) : 0;
        int64_t minor = (steep ? c.from.x : c.from.y) * int64_t(65536) + 32768;
        const int64_t step = md < 0 ? -1 : 1;
        for (int64_t m = steep ? c.from.y : c.from.x; m != (steep ? c.to.y : c.to.x); m += step, minor += slope) {
            // The shift rounds down, so a position just below zero becomes -1 and is outside.
            // Division would round it to 0 and put it on the map.
            const int64_t x = steep ? minor >> 16 : m, y = steep ? m : minor >> 16;
            if (x >= 0 && x < w && y >= 0 && y < h) {
                // Toggles the point, as an inversion would.
                if (!want.insert({int(x), int(y)}).second)
                    want.erase({int(x), int(y)});
            }
        }
        EXPECT_EQ(inverted(map, kFill), want) << c.from.toString().c_str() << " to " << c.to.toString().c_str();
    }
}

TEST(PixMapARGB32, InvertRectOutline)
{
    auto border = [](int l, int t, int r, int b) {
        PointSet s;
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x)
                if (x == l || x == r - 1 || y == t || y == b - 1)
                    s.insert({x, y});
        return s;
    };
    struct Case {
        ClipRect rect;
        PointSet want;
    } cases[] = {
        {{1, 1, 5, 4}, border(1, 1, 5, 4)},
        {{5, 4, 1, 1}, border(1, 1, 5, 4)},
        {{0, 0, 2, 2}, border(0, 0, 2, 2)},
        {{2, 1, 3, 5}, {{2, 1}, {2, 2}, {2, 3}, {2, 4}}},
        {{1, 3, 5, 4}, {{1, 3}, {2, 3}, {3, 3}, {4, 3}}},
        {{2, 2, 3, 3}, {{2, 2}}},
        {{2, 2, 2, 5}, {}},
        {{-2, -2, 3, 3}, {{2, 0}, {2, 1}, {2, 2}, {0, 2}, {1, 2}}},
    };
    for (const Case& c : cases) {
        PixMapARGB32 map = filled(6, 6, kFill);
        map.invertRectOutline(c.rect);
        EXPECT_EQ(inverted(map, kFill), c.want)
            << c.rect.left << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom;
        map.invertRectOutline(c.rect);
        EXPECT_EQ(inverted(map, kFill), PointSet());
    }
}

TEST(PixMapARGB32, InvertEllipse)
{
    PixMapARGB32 map = filled(9, 9, kFill);
    // The corners are passed in reverse and the second call uses the normal order, so the fill
    // returns only if both give the same outline.
    map.invertEllipse(ClipRect(8, 8, 0, 0));
    const PointSet circle = {{4, 1}, {3, 1}, {5, 1}, {2, 2}, {6, 2}, {1, 3}, {7, 3}, {1, 4},
                             {7, 4}, {1, 5}, {7, 5}, {2, 6}, {6, 6}, {3, 7}, {4, 7}, {5, 7}};
    EXPECT_EQ(inverted(map, kFill), circle);
    map.invertEllipse(ClipRect(0, 0, 8, 8));
    EXPECT_EQ(inverted(map, kFill), PointSet());
}

// A tall, narrow ellipse: where the two mirrored points of a row coincide the
// pixel is inverted once, so every row between the two ends shows.
TEST(PixMapARGB32, NarrowEllipseShowsEveryRow)
{
    PixMapARGB32 map = filled(6, 42, kFill);
    map.invertEllipse(ClipRect(0, 0, 6, 42));
    const PointSet points = inverted(map, kFill);
    // Mirroring takes x to 6 - x here, so column 3 maps onto itself.
    EXPECT_TRUE(points.count({3, 2}));
    for (int y = 1; y <= 41; ++y) {
        bool row = false;
        for (int x = 0; x < 6; ++x)
            row = row || points.count({x, y});
        EXPECT_TRUE(row) << "row " << y;
    }
    map.invertEllipse(ClipRect(0, 0, 6, 42));
    EXPECT_EQ(inverted(map, kFill), PointSet());
}

// A map shows the window of the outline it covers, wherever the rectangle
// lies: the same ellipses drawn on a map that holds them whole and on a small
// map that sees only part of them agree pixel for pixel inside the small one.
TEST(PixMapARGB32, EllipseClippedToTheMapIsTheWindowOfTheWholeOne)
{
    const int offset = 60; // the small map's place on the large one
    // The last four rectangles lie wholly right of or below the 70 x 50 map, which must then stay
    // untouched; the first three cross it. Shifted by 60, all fit the 260-pixel map, the furthest
    // right edge being 200 + 60.
    const ClipRect rects[] = {
        {0, 0, 150, 90},  {30, -40, 131, 101}, {-50, 10, 80, 37}, {100, 100, 20, 70},
        {75, 0, 77, 200}, {0, 75, 200, 78},    {61, 61, 62, 99},
    };
    for (const ClipRect& rect : rects) {
        PixMapARGB32 whole = filled(260, 260, kFill);
        whole.invertEllipse(ClipRect(rect.left + offset, rect.top + offset, rect.right + offset, rect.bottom + offset));
        PixMapARGB32 part = filled(70, 50, kFill);
        part.invertEllipse(rect);
        PointSet want;
        for (const auto& pt : inverted(whole, kFill))
            if (pt.first - offset >= 0 && pt.first - offset < 70 && pt.second - offset >= 0 && pt.second - offset < 50)
                want.insert({pt.first - offset, pt.second - offset});
        EXPECT_EQ(inverted(part, kFill), want) << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom;
    }
}

// The work follows the map, not the rectangle: an ellipse four billion pixels
// across touches a small map only where its outline crosses it.
TEST(PixMapARGB32, HugeEllipseCostsWhatTheMapHolds)
{
    const int32_t big = 2000000000;
    PixMapARGB32 map = filled(40, 30, kFill);
    // The width is 4000000000, which does not fit in 32 signed bits, so the sides must be
    // subtracted in a wider type.
    map.invertEllipse(ClipRect(-big, -big, big, big));
    EXPECT_EQ(inverted(map, kFill), PointSet()); // the outline runs far outside
    map.invertEllipse(ClipRect(-big, 10, big, 20)); // a flat one crossing the map
    const PointSet flat = inverted(map, kFill);
    EXPECT_EQ(flat.size(), 80u); // its top and bottom rows, the whole width
    EXPECT_TRUE(flat.count({0, 11}) && flat.count({39, 19}));
    map.invertEllipse(ClipRect(-big, 10, big, 20));
    EXPECT_EQ(inverted(map, kFill), PointSet());
}
