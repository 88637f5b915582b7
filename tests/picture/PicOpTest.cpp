// Every picture operation through the caller's protocol: a computed reverse
// is done, undone and done again; a backed-up one is backed up (A) and done,
// backed up again (B) and restored from A, then restored from B. The states
// compared are the picture record and what it omits: each layer's effect
// settings, effect parameters, effect image, paint mask and unaltered copy.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "BrushStroke.h"
#include "EffectDoubles.h"
#include "GFileStream.h"
#include "GParamSet.h"
#include "PicOpLayer.h"
#include "PicOpPicture.h"
#include "PicOpSelection.h"
#include "Picture.h"
#include "PixMapARGB32.h"
#include "Selection.h"
#include "TestStreams.h"

namespace {

using GH::PicOp;
using GH::Picture;

// Appends the low 32 bits, low byte first: 300 gives 2C 01 00 00 and -1 gives four FF bytes. Going
// through uint64_t keeps the shift of a negative value well defined.
void put32(std::vector<uint8_t>& out, int64_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(uint64_t(v) >> (8 * i)));
}

// A missing map is written as width -1, which no present map can have, so losing or gaining a map
// changes the state even where there are no pixels to compare.
void putMap(std::vector<uint8_t>& out, const PixMapARGB32* map)
{
    put32(out, map ? map->width() : -1);
    if (map)
        out.insert(out.end(), map->pixels(), map->pixels() + int64_t(map->width()) * map->height() * 4);
}

// One byte per pixel, with -1 for a missing mask as in putMap. The left and right bounds go in as
// well, so a restore that puts the pixels back but leaves those bounds stale is noticed.
void putMask(std::vector<uint8_t>& out, const Selection* mask)
{
    put32(out, mask ? mask->width() : -1);
    if (mask) {
        out.insert(out.end(), mask->pixels(), mask->pixels() + int64_t(mask->width()) * mask->height());
        put32(out, mask->bounds().left);
        put32(out, mask->bounds().right);
    }
}

// Flattens a picture into bytes so that two moments can be compared with a single ==. The record
// comes first, then for each layer the items the record leaves out, in a fixed order. A new layer
// property that operations can change and the record omits must be added here, or the undo tests
// will not see it.
std::vector<uint8_t> state(const Picture& p)
{
    ByteSink sink;
    EXPECT_TRUE(p.write(sink));
    std::vector<uint8_t> out = sink.bytes;
    for (int i = 0; i < p.layerCount(); ++i) {
        const GH::Layer& l = *p.layer(i);
        put32(out, l.effectMixOp());
        put32(out, l.effectTransparency());
        put32(out, l.paintMode());
        // -1 stands for a layer without an effect, which keeps it apart from an effect whose
        // amount is 0.
        int amount = -1;
        if (l.effect()) {
            GParamSet params;
            l.getEffectParams(params);
            params.getInt("Amount", amount);
        }
        put32(out, amount);
        putMap(out, l.effectImage());
        putMap(out, l.image(true));
        putMask(out, l.paintMask());
    }
    return out;
}

// The quarter and half turns leave the quads a rounding error off: the
// same pictures with corners within 1e-6.
void expectSamePicture(const Picture& a, const Picture& b, const char* what)
{
    // The sizes and layer counts are asserted, not just expected, because the memcmp and the layer
    // loop below would run past the smaller picture. A failed ASSERT returns from this helper
    // only; the calling test goes on.
    ASSERT_EQ(a.size(), b.size()) << what;
    ASSERT_EQ(a.layerCount(), b.layerCount()) << what;
    EXPECT_EQ(std::memcmp(a.selection()->pixels(), b.selection()->pixels(), size_t(a.width()) * a.height()), 0)
        << what;
    EXPECT_EQ(a.selection()->bounds(), b.selection()->bounds()) << what;
    for (int i = 0; i < a.layerCount(); ++i) {
        const GH::Layer& x = *a.layer(i);
        const GH::Layer& y = *b.layer(i);
        // Equal rectangles mean equal image sizes, which the comparison of the pixels needs.
        ASSERT_EQ(x.rect(), y.rect()) << what << " layer " << i;
        EXPECT_EQ(std::memcmp(x.image()->pixels(), y.image()->pixels(), size_t(x.width()) * x.height() * 4), 0)
            << what << " layer " << i;
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(x.deformation().corner(c).x, y.deformation().corner(c).x, 1e-6) << what << " layer " << i;
            EXPECT_NEAR(x.deformation().corner(c).y, y.deformation().corner(c).y, 1e-6) << what << " layer " << i;
        }
    }
}

// A copy through the record, which keeps every layer's quad as it is.
std::unique_ptr<Picture> reread(const Picture& p)
{
    ByteSink sink;
    EXPECT_TRUE(p.write(sink));
    // The 1 x 1 size is only a start: read replaces it with the size in the record.
    std::unique_ptr<Picture> copy(new Picture(GSize(1, 1)));
    GMemStream in(sink.bytes.data(), int(sink.bytes.size()), GStream::AccessRead);
    EXPECT_TRUE(copy->read(in));
    return copy;
}

constexpr int W = 40, H = 30;

// A noisy 40 x 30 background with a selection, a plain object at (5, 6)
// of 10 x 8 and a deformed one whose quad's bounds start at its place.
std::unique_ptr<Picture> fixture()
{
    // Builds the same picture on each call, from a fixed seed, so a test can change its copy
    // freely and a failure can be repeated. The tests count on the layer numbers: 0 is the
    // background, 1 the plain object, 2 the deformed one.
    std::unique_ptr<Picture> p(new Picture(GSize(W, H)));
    uint32_t seed = 25;
    // The seed is captured by reference, so the sequence runs on from the background into both
    // objects and their pixels differ.
    auto next = [&seed]() { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < W * H; ++i)
        p->background()->image()->argb()[i] = next() | 0xFF000000u;
    auto* plain = new GH::Object(GPoint(5, 6), GSize(10, 8), p.get());
    for (int i = 0; i < 80; ++i)
        plain->image()->argb()[i] = next();
    p->insertLayer(plain, 1);
    auto* bent = new GH::Object(GPoint(20, 12), GSize(9, 7), p.get());
    // The background is opaque, the plain object has random alphas, and this one gets alphas of at
    // least 128.
    for (int i = 0; i < 63; ++i)
        bent->image()->argb()[i] = next() | 0x80000000u;
    p->insertLayer(bent, 2);
    Deformation d = bent->deformation();
    // The quad spans x 20 to 31 and y 12 to 22, so the layer becomes 11 x 10 instead of 9 x 7. The
    // backup sizes 11 * 10 * 4 in the case table come from here.
    d.setCorners(0, P2D(20, 12), P2D(31, 13), P2D(29, 22), P2D(21, 20));
    EXPECT_TRUE(p->setLayerDeformationNoUndo(2, d, 1));
    p->selection()->selectRectangle(0, ClipRect(8, 4, 30, 20), 0);
    // A partly selected pixel, so that undo has to bring back more than 0 and 255. It is written
    // straight into the pixels, hence the recomputed bounds; (10, 10) lies inside the rectangle
    // selected above.
    p->selection()->pixels()[10 * W + 10] = 77;
    p->selection()->recomputeBounds();
    return p;
}

// Holds what the operations only point to: brush, gradient panel, warp form and polygon. An Env
// must therefore be declared before the operations that use it, so that it is destroyed after
// them.
struct Env {
    doubles::InstalledServices services;
    doubles::BrushDouble brush{3};
    doubles::GradientPanelDouble panel;
    std::unique_ptr<doubles::WarpFormDouble> warp;
    GPolygon polygon;
    GParamSet before, after;
};

// Attaches an effect and renders it over the layer's whole effect rectangle, so that the state
// before the operation already contains an effect image. The layer does not own the effect; a
// DetachAll in the test has to take it off again.
void attachInverting(Picture& p, int index, int amount)
{
    ASSERT_TRUE(p.layer(index)->attachEffect(new doubles::EffectDouble(1, amount), 0));
    p.layer(index)->applyEffect(p.layer(index)->effectRect());
}

struct Case {
    using Make = std::function<std::unique_ptr<PicOp>(Picture&, Env&)>;
    using Prepare = std::function<void(Picture&, Env&)>;
    // The defaults describe the common row: doOp succeeds, the backup size is not checked, states
    // are compared byte for byte and nothing needs preparing.
    Case(const char* n, Make m, bool s = true, int64_t b = -1, bool a = false, Prepare p = Prepare())
        : name(n), make(std::move(m)), succeeds(s), backupBytes(b), approx(a), prepare(std::move(p))
    {
    }
    const char* name;
    Make make;
    // What doOp has to answer. With false the picture must also stay as it was and have no dirty
    // rectangle.
    bool succeeds;
    // The bytes of the first backup; -1 unchecked.
    int64_t backupBytes;
    // Compared as pictures with the quads' corners within 1e-6.
    bool approx;
    // Runs before the reference state is taken, so whatever it attaches belongs to the state that
    // undo must bring back.
    Prepare prepare;
};

// T is named by the caller and the arguments are deduced. The base pointer as result lets all rows
// of the table share one Make type.
template <class T, class... A>
std::unique_ptr<PicOp> op(A&&... args)
{
    return std::unique_ptr<PicOp>(new T(std::forward<A>(args)...));
}

// The snapshot's own layout: size, bounds, selection rows, and per layer
// size, rows, position, quad, base flag and base record (a pixel-map record,
// 14 bytes of header).
int64_t snapshotBytes(const Picture& p)
{
    // For the 40 x 30 fixture this starts at 8 + 16 + 1200 = 1224. Each layer then adds 242 bytes
    // besides its pixels: the 10 x 8 object takes 320 + 242 = 562.
    int64_t n = 8 + 16 + int64_t(p.width()) * p.height();
    for (int i = 0; i < p.layerCount(); ++i) {
        const GH::Layer& l = *p.layer(i);
        n += 8 + int64_t(l.width()) * l.height() * 4 + 8 + 225 + 1;
        // The flag byte is counted above for each layer; the base record follows only where the
        // layer has a base.
        if (l.deformationBase())
            n += 14 + int64_t(l.deformationBase()->width()) * l.deformationBase()->height() * 4;
    }
    return n;
}

// The rows hold factories, not operations, because an operation is bound to one picture and each
// case gets a fresh one. A factory runs after prepare and may read its before values from the live
// picture.
std::vector<Case> cases()
{
    // The lambdas capture this by value: they run after cases() has returned, when a reference to
    // it would dangle.
    WandTolerance wand;
    wand.tolerance1 = wand.tolerance2 = wand.tolerance3 = 60;
    std::vector<Case> c = {
        // The whole picture.
        {"scale", [](Picture& p, Env&) { return op<GH::PicOpScalePicture>(&p, GSize(23, 41), 1); }},
        {"resize", [](Picture& p, Env&) { return op<GH::PicOpResizePicture>(&p, GSize(51, 20), 4, GColor(1, 2, 3, 255)); }},
        {"crop", [](Picture& p, Env&) { return op<GH::PicOpCropPicture>(&p, ClipRect(3, 5, 33, 24)); }},
        {"rotate", [](Picture& p, Env&) { return op<GH::PicOpRotatePicture>(&p, 1, 0, 0.3); }},
        {"rotate-uncropped", [](Picture& p, Env&) { return op<GH::PicOpRotatePicture>(&p, 0, 0, -1.1); }},
        {"flood-fill", [wand](Picture& p, Env&) { return op<GH::PicOpFloodFill>(&p, 1, 0, GPoint(12, 8), wand, 0, 0); }},
        {"flood-fill-object", [wand](Picture& p, Env&) { return op<GH::PicOpFloodFill>(&p, 1, 1, GPoint(2, 2), wand, 3, 20); }},
        {"flood-fill-disabled", [wand](Picture& p, Env&) { return op<GH::PicOpFloodFill>(&p, 0, 0, GPoint(12, 8), wand, 0, 0); }, false},
        {"rotate90-cw", [](Picture& p, Env&) { return op<GH::PicOpRotatePicture90>(&p, 0); }, true, -1, true},
        {"rotate90-ccw", [](Picture& p, Env&) { return op<GH::PicOpRotatePicture90>(&p, 1); }, true, -1, true},
        {"rotate180", [](Picture& p, Env&) { return op<GH::PicOpRotatePicture180>(&p); }, true, -1, true},
        {"flip-h", [](Picture& p, Env&) { return op<GH::PicOpFlipPicture>(&p, 1); }},
        {"flip-v", [](Picture& p, Env&) { return op<GH::PicOpFlipPicture>(&p, 0); }},
        // Layers.
        {"layer-order", [](Picture& p, Env&) { return op<GH::PicOpChangeLayerOrder>(&p, 1, 2); }},
        {"layer-order-bad", [](Picture& p, Env&) { return op<GH::PicOpChangeLayerOrder>(&p, 1, 5); }, false},
        {"move", [](Picture& p, Env&) { return op<GH::PicOpMoveObject>(&p, 2, 1, GPoint(20, 12), GPoint(-3, 17)); }},
        {"move-keeping-quad", [](Picture& p, Env&) { return op<GH::PicOpMoveObject>(&p, 1, 0, GPoint(5, 6), GPoint(9, 1)); }},
        {"move-no-object", [](Picture& p, Env&) { return op<GH::PicOpMoveObject>(&p, 0, 1, GPoint(0, 0), GPoint(9, 1)); }, false},
        {"object-deformation",
         [](Picture& p, Env&) {
             // Starts from the layer's current deformation and changes only the corners. The
             // current one is also passed as the before value, so undo has something exact to
             // return to.
             Deformation after = p.layer(2)->deformation();
             after.setCorners(0, P2D(20, 12), P2D(36, 12), P2D(33, 27), P2D(22, 24));
             return op<GH::PicOpObjectDeformation>(&p, 2, 0, p.layer(2)->deformation(), after);
         }},
        {"layer-deformation",
         [](Picture& p, Env&) {
             Deformation after = p.layer(1)->deformation();
             // Moves a single corner of the object that was not deformed so far.
             after.setCorner(2, P2D(18, 16));
             return op<GH::PicOpChangeLayerDeformation>(&p, 1, p.layer(1)->deformation(), after);
         }},
        {"layer-mix", [](Picture& p, Env&) { return op<GH::PicOpChangeLayerMixOp>(&p, 1, 0, 7); }},
        {"layer-transparency", [](Picture& p, Env&) { return op<GH::PicOpChangeLayerMixTransp>(&p, 2, 0, 45); }},
        {"fx-mix", [](Picture& p, Env&) { return op<GH::PicOpChangeFxMixOp>(&p, 1, 0, 3); }, true, -1, false,
         [](Picture& p, Env&) { attachInverting(p, 1, 2); }},
        {"fx-transparency", [](Picture& p, Env&) { return op<GH::PicOpChangeFxMixTransp>(&p, 0, 0, 60); }, true, -1,
         false, [](Picture& p, Env&) { attachInverting(p, 0, 2); }},
        {"fx-params",
         [](Picture& p, Env& e) {
             // Must equal the amount that prepare attaches, 2, because undo sets this value again
             // and the result is compared with the first state.
             e.before.setInt("Amount", 2);
             e.after.setInt("Amount", 9);
             return op<GH::PicOpChangeFxParams>(&p, 1, e.before, e.after);
         },
         true, -1, false, [](Picture& p, Env&) { attachInverting(p, 1, 2); }},
        {"fx-params-unchanged",
         [](Picture& p, Env& e) {
             e.before.setInt("Amount", 9);
             // The effect already has amount 2, so there is nothing to change: doOp answers false
             // although the before value differs.
             e.after.setInt("Amount", 2);
             return op<GH::PicOpChangeFxParams>(&p, 1, e.before, e.after);
         },
         false, -1, false, [](Picture& p, Env&) { attachInverting(p, 1, 2); }},
        {"fx-paint-mode", [](Picture& p, Env&) { return op<GH::PicOpChangeFxPaintMode>(&p, 1, 1); }, true, -1, false,
         [](Picture& p, Env&) { attachInverting(p, 1, 4); }},
        {"vignette-object", [](Picture& p, Env&) { return op<GH::PicOpVignetteObject>(&p, 1, 4); }, true,
         8 + 10 * 8 * 4},
        {"vignette-background", [](Picture& p, Env&) { return op<GH::PicOpVignetteObject>(&p, 0, 4); }, false},
        {"plugin", [](Picture& p, Env&) { return op<GH::PicOpApplyPSPlugin>(&p, 1, ClipRect(2, 1, 9, 7), 1); }, true,
         7 * 6 * 4},
        {"plugin-unknown", [](Picture& p, Env&) { return op<GH::PicOpApplyPSPlugin>(&p, 1, ClipRect(2, 1, 9, 7), 4); },
         false},
        {"fill-layer",
         [](Picture& p, Env&) { return op<GH::PicOpFillLayer>(&p, 0, ClipRect(5, 5, 25, 15), GColor(0, 0, 0, 255)); },
         true, 800},
        {"fill-object", [](Picture& p, Env&) { return op<GH::PicOpFillLayer>(&p, 1, ClipRect(0, 0, 10, 8), GColor(9, 8, 7, 255)); },
         true, 320},
        {"fill-empty", [](Picture& p, Env&) { return op<GH::PicOpFillLayer>(&p, 0, ClipRect(5, 5, 5, 15), GColor(0, 0, 0, 255)); },
         true, 0},
        {"fill-with-effect", [](Picture& p, Env&) { return op<GH::PicOpFillLayer>(&p, 1, ClipRect(0, 0, 4, 4), GColor(0, 0, 0, 255)); },
         false, 64, false, [](Picture& p, Env&) { attachInverting(p, 1, 2); }},
        {"warp",
         [](Picture& p, Env& e) {
             // Made here because it needs the layer of this case's picture, and kept in Env
             // because the operation gets only a raw pointer.
             e.warp.reset(new doubles::WarpFormDouble(p.layer(2)));
             return op<GH::PicOpWarp>(&p, 2, e.warp.get());
         },
         true, 11 * 10 * 4},
        {"auto-contrast", [](Picture& p, Env&) { return op<GH::PicOpAutoContrast>(&p, 0, ClipRect(0, 0, W, H)); }, true,
         W * H * 4},
        {"auto-color", [](Picture& p, Env&) { return op<GH::PicOpAutoColor>(&p, 1, ClipRect(0, 0, 10, 8)); }, true, 320},
        {"merge", [](Picture& p, Env&) { return op<GH::PicOpMergeLayer>(&p, 0, 2); }, true, 11 * 10 * 4},
        {"gradient",
         [](Picture& p, Env& e) {
             // The expected backup is 22 x 16 pixels, which is the box of the fixture's selection.
             // The box between the two gradient points would be only 22 x 14.
             return op<GH::PicOpFillGradient>(&p, 0, kFxPaintId, 0, GPoint(8, 4), GPoint(30, 18), &e.panel, 0, 0);
         },
         true, 22 * 16 * 4},
        {"gradient-object-effect",
         [](Picture& p, Env& e) {
             return op<GH::PicOpFillGradient>(&p, 2, 1, 0, GPoint(20, 12), GPoint(30, 20), &e.panel, 2, 10);
         },
         true},
        {"gradient-session",
         [](Picture& p, Env& e) {
             // In an effect session the backup takes 5 bytes for each of the 10 x 8 pixels: 4 for
             // the paint effect's image and 1 for the paint mask.
             return op<GH::PicOpFillGradient>(&p, 1, kFxPaintId, 1, GPoint(5, 6), GPoint(14, 13), &e.panel, 0, 0);
         },
         true, 10 * 8 * 5, false,
         [](Picture& p, Env& e) {
             ASSERT_TRUE(p.layer(1)->attachEffect(new doubles::EffectDouble(kFxPaintId, 0), 1));
             e.services.session.open = true;
         }},
        {"gradient-session-effect",
         [](Picture& p, Env& e) {
             // With an effect other than the paint effect only the mask is backed up, one byte per
             // pixel: 80 bytes.
             return op<GH::PicOpFillGradient>(&p, 1, 1, 1, GPoint(5, 6), GPoint(14, 13), &e.panel, 0, 0);
         },
         true, 10 * 8, false,
         [](Picture& p, Env& e) {
             ASSERT_TRUE(p.layer(1)->attachEffect(new doubles::EffectDouble(1, 0), 1));
             e.services.session.open = true;
         }},
        // The selection.
        {"select-all", [](Picture& p, Env&) { return op<GH::PicOpAllSelection>(&p); }, true, 16 + W * H},
        {"select-clear", [](Picture& p, Env&) { return op<GH::PicOpClearSelection>(&p); }},
        {"select-invert", [](Picture& p, Env&) { return op<GH::PicOpInvertSelection>(&p); }},
        {"select-vignette", [](Picture& p, Env&) { return op<GH::PicOpVignetteSelection>(&p, 3); }},
        {"select-grow", [](Picture& p, Env&) { return op<GH::PicOpGrowSelection>(&p, 2); }},
        {"select-shrink", [](Picture& p, Env&) { return op<GH::PicOpGrowSelection>(&p, -3); }},
        {"select-load", [](Picture& p, Env&) { return op<GH::PicOpLoadSelection>(&p, GFileName("mask.pam")); }},
        {"select-load-missing", [](Picture& p, Env&) { return op<GH::PicOpLoadSelection>(&p, GFileName("missing")); },
         false},
        {"select-rect", [](Picture& p, Env&) { return op<GH::PicOpSelectionRectangle>(&p, 0, ClipRect(2, 3, 9, 8), 0); },
         true, 16 + W * H},
        {"select-rect-add",
         [](Picture& p, Env&) { return op<GH::PicOpSelectionRectangle>(&p, 1, ClipRect(10, 10, 16, 14), 3); }, true,
         16 + (6 + 10) * (4 + 10)},
        {"select-rect-subtract-edge",
         [](Picture& p, Env&) { return op<GH::PicOpSelectionRectangle>(&p, 2, ClipRect(-4, 2, 12, 9), 1); }, true,
         16 + 15 * 12},
        {"select-ellipse", [](Picture& p, Env&) { return op<GH::PicOpSelectionEllipse>(&p, 1, ClipRect(1, 1, 30, 12), 2); }},
        {"select-polygon",
         [](Picture& p, Env& e) {
             // The polygon lives in Env because the operation receives its address and is used
             // after this lambda has returned.
             e.polygon = GPolygon();
             e.polygon.append(GPoint(1, 1));
             e.polygon.append(GPoint(20, 4));
             e.polygon.append(GPoint(6, 25));
             return op<GH::PicOpSelectionPolygon>(&p, 2, &e.polygon);
         }},
        {"select-wand", [wand](Picture& p, Env&) { return op<GH::PicOpSelectionFloodFill>(&p, 1, GPoint(3, 27), wand); }},
        {"select-from-layer", [](Picture& p, Env&) { return op<GH::PicOpSelectionFromLayer>(&p, 2); }},
        {"select-from-background", [](Picture& p, Env&) { return op<GH::PicOpSelectionFromLayer>(&p, 0); }, false},
    };
    return c;
}

}  // namespace

// Detaches what a case attached: the layers do not own their effects.
struct DetachAll {
    // The picture must outlive this object, so declare the guard after the picture. Destruction in
    // reverse order then detaches the effects while the layers still exist.
    Picture& p;
    // Being a destructor, it also runs when a case leaves early through continue or a failed
    // ASSERT.
    ~DetachAll()
    {
        for (int i = 0; i < p.layerCount(); ++i)
            if (p.layer(i)->effect())
                p.layer(i)->detachEffect(true, false, true);
    }
};

// Runs each row of the table on its own Env and picture. canCalcReverse picks the route:
// operations that compute their reverse go through doOp and undoOp, the others through writeBackup
// and restoreBackup. The same operation object is used for the whole sequence, so whatever it
// remembers from doOp must still fit at the end.
TEST(PicOp, EveryOperationUndoesAndRedoes)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        Env env;
        std::unique_ptr<Picture> p = fixture();
        const DetachAll detach{*p};
        if (c.prepare)
            c.prepare(*p, env);
        const std::vector<uint8_t> r0 = state(*p);
        // Needed only for rows marked approx: state() gives bytes, which cannot be compared with a
        // tolerance, so those rows compare whole pictures.
        std::unique_ptr<Picture> p0 = reread(*p);
        std::unique_ptr<PicOp> o = c.make(*p, env);
        // Building and preparing the picture may have marked areas dirty; after this, the dirty
        // rectangle shows only what doOp marks.
        p->clearDirtyRect();
        if (o->canCalcReverse()) {
            ByteSink none;
            // An operation that computes its reverse has to refuse a backup and leave the stream
            // untouched.
            EXPECT_FALSE(o->writeBackup(none));
            EXPECT_TRUE(none.bytes.empty());
            ASSERT_EQ(o->doOp(), c.succeeds);
            if (!c.succeeds) {
                EXPECT_EQ(state(*p), r0);
                EXPECT_TRUE(p->dirtyRect().isEmpty());
                continue;
            }
            const std::vector<uint8_t> r1 = state(*p);
            std::unique_ptr<Picture> p1 = reread(*p);
            EXPECT_NE(r1, r0) << "the operation changed nothing";
            // Here the dirty rectangle may be larger than the target, while on the backup route
            // below it has to match exactly. Selection operations are left out.
            if (o->targetKind() != GH::kTargetSelection && !o->targetRect().isEmpty()) {
                EXPECT_TRUE(p->dirtyRect().contains(o->targetRect()));
            }
            ASSERT_TRUE(o->undoOp());
            if (c.approx)
                expectSamePicture(*p, *p0, "undone");
            else
                EXPECT_EQ(state(*p), r0) << "undo";
            ASSERT_TRUE(o->doOp());
            if (c.approx)
                expectSamePicture(*p, *p1, "redone");
            else
                EXPECT_EQ(state(*p), r1) << "redo";
            continue;
        }
        ByteSink a;
        // Has to come before doOp, since the backup records the state the picture is in now.
        ASSERT_TRUE(o->writeBackup(a));
        if (c.backupBytes >= 0) {
            EXPECT_EQ(int64_t(a.bytes.size()), c.backupBytes);
        }
        // Compared while the picture still has the layout that was backed up; after doOp a scale
        // or crop would give another size.
        if (o->targetKind() == GH::kTargetPicture) {
            EXPECT_EQ(int64_t(a.bytes.size()), snapshotBytes(*p));
        }
        ASSERT_EQ(o->doOp(), c.succeeds);
        if (!c.succeeds) {
            EXPECT_EQ(state(*p), r0);
            EXPECT_TRUE(p->dirtyRect().isEmpty());
            continue;
        }
        // The counterpart of the refused backup above: without a computed reverse, undoOp must
        // answer false.
        EXPECT_FALSE(o->undoOp());
        const std::vector<uint8_t> r1 = state(*p);
        // A row that expects 0 bytes is the fill of an empty rectangle, which succeeds without
        // changing anything.
        if (c.backupBytes != 0) {
            EXPECT_NE(r1, r0) << "the operation changed nothing";
        }
        if (o->targetKind() == GH::kTargetSelection) {
            // Changing the selection must not mark any picture area as dirty.
            EXPECT_TRUE(p->dirtyRect().isEmpty());
        } else if (!o->targetRect().isEmpty()) {
            EXPECT_EQ(p->dirtyRect(), o->targetRect());
        }
        // The second backup holds the state after the operation and serves as the redo. It must be
        // written before the first one is restored, or the changed state would be lost.
        ByteSink b;
        ASSERT_TRUE(o->writeBackup(b));
        GMemStream ra(a.bytes.data(), int(a.bytes.size()), GStream::AccessRead);
        ASSERT_TRUE(o->restoreBackup(ra));
        EXPECT_EQ(state(*p), r0) << "restored from the first backup";
        GMemStream rb(b.bytes.data(), int(b.bytes.size()), GStream::AccessRead);
        ASSERT_TRUE(o->restoreBackup(rb));
        EXPECT_EQ(state(*p), r1) << "restored from the second backup";
    }
    // Checked after the loop, when the guards and operations of all cases are gone; an effect that
    // nobody released would still be counted here.
    EXPECT_EQ(doubles::EffectDouble::alive(), 0);
}

TEST(PicOp, LayerBackupRectanglesAndSnapshots)
{
    Env env;
    std::unique_ptr<Picture> p = fixture();
    // A rectangle sticking out of the layer's image cannot be backed up.
    GH::PicOpFillLayer out(p.get(), 1, ClipRect(5, 5, 11, 8), GColor(0, 0, 0, 255));
    ByteSink sink;
    EXPECT_FALSE(out.writeBackup(sink));
    // No layer: no backup; a missing layer fills nothing and answers true.
    GH::PicOpFillLayer none(p.get(), 9, ClipRect(0, 0, 1, 1), GColor(0, 0, 0, 255));
    // The fixture has layers 0 to 2, so layer 9 does not exist.
    EXPECT_FALSE(none.writeBackup(sink));
    EXPECT_TRUE(none.doOp());
    // An empty rectangle: nothing written, nothing read, both true.
    GH::PicOpAutoColor empty(p.get(), 1, ClipRect(3, 3, 3, 7));
    ByteSink zero;
    EXPECT_TRUE(empty.writeBackup(zero));
    EXPECT_TRUE(zero.bytes.empty());
    GMemStream nothing(nullptr, 0, GStream::AccessRead);
    EXPECT_TRUE(empty.restoreBackup(nothing));

    // A fill in an effect session backs up the paint mask and the paint
    // effect's image; with the snapshot the first backup is the stroke
    // snapshot, every later one the live state.
    struct FromSnapshot : public GH::PicOpFillGradient {
        using PicOpFillGradient::PicOpFillGradient;
        bool backupFromSnapshot() const override { return true; }
    };
    GH::Layer& l = *p->layer(1);
    ASSERT_TRUE(l.attachEffect(new doubles::EffectDouble(kFxPaintId, 0), 1));
    const DetachAll detach{*p};
    ASSERT_TRUE(l.beginStrokeSnapshot());
    // Changed after the snapshot was taken, so the first mask byte is 0 in the snapshot and 9 in
    // the live layer, and tells which source a backup used.
    l.paintMask()->pixels()[0] = 9;
    FromSnapshot fill(p.get(), 1, kFxPaintId, 1, GPoint(0, 0), GPoint(5, 5), &env.panel, 0, 0);
    ByteSink first, second;
    ASSERT_TRUE(fill.writeBackup(first));
    // No doOp comes between the two backups, so it is the first writeBackup itself that makes the
    // later one use the live state.
    ASSERT_TRUE(fill.writeBackup(second));
    ASSERT_EQ(first.bytes.size(), size_t(10 * 8 * 5));
    // The image comes first in the backup, 10 * 8 * 4 = 320 bytes, so byte 320 is the first one of
    // the mask.
    EXPECT_EQ(first.bytes[10 * 8 * 4], 0) << "the snapshot's mask";
    EXPECT_EQ(second.bytes[10 * 8 * 4], 9) << "the live mask";
}

TEST(PicOp, PaintSelectionKeepsItsRectangleAndNeedsTheSnapshot)
{
    Env env;
    std::unique_ptr<Picture> p = fixture();
    const std::vector<uint8_t> before = state(*p);
    BrushStroke path;
    path.append(BrushStrokePoint(GPoint(3, 3), true));
    path.append(BrushStrokePoint(GPoint(12, 9), false));
    // Without a snapshot of the selection the undo would bring back the
    // painted state: the first backup is refused.
    GH::PicOpPaintSelection unrecorded(p.get(), &path, &env.brush);
    ByteSink refused;
    EXPECT_FALSE(unrecorded.writeBackup(refused));

    // The snapshot has to be taken before the strokes change the live selection; it is the only
    // copy of the unpainted state.
    ASSERT_TRUE(p->takeSelectionSnapshot());
    // What the brush painted into the live selection while the user painted.
    p->selection()->selectRectangle(1, ClipRect(2, 2, 14, 11), 0);
    GH::PicOpPaintSelection op(p.get(), &path, &env.brush);
    // The segment bounds of the double: the points grown by size + 1.
    EXPECT_EQ(op.selectionRect(), ClipRect(0, 0, 17, 14));
    ByteSink a;
    // Written while the live selection is already painted. That restoring it gives the unpainted
    // state below shows that the bytes came from the snapshot.
    ASSERT_TRUE(op.writeBackup(a));
    EXPECT_EQ(a.bytes.size(), size_t(16 + 17 * 14));
    ASSERT_TRUE(op.doOp());
    EXPECT_TRUE(p->dirtyRect().isEmpty());
    const std::vector<uint8_t> painted = state(*p);
    // A brush changed between do and undo moves nothing.
    doubles::BrushDouble bigger(9);
    // The operation points to env.brush, so it now sees the larger brush. A rectangle computed
    // anew from it would no longer match the 17 x 14 bytes stored in the first backup.
    env.brush = bigger;
    EXPECT_EQ(op.selectionRect(), ClipRect(0, 0, 17, 14));
    ByteSink b;
    ASSERT_TRUE(op.writeBackup(b));
    GMemStream ra(a.bytes.data(), int(a.bytes.size()), GStream::AccessRead);
    ASSERT_TRUE(op.restoreBackup(ra));
    EXPECT_EQ(state(*p), before) << "undo brings back the selection before the strokes";
    GMemStream rb(b.bytes.data(), int(b.bytes.size()), GStream::AccessRead);
    ASSERT_TRUE(op.restoreBackup(rb));
    EXPECT_EQ(state(*p), painted);
}

TEST(PicOp, FailedGradientReleasesItsEffectOnce)
{
    Env env;
    std::unique_ptr<Picture> p = fixture();
    const std::vector<uint8_t> before = state(*p);
    // With no current gradient the fill cannot finish. The layer must end up without an effect and
    // no effect object may stay alive.
    env.services.gradients.hasCurrent = false;
    GH::PicOpFillGradient fill(p.get(), 2, kFxPaintId, 0, GPoint(20, 12), GPoint(28, 20), &env.panel, 3, 10);
    EXPECT_FALSE(fill.doOp());
    EXPECT_EQ(state(*p), before);
    EXPECT_EQ(p->layer(2)->effect(), nullptr);
    EXPECT_EQ(doubles::EffectDouble::alive(), 0);
    // An effect the service cannot make: false, nothing changed.
    GH::PicOpFillGradient unknown(p.get(), 2, 77, 0, GPoint(20, 12), GPoint(28, 20), &env.panel, 3, 10);
    EXPECT_FALSE(unknown.doOp());
    EXPECT_EQ(state(*p), before);
}

TEST(PicOp, DrawLineAndTheImmediateOperations)
{
    Env env;
    std::unique_ptr<Picture> p = fixture();
    // A segment: no backup, painted through the brush, its rectangle in
    // layer coordinates and marked dirty in picture coordinates.
    GH::PicOpDrawLine line(p.get(), 1, GPoint(7, 8), GPoint(9, 8), &env.brush, 0);
    ByteSink none;
    EXPECT_FALSE(line.writeBackup(none));
    // The object lies at (5, 6), so the segment runs from (2, 2) to (4, 2) in the layer. Grown by
    // 4 it covers -2 to 9 and -2 to 7; it is not clipped to the layer's image.
    EXPECT_EQ(line.layerRect(), ClipRect(-2, -2, 9, 7));
    p->clearDirtyRect();
    ASSERT_TRUE(line.doOp());
    EXPECT_EQ(env.brush.calls, 1);
    EXPECT_EQ(env.brush.layer, p->layer(1));
    // The layer rectangle moved by the object's position (5, 6).
    EXPECT_EQ(p->dirtyRect(), ClipRect(3, 4, 14, 13));
    // Unlike PicOpFillLayer, a segment on a missing layer answers false.
    EXPECT_FALSE(GH::PicOpDrawLine(p.get(), 7, GPoint(0, 0), GPoint(1, 1), &env.brush, 0).doOp());

    // paintLine records the path: a new stroke's start and its end.
    ASSERT_TRUE(p->paintLine(GPoint(1, 2), GPoint(3, 4), &env.brush, 2, 0));
    ASSERT_EQ(p->brushStroke().size(), size_t(2));
    EXPECT_EQ(p->brushStroke()[0].point(), GPoint(1, 2));
    EXPECT_EQ(p->brushStroke()[0].startsStroke, 1);
    EXPECT_EQ(p->brushStroke()[1].point(), GPoint(3, 4));
    // Starts where the last segment ended, so it continues the stroke and adds only its end point:
    // three points, not four.
    ASSERT_TRUE(p->paintLine(GPoint(3, 4), GPoint(6, 4), &env.brush, 2, 0));
    EXPECT_EQ(p->brushStroke().size(), size_t(3));
    // In an effect session only the selection kinds paint outside paint mode.
    env.services.session.open = true;
    // Kind 0 is refused while the session is open, though kind 3 with the same points is accepted.
    EXPECT_FALSE(p->paintLine(GPoint(3, 4), GPoint(6, 4), &env.brush, 0, 0));
    EXPECT_TRUE(p->paintLine(GPoint(3, 4), GPoint(6, 4), &env.brush, 3, 0));
    env.services.session.open = false;

    EXPECT_TRUE(p->selectRectangleNoUndo(0, ClipRect(1, 2, 4, 6), 0));
    EXPECT_EQ(p->selection()->bounds(), ClipRect(1, 2, 4, 6));
    EXPECT_TRUE(p->clearSelectionNoUndo());
    EXPECT_TRUE(p->selection()->isEmpty());

    // A move from the current place, with or without the quad.
    const ClipRect quad = p->layer(1)->deformation().boundingRect();
    // The second argument tells whether the quad moves along: with false the position changes and
    // the quad stays where it was.
    ASSERT_TRUE(p->moveLayerNoUndo(1, false, GPoint(9, 9)));
    EXPECT_EQ(p->layer(1)->position(), GPoint(9, 9));
    EXPECT_EQ(p->layer(1)->deformation().boundingRect(), quad);
    ASSERT_TRUE(p->moveLayerNoUndo(1, true, GPoint(10, 12)));
    // The quad shifts by the step from the current position, (10, 12) - (9, 9) = (1, 3), and not
    // by the distance from where the object first lay.
    EXPECT_EQ(p->layer(1)->deformation().boundingRect(), quad + GPoint(1, 3));
    // The background cannot be moved, and there is no layer 5.
    EXPECT_FALSE(p->moveLayerNoUndo(0, true, GPoint(1, 1)));
    EXPECT_FALSE(p->moveLayerNoUndo(5, true, GPoint(1, 1)));

    // The deform tool's quick rendering.
    Deformation after = p->layer(2)->deformation();
    after.setCorner(1, P2D(40, 10));
    ASSERT_TRUE(p->deformLayerNoUndo(2, p->layer(2)->deformation(), after));
    EXPECT_EQ(p->layer(2)->deformation(), after);
    // The layer takes the size of the new quad's bounding box, not that of its earlier image.
    EXPECT_EQ(p->layer(2)->size(), after.boundingRect().size());
    EXPECT_FALSE(p->deformLayerNoUndo(0, after, after));
}

TEST(PicOp, WhatEachOperationAnswers)
{
    Env env;
    std::unique_ptr<Picture> p = fixture();
    WandTolerance wand;
    // One row of expected answers. The operations are only asked, not carried out, so they can all
    // share one picture.
    struct Expect {
        std::unique_ptr<PicOp> op;
        bool calc;
        // In the rows below 0 is the whole picture, 1 a layer and 2 the selection.
        GH::OperationTarget kind;
        bool size;
        // -1 for operations that are not bound to one layer.
        int index;
        // The session fill with the paint effect gives 4 + 8 = 12, effect image and paint mask; a
        // plain gradient gives 1 + 2 = 3, image and alpha.
        uint8_t backs;  // image, alpha, effect image, paint mask from the low bit
    };
    Expect cases[] = {
        {op<GH::PicOpFloodFill>(p.get(), 1, 0, GPoint(1, 1), wand, 0, 0), false, 0, false, -1, 0},
        {op<GH::PicOpScalePicture>(p.get(), GSize(5, 5), 0), false, 0, true, -1, 0},
        {op<GH::PicOpRotatePicture90>(p.get(), 0), true, 0, true, -1, 0},
        {op<GH::PicOpRotatePicture180>(p.get()), true, 0, false, -1, 0},
        {op<GH::PicOpChangeLayerOrder>(p.get(), 1, 2), true, 0, false, -1, 0},
        {op<GH::PicOpMoveObject>(p.get(), 2, 0, GPoint(0, 0), GPoint(1, 1)), true, 1, false, 2, 0},
        {op<GH::PicOpChangeLayerMixOp>(p.get(), 1, 0, 1), true, 1, false, 1, 0},
        {op<GH::PicOpVignetteObject>(p.get(), 1, 4), false, 1, true, 1, 1},
        {op<GH::PicOpFillLayer>(p.get(), 0, ClipRect(0, 0, 1, 1), GColor()), false, 1, false, 0, 1},
        {op<GH::PicOpFillGradient>(p.get(), 1, kFxPaintId, 0, GPoint(), GPoint(), &env.panel, 0, 0), false, 1, false,
         1, 3},
        {op<GH::PicOpFillGradient>(p.get(), 1, kFxPaintId, 1, GPoint(), GPoint(), &env.panel, 0, 0), false, 1, false,
         1, 12},
        {op<GH::PicOpFillGradient>(p.get(), 1, 1, 1, GPoint(), GPoint(), &env.panel, 0, 0), false, 1, false, 1, 8},
        {op<GH::PicOpDrawLine>(p.get(), 2, GPoint(), GPoint(), &env.brush, 0), false, 1, false, 2, 0},
        {op<GH::PicOpInvertSelection>(p.get()), false, 2, false, -1, 0},
    };
    for (const Expect& e : cases) {
        EXPECT_EQ(e.op->canCalcReverse(), e.calc);
        EXPECT_EQ(e.op->targetKind(), e.kind);
        EXPECT_EQ(e.op->changesSize(), e.size);
        EXPECT_EQ(e.op->layerIndex(), e.index);
        // Packs the four answers into the bit order of Expect::backs, so one comparison checks
        // them together.
        const uint8_t backs = uint8_t(e.op->backsUpImage() | e.op->backsUpAlpha() << 1 |
                                      e.op->backsUpEffectImage() << 2 | e.op->backsUpPaintMask() << 3);
        EXPECT_EQ(backs, e.backs);
    }
    // Targets: a layer's rectangle in picture coordinates; a move covers
    // both places; the order change the object's rectangle; the selection
    // rectangle of an add inside the background.
    EXPECT_EQ(GH::PicOpAutoColor(p.get(), 1, ClipRect(1, 1, 3, 3)).targetRect(), ClipRect(6, 7, 8, 9));
    // The 10 x 8 object covers (5, 6, 15, 14) before and (0, 20, 10, 28) after; the box around
    // both is (0, 6, 15, 28).
    EXPECT_EQ(GH::PicOpMoveObject(p.get(), 1, 0, GPoint(5, 6), GPoint(0, 20)).targetRect(), ClipRect(0, 6, 15, 28));
    EXPECT_EQ(GH::PicOpChangeLayerOrder(p.get(), 2, 1).targetRect(), p->layer(2)->rect());
    // The background cannot change its place in the order, so there is no area to repaint.
    EXPECT_TRUE(GH::PicOpChangeLayerOrder(p.get(), 0, 1).targetRect().isEmpty());
    // The last argument, 1, makes the rectangle grow by 3 on each side: (32, -2, 41, 7), clipped
    // to 40 x 30. With 3 it grows by 5, which gives the 16 x 14 bytes of the select-rect-add row.
    EXPECT_EQ(GH::PicOpSelectionRectangle(p.get(), 1, ClipRect(35, 1, 38, 4), 1).selectionRect(),
              ClipRect(32, 0, 40, 7));
    // Mode 0 replaces the selection, so pixels far from the new rectangle can change too and the
    // whole area has to be backed up.
    EXPECT_EQ(GH::PicOpSelectionRectangle(p.get(), 0, ClipRect(35, 1, 38, 4), 1).selectionRect(), ClipRect(0, 0, W, H));
}
