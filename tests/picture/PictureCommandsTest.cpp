// The picture's undoable commands: each one executed through the picture's
// history in one table, captioned by its string-table text, undone to the
// input record and redone to the done one (the quarter and half turns the
// same picture with their quads within 1e-6); then the arguments the
// commands work out themselves (the clamped place, the order target, the
// turned object's centre, the moved quad, the flood fill's layer) and who
// owns a layer that addLayer or addShadow could not add.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ActnFamily.h"
#include "ActnTestSupport.h"
#include "Deformation.h"
#include "EffectDoubles.h"
#include "GParamSet.h"
#include "GResString.h"
#include "Layer.h"
#include "MagicWand.h"
#include "Picture.h"
#include "PixMapARGB32.h"
#include "Selection.h"
#include "Session.h"

namespace {

using namespace GH;
using namespace actntest;

// Runs picture commands and checks what they leave behind, both on the picture and in its history.
// A static table pairs a command call with its caption, and one loop builds a fresh picture per
// row, records it, runs the command, then undoes and redoes it against those records. The other
// tests call single commands on the four-layer fixture or on a bare picture and check positions,
// layer indices, pixels or return values. Ownership is followed by a layer type whose destructor
// bumps a counter held outside the picture.
class PictureCommandsTest : public ActnTestBase {};

// One row of the table. Rows are filled by position, so a row that needs only one of the last
// flags must spell out nullptr for the callbacks before it. A new field belongs at the end, with a
// default, or the existing rows shift.
struct Command {
    // Shown in the failure trace, and also compared with "applyPlugin" to pick that row's expected
    // caption, so renaming that row means changing the loop too.
    const char* label;
    // Zero skips the string-table check. The deformLayer row uses it because that command is
    // handed its caption by the caller.
    int nameId;        // the caption's string-table id
    const char* name;  // and its text
    // Applied after setup and before the input record, so the record already holds this choice and
    // undo has to bring it back.
    int active;        // the active layer at the start
    // Returns the command's own result; the loop stops the test at the first false, since the undo
    // after it would have no matching entry to take back.
    std::function<bool(Picture&, Env&)> run;
    // Before the input record is taken.
    std::function<void(Picture&, Env&)> setup = nullptr;
    // After the input record: the change a recording action records.
    std::function<void(Picture&, Env&)> prime = nullptr;
    // Set for rows whose undo and redo are compared as pictures with expectSamePicture instead of
    // byte by byte.
    bool turn = false;     // the quads within 1e-6
    // False only drops the check that the record changed. It doesn't demand equal records, and the
    // caption, undo and redo are still checked, as for growSelection(0), which still has to enter
    // the history.
    bool changes = true;   // the done record differs from the input
};

// Puts the text object above the fixture's layers 0 to 3, so the changeTextLayer row finds it as
// layer 4. Its text "abc" matches the "before" tags that row passes.
void insertText(Picture& p, Env&)
{
    p.insertLayer(new TextLayerDouble(GPoint(3, 2), GSize(6, 3), &p, "abc"), 4);
}

// Gives the three tolerances the same value, so a test can state one number for the whole wand.
WandTolerance tolerance(int t)
{
    WandTolerance w;
    w.tolerance1 = w.tolerance2 = w.tolerance3 = t;
    return w;
}

// The table is built on the first call and shared afterwards. Its lambdas capture nothing: picture
// and Env come in as arguments on each run, so no state is carried from one row to the next
// through the table.
const std::vector<Command>& commands()
{
    static const std::vector<Command> table = {
        {"addLayer", 49830, "Objekt einfügen", 1,
         [](Picture& p, Env&) {
             // Built at the origin and placed by addLayer. With clamping on, the asked y of -4 has
             // to end at 0.
             auto* o = new Object(GPoint(0, 0), GSize(6, 5), &p);
             o->fill(GColor(1, 2, 3, 255));
             return p.addLayer(o, true, GPoint(37, -4), 2);
         }},
        {"addShadow", 49984, "Schatten unterlegen", 2,
         [](Picture& p, Env&) {
             // The new shadow is passed straight on as a raw pointer; once addShadow succeeds, the
             // picture is responsible for it.
             return p.addShadow(Picture::createShadowLayer(p.layer(2), 4, 135, 30, 0x102030, 2), 2);
         }},
        {"changeTextLayer", 50300, "Textobjekt geändert", 0,
         [](Picture& p, Env&) {
             // Both tag lists belong to this lambda and are freed before the loop undoes and
             // redoes, so the command must not depend on these pointers once it has returned.
             TextTag* before = makeTags("abc");
             TextTag* after = makeTags("xyz!");
             const bool ok = p.changeTextLayer(p.layer(4), before, after);
             deleteTags(before);
             deleteTags(after);
             return ok;
         },
         insertText},
        {"warp", 49508, "Flüssige Farbe", 0,
         [](Picture& p, Env& e) {
             // The form is kept in the Env rather than in a local because the row is undone and
             // redone after this lambda has returned.
             e.warp.reset(new doubles::WarpFormDouble(p.layer(1)));
             return p.warp(1, e.warp.get());
         }},
        {"applyPlugin", 49904, "Plugin Filter", 0,
         [](Picture& p, Env&) { return p.applyPlugin(1, 1, ClipRect(1, 1, 6, 5)); }},
        {"scaleWithUndo", 49307, "Bild skalieren", 0,
         [](Picture& p, Env&) { return p.scaleWithUndo(GSize(50, 21), 1); }},
        {"resizeCanvas", 50005, "Seitengröße", 0,
         [](Picture& p, Env&) { return p.resizeCanvas(GSize(45, 33), 4, GColor(10, 20, 30, 255)); }},
        {"crop", 49300, "Bild beschneiden", 0, [](Picture& p, Env&) { return p.crop(ClipRect(2, 3, 30, 25)); }},
        {"rotate", 49301, "Bild drehen", 0, [](Picture& p, Env&) { return p.rotate(true, 1, 0.3); }},
        {"rotateLeft", 49301, "Bild drehen", 0, [](Picture& p, Env&) { return p.rotateLeft(); }, nullptr, nullptr,
         true},
        {"rotateRight", 49301, "Bild drehen", 0, [](Picture& p, Env&) { return p.rotateRight(); }, nullptr, nullptr,
         true},
        {"rotate180", 49301, "Bild drehen", 0, [](Picture& p, Env&) { return p.rotate180(); }, nullptr, nullptr,
         true},
        {"flipHorizontally", 49308, "Bild spiegeln", 0, [](Picture& p, Env&) { return p.flipHorizontally(); }},
        {"flipVertically", 49308, "Bild spiegeln", 0, [](Picture& p, Env&) { return p.flipVertically(); }},
        {"autoContrast", 50294, "Auto-Belichtung", 0, [](Picture& p, Env&) { return p.autoContrast(); }},
        {"autoColor", 50295, "Auto-Farbe", 1, [](Picture& p, Env&) { return p.autoColor(); }},
        {"selectAll", 50347, "Alles auswählen", 0, [](Picture& p, Env&) { return p.selectAll(); }},
        {"clearSelection", 49261, "Auswahl entfernen", 0, [](Picture& p, Env&) { return p.clearSelection(); }},
        {"invertSelection", 49262, "Auswahl umkehren", 0, [](Picture& p, Env&) { return p.invertSelection(); }},
        {"vignetteSelection", 50159, "Vignette um Maske", 0,
         [](Picture& p, Env&) { return p.vignetteSelection(3); }},
        {"growSelection", 49263, "Auswahl vergrößern", 0, [](Picture& p, Env&) { return p.growSelection(1); }},
        {"growSelection0", 49264, "Auswahl verkleinern", 0, [](Picture& p, Env&) { return p.growSelection(0); },
         nullptr, nullptr, false, false},
        {"growSelectionNegative", 49264, "Auswahl verkleinern", 0,
         [](Picture& p, Env&) { return p.growSelection(-2); }},
        {"loadSelection", 49730, "Maske laden", 0, [](Picture& p, Env&) { return p.loadSelection("mask.pgm"); }},
        {"selectRectangle", 49940, "Rechteckmaske", 0,
         [](Picture& p, Env&) { return p.selectRectangle(1, ClipRect(1, 1, 12, 9), 2); }},
        {"selectEllipse", 49971, "Runde Maske", 0,
         [](Picture& p, Env&) { return p.selectEllipse(2, ClipRect(2, 2, 30, 14), 1); }},
        {"selectByColor", 50201, "Zauberstab", 0,
         [](Picture& p, Env&) { return p.selectByColor(1, GPoint(33, 25), tolerance(120)); }},
        {"paintSelection", 49733, "Maske mit Pinsel", 0,
         [](Picture& p, Env& e) {
             // The stroke runs from (4, 22) to (12, 25). The mask it stands for is not drawn here
             // but written beforehand by the row's prime step.
             BrushStroke path;
             path.append(BrushStrokePoint(GPoint(4, 22), true));
             path.append(BrushStrokePoint(GPoint(12, 25), false));
             return p.paintSelection(0, path, &e.brush, 1);
         },
         nullptr,
         [](Picture& p, Env&) {
             // The snapshot must come before the pixel writes, so that it holds the selection as
             // it was. The input record is older still, so undo has to remove the 200s again.
             ASSERT_TRUE(p.takeSelectionSnapshot());
             Selection& s = *p.selection();
             // Covers x 3 to 13 and y 21 to 26, which is the box around the two stroke points with
             // a margin of one pixel on each side.
             for (int y = 21; y < 27; ++y)
                 for (int x = 3; x < 14; ++x)
                     s.pixels()[y * W + x] = 200;
             // The loop writes the mask bytes directly, past the selection's own methods, so the
             // bounds have to be worked out again by hand.
             s.recomputeBounds();
         }},
        {"selectionFromLayer", 49724, "Maske aus Objekt erzeugen", 0,
         [](Picture& p, Env&) { return p.selectionFromLayer(2); }},
        {"moveRefPoint", 50376, "Drehzentrum verschieben", 0,
         [](Picture& p, Env& e) { return p.moveRefPoint(&e.overlay, 4, P2D(1.5, 2.5), 8, P2D(7.25, 3.0)); },
         nullptr, nullptr, false, false},
        {"deformLayer", 0, "Verzerren", 0,
         [](Picture& p, Env&) {
             // The layer's present quad goes in as the starting state and four new corners as the
             // target, so the undo has an exact quad to return to.
             const Layer* l = p.layer(2);
             return p.deformLayer(2, "Verzerren", l->deformation(), quadOf(l, 19, 11, 33, 12, 30, 24, 22, 21));
         }},
        // The turns and flips of the deformed object 2 give back its record
        // exactly; an object deformed for the first time keeps the base its
        // first deformation made, so it comes back as the same picture.
        {"rotateLayerLeft", 49175, "90° links drehen", 0, [](Picture& p, Env&) { return p.rotateLayerLeft(2); }},
        {"rotateLayerLeftFirst", 49175, "90° links drehen", 0, [](Picture& p, Env&) { return p.rotateLayerLeft(1); },
         nullptr, nullptr, true},
        {"rotateLayerRight", 49177, "90° rechts drehen", 0, [](Picture& p, Env&) { return p.rotateLayerRight(2); }},
        {"rotateLayer180", 49179, "180° drehen", 0, [](Picture& p, Env&) { return p.rotateLayer180(2); }},
        {"rotateLayer180First", 49179, "180° drehen", 0, [](Picture& p, Env&) { return p.rotateLayer180(3); },
         nullptr, nullptr, true},
        {"flipLayerHorizontally", 50312, "Objekt horizontal spiegeln", 0,
         [](Picture& p, Env&) { return p.flipLayerHorizontally(2); }},
        {"flipLayerVertically", 50313, "Objekt vertikal spiegeln", 0,
         [](Picture& p, Env&) { return p.flipLayerVertically(2); }},
        {"createObjectFromSelection", 49844, "Objekt verschieben", 2,
         [](Picture& p, Env&) { return p.createObjectFromSelection(); }},
        {"createObjectFromBackground", 49820, "Objekt aus Bild", 0,
         [](Picture& p, Env&) { return p.createObjectFromBackground(); }},
        {"duplicateLayer", 49826, "Objekt duplizieren", 2, [](Picture& p, Env&) { return p.duplicateLayer(2); }},
        {"moveLayer", 49844, "Objekt verschieben", 0,
         [](Picture& p, Env&) { return p.moveLayer(1, GPoint(7, 7), GPoint(10, 5)); }},
        {"vignetteLayerCentered", 50160, "Vignette um Objekt", 0,
         [](Picture& p, Env&) { return p.vignetteLayerCentered(3, 10); }},
        {"setLayerMixOp", 50354, "Objektverknüpfungsmethode ändern", 0,
         [](Picture& p, Env&) { return p.setLayerMixOp(1, mixop::Subtraction); }},
        {"setLayerTransparency", 50355, "Objekttransparenz ändern", 0,
         [](Picture& p, Env&) { return p.setLayerTransparency(3, 0, 40); }},
        {"setEffectMixOp", 50356, "Effektverknüpfungsmethode ändern", 0,
         [](Picture& p, Env&) { return p.setEffectMixOp(1, mixop::Subtraction); },
         [](Picture& p, Env&) { attachInverting(p, 1); }},
        {"setEffectTransparency", 50357, "Effekttransparenz ändern", 0,
         [](Picture& p, Env&) { return p.setEffectTransparency(1, 0, 50); },
         [](Picture& p, Env&) { attachInverting(p, 1); }},
        {"setEffectPaintMode", 50359, "Effektauftragemodus ändern", 0,
         [](Picture& p, Env&) { return p.setEffectPaintMode(1, 1); },
         [](Picture& p, Env&) { attachInverting(p, 1); }},
        {"removeLayerWithUndo", 49836, "Objekt löschen", 2,
         [](Picture& p, Env&) { return p.removeLayerWithUndo(p.layer(2)); }},
        {"cutObject", 49257, "Ausschneiden", 2, [](Picture& p, Env&) { return p.cut(); }},
        {"cutBackground", 49257, "Ausschneiden", 0, [](Picture& p, Env&) { return p.cut(); }},
        {"changeLayerOrder", 49847, "Objektanordnung", 0, [](Picture& p, Env&) { return p.changeLayerOrder(1, 0); }},
        {"mergeLayer", 49828, "Objekt einbinden", 3, [](Picture& p, Env&) { return p.mergeLayer(p.layer(3)); }},
        {"mergeAllLayers", 49213, "Alle Objekte einbinden", 3, [](Picture& p, Env&) { return p.mergeAllLayers(); }},
        {"floodFill", 50353, "Füllwerkzeug", 0,
         [](Picture& p, Env& e) {
             // floodFill has no colour argument; it paints with the colour set on the Env's
             // services, so this must come before the call.
             e.services.paintColor.colour = GColor(0, 255, 0, 255);
             return p.floodFill(true, GPoint(8, 8), tolerance(60), mixop::Normal, 20);
         }},
        {"fillGradient", 49752, "Mit Farbverlauf füllen", 0,
         [](Picture& p, Env& e) {
             return p.fillGradient(1, 1, 0, GPoint(5, 6), GPoint(15, 14), &e.panel, mixop::Normal, 0);
         }},
    };
    return table;
}

TEST_F(PictureCommandsTest, EveryCommandExecutesItsCaptionedAction)
{
    for (const Command& c : commands()) {
        SCOPED_TRACE(c.label);
        // Declared before the picture and so destroyed after it. Commands are given pointers to
        // the brush, panel and warp form held here, and the picture's history must not outlive
        // them.
        Env env;
        std::unique_ptr<Picture> p = fixture();
        // Setup comes before the active layer is set and the input recorded, so what it adds, such
        // as a text layer or an effect, counts as part of the input and must survive the undo.
        if (c.setup)
            c.setup(*p, env);
        ASSERT_TRUE(p->setActiveLayer(c.active));
        const std::vector<uint8_t> input = record(*p);
        // Runs after the input record on purpose: the primed change belongs to the command, so
        // undo has to take it back as well.
        if (c.prime)
            c.prime(*p, env);
        // The plugin's caption is put together from the filter's name and the table text in
        // brackets, so it can't equal the table text alone. Wrapping the literal in std::string
        // makes this a comparison of characters, not of pointers.
        const std::string expected = c.label == std::string("applyPlugin") ? "Invert (Plugin Filter)" : c.name;
        if (c.nameId) {
            EXPECT_EQ(LoadRStrG(c.nameId), c.name);
        }
        ASSERT_TRUE(c.run(*p, env));
        // Checked before the undo, while the command is still the newest entry in the history.
        ASSERT_EQ(p->undoName(), expected.c_str());
        const std::vector<uint8_t> done = record(*p);
        if (c.changes) {
            EXPECT_NE(done, input) << "the command changed nothing";
        }
        ASSERT_TRUE(p->undo());
        // For a turn the bytes may differ although the picture is the same, so the stored record
        // is built back into a picture and the two are compared within the tolerance.
        if (c.turn) {
            expectSamePicture(*p, *fromRecord(input), "undone");
        } else {
            EXPECT_EQ(record(*p), input) << "undo does not give back the input";
        }
        ASSERT_TRUE(p->redo());
        if (c.turn) {
            // The redo is held against the state right after the first run, not against a freshly
            // computed one, so it must land on the same result.
            expectSamePicture(*p, *fromRecord(done), "redone");
        } else {
            EXPECT_EQ(record(*p), done) << "redo differs from done";
        }
        // Unhooks the effects that setup attached before the row's picture goes, so they don't
        // disturb the count of living effects after the loop.
        detachEffects(*p);
    }
    // Read once the pictures and their histories are gone. An effect still held by an undo or redo
    // entry that was never freed would show up here.
    EXPECT_EQ(doubles::EffectDouble::alive(), 0);
}

// Covers both sides of the clamp flag: the table passes true and expects corrected places, the
// last block passes false and expects the asked place unchanged.
TEST_F(PictureCommandsTest, AddLayerClampsIntoThePicture)
{
    // The lower bound first: a layer wider than the picture keeps x 0 ... or
    // ends left of it when its x was not negative.
    struct Place {
        GSize size;
        // Handed to addLayer as is; placed is where the layer must end up inside a 300 x 200
        // picture.
        GPoint asked;
        GPoint placed;
    };
    // The bounds are alternatives, not applied in turn. For 100 x 100, x 250 exceeds 300 - 100 and
    // becomes 200, and y 150 becomes 100. For a width of 350, x -5 becomes 0 and stays there,
    // while x 5 exceeds 300 - 350 and becomes -50.
    for (const Place& c : {Place{GSize(100, 100), GPoint(-20, 30), GPoint(0, 30)},
                           Place{GSize(100, 100), GPoint(250, 150), GPoint(200, 100)},
                           Place{GSize(100, 100), GPoint(10, 20), GPoint(10, 20)},
                           Place{GSize(350, 50), GPoint(-5, 0), GPoint(0, 0)},
                           Place{GSize(350, 50), GPoint(5, 0), GPoint(-50, 0)}}) {
        Picture p(GSize(300, 200));
        // Needed for the add to work at all: without a session addLayer returns false.
        ASSERT_TRUE(p.beginDefaultSession());
        auto* o = new Object(GPoint(0, 0), c.size, &p);
        // Index -1 puts the layer on top, which is index 1 here because the picture holds only its
        // background.
        ASSERT_TRUE(p.addLayer(o, true, c.asked, -1));
        EXPECT_EQ(p.layer(1), o);
        EXPECT_EQ(o->position(), c.placed) << c.asked.x << "," << c.asked.y;
        // Position and quad are separate pieces of the layer's state. Moving one without the other
        // would leave the object drawn and reported in different places.
        EXPECT_EQ(o->deformation().boundingRect(), ClipRect(c.placed, c.size)) << "the quad did not move along";
    }
    Picture p(GSize(300, 200));
    ASSERT_TRUE(p.beginDefaultSession());
    auto* o = new Object(GPoint(0, 0), GSize(100, 100), &p);
    ASSERT_TRUE(p.addLayer(o, false, GPoint(-20, 250), -1));
    EXPECT_EQ(o->position(), GPoint(-20, 250));
}

TEST_F(PictureCommandsTest, AddLayerAtAnIndexActivatesItAndUndoRestoresTheActiveLayer)
{
    std::unique_ptr<Picture> p = fixture();
    ASSERT_TRUE(p->setActiveLayer(3));
    auto* o = new Object(GPoint(0, 0), GSize(3, 3), p.get());
    // Inserting at 1 pushes the fixture's object 3 up to index 4 for the time being. After the
    // undo it is back at 3, and that index must be active again.
    ASSERT_TRUE(p->addLayer(o, false, GPoint(1, 1), 1));
    EXPECT_EQ(p->layer(1), o);
    EXPECT_EQ(p->activeLayerIndex(), 1);
    ASSERT_TRUE(p->undo());
    EXPECT_EQ(p->layerCount(), 4);
    EXPECT_EQ(p->activeLayerIndex(), 3);
}

// A layer that counts its deaths.
class CountedObject : public Object {
public:
    // Keeps a pointer to the caller's counter, which must therefore outlive the object and also
    // the picture or history that may come to own it.
    CountedObject(Picture* p, int* deaths) : Object(GPoint(0, 0), GSize(4, 4), p), m_deaths(deaths) {}
    ~CountedObject() override { ++*m_deaths; }

private:
    int* m_deaths;
};

TEST_F(PictureCommandsTest, RefusedAddLeavesTheLayerWithTheCaller)
{
    // Lives outside the blocks, so deaths during a picture's destruction are counted too. The
    // count runs on through the test: 1, 2, then 3.
    int deaths = 0;
    {
        // No session: nothing to record on.
        Picture p(GSize(20, 20));
        auto* o = new CountedObject(&p, &deaths);
        // The same pointer is offered twice. That works only because the first refusal neither
        // deletes nor keeps the layer.
        EXPECT_FALSE(p.addLayer(o, true, GPoint(3, 3), -1));
        EXPECT_FALSE(p.addShadow(o, 0));
        EXPECT_EQ(deaths, 0);
        EXPECT_EQ(p.layerCount(), 1);
        // The caller still owns the layer, so this is its one and only deletion. Had the picture
        // kept it, the picture's destructor would delete it again.
        delete o;
        EXPECT_EQ(deaths, 1);
    }
    {
        // No history: the insert actions do not run.
        Picture p(GSize(20, 20));
        ASSERT_TRUE(p.beginDefaultSession());
        UndoSettings off;
        // With undo and redo both off, the insert is refused even though a session is open.
        off.allowUndo = 0;
        off.allowRedo = 0;
        ASSERT_TRUE(p.setUndoSettings(off));
        auto* o = new CountedObject(&p, &deaths);
        EXPECT_FALSE(p.addLayer(o, false, GPoint(3, 3), -1));
        // Still 1, from the block above: the refusal did not delete this layer. The delete below
        // brings the count to 2.
        EXPECT_EQ(deaths, 1);
        delete o;
    }
    {
        // Refused activation (an index past the top).
        Picture p(GSize(20, 20));
        ASSERT_TRUE(p.beginDefaultSession());
        auto* o = new CountedObject(&p, &deaths);
        // Index 7 can't be activated in a picture with a single layer. The layer count after the
        // call shows that the refused object is not left in the picture.
        EXPECT_FALSE(p.addLayer(o, false, GPoint(3, 3), 7));
        EXPECT_EQ(p.layerCount(), 1);
        EXPECT_EQ(deaths, 2);
        delete o;
    }
    // A null layer is refused with a plain false.
    EXPECT_FALSE(Picture(GSize(2, 2)).addLayer(nullptr, false, GPoint(0, 0), -1));
    // One death for each explicit delete. A higher count would mean that a refused layer was
    // deleted by the picture as well.
    EXPECT_EQ(deaths, 3);
}

// Follows ownership after a successful add, through three stages: the layer is in the picture,
// held by the redo list, or dropped with it.
TEST_F(PictureCommandsTest, AnAddOnceDoneTakesItsLayerAlong)
{
    int deaths = 0;
    {
        Picture p(GSize(20, 20));
        ASSERT_TRUE(p.beginDefaultSession());
        ASSERT_TRUE(p.addLayer(new CountedObject(&p, &deaths), false, GPoint(3, 3), -1));
        ASSERT_TRUE(p.undo());
        // The undone layer is out of the picture but must stay alive, because a redo would have to
        // put it back.
        EXPECT_EQ(deaths, 0);
        // A new command clears the redo list: the undone add goes, its
        // layer with it.
        ASSERT_TRUE(p.selectAll());
        EXPECT_EQ(deaths, 1);
        ASSERT_TRUE(p.addLayer(new CountedObject(&p, &deaths), false, GPoint(3, 3), -1));
        ASSERT_TRUE(p.addShadow(new CountedObject(&p, &deaths), 1));
        EXPECT_EQ(p.layerCount(), 3);
    }
    // One death came from the cleared redo list and two from the picture's end, the added object
    // and the shadow, which makes 3 with nothing freed twice.
    EXPECT_EQ(deaths, 3) << "the added layers went with their picture";
}

// The call returns true even when there is nothing to move; whether something was executed shows
// only in the history.
TEST_F(PictureCommandsTest, ChangeLayerOrderTargets)
{
    struct Order {
        int index;
        // 0 moves to the top, 1 to the lowest place above the background, 2 one step up and 3 one
        // step down.
        int how;
        int target;  // -1: nothing executed
    };
    // The fixture has indices 0 to 3. Object 3 can't go further up and object 1 can't go below the
    // background, so those rows execute nothing. The unknown value 7 keeps index 2 as its target
    // but still makes an undo entry.
    for (const Order& c : {Order{1, 0, 3}, Order{3, 1, 1}, Order{1, 2, 2}, Order{2, 3, 1}, Order{3, 2, -1},
                           Order{1, 3, -1}, Order{2, 7, 2}}) {
        SCOPED_TRACE(std::to_string(c.index) + " how " + std::to_string(c.how));
        std::unique_ptr<Picture> p = fixture();
        // The pointer identifies the layer after the move, when its old index may belong to
        // another one.
        const Layer* moved = p->layer(c.index);
        const std::vector<uint8_t> input = record(*p);
        ASSERT_TRUE(p->changeLayerOrder(c.index, c.how));
        if (c.target < 0) {
            // A move without effect must leave no history entry, or the user would have an undo
            // step that does nothing.
            EXPECT_FALSE(p->canUndo());
            EXPECT_EQ(record(*p), input);
        } else {
            EXPECT_TRUE(p->canUndo());
            EXPECT_EQ(p->layer(c.target), moved);
        }
    }
}

// The centre of a quad's corners.
P2D quadCentre(const Deformation& d)
{
    // Takes the mean of the four corners, so the result doesn't depend on which corner comes
    // first. That matters here because turns and flips send the corners to other places.
    P2D c(0, 0);
    for (int i = 0; i < 4; ++i) {
        c.x += d.corner(i).x / 4;
        c.y += d.corner(i).y / 4;
    }
    return c;
}

TEST_F(PictureCommandsTest, TurnedAndFlippedObjectsKeepTheirCentre)
{
    // Object 3 is 8 x 6 at (12, 15): the centre (16, 18) is whole, so the
    // turns keep it exactly; a quarter turn swaps the sides.
    using Turn = bool (Picture::*)(int32_t);
    // The five methods share one signature, so a single body can test them through a member
    // pointer.
    for (Turn turn : {&Picture::rotateLayerLeft, &Picture::rotateLayerRight, &Picture::rotateLayer180,
                      &Picture::flipLayerHorizontally, &Picture::flipLayerVertically}) {
        std::unique_ptr<Picture> p = fixture();
        const Layer* o = p->layer(3);
        const P2D before = quadCentre(o->deformation());
        ASSERT_TRUE(((*p).*turn)(3));
        const P2D after = quadCentre(o->deformation());
        EXPECT_NEAR(after.x, before.x, 1e-9);
        EXPECT_NEAR(after.y, before.y, 1e-9);
        const bool quarter = turn == &Picture::rotateLayerLeft || turn == &Picture::rotateLayerRight;
        // A quarter turn makes 8 x 6 into 6 x 8 about (16, 18): x runs from 16 - 3 = 13 to 19 and
        // y from 18 - 4 = 14 to 22. A half turn or a flip leaves the rectangle where it was.
        EXPECT_EQ(o->rect(), quarter ? ClipRect(13, 14, 19, 22) : ClipRect(12, 15, 20, 21));
    }
    // A right turn sends the top-left corner to the top right.
    std::unique_ptr<Picture> p = fixture();
    ASSERT_TRUE(p->rotateLayerRight(3));
    // Corner 0 keeps its number while it moves: from (12, 15), the top left of the old rectangle,
    // to (19, 14), the top right of the turned one.
    EXPECT_NEAR(p->layer(3)->deformation().corner(0).x, 19, 1e-9);
    EXPECT_NEAR(p->layer(3)->deformation().corner(0).y, 14, 1e-9);
    EXPECT_FALSE(p->rotateLayerLeft(0)) << "the background is no object";
    // Index 9 lies past the top layer and is refused, not clamped to a valid one.
    EXPECT_FALSE(p->flipLayerVertically(9));
}

TEST_F(PictureCommandsTest, MoveLayerMovesTheQuadByTheDifference)
{
    std::unique_ptr<Picture> p = fixture();
    // Taken as a copy, since the layer's own deformation changes with the move and a reference
    // would compare it with itself.
    const Deformation before = p->layer(2)->deformation();
    // Only the difference between the two points counts: (97 - 100, 104 - 100) is (-3, 4). The
    // first point need not be the layer's position, which is (20, 12) here and becomes (17, 16).
    ASSERT_TRUE(p->moveLayer(2, GPoint(100, 100), GPoint(97, 104)));
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(p->layer(2)->deformation().corner(i).x, before.corner(i).x - 3, 1e-9);
        EXPECT_NEAR(p->layer(2)->deformation().corner(i).y, before.corner(i).y + 4, 1e-9);
    }
    EXPECT_EQ(p->layer(2)->position(), GPoint(17, 16));
}

TEST_F(PictureCommandsTest, FloodFillTakesTheLayerUnderThePoint)
{
    Env env;
    env.services.paintColor.colour = GColor(0, 255, 0, 255);
    std::unique_ptr<Picture> p = fixture();
    p->selection()->clear();
    // A copy of the background's pixels, to show that a fill on an object leaves the layer beneath
    // it untouched.
    const std::vector<uint32_t> bg(p->background()->image()->argb(), p->background()->image()->argb() + W * H);
    // (6, 7) lies on object 1 at (5, 6): its pixel (1, 1) is filled.
    ASSERT_TRUE(p->floodFill(true, GPoint(6, 7), tolerance(0), mixop::Normal, 0));
    // The point is turned into the layer's own coordinates: (6 - 5, 7 - 6) is (1, 1), and in rows
    // of 10 pixels that is index 11. The expected value is opaque green in ARGB order.
    EXPECT_EQ(p->layer(1)->image()->argb()[1 * 10 + 1], 0xFF00FF00u);
    EXPECT_EQ(std::vector<uint32_t>(p->background()->image()->argb(), p->background()->image()->argb() + W * H), bg);
    // Takes back the first fill, so the second one starts from the fixture's pixels again.
    ASSERT_TRUE(p->undo());
    // Outside every object: the background at the point itself.
    ASSERT_TRUE(p->floodFill(true, GPoint(38, 1), tolerance(0), mixop::Normal, 0));
    // The background starts at the origin, so the picture point serves as the pixel position
    // without any shift.
    EXPECT_EQ(p->background()->image()->argb()[1 * W + 38], 0xFF00FF00u);
}

TEST_F(PictureCommandsTest, ReadNowValuesComeFromTheLayer)
{
    std::unique_ptr<Picture> p = fixture();
    // Set directly on the layer, past the history. The command is given only the new value, so it
    // must read the old one from the layer when it runs; otherwise the undo below could not return
    // to Subtraction.
    p->layer(1)->setMixOp(mixop::Subtraction);
    ASSERT_TRUE(p->setLayerMixOp(1, mixop::Normal));
    EXPECT_EQ(p->layer(1)->mixOp(), mixop::Normal);
    ASSERT_TRUE(p->undo());
    EXPECT_EQ(p->layer(1)->mixOp(), mixop::Subtraction);
    // An index past the top layer makes these commands return false.
    EXPECT_FALSE(p->setLayerMixOp(8, mixop::Normal));
    EXPECT_FALSE(p->setEffectMixOp(8, mixop::Normal));
    EXPECT_FALSE(p->moveLayer(8, GPoint(0, 0), GPoint(1, 1)));
}

}  // namespace
