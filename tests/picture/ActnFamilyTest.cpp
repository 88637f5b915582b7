// The command actions: each one executed, undone and redone through the
// picture's history in one table (exact records; the quarter and half turns
// the same picture with their quads within 1e-6), with its display name;
// then the layer-list actions' ownership and backup file, the compounds'
// special builds and the edge cases around them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../support/ScratchDir.h"
#include "ActnFamily.h"
#include "ActnLayerList.h"
#include "ActnTestSupport.h"
#include "Deformation.h"
#include "EffectDoubles.h"
#include "GFileStream.h"
#include "GParamSet.h"
#include "Layer.h"
#include "Picture.h"
#include "PictureInterfaces.h"
#include "PixMapARGB32.h"
#include "Selection.h"
#include "Session.h"
#include "TestStreams.h"
#include "TextLayer.h"

namespace {

using namespace GH;
using namespace actntest;

// Runs picture actions on a small fixture picture and compares byte records taken before and after
// each step. The table in cases() supplies functions that prepare the picture and make one action;
// the first test takes each row through execute, undo, redo and a second undo. The later tests go
// two ways: they hand a heap action to executeAction, which takes it over, or they build an action
// on the stack and call prepare, toggle or run themselves. Objects an action points to live in an
// Env declared before the picture, so they outlast the history. The stream counters and the backup
// stream source are shared by the whole program, so the tests that use them reset or restore them.
class ActnFamilyTest : public ActnTestBase {};

// One row of the table. It is an aggregate whose later fields have defaults, so a row may stop
// after make; a row that needs turn or changes has to spell out setup and prime first, as nullptr
// if it has none.
struct Case {
    // Only for the failure trace, where it tells apart rows that share a display name, such as the
    // four "Bild drehen" ones.
    const char* label;
    const char* name;  // the display name expected
    int active;        // the active layer at the start
    // Returns a new action that the test passes to executeAction. It is called after setup and
    // prime, so it may read layers that setup inserted.
    std::function<PictureAction*(Picture*, Env&)> make;
    // Before the input record is taken.
    std::function<void(Picture&, Env&)> setup = nullptr;
    // After the input record: the change a recording action records.
    std::function<void(Picture&, Env&)> prime = nullptr;
    // Set for the two quarter turns and the half turn only; the free rotation and the flip must
    // come back byte for byte.
    bool turn = false;          // the quads within 1e-6
    // False for ChangeFxParams and ObjDefMoveRefPoint, where the test does not demand a different
    // record. Their undo and redo records are still compared.
    bool changes = true;        // the done record differs from the input
};

// The layer is fixed at 1, the one that the row's setup gives an effect.
PictureAction* changeAmount(Picture* p, int before, int after)
{
    // Both sets die when this function returns, before the action is executed, so the action must
    // not depend on their addresses.
    GParamSet from, to;
    from.setInt("Amount", before);
    to.setInt("Amount", after);
    return new ActnChangeFxParams(p, 1, from, to);
}

// Built once, on the first call, and handed out by reference. The rows hold no picture or action
// themselves, only functions that make them, so nothing carries over from one row to the next.
const std::vector<Case>& cases()
{
    static const std::vector<Case> table = {
        {"AllSelection", "Alles auswählen", 0, [](Picture* p, Env&) { return new ActnAllSelection(p); }},
        {"ClearSelection", "Auswahl entfernen", 0, [](Picture* p, Env&) { return new ActnClearSelection(p); }},
        {"InvertSelection", "Auswahl umkehren", 0, [](Picture* p, Env&) { return new ActnInvertSelection(p); }},
        {"VignetteSelection", "Vignette um Maske", 0,
         [](Picture* p, Env&) { return new ActnVignetteSelection(p, 3); }},
        {"GrowSelection", "Auswahl vergrößern", 0, [](Picture* p, Env&) { return new ActnGrowSelection(p, 2); }},
        {"ShrinkSelection", "Auswahl verkleinern", 0,
         [](Picture* p, Env&) { return new ActnGrowSelection(p, -2); }},
        {"LoadSelection", "Maske laden", 0, [](Picture* p, Env&) { return new ActnLoadSelection(p, "mask.pgm"); }},
        {"SelectionRectangle", "Rechteckmaske", 0,
         [](Picture* p, Env&) { return new ActnSelectionRectangle(p, 1, ClipRect(1, 1, 12, 9), 2); }},
        {"SelectionEllipse", "Runde Maske", 0,
         [](Picture* p, Env&) { return new ActnSelectionEllipse(p, 2, ClipRect(2, 2, 30, 14), 1); }},
        {"SelectionPolygon", "Lassomaske", 0,
         [](Picture* p, Env& e) {
             // The action gets a pointer to the polygon, so the polygon lives in the Env and not
             // in this lambda, whose locals are gone before the action is executed.
             e.polygon = GPolygon();
             e.polygon.append(GPoint(2, 2));
             e.polygon.append(GPoint(25, 4));
             e.polygon.append(GPoint(10, 26));
             return new ActnSelectionPolygon(p, 0, &e.polygon);
         }},
        {"SelectionFloodFill", "Zauberstab", 0,
         [](Picture* p, Env&) {
             // A local is enough here because the tolerance is passed by its name and not by
             // address, unlike the polygon above.
             WandTolerance t;
             t.tolerance1 = t.tolerance2 = t.tolerance3 = 120;
             return new ActnSelectionFloodFill(p, 1, GPoint(33, 25), t);
         }},
        {"ScalePicture", "Bild skalieren", 0,
         [](Picture* p, Env&) { return new ActnScalePicture(p, GSize(50, 21), 1); }},
        {"ResizePicture", "Seitengröße", 0,
         [](Picture* p, Env&) { return new ActnResizePicture(p, GSize(45, 33), 4, GColor(10, 20, 30, 255)); }},
        {"CropPicture", "Bild beschneiden", 0,
         [](Picture* p, Env&) { return new ActnCropPicture(p, ClipRect(2, 3, 30, 25)); }},
        {"RotatePicture", "Bild drehen", 0, [](Picture* p, Env&) { return new ActnRotatePicture(p, 0, 1, 0.3); }},
        {"RotatePicture90", "Bild drehen", 0, [](Picture* p, Env&) { return new ActnRotatePicture90(p, 0); }, nullptr,
         nullptr, true},
        {"RotatePicture90Left", "Bild drehen", 0, [](Picture* p, Env&) { return new ActnRotatePicture90(p, 1); },
         nullptr, nullptr, true},
        {"RotatePicture180", "Bild drehen", 0, [](Picture* p, Env&) { return new ActnRotatePicture180(p); }, nullptr,
         nullptr, true},
        {"FlipPicture", "Bild spiegeln", 0, [](Picture* p, Env&) { return new ActnFlipPicture(p, 1); }},
        {"MergeAllLayers", "Alle Objekte einbinden", 3, [](Picture* p, Env&) { return new ActnMergeAllLayers(p); }},
        {"CutObject", "Ausschneiden", 2, [](Picture* p, Env&) { return new ActnCut(p); }},
        {"CutBackground", "Ausschneiden", 0, [](Picture* p, Env&) { return new ActnCut(p); }},
        {"CreateObjectFromSelection", "Objekt verschieben", 0,
         [](Picture* p, Env&) { return new ActnCreateObjectFromSelection(p, 0); }},
        {"FloodFill", "Füllwerkzeug", 0,
         [](Picture* p, Env& e) {
             // The colour comes from the installed services and is not an argument of the action,
             // so it has to be set before the action is made.
             e.services.paintColor.colour = GColor(0, 255, 0, 255);
             WandTolerance t;
             t.tolerance1 = t.tolerance2 = t.tolerance3 = 60;
             return new ActnFloodFill(p, 1, 1, GPoint(3, 2), t, mixop::Normal, 20);
         }},
        {"MoveObject", "Objekt verschieben", 0,
         [](Picture* p, Env&) {
             // Layer 1 covers (5,6) to (15,14), and the new quad is the box (8,9) to (18,17): the
             // same 10 by 8 size, moved by 3 in both directions.
             const Layer* l = p->layer(1);
             return new ActnMoveObject(p, 1, l->deformation(), quadOf(l, 8, 9, 18, 9, 18, 17, 8, 17));
         }},
        {"ObjectDeformation", "Verzerren", 0,
         [](Picture* p, Env&) {
             // The display name is an argument of this action, so the text here and the name
             // expected by the row have to agree. The quad has no parallel sides, so this is more
             // than a move or a scaling.
             const Layer* l = p->layer(2);
             return new ActnObjectDeformation(p, 2, "Verzerren", l->deformation(),
                                              quadOf(l, 19, 11, 33, 12, 30, 24, 22, 21));
         }},
        {"ChangeLayerOrder", "Objektanordnung", 0, [](Picture* p, Env&) { return new ActnChangeLayerOrder(p, 1, 3); }},
        {"MergeLayer", "Objekt einbinden", 3, [](Picture* p, Env&) { return new ActnMergeLayer(p, 3, 0); }},
        {"CreateObjectFromBackground", "Objekt aus Bild", 0,
         [](Picture* p, Env&) { return new ActnCreateObjectFromBackground(p); }},
        {"CreateObjectFromObject", "Objekt duplizieren", 2,
         [](Picture* p, Env&) { return new ActnCreateObjectFromObject(p, 2); }},
        {"SelectionFromLayer", "Maske aus Objekt erzeugen", 0,
         [](Picture* p, Env&) { return new ActnSelectionFromLayer(p, 2); }},
        {"VignetteObject", "Vignette um Objekt", 0, [](Picture* p, Env&) { return new ActnVignetteObject(p, 1, 4); }},
        {"VignetteObjectCentered", "Vignette um Objekt", 0,
         [](Picture* p, Env&) { return new ActnVignetteObjectCentered(p, 3, 10); }},
        {"ApplyPSPlugin", "Invert (Plugin Filter)", 0,
         [](Picture* p, Env&) { return new ActnApplyPSPlugin(p, 1, ClipRect(1, 1, 6, 5), 1); }},
        {"Warp", "Flüssige Farbe", 0,
         [](Picture* p, Env& e) {
             // The form double is built on layer 1, the layer the action is given, and is owned by
             // the Env so that the raw pointer stays valid while the action sits in the history.
             e.warp.reset(new doubles::WarpFormDouble(p->layer(1)));
             return new ActnWarp(p, 1, e.warp.get());
         }},
        {"AutoContrast", "Auto-Belichtung", 0,
         [](Picture* p, Env&) { return new ActnAutoContrast(p, 0, ClipRect(0, 0, W, H)); }},
        {"AutoColor", "Auto-Farbe", 0, [](Picture* p, Env&) { return new ActnAutoColor(p, 1, ClipRect(0, 0, 10, 8)); }},
        {"SelectionPaint", "Maske mit Pinsel", 0,
         [](Picture* p, Env& e) {
             // The stroke only describes the painting; the mask pixels themselves are written by
             // this row's prime function before the action is made.
             BrushStroke path;
             path.append(BrushStrokePoint(GPoint(4, 22), true));
             path.append(BrushStrokePoint(GPoint(12, 25), false));
             return new ActnSelectionPaint(p, 0, path, &e.brush, 1);
         },
         nullptr,
         [](Picture& p, Env&) {
             // The snapshot has to come before the pixels are touched: it keeps the mask as it was
             // in the input record, which the undo must give back. The assertion macro needs a
             // function returning void, which prime is.
             ASSERT_TRUE(p.takeSelectionSnapshot());
             Selection& s = *p.selection();
             // Writes 200 into columns 3 to 13 of rows 21 to 26, a box that contains both stroke
             // points, (4,22) and (12,25).
             for (int y = 21; y < 27; ++y)
                 for (int x = 3; x < 14; ++x)
                     s.pixels()[y * W + x] = 200;
             // The loop writes straight into the mask buffer, so the bounds have to be worked out
             // again from the pixels afterwards.
             s.recomputeBounds();
         }},
        {"FillGradient", "Mit Farbverlauf füllen", 0,
         [](Picture* p, Env& e) {
             // The panel is passed by address and belongs to the Env for the same reason as the
             // polygon.
             return new ActnFillGradient(p, 1, 1, 0, GPoint(5, 6), GPoint(15, 14), &e.panel, mixop::Normal, 0);
         }},
        {"ChangeLayerMixOp", "Objektverknüpfungsmethode ändern", 0,
         [](Picture* p, Env&) { return new ActnChangeLayerMixOp(p, 1, mixop::Normal, mixop::Subtraction); }},
        {"ChangeLayerMixTransp", "Objekttransparenz ändern", 0,
         [](Picture* p, Env&) { return new ActnChangeLayerMixTransp(p, 3, 0, 40); }},
        {"ChangeFxMixOp", "Effektverknüpfungsmethode ändern", 0,
         [](Picture* p, Env&) { return new ActnChangeFxMixOp(p, 1, mixop::Normal, mixop::Subtraction); },
         [](Picture& p, Env&) { attachInverting(p, 1); }},
        {"ChangeFxMixTransp", "Effekttransparenz ändern", 0,
         [](Picture* p, Env&) { return new ActnChangeFxMixTransp(p, 1, 0, 50); },
         [](Picture& p, Env&) { attachInverting(p, 1); }},
        {"ChangeFxParams", "Effektparameter ändern", 0,
         [](Picture* p, Env&) { return changeAmount(p, 0, 3); },
         [](Picture& p, Env&) { attachInverting(p, 1); }, nullptr, false, false},
        {"ChangeFxPaintMode", "Effektauftragemodus ändern", 0,
         [](Picture* p, Env&) { return new ActnChangeFxPaintMode(p, 1, 1); },
         [](Picture& p, Env&) { attachInverting(p, 1); }},
        {"AddLayer", "Objekt einfügen", 1,
         [](Picture* p, Env&) {
             // Goes in at index 2, above the active layer 1. The last argument is the layer the
             // undo makes active, so it repeats the row's starting layer.
             auto* o = new Object(GPoint(2, 3), GSize(6, 5), p);
             o->fill(GColor(1, 2, 3, 255));
             return new ActnAddLayer(p, o, 2, 1);
         }},
        {"AddShadow", "Schatten unterlegen", 2,
         [](Picture* p, Env&) {
             // The shadow is made from layer 2 before the action exists and is then handed over to
             // it; the same index is passed as the place to insert it.
             Object* shadow = Picture::createShadowLayer(p->layer(2), 4, 135, 30, 0x102030, 2);
             return new ActnAddShadow(p, shadow, 2);
         }},
        {"AddTextLayer", "neues Textobjekt", 2,
         [](Picture* p, Env&) { return new ActnAddTextLayer(p, new TextLayerDouble(GPoint(1, 1), GSize(5, 4), p, "Hi")); }},
        {"RemoveLayer", "Objekt löschen", 2, [](Picture* p, Env&) { return new ActnRemoveLayer(p, 2); }},
        {"RemoveTextLayer", "Objekt löschen", 4, [](Picture* p, Env&) { return new ActnRemoveLayer(p, 4); },
         [](Picture& p, Env&) { p.insertLayer(new TextLayerDouble(GPoint(3, 2), GSize(6, 3), &p, "abc"), 4); }},
        {"ChangeTextLayer", "Textobjekt geändert", 0,
         [](Picture* p, Env&) {
             // Layer 4 is the text layer that this row's setup puts on top of the fixture's layers
             // 0 to 3.
             TextTag* before = makeTags("abc");
             TextTag* after = makeTags("xyz!");
             auto* a = new ActnChangeTextLayer(p, 4, before, after);
             // The tags are freed before the action has even been prepared, so it has to have
             // taken its own copies in the constructor.
             deleteTags(before);
             deleteTags(after);
             return a;
         },
         [](Picture& p, Env&) { p.insertLayer(new TextLayerDouble(GPoint(3, 2), GSize(6, 3), &p, "abc"), 4); }},
        {"ObjDefMoveRefPoint", "Drehzentrum verschieben", 0,
         [](Picture* p, Env& e) {
             // Acts on the overlay in the Env and not on the picture, which is why the row does
             // not ask for a changed record.
             return new ActnObjDefMoveRefPoint(p, &e.overlay, 4, P2D(1.5, 2.5), 8, P2D(7.25, 3.0));
         },
         nullptr, nullptr, false, false},
    };
    return table;
}

TEST_F(ActnFamilyTest, EveryActionExecutesUndoesAndRedoesExactly)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.label);
        // Declared before the picture, so it is destroyed after it: the picture's history may hold
        // actions that point into this Env. A fresh pair for each row keeps the rows independent.
        Env env;
        std::unique_ptr<Picture> p = fixture();
        if (c.setup)
            c.setup(*p, env);
        ASSERT_TRUE(p->setActiveLayer(c.active));
        // Taken after setup and the choice of the active layer but before prime. What prime
        // changes therefore counts as part of the action, and the undo has to take it back too.
        const std::vector<uint8_t> input = record(*p);
        if (c.prime)
            c.prime(*p, env);
        PictureAction* action = c.make(p.get(), env);
        // Read before execution, as executeAction takes the action over. The same name must then
        // turn up as the undo name, and after the undo as the redo name.
        EXPECT_EQ(action->name(), c.name);
        ASSERT_TRUE(p->executeAction(action));
        EXPECT_EQ(p->undoName(), c.name);
        const std::vector<uint8_t> done = record(*p);
        // Without this check an action that did nothing would pass, since its undo and redo
        // records would match trivially.
        if (c.changes) {
            EXPECT_NE(done, input) << "the action changed nothing";
        }
        ASSERT_TRUE(p->undo());
        EXPECT_EQ(p->redoName(), c.name);
        // Turning back recomputes the quads in floating point, so the records may differ in their
        // last bits. The input is rebuilt from its record and compared with a tolerance instead.
        if (c.turn) {
            expectSamePicture(*p, *fromRecord(input), "undone");
        } else {
            EXPECT_EQ(record(*p), input) << "undo does not give back the input";
        }
        ASSERT_TRUE(p->redo());
        if (c.turn) {
            expectSamePicture(*p, *fromRecord(done), "redone");
        } else {
            EXPECT_EQ(record(*p), done) << "redo differs from done";
        }
        // The undo after a redo gives back the input as well.
        ASSERT_TRUE(p->undo());
        // This catches an action that spoils its stored state during the redo, which the first
        // undo cannot show. The turns are only required to succeed here.
        if (!c.turn) {
            EXPECT_EQ(record(*p), input) << "the second undo does not give back the input";
        }
        detachEffects(*p);
    }
    // Checked after the loop, when the pictures and Envs of all rows are gone, so an effect kept
    // alive by any row shows up here.
    EXPECT_EQ(doubles::EffectDouble::alive(), 0);
}

// Only a radius above zero counts as growing; zero takes the shrinking name. Nothing is prepared
// or executed, since the name follows from the constructor argument alone.
TEST_F(ActnFamilyTest, GrowSelectionIsNamedByItsSign)
{
    Picture p(GSize(4, 4));
    EXPECT_EQ(ActnGrowSelection(&p, 0).name(), "Auswahl verkleinern");
    EXPECT_EQ(ActnGrowSelection(&p, 1).name(), "Auswahl vergrößern");
    EXPECT_EQ(ActnGrowSelection(&p, -1).name(), "Auswahl verkleinern");
}

// The filter's name comes from the installed services, which therefore have to exist before the
// actions. Number 1 yields "Invert"; number 7 yields an empty name, and the blank stays in front
// of the parenthesis.
TEST_F(ActnFamilyTest, PluginNameHasABlankBeforeTheParenthesis)
{
    doubles::InstalledServices services;
    Picture p(GSize(4, 4));
    EXPECT_EQ(ActnApplyPSPlugin(&p, 0, ClipRect(0, 0, 2, 2), 1).name(), "Invert (Plugin Filter)");
    EXPECT_EQ(ActnApplyPSPlugin(&p, 0, ClipRect(0, 0, 2, 2), 7).name(), " (Plugin Filter)");
}

TEST_F(ActnFamilyTest, CutOfTheActiveObjectLeavesTheBackgroundAlone)
{
    std::unique_ptr<Picture> p = fixture();
    ASSERT_TRUE(p->setActiveLayer(2));
    // Kept as a pointer so that the test can tell that this very layer slides from index 3 down to
    // 2 when the one below it goes.
    const Layer* above = p->layer(3);
    // A copy of the pixels and not a pointer, because a pointer would show the same buffer before
    // and after and the comparison would prove nothing.
    const std::vector<uint32_t> bg(p->background()->image()->argb(), p->background()->image()->argb() + W * H);
    const std::vector<uint8_t> input = record(*p);
    ASSERT_TRUE(p->executeAction(new ActnCut(p.get())));
    EXPECT_EQ(p->layerCount(), 3);
    EXPECT_EQ(p->layer(2), above);
    EXPECT_EQ(std::vector<uint32_t>(p->background()->image()->argb(), p->background()->image()->argb() + W * H), bg);
    // The background becomes active after the cut, not the layer that moved into index 2; the undo
    // then has to make 2 active again.
    EXPECT_EQ(p->activeLayerIndex(), 0);
    ASSERT_TRUE(p->undo());
    EXPECT_EQ(p->layerCount(), 4);
    EXPECT_EQ(p->activeLayerIndex(), 2);
    EXPECT_EQ(record(*p), input);
}

TEST_F(ActnFamilyTest, CutOfTheBackgroundFillsBlack)
{
    // Through the selection's bounds, the selection as the mask.
    Env env;
    std::unique_ptr<Picture> p = fixture();
    // A reference, so the loop below reads the mask as it is after the cut. The cut must leave the
    // selection in place: a cleared mask would make the blackened pixels count as unselected and
    // fail.
    const Selection& s = *p->selection();
    const std::vector<uint32_t> before(p->background()->image()->argb(), p->background()->image()->argb() + W * H);
    ASSERT_TRUE(p->executeAction(new ActnCut(p.get())));
    const uint32_t* px = p->background()->image()->argb();
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const uint8_t m = s.pixels()[y * W + x];
            const uint32_t old = before[size_t(y * W + x)];
            // With a mask of only 0 and 255, a pixel is either opaque black or untouched, so no
            // blended value has to be worked out.
            ASSERT_TRUE(m == 0 || m == 255);
            EXPECT_EQ(px[y * W + x], m ? 0xFF000000u : old) << x << "," << y;
        }

    // Without a selection the whole background.
    std::unique_ptr<Picture> q = fixture();
    // An empty selection means no restriction for the cut, in contrast to
    // CreateObjectFromSelection, which is refused in that case.
    q->selection()->clear();
    ASSERT_TRUE(q->executeAction(new ActnCut(q.get())));
    for (int i = 0; i < W * H; ++i)
        ASSERT_EQ(q->background()->image()->argb()[i], 0xFF000000u) << i;
}

TEST_F(ActnFamilyTest, MergeAllLayersMatchesTheFlattenAndRemovesFromTheTop)
{
    std::unique_ptr<Picture> p = fixture();
    ASSERT_TRUE(p->setActiveLayer(3));
    // The reference result is flattened from a clone taken before the merge, because the merge
    // changes the original.
    std::unique_ptr<Picture> flat(p->clone());
    ASSERT_TRUE(flat->flatten());
    const std::vector<uint8_t> input = record(*p);
    // The raw pointer stays usable after the execution because the history keeps the action; the
    // test reads its sub-actions through it.
    auto* merge = new ActnMergeAllLayers(p.get());
    ASSERT_TRUE(p->executeAction(merge));
    std::vector<int> removed;
    for (const PictureAction* a : merge->subActions())
        if (const auto* r = dynamic_cast<const ActnRemoveLayer*>(a))
            removed.push_back(r->layerIndex());
    // Going from the top keeps the remaining indices valid. Removing 1 first would shift the old
    // layer 2 to index 1, and the later removals would hit the wrong layers.
    EXPECT_EQ(removed, (std::vector<int>{3, 2, 1}));
    // Three objects with two sub-actions apiece: the removal counted above and one more.
    EXPECT_EQ(merge->subActions().count(), 6);
    ASSERT_EQ(p->layerCount(), 1);
    EXPECT_EQ(0, std::memcmp(p->background()->image()->argb(), flat->background()->image()->argb(), W * H * 4));
    ASSERT_TRUE(p->undo());
    EXPECT_EQ(record(*p), input);

    // A background alone builds nothing and answers true.
    Picture single(GSize(3, 3));
    // On the stack and never executed: prepare alone builds the list of sub-actions.
    ActnMergeAllLayers nothing(&single);
    EXPECT_TRUE(nothing.prepare());
    EXPECT_EQ(nothing.subActions().count(), 0);
}

TEST_F(ActnFamilyTest, CreateObjectFromSelectionIsRefusedForAnEmptySelection)
{
    std::unique_ptr<Picture> p = fixture();
    p->selection()->clear();
    const std::vector<uint8_t> input = record(*p);
    EXPECT_FALSE(p->executeAction(new ActnCreateObjectFromSelection(p.get(), 0)));
    // A refused action must leave no history entry, or the next undo would try to take back
    // something that never happened.
    EXPECT_FALSE(p->canUndo());
    EXPECT_EQ(record(*p), input);
}

TEST_F(ActnFamilyTest, CreateObjectFromSelectionInsertsAboveTheActiveLayer)
{
    std::unique_ptr<Picture> p = fixture();
    ASSERT_TRUE(p->setActiveLayer(1));
    ASSERT_TRUE(p->executeAction(new ActnCreateObjectFromSelection(p.get(), 1)));
    // The fixture's four layers and the new one, which lands at index 2, directly above the active
    // layer 1, and becomes active. Its rectangle is that of the selection, which is empty
    // afterwards.
    EXPECT_EQ(p->layerCount(), 5);
    EXPECT_EQ(p->activeLayerIndex(), 2);
    EXPECT_EQ(p->layer(2)->rect(), ClipRect(8, 4, 30, 20));
    EXPECT_TRUE(p->selection()->isEmpty());
}

TEST_F(ActnFamilyTest, DisabledFloodFillIsNotExecuted)
{
    Env env;
    std::unique_ptr<Picture> p = fixture();
    const std::vector<uint8_t> input = record(*p);
    WandTolerance t;
    // The refusal has to show in three places: the answer is false, the history stays empty and
    // the picture's record is unchanged.
    EXPECT_FALSE(p->executeAction(new ActnFloodFill(p.get(), 0, 1, GPoint(3, 2), t, mixop::Normal, 0)));
    EXPECT_FALSE(p->canUndo());
    EXPECT_EQ(record(*p), input);
}

TEST_F(ActnFamilyTest, VignetteObjectCenteredMovesByTheEdgeWidthFirst)
{
    std::unique_ptr<Picture> p = fixture();
    const Layer* object = p->layer(3);
    // Position and size are copied out first, since the action changes both on the picture.
    const GPoint place = object->position();
    const GSize size = object->size();
    auto* action = new ActnVignetteObjectCentered(p.get(), 3, 10);
    ASSERT_TRUE(p->executeAction(action));
    ASSERT_EQ(action->subActions().count(), 2);
    // The vignette is the second sub-action, so the move has been done by the time it enlarges the
    // object.
    EXPECT_NE(dynamic_cast<const ActnVignetteObject*>(action->subActions()[1]), nullptr);
    // A radius of 10 gives an edge of 7 pixels on each side. Moving by -7 and growing by 14 keeps
    // the centre: x - 7 + (width + 14) / 2 equals x + width / 2.
    EXPECT_EQ(p->layer(3)->position(), GPoint(place.x - 7, place.y - 7));
    EXPECT_EQ(p->layer(3)->size(), GSize(size.width + 14, size.height + 14));
}

TEST_F(ActnFamilyTest, VignetteObjectCenteredWithoutEdgeStaysInPlace)
{
    // A radius of 0 or less adds no soft edge, so nothing moves.
    for (int radius : {0, -8}) {
        std::unique_ptr<Picture> p = fixture();
        const GPoint place = p->layer(3)->position();
        ASSERT_TRUE(p->executeAction(new ActnVignetteObjectCentered(p.get(), 3, radius)));
        EXPECT_EQ(p->layer(3)->position(), place) << radius;
    }
}

TEST_F(ActnFamilyTest, MoveObjectPlacesTheObjectAtItsQuadsBounds)
{
    std::unique_ptr<Picture> p = fixture();
    const Layer* l = p->layer(1);
    // The smallest x, 8, comes from the fourth corner and the smallest y, 9, from the second, so
    // the object is placed at (8,9). The fractional first corner has to survive unrounded in the
    // stored deformation.
    const Deformation after = quadOf(l, 8.5, 9.5, 18, 9, 18, 17, 8, 17);
    ASSERT_TRUE(p->executeAction(new ActnMoveObject(p.get(), 1, l->deformation(), after)));
    EXPECT_EQ(p->layer(1)->position(), GPoint(8, 9));
    EXPECT_TRUE(p->layer(1)->deformation() == after);
}

TEST_F(ActnFamilyTest, AddShadowGoesInBelowTheLayer)
{
    std::unique_ptr<Picture> p = fixture();
    ASSERT_TRUE(p->setActiveLayer(2));
    Layer* shadowed = p->layer(2);
    Object* shadow = Picture::createShadowLayer(shadowed, 3, 90, 20, 0, 2);
    ASSERT_TRUE(p->executeAction(new ActnAddShadow(p.get(), shadow, 2)));
    // The shadow takes over index 2 and pushes its layer up to 3. The active index stays 2, which
    // now means the shadow; after the undo the same number means the original layer again.
    EXPECT_EQ(p->layer(2), shadow);
    EXPECT_EQ(p->layer(3), shadowed);
    EXPECT_EQ(p->activeLayerIndex(), 2);
    ASSERT_TRUE(p->undo());
    EXPECT_EQ(p->layer(2), shadowed);
    EXPECT_EQ(p->activeLayerIndex(), 2);
}

TEST_F(ActnFamilyTest, AddTextLayerGoesOnTopAndRestoresTheActiveLayer)
{
    std::unique_ptr<Picture> p(new Picture(GSize(W, H)));
    ASSERT_TRUE(p->beginDefaultSession());
    p->insertLayer(new Object(GPoint(0, 0), GSize(3, 3), p.get()), 1);
    p->insertLayer(new Object(GPoint(1, 1), GSize(3, 3), p.get()), 2);
    // Layer 1 is neither the background nor the top, so the undo must really restore the index;
    // falling back to 0 or to the top layer 2 would be noticed.
    ASSERT_TRUE(p->setActiveLayer(1));
    auto* text = new TextLayerDouble(GPoint(2, 2), GSize(4, 2), p.get(), "T");
    ASSERT_TRUE(p->executeAction(new ActnAddTextLayer(p.get(), text)));
    EXPECT_EQ(p->layer(3), text);
    EXPECT_EQ(p->activeLayerIndex(), 3);
    ASSERT_TRUE(p->undo());
    EXPECT_EQ(p->layerCount(), 3);
    EXPECT_EQ(p->activeLayerIndex(), 1);
}

// Counts the destructor calls of the layers it made.
struct DyingLayer : public Object {
    DyingLayer(Picture* p, int* deaths) : Object(GPoint(0, 0), GSize(2, 2), p), m_deaths(deaths) {}
    ~DyingLayer() override { ++*m_deaths; }
    // Points to a counter in the test, which must outlive the layers; the tests declare it before
    // the picture for that reason.
    int* m_deaths;
};

// Calls prepare and toggle directly, without a history, so that the action's lifetime can be ended
// by a scope. One toggle does the action, a second one undoes it.
TEST_F(ActnFamilyTest, AddLayerOwnsItsLayerOnlyWhileNotDone)
{
    int deaths = 0;
    {
        std::unique_ptr<Picture> p = fixture();
        {
            // Destroyed in the done state, when the layer belongs to the picture. The count stays
            // 0 until the picture goes and then has to be exactly 1, as 2 would mean a double
            // delete.
            ActnAddLayer add(p.get(), new DyingLayer(p.get(), &deaths), 1, 0);
            ASSERT_TRUE(add.prepare());
            ASSERT_TRUE(add.toggle());
        }
        EXPECT_EQ(deaths, 0) << "a done action deleted the picture's layer";
        EXPECT_EQ(p->layerCount(), 5);
    }
    EXPECT_EQ(deaths, 1);
    deaths = 0;
    std::unique_ptr<Picture> p = fixture();
    {
        ActnAddLayer add(p.get(), new DyingLayer(p.get(), &deaths), 1, 0);
        ASSERT_TRUE(add.prepare());
        ASSERT_TRUE(add.toggle());
        // Back in the undone state the picture has its four layers again and no longer knows the
        // new one, so the action's destructor has to delete it.
        ASSERT_TRUE(add.toggle());
        EXPECT_EQ(p->layerCount(), 4);
    }
    EXPECT_EQ(deaths, 1) << "an undone action kept its layer";
}

TEST_F(ActnFamilyTest, AddLayerRefusedActivationTakesTheLayerBack)
{
    // An index past the top puts the layer on top, where it cannot be made
    // active under that index: the insertion is taken back.
    int deaths = 0;
    std::unique_ptr<Picture> p = fixture();
    const std::vector<uint8_t> input = record(*p);
    EXPECT_FALSE(p->executeAction(new ActnAddLayer(p.get(), new DyingLayer(p.get(), &deaths), 9, 0)));
    // The layer is gone as soon as executeAction returns: the refused action is deleted there, and
    // it owns its layer again after the insertion was taken back.
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(record(*p), input);

    // A restore index outside the shortened list: the undo puts the layer
    // back and fails, and the layer stays the picture's.
    deaths = 0;
    auto* layer = new DyingLayer(p.get(), &deaths);
    // With the new layer the list runs from 0 to 4, so the restore index 4 looks valid now. Once
    // the undo has removed the layer, the last index is 3 and activating 4 fails.
    ASSERT_TRUE(p->executeAction(new ActnAddLayer(p.get(), layer, 2, 4)));
    const std::vector<uint8_t> done = record(*p);
    EXPECT_FALSE(p->undo());
    EXPECT_EQ(p->layer(2), layer);
    EXPECT_EQ(record(*p), done);
    // The failed undo keeps its history entry, since the picture is still in the done state.
    EXPECT_TRUE(p->canUndo());
    p.reset();
    // The picture and its history are both gone now; a count of 1 shows that only one of them
    // deleted the layer.
    EXPECT_EQ(deaths, 1);
}

// Elsewhere in these tests the same kinds of action succeed through executeAction; here run itself
// has to answer false in both directions and touch neither the picture nor the overlay.
TEST_F(ActnFamilyTest, LayerListActionsDoNotRun)
{
    Env env;
    std::unique_ptr<Picture> p = fixture();
    const std::vector<uint8_t> input = record(*p);
    // These three actions are never done, so each still owns the layer it was given and frees it
    // at the end of the test.
    ActnAddLayer add(p.get(), new Object(GPoint(0, 0), GSize(2, 2), p.get()), 1, 0);
    ActnAddShadow shadow(p.get(), new Object(GPoint(0, 0), GSize(2, 2), p.get()), 1);
    ActnAddTextLayer text(p.get(), new TextLayerDouble(GPoint(0, 0), GSize(2, 2), p.get(), "x"));
    ActnRemoveLayer remove(p.get(), 1);
    ActnObjDefMoveRefPoint ref(p.get(), &env.overlay, 1, P2D(1, 1), 2, P2D(2, 2));
    // The vector's type is written out because a plain list of pointers to different action
    // classes has no common type to deduce.
    for (PictureAction* a : std::vector<PictureAction*>{&add, &shadow, &text, &remove, &ref}) {
        EXPECT_TRUE(a->prepare());
        EXPECT_FALSE(a->run(false));
        EXPECT_FALSE(a->run(true));
    }
    EXPECT_EQ(env.overlay.snap, 0);
    EXPECT_EQ(record(*p), input);
}

// Counts the streams made and the bytes each moved.
struct CountingStream : public GTmpFileStream {
    CountingStream() { ++made; }
    int read(void* buffer, int n) override
    {
        // Counts calls, whatever their length, and leaves the work to the base class, so the
        // action still has a real temporary file.
        ++reads;
        return GTmpFileStream::read(buffer, n);
    }
    int write(const void* buffer, int n) override
    {
        ++writes;
        return GTmpFileStream::write(buffer, n);
    }
    // Static because the action's stream is made by the source function and not by the test; the
    // totals cover all the streams together.
    static int made, reads, writes;
};
int CountingStream::made = 0;
int CountingStream::reads = 0;
int CountingStream::writes = 0;

TEST_F(ActnFamilyTest, RemoveLayerWritesItsFileOnceAndReadsItAtEveryUndo)
{
    std::unique_ptr<Picture> p = fixture();
    p->insertLayer(new TextLayerDouble(GPoint(3, 2), GSize(6, 3), p.get(), "abc"), 2);
    ASSERT_TRUE(p->setActiveLayer(2));
    const std::vector<uint8_t> input = record(*p);
    // The counters keep their values between tests, so they start from zero here.
    CountingStream::made = CountingStream::reads = CountingStream::writes = 0;
    const ActionBackupStreamSource old =
        setActionBackupStreamSource([]() -> GTmpFileStream* { return new CountingStream(); });
    auto* remove = new ActnRemoveLayer(p.get(), 2);
    ASSERT_TRUE(p->executeAction(remove));
    // The source can be put back right after the execution, because the action has its stream by
    // then and keeps it for the undos and redos.
    setActionBackupStreamSource(old);
    EXPECT_EQ(CountingStream::made, 1);
    // Remembered so that the end of the test can show that no redo wrote to the file again.
    const int writes = CountingStream::writes;
    EXPECT_GT(writes, 0);
    EXPECT_EQ(CountingStream::reads, 0);
    // Index, type byte 100, then the text layer's record.
    GTmpFileStream* file = remove->backup();
    ASSERT_TRUE(file->seek(0, GStream::OriginBegin));
    uint8_t head[5];
    ASSERT_EQ(file->read(head, 5), 5);
    // The layer index 2 is stored in four bytes, lowest first, which gives 2, 0, 0, 0, followed by
    // the type byte.
    EXPECT_EQ(std::vector<uint8_t>(head, head + 5), (std::vector<uint8_t>{2, 0, 0, 0, 100}));
    // Reading the head above was counted as well, so the count restarts before the undos are
    // watched. That read also moved the file position, so an undo has to find its own start in the
    // file.
    CountingStream::reads = 0;
    int lastReads = 0;
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(p->undo());
        // The count must grow in every round: a second undo that used a layer kept in memory would
        // leave it unchanged.
        EXPECT_GT(CountingStream::reads, lastReads) << "the undo did not read the file";
        lastReads = CountingStream::reads;
        EXPECT_EQ(record(*p), input);
        // The layer has to come back as a text layer with its text, not merely as an object with
        // the same pixels.
        const auto* text = dynamic_cast<const TextLayerDouble*>(p->layer(2));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), "abc");
        ASSERT_TRUE(p->redo());
        EXPECT_EQ(p->layerCount(), 4);
    }
    EXPECT_EQ(CountingStream::writes, writes) << "the file was written again";
    EXPECT_EQ(CountingStream::made, 1);
}

TEST_F(ActnFamilyTest, RemoveLayerIsRefusedWithoutItsFile)
{
    std::unique_ptr<Picture> p = fixture();
    const std::vector<uint8_t> input = record(*p);
    const ActionBackupStreamSource old = setActionBackupStreamSource([]() -> GTmpFileStream* { return nullptr; });
    EXPECT_FALSE(p->executeAction(new ActnRemoveLayer(p.get(), 1)));
    // The normal source is back before the background is tried, so the second refusal is due to
    // index 0 and not to a missing stream.
    setActionBackupStreamSource(old);
    EXPECT_EQ(record(*p), input);
    // The background is never removed.
    EXPECT_FALSE(p->executeAction(new ActnRemoveLayer(p.get(), 0)));
    EXPECT_EQ(record(*p), input);
}

TEST_F(ActnFamilyTest, ChangeTextLayerIsRefusedWhenACopyFails)
{
    std::unique_ptr<Picture> p = fixture();
    p->insertLayer(new TextLayerDouble(GPoint(3, 2), GSize(6, 3), p.get(), "abc"), 4);
    TextTag* good = makeTags("abc");
    // The byte 0xFF makes the copy of these tags fail. The two attempts below place them once as
    // the new and once as the old text, so both copies are covered.
    TextTag* broken = makeTags(std::string("a") + char(0xFF));
    const std::vector<uint8_t> input = record(*p);
    EXPECT_FALSE(p->executeAction(new ActnChangeTextLayer(p.get(), 4, good, broken)));
    EXPECT_FALSE(p->executeAction(new ActnChangeTextLayer(p.get(), 4, broken, good)));
    EXPECT_EQ(record(*p), input);
    // The refused actions did not take the tags over; they still belong to the test.
    deleteTags(good);
    deleteTags(broken);
}

TEST_F(ActnFamilyTest, ChangeTextLayerRunsWithoutAHistory)
{
    std::unique_ptr<Picture> p = fixture();
    auto* text = new TextLayerDouble(GPoint(3, 2), GSize(6, 3), p.get(), "abc");
    p->insertLayer(text, 4);
    TextTag* before = makeTags("abc");
    TextTag* after = makeTags("de");
    ActnChangeTextLayer change(p.get(), 4, before, after);
    deleteTags(before);
    deleteTags(after);
    ASSERT_TRUE(change.prepare());
    // The flag gives the direction: false sets the new text, true sets the old one again.
    EXPECT_TRUE(change.run(false));
    EXPECT_EQ(text->text(), "de");
    EXPECT_TRUE(change.run(true));
    EXPECT_EQ(text->text(), "abc");
    const LayersChanges changes = change.layersChanges();
    // Only layer 4 is reported, with its pixels changed, as new text means a newly drawn layer.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_TRUE(changes.at(4).pixelsChanged);
    // Not a text layer: nothing to set.
    TextTag* q = makeTags("q");
    ActnChangeTextLayer wrong(p.get(), 1, q, q);
    deleteTags(q);
    // The preparation only needs the tags to be copied, so it succeeds for layer 1 too; that the
    // layer holds no text is noticed in run.
    ASSERT_TRUE(wrong.prepare());
    EXPECT_FALSE(wrong.run(false));
}

TEST_F(ActnFamilyTest, RefPointMovesBackAndForthAndReportsTheQuad)
{
    Env env;
    std::unique_ptr<Picture> p = fixture();
    // Gives the overlay a known quad, so that the target rectangle reported below can be compared
    // with that quad's bounds.
    env.overlay.quad = p->layer(2)->deformation();
    auto* move = new ActnObjDefMoveRefPoint(p.get(), &env.overlay, 4, P2D(1.5, 2.5), 8, P2D(7.25, 3.0));
    ASSERT_TRUE(p->executeAction(move));
    EXPECT_EQ(env.overlay.snap, 8);
    EXPECT_EQ(env.overlay.point.x, 7.25);
    EXPECT_EQ(move->operationTargetRects().at(kTargetOverlay), env.overlay.quad.boundingRect());
    ASSERT_TRUE(p->undo());
    // The old pair of snap value and point comes back together: 4 with (1.5, 2.5) after the undo,
    // 8 with (7.25, 3.0) after the redo.
    EXPECT_EQ(env.overlay.snap, 4);
    EXPECT_EQ(env.overlay.point.y, 2.5);
    ASSERT_TRUE(p->redo());
    EXPECT_EQ(env.overlay.snap, 8);
}

TEST_F(ActnFamilyTest, LayerListTargets)
{
    std::unique_ptr<Picture> p = fixture();
    ActnRemoveLayer remove(p.get(), 1);
    // Prepared but not executed, so layer 1 is still there and its rectangle can be reported.
    ASSERT_TRUE(remove.prepare());
    const OperationTargetRects rects = remove.operationTargetRects();
    // The picture target is just the removed layer's rectangle, while the overlay target is the
    // whole background area.
    EXPECT_EQ(rects.at(kTargetPicture), ClipRect(5, 6, 15, 14));
    EXPECT_EQ(rects.at(kTargetOverlay), p->backgroundRect());
    EXPECT_FALSE(remove.changesPictureSize());
    EXPECT_TRUE(remove.layersChanges().empty());
}

TEST_F(ActnFamilyTest, LayerChangeRectSkipsPaintModeChanges)
{
    Env env;
    std::unique_ptr<Picture> p = fixture();
    // Layer 1 needs an effect before an action that changes its paint mode can be prepared.
    attachInverting(*p, 1);
    PictureActionVector list;
    auto* mode = new ActnChangeFxPaintMode(p.get(), 1, 1);
    auto* vignette = new ActnVignetteObject(p.get(), 3, 4);
    ASSERT_TRUE(mode->prepare());
    ASSERT_TRUE(vignette->prepare());
    list.append(mode);
    list.append(vignette);
    // The result equals the vignette's own layer rectangle, so the paint mode change listed before
    // it adds nothing to the union.
    EXPECT_EQ(ModalSession::layerChangeRect(list), vignette->operationTargetRects().at(kTargetLayer));
    // The vector holds plain pointers and does not delete its entries, so the test has to free
    // both actions.
    delete mode;
    delete vignette;
    detachEffects(*p);
}

}  // namespace
