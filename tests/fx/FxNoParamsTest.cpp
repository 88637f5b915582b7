// The parameterless effects' rules on the test picture: grey stays grey
// under the exchanges, three exchanges in a row and the negative twice give
// the picture back, masked-out pixels keep the source colour, alpha is never
// written, red-eye removal's cases, and the clone source's offsets.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "EffectSrv.h"
#include "FxClone.h"
#include "FxPictures.h"
#include "FxTable.h"
#include "Layer.h"

namespace {

using namespace fxtest;

// Looks the id up in the effect table through a server that is gone on return, so the caller alone
// owns the effect. The cycle test counts on a null result for id -1.
std::unique_ptr<GH::Effect> make(int id)
{
    std::size_t count = 0;
    const GH::EffectClass* rows = fx::effectClasses(count);
    GH::EffectSrv srv("/", rows, count);
    return std::unique_ptr<GH::Effect>(srv.createEffect(EffectId(id), -1));
}

const ClipRect kWhole(0, 0, kW, kH);

// Compares every byte of a kW by kH picture, alpha included, so both maps must have that size.
bool samePixels(const PixMapARGB32& a, const PixMapARGB32& b)
{
    return std::memcmp(a.pixels(), b.pixels(), size_t(kW) * kH * 4) == 0;
}

TEST(FxNoParams, ExchangesKeepGreyAndCycle)
{
    auto grey = std::make_unique<PixMapARGB32>(GSize(kW, kH));
    for (int i = 0; i < kW * kH; ++i) {
        // Red, green and blue share one value while alpha runs with i, so an exchange that touched
        // alpha would show. For i = 60 the grey is 300 & 255 = 44 and the pixel 0x3C2C2C2C.
        const uint32_t v = uint32_t(i * 5) & 255;
        grey->argb()[i] = uint32_t(i & 255) << 24 | v << 16 | v << 8 | v;
    }
    for (int id = 1; id <= 5; ++id) {
        auto fx = make(id);
        // The copy gives out the grey's alpha from the start; the effects leave alpha alone, and
        // the whole-pixel comparison needs it equal.
        PixMapARGB32 out(*grey);
        ASSERT_TRUE(fx->apply(kWhole, out, *grey, nullptr));
        EXPECT_TRUE(samePixels(out, *grey)) << id;
    }
    // The rotations thrice and into each other; the swaps twice; negative twice.
    const int cycles[][3] = {{1, 1, 1}, {2, 2, 2}, {1, 2, 0}, {2, 1, 0}, {3, 3, 0}, {4, 4, 0}, {5, 5, 0}};
    auto start = picture();
    for (auto& c : cycles) {
        // a is the input of each step and b its output; the copy back into a feeds the result to
        // the next id of the row.
        PixMapARGB32 a(*start), b(*start);
        for (int id : c) {
            // A 0 in the table only fills up a short row. It is turned into -1 because 0 is itself
            // an id, the negative's.
            auto fx = make(id == 0 ? -1 : id);
            if (!fx)
                continue;
            ASSERT_TRUE(fx->apply(kWhole, b, a, nullptr));
            a.copyFrom(b);
        }
        EXPECT_TRUE(samePixels(a, *start)) << c[0] << c[1] << c[2];
    }
    auto neg = make(0);
    PixMapARGB32 once(*start);
    ASSERT_TRUE(neg->apply(kWhole, once, *start, nullptr));
    // Without this a negative that did nothing would also pass the round trip below.
    EXPECT_FALSE(samePixels(once, *start));
    // In place, as the frame renderer uses it.
    ASSERT_TRUE(neg->apply(kWhole, once, once, nullptr));
    EXPECT_TRUE(samePixels(once, *start));
}

TEST(FxNoParams, MaskedOutPixelsKeepTheSourceColourAndAlphaStays)
{
    auto src = picture();
    auto m = mask();
    for (int id : {0, 1, 2, 3, 4, 5, 38}) {
        auto fx = make(id);
        // The target starts with a picture of its own, so a pixel left alone can be told from one
        // copied from the source. before is a second, untouched copy of it.
        auto target = otherPicture();
        auto before = otherPicture();
        ASSERT_TRUE(fx->apply(ClipRect(2, 3, 20, 15), *target, *src, m.get())) << id;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const int i = y * kW + x;
                const uint32_t t = target->argb()[i], o = before->argb()[i], s = src->argb()[i];
                EXPECT_EQ(t >> 24, o >> 24) << id << " alpha at " << x << "," << y;
                // The rectangle's right and bottom edges are exclusive: columns 2 to 19 and rows 3
                // to 14 are written.
                const bool inside = x >= 2 && x < 20 && y >= 3 && y < 15;
                if (!inside) {
                    EXPECT_EQ(t, o) << id << " outside at " << x << "," << y;
                } else if (maskValue(x, y) == 0) {
                    // Red-eye removal writes only red.
                    const uint32_t keep = id == 38 ? 0x00FF0000u : 0x00FFFFFFu;
                    EXPECT_EQ(t & keep, s & keep) << id << " masked out at " << x << "," << y;
                }
            }
    }
}

TEST(FxNoParams, RedEyeRemovalCases)
{
    struct Case {
        uint8_t r, g, b, newRed;
    };
    // The new red is the smaller of red and the larger of green and blue. 200, 120, 150 gives 150,
    // while 100, 150, 90 keeps 100; a tie leaves red as it is.
    const Case cases[] = {{200, 120, 150, 150}, {100, 150, 90, 100}, {120, 120, 90, 120},
                          {120, 90, 120, 120},  {255, 0, 0, 0},      {1, 0, 0, 0}};
    auto fx = make(38);
    for (const Case& c : cases) {
        PixMapARGB32 src(GSize(1, 1)), out(GSize(1, 1));
        src.argb()[0] = 0x40000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
        out.argb()[0] = 0x99ABCDEFu;
        ASSERT_TRUE(fx->apply(ClipRect(0, 0, 1, 1), out, src, nullptr));
        // Only the red byte AB of the target is replaced; its alpha 99, green CD and blue EF stay,
        // whatever the source holds there.
        EXPECT_EQ(out.argb()[0], 0x9900CDEFu | uint32_t(c.newRed) << 16) << int(c.r) << "," << int(c.g);
    }
}

TEST(FxNoParams, PaintComputesNothing)
{
    auto fx = make(36);
    auto src = picture();
    auto target = otherPicture();
    EXPECT_FALSE(fx->apply(kWhole, *target, *src, nullptr));
    // otherPicture() must give the same pixels at each call, as a fresh one serves here as the
    // untouched target.
    EXPECT_TRUE(samePixels(*target, *otherPicture()));
}

TEST(FxNoParams, CloneTakesTheDisplacedPixelOrTheSourcesOwn)
{
    auto fx = make(34);
    auto* clone = dynamic_cast<FxClone*>(fx.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->sourceLayer, nullptr);
    EXPECT_EQ(clone->offsetX, 0);
    auto src = picture();
    auto target = otherPicture();
    // Without a source layer: false, nothing written.
    EXPECT_FALSE(fx->apply(kWhole, *target, *src, nullptr));
    EXPECT_TRUE(samePixels(*target, *otherPicture()));

    // A smaller source layer: offsets that leave it take the target's own
    // source pixel, alpha included.
    GH::Object layer(GPoint(0, 0), GSize(10, 8), nullptr);
    // Every pixel of the layer gets its own value, so a wrong displacement cannot match by chance.
    // Pixel 17 is 0x22000011.
    for (int i = 0; i < 80; ++i)
        layer.image()->argb()[i] = 0x11000000u * uint32_t(i % 15) + uint32_t(i);
    clone->sourceLayer = &layer;
    clone->offsetX = 3;
    clone->offsetY = -2;
    auto m = mask();
    ASSERT_TRUE(fx->apply(kWhole, *target, *src, m.get()));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // The offset is added to the target's coordinates: target (0, 2) reads layer (3, 0),
            // while rows 0 and 1 fall above the layer and columns from 7 on fall right of it.
            const int sx = x + 3, sy = y - 2;
            const bool inLayer = sx >= 0 && sx < 10 && sy >= 0 && sy < 8;
            const uint32_t want =
                maskValue(x, y) && inLayer ? layer.image()->argb()[sy * 10 + sx] : src->argb()[y * kW + x];
            EXPECT_EQ(target->argb()[y * kW + x], want) << x << "," << y;
        }
    // Huge offsets do not overflow.
    clone->offsetX = INT32_MAX;
    clone->offsetY = INT32_MIN;
    ASSERT_TRUE(fx->apply(kWhole, *target, *src, nullptr));
    EXPECT_TRUE(samePixels(*target, *src));
}

TEST(FxNoParams, MapsOfDifferentSizesAnswerFalse)
{
    auto src = picture();
    PixMapARGB32 small(GSize(3, 3));
    PixChannel smallMask(GSize(3, 3));
    for (int id : {0, 1, 2, 3, 4, 5, 38}) {
        auto fx = make(id);
        auto target = otherPicture();
        EXPECT_FALSE(fx->apply(kWhole, small, *src, nullptr)) << id;
        EXPECT_FALSE(fx->apply(kWhole, *target, *src, &smallMask)) << id;
        // A rectangle reaching past the maps is clipped to them.
        EXPECT_TRUE(fx->apply(ClipRect(-5, -5, 100, 100), *target, *src, nullptr)) << id;
        // Right and bottom lie before left and top, so the rectangle is empty; having nothing to
        // do counts as success, not as a failure.
        EXPECT_TRUE(fx->apply(ClipRect(10, 10, 5, 5), *target, *src, nullptr)) << id;
    }
}

}  // namespace
