#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "BrushModel.h"
#include "EffectDoubles.h"
#include "Layer.h"
#include "Picture.h"
#include "PixMapARGB32.h"
#include "Selection.h"

namespace {

// A brush of side a whose rendered mask holds value everywhere (the
// flattening halves a full tip's last row, so the test sets it directly).
class TestBrush : public GH::Brush {
public:
    TestBrush(const GH::BrushParams& p, const std::vector<uint8_t>& tip) : GH::Brush(p, tip.data(), "t") {}
    using GH::Brush::dab;
};

GH::BrushParams params(int a)
{
    GH::BrushParams p;
    p.pressure = 100;
    p.step = 10;
    p.size = a;
    p.dots = 1;
    p.orbitNum = 1;
    p.storedTipSize = a;
    return p;
}

std::unique_ptr<TestBrush> brushOf(GH::BrushParams p, int a = 4)
{
    auto b = std::make_unique<TestBrush>(p, std::vector<uint8_t>(size_t(a * a), 255));
    b->seedRandom(1);
    b->beginStroke();
    return b;
}

// A grey picture whose background has the paint effect attached.
struct Scene {
    explicit Scene(int w = 20, int h = 20) : picture(GSize(w, h))
    {
        uint32_t* p = picture.background()->image()->argb();
        for (int i = 0; i < w * h; ++i)
            p[i] = 0xFF808080u;
        background()->attachEffect(new doubles::EffectDouble(), 1);
    }
    // The effects attached are the caller's.
    ~Scene()
    {
        for (int i = 0; i < picture.layerCount(); ++i)
            if (picture.layer(i)->effect())
                picture.layer(i)->detachEffect(true, true, true);
    }
    GH::Layer* background() { return picture.background(); }
    uint8_t mask(int x, int y) { return background()->paintMask()->pixels()[y * background()->width() + x]; }
    uint32_t effect(int x, int y) { return background()->effectImage()->argb()[y * background()->width() + x]; }
    GH::Picture picture;
};

struct PaintColour {
    explicit PaintColour(uint32_t rgb)
    {
        GColor c;
        c.setARGB(rgb);
        before = GH::setPaintColourSource([c] { return c; });
    }
    ~PaintColour() { GH::setPaintColourSource(before); }
    GH::PaintColourSource before;
};

TEST(BrushDab, EdgeCasesOfThePaintModes)
{
    PaintColour red(0xFF0000);
    {
        // Fader 100: dab 651 is the last that raises the mask.
        Scene scene;
        GH::BrushParams p = params(4);
        p.fader = 100;
        auto b = brushOf(p);
        // The first 650 outside the layer (they fade all the same).
        for (int i = 1; i <= 650; ++i)
            b->dab(scene.background(), -100, -100, GH::BrushDabPaint, true);
        b->dab(scene.background(), 0, 0, GH::BrushDabPaint, true);
        EXPECT_EQ(scene.mask(1, 1), 1) << "dab 651 paints at f = 1";
        b->dab(scene.background(), 10, 10, GH::BrushDabPaint, true);
        EXPECT_EQ(scene.mask(11, 11), 0) << "dab 652 does not";
        EXPECT_EQ(b->fadeLevel(), 0);
    }
    {
        // Fader 0: never fades.
        Scene scene;
        auto b = brushOf(params(4));
        for (int i = 0; i < 700; ++i)
            b->dab(scene.background(), 30, 30, GH::BrushDabPaint, true);
        EXPECT_EQ(b->fadeLevel(), 0xFF00);
    }
    {
        // Smear 100: no colour laid down, only the mask rises (a uniform
        // image smeared stays as it was).
        Scene scene;
        GH::BrushParams p = params(4);
        p.smear = 100;
        auto b = brushOf(p);
        b->dab(scene.background(), 2, 2, GH::BrushDabPaint, true);
        b->dab(scene.background(), 4, 3, GH::BrushDabPaint, true);
        EXPECT_EQ(scene.effect(4, 4) & 0xFFFFFF, 0x808080u);
        EXPECT_GT(scene.mask(4, 4), 0);
        // A dot radius switches the smear off: full strength.
        GH::BrushParams q = params(4);
        q.smear = 100;
        q.dotRadius = 1;
        auto c = brushOf(q);
        c->dab(scene.background(), 10, 10, GH::BrushDabPaint, true);
        EXPECT_NE(scene.effect(11, 11) & 0xFFFFFF, 0x808080u);
    }
    {
        // Three dots at one place saturate the mask.
        Scene scene;
        GH::BrushParams p = params(4);
        p.pressure = 40;  // 102 a dab
        p.dots = 3;
        auto b = brushOf(p);
        b->dab(scene.background(), 0, 0, GH::BrushDabPaint, false);
        EXPECT_EQ(scene.mask(1, 1), 255);
    }
    {
        // Erase blends the unaltered image back and lowers the mask; the
        // effect alpha still rises.
        Scene scene;
        auto b = brushOf(params(4));
        b->dab(scene.background(), 0, 0, GH::BrushDabPaint, true);
        EXPECT_EQ(scene.effect(1, 1) & 0xFFFFFF, 0xFF0000u);
        b->dab(scene.background(), 0, 0, GH::BrushDabErase, true);
        EXPECT_EQ(scene.effect(1, 1) & 0xFFFFFF, 0x808080u);
        EXPECT_EQ(scene.mask(1, 1), 0);
        EXPECT_EQ(scene.effect(1, 1) >> 24, 255u);
    }
    {
        // Without variation ranges the dab colour is the stroke colour.
        auto b = brushOf(params(4));
        EXPECT_EQ(b->dabColour(), 0xFF0000u);
    }
    {
        // A dab wholly outside the layer still moves the state.
        Scene scene;
        GH::BrushParams p = params(4);
        p.fader = 10;
        auto b = brushOf(p);
        b->dab(scene.background(), -100, 500, GH::BrushDabPaint, true);
        EXPECT_EQ(b->lastX(), -100);
        EXPECT_EQ(b->lastY(), 500);
        EXPECT_EQ(b->fadeLevel(), 0xFF00 - 10);
    }
}

TEST(BrushDab, OrbitsStartBelowThePositionAndStopAtOneHundred)
{
    GH::BrushParams p = params(4);
    p.orbitsActive = 1;
    p.orbitNum = 4;
    p.orbitRadius = 10;
    auto b = brushOf(p);
    const GPoint want[] = {GPoint(50, 60), GPoint(60, 50), GPoint(50, 40), GPoint(40, 50)};
    GPoint at;
    for (const GPoint& w : want) {
        ASSERT_TRUE(b->nextOrbit(at, 50, 50));
        EXPECT_EQ(at.x, w.x);
        EXPECT_EQ(at.y, w.y);
    }
    EXPECT_FALSE(b->nextOrbit(at, 50, 50));

    // A record of 150 orbits: 100 of them, the 101st record the last one read.
    GH::BrushParams many = params(4);
    many.orbitsActive = 1;
    many.orbitNum = 150;
    many.orbitRadius = 3;
    many.orbitRotSpeed = 1;
    auto m = brushOf(many);
    int yes = 0;
    while (m->nextOrbit(at, 0, 0))
        ++yes;
    EXPECT_EQ(yes, 100);
    EXPECT_EQ(m->orbit(100).angle, 1);
    EXPECT_EQ(m->orbit(99).angle, 99 * 3 + 1);
}

TEST(BrushDab, SelectionDabsAndTheSelectionOfPaintDabs)
{
    Scene scene;
    Selection* selection = scene.picture.selection();
    uint8_t* sel = selection->pixels();
    for (int i = 0; i < 400; ++i)
        sel[i] = 200;
    selection->recomputeBounds();
    // Where the mask holds 255: 200 becomes 255 adding and 0 taking away.
    auto b = brushOf(params(4));
    b->dab(scene.background(), 0, 0, GH::BrushDabSelectionAdd, false);
    EXPECT_EQ(sel[1 * 20 + 1], 255);
    b->dab(scene.background(), 10, 10, GH::BrushDabSelectionSubtract, false);
    EXPECT_EQ(sel[11 * 20 + 11], 0);
    EXPECT_EQ(b->fadeLevel(), 0xFF00);

    // On the background the selection scales the dab; on an object it does not.
    auto p = brushOf(params(4));
    p->dab(scene.background(), 5, 0, GH::BrushDabPaint, false);
    EXPECT_EQ(scene.mask(6, 1), 255 * 200 / 255);
    auto* object = new GH::Object(GPoint(3, 3), GSize(10, 10), &scene.picture);
    scene.picture.insertLayer(object, -1);
    ASSERT_TRUE(object->attachEffect(new doubles::EffectDouble(), 1));
    p->dab(object, 0, 0, GH::BrushDabPaint, false);
    EXPECT_EQ(object->paintMask()->pixels()[1 * 10 + 1], 255);
}

TEST(BrushDab, ASelectionDabOnAnObjectLargerThanThePictureStaysInside)
{
    // The object reaches past the picture on every side: the dab selects in
    // picture coordinates under itself and writes nothing past the
    // selection's end.
    Scene scene(20, 20);
    auto* object = new GH::Object(GPoint(-5, -5), GSize(40, 40), &scene.picture);
    scene.picture.insertLayer(object, -1);
    auto b = brushOf(params(4));
    b->dab(object, 22, 22, GH::BrushDabSelectionAdd, false);  // picture (17..20, 17..20)
    b->dab(object, 1, 30, GH::BrushDabSelectionAdd, false);   // wholly left and below
    const uint8_t* sel = scene.picture.selection()->pixels();
    int selected = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            if (sel[y * 20 + x]) {
                ++selected;
                EXPECT_GE(x, 17);
                EXPECT_GE(y, 17);
            }
    EXPECT_EQ(selected, 9);
}

}  // namespace
