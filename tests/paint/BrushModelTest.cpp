/*
 * Checks a brush apart from what it paints: where a stroke places its dabs, which setters call the
 * listener, how the stored tip becomes the rendered mask, and the helpers that read edit fields
 * and resample images. Most cases build a parameter record and a full square tip, hand both to a
 * brush and compare its getters or mask bytes with numbers worked out by hand. The mask is a
 * square read row by row, so its side has to be known before a pixel is looked up. Strokes need
 * beginStroke before drawLine.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BrushModel.h"
#include "EditSampling.h"
#include "EffectDoubles.h"
#include "Layer.h"
#include "PlatMemory.h"
#include "VclGraphics.h"
#include "VclStdCtrls.h"

namespace {

// A brush of a full square tip of side a at size a, step 10, one dot.
GH::BrushParams plainParams(int a)
{
    GH::BrushParams p;
    p.pressure = 100;
    p.step = 10;
    p.size = a;
    p.dots = 1;
    p.orbitNum = 1;
    // The constructor gets the tip as a bare pointer, so this side is what tells it how many bytes
    // to expect: a * a. A test that passes another tip must keep the two in step.
    p.storedTipSize = a;
    return p;
}

std::unique_ptr<GH::Brush> fullBrush(int a, GH::BrushParams p)
{
    // This vector is gone once the brush is returned, so tests that resize the brush later rely on
    // it holding its own copy of the tip.
    const std::vector<uint8_t> tip(size_t(a) * size_t(a), 255);
    return std::make_unique<GH::Brush>(p, tip.data(), "Test");
}

std::unique_ptr<GH::Brush> fullBrush(int a) { return fullBrush(a, plainParams(a)); }

// Records the dabs a stroke places.
class DabBrush : public GH::Brush {
public:
    using GH::Brush::Brush;
    std::vector<std::pair<int, int>> dabs;

protected:
    // drawLine reaches this override by virtual dispatch. The position is noted before the base
    // class paints, so dabs that fall outside the layer are listed too.
    void dab(GH::Layer* layer, int32_t x, int32_t y, uint8_t mode, bool paint) override
    {
        dabs.emplace_back(x, y);
        GH::Brush::dab(layer, x, y, mode, paint);
    }
};

std::vector<std::pair<int, int>> dabsOf(int side, int step, int x0, int y0, int x1, int y1)
{
    GH::BrushParams p = plainParams(side);
    p.step = step;
    const std::vector<uint8_t> tip(size_t(side) * size_t(side), 255);
    DabBrush brush(p, tip.data(), "d");
    GH::Object object(GPoint(0, 0), GSize(64, 64), nullptr);
    // Forgets the last point, so the segment's first point gets a dab instead of being measured
    // against an earlier stroke.
    brush.beginStroke();
    brush.drawLine(&object, x0, y0, x1, y1, GH::BrushDabPaint, false);
    return brush.dabs;
}

struct Counter {
    int calls = 0;
    void changed(GH::Brush*) { ++calls; }
};

using Dabs = std::vector<std::pair<int, int>>;

// The spacing is side * step / 100 in whole numbers: 31 * 10 / 100 = 3, but 5 * 10 / 100 = 0. The
// minor coordinate is cut, not rounded: from (5, 2) it runs 2, 1.6, 1.2, 0.8, 0.4 and gives 2, 1,
// 1, 0, 0.
TEST(BrushModel, PlacesDabsAlongASegmentAsTheSpacingAllows)
{
    // A point segment: one dab whatever the step.
    EXPECT_EQ(dabsOf(31, 5000, 7, -3, 7, -3), (Dabs{{7, -3}}));
    // Step 10 of mask 31: d = 3.
    EXPECT_EQ(dabsOf(31, 10, 0, 0, 10, 0), (Dabs{{0, 0}, {3, 0}, {6, 0}, {9, 0}}));
    // Mask 5: d = 0, every pixel but the end.
    EXPECT_EQ(dabsOf(5, 10, 0, 0, 0, -4), (Dabs{{0, 0}, {0, -1}, {0, -2}, {0, -3}}));
    // The end point is never a candidate.
    EXPECT_EQ(dabsOf(31, 10, 0, 0, 1, 0), (Dabs{{0, 0}}));
    // 16.16 stepping: slope 2/5 from (5, 2) back to (0, 0).
    EXPECT_EQ(dabsOf(5, 1, 5, 2, 0, 0), (Dabs{{5, 2}, {4, 1}, {3, 1}, {2, 0}, {1, 0}}));
}

TEST(BrushModel, StepsExactlyFarDownAPicture)
{
    // y0 * 65536 leaves 32 bits here; the dabs follow the formula.
    const Dabs dabs = dabsOf(5, 1, 0, 40000, 4, 40003);
    // 40000 * 65536 is 2621440000, above the signed 32-bit limit of 2147483647. With slope 3/4, y
    // runs 40000, 40000.75, 40001.5, 40002.25 and is cut to the values listed.
    EXPECT_EQ(dabs, (Dabs{{0, 40000}, {1, 40000}, {2, 40001}, {3, 40002}}));
    // Here y is the longer axis and moves by one a dab, while x falls by 3/4: 10, 9.25, 8.5, 7.75.
    const Dabs steep = dabsOf(5, 1, 10, 40000, 7, 40004);
    EXPECT_EQ(steep, (Dabs{{10, 40000}, {9, 40001}, {8, 40002}, {7, 40003}}));
}

TEST(BrushModel, SettersTellTheListenerOfChangesOnly)
{
    auto brush = fullBrush(31);
    Counter counter;
    brush->setListener(new GFunctor1_void<Counter, GH::Brush*>(&counter, &Counter::changed));
    brush->setSpray(0);
    brush->setSize(31);
    // The flag does change here, yet the count stays 0: marking a brush as a user template is not
    // reported. The two calls before it pass values the brush already holds.
    brush->setUserTemplate(true);
    EXPECT_EQ(counter.calls, 0);
    EXPECT_TRUE(brush->isUserTemplate());
    brush->setSpray(4);
    brush->setSize(40);
    brush->setOrbitsActive(true);
    EXPECT_EQ(counter.calls, 3);
    EXPECT_EQ(brush->tipSize(), 40);
    // A tip swap renders at the size held and tells nobody.
    const std::vector<uint8_t> tip(9, 255);
    brush->setTip(tip.data(), 3);
    EXPECT_EQ(counter.calls, 3);
    EXPECT_EQ(brush->storedTipSize(), 3);
    EXPECT_EQ(brush->tipSize(), 40);
}

TEST(BrushModel, NamesAndSizesFromTheRecord)
{
    auto brush = fullBrush(31);
    brush->setName("Kreide.dat");
    EXPECT_EQ(brush->name(), "Kreide");
    brush->setName(std::string(100, 'x').c_str());
    EXPECT_EQ(brush->name().length(), 63);
    GH::BrushParams p = plainParams(31);
    // A size of 0 means none was chosen, and the brush then takes maskSize as its size, for the
    // getter as well as for the rendered side.
    p.size = 0;
    p.maskSize = 17;
    auto sized = fullBrush(31, p);
    EXPECT_EQ(sized->size(), 17);
    EXPECT_EQ(sized->tipSize(), 17);
    EXPECT_EQ(sized->width(), 17);
}

TEST(BrushModel, BeginStrokeTakesThePaintColourAndSpreadsTheOrbits)
{
    GColor paint(255, 0, 0, 255);
    paint.extra32 = 7;
    paint.extra16 = 9;
    // The colour source is shared by the whole process, and the setter returns the previous one.
    // It is put back straight after beginStroke, so the checks below read the colour the brush
    // took at that moment.
    const GH::PaintColourSource before = GH::setPaintColourSource([paint] { return paint; });
    GH::BrushParams p = plainParams(5);
    p.orbitNum = 7;
    p.orbitRadius = 3;
    auto brush = fullBrush(5, p);
    brush->beginStroke();
    GH::setPaintColourSource(before);
    EXPECT_EQ(brush->colour().getARGB(), 0xFFFF0000u);
    EXPECT_EQ(brush->colour().extra32, 7u);
    EXPECT_EQ(brush->colour().extra16, 9u);
    EXPECT_EQ(brush->hue(), 0.0f);
    EXPECT_EQ(brush->saturation(), 1.0f);
    EXPECT_EQ(brush->brightness(), 1.0f);
    EXPECT_EQ(brush->fadeLevel(), 0xFF00);
    EXPECT_TRUE(brush->hasNoLastPoint());
    for (int i = 0; i < 7; ++i) {
        // The orbits are spread by 360 / 7 = 51 whole degrees, so the last starts at 306 and the
        // rest of the circle stays a wider gap. The radius 3 is held as 96, that is 3 * 32.
        EXPECT_EQ(brush->orbit(i).angle, i * 51);
        EXPECT_EQ(brush->orbit(i).radius, 96);
    }
}

TEST(BrushModel, SegmentBoundsAndPreview)
{
    GH::BrushParams p = plainParams(20);
    p.dotRadius = 5;
    auto brush = fullBrush(20, p);
    // A single point grows by 16 on each side, which fits 20 / 2 + 5 + 1: half the mask, the dot
    // radius and one more pixel.
    const ClipRect r = brush->segmentBounds(GPoint(100, 100), GPoint(100, 100), nullptr);
    EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{84, 84, 116, 116}));
    doubles::EffectDouble effect;
    effect.marginPixels = 2;
    // The effect's margin of 2 widens the 16 to 18. The end lies left of and below the start, so
    // the bounds must take the smaller and larger value on each axis: 90 - 18 = 72, 120 + 18 =
    // 138.
    const ClipRect m = brush->segmentBounds(GPoint(100, 100), GPoint(90, 120), &effect);
    EXPECT_EQ((std::vector<int>{m.left, m.top, m.right, m.bottom}), (std::vector<int>{72, 82, 118, 138}));

    // 64 is the largest mask that fits the bitmap pixel for pixel; 65 is the first that has to be
    // shown at half size.
    for (int side : {64, 65}) {
        auto b = fullBrush(side);
        TBitmap bitmap;
        b->drawPreview(&bitmap);
        ASSERT_EQ(bitmap.GetWidth(), 64);
        ASSERT_EQ(bitmap.GetPixelFormat(), pf24bit);
        // Red pixels (blue and green 0, red high) only with the "x2".
        int red = 0;
        // A 24-bit row stores blue, green, red. Grey pixels have three equal channels and so can't
        // pass both limits, while text pixels blended with the background may still count.
        for (int y = 0; y < 64; ++y) {
            const auto* row = static_cast<const uint8_t*>(bitmap.GetScanLine(y));
            for (int x = 0; x < 64; ++x)
                red += row[3 * x] < 80 && row[3 * x + 1] < 80 && row[3 * x + 2] > 180;
        }
        const auto* top = static_cast<const uint8_t*>(bitmap.GetScanLine(0));
        if (side == 64) {
            EXPECT_EQ(top[0], 0) << "one mask pixel a bitmap pixel";
            EXPECT_EQ(red, 0);
        } else {
            // 65 halved: (c + 31) / 2 leaves column 0 white.
            EXPECT_EQ(top[0], 255);
            EXPECT_GT(red, 10);
        }
    }
}

TEST(BrushTip, ScalesFlattensAndSoftensAsTheEdgeCasesSay)
{
    // Expected values come from whole-number arithmetic: 255 * 50 / 100 = 127, 255 / 2 = 127 and
    // 31 * 255 / 32 = 247. Row 15 is the middle one of 31.
    struct Case {
        int pressure, flat, soft;
        int row, column, value;
    };
    // A full 31 tip at size 31.
    const Case cases[] = {
        {50, 0, 0, 0, 0, 127},    // pressure 50
        {100, 0, 0, 29, 3, 255},  // flat 0: rows of 255
        {100, 0, 0, 30, 3, 127},  // and the last halved
        {100, 99, 0, 15, 3, 247}, // flat 99: one row of 31 * 255 / 32
        {100, 99, 0, 14, 3, 0},
        {100, 99, 0, 16, 3, 0},
    };
    for (const Case& c : cases) {
        GH::BrushParams p = plainParams(31);
        p.pressure = c.pressure;
        p.flat = c.flat;
        p.soft = c.soft;
        auto brush = fullBrush(31, p);
        ASSERT_EQ(brush->tipSize(), 31);
        EXPECT_EQ(brush->getTip()[c.row * 31 + c.column], c.value) << c.pressure << " " << c.flat;
    }
}

TEST(BrushTip, SoftEdgeKeepsZerosAndTheSide)
{
    // A ring: zero pixels inside and outside stay zero; the border drops.
    const int a = 41;
    // The ring is centred on (20, 20) and runs from radius 8 to 20, so it touches the edge of the
    // 41-pixel square and has both an inner and an outer border.
    std::vector<uint8_t> tip(size_t(a * a), 0);
    for (int y = 0; y < a; ++y)
        for (int x = 0; x < a; ++x) {
            const int dx = x - 20, dy = y - 20;
            const int rr = dx * dx + dy * dy;
            tip[size_t(y * a + x)] = rr <= 400 && rr >= 64 ? 255 : 0;
        }
    GH::BrushParams p = plainParams(a);
    p.flat = 0;
    for (int soft : {0, 40, 100}) {
        p.soft = soft;
        // The reference passes through the same scaling and flattening, so any difference between
        // the two masks comes from the softening alone. It may lower covered pixels but must not
        // spread into empty ones.
        GH::Brush hard(plainParams(a), tip.data(), "h");
        GH::Brush brush(p, tip.data(), "s");
        ASSERT_EQ(brush.tipSize(), a);
        for (int i = 0; i < a * a; ++i) {
            if (hard.getTip()[i] == 0) {
                EXPECT_EQ(brush.getTip()[i], 0) << soft << " at " << i;
            }
            if (soft == 0) {
                EXPECT_EQ(brush.getTip()[i], hard.getTip()[i]);
            }
        }
        if (soft) {
            EXPECT_LT(brush.getTip()[20 * a + 1], 200) << "the outer border softened";
        }
    }
}

TEST(BrushTip, SoftEdgeOfAWideWindowStaysRight)
{
    // q = 100 * 200 / 200 + 1 = 101: the widest window a rendered size
    // gives. A centred disc must stay symmetric left to right, within the
    // two levels the kernel's truncated sampling leaves between its halves.
    const int a = 200;
    // The centre 99.5 lies between two pixels, so column x mirrors column 199 - x exactly and the
    // tip itself adds no asymmetry.
    std::vector<uint8_t> tip(size_t(a * a), 0);
    for (int y = 0; y < a; ++y)
        for (int x = 0; x < a; ++x)
            tip[size_t(y * a + x)] = (x - 99.5) * (x - 99.5) + (y - 99.5) * (y - 99.5) < 95 * 95 ? 255 : 0;
    GH::BrushParams p = plainParams(a);
    p.soft = 100;
    p.flat = 0;
    GH::Brush brush(p, tip.data(), "wide");
    ASSERT_EQ(brush.tipSize(), a);
    const uint8_t* m = brush.getTip();
    for (int x = 0; x < a / 2; x += 3)
        EXPECT_NEAR(m[100 * a + x], m[100 * a + (a - 1 - x)], 2) << x;
    // Column 100 is at the centre; column 8 is 91.5 from it, only 3.5 pixels inside the disc's
    // edge, where the softening must show.
    EXPECT_GT(m[100 * a + 100], m[100 * a + 8]);
}

TEST(BrushTip, RotationCropsToTheCoverage)
{
    for (int rotate : {1, 30, 45, 90, 200, 359}) {
        GH::BrushParams p = plainParams(31);
        p.rotate = rotate;
        auto brush = fullBrush(31, p);
        const int s = brush->tipSize();
        EXPECT_GE(s, 31) << rotate;
        // The diagonal of a 31 square is about 43.8, so 46 leaves a little room for resampling at
        // the edges. A crop that failed to shrink the turned image would exceed it.
        EXPECT_LE(s, 46) << rotate;
        int covered = 0;
        for (int i = 0; i < s * s; ++i)
            covered += brush->getTip()[i] != 0;
        EXPECT_GT(covered, 31 * 31 * 9 / 10) << rotate;
        // The crop touches the coverage on two opposite sides at least.
        bool top = false, bottom = false, left = false, right = false;
        // The mask is always square, so coverage that is wider than high, or the reverse, can
        // reach only one pair of sides.
        for (int i = 0; i < s; ++i) {
            top |= brush->getTip()[i] != 0;
            bottom |= brush->getTip()[(s - 1) * s + i] != 0;
            left |= brush->getTip()[i * s] != 0;
            right |= brush->getTip()[i * s + s - 1] != 0;
        }
        EXPECT_TRUE((top && bottom) || (left && right)) << rotate;
    }
    // Nothing covered: a single pixel of 0.
    GH::BrushParams p = plainParams(8);
    // With no covered pixel there is no area to crop to. The result is still a mask of side 1, so
    // code that reads the first byte finds one.
    p.rotate = 30;
    const std::vector<uint8_t> empty(64, 0);
    GH::Brush brush(p, empty.data(), "leer");
    EXPECT_EQ(brush.tipSize(), 1);
    EXPECT_EQ(brush.getTip()[0], 0);
}

TEST(BrushTip, SizesOutsideTheDialogsRangeRenderClamped)
{
    for (auto [size, side] : {std::pair{5000, 200}, std::pair{201, 200}, std::pair{-3, 1}, std::pair{0, 1}}) {
        GH::BrushParams p = plainParams(4);
        p.size = size;
        // Without this, size 0 would fall back to maskSize. The limits of 1 and 200 apply to the
        // rendered side only; size() keeps the number from the record.
        p.maskSize = 0;
        auto brush = fullBrush(4, p);
        EXPECT_EQ(brush->size(), size);
        EXPECT_EQ(brush->tipSize(), side) << size;
    }
}

TEST(BrushTip, AFailedAllocationKeepsTheMaskItHolds)
{
    auto brush = fullBrush(31);
    // The scale step's allocation succeeds, the flattening's fails.
    {
        plat::ScopedAllocationFailure fail(1);
        brush->setSize(40);
    }
    EXPECT_EQ(brush->tipSize(), 40);
    // This is column 0 of the last row. Flattening would have halved it to about 127, so a value
    // above 200 shows that only the scaling took effect.
    EXPECT_GT(brush->getTip()[39 * 40], 200) << "scaled, not flattened";
    {
        // Now even the scaling gets no memory, and the mask of side 40 from the step before stays
        // in use although size 12 was asked for.
        plat::ScopedAllocationFailure fail(0);
        brush->setSize(12);
    }
    EXPECT_EQ(brush->tipSize(), 40);
}

TEST(EditSampling, ReadClampedIntRepairsTheText)
{
    struct Case {
        const char* text;
        int lo, hi, fallback;
        bool typed;
        int value;
        const char* shown;
        bool modified;
    };
    // A lone minus or an empty text counts as 0 and is then clamped, so the first case gives 1.
    // Text that is no number, or too large for an int, gives the fallback instead, and that is not
    // clamped: 7 stands although the range ends at 5.
    const Case cases[] = {
        {"-", 1, 100, 5, false, 1, "1", true},
        {"250", 0, 200, 5, false, 200, "200", true},
        {"abc", 0, 5, 7, false, 7, "7", true},
        {"", -5, 5, 7, false, 0, "", false},
        {"-0", -5, 5, 7, false, 0, "-0", false},
        {"-", -5, 5, 7, true, 0, "-", true},
        {"99999999999", 0, 200, 9, false, 9, "9", true},
        {"42", 0, 200, 9, false, 42, "42", false},
    };
    for (const Case& c : cases) {
        TEdit edit(nullptr);
        edit.SetText(c.text);
        // Set after the text, so the case starts with exactly this flag. The call returns true if
        // the flag was already set or the text had to be rewritten.
        edit.SetModified(c.typed);
        // No case expects -1, so a call that leaves the value untouched is noticed.
        int value = -1;
        EXPECT_EQ(GH::readClampedInt(&edit, value, c.lo, c.hi, c.fallback), c.modified) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(std::string(edit.GetText().c_str()), c.shown) << c.text;
    }
}

TEST(EditSampling, SampleScaledBlendsAndAverages)
{
    const uint8_t img[16] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160};
    EXPECT_EQ(GH::sampleScaled(2, 1, 1.0, img, 4), 70);
    // Enlarging by 2: (1, 0) blends (0, 0) and (1, 0) at 128 each.
    EXPECT_EQ(GH::sampleScaled(1, 0, 2.0, img, 4), (10 * 128 + 20 * 128) / 256);
    // Target x is divided by the scale: 0 lands on a source pixel and is taken unblended, whereas
    // 1 / 2.0 = 0.5 lies halfway between two.
    EXPECT_EQ(GH::sampleScaled(0, 0, 2.0, img, 4), 10);
    // The last column's neighbour is itself.
    EXPECT_EQ(GH::sampleScaled(7, 0, 2.0, img, 4), 40);
    // Halving: the 2 x 2 block at the top left.
    EXPECT_EQ(GH::sampleScaled(0, 0, 0.5, img, 4), (10 + 20 + 50 + 60) / 4);
    EXPECT_EQ(GH::sampleScaled(1, 1, 0.5, img, 4), (110 + 120 + 150 + 160) / 4);
}

}  // namespace
