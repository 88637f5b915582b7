// The Effects menu, the tool and one-click buttons and the view and
// effect-session commands of the main window, over a real core.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <unistd.h>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Config.h"
#include "Core.h"
#include "CoreTestKit.h"
#include "EffectModel.h"
#include "EffectSrv.h"
#include "GIniFile.h"
#include "GImageFormat.h"
#include "GParamSet.h"
#include "GcButton.h"
#include "GcComboBox.h"
#include "GcSimple.h"
#include "GcTrackBar.h"
#include "Layer.h"
#include "MainForm.h"
#include "PicFrame.h"
#include "Picture.h"
#include "PixMapARGB32.h"
#include "PlatMessage.h"
#include "PlatModal.h"
#include "Selection.h"
#include "Session.h"
#include "SessionFamily.h"
#include "SkinFormEnv.h"
#include "SkinSrv.h"
#include "ToolMode.h"
#include "ToolModeSrv.h"
#include "UserLogSrv.h"
#include "VclApplication.h"
#include "VclMenu.h"
#include "VclTimer.h"

namespace {

using coretest::coreFormSkin;
using coretest::ProgramFolder;

// Drives a real main window through its menu items, buttons, timers and zoom controls, and checks
// the resulting effect sessions, current tool, pixels, undo steps and usage counters. The fixture
// builds a Core and a TMainForm for every test and publishes them through the globals theCore,
// theConfig and skinFormEnv(), so two fixtures cannot be alive at once in one process. A test
// typically opens a picture, calls a click handler directly and then reads the state back from the
// picture, the form or theCore. Where a handler opens a modal dialog, a ScopedModalScript with the
// answers has to exist before the call.
class ShellFixture : public ::testing::Test {
protected:
    // The order matters: the data path is redirected before Config and Core are built, theCore is
    // set before the form that relies on it, and the old skin environment is saved before its
    // formSkin is replaced.
    void SetUp() override
    {
        m_xdg.emplace("XDG_DATA_HOME", m_folder.path() + "xdg");
        theConfig = Config();
        m_core = std::make_unique<Core>();
        // A failed init leaves SetUp here, with m_form still null. googletest calls TearDown even
        // then, which is why TearDown tests m_form.
        ASSERT_TRUE(m_core->init());
        theCore = m_core.get();
        m_env = skinFormEnv();
        skinFormEnv().formSkin = coreFormSkin;
        m_form = new TMainForm(Application);
        m_form->finishStartup();
    }
    // Takes things down in the reverse order of SetUp. The form goes first and pending messages
    // are processed while theCore still points to a live core; only then are the global pointer,
    // the core and the environment variable released.
    void TearDown() override
    {
        if (m_form) {
            // Open effect sessions end discarded, changed pictures close
            // without their question.
            for (TPicFrame* frame : m_form->framePanel->frames()) {
                GH::Picture* picture = frame->getPicture();
                // Sessions can be nested, so they are ended one by one until none is left or the
                // default session is reached. A session that refuses to end breaks the loop, which
                // would otherwise never finish.
                while (picture->currentModalSession() &&
                       picture->currentModalSession()->typeId() != GH::kSessionDefaultModal)
                    if (!picture->endModalSession(2))
                        break;
                picture->setModified(false);
            }
        }
        delete m_form;
        m_form = nullptr;
        Application->ProcessMessages();
        skinFormEnv() = m_env;
        theCore = nullptr;
        m_core.reset();
        m_xdg.reset();
    }

    // A picture of the size in a new window, grey ramps so that effects
    // change it; the window owns it.
    GH::Picture* openPicture(int width = 64, int height = 48)
    {
        auto* picture = new GH::Picture(GSize(width, height));
        PixMapARGB32* image = picture->background()->image();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image->argb()[y * width + x] = 0xFF000000u | uint32_t((x * 3) & 0xFF) << 16 |
                                               uint32_t((y * 5) & 0xFF) << 8 | uint32_t((x + y) & 0xFF);
        EXPECT_TRUE(m_form->openPictureWindow(picture));
        return picture;
    }

    // The tests compare counters with absolute numbers, so a count has to begin at zero in every
    // test. The new core and the data path inside the test's own folder serve that.
    int counted(const char* name) const { return theCore->userLogSrv->count(name); }
    int currentTool() const { return int(theCore->toolModeSrv->current(false)->id()); }
    // The skinned menu bar moved the Effects items into its popup.
    TMenuItem* effectsMenu() const
    {
        // The root is recognised by its content: whichever menu bar item directly holds
        // pluginMenuItem is the Effects menu. The published item is the fallback when no menu bar
        // button holds it.
        for (std::size_t i = 0; i < m_form->getMenuBarButtons().size(); ++i) {
            TMenuItem* root = m_form->getMenuBarItem(int(i));
            if (root->IndexOf(m_form->pluginMenuItem) >= 0)
                return root;
        }
        return Published<TMenuItem>(m_form, "EffectsMI");
    }

    // Declared first and so destroyed last: the environment variable and the core set up later use
    // paths inside this folder.
    ProgramFolder m_folder;
    // Built with the fixture, before SetUp runs, so it is already in place while the core and the
    // form start.
    plat::ScopedMessageRecorder m_messages;
    std::unique_ptr<Core> m_core;
    // Owned by the fixture, but a raw pointer, because TearDown must delete the form at an exact
    // point, before the core goes.
    TMainForm* m_form = nullptr;
    // The global skin environment as it was before SetUp changed it; TearDown writes it back.
    SkinFormEnv m_env;
    // Optional because the variable is set only in SetUp, once the folder path is known, and is
    // dropped by hand at the end of TearDown.
    std::optional<ghtest::ScopedEnv> m_xdg;
};

std::string caption(const TMenuItem* item) { return item->GetCaption().c_str(); }

// Gives null both without a session and with a session of another kind, such as the default one.
// The typeId test is what makes the static_cast valid, so it must stay in front of it.
GH::EffectModalSession* effectSession(GH::Picture* picture)
{
    GH::ModalSession* session = picture->currentModalSession();
    return session && session->typeId() == GH::kSessionEffect ? static_cast<GH::EffectModalSession*>(session)
                                                               : nullptr;
}

// ---------------------------------------------------------------------------

using EffectsMenu = ShellFixture;

// Captions are compared as bytes, not by language rules: capitals come before small letters, and
// "Ärger" comes last because its first byte lies above the ASCII range. A new item goes in front
// of the first caption that is not smaller, so of two equal captions the later one stands first.
TEST(EffectsMenuSort, InsertsByByteOrderAndAnEqualCaptionFirst)
{
    TMenuItem parent(nullptr);
    const char* order[] = {"b", "Ärger", "B", "a", "Z", "a"};
    std::vector<TMenuItem*> items;
    for (const char* c : order) {
        auto* item = new TMenuItem(&parent);
        item->SetCaption(c);
        TMainForm::insertMenuItemSorted(&parent, item);
        items.push_back(item);
    }
    std::vector<std::string> got;
    for (int i = 0; i < parent.GetCount(); ++i)
        got.push_back(caption(parent.GetItem(i)));
    EXPECT_EQ(got, (std::vector<std::string>{"B", "Z", "a", "a", "b", "Ärger"}));
    // The second "a" went before the first.
    EXPECT_EQ(parent.GetItem(2), items[5]);
    EXPECT_EQ(parent.GetItem(3), items[3]);
}

// The expected layout is: 0 repeat item, 1 separator, 2 "Malen", 3 separator, then ten category
// submenus from 4 to 13, a separator at effectEndIndex 14 and the plug-in submenu at 15.
// firstEffectIndex and effectEndIndex must agree with these positions.
TEST_F(EffectsMenu, FollowsTheGroupsTheOrderAndTheFixedItems)
{
    TMenuItem* menu = effectsMenu();
    ASSERT_GT(menu->GetCount(), 6);
    // The repeat item, captioned each time the menu opens.
    EXPECT_TRUE(menu->GetItem(0)->OnClick);
    EXPECT_EQ(menu->GetItem(0)->GetCount(), 0);
    EXPECT_EQ(caption(menu->GetItem(1)), "-");
    // Group 0 has one visible effect, the paint brush; the clone effect is
    // hidden.
    EXPECT_EQ(caption(menu->GetItem(2)), "Malen");
    EXPECT_EQ(menu->GetItem(2)->GetTag(), 36);
    EXPECT_EQ(caption(menu->GetItem(3)), "-");
    EXPECT_EQ(m_form->firstEffectIndex, 2);
    ASSERT_EQ(m_form->effectEndIndex, menu->GetCount() - 2);
    EXPECT_EQ(caption(menu->GetItem(menu->GetCount() - 2)), "-");

    // The category submenus in byte order, none empty.
    std::vector<std::string> groups;
    for (int i = 4; i < m_form->effectEndIndex; ++i)
        groups.push_back(caption(menu->GetItem(i)));
    EXPECT_EQ(groups, (std::vector<std::string>{"Farbfilter", "Kunstfilter", "Scharfzeichnungsfilter",
                                                "Sonstige Filter", "Stilisierungsfilter", "Störungsfilter",
                                                "Vergröberungsfilter", "Verzerrungsfilter", "Videofilter",
                                                "Weichzeichnungsfilter"}));

    // Every effect item anywhere: in byte order within its submenu, never a
    // hidden effect, the three short-cuts where they belong.
    std::vector<int> tags;
    // Checks neighbouring captions on every level it enters, then descends into submenus and
    // collects the tags of leaves that have a click handler. An item's tag is its effect id, so
    // the list can be checked for number and for hidden ids.
    std::function<void(TMenuItem*)> walk = [&](TMenuItem* parent) {
        for (int i = 0; i + 1 < parent->GetCount(); ++i)
            EXPECT_LE(std::strcmp(parent->GetItem(i)->GetCaption().c_str(),
                                  parent->GetItem(i + 1)->GetCaption().c_str()),
                      0)
                << caption(parent) << ": " << caption(parent->GetItem(i));
        for (int i = 0; i < parent->GetCount(); ++i) {
            TMenuItem* item = parent->GetItem(i);
            if (item->GetCount())
                walk(item);
            else if (item->OnClick && parent != effectsMenu())
                tags.push_back(item->GetTag());
        }
    };
    for (int i = 4; i < m_form->effectEndIndex; ++i)
        walk(menu->GetItem(i));
    // "Malen" stands directly in the Effects menu, outside the submenus that were walked, so its
    // id is added by hand. The walk has to supply the other 50.
    tags.push_back(36);
    EXPECT_EQ(tags.size(), 51u);  // 53 menu effects, two hidden
    for (int hidden : {34, 38})
        EXPECT_EQ(std::count(tags.begin(), tags.end(), hidden), 0) << hidden;

    TMenuItem* colour = menu->Find("Farbfilter");
    ASSERT_TRUE(colour);
    TMenuItem* channels = colour->Find("Kanäle");
    ASSERT_TRUE(channels);
    EXPECT_EQ(channels->GetCount(), 5);
    // "Kanäle" sorts after "Helligkeit/Kontrast" and before "Mit Verlauf färben".
    const int channelsAt = colour->IndexOf(channels);
    EXPECT_EQ(caption(colour->GetItem(channelsAt - 1)), "Helligkeit/Kontrast");
    EXPECT_EQ(caption(colour->GetItem(channelsAt + 1)), "Mit Verlauf färben");
    const struct {
        const char* name;
        UINT key;
    } keys[] = {{"Helligkeit/Kontrast", VK_F5}, {"Gamma Korrektur", VK_F6}, {"Rot/Grün/Blau", VK_F7}, {"Negativ", 0}};
    // "Negativ" with key 0 is the counter-example: an item without a short-cut must report none.
    for (const auto& k : keys)
        EXPECT_EQ(colour->Find(k.name)->GetShortCut(), TShortCut(k.key)) << k.name;

    // The plug-in submenu with nothing found.
    TMenuItem* plugins = menu->GetItem(menu->GetCount() - 1);
    EXPECT_EQ(plugins, m_form->pluginMenuItem);
    EXPECT_EQ(caption(plugins), "Plugin Filter");
    ASSERT_EQ(plugins->GetCount(), 3);
    EXPECT_EQ(caption(plugins->GetItem(0)), "Einstellungen...");
    EXPECT_EQ(caption(plugins->GetItem(1)), "-");
    EXPECT_EQ(caption(plugins->GetItem(2)), "leer");
    EXPECT_FALSE(plugins->GetItem(2)->GetEnabled());
    // A rebuild keeps the first two and does not pile up.
    theCore->effectSrv->buildPluginMenu(plugins, TNotifyEvent());
    EXPECT_EQ(plugins->GetCount(), 3);
}

TEST_F(EffectsMenu, AnItemStartsItsEffectAndCountsOnlyWhenStarted)
{
    TMenuItem* item = effectsMenu()->Find("Farbfilter")->Find("Helligkeit/Kontrast");
    item->Click();  // no picture: nothing
    EXPECT_EQ(counted("FxCalled006"), 0);

    GH::Picture* picture = openPicture();
    // Tool 1 is no selection tool, so starting the effect has to switch to tool 4. Beginning with
    // a tool that is kept would not show the switch.
    theCore->selectToolMode(1, false);
    item->Click();
    GH::EffectModalSession* session = effectSession(picture);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->effectId(), 6);
    EXPECT_EQ(currentTool(), 4);
    EXPECT_EQ(counted("FxCalled006"), 1);
    EXPECT_EQ(theCore->lastEffectId, 6);
}

// Every row holds the current tool, the effect to start and the tool expected for it. Tools 5 and
// 7 survive effect 6, while tools 1 and 3 give way to tool 4. Effects 22, 36 and 38 ask for tool
// 11 whatever was current, even over 5 and 7.
TEST_F(EffectsMenu, ToolForEffectKeepsASelectionToolAndPaintsForThree)
{
    const struct {
        int current;
        EffectId effect;
        int tool;
    } cases[] = {
        {5, 6, 5}, {7, 6, 7}, {1, 6, 4}, {3, 9, 4}, {4, 7, 4},
        {5, 22, 11}, {1, 36, 11}, {7, 38, 11},
    };
    for (const auto& c : cases) {
        theCore->selectToolMode(c.current, false);
        EXPECT_EQ(int(m_form->toolForEffect(c.effect)), c.tool) << c.current << " " << int(c.effect);
    }
}

// Items 1 and 67 are the ends of the accepted range; 0, 68 and -1 lie just outside it. The rows
// for effect 47 share one rule, preset = item - 14: item 26 gives 12 and item 39 gives 25.
TEST(EffectsMenuBrowser, MapsTheItemsByTheTable)
{
    const struct {
        int item;
        bool starts;
        int effect, preset;
    } cases[] = {
        {0, false, 0, 0},   {1, true, 56, 0},   {3, true, 41, -1}, {8, true, 0, -1},  {13, true, 8, 0},
        {14, true, 47, 0},  {26, true, 47, 12}, {39, true, 47, 25}, {40, true, 13, 0}, {47, true, 22, -1},
        {67, true, 15, 0},  {68, false, 0, 0},  {-1, false, 0, 0},
    };
    for (const auto& c : cases) {
        // 99 is no expected effect or preset, so a call that returns true without filling both
        // outputs fails the comparison.
        EffectId id = 99;
        int preset = 99;
        EXPECT_EQ(TMainForm::browserItemEffect(c.item, id, preset), c.starts) << c.item;
        if (c.starts) {
            EXPECT_EQ(int(id), c.effect) << c.item;
            EXPECT_EQ(preset, c.preset) << c.item;
        }
    }
}

// Item 0 starts nothing and item 20 starts effect 47. The FxCalled counter stays at zero here,
// whereas a click on the menu item raises it.
TEST_F(EffectsMenu, ABrowserItemStartsItsPresetWithoutCounting)
{
    GH::Picture* picture = openPicture();
    m_form->startBrowserEffect(0);
    EXPECT_FALSE(effectSession(picture));
    m_form->startBrowserEffect(20);
    ASSERT_TRUE(effectSession(picture));
    EXPECT_EQ(effectSession(picture)->effectId(), 47);
    EXPECT_EQ(counted("FxCalled047"), 0);
}

// ---------------------------------------------------------------------------

using ToolButtons = ShellFixture;

TEST_F(ToolButtons, EachButtonMakesItsToolCurrentAndCountsEveryClick)
{
    const struct {
        GcButton* TMainForm::*member;
        int tool;
        const char* counter;  // null: none
    } cases[] = {
        {&TMainForm::moverButton, 1, "ToolMover"},          {&TMainForm::zoomButton, 3, "ToolZoom"},
        {&TMainForm::selRectButton, 4, "ToolSel"},          {&TMainForm::selLassoButton, 5, "ToolSelLasso"},
        {&TMainForm::selPaintButton, 6, "ToolSelPaintMask"}, {&TMainForm::magicWandButton, 7, "ToolSelMagicWand"},
        {&TMainForm::cropButton, 8, "ToolCrop"},            {&TMainForm::horizonButton, 14, "ToolHorizon"},
        {&TMainForm::textButton, 9, "ToolText"},            {&TMainForm::redEyesButton, 101, "ToolRedEyes"},
        {&TMainForm::smoothButton, 102, "ToolSmooth"},      {&TMainForm::sharpenButton, 103, "ToolSharpen"},
        {&TMainForm::cloneButton, 104, "ToolClone"},        {&TMainForm::floodFillButton, 100, "ToolFloodFill"},
        {&TMainForm::gradientButton, 10, "ToolGradient"},   {&TMainForm::paintButton, 11, nullptr},
        {&TMainForm::penButton, 12, "ToolPen"},             {&TMainForm::pipetteButton, 13, "ToolPipette"},
    };
    for (const auto& c : cases) {
        GcButton* button = m_form->*c.member;
        // The second click shows that a tool button does not toggle: it stays down, its tool stays
        // current and the counter rises again.
        for (int click = 1; click <= 2; ++click) {
            m_form->toolButtonClick(button);
            EXPECT_EQ(currentTool(), c.tool);
            EXPECT_TRUE(button->isDown()) << c.tool;
            if (c.counter) {
                EXPECT_EQ(counted(c.counter), click) << c.counter;
            }
        }
        // Down states exclude each other, so after every tool the buttons of all the other rows
        // must be up.
        for (const auto& other : cases) {
            if (other.member != c.member) {
                EXPECT_FALSE((m_form->*other.member)->isDown()) << c.tool << " " << other.tool;
            }
        }
    }
}

TEST_F(ToolButtons, TheHandToolLeavesNoButtonDown)
{
    m_form->toolButtonClick(m_form->selLassoButton);
    ASSERT_TRUE(m_form->selLassoButton->isDown());
    // Tool 2 is chosen through the core and not by a button. The form still has to notice the
    // change and release the lasso button.
    theCore->selectToolMode(2, false);
    EXPECT_EQ(currentTool(), 2);
    for (GcButton* b : {m_form->moverButton, m_form->selLassoButton, m_form->paintButton, m_form->zoomButton})
        EXPECT_FALSE(b->isDown());
    // selectMoverTool reaches the same tool as the mover button but is not a user click, so
    // ToolMover stays at zero.
    m_form->selectMoverTool();
    EXPECT_EQ(currentTool(), 1);
    EXPECT_EQ(counted("ToolMover"), 0);
}

TEST_F(ToolButtons, EffectButtonsCountAlsoWhenTheEffectCannotStart)
{
    m_form->effectButtonClick(m_form->viredevButton);  // no picture
    EXPECT_EQ(counted("FxIconViredev"), 1);

    GH::Picture* picture = openPicture();
    // toolForEffect would keep tool 5 for an effect such as 6. Starting from 5 shows that the
    // effect buttons do not follow that rule and end at tool 4.
    theCore->selectToolMode(5, false);
    m_form->effectButtonClick(m_form->fxGammaButton);
    ASSERT_TRUE(effectSession(picture));
    EXPECT_EQ(effectSession(picture)->effectId(), 9);
    EXPECT_EQ(currentTool(), 4);  // the buttons take the rectangle selection
    EXPECT_EQ(counted("FxIconGamma"), 1);
}

TEST_F(ToolButtons, AutoContrastIsOneUndoStepAndCountsOnSuccess)
{
    m_form->autoContrastButtonClick(m_form->autoContrastButton);
    EXPECT_EQ(counted("AutoContrast"), 0);
    GH::Picture* picture = openPicture();
    // A copy of the 64 * 48 pixels, since the picture's own image is what the command changes.
    const std::vector<uint32_t> before(picture->background()->image()->argb(),
                                       picture->background()->image()->argb() + 64 * 48);
    m_form->autoContrastButtonClick(m_form->autoContrastButton);
    EXPECT_EQ(counted("AutoContrast"), 1);
    EXPECT_TRUE(picture->canUndo());
    EXPECT_NE(std::vector<uint32_t>(picture->background()->image()->argb(),
                                    picture->background()->image()->argb() + 64 * 48),
              before);
    // After a single undo nothing may be left to undo, which proves that the command recorded
    // exactly one step.
    picture->undo();
    EXPECT_FALSE(picture->canUndo());
    m_form->OnAutoColorMIClick(m_form);
    EXPECT_EQ(counted("AutoColor"), 1);
}

// FxIconWarp rises as soon as the dialog can be opened, WarpApplied only after a confirmed warp.
// Unlike the effect buttons, the warp button counts nothing while there is no picture.
TEST_F(ToolButtons, ACancelledWarpCountsTheButtonOnly)
{
    m_form->warpButtonClick(m_form->warpButton);
    EXPECT_EQ(counted("FxIconWarp"), 0);
    openPicture();
    {
        plat::ScopedModalScript script({{plat::ModalAction::clickCaption("Abbrechen")}});
        m_form->warpButtonClick(m_form->warpButton);
    }
    EXPECT_EQ(counted("FxIconWarp"), 1);
    EXPECT_EQ(counted("WarpApplied"), 0);
}

// ---------------------------------------------------------------------------

using ViewCommands = ShellFixture;

// Sets one integer parameter of the layer's effect as its panel does.
void changeParam(TMainForm* form, GH::Layer* layer, const char* name, int value)
{
    GParamSet params;
    layer->effect()->exportParams(params);
    params.setInt(name, value);
    layer->effect()->importParams(params);
    form->restartPreviewTimer();
}

TEST_F(ViewCommands, ParameterChangesInARowBecomeOneUndoStep)
{
    GH::Picture* picture = openPicture();
    m_form->effectButtonClick(m_form->fxBrCtrButton);
    GH::EffectModalSession* session = effectSession(picture);
    ASSERT_TRUE(session);
    GH::Layer* layer = picture->activeLayerOrBackground();
    ASSERT_TRUE(layer->effect());

    // The tick handler is called directly, so the test does not wait for real time. A tick without
    // a changed parameter must not record an undo step.
    m_form->effectParamTimerTick(m_form);  // nothing changed yet
    EXPECT_EQ(session->undoList().size(), 0u);
    for (int value : {10, 20, 30})
        changeParam(m_form, layer, "Brightness", value);
    EXPECT_TRUE(m_form->effectParamTimer->GetEnabled());
    // Handles the waiting change at once and stops the timer. The values 10, 20 and 30 were set
    // while it was pending, so they end up in one undo step together.
    m_form->flushEffectParamTimer();
    EXPECT_FALSE(m_form->effectParamTimer->GetEnabled());
    ASSERT_EQ(session->undoList().size(), 1u);
    EXPECT_EQ(std::string(picture->undoName().c_str()), "Effektparameter ändern");
    m_form->effectParamTimerTick(m_form);  // a quiet tick
    EXPECT_EQ(session->undoList().size(), 1u);
}

TEST_F(ViewCommands, ApplyingRightAfterAChangeCommitsItFirst)
{
    GH::Picture* picture = openPicture();
    m_form->effectButtonClick(m_form->fxBrCtrButton);
    GH::Layer* layer = picture->activeLayerOrBackground();
    changeParam(m_form, layer, "Brightness", 40);
    // Called without flushing the timer first: the value 40 is still waiting, and applyEffect
    // itself must take it in before the session ends.
    m_form->applyEffect();
    EXPECT_FALSE(effectSession(picture));

    // The same effect with the last value, run apart on the original pixels.
    GH::Picture reference(GSize(64, 48));
    std::unique_ptr<::Effect> effect(theCore->effectSrv->createEffect(6, -1));
    GParamSet params;
    effect->exportParams(params);
    params.setInt("Brightness", 40);
    effect->importParams(params);
    auto* source = new GH::Picture(GSize(64, 48));
    std::unique_ptr<GH::Picture> owner(source);
    // The same ramp as in openPicture. Both formulas must stay equal, or the reference is computed
    // from other pixels than the picture under test.
    PixMapARGB32* image = source->background()->image();
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            image->argb()[y * 64 + x] =
                0xFF000000u | uint32_t((x * 3) & 0xFF) << 16 | uint32_t((y * 5) & 0xFF) << 8 | uint32_t((x + y) & 0xFF);
    PixMapARGB32* target = reference.background()->image();
    ASSERT_TRUE(effect->apply(ClipRect(GSize(64, 48)), *target, *image, nullptr));
    // Samples every 97th of the 3072 pixels, 32 in all. As 97 is no multiple of the width 64, the
    // samples fall in different columns. Alpha is masked out, so only the colour is compared.
    for (int i = 0; i < 64 * 48; i += 97)
        ASSERT_EQ(target->argb()[i] & 0xFFFFFFu, picture->background()->image()->argb()[i] & 0xFFFFFFu) << i;
}

TEST_F(ViewCommands, TheZoomControlsAndTheRealPixels)
{
    m_form->Zoom100ButtonClick(m_form);  // no window: nothing
    EXPECT_EQ(counted("ViewRealRes"), 0);
    openPicture(400, 300);
    TPicFrame* frame = m_form->getActivePictureFrame();
    const struct {
        const char* text;
        double zoom;
    } boxes[] = {{"150%", 1.5}, {"abc", 1.5}, {"33%", 0.33}, {"25%", 0.25}, {"2000%", 20.0}};
    for (const auto& b : boxes) {
        // Each zoom change leaves the box with its fixed items.
        if (std::strcmp(b.text, "abc") == 0)
            m_form->zoomComboBox->addItem("abc");
        m_form->zoomComboBox->setText(b.text);
        // Makes sure the box really holds the text. Otherwise zoomFromComboBox would read an older
        // entry and the "abc" row, which expects the zoom to stay at 1.5, could pass without
        // testing anything.
        ASSERT_EQ(std::string(m_form->zoomComboBox->getText().c_str()), b.text);
        m_form->zoomFromComboBox();
        EXPECT_NEAR(frame->getZoom(), b.zoom, 1e-6) << b.text;
    }
    const struct {
        int position;
        double zoom;
    } tracks[] = {{25, std::pow(10.0, -0.5)}, {0, 0.1}, {50, 1.0}, {100, 10.0}};
    // The slider is logarithmic: zoom = 10 ^ ((position - 50) / 50). Position 0 gives 0.1, 50
    // gives 1 and 100 gives 10. The position is read back because showing the new zoom must not
    // move the slider.
    for (const auto& t : tracks) {
        m_form->zoomTrackBar->setPosition(t.position, false);
        m_form->zoomFromTrackBar(m_form->zoomTrackBar);
        EXPECT_NEAR(frame->getZoom(), t.zoom, 1e-9) << t.position;
        EXPECT_EQ(m_form->zoomTrackBar->getPosition(), t.position);
    }
    m_form->Zoom100ButtonClick(m_form);
    EXPECT_EQ(frame->getZoom(), 1.0);
    EXPECT_EQ(counted("ViewRealRes"), 1);
    EXPECT_EQ(m_form->zoomComboBox->getItemIndex(), 6);  // "100%"
    EXPECT_EQ(m_form->zoomComboBox->getItemCount(), 20);
    // 130% is not among the 20 fixed entries, so showZoom appends it as a 21st at index 20 and
    // selects it.
    frame->setZoomKeepCentre(1.3, false);
    m_form->showZoom();
    EXPECT_EQ(m_form->zoomComboBox->getItemCount(), 21);
    EXPECT_EQ(m_form->zoomComboBox->getItemIndex(), 20);
}

TEST_F(ViewCommands, FullScreenAndTheStatusBarToggle)
{
    GH::SessionSrv& srv = *theCore->sessionSrv;
    m_form->FullScreenItemClick(m_form);
    EXPECT_TRUE(srv.hasSession(GH::kSessionFullScreen));
    EXPECT_TRUE(m_form->fullScreenSession);
    EXPECT_EQ(counted("ViewFullScreen"), 1);
    m_form->FullScreenItemClick(m_form);
    EXPECT_FALSE(srv.hasSession(GH::kSessionFullScreen));
    EXPECT_FALSE(m_form->fullScreenSession);
    // The counter is still 1 after leaving full screen: only entering it counts.
    EXPECT_EQ(counted("ViewFullScreen"), 1);

    // The starting state is read and not assumed, so the toggle is checked whichever way the
    // status bar begins. The bar and the session service's entry 39 must change together.
    const bool first = m_form->statusBar->isVisible();
    const bool firstShown = srv.isVisible(39);
    m_form->StatusBarMIClick(m_form);
    EXPECT_NE(m_form->statusBar->isVisible(), first);
    EXPECT_EQ(srv.isVisible(39), !first);
    m_form->StatusBarMIClick(m_form);
    EXPECT_EQ(m_form->statusBar->isVisible(), first);
    EXPECT_EQ(srv.isVisible(39), firstShown);
}

TEST_F(ViewCommands, GrowAndShrinkTheSelectionAsThePictureDoes)
{
    GH::Picture* picture = openPicture();
    m_form->MaskMaxItemClick(m_form);  // no selection: no dialog
    EXPECT_EQ(counted("SelGrow"), 0);
    ASSERT_TRUE(picture->selectRectangle(0, ClipRect(20, 15, 40, 30), 0));
    const struct {
        bool grow;  // the grow item, else the shrink item
        int pixels;
        const char* counter;
        const char* answer;
    } cases[] = {
        {true, 10, "SelGrow", "OK"},
        {false, -10, "SelShrink", "OK"},
        {true, 0, "SelGrow", "Abbrechen"},
    };
    int grown = 0;
    for (const auto& c : cases) {
        // The expected result comes from a clone taken before the dialog opens and changed
        // directly through growSelection. It is cloned anew for every row because the changes add
        // up: the second row shrinks the selection that the first one has grown.
        std::unique_ptr<GH::Picture> expected(picture->clone());
        ASSERT_TRUE(expected->beginDefaultSession());
        if (c.pixels) {
            ASSERT_TRUE(expected->growSelection(c.pixels));
        }
        {
            // The script enters no number and just presses the button. OK matches the clone only
            // if the dialog starts with 10 pixels; after "Abbrechen" the selection must equal the
            // untouched clone.
            plat::ScopedModalScript script({{plat::ModalAction::step(std::string("press ") + c.answer)}});
            if (c.grow)
                m_form->MaskMaxItemClick(m_form);
            else
                m_form->MaskMinItemClick(m_form);
        }
        if (c.pixels && std::strcmp(c.counter, "SelGrow") == 0)
            ++grown;
        EXPECT_EQ(picture->selection()->bounds(), expected->selection()->bounds()) << c.counter;
        EXPECT_EQ(picture->selection()->size(), expected->selection()->size());
        const Selection* got = picture->selection();
        const Selection* want = expected->selection();
        // Equal bounds and sizes can still hide a different mask inside, so the selection's pixels
        // are compared too.
        EXPECT_EQ(std::memcmp(got->pixels(), want->pixels(), std::size_t(got->byteCountFor(got->size()))), 0)
            << c.counter;
    }
    EXPECT_EQ(counted("SelGrow"), grown);
    EXPECT_EQ(counted("SelShrink"), 1);
}

// An address passes only with a complete http or https scheme. A local path, a file address, an
// empty entry and a text that merely begins with the letters HTTPS all give an empty string.
TEST_F(ViewCommands, TheOnlineWorkshopsTakeOnlyAWebAddress)
{
    const struct {
        const char* installCfg;
        const char* address;
    } cases[] = {
        {"[Web]\nOnlineWorkshops=https://workshops.example/\n", "https://workshops.example/"},
        {"[Web]\nOnlineWorkshops=http://workshops.example/x\n", "http://workshops.example/x"},
        {"[Web]\nOnlineWorkshops=\n", ""},
        {"[Web]\nOnlineWorkshops=/usr/bin/xterm\n", ""},
        {"[Web]\nOnlineWorkshops=file:///etc/passwd\n", ""},
        {"[Web]\nOnlineWorkshops=HTTPS-not-a-scheme\n", ""},
    };
    // The same form is asked after every rewrite of Install.cfg, so the address must be read
    // afresh on each call and not remembered from the first one.
    for (const auto& c : cases) {
        std::filesystem::remove(m_folder.dir() / "Install.cfg");
        m_folder.dir().write("Install.cfg", c.installCfg);
        EXPECT_EQ(std::string(m_form->onlineWorkshopsAddress().c_str()), c.address) << c.installCfg;
    }
}

TEST_F(ViewCommands, TheOnlineWorkshopsItemOpensOnlyAWebAddressThroughTheShell)
{
    // Has to exist before the first click, as it records what the commands hand to the shell.
    // Three clicks must leave one line: the empty address and the local path open nothing.
    const coretest::RecordingOpener opened(m_folder.path());
    for (const char* address : {"", "/bin/sh", "https://workshops.example/a"}) {
        std::filesystem::remove(m_folder.dir() / "Install.cfg");
        m_folder.dir().write("Install.cfg", std::string("[Web]\nOnlineWorkshops=") + address + "\n");
        m_form->OnOnlineWorkshopsClick(m_form);
    }
    EXPECT_EQ(opened.firstLine(), "https://workshops.example/a");
    EXPECT_EQ(opened.all(), "https://workshops.example/a\n");
}

TEST_F(ViewCommands, TheInternetExportAsksForObjectsAndWritesTheJpeg)
{
    GH::Picture* picture = openPicture();
    ASSERT_TRUE(picture->selectRectangle(0, ClipRect(4, 4, 20, 20), 0));
    ASSERT_TRUE(picture->createObjectFromSelection());
    ASSERT_EQ(picture->layerCount(), 2);
    {
        // With two layers the export first asks a question. "Nein" ends it there, so nothing is
        // counted and both layers remain. script.left() being 0 proves that the question was
        // really shown.
        plat::ScopedModalScript script({{plat::ModalAction::clickCaption("Nein")}});
        m_form->JPEGWizardItemClick(m_form);
        EXPECT_EQ(script.left(), 0u);
    }
    EXPECT_EQ(counted("SaveForInternet"), 0);
    EXPECT_EQ(picture->layerCount(), 2);

    // Closes the window and with it the picture it owns, so the earlier pointer must not be used
    // from here on.
    m_form->FileClose1Execute(m_form);
    GH::Picture* plain = openPicture();
    ASSERT_EQ(plain->layerCount(), 1);
    const std::string path = m_folder.path() + "web.jpg";
    {
        // Each inner list answers one dialog in turn: the first gets OK, the second has the path
        // typed in and is then confirmed.
        plat::ScopedModalScript script({{plat::ModalAction::clickCaption("OK")},
                                        {plat::ModalAction::step("type " + path), plat::ModalAction::step("ok")}});
        m_form->JPEGWizardItemClick(m_form);
        EXPECT_EQ(script.left(), 0u);
    }
    EXPECT_EQ(counted("SaveForInternet"), 1);
    std::ifstream jpeg(path, std::ios::binary);
    char magic[3] = {};
    jpeg.read(magic, 3);
    // A JPEG stream begins with the bytes FF D8, followed by the FF of the next marker. This shows
    // that the content is JPEG, not just the file name.
    EXPECT_EQ(std::string(magic, 3), "\xFF\xD8\xFF");
    EXPECT_EQ(theConfig.defaultSaveFormat, kFormatJPG);
    std::unique_ptr<GIniFile> ini(theCore->openProgramIni());
    EXPECT_EQ(std::string(ini->readString("RecentFiles", "File1", "").c_str()), path);
}

TEST_F(ViewCommands, FittingAPictureWithAndWithoutFitAlways)
{
    openPicture(400, 300);
    TPicFrame* frame = m_form->getActivePictureFrame();
    frame->setZoomKeepCentre(0.5, false);
    m_form->fitPictureWindow(frame, false);
    EXPECT_EQ(frame->getZoom(), 1.0);
    const double panelW = m_form->framePanel->getWidth(), panelH = m_form->framePanel->getHeight();
    // Fitting can only enlarge the picture if the panel is clearly larger than 400 by 300. Without
    // this room the check for a zoom above 1 would mean nothing.
    ASSERT_GT(panelW, 400 + 40);
    ASSERT_GT(panelH, 300 + 40);
    m_form->fitPictureWindow(frame, true);
    EXPECT_GT(frame->getZoom(), 1.0);
    // The tighter direction limits the zoom. For a panel of 1000 by 600 the ratios are 2.5 and 2,
    // so at most 2 is allowed.
    EXPECT_LE(frame->getZoom(), std::min(panelW / 400, panelH / 300));
}

}  // namespace
