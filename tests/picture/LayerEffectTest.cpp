/*
 * Exercises the life of an effect attached to a picture layer: attaching, computing, mixing,
 * masking, painting strokes and gradients, and detaching. The layer holds an unaltered copy, the
 * effect's own image, the visible mix of the two and a paint mask, and the tests change one and
 * check the others. Attaching has to come first, as it creates the copy, the effect image and the
 * mask. Test doubles stand in for effects, brushes and the gradient panel; they log their calls
 * and count live objects, so that ownership can be checked as well as pixels.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "EffectDoubles.h"
#include "GParamSet.h"
#include "Layer.h"
#include "Picture.h"
#include "PixMapARGB32.h"
#include "Selection.h"

namespace {

using doubles::EffectDouble;

// Counts its calls; the layer owns it.
class CountingListener : public GH::CbLayer {
public:
    explicit CountingListener(int& count) : m_count(count) {}
    void invoke(GH::Layer*) override { ++m_count; }
    // Compares by identity, so two listeners that share one counter still count as different.
    bool equals(const GH::CbLayer* other) const override { return other == this; }

private:
    int& m_count;
};

// Every pixel different: 0xFFRRGGBB from its index.
void fillPattern(PixMapARGB32& map)
{
    // Widened to 64 bits before multiplying, so that the pixel count cannot overflow an int.
    const int64_t n = int64_t(map.width()) * map.height();
    for (int64_t i = 0; i < n; ++i)
        map.argb()[i] = 0xFF000000u | uint32_t(i * 2654435761u) >> 8;
}

std::vector<uint32_t> pixelsOf(const PixMapARGB32& map)
{
    return std::vector<uint32_t>(map.argb(), map.argb() + int64_t(map.width()) * map.height());
}

// An 8 by 6 background with a 4 by 3 object at (2, 1), which therefore covers (2, 1) to (6, 4) in
// the picture. The services are declared before the picture, so they exist when it is built and
// still exist when it is destroyed. The picture takes over the object; the pointer here is just
// for access.
struct EffectFixture : public ::testing::Test {
    EffectFixture() : picture(GSize(8, 6))
    {
        fillPattern(*picture.background()->image());
        object = new GH::Object(GPoint(2, 1), GSize(4, 3), &picture);
        fillPattern(*object->image());
        picture.insertLayer(object, 1);
        services.paintColor.colour.setARGB(0xFF204080);
    }
    ~EffectFixture() override
    {
        // The three flags are keep the result, keep the mask and delete the effect. Deleting
        // whatever a test left attached lets the count below show an effect that was lost on the
        // way.
        for (int i = 0; i < picture.layerCount(); ++i)
            picture.layer(i)->detachEffect(false, false, true);
        EXPECT_EQ(EffectDouble::alive(), 0);
    }
    GH::Layer* background() { return picture.background(); }

    doubles::InstalledServices services;
    GH::Picture picture;
    GH::Layer* object;
};

}  // namespace

TEST_F(EffectFixture, AttachSecondEffectAndDetach)
{
    GH::Layer& layer = *background();
    const std::vector<uint32_t> before = pixelsOf(*layer.image());
    EXPECT_FALSE(layer.attachEffect(nullptr, 0));
    auto* first = new EffectDouble(1, 7);
    ASSERT_TRUE(layer.attachEffect(first, 0));
    EXPECT_EQ(layer.effect(), first);
    // image(true) is the unaltered copy, as opposed to the visible image().
    ASSERT_TRUE(layer.image(true) && layer.effectImage() && layer.paintMask());
    EXPECT_EQ(pixelsOf(*layer.image(true)), before);
    EXPECT_TRUE(layer.paintMask()->isEmpty());
    EXPECT_EQ(first->log, "") << "attaching applies nothing";
    // A second attach deletes the offered effect and keeps the first.
    EXPECT_FALSE(layer.attachEffect(new EffectDouble(), 1));
    EXPECT_EQ(EffectDouble::alive(), 1);
    EXPECT_EQ(layer.effect(), first);
    EXPECT_EQ(layer.paintMode(), 0);

    layer.applyEffectToWholeLayer();
    EXPECT_EQ(first->log, "AE");
    // The effect double with id 1 inverts the three colour channels and leaves alpha alone, hence
    // the XOR with 0x00FFFFFF.
    EXPECT_EQ(layer.image()->argb()[0], before[0] ^ 0x00FFFFFFu);
    // Discarding gives back the exact bytes; the kept mask survives.
    layer.paintMask()->pixels()[3] = 9;
    layer.detachEffect(false, true, true);
    EXPECT_EQ(pixelsOf(*layer.image()), before);
    EXPECT_EQ(layer.effect(), nullptr);
    EXPECT_EQ(layer.image(true), nullptr);
    EXPECT_EQ(layer.effectImage(), nullptr);
    ASSERT_NE(layer.paintMask(), nullptr);
    EXPECT_EQ(EffectDouble::alive(), 0);
    // The kept mask is used by the next attachment; keeping the result.
    ASSERT_TRUE(layer.attachEffect(new EffectDouble(1), 1));
    EXPECT_EQ(layer.paintMask()->pixels()[3], 9);
    layer.applyEffectToWholeLayer();
    layer.detachEffect(true, false, true);
    // Pixel 5 has a mask value of 0 and is inverted all the same: applying to the whole layer is
    // not limited by the paint mask, even in paint mode.
    EXPECT_EQ(layer.image()->argb()[5], before[5] ^ 0x00FFFFFFu);
    EXPECT_EQ(layer.paintMask(), nullptr);
    // Without the delete flag the caller keeps the effect.
    EffectDouble mine;
    ASSERT_TRUE(layer.attachEffect(&mine, 0));
    layer.detachEffect(true, false, false);
    EXPECT_EQ(EffectDouble::alive(), 1);
}

TEST_F(EffectFixture, AttachDetachCycles)
{
    // The choices repeat after 12 rounds, the least common multiple of 2, 3 and 4, so 50 rounds go
    // through each combination at least four times.
    for (int i = 0; i < 50; ++i) {
        GH::Layer& layer = i % 2 ? *object : *background();
        ASSERT_TRUE(layer.attachEffect(new EffectDouble(i % 3 ? kFxPaintId : 1), uint8_t(i % 2)));
        // Not ended before the detach on purpose of the cycle: detaching has to cope with a stroke
        // snapshot that is still open. The result is ignored because the effect with id 1 refuses
        // one.
        layer.beginStrokeSnapshot();
        layer.applyEffect(layer.effectRect());
        layer.detachEffect(i % 4 < 2, i % 3 == 0, true);
    }
    EXPECT_EQ(EffectDouble::alive(), 0);
}

TEST_F(EffectFixture, MaskAndRectangles)
{
    Selection& sel = *picture.selection();
    GH::Layer& bg = *background();
    ASSERT_TRUE(bg.attachEffect(new EffectDouble(), 0));
    ASSERT_TRUE(object->attachEffect(new EffectDouble(), 0));
    // Empty selection: no mask, the whole layer (and the whole picture).
    EXPECT_EQ(bg.effectMask(), nullptr);
    EXPECT_EQ(bg.effectRect(), ClipRect(0, 0, 8, 6));
    EXPECT_EQ(bg.paintModeRect(), ClipRect(0, 0, 8, 6));
    sel.selectRectangle(0, ClipRect(1, 2, 4, 5), 0);
    // The mask is the picture's selection itself, compared by address, and not a copy of it.
    EXPECT_EQ(bg.effectMask(), &sel);
    EXPECT_EQ(bg.effectRect(), ClipRect(1, 2, 4, 5));
    // An object is never masked by the selection.
    EXPECT_EQ(object->effectMask(), nullptr);
    EXPECT_EQ(object->effectRect(), ClipRect(0, 0, 4, 3));
    EXPECT_EQ(object->paintModeRect(), ClipRect(0, 0, 4, 3));
    // Paint mode: the paint mask, its bounds; the paint-mode rectangle
    // unites them with the selection.
    bg.setPaintMode(1);
    EXPECT_EQ(bg.effectMask(), bg.paintMask());
    EXPECT_TRUE(bg.effectRect().isEmpty());
    // Index 5 * 8 + 6 is the pixel (6, 5). A write through the raw pointer bypasses the mask's
    // stored bounds, so they have to be recomputed before effectRect() can use them.
    bg.paintMask()->pixels()[5 * 8 + 6] = 200;
    bg.paintMask()->recomputeBounds();
    EXPECT_EQ(bg.effectRect(), ClipRect(6, 5, 7, 6));
    // The union of (1, 2, 4, 5) and (6, 5, 7, 6).
    EXPECT_EQ(bg.paintModeRect(), ClipRect(1, 2, 7, 6));
    object->setPaintMode(1);
    EXPECT_EQ(object->effectMask(), object->paintMask());
}

TEST_F(EffectFixture, SettersCallListenersOnlyOnChange)
{
    int mixCalls = 0, transparencyCalls = 0, modeCalls = 0;
    GH::Layer& layer = *object;
    layer.setEffectMixOpListener(new CountingListener(mixCalls));
    layer.setEffectTransparencyListener(new CountingListener(transparencyCalls));
    layer.setPaintModeListener(new CountingListener(modeCalls));
    // Replacing a listener deletes the old one (the sanitizer build sees a leak otherwise).
    layer.setPaintModeListener(new CountingListener(modeCalls));
    auto* effect = new EffectDouble(1, 3);
    ASSERT_TRUE(layer.attachEffect(effect, 0));
    layer.applyEffectToWholeLayer();
    const std::vector<uint32_t> full = pixelsOf(*layer.image());

    // Both values are already 0. Setting them again succeeds but calls no listener.
    EXPECT_TRUE(layer.setEffectTransparency(0));
    EXPECT_TRUE(layer.setEffectMixOp(0));
    EXPECT_EQ(mixCalls + transparencyCalls, 0);
    EXPECT_TRUE(layer.setEffectTransparency(100));
    EXPECT_EQ(transparencyCalls, 1);
    EXPECT_EQ(pixelsOf(*layer.image()), pixelsOf(*layer.image(true))) << "100 percent shows the unaltered copy";
    EXPECT_TRUE(layer.setEffectTransparency(0));
    // The full effect comes back because mixing starts from the stored effect image and the
    // unaltered copy, not from the visible pixels, which at 100 percent had lost the effect.
    EXPECT_EQ(pixelsOf(*layer.image()), full);
    EXPECT_TRUE(layer.setEffectMixOp(5));
    EXPECT_EQ(mixCalls, 1);
    EXPECT_EQ(effect->log, "AE") << "mixing again does not run the effect";

    // Parameters: the stored set renders nothing; another one is applied.
    GParamSet params;
    EXPECT_TRUE(layer.getEffectParams(params));
    // False here means that nothing changed, not that the call went wrong. The same value is
    // returned below when no effect is attached.
    EXPECT_FALSE(layer.setEffectParams(params));
    EXPECT_EQ(effect->log, "AE");
    params.setInt("Amount", 4);
    EXPECT_TRUE(layer.setEffectParams(params));
    // The new amount adds IU for taking over the parameters and then a second AE for running the
    // effect.
    EXPECT_EQ(effect->log, "AEIUAE");
    EXPECT_EQ(effect->amount(), 4);
    EXPECT_FALSE(layer.setEffectParams(params));

    layer.setPaintMode(1);
    layer.setPaintMode(1);
    EXPECT_EQ(modeCalls, 2) << "the paint mode listener hears every call";
    layer.detachEffect(true, false, true);
    // Paint mode and mix operation belong to the layer and outlast the effect.
    EXPECT_EQ(layer.paintMode(), 1);
    EXPECT_EQ(layer.effectMixOp(), 5);
    GParamSet none;
    EXPECT_FALSE(layer.setEffectParams(none));
}

TEST_F(EffectFixture, PaintFillThroughTheSelection)
{
    GH::Layer& bg = *background();
    const std::vector<uint32_t> before = pixelsOf(*bg.image());
    Selection& sel = *picture.selection();
    sel.pixels()[0] = 255;
    sel.pixels()[1] = 128;
    sel.pixels()[9] = 128;
    // The selection now spans (0, 0) to (2, 2), since index 9 is the pixel (1, 1). The partial
    // value 128 is there to test blending.
    sel.recomputeBounds();
    ASSERT_TRUE(bg.attachEffect(new EffectDouble(), 0));
    bg.applyEffect(bg.effectRect());
    EXPECT_EQ(bg.effectImage()->argb()[0], 0xFF204080u);
    const uint32_t u = before[1];
    // Each channel is (127 * old + 128 * paint) / 255, rounded down, where 127 is 255 - 128. With
    // an old blue of 0 and paint 0x80 that gives 16384 / 255 = 64.
    const uint32_t want = 0xFF000000u | ((127 * ((u >> 16) & 255) + 128 * 0x20) / 255) << 16 |
                          ((127 * ((u >> 8) & 255) + 128 * 0x40) / 255) << 8 | (127 * (u & 255) + 128 * 0x80) / 255;
    EXPECT_EQ(bg.effectImage()->argb()[1], want);
    EXPECT_EQ(bg.image()->argb()[0], 0xFF204080u);
    // Outside the selection's bounds nothing changed.
    EXPECT_EQ(bg.image()->argb()[2], before[2]);
    EXPECT_EQ(bg.image()->argb()[20], before[20]);
    // In paint mode the paint effect computes nothing itself.
    bg.effectImage()->argb()[0] = 0xFF010203u;
    bg.setPaintMode(1);
    EXPECT_EQ(bg.effectImage()->argb()[0], 0xFF010203u);
}

TEST_F(EffectFixture, RestoreUnalteredOnlyInAnEffectSession)
{
    GH::Layer& layer = *object;
    ASSERT_TRUE(layer.attachEffect(new EffectDouble(), 0));
    layer.applyEffectToWholeLayer();
    const std::vector<uint32_t> painted = pixelsOf(*layer.image());
    // Cleared so that the marks left by applying the effect are not mistaken for marks made by the
    // restore.
    picture.clearDirtyRect();
    layer.restoreUnaltered();
    EXPECT_EQ(pixelsOf(*layer.image()), painted);
    EXPECT_TRUE(picture.dirtyRect().isEmpty());
    services.session.open = true;
    layer.restoreUnaltered();
    EXPECT_EQ(pixelsOf(*layer.image()), pixelsOf(*layer.image(true)));
    // Restoring marks the whole picture, although the object covers just (2, 1) to (6, 4).
    EXPECT_EQ(picture.dirtyRect(), ClipRect(0, 0, 8, 6));
}

TEST_F(EffectFixture, StrokeSnapshots)
{
    GH::Layer& bg = *background();
    EXPECT_FALSE(bg.beginStrokeSnapshot()) << "no paint mask";
    ASSERT_TRUE(bg.attachEffect(new EffectDouble(1), 1));
    // A paint mask alone is not enough: the attached effect has to be the paint effect.
    EXPECT_FALSE(bg.beginStrokeSnapshot());
    EXPECT_EQ(bg.paintMask(true), nullptr);
    // Keeps the mask but swaps the inverting effect for the paint effect, the kind that allows
    // snapshots.
    bg.detachEffect(false, true, true);
    ASSERT_TRUE(bg.attachEffect(new EffectDouble(), 1));
    bg.paintMask()->pixels()[4] = 77;
    ASSERT_TRUE(bg.beginStrokeSnapshot());
    ASSERT_TRUE(bg.paintMask(true) && bg.effectImage(true));
    // The snapshot must be a separate object holding the same values, or painting on would change
    // it too.
    EXPECT_NE(bg.paintMask(true), bg.paintMask());
    EXPECT_EQ(bg.paintMask(true)->pixels()[4], 77);
    EXPECT_EQ(pixelsOf(*bg.effectImage(true)), pixelsOf(*bg.effectImage()));
    EXPECT_TRUE(bg.endStrokeSnapshot());
    EXPECT_EQ(bg.paintMask(true), nullptr);
    EXPECT_EQ(bg.effectImage(true), nullptr);
}

TEST_F(EffectFixture, DrawLineTakesTipCornersInLayerPixels)
{
    doubles::BrushDouble brush(5);
    EXPECT_FALSE(object->drawLine(GPoint(0, 0), GPoint(1, 1), nullptr, 0));
    EXPECT_TRUE(object->drawLine(GPoint(10, 20), GPoint(-3, 4), &brush, 1));
    EXPECT_EQ(brush.layer, object);
    // Minus the position (2, 1) and half the tip (2, 2).
    EXPECT_EQ(std::vector<int>({brush.x0, brush.y0, brush.x1, brush.y1}), std::vector<int>({6, 17, -7, 1}));
    EXPECT_EQ(brush.mode, 1);
    EXPECT_FALSE(brush.paintEffect);
    ASSERT_TRUE(object->attachEffect(new EffectDouble(), 1));
    object->drawLine(GPoint(0, 0), GPoint(0, 0), &brush, 2);
    EXPECT_TRUE(brush.paintEffect);
    object->detachEffect(false, false, true);
    // In paint mode too, an effect other than the paint effect leaves the brush's flag off.
    ASSERT_TRUE(object->attachEffect(new EffectDouble(1), 1));
    object->drawLine(GPoint(0, 0), GPoint(0, 0), &brush, 0);
    EXPECT_FALSE(brush.paintEffect);
}

TEST_F(EffectFixture, GradientFailuresAndTheEmptyLine)
{
    GH::Layer& bg = *background();
    doubles::GradientPanelDouble panel;
    EXPECT_FALSE(bg.fillGradient(GPoint(0, 0), GPoint(5, 0), panel, false)) << "no paint mask";
    ASSERT_TRUE(bg.attachEffect(new EffectDouble(), 1));
    services.gradients.hasCurrent = false;
    EXPECT_FALSE(bg.fillGradient(GPoint(0, 0), GPoint(5, 0), panel, true));
    EXPECT_TRUE(bg.paintMask()->isEmpty());
    services.gradients.hasCurrent = true;
    // A line whose ends coincide has no direction and a length of 0. Each gradient type must treat
    // it as a success that paints nothing, rather than divide by that length.
    for (int type = 0; type < 5; ++type) {
        panel.type = type;
        EXPECT_TRUE(bg.fillGradient(GPoint(3, 3), GPoint(3, 3), panel, true)) << type;
    }
    EXPECT_TRUE(bg.paintMask()->isEmpty());
    // The effect image still equals the unaltered copy, so no colour was blended in either.
    EXPECT_EQ(pixelsOf(*bg.effectImage()), pixelsOf(*bg.image(true)));
}

TEST_F(EffectFixture, GradientThroughTheSelectionAndIntoTheEffectImage)
{
    // Linear from x = 0 to x = 7 with the colour limit at 256 colours: the
    // opacity at x is 255 * x / 7 exactly (t = 255).
    GH::Layer& bg = *background();
    doubles::GradientPanelDouble panel;
    panel.limit = true;
    panel.count = 256;
    Selection& sel = *picture.selection();
    // Selects two pixels in the last column: (7, 0) at half strength and (7, 1) fully.
    sel.pixels()[7] = 128;
    sel.pixels()[8 + 7] = 255;
    sel.recomputeBounds();
    ASSERT_TRUE(bg.attachEffect(new EffectDouble(), 1));
    // Read before the fill, because the expected blend refers to the earlier colour.
    const uint32_t old = bg.effectImage()->argb()[8 + 7];
    ASSERT_TRUE(bg.fillGradient(GPoint(0, 0), GPoint(7, 0), panel, true));
    const uint8_t* mask = bg.paintMask()->pixels();
    EXPECT_EQ(mask[7], 128) << "255 scaled by the selection's 128";
    EXPECT_EQ(mask[8 + 7], 255);
    // At x = 3 the gradient's own opacity would be 255 * 3 / 7, about 109; the selection's 0 there
    // removes it.
    EXPECT_EQ(mask[8 + 3], 0) << "outside the selection";
    EXPECT_EQ(bg.paintMask()->bounds(), ClipRect(7, 0, 8, 2));
    // The test gradient at the end: red 255, green 64, blue 0, fully opaque.
    const uint32_t blended = bg.effectImage()->argb()[8 + 7];
    EXPECT_EQ(blended >> 24, 255u);
    // The blend is (a * new + (255 - a) * old + 255) >> 8 with a = 255. The added 255 makes up for
    // shifting by 8 instead of dividing by 255: 65025 + 255 = 65280 gives 255, while 65025 alone
    // would give 254.
    EXPECT_EQ((blended >> 16) & 255, (255 * 255 + 0 * ((old >> 16) & 255) + 255) >> 8);
    EXPECT_EQ((blended >> 8) & 255, (255 * 64 + 255) >> 8);
    EXPECT_EQ(blended & 255, 255u >> 8);
    // A second fill saturates the mask.
    ASSERT_TRUE(bg.fillGradient(GPoint(0, 0), GPoint(7, 0), panel, false));
    // 128 + 128 = 256 is capped at 255; in a plain byte the sum would wrap to 0.
    EXPECT_EQ(bg.paintMask()->pixels()[7], 255);
}

// What an effect changes is marked in the picture for the windows that show
// it, in picture coordinates.
TEST_F(EffectFixture, AnAppliedEffectMarksItsAreaInThePicture)
{
    ASSERT_TRUE(object->attachEffect(new EffectDouble(), 0));
    picture.clearDirtyRect();
    object->applyEffect(ClipRect(1, 1, 3, 2));
    // The layer's position (2, 1) is added to both corners of (1, 1, 3, 2).
    EXPECT_EQ(picture.dirtyRect(), ClipRect(3, 2, 5, 3));
    // Cleared again so that the next rectangle is known to come from the transparency change,
    // which mixes the whole object and not just the area applied last.
    picture.clearDirtyRect();
    object->setEffectTransparency(50);
    EXPECT_EQ(picture.dirtyRect(), ClipRect(2, 1, 6, 4));
}
