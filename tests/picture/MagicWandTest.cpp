/*
 * Checks Selection::selectByColor, the magic wand fill, on small pictures whose result can be
 * worked out by hand. The helpers build a one-colour image, a tolerance shared by the three
 * channels, and a text drawing of a selection row. Each test changes some pixels, clicks a point
 * in replace or add mode, and compares the selected pixels or their bounds. The last tests cover
 * clicks outside the image, coordinates past 16 bits, and refusals.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GColor.h"
#include "MagicWand.h"
#include "MemSrv.h"
#include "PixMapARGB32.h"
#include "PlatMemory.h"
#include "Selection.h"

namespace {

PixMapARGB32 uniform(int w, int h, uint32_t argb)
{
    PixMapARGB32 map(GSize(w, h));
    for (int64_t i = 0; i < int64_t(w) * h; ++i)
        map.argb()[i] = argb;
    return map;
}

uint32_t grey(int v)
{
    return 0xFF000000u | uint32_t(v) * 0x010101u;
}

// Sets the channels alike and leaves the hsb switch at its default.
WandTolerance rgb(int t)
{
    WandTolerance p;
    p.tolerance1 = p.tolerance2 = p.tolerance3 = t;
    return p;
}

std::string row(const Selection& s, int y)
{
    std::string text;
    // Any value but 0 draws as '#', so partly selected pixels look the same as full ones.
    for (int x = 0; x < s.width(); ++x)
        text += s.pixels()[y * s.width() + x] ? '#' : '.';
    return text;
}

TEST(MagicWand, TwoGreyRegionsByTolerance)
{
    PixMapARGB32 image = uniform(10, 4, grey(100));
    for (int y = 0; y < 4; ++y)
        for (int x = 6; x < 10; ++x)
            image.argb()[y * 10 + x] = grey(150);
    struct Case {
        int tolerance;
        ClipRect bounds;
    };
    // The greys differ by 150 - 100 = 50. Tolerance 49 stops at column 6 and 50 takes the whole
    // picture, so the limit is inclusive.
    for (const Case& c : {Case{33, ClipRect(0, 0, 6, 4)}, Case{49, ClipRect(0, 0, 6, 4)}, Case{50, ClipRect(0, 0, 10, 4)},
                          Case{60, ClipRect(0, 0, 10, 4)}}) {
        Selection s(image.size());
        ASSERT_TRUE(s.selectByColor(image, kSelectReplace, GPoint(1, 1), rgb(c.tolerance)));
        EXPECT_EQ(s.bounds(), c.bounds) << c.tolerance;
        EXPECT_EQ(s.wandState().refRed, 100);
        // The hue tolerance is stored as a fraction of the circle even though this is an RGB fill.
        EXPECT_DOUBLE_EQ(s.wandState().hueTolerance, c.tolerance / 360.0);
    }
}

TEST(MagicWand, EachChannelHasItsOwnTolerance)
{
    // Red differs by 20, green by 5, blue by 44 from the clicked pixel.
    PixMapARGB32 image = uniform(4, 1, 0xFF646464);
    image.argb()[3] = 0xFF786990;
    struct Case {
        int t1, t2, t3;
        bool joins;
    };
    // The first case sits exactly on the three differences. Each of the next three lowers one
    // tolerance by 1, and that one channel is enough to keep the pixel out.
    for (const Case& c : {Case{20, 5, 44, true}, Case{19, 5, 44, false}, Case{20, 4, 44, false}, Case{20, 5, 43, false},
                          Case{255, 255, 255, true}}) {
        WandTolerance p;
        p.tolerance1 = c.t1;
        p.tolerance2 = c.t2;
        p.tolerance3 = c.t3;
        Selection s(image.size());
        s.selectByColor(image, kSelectReplace, GPoint(0, 0), p);
        EXPECT_EQ(row(s, 0), c.joins ? "####" : "###.") << c.t1 << "," << c.t2 << "," << c.t3;
    }
}

TEST(MagicWand, HueWrapsAroundInHsbMode)
{
    // (255, 0, 16) has hue about 0.99, (255, 16, 0) about 0.01: 0.02 apart,
    // about 7 degrees, not 0.98.
    PixMapARGB32 image = uniform(6, 2, 0xFFFF0010);
    for (int x = 3; x < 6; ++x)
        image.argb()[x] = image.argb()[6 + x] = 0xFFFF1000;
    GColor a, b;
    a.setARGB(0xFFFF0010);
    b.setARGB(0xFFFF1000);
    const double d = HSB(a).hue - HSB(b).hue;
    // Makes sure the two hues really lie on opposite sides of the wrap; otherwise the cases below
    // would prove nothing.
    ASSERT_GT(d, 0.97);
    WandTolerance p;
    p.hsb = true;
    // Both colours have full saturation and brightness, so hue alone decides.
    p.tolerance2 = p.tolerance3 = 1;
    // Each hue lies 60 * 16 / 255, about 3.76 degrees, from pure red, so they are about 7.53
    // apart: 8 joins the halves, 7 and 6 don't.
    for (int degrees : {8, 7, 6}) {
        p.tolerance1 = degrees;
        Selection s(image.size());
        ASSERT_TRUE(s.selectByColor(image, kSelectReplace, GPoint(0, 1), p));
        const bool joins = 1.0 - d <= degrees / 360.0;
        EXPECT_EQ(row(s, 1), joins ? "######" : "###...") << degrees;
        EXPECT_TRUE(s.wandState().hsbTest);
    }
}

TEST(MagicWand, ReachesDiagonally)
{
    // Matching pixels touching only at corners: the run to the right starts
    // at x + 1 even when the queued pixel itself fails.
    PixMapARGB32 image = uniform(5, 5, grey(0));
    for (int k = 0; k < 5; ++k)
        image.argb()[k * 5 + k] = grey(200);
    Selection s(image.size());
    // Taking (0, 0) queues (0, 1). That pixel fails, but the run to its right starts at (1, 1),
    // which matches and queues the next row, and so on down to (4, 4).
    ASSERT_TRUE(s.selectByColor(image, kSelectReplace, GPoint(0, 0), rgb(10)));
    EXPECT_EQ(s.bounds(), ClipRect(0, 0, 5, 5));
    EXPECT_EQ(row(s, 4), "....#");
    EXPECT_EQ(row(s, 3), "...#.");
}

TEST(MagicWand, AddModeStopsAtTheSelectionAndStillScansRight)
{
    PixMapARGB32 image = uniform(7, 1, grey(50));
    Selection s(image.size());
    s.fillRect(ClipRect(3, 0, 4, 1), 255);
    s.recomputeBounds();
    ASSERT_TRUE(s.selectByColor(image, kSelectAdd, GPoint(3, 0), rgb(0)));
    // The clicked pixel is selected already, so the left run ends at once and columns 0 to 2 stay
    // clear, while the right run takes 4 to 6.
    EXPECT_EQ(row(s, 0), "...####");

    s.clear();
    s.fillRect(ClipRect(2, 0, 3, 1), 255);
    // The left run takes 5, 4 and 3 and stops at the selected column 2; the right run takes 6.
    s.selectByColor(image, kSelectAdd, GPoint(5, 0), rgb(0));
    EXPECT_EQ(row(s, 0), "..#####") << "the fill crossed the existing selection";
    // The bounds were not recomputed after fillRect, so the fill itself brings them up to date,
    // with the older pixel included.
    EXPECT_EQ(s.bounds(), ClipRect(2, 0, 7, 1));
}

TEST(MagicWand, ClickOutsideLeavesFreshBounds)
{
    const PixMapARGB32 image = uniform(6, 6, grey(9));
    for (const GPoint& p : {GPoint(-1, 2), GPoint(6, 0), GPoint(0, 6), GPoint(2, -40000)}) {
        Selection s(image.size());
        s.selectAll();
        // A click outside is no failure: replace mode still empties the selection, and add mode
        // below leaves it whole.
        EXPECT_TRUE(s.selectByColor(image, kSelectReplace, p, rgb(33)));
        EXPECT_TRUE(s.isEmpty()) << p.x << "," << p.y;
        s.selectAll();
        s.selectByColor(image, kSelectAdd, p, rgb(33));
        EXPECT_EQ(s.bounds(), ClipRect(0, 0, 6, 6));
    }
}

TEST(MagicWand, PicturesWiderThanSixteenBits)
{
    // Coordinates beyond 32767 in the queue, the fill from the far corner.
    const PixMapARGB32 image = uniform(40000, 16, grey(77));
    Selection s(image.size());
    ASSERT_TRUE(s.selectByColor(image, kSelectReplace, GPoint(39999, 15), rgb(0)));
    EXPECT_EQ(s.bounds(), ClipRect(0, 0, 40000, 16));
    // ASSERT stops at the first wrong pixel instead of reporting up to 640000 of them.
    for (int64_t i = 0; i < 40000 * 16; ++i)
        ASSERT_EQ(s.pixels()[i], 255) << i;
}

TEST(MagicWand, RefusesWhatItCannotFill)
{
    const PixMapARGB32 image = uniform(8, 8, grey(1));
    Selection s(image.size());
    s.selectAll();
    // Taken once image and selection exist, so a later difference can come only from the fill.
    const uint32_t before = MemSrv::current().currentBytes();
    {
        // Lives just for this block, so the allocations after it work normally again.
        plat::ScopedAllocationFailure failing;
        EXPECT_FALSE(s.selectByColor(image, kSelectReplace, GPoint(1, 1), rgb(5)));
    }
    // Replace mode has dropped the old selection even though the fill was refused.
    EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(MemSrv::current().currentBytes(), before);

    // An image of another size than the selection would be read out of bounds.
    const PixMapARGB32 small = uniform(4, 4, grey(1));
    EXPECT_FALSE(s.selectByColor(small, kSelectReplace, GPoint(1, 1), rgb(5)));
    EXPECT_TRUE(s.isEmpty());
}

}  // namespace
