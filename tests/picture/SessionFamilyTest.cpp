// The concrete sessions on the fixture picture with the session doubles:
// names, questions and end codes; the effect session's counters, selection
// backup and result; the paint stroke kept and discarded; the text and crop
// results; the tutorial pages' starts and ends.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ActnFamily.h"
#include "ActnTestSupport.h"
#include "FailingTmpFileStream.h"
#include "Layer.h"
#include "PlatMessage.h"
#include "Selection.h"
#include "SessionDoubles.h"
#include "SessionFamily.h"

namespace {

using namespace GH;
using namespace actntest;
using Strings = std::vector<std::string>;

// Each test runs on its own fixture picture with the session doubles installed. What a session did
// is read from three places: the core double's log and counters, the shell double's forms and
// opened pictures, and the undo list of the picture's bottom session.
class SessionFamilyTest : public ActnTestBase {
protected:
    void SetUp() override
    {
        ActnTestBase::SetUp();
        picture = fixture();
        // The doubles' effect service goes in after the shared ones.
        sessions.reset(new doubles::InstalledSessionDoubles);
        // The shell gets a bare pointer while the test keeps ownership; TutorPageRefusals sets it
        // to null to provoke a refusal.
        sessions->shell.picture = picture.get();
    }
    void TearDown() override
    {
        // The picture goes first, so sessions and effects it still holds are destroyed while the
        // doubles are installed. The effect count is taken once both are gone, and the base
        // teardown comes last.
        picture.reset();
        sessions.reset();
        EXPECT_EQ(doubles::EffectDouble::alive(), 0) << "an effect leaked";
        ActnTestBase::TearDown();
    }
    doubles::SessionCoreDouble& core() { return sessions->core; }
    doubles::SessionShellDouble& shell() { return sessions->shell; }
    // The undo list of session 0, the one below any modal session. A step found here has outlived
    // the session it was made in, which is how the tests tell a kept result from a discarded one.
    std::vector<PictureAction*>& bottomList() { return picture->sessions()[0]->undoList(); }

    Env env;
    std::unique_ptr<Picture> picture;
    std::unique_ptr<doubles::InstalledSessionDoubles> sessions;
};

TEST_F(SessionFamilyTest, NamesQuestionsAndEndCodes)
{
    doubles::TutorDouble tutor;
    doubles::CropToolDouble crop;
    Picture* p = picture.get();
    // These sessions are built but never begun, so type, names, question and style must be
    // answered from the constructor arguments alone. Of the seven, only the crop session has an
    // end question.
    struct Case {
        std::unique_ptr<ModalSession> session;
        SessionType type;
        const char* name;
        const char* question;
        int style;
    };
    Case cases[] = {
        {std::make_unique<DefaultModalSession>(p), 4, "", "", 2},
        {std::make_unique<TutorPageModalSession>(p, 3, &tutor), 5, "Aufgaben-Assistent", "", 2},
        {std::make_unique<EffectModalSession>(p, p->background(), false, 1, -1), 6, "Effekt anwenden", "", 2},
        {std::make_unique<PaintModalSession>(p, p->background(), kFxPaintId, &env.brush, "Pinsel", 0, 0), 7, "", "",
         2},
        {std::make_unique<ToolModalSession>(p, "Werkzeug"), 12, "Werkzeug", "", 2},
        {std::make_unique<TextToolModalSession>(p), 8, "Textbearbeitung", "", 1},
        {std::make_unique<CropModalSession>(p, &crop), 11, "Bild beschneiden", "Möchten Sie das Objekt freistellen?",
         2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.session->typeId(), c.type);
        EXPECT_TRUE(c.session->isModal());
        EXPECT_EQ(std::string(c.session->name().c_str()), c.name) << int(c.type);
        EXPECT_EQ(std::string(c.session->endQuestion().c_str()), c.question) << int(c.type);
        EXPECT_EQ(c.session->styleCode(), c.style) << int(c.type);
    }
    // Kept out of the table because it is the one session here that is not modal and needs no
    // picture.
    TutorMenuSession menu;
    EXPECT_EQ(menu.typeId(), 3);
    EXPECT_FALSE(menu.isModal());
}

// Kept through the selection on the background while an object is active:
// the session's own effect is counted, and its result undoes to the start.
TEST_F(SessionFamilyTest, EffectKeptCountsItsOwnEffectWhileAnotherLayerIsActive)
{
    // Layer 2 is made active although the session works on the background, so a session that
    // looked at the active layer instead of its own would miss its effect and the counter check
    // below would fail.
    ASSERT_TRUE(picture->setActiveLayer(2));
    const std::vector<uint8_t> start = record(*picture);
    // The pixels are copied before the session begins, because begin already applies the effect to
    // the image.
    const PixMapARGB32 before(*picture->background()->image());
    ASSERT_TRUE(picture->beginModalSession(new EffectModalSession(picture.get(), picture->background(), false, 1, -1)));
    // Applied once at begin, through the selection only.
    const uint32_t inside = before.argb()[10 * W + 10], outside = before.argb()[1 * W + 1];
    // The effect double flips the colour bits and leaves alpha alone, so 0xFF102030 becomes
    // 0xFFEFDFCF.
    EXPECT_EQ(picture->background()->image()->argb()[10 * W + 10], inside ^ 0x00FFFFFFu);
    EXPECT_EQ(picture->background()->image()->argb()[1 * W + 1], outside);
    // The end code decides the outcome throughout these tests: 1 keeps, 2 discards, and 0 asks the
    // session's question first. Keeping drops the effect object but leaves its pixels in the
    // image, as one undo step.
    ASSERT_TRUE(picture->endModalSession(1));
    // The counter name ends in the effect id padded to three digits, here id 1.
    EXPECT_EQ(core().counters, Strings({"FxApplied001"}));
    EXPECT_EQ(picture->background()->effect(), nullptr);
    ASSERT_EQ(bottomList().size(), 1u);
    EXPECT_STREQ(bottomList().back()->name().c_str(), "Test(Effekt)");
    EXPECT_EQ(core().log, Strings({"panel", "restore"}));
    ASSERT_TRUE(picture->undo());
    expectSamePicture(*picture, *fromRecord(start), "undone");
}

TEST_F(SessionFamilyTest, EffectKeptWithoutUndoCountsAndLeavesNoStep)
{
    UndoSettings settings;
    // With undo off the kept pixels must still stay and the effect must still be counted; only the
    // step is missing from the list.
    settings.allowUndo = 0;
    picture->setUndoSettings(settings);
    Layer* object = picture->layer(1);
    const PixMapARGB32 before(*object->image());
    ASSERT_TRUE(picture->beginModalSession(new EffectModalSession(picture.get(), object, false, 1, -1)));
    ASSERT_TRUE(picture->endModalSession(1));
    EXPECT_EQ(core().counters, Strings({"FxApplied001"}));
    EXPECT_TRUE(bottomList().empty());
    EXPECT_EQ(object->effect(), nullptr);
    // The whole object, kept.
    for (int i = 0; i < object->width() * object->height(); ++i)
        ASSERT_EQ(object->image()->argb()[i], before.argb()[i] ^ 0x00FFFFFFu) << i;
}

TEST_F(SessionFamilyTest, EffectDiscardedPutsBackLayerAndSelectionAndCountsNothing)
{
    const std::vector<uint8_t> start = record(*picture);
    ASSERT_TRUE(picture->beginModalSession(new EffectModalSession(picture.get(), picture->layer(1), false, 1, -1)));
    // A selection change inside the session.
    ASSERT_TRUE(picture->selectRectangle(0, ClipRect(0, 0, 5, 5), 0));
    ASSERT_TRUE(picture->endModalSession(2));
    EXPECT_TRUE(core().counters.empty());
    EXPECT_TRUE(bottomList().empty());
    EXPECT_EQ(record(*picture), start);
}

TEST_F(SessionFamilyTest, PainterlyEffectCountsItsPreset)
{
    // This service knows only id 47 and answers null for the rest. Id 47 is counted twice when
    // kept: once as an effect and once by the preset index the core reports, so index 7 gives
    // ViredevApplied007.
    struct Painterly : public EffectSrv {
        Effect* createEffect(EffectId id, int) override { return id == 47 ? new doubles::EffectDouble(47, 1) : nullptr; }
    } painterly;
    EffectSrv* old = setEffectSrv(&painterly);
    core().presetIndex = 7;
    ASSERT_TRUE(picture->beginModalSession(new EffectModalSession(picture.get(), picture->layer(3), false, 47, -1)));
    ASSERT_TRUE(picture->endModalSession(1));
    EXPECT_EQ(core().counters, Strings({"FxApplied047", "ViredevApplied007"}));
    // The former service goes back in before the local one leaves scope, or the global pointer
    // would dangle.
    setEffectSrv(old);
}

TEST_F(SessionFamilyTest, EffectBeginFailuresLeaveNothingBehind)
{
    // An id without a class.
    EXPECT_FALSE(picture->beginModalSession(new EffectModalSession(picture.get(), picture->layer(1), false, 99, -1)));
    // No stream for the selection backup.
    const ActionBackupStreamSource old = setActionBackupStreamSource([]() -> GTmpFileStream* { return nullptr; });
    // Id 1 does have an effect, so this refusal comes from the backup stream alone. The checks
    // below demand that the layer has no effect left, the session stack is back to its single
    // entry and no effect object survives.
    EXPECT_FALSE(picture->beginModalSession(new EffectModalSession(picture.get(), picture->layer(1), false, 1, -1)));
    setActionBackupStreamSource(old);
    EXPECT_EQ(picture->layer(1)->effect(), nullptr);
    EXPECT_EQ(picture->sessions().count(), 1);
    EXPECT_EQ(doubles::EffectDouble::alive(), 0);
}

// A painted stroke: kept inside the layer one step, outside none, discarded
// none; the stroke path is empty after each.
TEST_F(SessionFamilyTest, PaintStrokeKeptOrDiscarded)
{
    struct Case {
        const char* what;
        int mode;
        GPoint from, to;
        size_t steps;
    } cases[] = {
        {"kept inside", 1, GPoint(6, 7), GPoint(12, 9), 1},
        {"kept outside the layer", 1, GPoint(-30, -30), GPoint(-20, -25), 0},
        {"discarded", 2, GPoint(6, 7), GPoint(12, 9), 0},
    };
    for (const Case& c : cases) {
        // The list carries over from one case to the next, so each case counts only what it added:
        // the second starts at 1, stays at 1 and yields 0.
        const size_t before = bottomList().size();
        ASSERT_TRUE(picture->setActiveLayer(1));
        Layer* layer = picture->layer(1);
        ASSERT_TRUE(picture->beginModalSession(
            new PaintModalSession(picture.get(), layer, kFxPaintId, &env.brush, "Pinsel", 0, 0)))
            << c.what;
        ASSERT_NE(layer->effect(), nullptr) << c.what;
        // The stroke is fed straight into the picture's path in place of mouse input, after begin
        // has put the paint effect on the layer. Only the first point carries the true flag.
        picture->brushStroke().append(BrushStrokePoint(c.from, true));
        picture->brushStroke().append(BrushStrokePoint(c.to, false));
        ASSERT_TRUE(picture->endModalSession(c.mode)) << c.what;
        // A stroke wholly outside the layer ends successfully even when kept, but changes no pixel
        // worth a step.
        EXPECT_EQ(bottomList().size() - before, c.steps) << c.what;
        EXPECT_TRUE(picture->brushStroke().empty()) << c.what;
        EXPECT_EQ(layer->effect(), nullptr) << c.what;
    }
    ASSERT_FALSE(bottomList().empty());
    EXPECT_STREQ(bottomList()[0]->name().c_str(), "Pinsel");
}

TEST_F(SessionFamilyTest, PaintInsideAnEffectSessionUsesItsEffect)
{
    env.services.session.open = true;
    // The outer effect session puts its effect on the layer first. The paint session opened on top
    // finds it there and borrows it instead of creating one.
    ASSERT_TRUE(picture->beginModalSession(new EffectModalSession(picture.get(), picture->layer(1), true, 1, -1)));
    Effect* effect = picture->layer(1)->effect();
    auto* paint = new PaintModalSession(picture.get(), picture->layer(1), kFxPaintId, &env.brush, "Pinsel", 0, 0);
    ASSERT_TRUE(picture->beginModalSession(paint));
    // Asked while the paint session is still running, as the pointer is not used after its end.
    EXPECT_FALSE(paint->ownsEffect());
    ASSERT_TRUE(picture->endModalSession(2));
    // Ending the paint session must leave the very same effect object on the layer, since it
    // belongs to the outer session. Only the second end, that of the effect session, removes it.
    EXPECT_EQ(picture->layer(1)->effect(), effect);
    ASSERT_TRUE(picture->endModalSession(2));
    EXPECT_EQ(picture->layer(1)->effect(), nullptr);
}

// Stands in for the text tool: it notes each keep flag and returns an action only when the edit is
// kept. That action selects everything, so whether the session really performed it shows in the
// selection's pixels.
class TextToolDouble : public TextToolMode {
public:
    explicit TextToolDouble(Picture* p) : m_picture(p) {}
    PictureAction* endEdit(bool keep) override
    {
        ends.push_back(keep);
        return keep ? new ActnAllSelection(m_picture) : nullptr;
    }
    std::vector<bool> ends;

private:
    Picture* m_picture;
};

TEST_F(SessionFamilyTest, TextSessionEndsTheEditAndDoesItsAction)
{
    TextToolDouble tool(picture.get());
    core().textTool = &tool;
    // Discard runs first, so the single step found after the loop can only come from the kept
    // round.
    for (int mode : {2, 1}) {
        ASSERT_TRUE(picture->beginModalSession(new TextToolModalSession(picture.get())));
        ASSERT_TRUE(picture->endModalSession(mode));
    }
    EXPECT_EQ(tool.ends, std::vector<bool>({false, true}));
    EXPECT_EQ(core().log, Strings({"show Textbearbeitung bestätigen / Textbearbeitung abbrechen", "hide",
                                   "show Textbearbeitung bestätigen / Textbearbeitung abbrechen", "hide"}));
    ASSERT_EQ(bottomList().size(), 1u);
    // The first selection pixel at 255 proves the action was carried out and not merely put in the
    // list.
    EXPECT_EQ(picture->selection()->pixels()[0], 255);
}

TEST_F(SessionFamilyTest, CropKeptDiscardedOutsideAndAsked)
{
    doubles::CropToolDouble crop;
    const std::vector<uint8_t> start = record(*picture);
    // Outside the background: no action; discarded: none either.
    crop.rect = ClipRect(50, 40, 60, 50);
    ASSERT_TRUE(picture->beginModalSession(new CropModalSession(picture.get(), &crop)));
    ASSERT_TRUE(picture->endModalSession(1));
    crop.rect = ClipRect(2, 3, 30, 20);
    ASSERT_TRUE(picture->beginModalSession(new CropModalSession(picture.get(), &crop)));
    ASSERT_TRUE(picture->endModalSession(2));
    EXPECT_TRUE(bottomList().empty());
    // The crop tool is removed once per ended session, whether kept or discarded.
    EXPECT_EQ(crop.removed, 2);
    // Asked: Cancel keeps cropping, Yes crops to the part inside.
    crop.rect = ClipRect(-5, 3, 30, 20);
    ASSERT_TRUE(picture->beginModalSession(new CropModalSession(picture.get(), &crop)));
    plat::ScopedMessageRecorder recorder;
    // The answers are used in order. Cancel makes the first end return false with the crop session
    // still current; Yes lets the second end go through.
    recorder.scriptAnswers({plat::MessageAnswer::Cancel, plat::MessageAnswer::Yes});
    EXPECT_FALSE(picture->endModalSession(0));
    EXPECT_EQ(picture->currentModalSession()->typeId(), kSessionCrop);
    ASSERT_TRUE(picture->endModalSession(0));
    ASSERT_EQ(recorder.messages().size(), 2u);
    EXPECT_EQ(recorder.messages()[0].text, "Möchten Sie das Objekt freistellen?");
    EXPECT_EQ(recorder.messages()[0].icon, plat::MessageIcon::Warning);
    // The rectangle's left edge -5 is clipped to 0, leaving 30 - 0 = 30 columns and 20 - 3 = 17
    // rows.
    EXPECT_EQ(picture->size(), GSize(30, 17));
    ASSERT_EQ(bottomList().size(), 1u);
    EXPECT_STREQ(bottomList()[0]->name().c_str(), "Bild beschneiden");
    ASSERT_TRUE(picture->undo());
    EXPECT_EQ(record(*picture), start);
}

TEST_F(SessionFamilyTest, TutorPagesStartTheirToolOrEffect)
{
    // One row for each page from 1 to 19 with what the core logs at its start. Pages with an empty
    // list start neither tool nor effect.
    const struct {
        int page;
        Strings log;
    } cases[] = {
        {1, {"tool 101"}},          {2, {"effect 4,41,-1"}},   {3, {"effect 4,9,-1"}},   {4, {"effect 4,13,-1"}},
        {5, {}},                    {6, {"tool 5", "free"}},   {7, {"effect 11,6,1"}},   {8, {"effect 11,22,-1"}},
        {9, {"tool 9"}},            {10, {"tool 104"}},        {11, {}},                 {12, {"effect 4,47,-1"}},
        {13, {"effect 4,18,-1"}},   {14, {"effect 4,46,-1"}},  {15, {"tool 3"}},         {16, {"tool 3"}},
        {17, {"tool 8"}},           {18, {}},                  {19, {}},
    };
    for (const auto& c : cases) {
        // The doubles live through the whole loop, so log and counters are emptied to show one
        // page at a time.
        core().log.clear();
        core().counters.clear();
        doubles::TutorDouble tutor;
        tutor.size = GSize(W, H);
        ASSERT_TRUE(picture->beginModalSession(new TutorPageModalSession(picture.get(), c.page, &tutor))) << c.page;
        EXPECT_EQ(core().log, c.log) << c.page;
        char counter[16];
        std::snprintf(counter, sizeof counter, "Tutor%03d", c.page);
        EXPECT_EQ(core().counters, Strings({counter})) << c.page;
        EXPECT_EQ(tutor.shown, std::vector<int>({c.page})) << c.page;
        ASSERT_TRUE(picture->endModalSession(2)) << c.page;
        // Ending a page shows page 0, which follows the page's own number in the list.
        EXPECT_EQ(tutor.shown, std::vector<int>({c.page, 0})) << c.page;
    }
    // This count is not reset between rounds: it is the total of hidden forms over all nineteen
    // pages.
    EXPECT_EQ(shell().hidden, 2);
}

TEST_F(SessionFamilyTest, TutorPageRefusals)
{
    doubles::TutorDouble tutor;
    // 0 and 20 lie just outside the valid pages 1 to 19.
    for (int page : {0, 20})
        EXPECT_FALSE(picture->beginModalSession(new TutorPageModalSession(picture.get(), page, &tutor))) << page;
    // The switches below stay off once set. Page 1 needs a tool, pages 5 and 11 need a form and
    // page 18 needs the shell's picture, so each is refused.
    core().toolsSucceed = false;
    EXPECT_FALSE(picture->beginModalSession(new TutorPageModalSession(picture.get(), 1, &tutor)));
    shell().canMakeForms = false;
    EXPECT_FALSE(picture->beginModalSession(new TutorPageModalSession(picture.get(), 5, &tutor)));
    EXPECT_FALSE(picture->beginModalSession(new TutorPageModalSession(picture.get(), 11, &tutor)));
    shell().picture = nullptr;
    EXPECT_FALSE(picture->beginModalSession(new TutorPageModalSession(picture.get(), 18, &tutor)));
    EXPECT_EQ(picture->sessions().count(), 1);
    // A refused page is neither counted nor shown, so both happen only once the start has
    // succeeded.
    EXPECT_TRUE(core().counters.empty());
    EXPECT_TRUE(tutor.shown.empty());
}

// The panorama is made only when the page is kept.
TEST_F(SessionFamilyTest, PanoramaPageMergesOnlyWhenKept)
{
    for (int mode : {2, 1}) {
        for (int i = 0; i < 2; ++i) {
            auto* e = new MergeElem;
            e->width = 12;
            e->height = 10;
            e->pixels.assign(120, 0xFF000000u | uint32_t(40 * (i + 1)));
            // Only the second picture overlaps its neighbour, by 4 columns: 12 + 12 - 4 = 20 wide
            // and 10 high, the size checked at the end.
            e->overlap = i ? 4 : 0;
            shell().mergeEntries.push_back(e);
        }
        doubles::TutorDouble tutor;
        ASSERT_TRUE(picture->beginModalSession(new TutorPageModalSession(picture.get(), 5, &tutor)));
        // Drops the page's own start counter, leaving just what the end adds.
        core().counters.clear();
        shell().formLog.clear();
        ASSERT_TRUE(picture->endModalSession(mode));
        EXPECT_EQ(shell().mergeDialog, nullptr) << "the form is hidden";
        EXPECT_EQ(shell().formLog, mode == 1 ? "C" : "X");
        if (mode == 2) {
            EXPECT_TRUE(shell().opened.empty());
            EXPECT_TRUE(core().counters.empty());
        }
    }
    ASSERT_EQ(shell().opened.size(), 1u);
    EXPECT_EQ(shell().opened[0]->size(), GSize(20, 10));
    EXPECT_EQ(shell().maximized, 1);
    EXPECT_EQ(core().counters, Strings({"PanoramasCreated"}));
}

TEST_F(SessionFamilyTest, LassoPageKeptMakesAnObjectOfTheSelection)
{
    doubles::TutorDouble tutor;
    const int layers = picture->layerCount();
    ASSERT_TRUE(picture->beginModalSession(new TutorPageModalSession(picture.get(), 6, &tutor)));
    // Clears the entries from the page's start, so the log afterwards shows only the tool chosen
    // at the end.
    core().log.clear();
    ASSERT_TRUE(picture->endModalSession(1));
    EXPECT_EQ(picture->layerCount(), layers + 1);
    EXPECT_EQ(picture->activeLayerIndex(), 1);
    EXPECT_EQ(core().log, Strings({"tool 1"}));
    // Everything the page did arrives as a single step named after the page.
    ASSERT_EQ(bottomList().size(), 1u);
    EXPECT_STREQ(bottomList()[0]->name().c_str(), "Seite 6 (Aufgaben-Assistent)");
}

TEST_F(SessionFamilyTest, WarpPageAppliesOnlyWhenKept)
{
    for (int mode : {2, 1}) {
        doubles::TutorDouble tutor;
        ASSERT_TRUE(picture->beginModalSession(new TutorPageModalSession(picture.get(), 11, &tutor)));
        doubles::WarpFormDouble* form = shell().warpForm.get();
        ASSERT_NE(form, nullptr);
        // The form lives until the page hides it; count through its layer.
        const uint32_t before = picture->background()->image()->argb()[0];
        ASSERT_TRUE(picture->endModalSession(mode));
        const uint32_t after = picture->background()->image()->argb()[0];
        // The warp double exchanges red and blue and leaves alpha and green: 0xFF102030 becomes
        // 0xFF302010. The discarded round leaves the pixel untouched, so the kept round starts
        // from the same value.
        const uint32_t swapped = (before & 0xFF00FF00u) | ((before >> 16) & 0xFFu) | ((before & 0xFFu) << 16);
        EXPECT_EQ(after, mode == 2 ? before : swapped);
        EXPECT_EQ(shell().warpForm, nullptr);
    }
}

// The canvas page kept resizes as resizeCanvasNoUndo does and undoes to the
// page's start; discarded it gives back the picture as it was.
TEST_F(SessionFamilyTest, CanvasPageKeptAndDiscarded)
{
    const std::vector<uint8_t> start = record(*picture);
    // A second picture built from the same record is resized directly and serves as the yardstick
    // for the page's result.
    std::unique_ptr<Picture> expected = fromRecord(start);
    core().fill = GColor(10, 20, 30, 255);
    ASSERT_TRUE(expected->resizeCanvasNoUndo(GSize(50, 36), 8, core().fill));
    for (int mode : {2, 1}) {
        doubles::TutorDouble tutor;
        tutor.size = GSize(50, 36);
        tutor.placement = 8;
        ASSERT_TRUE(picture->beginModalSession(new TutorPageModalSession(picture.get(), 19, &tutor)));
        // The page hands the picture's current size to the tutor at its start, before the wanted
        // size is used.
        EXPECT_EQ(tutor.givenSize, GSize(W, H));
        ASSERT_TRUE(picture->endModalSession(mode));
        if (mode == 2) {
            EXPECT_EQ(record(*picture), start);
        }
    }
    // The kept page leaves the picture modified, so the flag is set by hand on the directly
    // resized one before comparing.
    expected->setModified(true);
    expectSamePicture(*picture, *expected, "kept");
    ASSERT_EQ(bottomList().size(), 1u);
    EXPECT_STREQ(bottomList()[0]->name().c_str(), "Seite 19 (Aufgaben-Assistent)");
    ASSERT_TRUE(picture->undo());
    EXPECT_EQ(record(*picture), start);
    ASSERT_TRUE(picture->redo());
    expectSamePicture(*picture, *expected, "redone");
}

TEST_F(SessionFamilyTest, TutorMenuOnTheService)
{
    SessionSrv srv;
    // A session that is not modal goes straight onto the service without a picture, and the
    // pointer is not used after remove.
    auto* menu = new TutorMenuSession;
    ASSERT_TRUE(srv.push(menu));
    EXPECT_TRUE(srv.hasSession(kSessionTutorMenu));
    EXPECT_TRUE(srv.remove(menu));
    EXPECT_FALSE(srv.hasSession(kSessionTutorMenu));
}

}  // namespace
