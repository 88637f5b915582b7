/*
 * Checks how the core opens, keeps, restarts and ends effect sessions, and how tool modes and
 * brushes change around them. The fixture holds a picture with a background and one object layer
 * behind a window double that logs the calls it gets. Ending a session may raise a modal question;
 * a Question object answers it from a prepared list of buttons, so a test has to fill that list
 * before the call that asks. The result is then read from the current session, the tool, the
 * pixels or the log.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BrushDialog.h"
#include "BrushSrv.h"
#include "Config.h"
#include "Core.h"
#include "CoreTestKit.h"
#include "GParamSet.h"
#include "Layer.h"
#include "Picture.h"
#include "PixMapARGB32.h"
#include "PlatMessage.h"
#include "PlatModal.h"
#include "Selection.h"
#include "SessionFamily.h"
#include "ShellWindow.h"
#include "TNotFixedDialog.h"
#include "ToolModeSrv.h"
#include "VclControl.h"

namespace {

constexpr EffectId kBrightContrast = 6;
constexpr int kLasso = 5;
constexpr int kBrush = 11;

// Answers the pending-effect question and tells what it showed.
struct Question {
    // Used from the front, one name for each question expected. A question beyond the list fails
    // the assertion in the hook.
    std::vector<const char*> buttons;  // "YesButton", "NoButton", "CancelButton"
    int asked = 0;
    std::string text;
    bool box = false;
    plat::ModalHook previous;

    // The hook captures this object's address, so a Question is used in place and not copied. It
    // must be alive for every call that may ask.
    Question()
    {
        previous = plat::setModalHook([this](plat::ModalLoop& loop) {
            auto* dialog = dynamic_cast<TNotFixedDialog*>(TWinControl::FindControl(loop.window));
            ASSERT_NE(dialog, nullptr);
            ++asked;
            // Text and check box are read before the click, because the click ends the dialog.
            text = dialog->textLabel()->GetCaption().c_str();
            box = dialog->checkBox("CheckBox")->GetVisible();
            ASSERT_FALSE(buttons.empty());
            dialog->button(buttons.front())->Click();
            buttons.erase(buttons.begin());
        });
    }
    // Puts the earlier hook back, so none is left pointing at a destroyed object.
    ~Question() { plat::setModalHook(previous); }
};

class CoreEffect : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(core.init());
        auto* p = new GH::Picture(GSize(8, 6));
        p->background()->fill(GColor(100, 150, 200, 255));
        // Inserted above the background: layer 0 is the background and layer 1 this object, which
        // is how the tests address them.
        GH::Layer* object = new GH::Object(GPoint(1, 1), GSize(3, 3), p);
        object->fill(GColor(10, 20, 30, 255));
        p->insertLayer(object, p->layerCount());
        ASSERT_TRUE(p->beginDefaultSession());
        window = std::make_unique<ShellWindowDouble>(p);
        picture = p;
        // A global setting that another test may have changed, so it is set explicitly here.
        theConfig.keepPaintLayer = false;
    }
    void TearDown() override { window.reset(); }

    // Returns null both without a modal session and with one of another kind. The type id is
    // checked first, which makes the static_cast valid.
    GH::EffectModalSession* session() const
    {
        GH::ModalSession* s = picture->currentModalSession();
        return s && s->typeId() == GH::kSessionEffect ? static_cast<GH::EffectModalSession*>(s) : nullptr;
    }
    // Packs the first three bytes of the first pixel into one number, enough to notice a changed
    // colour.
    uint32_t firstPixel() const
    {
        const uint8_t* p = picture->background()->image()->pixels();
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    }
    int currentTool() const { return int(core.toolModeSrv->current(false)->id()); }
    // Needs an open session. All parameters are exported and only one is replaced, so the others
    // keep their values when the set is applied.
    void setBrightness(int value)
    {
        ::Effect* effect = session()->layer()->effect();
        GParamSet set;
        effect->exportParams(set);
        set.setInt("Brightness", value);
        // Taken and applied, as the effect panel does.
        session()->layer()->setEffectParams(set);
    }
    void paintOnePixel()
    {
        Selection* mask = session()->layer()->paintMask();
        // Written straight into the mask's memory, so the bounds have to be recomputed by hand
        // afterwards.
        mask->pixels()[0] = 255;
        mask->recomputeBounds();
    }

    coretest::ProgramFolder folder;
    plat::ScopedMessageRecorder messages;
    // Declared after the scratch folder and therefore destroyed while that folder still exists.
    Core core;
    std::unique_ptr<ShellWindowDouble> window;
    GH::Picture* picture = nullptr;
};

TEST_F(CoreEffect, TheLassoOnAnObjectPaintsWithTheBrushAndOnTheBackgroundStays)
{
    const struct {
        int layer;
        int tool;
    } cases[] = {{1, kBrush}, {0, kLasso}};
    for (const auto& c : cases) {
        picture->setActiveLayer(c.layer);
        // Another tool is chosen first, so the tool left by the previous round cannot satisfy the
        // check.
        core.selectToolMode(1, false);
        ASSERT_TRUE(core.startEffect(kLasso, kBrightContrast, -1)) << c.layer;
        EXPECT_EQ(currentTool(), c.tool);
        ASSERT_NE(session(), nullptr);
        // The paint mode stays 0 in both rounds, even where the lasso was exchanged for the brush;
        // asking for the brush directly gives 1, as the next test shows.
        EXPECT_EQ(session()->layer()->paintMode(), 0);
        EXPECT_EQ(core.lastEffectId, kBrightContrast);
        EXPECT_TRUE(core.isEffectSessionOpen());
        ASSERT_TRUE(core.endEffectSession(1, false));
        EXPECT_EQ(session(), nullptr);
    }
}

TEST_F(CoreEffect, TheOpenSessionIsKeptWithoutAPresetAndRestartedWithOne)
{
    ASSERT_TRUE(core.startEffect(kBrush, kBrightContrast, -1));
    GH::EffectModalSession* first = session();
    EXPECT_EQ(first->layer()->paintMode(), 1);
    // The same request without a preset must return the same session object, not an equal new one.
    ASSERT_TRUE(core.startEffect(kBrush, kBrightContrast, -1));
    EXPECT_EQ(session(), first);
    // Neutral and unpainted: ended without a question, a new one begins.
    Question question;
    ASSERT_TRUE(core.startEffect(kBrush, kBrightContrast, 0));
    EXPECT_EQ(question.asked, 0);
    ASSERT_NE(session(), nullptr);
    GParamSet set;
    session()->layer()->effect()->exportParams(set);
    int brightness = 0;
    ASSERT_TRUE(set.getInt("Brightness", brightness));
    // Neutral brightness is 0, so another value shows that the preset was loaded into the new
    // session.
    EXPECT_NE(brightness, 0);
}

TEST_F(CoreEffect, TheQuestionComesOnlyWhenTheResultMatters)
{
    const struct {
        int tool;
        int brightness;
        bool paint;
        bool offer;
        int asked;
        bool paintedText;
        bool box;
    } cases[] = {
        {kLasso, 0, false, true, 0, false, false},   // neutral, not painted: discarded at once
        {kLasso, 20, false, false, 1, false, false},  // changed, not painted
        {kBrush, 0, false, true, 0, false, false},   // painted, neutral, nothing painted
        {kBrush, 0, true, true, 1, true, true},      // painted, neutral, a painted pixel
        {kBrush, 20, false, true, 1, false, false},  // painted, changed, nothing painted
        {kBrush, 20, true, false, 1, true, false},   // without the offer no box
    };
    // In the fourth case brightness is 0 but a pixel is painted: one question, with the painted
    // wording and the box. In the fifth, brightness 20 with nothing painted also asks, but without
    // the box although it was offered. The box therefore needs both the offer and a painted pixel.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tool << " " << c.brightness << " " << c.paint << " " << c.offer);
        ASSERT_TRUE(core.startEffect(c.tool, kBrightContrast, -1));
        setBrightness(c.brightness);
        if (c.paint)
            paintOnePixel();
        // Fetched while the session is open; afterwards there is no layer to ask.
        const GString name = session()->layer()->effect()->name();
        Question question;
        // One answer is prepared for every case. Where no question comes it stays unused, and
        // ending the session must still succeed.
        question.buttons = {"NoButton"};
        EXPECT_TRUE(core.endEffectSession(2, c.offer));
        EXPECT_EQ(question.asked, c.asked);
        EXPECT_EQ(session(), nullptr);
        if (c.asked) {
            EXPECT_EQ(question.text, std::string(TNotFixedDialog::question(name, c.paintedText).c_str()));
            EXPECT_EQ(question.box, c.box);
        }
    }
}

TEST_F(CoreEffect, CancelKeepsTheSessionAndNothingNewBegins)
{
    const uint32_t original = firstPixel();
    ASSERT_TRUE(core.startEffect(kLasso, kBrightContrast, -1));
    setBrightness(20);
    GH::EffectModalSession* open = session();
    Question question;
    // Used in order by the three calls below: ending the session, beginning another effect, and
    // ending it again.
    question.buttons = {"CancelButton", "CancelButton", "YesButton"};
    EXPECT_FALSE(core.endEffectSession(2, false));
    EXPECT_EQ(session(), open);
    // Another effect would end this one first: cancelled again, so nothing opens.
    EXPECT_FALSE(core.beginEffectSession(picture->background(), false, 7, -1));
    EXPECT_EQ(session(), open);
    EXPECT_EQ(core.lastEffectId, kBrightContrast);
    // Yes applies: the background keeps the brighter pixels.
    EXPECT_TRUE(core.endEffectSession(2, false));
    EXPECT_EQ(question.asked, 3);
    EXPECT_EQ(session(), nullptr);
    EXPECT_NE(firstPixel(), original);
    // Without a session there is nothing to end.
    EXPECT_FALSE(core.endEffectSession(0, false));
}

TEST_F(CoreEffect, SelectingTheCurrentToolChangesNothingUnlessForced)
{
    // Forced, so the brush is current whatever was selected before; the log is then cleared to
    // show only the calls that follow.
    core.selectToolMode(kBrush, true);
    window->log.clear();
    EXPECT_TRUE(core.selectToolMode(kBrush, false));
    EXPECT_TRUE(window->log.empty());
    EXPECT_TRUE(core.selectToolMode(kBrush, true));
    EXPECT_EQ(window->log, (std::vector<std::string>{"button 11", "panel 11"}));

    // A selection tool makes the background the active layer.
    picture->setActiveLayer(1);
    // Cleared after the layer change, so entries it may have caused do not mix with those of the
    // tool change.
    window->log.clear();
    core.selectToolMode(kLasso, false);
    EXPECT_EQ(window->log, (std::vector<std::string>{"button 5", "panel 5"}));
    EXPECT_EQ(picture->activeLayerIndex(), 0);

    // A temporary switch comes back to the tool before it.
    core.selectToolModeTemporarily(13);
    EXPECT_EQ(currentTool(), 13);
    // The tool to return to is kept in savedToolId during the switch; 0 after the restore means
    // that none is waiting.
    EXPECT_EQ(core.savedToolId, kLasso);
    core.restoreToolMode();
    EXPECT_EQ(currentTool(), kLasso);
    EXPECT_EQ(core.savedToolId, 0);

    // A new brush for the current tool repaints the active window.
    window->log.clear();
    core.selectToolMode(kBrush, false);
    // Choosing the brush logs entries of its own. They are dropped so that the repaint stands
    // alone.
    window->log.clear();
    // A clone is passed on, so the tool does not share the object held by the brush service.
    core.setToolBrush(core.brushSrv->brushAt(3)->clone());
    EXPECT_EQ(window->log, (std::vector<std::string>{"repaint"}));
}

TEST_F(CoreEffect, TheBrushDialogFollowsTheCurrentToolAndItsBrush)
{
    TBrushDialog dialog(nullptr);
    core.brushDialog = &dialog;
    core.selectToolMode(kBrush, false);
    GH::Brush* const brushOfTheTool = core.toolModeSrv->current(false)->brush();
    ASSERT_NE(brushOfTheTool, nullptr);
    EXPECT_EQ(dialog.getBrush(), brushOfTheTool);

    GH::Brush* const chosen = core.brushSrv->brushAt(4)->clone();
    // The comparison below is by address: the dialog must show this very brush, not an equal one.
    core.setToolBrush(chosen);
    EXPECT_EQ(dialog.getBrush(), chosen);

    // A tool without a brush leaves the dialog showing none.
    core.selectToolMode(kLasso, false);
    EXPECT_EQ(dialog.getBrush(), core.toolModeSrv->current(false)->brush());
    // The dialog is a local object, so the core's pointer is cleared before it goes out of scope.
    core.brushDialog = nullptr;
}

}  // namespace
