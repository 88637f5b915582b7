/*
 * Runs picture-wide edits on small synthetic pictures and compares the resulting sizes, layer
 * places, selection and pixels with values worked out by hand. The tests start from a picture with
 * a flat background as layer 0 and one opaque object as layer 1, edit it, then read the layers and
 * the selection back. An edit that changes the picture size has to carry three things along
 * together: the object's rectangle, the bounding rectangle of its deformation, and the selection
 * mask. The edits report success through a bool or a returned object, so refused input shows up as
 * false or null.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "EffectDoubles.h"
#include "MagicWand.h"
#include "Picture.h"
#include "PixMapARGB32.h"
#include "Selection.h"

namespace {

// A picture of the size with one opaque object of the rectangle on top.
std::unique_ptr<GH::Picture> pictureWith(const GSize& size, const ClipRect& object)
{
    // Layer 0 exists as soon as the picture is constructed, so it can be filled before anything is
    // inserted. Its colour 10, 20, 30 with full alpha is the 0xFF0A141E that later pixel checks
    // expect.
    std::unique_ptr<GH::Picture> p(new GH::Picture(size));
    p->background()->fill(GColor(10, 20, 30, 255));
    // The object is built with the rectangle's corner as its position and the picture as its
    // parent. It is a raw pointer that is passed to insertLayer and not deleted here; index 1 puts
    // it directly above the background.
    auto* o = new GH::Object(GPoint(object.left, object.top), object.size(), p.get());
    o->fill(GColor(200, 100, 50, 255));
    p->insertLayer(o, 1);
    return p;
}

// Relies on the object staying at index 1, so it holds for edits that neither reorder nor remove
// layers.
ClipRect objectRect(const GH::Picture& p)
{
    return p.layer(1)->rect();
}

}  // namespace

// The canvas grows by 101 x 51, odd amounts, so that halving has to round. Anchors count down the
// columns: 2 is left and bottom and moves the object by (0, 51), 4 is the centre and moves it by
// (101 / 2, 51 / 2) = (50, 25), and 8 is right and bottom and takes the full growth. Anchor 9 lies
// outside the 3 x 3 grid; it still succeeds and moves nothing.
TEST(PictureEdit, CanvasMovesObjectsByTheAnchorOffset)
{
    struct Case {
        int anchor;
        GPoint moved;
    } cases[] = {{0, {0, 0}}, {4, {50, 25}}, {8, {101, 51}}, {9, {0, 0}}, {2, {0, 51}}};
    for (const Case& c : cases) {
        auto p = pictureWith(GSize(100, 100), ClipRect(10, 20, 30, 40));
        ASSERT_TRUE(p->resizeCanvasNoUndo(GSize(201, 151), c.anchor, GColor(0, 0, 0, 255))) << c.anchor;
        EXPECT_EQ(p->size(), GSize(201, 151));
        EXPECT_EQ(p->selection()->size(), GSize(201, 151));
        EXPECT_EQ(objectRect(*p), ClipRect(10, 20, 30, 40) + c.moved) << c.anchor;
        // The deformation keeps its own coordinates apart from the layer's rectangle, so an edit
        // that moved just one of them would pass the check above and fail here.
        EXPECT_EQ(p->layer(1)->deformation().boundingRect(), ClipRect(10, 20, 30, 40) + c.moved) << c.anchor;
    }
}

// The crop rectangle is first cut to the picture, and objects then move by minus its cut corner.
// For (-10, 30, 50, 200) on 100 x 80 the cut gives (0, 30, 50, 80), hence the size 50 x 50 and the
// move (0, -30). The negative left edge therefore adds no shift.
TEST(PictureEdit, CropMovesObjectsByTheClampedCorner)
{
    struct Case {
        ClipRect crop;
        GSize size;
        GPoint moved;
    } cases[] = {
        {ClipRect(5, 8, 60, 70), GSize(55, 62), GPoint(-5, -8)},
        {ClipRect(-10, -10, 110, 90), GSize(100, 80), GPoint(0, 0)},
        {ClipRect(-10, 30, 50, 200), GSize(50, 50), GPoint(0, -30)},
    };
    for (const Case& c : cases) {
        auto p = pictureWith(GSize(100, 80), ClipRect(10, 20, 30, 40));
        // This small square lies inside all three crops, so its bounds must move without being
        // trimmed.
        p->selection()->selectRectangle(0, ClipRect(12, 32, 14, 34), 0);
        ASSERT_TRUE(p->cropNoUndo(c.crop));
        EXPECT_EQ(p->size(), c.size);
        EXPECT_EQ(p->selection()->size(), c.size);
        EXPECT_EQ(p->selection()->bounds(), ClipRect(12, 32, 14, 34) + c.moved);
        EXPECT_EQ(objectRect(*p), ClipRect(10, 20, 30, 40) + c.moved);
    }
}

// Edges swap roles when mirrored: flipping 10..60 in a width of 300 gives 300 - 60 = 240 to 300 -
// 10 = 290. A right turn maps y 20..50 in a height of 200 to x 150..180 and keeps the old x range
// as y. A left turn keeps y as x and mirrors x into y 240..290.
TEST(PictureEdit, TurnsAndFlipsPlaceObjects)
{
    // A 300 x 200 picture, an object spanning x 10..60 and y 20..50.
    struct Case {
        const char* what;
        bool (GH::Picture::*edit)();
        GSize size;
        ClipRect object;
    } cases[] = {
        {"flip-h", &GH::Picture::flipHorizontallyNoUndo, GSize(300, 200), ClipRect(240, 20, 290, 50)},
        {"flip-v", &GH::Picture::flipVerticallyNoUndo, GSize(300, 200), ClipRect(10, 150, 60, 180)},
        {"right", &GH::Picture::rotateRightNoUndo, GSize(200, 300), ClipRect(150, 10, 180, 60)},
        {"left", &GH::Picture::rotateLeftNoUndo, GSize(200, 300), ClipRect(20, 240, 50, 290)},
        {"180", &GH::Picture::rotate180NoUndo, GSize(300, 200), ClipRect(240, 150, 290, 180)},
    };
    for (const Case& c : cases) {
        auto p = pictureWith(GSize(300, 200), ClipRect(10, 20, 60, 50));
        // Writing to the mask directly leaves the stored bounds behind, so they are recomputed
        // before the edit. One selected corner pixel must still be one pixel afterwards, wherever
        // it lands.
        p->selection()->pixels()[0] = 255;
        p->selection()->recomputeBounds();
        // unique_ptr has no operator for pointers to members, which is why the raw pointer is
        // taken first.
        ASSERT_TRUE((p.get()->*c.edit)()) << c.what;
        EXPECT_EQ(p->size(), c.size) << c.what;
        EXPECT_EQ(p->selection()->size(), c.size) << c.what;
        EXPECT_EQ(objectRect(*p), c.object) << c.what;
        EXPECT_EQ(p->layer(1)->deformation().boundingRect(), c.object) << c.what;
        EXPECT_EQ(p->selection()->bounds().size(), GSize(1, 1)) << c.what;
    }
}

// Halving (-3, 41) gives (-1.5, 20.5), which becomes (-1, 20); rounding down would give -2 for x.
// The height 4 becomes 2, while the width 1 would drop to 0 and is held at 1.
TEST(PictureEdit, ScaleKeepsOnePixelObjectsAndTruncatesPlaces)
{
    auto p = pictureWith(GSize(100, 80), ClipRect(-3, 41, -2, 45));
    ASSERT_TRUE(p->scale(GSize(100, 80), 1));
    EXPECT_EQ(objectRect(*p), ClipRect(-3, 41, -2, 45)) << "the current size changes nothing";
    ASSERT_TRUE(p->scale(GSize(50, 40), 1));
    EXPECT_EQ(p->size(), GSize(50, 40));
    EXPECT_EQ(p->selection()->size(), GSize(50, 40));
    // x -3 * 0.5 = -1.5 truncates toward zero; 1 pixel wide stays 1 pixel.
    EXPECT_EQ(objectRect(*p), ClipRect(-1, 20, 0, 22));
}

// The direction is chosen per axis from the layer's corner against the picture's centre, here
// (150, 100). A corner beyond the centre moves by -10, otherwise by +10. The object at exactly
// (150, 100) moves by +10 although its own middle, (160, 105), is already past the centre.
TEST(PictureEdit, CopiesLandTenPixelsTowardsTheCentre)
{
    struct Case {
        GPoint at;
        GPoint copy;
    } cases[] = {{{200, 150}, {190, 140}}, {{100, 50}, {110, 60}}, {{150, 100}, {160, 110}}};
    for (const Case& c : cases) {
        auto p = pictureWith(GSize(300, 200), ClipRect(c.at, GSize(20, 10)));
        // The source is hidden and the modified flag cleared, so the checks below show that a copy
        // comes out visible and that making it does not mark the picture as changed.
        p->layer(1)->setVisible(false);
        p->setModified(false);
        std::unique_ptr<GH::Object> copy(p->copyLayerToObject(1));
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->position(), c.copy);
        EXPECT_EQ(copy->deformation().boundingRect(), ClipRect(c.copy, GSize(20, 10)));
        EXPECT_TRUE(copy->isVisible());
        EXPECT_EQ(copy->picture(), p.get());
        EXPECT_FALSE(p->isModified());
    }
    auto p = pictureWith(GSize(30, 20), ClipRect(0, 0, 5, 5));
    // The background is copied at its own place, without the ten pixel shift.
    std::unique_ptr<GH::Object> whole(p->copyLayerToObject(0));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->rect(), ClipRect(0, 0, 30, 20));
    EXPECT_EQ(whole->image()->argb()[7], p->background()->image()->argb()[7]);
    EXPECT_EQ(p->copyLayerToObject(5), nullptr);
    // The selected part of the background, the selection as its alpha.
    EXPECT_EQ(p->copySelectionToObject(), nullptr);
    // Pixels (3, 2) and (5, 3) are selected, so the bounds are (3, 2, 6, 4) with right and bottom
    // exclusive. The part is 3 pixels wide, which puts the second pixel at index 1 * 3 + 2 = 5.
    // The unselected pixel at index 1 lies within the bounds and must come out with alpha 0.
    p->selection()->pixels()[2 * 30 + 3] = 128;
    p->selection()->pixels()[3 * 30 + 5] = 255;
    p->selection()->recomputeBounds();
    std::unique_ptr<GH::Object> part(p->copySelectionToObject());
    ASSERT_TRUE(part);
    EXPECT_EQ(part->rect(), ClipRect(3, 2, 6, 4));
    EXPECT_EQ(part->image()->argb()[0], 0x800A141Eu);
    EXPECT_EQ(part->image()->argb()[1] >> 24, 0u);
    EXPECT_EQ(part->image()->argb()[5], 0xFF0A141Eu);
}

// Angles run clockwise from straight up: with distance 10, 0 gives (0, -10), 90 gives (10, 0), and
// 45 gives 7.07, cut to (7, -7). Softness 4 widens the 10 x 6 object by 3 pixels on each side to
// 16 x 12, so the corner also moves back by 3: (0, 10) becomes (-3, 7).
TEST(PictureEdit, ShadowPlacesByDistanceAndAngle)
{
    struct Case {
        int angle;
        int softness;
        GPoint offset;
    } cases[] = {{90, 0, {10, 0}}, {45, 0, {7, -7}}, {0, 0, {0, -10}}, {180, 4, {-3, 7}}};
    for (const Case& c : cases) {
        auto p = pictureWith(GSize(100, 100), ClipRect(40, 40, 50, 46));
        GH::Layer& source = *p->layer(1);
        source.setName("Ball");
        // A half-clear pixel in the source shows that the shadow takes its colour from the
        // argument and its alpha from the source, giving 0x40FF0000.
        source.image()->argb()[0] = 0x40FFFFFFu;
        std::unique_ptr<GH::Object> shadow(p->createShadowLayer(&source, 10, c.angle, 30, 0x00FF0000u, c.softness));
        ASSERT_TRUE(shadow);
        EXPECT_EQ(shadow->position(), GPoint(40, 40) + c.offset) << c.angle;
        EXPECT_EQ(shadow->transparency(), 30);
        EXPECT_EQ(shadow->name(), GString("Ball (Schatten)"));
        if (c.softness == 0) {
            EXPECT_EQ(shadow->image()->argb()[0], 0x40FF0000u);
            EXPECT_EQ(shadow->image()->argb()[1], 0xFFFF0000u);
        } else {
            EXPECT_EQ(shadow->size(), GSize(16, 12));
        }
    }
    EXPECT_EQ(GH::Picture::createShadowLayer(nullptr, 1, 2, 3, 4, 5), nullptr);
}

TEST(PictureEdit, FloodFillAndSelectionFromLayer)
{
    doubles::InstalledServices services;
    // The fill colour is not an argument of floodFillNoUndo; it is read from the installed
    // services, so it must be set before filling.
    services.paintColor.colour.setARGB(0xFF00FF00u);
    auto p = pictureWith(GSize(20, 10), ClipRect(2, 2, 6, 5));
    // Left half and right half of the background differ.
    for (int y = 0; y < 10; ++y)
        for (int x = 10; x < 20; ++x)
            p->background()->image()->argb()[y * 20 + x] = 0xFFFFFFFFu;
    WandTolerance exact;
    EXPECT_FALSE(p->floodFillNoUndo(false, 0, GPoint(1, 1), exact, 0, 0));
    // A selection that does not hold the point: nothing, true.
    p->selection()->selectRectangle(0, ClipRect(12, 0, 14, 2), 0);
    EXPECT_TRUE(p->floodFillNoUndo(true, 0, GPoint(1, 1), exact, 0, 0));
    EXPECT_EQ(p->background()->image()->argb()[21], 0xFF0A141Eu);
    // With the selection empty the fill is no longer restricted to it. It spreads from (1, 1) over
    // the left half, up to (9, 9), and stops at the white pixel in column 10.
    p->selection()->clear();
    ASSERT_TRUE(p->floodFillNoUndo(true, 0, GPoint(1, 1), exact, 0, 0));
    EXPECT_EQ(p->background()->image()->argb()[21], 0xFF00FF00u);
    EXPECT_EQ(p->background()->image()->argb()[9 * 20 + 9], 0xFF00FF00u);
    EXPECT_EQ(p->background()->image()->argb()[10], 0xFFFFFFFFu);
    EXPECT_TRUE(p->selection()->isEmpty());
    EXPECT_EQ(p->background()->effect(), nullptr);
    // An object: its own region in its own coordinates.
    ASSERT_TRUE(p->floodFillNoUndo(true, 1, GPoint(0, 0), exact, 0, 0));
    // The object is 4 x 3, so index 11 is its last pixel; reaching it from (0, 0) shows that the
    // whole object was filled.
    EXPECT_EQ(p->layer(1)->image()->argb()[11], 0xFF00FF00u);
    EXPECT_FALSE(p->floodFillNoUndo(true, 7, GPoint(0, 0), exact, 0, 0));

    // The layer's alpha becomes the mask value, offset by the layer's position: object pixel (0,
    // 0) lands at picture pixel (2, 2) with 0x20. The background is refused as a source.
    p->layer(1)->image()->argb()[0] = 0x20000000u;
    EXPECT_FALSE(p->selectionFromLayerNoUndo(0));
    ASSERT_TRUE(p->selectionFromLayerNoUndo(1));
    EXPECT_EQ(p->selection()->bounds(), ClipRect(2, 2, 6, 5));
    EXPECT_EQ(p->selection()->pixels()[2 * 20 + 2], 0x20);
    EXPECT_EQ(p->selection()->pixels()[3 * 20 + 3], 255);
}

namespace {

// The alpha-weighted centre of a layer's pixels in picture coordinates.
P2D alphaCentre(const GH::Layer& layer)
{
    // Weighting by alpha keeps the clear corners of a turned object's enclosing rectangle from
    // pulling the centre away. The half added to x and y measures from pixel middles. The layer
    // needs at least one pixel with alpha above 0, since the sum of weights is the divisor.
    double sx = 0, sy = 0, sw = 0;
    const PixMapARGB32& image = *layer.image();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const double a = image.argb()[int64_t(y) * image.width() + x] >> 24;
            sx += a * (x + 0.5);
            sy += a * (y + 0.5);
            sw += a;
        }
    return P2D(layer.position().x + sx / sw, layer.position().y + sy / sw);
}

}  // namespace

// Places are compared by centre, with 1.5 pixels of slack, because turning resamples the object
// and changes its rectangle. Several objects hang over the picture's edge, and they must turn
// about the same centre as the ones inside.
TEST(PictureEdit, FreeRotationKeepsObjectsAtTheirTurnedPlaces)
{
    struct Case {
        double degrees;
        bool crop;
        ClipRect object;
    } cases[] = {
        {10, true, ClipRect(20, 10, 50, 30)},   {10, false, ClipRect(20, 10, 50, 30)},
        {-35, true, ClipRect(150, 60, 171, 83)}, {-35, false, ClipRect(150, 60, 171, 83)},
        {100, true, ClipRect(-5, 40, 12, 47)},  {100, false, ClipRect(95, 45, 106, 56)},
        {3, true, ClipRect(190, 90, 207, 101)},
    };
    for (const Case& c : cases) {
        auto p = pictureWith(GSize(200, 100), c.object);
        // The square is centred on the picture's centre (100, 50), the fixed point of the turn, so
        // its centre must end up in the middle of the new picture at any angle.
        p->selection()->selectRectangle(0, ClipRect(90, 40, 110, 60), 0);
        const double a = c.degrees * M_PI / 180;
        ASSERT_TRUE(p->rotateNoUndo(c.crop, 0, a)) << c.degrees;
        const GSize now = p->size();
        EXPECT_EQ(p->selection()->size(), now);
        if (!c.crop) {
            // The bounding size of the turned picture.
            EXPECT_NEAR(now.width, std::fabs(200 * std::cos(a)) + std::fabs(100 * std::sin(a)), 2.0);
            EXPECT_NEAR(now.height, std::fabs(200 * std::sin(a)) + std::fabs(100 * std::cos(a)), 2.0);
        } else {
            EXPECT_LT(now.width, 200);
        }
        // The object's centre turned clockwise about the old centre onto the
        // new background's centre.
        const double ox = c.object.left + c.object.size().width / 2.0 - 100, oy = c.object.top + c.object.size().height / 2.0 - 50;
        // With y pointing down, this matrix turns clockwise for positive angles. At 10 degrees the
        // object centred on (35, 20) is offset by (-65, -30) from the old centre, which turns into
        // about (-58.8, -40.8) from the new one.
        const P2D want(now.width / 2.0 + std::cos(a) * ox - std::sin(a) * oy,
                       now.height / 2.0 + std::sin(a) * ox + std::cos(a) * oy);
        const P2D got = alphaCentre(*p->layer(1));
        EXPECT_NEAR(got.x, want.x, 1.5) << c.degrees << " crop " << c.crop;
        EXPECT_NEAR(got.y, want.y, 1.5) << c.degrees << " crop " << c.crop;
        // The selection's centre turned the same way as the background.
        const ClipRect s = p->selection()->bounds();
        EXPECT_NEAR((s.left + s.right) / 2.0, now.width / 2.0, 1.5);
        EXPECT_NEAR((s.top + s.bottom) / 2.0, now.height / 2.0, 1.5);
        EXPECT_EQ(p->layer(1)->deformation().boundingRect(), p->layer(1)->rect());
    }
    // A zero angle must leave size and place exactly as they were, with no slack, and an angle
    // that is not a number is refused.
    auto p = pictureWith(GSize(30, 20), ClipRect(1, 2, 5, 6));
    ASSERT_TRUE(p->rotateNoUndo(false, 0, 0.0));
    EXPECT_EQ(p->size(), GSize(30, 20));
    EXPECT_EQ(objectRect(*p), ClipRect(1, 2, 5, 6));
    EXPECT_FALSE(p->rotateNoUndo(false, 0, NAN));
}
