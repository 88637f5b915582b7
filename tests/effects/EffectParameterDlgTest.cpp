// The main window's effect panel over a picture whose background carries a
// small effect with a one-bar panel, with a host double that records what the
// panel asks of the main window.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Layer.h"
#include "Picture.h"

#include "EffectModel.h"
#include "EffectParameterDlg.h"
#include "GModule.h"
#include "GcButton.h"
#include "GcComboBox.h"
#include "GcTrackBar.h"
#include "PixMapARGB32.h"
#include "PlatResource.h"
#include "PreviewBoxDlg.h"
#include "VclApplication.h"
#include "VclComCtrls.h"
#include "VclForm.h"

#include "BarEffect.h"

namespace {

// The double of BarEffect.h under its own id and name.
struct LevelEffect : effects_test::BarEffect {
    // The id must agree with the one Host::createEffect answers to, as the quick preview gets its
    // copy of the effect from there.
    LevelEffect() : BarEffect(202, "Pegel") {}
};

// An effect without parameters or panel.
class PlainEffect : public InternEffectNoParams {
public:
    EffectId id() const override { return 203; }
    int16_t group() const override { return 14000; }
    GString name() const override { return "Schlicht"; }
    bool apply(const ClipRect&, PixMapARGB32&, const PixMapARGB32&, const PixChannel*) override { return true; }
};

// Counts or records the panel's requests and carries none of them out, so a test can tell what was
// asked and how often.
struct Host : EffectPanelHost {
    void restartPreviewTimer() override { ++previewRestarts; }
    void applyEffect() override { ++applies; }
    void closeEffect() override { ++closes; }
    void setEffectPaintMode(bool on) override { paintModes.push_back(on); }
    TComponent* mainWindow() override { return nullptr; }
    void setMainWindowEnabled(bool on) override
    {
        // Throws before mainEnabled changes, and only when disabling. Enabling still works, so the
        // panel can clean up after a failed open.
        if (!on && throwOnDisable)
            throw std::runtime_error("no dialog");
        mainEnabled = on;
    }
    GH::Layer* previewLayer() override { return layer; }
    void invalidateEffectArea(GH::Layer*) override { ++invalidations; }
    void countUsage(const char* counter) override { counters.push_back(counter); }
    // Makes a new object on each call for the one id it knows, and answers null for other ids.
    GH::Effect* createEffect(EffectId id) override { return id == 202 ? new LevelEffect : nullptr; }
    GSkin* iconsSkin() override { return nullptr; }

    int previewRestarts = 0, applies = 0, closes = 0, invalidations = 0;
    std::vector<bool> paintModes;
    std::vector<std::string> counters;
    bool mainEnabled = true;
    bool throwOnDisable = false;
    GH::Layer* layer = nullptr;
};

class EffectParameterDlg : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The module and the application have to be set up before the first window is made.
        initAppModule(plat::programInstance());
        Application->Initialize();
        picture = std::make_unique<GH::Picture>(GSize(40, 30));
        ASSERT_TRUE(picture->beginDefaultSession());
        // Belongs to the layer once attached. The fixture's pointer is only borrowed and is
        // invalid after the effect has been detached and freed.
        effect = new LevelEffect;
        ASSERT_TRUE(picture->background()->attachEffect(effect, 0));
        host.layer = picture->background();
        // The main window's panel area has its window before any panel
        // comes in: so has the host here.
        hostForm = std::make_unique<TForm>(nullptr);
        hostForm->HandleNeeded();
        panel = std::make_unique<TEffectParameterDlg>(nullptr, &host);
        panel->setNativeParent(hostForm.get());
        panel->setSize(212, 200);
        // Comes last, when the panel is complete, so that changes of the effect's parameters reach
        // it from here on.
        previous = setEffectRefreshListener(panel.get());
    }
    void TearDown() override
    {
        // The order matters: first no more refreshes go to the panel, then it lets go of the layer
        // and of its native parent, and only then is it destroyed, before the form it sat in. The
        // effect and the picture go last.
        setEffectRefreshListener(previous);
        panel->setObject(nullptr);
        panel->setNativeParent(nullptr);
        panel.reset();
        hostForm.reset();
        // Some tests have already detached the effect themselves.
        if (picture->background()->effect())
            picture->background()->detachEffect(false, false, true);
        picture.reset();
    }
    // A press at the bar's thumb for from, moves to the x for each value, and
    // the release: the user's drag.
    void dragBar(GcTrackBar* bar, const std::vector<int>& xs)
    {
        // The list must not be empty: its first x is the press and its last the release. Every x
        // is also sent as a move with the left button held, and the release comes with no button
        // down.
        const TShiftState left = TShiftState() << ssLeft;
        bar->mouseDown(left, GPoint(xs.front(), 10));
        for (int x : xs)
            bar->mouseMove(left, GPoint(x, 10));
        bar->mouseUp(TShiftState(), GPoint(xs.back(), 10));
    }

    std::unique_ptr<GH::Picture> picture;
    LevelEffect* effect = nullptr;
    Host host;
    std::unique_ptr<TForm> hostForm;
    std::unique_ptr<TEffectParameterDlg> panel;
    EffectRefreshListener* previous = nullptr;
};

TEST_F(EffectParameterDlg, ShowsTheEffectAndLaysItOut)
{
    panel->setObject(picture->background());
    EXPECT_TRUE(panel->isEnabled());
    EXPECT_EQ(panel->getText(), "Pegel");
    InternEffectPanel* own = effect->panel();
    EXPECT_TRUE(own->GetVisible());
    // x0 = (212 - 89 - 5 - 89) / 2 = 14; y = 21 + 10.
    EXPECT_EQ(own->GetLeft(), 1);
    EXPECT_EQ(own->GetTop(), 31);
    // The effect's own panel starts at 31 and is 53 high, with a gap of 5 below it, so the first
    // button row is at 89.
    const int y = 31 + 53 + 5;
    EXPECT_EQ(panel->paintButton->getLeft(), 14);
    EXPECT_EQ(panel->paintButton->getTop(), y);
    EXPECT_EQ(panel->fastPreviewButton->getLeft(), 14 + 89 + 5);
    // The preview button starts at 108 and is 24 wide; with the gap of 5 the reset button starts
    // at 137.
    EXPECT_EQ(panel->resetButton->getLeft(), panel->fastPreviewButton->getLeft() + 24 + 5);
    EXPECT_EQ(panel->applyButton->getTop(), y + 25 + 5);
    EXPECT_EQ(panel->cancelButton->getLeft(), 14 + 89 + 5);
    EXPECT_TRUE(panel->fastPreviewButton->isVisible());
    EXPECT_TRUE(panel->resetButton->isVisible());
    // With an effect shown the height is 149. Without one, as checked at the end, a fixed 10 takes
    // the place of the panel and its gaps, which gives 91.
    EXPECT_EQ(panel->getPreferredSize(), GSize(212, 21 + 53 + 15 + 25 + 35));
    EXPECT_EQ(panel->blendBox->getItemCount(), 19);
    panel->setObject(nullptr);
    EXPECT_FALSE(panel->isEnabled());
    EXPECT_EQ(panel->getPreferredSize(), GSize(212, 21 + 10 + 25 + 35));
}

TEST_F(EffectParameterDlg, AnEffectWithoutParametersHasNoPreviewOrResetButton)
{
    // The fixture's effect goes away here, so its pointer is not used in the rest of the test.
    // TearDown detaches the new effect in its place.
    picture->background()->detachEffect(false, false, true);
    ASSERT_TRUE(picture->background()->attachEffect(new PlainEffect, 0));
    panel->setObject(picture->background());
    EXPECT_TRUE(panel->isEnabled());
    EXPECT_FALSE(panel->fastPreviewButton->isVisible());
    EXPECT_FALSE(panel->resetButton->isVisible());
    EXPECT_TRUE(panel->applyButton->isVisible());
    // The same height as for an empty panel, since there is no effect panel to make room for.
    EXPECT_EQ(panel->getPreferredSize(), GSize(212, 21 + 10 + 25 + 35));
}

TEST_F(EffectParameterDlg, BlendModeAndTransparencyAreUndoableAndFollowUndo)
{
    GH::Layer* layer = picture->background();
    panel->setObject(layer);
    // Passing false sets the box without a report, so the handler is called by hand below.
    panel->blendBox->setItemIndex(3, false);
    // The user's choice reaches the handler as the box reports it.
    panel->blendBox->getVclComboBox()->OnChange(panel->blendBox->getVclComboBox());
    EXPECT_EQ(layer->effectMixOp(), 3);
    EXPECT_EQ(host.counters, std::vector<std::string>{"FxPaintModeChanged"});
    ASSERT_TRUE(picture->canUndo());

    // Dragging re-mixes at once without a step; the release makes one.
    GcTrackBar* bar = panel->transparencyBar;
    // Four moves change the transparency, but the usage counter grows by one only, from 1 to 2:
    // just the release is recorded as a step.
    dragBar(bar, {2, 20, 30, 40});
    EXPECT_GT(layer->effectTransparency(), 0);
    EXPECT_GT(host.invalidations, 0);
    EXPECT_EQ(host.counters.size(), 2u);
    EXPECT_EQ(host.counters.back(), "FxPaintModeTranspChanged");
    const int released = bar->getPosition();
    EXPECT_EQ(layer->effectTransparency(), released);

    ASSERT_TRUE(picture->undo());
    // The undo leads back to the value at the press and not to one of those passed during the
    // drag, and the bar follows.
    EXPECT_EQ(layer->effectTransparency(), bar->getPressPosition());
    EXPECT_EQ(bar->getPosition(), bar->getPressPosition());
    // The second step back is the blend mode chosen first.
    ASSERT_TRUE(picture->undo());
    EXPECT_EQ(panel->blendBox->getItemIndex(), 0);
    ASSERT_TRUE(picture->redo());
    EXPECT_EQ(panel->blendBox->getItemIndex(), 3);
    // Following the undo and redo executed nothing new.
    EXPECT_EQ(host.counters.size(), 2u);
}

TEST_F(EffectParameterDlg, ResetRestoresTheDefaultsWithOneRefresh)
{
    panel->setObject(picture->background());
    // Setting the bar fires its change event, which carries 77 into the effect.
    effect->panelBar->bar->SetPosition(77);
    EXPECT_EQ(effect->level, 77);
    // Taken after the bar's change, so that only the restarts caused by the reset are counted.
    const int restarts = host.previewRestarts;
    panel->resetParams();
    EXPECT_EQ(effect->level, 40);
    EXPECT_EQ(effect->panelBar->bar->GetPosition(), 40);
    // The reset also moves the bar back to 40, but that must not count as a change of its own.
    EXPECT_EQ(host.previewRestarts, restarts + 1);
}

TEST_F(EffectParameterDlg, ButtonsReachTheMainWindow)
{
    panel->setObject(picture->background());
    panel->paintButton->press();
    // The first press switches paint mode on.
    EXPECT_EQ(host.paintModes, std::vector<bool>{true});
    panel->applyButton->press();
    panel->cancelButton->press();
    EXPECT_EQ(host.applies, 1);
    EXPECT_EQ(host.closes, 1);
    panel->enableButtons(false);
    EXPECT_FALSE(panel->applyButton->isEnabled());
    EXPECT_FALSE(panel->paintButton->isEnabled());
}

TEST_F(EffectParameterDlg, QuickPreviewCancelKeepsAndOkCopiesTheParameters)
{
    panel->setObject(picture->background());
    panel->openQuickPreview();
    TPreviewBoxDlg* dialog = panel->quickPreview();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(host.mainEnabled);
    EXPECT_FALSE(panel->applyButton->isEnabled());
    // The cast is valid because the host's createEffect makes a LevelEffect. This is a separate
    // object: moving its bar leaves the layer's effect at 40 until OK is clicked.
    auto* copy = static_cast<LevelEffect*>(dialog->effect());
    EXPECT_EQ(copy->level, 40);
    copy->panelBar->bar->SetPosition(90);
    dialog->cancelClicked(nullptr);
    // The end of the dialog is checked after the message queue has run.
    Application->ProcessMessages();
    EXPECT_EQ(panel->quickPreview(), nullptr);
    EXPECT_EQ(effect->level, 40);
    EXPECT_TRUE(host.mainEnabled);
    EXPECT_TRUE(panel->applyButton->isEnabled());

    panel->openQuickPreview();
    dialog = panel->quickPreview();
    ASSERT_NE(dialog, nullptr);
    static_cast<LevelEffect*>(dialog->effect())->panelBar->bar->SetPosition(65);
    // Read after the copy's bar was moved, so the one restart expected below belongs to OK alone.
    const int restarts = host.previewRestarts;
    dialog->okClicked(nullptr);
    Application->ProcessMessages();
    EXPECT_EQ(effect->level, 65);
    // Mend: the panel shows the values taken over.
    EXPECT_EQ(effect->panelBar->bar->GetPosition(), 65);
    EXPECT_EQ(host.previewRestarts, restarts + 1);
    EXPECT_TRUE(host.mainEnabled);
}

TEST_F(EffectParameterDlg, AFailedOpenLeavesTheMainWindowWorking)
{
    panel->setObject(picture->background());
    host.throwOnDisable = true;
    // The host's exception must not get out of this call: the open is given up, no dialog remains
    // and the buttons work again.
    panel->openQuickPreview();
    EXPECT_EQ(panel->quickPreview(), nullptr);
    EXPECT_TRUE(host.mainEnabled);
    EXPECT_TRUE(panel->applyButton->isEnabled());
    EXPECT_EQ(effect->level, 40);
}

// Mend: the effect ends (applied, detached) and frees its panel while the
// panel shows it; the panel forgets it and is not touched again.
TEST_F(EffectParameterDlg, AnEffectEndingTakesItsPanelAlong)
{
    GH::Layer* layer = picture->background();
    panel->setObject(layer);
    ASSERT_EQ(effect->panel()->GetParent(), panel->getNativeWindow());
    // Counted while the effect's panel is still a child, so exactly one fewer is expected once the
    // effect is gone.
    const int children = panel->getNativeWindow()->GetControlCount();
    layer->detachEffect(false, false, true);
    effect = nullptr;
    EXPECT_EQ(panel->getNativeWindow()->GetControlCount(), children - 1);
    // The same layer is set again on purpose: the panel has to look at its effect anew and not
    // take the unchanged pointer to mean that nothing happened.
    panel->setObject(layer);
    EXPECT_FALSE(panel->isEnabled());
    ASSERT_TRUE(layer->attachEffect(new LevelEffect, 0));
    panel->setObject(layer);
    EXPECT_TRUE(panel->isEnabled());
    // Detached while shown, this time with a panel that came in later. TearDown then finds no
    // effect and skips its own detach.
    layer->detachEffect(false, false, true);
}

TEST_F(EffectParameterDlg, ALayerGoingAwayClearsThePanelAndClosesTheQuickPreview)
{
    auto* object = new GH::Object(GPoint(0, 0), GSize(20, 10), picture.get());
    object->image()->fill(GColor(10, 20, 30, 255));
    ASSERT_TRUE(object->attachEffect(new LevelEffect, 0));
    host.layer = object;
    panel->setObject(object);
    panel->openQuickPreview();
    ASSERT_NE(panel->quickPreview(), nullptr);
    // Deleted while both the panel and the open quick preview still use it. Both must have let go
    // by the time delete returns, as no messages are processed before the checks.
    delete object;
    EXPECT_EQ(panel->getObject(), nullptr);
    EXPECT_EQ(panel->quickPreview(), nullptr);
    EXPECT_FALSE(panel->isEnabled());
    EXPECT_TRUE(host.mainEnabled);
    // Whatever the closed dialog left in the queue is handled while the panel still exists.
    Application->ProcessMessages();
}

}  // namespace
