/*
 * Checks that the main window's menu items, buttons and tool windows agree with the session stack,
 * and that its command handlers act as expected. The fixture starts a core, publishes it through
 * the global theCore and builds the form on top of it. Tests then open picture windows, call a
 * refresh method or a click handler directly and read the control state back. What a command did
 * is observed from outside, through the usage counters, the recorded messages, the settings and
 * the registry. Many steps go through the message loop, so the place of a ProcessMessages call
 * decides whether an effect counts as immediate or delayed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "BrushDialog.h"
#include "CommandState.h"
#include "Config.h"
#include "Core.h"
#include "CoreTestKit.h"
#include "Effect.h"
#include "EffectBrowser.h"
#include "EffectSrv.h"
#include "GIniFile.h"
#include "GcButton.h"
#include "GcPanel.h"
#include "GcSimple.h"
#include "GcToolBar.h"
#include "GcTrackBar.h"
#include "MainForm.h"
#include "ObjectMgr.h"
#include "PicFrame.h"
#include "Picture.h"
#include "PictureKinds.h"
#include "PlatMessage.h"
#include "Session.h"
#include "SessionFamily.h"
#include "SkinFormEnv.h"
#include "SkinSrv.h"
#include "UserLogSrv.h"
#include "VclApplication.h"
#include "VclRegistry.h"

namespace {

using coretest::coreFormSkin;
using coretest::ProgramFolder;

// The started main window over a core in a scratch program folder, with the
// tool windows hosted and the default session pushed as the start leaves
// them.
class CommandStateTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes googletest skip the test body, so the tests can rely on an
    // initialised core and a finished start.
    void SetUp() override
    {
        // Set before the core initialises and released only after the core is gone, so a lookup
        // through this variable stays inside the scratch folder for the core's whole life.
        m_xdg.emplace("XDG_DATA_HOME", m_folder.path() + "xdg");
        // theConfig is a global that outlives a test. Starting from a fresh Config keeps the undo
        // settings or the scannerBusy flag of one test out of the next.
        theConfig = Config();
        m_core = std::make_unique<Core>();
        ASSERT_TRUE(m_core->init());
        theCore = m_core.get();
        // The whole environment is copied before its formSkin is replaced, so TearDown can put it
        // back in one assignment.
        m_env = skinFormEnv();
        skinFormEnv().formSkin = coreFormSkin;
        m_core->objectManager = new TObjectManager(nullptr);
        m_core->brushDialog = new TBrushDialog(nullptr);
        m_core->pictureBrowser = new PicBrowser(nullptr);
        f = new TMainForm(Application);
        // A normal window of fixed size gives the same layout in each run. The test with the
        // oversized tool panel depends on it, since 5000 has to exceed the room inside a window
        // 1000 high.
        f->setWindowState(SkinForm::StateNormal);
        f->setBounds(0, 0, 1000, 1000);
        f->Resize();
        ASSERT_TRUE(f->finishStartup());
    }
    // Undoes SetUp from the top down: the form goes while the core and the skin environment are
    // still in place, and theCore is cleared before the core is destroyed, so it does not dangle.
    // f may already be null, after a test whose form freed itself or a SetUp that stopped early;
    // deleting null does nothing.
    void TearDown() override
    {
        delete f;
        f = nullptr;
        skinFormEnv() = m_env;
        theCore = nullptr;
        m_core.reset();
        m_xdg.reset();
    }

    // Begins the picture's default session before the frame is built around it, then hands the
    // frame to the panel. The returned pointer is for inspection and for requestClose; the tests
    // do not delete it.
    TPicFrame* addWindow(GH::Picture* picture)
    {
        picture->beginDefaultSession();
        auto* frame = new TPicFrame(nullptr, picture, f->framePanel);
        f->framePanel->addFrame(frame);
        return frame;
    }
    TPicFrame* addPicture(const char* name = nullptr, int w = 8, int h = 6)
    {
        auto* picture = new GH::Picture(GSize(w, h));
        if (name)
            picture->setFileName(name);
        return addWindow(picture);
    }

    // The name is resolved at run time, so a misspelt one is not caught by the compiler. caption
    // dereferences the result unchecked and needs a name that exists on the form.
    TMenuItem* item(const char* name) { return Published<TMenuItem>(f, name); }
    std::string caption(const char* name) { return item(name)->GetCaption().c_str(); }
    // A counter without an entry reads as 0, so a test can expect 0 for a command that has not
    // counted yet.
    int counter(const char* name)
    {
        const auto& c = theCore->userLogSrv->counters();
        const auto it = c.find(name);
        return it == c.end() ? 0 : int(it->second);
    }
    GH::SessionSrv& srv() { return *theCore->sessionSrv; }

    // Every id of the table whose control exists shows the stack's answer.
    void expectControlsFollowTheStack(const char* what)
    {
        // Walks the table instead of a list of its own, so a row added there is covered without a
        // change here.
        for (const cmdstate::ControlRow& row : cmdstate::controlTable()) {
            const cmdstate::ControlReadback r = cmdstate::readControl(*f, row);
            // A readback of -1 means there is nothing to compare and the row is skipped. A mixed
            // readback, 2, equals neither 0 nor 1 and therefore fails the comparison.
            if (row.enabled && r.enabled != -1) {
                // The repeat item stays "Letzter Effekt", disabled, until an effect has run.
                const bool noEffectYet = row.id == 95 && theCore->lastEffectId == 100;
                // The conditional applies to the whole && expression, which gives the 1 or 0 that
                // the integer readback uses. For id 95 with lastEffectId 100 the expected value is
                // 0 whatever the stack says.
                EXPECT_EQ(r.enabled, !noEffectYet && srv().isEnabled(GH::ControlID(row.id)) ? 1 : 0)
                    << what << " id " << row.id;
            }
            if (row.visible && r.visible != -1) {
                EXPECT_EQ(r.visible, srv().isVisible(GH::ControlID(row.id)) ? 1 : 0) << what << " id " << row.id;
            }
        }
    }

    // Declared first and so destroyed last: the scratch folder outlives the members below it.
    ProgramFolder m_folder;
    plat::ScopedMessageRecorder m_messages;
    std::unique_ptr<Core> m_core;
    // A raw pointer because the form can free itself when it closes; a test that lets this happen
    // must set it to null.
    TMainForm* f = nullptr;
    // Holds the environment as it was before SetUp changed it.
    SkinFormEnv m_env;
    std::optional<ghtest::ScopedEnv> m_xdg;
};

// Walks the table once and proves order, uniqueness and lookup together.
TEST(CommandStateTable, OneRowPerAskedIdInIdOrder)
{
    const auto& table = cmdstate::controlTable();
    std::set<int> ids;
    int previous = -1;
    for (const cmdstate::ControlRow& row : table) {
        // Strictly greater, so a repeated id fails as well as a misplaced one. Starting from -1
        // lets id 0 pass as the first row.
        EXPECT_GT(row.id, previous);
        previous = row.id;
        ids.insert(row.id);
        EXPECT_TRUE(row.enabled || row.visible) << row.id;
        // Compares addresses: the lookup must return the table's own row, not an equal copy.
        EXPECT_EQ(cmdstate::findControl(row.id), &row);
    }
    // The ids the main window never asks.
    for (int id : {5, 6, 58, 59, 60, 122, 126, 127})
        EXPECT_EQ(cmdstate::findControl(id), nullptr) << id;
    // 128 ids less the 8 listed above leaves 120 rows. A further gap or an extra row changes the
    // count even if the order is still right.
    EXPECT_EQ(ids.size(), 128u - 8u);
    EXPECT_EQ(cmdstate::readbackText(-1), "-");
    EXPECT_EQ(cmdstate::readbackText(2), "mixed");
}

// Compares the controls in three states of the stack: the start, an open picture, and an effect
// session on top of that picture.
TEST_F(CommandStateTest, ControlsShowTheStacksAnswersWithoutAWindowWithOneAndInAnEffectSession)
{
    expectControlsFollowTheStack("no window");
    // The start's hidden tool windows.
    EXPECT_FALSE(f->objectManagerForm->isVisible());
    EXPECT_FALSE(f->brushForm->isVisible());
    EXPECT_FALSE(f->saveButton->isEnabled());

    TPicFrame* frame = addPicture("a.jpg");
    // The second argument tells whether the given window is closing. With false the toolbar
    // buttons are refreshed along with the menus.
    f->updateControlStates(frame, false);
    expectControlsFollowTheStack("plain picture");
    EXPECT_TRUE(f->saveButton->isEnabled());
    EXPECT_TRUE(item("FileSaveItem")->GetEnabled());

    GH::Picture* picture = frame->getPicture();
    auto* effect = new GH::EffectModalSession(picture, picture->background(), false, 1, -1);
    // No updateControlStates call follows, so pushing the session has to bring the controls up to
    // date by itself.
    srv().pushStarted(effect);
    expectControlsFollowTheStack("effect session");
    // Detached before it is deleted, or the stack would be left with a pointer to a freed session.
    srv().detach(effect);
    delete effect;
}

// Separates the two refresh paths: with another window left the buttons lag behind the menus, with
// none left everything changes at once.
TEST_F(CommandStateTest, ClosingOneOfTwoUpdatesTheMenusOnlyAndTheLastDisablesAtOnce)
{
    TPicFrame* a = addPicture("a.jpg");
    TPicFrame* b = addPicture("b.jpg");
    f->updateControlStates(b, false);
    ASSERT_TRUE(f->saveButton->isEnabled());

    // Closing one of two: the buttons wait for the activation of the other.
    f->saveButton->setEnabled(false);
    f->updateControlStates(b, true);
    EXPECT_FALSE(f->saveButton->isEnabled());
    EXPECT_TRUE(item("FileSaveItem")->GetEnabled());
    ASSERT_TRUE(b->requestClose());
    // Lets the pending activation of the remaining window run; after it the button has lost the
    // value set by hand above.
    Application->ProcessMessages();
    EXPECT_TRUE(f->saveButton->isEnabled());

    // Closing the last: every picture-bound control at once, the window
    // still being in the panel.
    ASSERT_TRUE(a->requestClose());
    // Checked before any ProcessMessages call, which is what proves that the controls were
    // disabled inside requestClose.
    EXPECT_FALSE(f->saveButton->isEnabled());
    EXPECT_FALSE(item("FileSaveItem")->GetEnabled());
    EXPECT_FALSE(item("PicInfoItem")->GetEnabled());
    // A plain picture as the last window must not start the delayed close of the main window,
    // unlike a DVD layout.
    EXPECT_FALSE(f->closeTimer.isRunning());
    Application->ProcessMessages();
    expectControlsFollowTheStack("after the last close");
}

TEST_F(CommandStateTest, TheGivenWindowShowsItsZoomAndPictureAndAClosingOneOnlyItsZoom)
{
    TPicFrame* a = addPicture("a.jpg");
    TPicFrame* b = addPicture("b.jpg");
    // Two clearly different zooms. Only the order of the slider positions is compared later, so
    // the test does not depend on the slider's scale.
    a->setZoomKeepCentre(2.0, false);
    b->setZoomKeepCentre(0.5, false);
    f->updateControlStates(a, false);
    const int atA = f->zoomTrackBar->getPosition();
    EXPECT_EQ(theCore->objectManager->getPicture(), a->getPicture());
    f->updateControlStates(b, false);
    const int atB = f->zoomTrackBar->getPosition();
    EXPECT_GT(atA, atB);
    EXPECT_EQ(theCore->objectManager->getPicture(), b->getPicture());
    // Closing one of two: its zoom is shown, its picture is not taken up.
    theCore->objectManager->setPicture(nullptr);
    f->updateControlStates(a, true);
    EXPECT_EQ(f->zoomTrackBar->getPosition(), atA);
    EXPECT_EQ(theCore->objectManager->getPicture(), nullptr);
}

TEST_F(CommandStateTest, ClosingTheLastDvdLayoutWindowClosesTheMainWindowHalfASecondLater)
{
    GH::Picture plain(GSize(6, 4));
    TPicFrame* frame = addWindow(new GH::DVDLayoutAlphaPicture(plain));
    f->updateControlStates(frame, false);
    bool closed = false;
    // The trace call is taken as the sign that the form is being destroyed. The lambda refers to
    // the local flag, which is still in scope while the loop below waits.
    f->deletionTrace = [&closed](const char*) { closed = true; };
    ASSERT_TRUE(frame->requestClose());
    EXPECT_TRUE(f->closeTimer.isRunning());
    EXPECT_EQ(f->closeTimer.interval(), 500);
    // One round of messages right after the request must not close the window, since the 500 ms
    // have not passed.
    Application->ProcessMessages();
    EXPECT_FALSE(closed);
    // Bounded: the tick comes once the interval has passed.
    for (int i = 0; i < 400 && !closed; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Application->ProcessMessages();
    }
    EXPECT_TRUE(closed);
    // Without this TearDown would delete the form a second time.
    f = nullptr;  // freed by its close
}

// The undo history is changed while a paint session is open, and the button must not react until
// the session has gone.
TEST_F(CommandStateTest, APaintSessionKeepsTheUndoButtonsAsTheyWere)
{
    TPicFrame* frame = addPicture("a.jpg");
    GH::Picture* picture = frame->getPicture();
    f->updateControlStates(frame, false);
    EXPECT_FALSE(f->undoButton->isEnabled());

    auto* paint = new GH::PaintModalSession(picture, picture->background(), 1, nullptr, "Malen", 0, 0);
    srv().pushStarted(paint);
    EXPECT_FALSE(f->undoRedoButtonsFollow);
    EXPECT_FALSE(f->hasOwnShortcuts());
    // Selecting everything adds an undo step. In the default session the refresh below would
    // enable the undo button for it.
    ASSERT_TRUE(picture->selectAll());
    f->updateControlStates(frame, false);
    EXPECT_FALSE(f->undoButton->isEnabled());
    // No refresh is called after this, so taking the session off the stack must itself restore the
    // flag and update the buttons.
    srv().detach(paint);
    delete paint;

    // Without the session the buttons follow the history again.
    EXPECT_TRUE(f->undoRedoButtonsFollow);
    EXPECT_TRUE(f->hasOwnShortcuts());
    EXPECT_TRUE(f->undoButton->isEnabled());
}

// Runs updateMenus twice, before and after an effect id is recorded, and reads the first item of
// the effects menu each time.
TEST_F(CommandStateTest, TheFirstEffectsItemRepeatsTheLastEffect)
{
    TMenuItem* root = f->menuBarPopupOf(item("EffectsMI"));
    ASSERT_NE(root, nullptr);
    // The effects menu's own items stand in for those the effect list adds.
    for (const char* text : {"", "-", "Farbe"}) {
        auto* i = new TMenuItem(f);
        i->SetCaption(text);
        root->Add(i);
    }
    auto* leaf = new TMenuItem(f);
    // The tag carries the effect id. No effect has run yet, so the leaf must stay unchecked.
    leaf->SetTag(7);
    root->GetItem(2)->Add(leaf);
    f->updateMenus();
    EXPECT_EQ(std::string(root->GetItem(0)->GetCaption().c_str()), "Letzter Effekt");
    EXPECT_FALSE(root->GetItem(0)->GetEnabled());
    EXPECT_FALSE(leaf->GetChecked());

    // Set directly in place of running an effect. Together with the open picture added next it
    // makes the repeat item enabled.
    theCore->lastEffectId = 1;
    addPicture("a.jpg");
    f->updateMenus();
    // The expected caption is taken from an effect created with the same id, so no effect name is
    // written into the test. The unique_ptr frees that effect.
    std::unique_ptr<GH::Effect> effect(theCore->effectSrv->createEffect(1, -1));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(std::string(root->GetItem(0)->GetCaption().c_str()), effect->name().c_str());
    EXPECT_TRUE(root->GetItem(0)->GetEnabled());
}

// Builds a small menu of its own: a submenu with two leaves and one leaf beside it, passed
// straight to checkCurrentEffect.
TEST_F(CommandStateTest, CheckCurrentEffectChecksOnlyLeavesWithTheIdsLowByte)
{
    TMenuItem top(nullptr);
    auto* sub = new TMenuItem(nullptr);
    auto* match = new TMenuItem(nullptr);
    auto* other = new TMenuItem(nullptr);
    auto* wide = new TMenuItem(nullptr);
    // Carries the matching id on purpose, to show that an item with children is passed over while
    // its children are still visited.
    sub->SetTag(5);
    match->SetTag(5);
    other->SetTag(6);
    // 256 + 5 is 0x105, whose low byte is 5, so this leaf counts as effect 5 although its full tag
    // differs.
    wide->SetTag(256 + 5);
    top.Add(sub);
    sub->Add(match);
    sub->Add(other);
    top.Add(wide);
    f->checkCurrentEffect(&top, 5);
    EXPECT_FALSE(sub->GetChecked());  // it has children
    EXPECT_TRUE(match->GetChecked());
    EXPECT_FALSE(other->GetChecked());
    EXPECT_TRUE(wide->GetChecked());
}

TEST_F(CommandStateTest, ToolPanelsTallerThanThePictureAreaHideThePictureBrowser)
{
    ASSERT_TRUE(f->picBrowserForm->isVisible());
    // A refresh at the normal sizes first, so that the hiding below can only come from the height
    // of the panel.
    f->updateControlStates(nullptr, false);
    ASSERT_TRUE(f->picBrowserForm->isVisible());
    f->ObjectManagerTwMIClick(f);
    // Both the preferred and the current size are set, so the panel is too tall whichever of the
    // two the layout reads.
    f->objectManagerForm->setPreferredSize(GSize(100, 5000));
    f->objectManagerForm->setSize(100, 5000);
    f->updateControlStates(nullptr, false);
    EXPECT_FALSE(f->picBrowserForm->isVisible());
    // 38 is the control id of the picture browser, the same one the toggle test below pairs with
    // PicBrowserTwMI.
    EXPECT_FALSE(srv().isVisible(38));
    // The check marks of the menu are brought up to date by its click handler, so it runs before
    // the item is read.
    f->WindowsMIClick(f);
    EXPECT_FALSE(item("PicBrowserTwMI")->GetChecked());
}

TEST_F(CommandStateTest, TheWindowsMenuListsThePicturesWithTheActiveOneChecked)
{
    // A single ampersand in a menu caption marks the access key, so the name must appear with it
    // doubled to be shown as it is.
    TPicFrame* a = addPicture("a&b.jpg");
    addPicture("c.jpg");
    GH::Picture plain(GSize(4, 4));
    addWindow(new GH::DVDLayoutAlphaPicture(plain));
    // Activated explicitly, so the check mark expected on the first item does not depend on which
    // window was added last.
    f->framePanel->activate(a);
    f->WindowsMIClick(f);
    TMenuItem* list = item("PicWinsMI");
    // The list follows the order of the panel's frames: items 0, 1 and 2 are the windows in the
    // order they were added.
    ASSERT_EQ(list->GetCount(), 3);
    EXPECT_EQ(std::string(list->GetItem(0)->GetCaption().c_str()), "a&&b.jpg");
    EXPECT_EQ(std::string(list->GetItem(1)->GetCaption().c_str()), "c.jpg");
    EXPECT_EQ(std::string(list->GetItem(2)->GetCaption().c_str()), "DVD-Layout");
    EXPECT_TRUE(list->GetItem(0)->GetChecked());
    EXPECT_FALSE(list->GetItem(1)->GetChecked());

    // Click runs the item's own handler, which proves that the listed items are connected and
    // carry the right window.
    list->GetItem(1)->Click();
    EXPECT_EQ(f->getActivePictureFrame(), f->framePanel->frames()[1]);
    EXPECT_EQ(counter("WinBringToFront"), 1);
    // An item that names no listed window counts and activates nothing.
    TMenuItem stray(nullptr);
    // Only three windows are open, so tag 9 matches none. The counter still goes from 1 to 2,
    // which shows that counting does not depend on finding a window.
    stray.SetTag(9);
    f->PicWinItemClick(&stray);
    EXPECT_EQ(counter("WinBringToFront"), 2);
    EXPECT_EQ(f->getActivePictureFrame(), f->framePanel->frames()[1]);
}

TEST_F(CommandStateTest, EditCaptionsAreBareAndDisabledWithoutAWindow)
{
    // The captions are set when the Edit menu opens, so its handler is called before they are
    // read.
    f->EditMIClick(f);
    EXPECT_EQ(caption("UndoItem"), "Rückgängig");
    EXPECT_EQ(caption("RedoItem"), "Wiederherstellen");
    EXPECT_FALSE(item("UndoItem")->GetEnabled());
    EXPECT_FALSE(item("RedoItem")->GetEnabled());
    EXPECT_EQ(std::string(f->undoButton->getHint().c_str()), "Rückgängig");
}

// --- the history and tool-window commands ---

using HistoryCommands = CommandStateTest;

// Takes one history step back and forward again, with an extra click at each end of the history
// that must not count.
TEST_F(HistoryCommands, UndoAndRedoSwapTheCaptionsAndCountOnlyWhatTheyDid)
{
    TPicFrame* frame = addPicture("a.jpg");
    f->updateControlStates(frame, false);
    // The picture has no history yet, so the click must leave the counter at 0.
    f->UndoItemClick(f);
    EXPECT_EQ(counter("EditUndos"), 0);

    GH::Picture* picture = frame->getPicture();
    ASSERT_TRUE(picture->selectAll());
    // Read from the picture, so the expected captions follow whatever name the step carries.
    const std::string name = picture->undoName().c_str();
    ASSERT_FALSE(name.empty());
    f->EditMIClick(f);
    EXPECT_EQ(caption("UndoItem"), "Rückgängig: " + name);
    EXPECT_EQ(caption("RedoItem"), "Wiederherstellen");
    EXPECT_TRUE(item("UndoItem")->GetEnabled());
    EXPECT_FALSE(item("RedoItem")->GetEnabled());
    // The hint is refreshed by its own call here. After the undo below, the buttons are expected
    // to be right without it.
    f->updateUndoRedoButtons();
    EXPECT_EQ(std::string(f->undoButton->getHint().c_str()), "Rückgängig: " + name);

    f->UndoItemClick(f);
    EXPECT_EQ(counter("EditUndos"), 1);
    f->EditMIClick(f);
    EXPECT_EQ(caption("UndoItem"), "Rückgängig");
    EXPECT_EQ(caption("RedoItem"), "Wiederherstellen: " + name);
    EXPECT_FALSE(f->undoButton->isEnabled());
    EXPECT_TRUE(f->redoButton->isEnabled());
    EXPECT_EQ(std::string(f->redoButton->getHint().c_str()), "Wiederherstellen: " + name);
    // The only step is already undone, so the counter stays at 1.
    f->UndoItemClick(f);
    EXPECT_EQ(counter("EditUndos"), 1);

    f->RedoItemClick(f);
    // The second click finds nothing left to redo, which is why two clicks give a count of 1.
    f->RedoItemClick(f);
    EXPECT_EQ(counter("EditRedos"), 1);
    f->EditMIClick(f);
    EXPECT_EQ(caption("UndoItem"), "Rückgängig: " + name);
}

// Runs each toggle twice and compares three views of the same state after each: the component, its
// menu check mark and, where an id is recorded, the session stack.
TEST_F(HistoryCommands, ToggleTwiceReturnsAndRecordsTheVisibility)
{
    TMainForm& form = *f;
    const struct {
        std::function<void()> toggle;
        const char* item;
        int id;  // -1: none recorded
    } cases[] = {
        {[&form] { form.StandardToolBarMIClick(&form); }, "StandardToolBarMI", -1},
        {[&form] { form.OneClickTooBarMIClick(&form); }, "OneClickToolBarMI", 30},
        {[&form] { form.EffectsToolBarMIClick(&form); }, "EffectsToolBarMI", 31},
        {[&form] { form.ZoomToolBarMIClick(&form); }, "ZoomToolBarMI", 32},
        {[&form] { form.ToolsToolBarMIClick(&form); }, "ToolsToolBarMI", 29},
        {[&form] { form.PicBrowserTwMIClick(&form); }, "PicBrowserTwMI", 38},
    };
    // Matched with cases by index, so both arrays must keep the same order and length.
    GcComponent* const components[] = {f->standardToolBar, f->oneClickToolBar, f->effectsToolBar,
                                       f->zoomToolBar,     f->toolsToolBar,    f->picBrowserForm};
    auto* defaults = dynamic_cast<GH::DefaultSession*>(srv().defaultSession());
    ASSERT_NE(defaults, nullptr);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        GcComponent* component = components[i];
        // Read instead of assumed, so the round works whether the start left the component shown
        // or hidden.
        const bool first = component->isVisible();
        c.toggle();
        EXPECT_EQ(component->isVisible(), !first) << c.item;
        f->WindowsMIClick(f);
        EXPECT_EQ(item(c.item)->GetChecked(), !first) << c.item;
        if (c.id >= 0) {
            EXPECT_EQ(srv().isVisible(GH::ControlID(c.id)), !first) << c.item;
        }
        c.toggle();
        EXPECT_EQ(component->isVisible(), first) << c.item;
        f->WindowsMIClick(f);
        EXPECT_EQ(item(c.item)->GetChecked(), first) << c.item;
        if (c.id >= 0) {
            EXPECT_EQ(srv().isVisible(GH::ControlID(c.id)), first) << c.item;
        }
    }
    // Two toggles contain exactly one that shows the window, whichever state it began in, so the
    // count is 1.
    EXPECT_EQ(counter("PicBrowserOpened"), 1);
}

TEST_F(HistoryCommands, TheObjectManagerCountsWhenShownAndStopsOpeningByItselfWhenHidden)
{
    ASSERT_TRUE(f->autoShowObjectManager);
    f->ObjectManagerTwMIClick(f);
    EXPECT_TRUE(f->objectManagerForm->isVisible());
    EXPECT_EQ(counter("ObjectManagerOpened"), 1);
    EXPECT_TRUE(f->autoShowObjectManager);
    // The second click hides the window. It must not count, and it clears autoShowObjectManager,
    // which showing the window left set.
    f->ObjectManagerTwMIClick(f);
    EXPECT_FALSE(f->objectManagerForm->isVisible());
    EXPECT_FALSE(f->autoShowObjectManager);
    EXPECT_FALSE(srv().isVisible(35));
    EXPECT_EQ(counter("ObjectManagerOpened"), 1);
}

// The same handlers run first without a picture, where the counters and the message list must stay
// empty, and then with one.
TEST_F(HistoryCommands, CommandsWithoutAWindowDoNothingAndTheDialogsCount)
{
    f->PicInfoItemClick(f);
    f->UndoItemClick(f);
    f->MaskSaveItemClick(f);
    f->PicWallpaperCenterClick(item("PicWallpaperTile"));
    EXPECT_EQ(counter("PicInfo"), 0);
    EXPECT_EQ(counter("SelSave"), 0);
    EXPECT_TRUE(m_messages.messages().empty());

    addPicture("a.jpg");
    f->PicInfoItemClick(f);
    f->HistogramItemClick(f);
    f->Hilfethemen1Click(f);
    EXPECT_EQ(counter("PicInfo"), 1);
    EXPECT_EQ(counter("PicHistogram"), 1);
    EXPECT_EQ(counter("HelpOpened"), 1);
}

TEST_F(HistoryCommands, TheMaskSaveDialogStartsWithPamAndACancelWritesNothing)
{
    addPicture("a.jpg");
    // A leftover name from an earlier use; the handler must replace it with the pattern before the
    // dialog opens.
    f->MaskSaveDlg->SetFileName("old.pam");
    f->MaskSaveItemClick(f);
    EXPECT_EQ(std::string(f->MaskSaveDlg->GetFileName().c_str()), "*.pam");
    EXPECT_EQ(counter("SelSave"), 0);
}

TEST_F(HistoryCommands, AFailedWallpaperSaveShowsItsMessageAndLeavesTheRegistry)
{
    addPicture("a.jpg");
    // A folder in the place of the file: the save cannot write it.
    std::filesystem::create_directories(f->wallpaperFileName().c_str());
    f->PicWallpaperCenterClick(item("PicWallpaperTile"));
    ASSERT_EQ(m_messages.messages().size(), 1u);
    // The German message first, the file and the reason on the line below it.
    const std::string text = m_messages.messages()[0].text;
    EXPECT_EQ(text.substr(0, text.find('\n')), "Fehler beim Speichern! Bild wurde nicht gespeichert.");
    EXPECT_NE(text.find("\ncannot write "), std::string::npos) << text;
    EXPECT_NE(text.find("Is a directory"), std::string::npos) << text;
    // "none" is the fallback for a value that does not exist, so reading it back proves that
    // nothing was written, not even an empty string.
    TRegIniFile desktop("Control Panel");
    EXPECT_EQ(std::string(desktop.ReadString("desktop", "TileWallpaper", "none").c_str()), "none");
    EXPECT_EQ(std::string(desktop.ReadString("desktop", "WallpaperStyle", "none").c_str()), "none");
    EXPECT_EQ(counter("PicSaveAsDesktop"), 0);
}

TEST_F(HistoryCommands, TheWallpaperStyleFollowsTheSender)
{
    addPicture("a.jpg");
    const struct {
        const char* item;
        const char* tile;
        const char* style;
    } cases[] = {{"PicWallpaperStretch", "0", "2"}, {"PicWallpaperTile", "1", "0"}, {"PicWallpaperCenter", "0", "0"}};
    for (const auto& c : cases) {
        f->PicWallpaperCenterClick(item(c.item));
        TRegIniFile desktop("Control Panel");
        EXPECT_EQ(std::string(desktop.ReadString("desktop", "TileWallpaper", "").c_str()), c.tile) << c.item;
        EXPECT_EQ(std::string(desktop.ReadString("desktop", "WallpaperStyle", "").c_str()), c.style) << c.item;
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(f->wallpaperFileName().c_str()));
    EXPECT_EQ(counter("PicSaveAsDesktop"), 0);
    EXPECT_TRUE(m_messages.messages().empty());
}

TEST_F(HistoryCommands, ScanningDisablesTheTwainItemsUntilTheTransferEnds)
{
    f->ScanItemClick(f);
    EXPECT_FALSE(item("ScanItem")->GetEnabled());
    EXPECT_FALSE(item("SelectSourceItem")->GetEnabled());
    // The flag lives in the global settings and stays set after the test; the next SetUp replaces
    // them.
    EXPECT_TRUE(theConfig.scannerBusy);
}

TEST_F(HistoryCommands, UndoSettingsReachEveryOpenPicture)
{
    GH::Picture* a = addPicture("a.jpg")->getPicture();
    GH::Picture* b = addPicture("b.jpg")->getPicture();
    // 0 and 7 differ from the 1 and 0 of a fresh Config, so the check cannot pass on untouched
    // defaults.
    theConfig.undoSettings.allowRedo = 0;
    theConfig.undoSettings.maxSteps = 7;
    f->applyUndoSettings();
    for (GH::Picture* p : {a, b}) {
        EXPECT_EQ(p->undoSettings().allowRedo, 0);
        EXPECT_EQ(p->undoSettings().maxSteps, 7);
    }
}

}  // namespace
