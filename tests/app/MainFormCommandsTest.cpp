// The main window's side of the picture windows and the tool windows: the
// arrangements, the tool-window switches, the modal modes a window leaves
// behind and the layers dropped on windows and pictures.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Clipboard.h"
#include "Config.h"
#include "Core.h"
#include "EffectBrowser.h"
#include "CoreTestKit.h"
#include "GByteOrder.h"
#include "GCanvas.h"
#include "GIniFile.h"
#include "Layer.h"
#include "MainForm.h"
#include "MainWindowTest.h"
#include "MainWindowLink.h"
#include "ObjectMgr.h"
#include "PicFrame.h"
#include "Picture.h"
#include "Promotion.h"
#include "PlatGlobalMemory.h"
#include "PlatMessage.h"
#include "PlatModal.h"
#include "Session.h"
#include "SkinFormEnv.h"
#include "SkinSrv.h"
#include "GSkin.h"
#include "GcButton.h"
#include "ToolHost.h"
#include "ToolModeSrv.h"
#include "ToolModes.h"
#include "ToolParamsTb.h"
#include "UpdateClient.h"
#include "UserLogSrv.h"
#include "GcSimple.h"
#include "VclApplication.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Adds shortcuts for the usage counters and for the recorded state of tool-window controls to the
// main window fixture, which supplies the form, openPicture and the program folder.
class MainFormCommands : public coretest::MainWindowTest {
protected:
    int counter(const char* name) const { return theCore->userLogSrv->count(name); }

    // True when the default session does not hide the control. A default session of another type,
    // or none, answers false, so a check for false alone would not tell those apart.
    bool recorded(GH::ControlID id) const
    {
        auto* defaults = dynamic_cast<GH::DefaultSession*>(sessions().defaultSession());
        return defaults && !defaults->hidesControl(id);
    }
    static GH::SessionSrv& sessions()
    {
        // Prefers the running core's session service and falls back to the current one when there
        // is no core or it has no such service.
        return theCore && theCore->sessionSrv ? *theCore->sessionSrv : GH::SessionSrv::current();
    }

    // What the test sessions write down.
    std::vector<std::string> log;
};

// A modal mode that writes down how it was ended; a question makes it ask
// when it names mode 0.
class LoggedSession : public GH::ModalSession {
public:
    // The log is held by reference and the question by pointer, so both must outlive the session.
    // The fixture's log and string literals do.
    LoggedSession(GH::Picture* picture, GH::SessionType type, int style, std::vector<std::string>& log,
                  const char* question = "")
        : ModalSession(picture), m_type(type), m_style(style), m_log(log), m_question(question)
    {
    }
    GH::SessionType typeId() const override { return m_type; }
    bool begin() override { return true; }
    GString name() const override { return GString("mode"); }
    int styleCode() const override { return m_style; }
    GString endQuestion() const override { return GString(m_question); }
    // Notes the type and the decision, such as "11 kept", and returns no action, so that ending
    // the mode adds nothing to the picture.
    GH::PictureAction* makeResultAction(bool keep, bool) override
    {
        m_log.push_back(std::to_string(m_type) + (keep ? " kept" : " discarded"));
        return nullptr;
    }

private:
    GH::SessionType m_type;
    int m_style;
    std::vector<std::string>& m_log;
    const char* m_question;
};

// Builds a stack of modes on a fresh picture for each case, ends them through the form and
// compares what was logged and which mode is on top afterwards.
TEST_F(MainFormCommands, EndModalSessionsEndsDownToTheBottomModeButStopsAtATutorialPageAndAtARefusal)
{
    struct Mode {
        GH::SessionType type;
        int style;
        const char* question;
    };
    // Style 1 ends a mode as kept, style 2 as discarded, and style 0 asks the question first. So
    // the stack 6, 11, 8 with styles 2, 1, 2 is logged from the top as "8 discarded", "11 kept",
    // "6 discarded". A tutorial page stops the call only when it is on top at the start; below
    // another mode it is ended with the rest.
    const struct {
        const char* what;
        std::vector<Mode> stack;  // above the bottom mode, bottom first
        std::vector<std::string> ended;
        GH::SessionType topAfter;
    } cases[] = {
        {"a stack", {{6, 2, ""}, {11, 1, ""}, {8, 2, ""}}, {"8 discarded", "11 kept", "6 discarded"}, 4},
        {"a tutorial page on top", {{6, 2, ""}, {5, 2, ""}}, {}, 5},
        {"a tutorial page below", {{5, 2, ""}, {11, 1, ""}}, {"11 kept", "5 discarded"}, 4},
        // Asked and cancelled: the mode stays on top, and so must the loop end.
        {"a mode that does not end", {{6, 2, ""}, {11, 0, "Beenden?"}}, {}, 11},
        {"nothing above the bottom", {}, {}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TPicFrame* frame = openPicture(20, 10);
        ASSERT_NE(frame, nullptr);
        GH::Picture* picture = frame->getPicture();
        log.clear();
        for (const Mode& s : c.stack)
            ASSERT_TRUE(picture->beginModalSession(new LoggedSession(picture, s.type, s.style, log, s.question)));
        plat::ScopedMessageRecorder answers;
        // Only the case with a question uses this answer. A loop that went on after the cancel
        // would ask about the same mode again and again.
        answers.scriptAnswers({plat::MessageAnswer::Cancel});
        form->endModalSessions(frame);
        EXPECT_EQ(log, c.ended);
        ASSERT_NE(picture->currentModalSession(), nullptr);
        EXPECT_EQ(picture->currentModalSession()->typeId(), c.topAfter);
        // Takes off whatever the case left on the stack, down to the bottom mode, which has to
        // stay.
        while (picture->currentModalSession()->typeId() != GH::kSessionDefaultModal)
            picture->endModalSession(2);
        // An unmodified picture closes without a save question. The close is finished by the
        // message loop, so the next case starts without this window.
        picture->setModified(false);
        frame->requestClose();
        Application->ProcessMessages();
    }
}

// Both the tutorial menu and the tutorial page count, but just as the top mode: the crop mode
// hides the menu beneath it until the page goes on top. Without a picture, or with no mode added,
// the answer is false.
TEST_F(MainFormCommands, TutorialSessionsAreSeenOnlyOnTopOfTheActivePicture)
{
    EXPECT_FALSE(form->isTutorSessionActive());
    TPicFrame* frame = openPicture(20, 10);
    ASSERT_NE(frame, nullptr);
    GH::Picture* picture = frame->getPicture();
    EXPECT_FALSE(form->isTutorSessionActive());
    ASSERT_TRUE(picture->beginModalSession(new LoggedSession(picture, GH::kSessionTutorMenu, 2, log)));
    EXPECT_TRUE(form->isTutorSessionActive());
    ASSERT_TRUE(picture->beginModalSession(new LoggedSession(picture, GH::kSessionCrop, 2, log)));
    EXPECT_FALSE(form->isTutorSessionActive());
    ASSERT_TRUE(picture->beginModalSession(new LoggedSession(picture, GH::kSessionTutorPage, 2, log)));
    EXPECT_TRUE(form->isTutorSessionActive());
}

TEST_F(MainFormCommands, ToolWindowSwitchesToggleTheirHostAndRecordTheirControl)
{
    const struct {
        const char* what;
        GH::ControlID id;
    } cases[] = {
        {"tool options", 33},
        {"brush", 34},
    };
    // A local copy, because a lambda can capture a local variable but not a member on its own.
    TMainForm* const mainForm = form;
    const auto click = [mainForm](GH::ControlID id) {
        if (id == 33)
            mainForm->ToolParamsMIClick(mainForm);
        else
            mainForm->BrushTwMIClick(mainForm);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The two hosts are of different classes, so both are brought to their common base for the
        // conditional.
        GcComponent* host = c.id == 33 ? static_cast<GcComponent*>(form->toolParamsBar)
                                       : static_cast<GcComponent*>(form->brushForm);
        if (!host) {
            // Without its dialog the brush window has no host: nothing to flip.
            click(c.id);
            continue;
        }
        const bool before = host->isVisible();
        click(c.id);
        EXPECT_EQ(host->isVisible(), !before);
        // The recorded state must follow the window both ways. The second click puts the window
        // and its record back as they were, whatever state the case found.
        EXPECT_EQ(recorded(c.id), !before);
        click(c.id);
        EXPECT_EQ(host->isVisible(), before);
        EXPECT_EQ(recorded(c.id), before);
    }
}

// A top-down 32-bit device-independent bitmap of one colour.
Bytes makeDib(int32_t w, int32_t h, uint32_t bgr)
{
    // A 40-byte header and 4 bytes a pixel: 7 x 5 gives 40 + 140 = 180 bytes. Rows of 32-bit
    // pixels need no padding. The header fields not set below stay 0, which for the compression
    // field means plain, uncompressed pixels.
    Bytes b(40 + std::size_t(w) * h * 4, 0);
    gbytes::putLE32(&b[0], 40);
    gbytes::putLE32(&b[4], uint32_t(w));
    // A negative height marks the rows as running from top to bottom.
    gbytes::putLE32(&b[8], uint32_t(-h));
    gbytes::putLE16(&b[12], 1);
    gbytes::putLE16(&b[14], 32);
    for (std::size_t i = 40; i < b.size(); i += 4)
        gbytes::putLE32(&b[i], bgr);
    return b;
}

Bytes blockBytes(HGLOBAL block)
{
    // Copies the bytes while the block is locked, as the pointer is good only until the unlock.
    // The block still belongs to the caller, who frees it.
    const auto* p = static_cast<const uint8_t*>(GlobalLock(block));
    Bytes out(p, p + GlobalSize(block));
    GlobalUnlock(block);
    return out;
}

// In these drops -3 is the format of a plain bitmap, taken both at a point in a window and on a
// picture as a whole.
TEST_F(MainFormCommands, DroppedBitmapsBecomeTheTopLayerAroundTheDropPoint)
{
    TPicFrame* first = openPicture(40, 30);
    TPicFrame* second = openPicture(50, 40);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(form->getActivePictureFrame(), second);
    const Bytes dib = makeDib(7, 5, 0x00336699);

    // Halves cut: 7 / 2 = 3 and 5 / 2 = 2.
    form->dropLayerAt(first, -3, dib.data(), dib.size(), GPoint(20, 12));
    EXPECT_EQ(form->getActivePictureFrame(), first);
    GH::Picture* picture = first->getPicture();
    ASSERT_EQ(picture->layerCount(), 2);
    GH::Layer* top = picture->layer(picture->layerCount() - 1);
    EXPECT_EQ(top->position(), GPoint(17, 10));
    EXPECT_EQ(top->width(), 7);
    EXPECT_EQ(top->height(), 5);

    // On a picture: centred, halves cut.
    form->dropLayerOnPicture(second->getPicture(), -3, dib.data(), dib.size());
    EXPECT_EQ(form->getActivePictureFrame(), second);
    GH::Picture* other = second->getPicture();
    ASSERT_EQ(other->layerCount(), 2);
    // Works out as (21, 17): 43 / 2 and 35 / 2 with the halves cut.
    EXPECT_EQ(other->layer(1)->position(), GPoint((50 - 7) / 2, (40 - 5) / 2));

    // Unknown formats, empty and broken data add nothing.
    const Bytes broken(dib.begin(), dib.begin() + 20);
    form->dropLayerAt(second, 2, dib.data(), dib.size(), GPoint(1, 1));
    form->dropLayerAt(second, -3, broken.data(), broken.size(), GPoint(1, 1));
    form->dropLayerAt(second, -3, nullptr, 0, GPoint(1, 1));
    // No picture to drop on: the call must simply do nothing.
    form->dropLayerOnPicture(nullptr, -3, dib.data(), dib.size());
    EXPECT_EQ(other->layerCount(), 2);
}

// Format 1 is the program's own layer block. What counts is which window is active at the moment
// of the drop, not where the block came from.
TEST_F(MainFormCommands, APrivateLayerBlockIsAddedOnlyAwayFromTheActiveWindowOrPicture)
{
    TPicFrame* first = openPicture(40, 30);
    TPicFrame* second = openPicture(50, 40);
    ASSERT_TRUE(first && second);
    GH::Picture* active = second->getPicture();
    const Bytes dib = makeDib(6, 4, 0x00112233);
    form->dropLayerAt(second, -3, dib.data(), dib.size(), GPoint(10, 10));
    ASSERT_EQ(active->layerCount(), 2);
    // The clipboard block is made from the picture with its dropped layer active, not the
    // background.
    ASSERT_TRUE(active->setActiveLayer(1));
    const HGLOBAL block = form->clipboard->createLayerData(active);
    ASSERT_NE(block, 0u);
    // The bytes are copied out first, so the block can be freed before they are used in four
    // drops.
    const Bytes data = blockBytes(block);
    GlobalFree(block);

    // Both ways of dropping are refused on the active window's picture, so its count stays at 2.
    form->dropLayerAt(second, 1, data.data(), data.size(), GPoint(10, 10));
    form->dropLayerOnPicture(active, 1, data.data(), data.size());
    EXPECT_EQ(active->layerCount(), 2);

    // The other window takes the block and becomes the active one. That is what lets the block's
    // own source picture accept it in the next drop.
    form->dropLayerAt(first, 1, data.data(), data.size(), GPoint(20, 15));
    EXPECT_EQ(first->getPicture()->layerCount(), 2);
    EXPECT_EQ(form->getActivePictureFrame(), first);
    // The other picture, no longer active, takes the block too.
    form->dropLayerOnPicture(active, 1, data.data(), data.size());
    EXPECT_EQ(active->layerCount(), 3);
}

TEST_F(MainFormCommands, LayerVisibilityAndTheBrowsersClick)
{
    TPicFrame* first = openPicture(40, 30);
    TPicFrame* second = openPicture(50, 40);
    ASSERT_TRUE(first && second);
    GH::Layer* background = second->getPicture()->layer(0);
    form->setLayerVisible(background, false);
    EXPECT_FALSE(background->isVisible());
    form->setLayerVisible(background, true);
    EXPECT_TRUE(background->isVisible());
    // A null layer must be ignored.
    form->setLayerVisible(nullptr, false);

    // The counter belongs to the usage log and need not start at 0, so the checks are relative to
    // this value.
    const int clicks = counter("PicBrowserClicks");
    form->showPicture(first->getPicture());
    EXPECT_EQ(form->getActivePictureFrame(), first);
    EXPECT_EQ(counter("PicBrowserClicks"), clicks + 1);
    // A picture without a window: showing it must neither change the active window nor count as a
    // click.
    GH::Picture stranger{GSize(4, 4)};
    form->showPicture(&stranger);
    EXPECT_EQ(form->getActivePictureFrame(), first);
    EXPECT_EQ(counter("PicBrowserClicks"), clicks + 1);
}

TEST_F(MainFormCommands, ArrangementsPlaceEveryWindowInsideThePanel)
{
    std::vector<TPicFrame*> frames;
    for (int i = 0; i < 3; ++i)
        frames.push_back(openPicture(30 + i, 20));
    for (TPicFrame* f : frames)
        ASSERT_NE(f, nullptr);
    TMainForm* const mainForm = form;
    // The four menu commands in one list, so that the same bounds check runs after every
    // arrangement, each starting from the layout the previous one left.
    const std::vector<std::function<void()>> clicks = {
        [mainForm] { mainForm->CascadeFramesMIClick(mainForm); },
        [mainForm] { mainForm->TileFramesHorzMIClick(mainForm); },
        [mainForm] { mainForm->TileFramesVertMIClick(mainForm); },
        [mainForm] { mainForm->TileFramesMatrixMIClick(mainForm); },
    };
    for (const auto& click : clicks) {
        click();
        for (TPicFrame* f : frames) {
            EXPECT_GE(f->GetLeft(), 0);
            EXPECT_GE(f->GetTop(), 0);
        }
    }
    // Side by side: one row; one below the other: one column.
    form->TileFramesHorzMIClick(form);
    EXPECT_EQ(frames[0]->GetTop(), frames[1]->GetTop());
    EXPECT_NE(frames[0]->GetLeft(), frames[1]->GetLeft());
    form->TileFramesVertMIClick(form);
    EXPECT_EQ(frames[0]->GetLeft(), frames[1]->GetLeft());
    EXPECT_NE(frames[0]->GetTop(), frames[1]->GetTop());
}

}  // namespace

namespace {

// Runs once with the panel allowed and once with it hidden by the setting, and watches it while
// two windows close one after the other.
TEST_F(MainFormCommands, TheLastWindowsCloseShowsThePromotionPanelUnlessTheUserHidIt)
{
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "hidden" : "shown");
        {
            // The settings object is closed with this block, before the dialog is created and the
            // setting matters.
            std::unique_ptr<GIniFile> ini(theCore->openProgramIni());
            ASSERT_TRUE(ini);
            ini->writeBool("Statistics", "HidePromoDlg", hidden);
        }
        form->createPromotionDlg();
        ASSERT_NE(form->promotionDlg, nullptr);
        TPicFrame* first = openPicture(20, 10);
        TPicFrame* second = openPicture(20, 10);
        ASSERT_TRUE(first && second);
        // Starts from a closed panel, so that a visible one further down can only come from
        // canClosePicture.
        form->closePromotionDlg();
        ASSERT_FALSE(form->promotionDlg->isVisible());
        // With a second window still open, agreeing to the close must not bring up the panel.
        EXPECT_TRUE(form->canClosePicture(first));
        EXPECT_FALSE(form->promotionDlg->isVisible());
        first->requestClose();
        // The window leaves the frame list only when its messages are processed. Without this the
        // next window would not yet count as the last.
        Application->ProcessMessages();
        ASSERT_EQ(form->framePanel->frameCount(), 1);
        // Asking whether the last window may close is already enough to show the panel; the window
        // itself is still there.
        EXPECT_TRUE(form->canClosePicture(second));
        EXPECT_EQ(form->promotionDlg->isVisible(), !hidden);
        second->requestClose();
        Application->ProcessMessages();
        ASSERT_EQ(form->framePanel->frameCount(), 0);
    }
}

// Clicks the message box's button of the caption, and keeps the boxes' texts.
class ClickCaption {
public:
    explicit ClickCaption(const char* caption)
    {
        // The hook captures this object, so it must stay in place until the destructor puts the
        // previous hook back. Texts are kept for every modal loop, but the caption is clicked only
        // in message boxes; other loops take their default answer, so the test does not hang in
        // them.
        m_previous = plat::setModalHook([this, caption](plat::ModalLoop& loop) {
            texts.push_back(loop.logText);
            if (loop.kind == plat::ModalKind::MessageBox)
                plat::scheduleModalAnswer(loop, {plat::ModalAction::clickCaption(caption)});
            else
                plat::takeModalDefault(loop);
        });
    }
    ~ClickCaption() { plat::setModalHook(std::move(m_previous)); }
    std::vector<std::string> texts;

private:
    plat::ModalHook m_previous;
};

// Cancel keeps the window, and No lets it close. The question put before an update has no Cancel
// button, so that case uses No.
TEST_F(MainFormCommands, TheSaveQuestionsAnswersDecideTheClose)
{
    const struct {
        bool forUpdate;
        const char* button;
        bool closes;
    } cases[] = {
        {false, "Abbrechen", false},
        {false, "Nein", true},
        {true, "Nein", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        TPicFrame* frame = openPicture(20, 10);
        ASSERT_NE(frame, nullptr);
        // The modified mark is what brings up the question.
        frame->getPicture()->setModified(true);
        form->saveQuestionHasCancel = !c.forUpdate;
        {
            ClickCaption click(c.button);
            EXPECT_EQ(form->canClosePicture(frame), c.closes);
            // Exactly one box: a question asked twice would be answered by the same click and go
            // unnoticed otherwise.
            ASSERT_EQ(click.texts.size(), 1u);
            EXPECT_NE(click.texts[0].find("speichern?"), std::string::npos);
        }
        // canClosePicture only answers and closes nothing. With the mark cleared, the real close
        // asks no second question, which nothing would answer now that the hook is gone.
        frame->getPicture()->setModified(false);
        frame->requestClose();
        Application->ProcessMessages();
    }
}

TEST_F(MainFormCommands, AChangeOfOneLayerMakesItActiveAndIsShownAtOnce)
{
    TPicFrame* frame = openPicture(40, 30);
    ASSERT_NE(frame, nullptr);
    form->autoShowObjectManager = true;
    GH::Picture* picture = frame->getPicture();
    const Bytes dib = makeDib(6, 4, 0x00445566);
    form->dropLayerAt(frame, -3, dib.data(), dib.size(), GPoint(10, 10));
    ASSERT_EQ(picture->layerCount(), 2);
    EXPECT_EQ(picture->activeLayerIndex(), 1);
    // An empty dirty rectangle means that the drop has already been drawn, not just marked for a
    // later paint.
    EXPECT_TRUE(picture->dirtyRect().isEmpty());

    // Undone, the change reaches the window the same way.
    form->dropLayerAt(frame, -3, dib.data(), dib.size(), GPoint(20, 20));
    // Indexes start at the background, 0, so the second dropped layer is 2. Undo takes it off
    // again, from 3 layers to 2, and must leave nothing waiting to be drawn either.
    EXPECT_EQ(picture->activeLayerIndex(), 2);
    EXPECT_TRUE(picture->undo());
    EXPECT_TRUE(picture->dirtyRect().isEmpty());
    EXPECT_EQ(picture->layerCount(), 2);
}

TEST_F(MainFormCommands, TheObjectManagerFollowsTheLayersOfThePictureItShows)
{
    TPicFrame* other = openPicture(30, 20);
    TPicFrame* frame = openPicture(40, 30);
    ASSERT_TRUE(other && frame);
    TObjectManager manager(nullptr);
    // Makes the local manager the one the core reports to. It is taken out again at the end, since
    // the pointer must not stay once the manager is destroyed.
    theCore->objectManager = &manager;
    GH::Picture* picture = frame->getPicture();
    manager.setPicture(picture);
    const Bytes dib = makeDib(6, 4, 0x00445566);
    form->dropLayerAt(frame, -3, dib.data(), dib.size(), GPoint(10, 10));
    form->dropLayerAt(frame, -3, dib.data(), dib.size(), GPoint(20, 20));
    ASSERT_EQ(picture->layerCount(), 3);
    // The selected row carries the layer's index: two drops on the background make 2 the active
    // one, without the test selecting anything itself.
    EXPECT_EQ(manager.selectedIndex(), 2);
    picture->setActiveLayer(1);
    EXPECT_EQ(manager.selectedIndex(), 1);
    EXPECT_TRUE(picture->undo());
    // Undo must not move the selection away from layer 1.
    EXPECT_EQ(manager.selectedIndex(), 1);
    // A drop on the other picture activates its window, which the rows follow.
    form->dropLayerOnPicture(other->getPicture(), -3, dib.data(), dib.size());
    // setPicture was called once, for the other window's picture, so the change comes from the
    // window's activation. Row 1 is the layer just dropped above the background.
    EXPECT_EQ(manager.getPicture(), other->getPicture());
    EXPECT_EQ(manager.selectedIndex(), 1);
    theCore->objectManager = nullptr;
}

// Stands in front of the core's tool host and keeps the windows a tool
// asks to have drawn again.
class WindowInvalidations : public ToolHost {
public:
    // Installs itself and keeps the host it replaces, which all calls are passed on to. That host
    // must exist, so the core has to be running, and the destructor must run before another host
    // is put in place.
    WindowInvalidations() : m_previous(setToolHost(this)) {}
    ~WindowInvalidations() override { setToolHost(m_previous); }
    TPicFrame* activePictureFrame() override { return m_previous->activePictureFrame(); }
    void brushChanged() override { m_previous->brushChanged(); }
    BrushSrv* brushSrv() override { return m_previous->brushSrv(); }
    void invalidateWindow(TPicFrame* window) override
    {
        windows.push_back(window);
        // Passed on after being noted, so that the window is really drawn and the test can check
        // for updates still pending.
        m_previous->invalidateWindow(window);
    }
    std::vector<TPicFrame*> windows;

private:
    ToolHost* m_previous;
};

TEST_F(MainFormCommands, ANewActiveLayerIsToldToTheCurrentToolForTheActiveWindow)
{
    TPicFrame* back = openPicture(30, 20);
    TPicFrame* front = openPicture(30, 20);
    ASSERT_TRUE(back && front);
    const Bytes dib = makeDib(4, 4, 0x00112233);
    // The drops activate their windows, so the order matters: with the drop on back coming last,
    // back is the active window from here on.
    form->dropLayerAt(front, -3, dib.data(), dib.size(), GPoint(5, 5));
    form->dropLayerAt(back, -3, dib.data(), dib.size(), GPoint(5, 5));
    ASSERT_EQ(form->getActivePictureFrame(), back);
    // Made after the drops, so the redraws they caused are not in the list.
    WindowInvalidations told;
    back->getPicture()->setActiveLayer(0);
    EXPECT_EQ(told.windows, std::vector<TPicFrame*>{back});
    EXPECT_TRUE(back->pendingUpdate().isEmpty()) << "the window was drawn at once";
    // Another picture's selection still goes to the active window's tool.
    front->getPicture()->setActiveLayer(0);
    EXPECT_EQ(told.windows, (std::vector<TPicFrame*>{back, back}));
}

}  // namespace

namespace {

// The thumbnail strips are docked: their frames draw no title bar or border,
// where a plain window of their kind has both.
TEST_F(MainFormCommands, TheThumbnailStripsHaveNoFrameOfTheirOwn)
{
    // Serves as the comparison: were a plain form frameless as well, the zero sizes below would
    // prove nothing.
    ScrollSkinForm plain(nullptr);
    ASSERT_FALSE(plain.isFrameless());
    EXPECT_GT(plain.getNonClientHeight(false), 0);
    FXBrowser effects(nullptr);
    PicBrowser pictures(nullptr);
    // The casts bring both strips to one pointer type, which the braced list needs.
    for (SkinForm* strip : {static_cast<SkinForm*>(&effects), static_cast<SkinForm*>(&pictures)}) {
        EXPECT_TRUE(strip->isFrameless());
        EXPECT_EQ(strip->getNonClientHeight(false), 0);
        EXPECT_EQ(strip->getNonClientWidth(false), 0);
    }
}

// Docked, the strips keep their own heights; the picture strip has its own
// light blue-grey, the effect strip the skin's colour.
TEST_F(MainFormCommands, TheThumbnailStripsTakeTheirHeightsAndThePictureStripItsColour)
{
    // Gives the skin's colour to compare with, so the test does not depend on the colour of the
    // shipped skin.
    ScrollSkinForm plain(nullptr);
    FXBrowser effects(nullptr);
    PicBrowser pictures(nullptr);
    EXPECT_EQ(effects.GetHeight(), 146);
    EXPECT_EQ(pictures.GetHeight(), 100);
    EXPECT_EQ(pictures.GetColor(), TColor(RGB(218, 219, 224)));
    EXPECT_EQ(effects.GetColor(), plain.GetColor());
}

// The picture fitted into the item's room of 108 x 63 pixels.
TEST_F(MainFormCommands, APicturesThumbnailFitsTheItemsRoom)
{
    struct Case {
        int pw, ph, w, h;
    };
    // The tighter side decides and fractions are cut. 4000 x 1000 is limited by the width: 108 *
    // 1000 / 4000 = 27. 160 x 120 is limited by the height: 63 * 160 / 120 = 84. 100 x 400 gives
    // 15.75, so 15. For 1 x 10000 the width would come out as 0 and is held at 1.
    for (const Case& c : {Case{4000, 1000, 108, 27}, Case{160, 120, 84, 63}, Case{100, 400, 15, 63},
                          Case{108, 63, 108, 63}, Case{1, 10000, 1, 63}, Case{10000, 1, 108, 1}}) {
        const GSize size = PicThumbBrowserItem::fittedSize(120, 90, c.pw, c.ph);
        EXPECT_EQ(size.width, c.w) << c.pw << "x" << c.ph;
        EXPECT_EQ(size.height, c.h) << c.pw << "x" << c.ph;
    }
}

// A selected wide picture's item: background, the blue mark, the white frame
// and the thumbnail inside it.
TEST_F(MainFormCommands, APictureItemDrawsItsMarkFrameAndThumbnail)
{
    GH::Picture picture(GSize(400, 100));
    PicThumbBrowserItem item(nullptr, &picture);
    item.setSelected(true);
    TBitmap target;
    target.SetPixelFormat(pf32bit);
    target.SetSize(120, 90);
    {
        // The canvas ends with this block, before the pixels are read.
        GCanvas canvas(target.GetCanvas()->GetHandle());
        item.paint(canvas);
    }
    // Reads a pixel as red, green and blue from the high byte down. The mask drops the fourth
    // byte, which holds no colour.
    auto at = [&](int x, int y) { return static_cast<const uint32_t*>(target.GetScanLine(y))[x] & 0xFFFFFFu; };
    const uint32_t background = 218u << 16 | 219u << 8 | 224u, mark = 67u << 16 | 120u << 8 | 251u;
    // 108 x 27 at x = 0, y = (63 - 27) / 2 = 18: the mark spans 120 x 39.
    EXPECT_EQ(at(0, 17), background);
    EXPECT_EQ(at(0, 18), mark);
    EXPECT_EQ(at(119, 56), mark);
    EXPECT_EQ(at(119, 57), background);
    // The layers are nested 3 pixels apart. The mark runs from (0, 18) to (119, 56), the white
    // frame from (3, 21) to (116, 53) and the thumbnail from (6, 24) to (113, 50), which is 108 x
    // 27.
    EXPECT_EQ(at(3, 21), 0xFFFFFFu);
    EXPECT_EQ(at(116, 53), 0xFFFFFFu);
    // One pixel other than white inside the thumbnail's area is enough. It shows that something
    // was drawn there, not that it is right.
    bool drawn = false;
    for (int y = 24; y < 24 + 27; ++y)
        for (int x = 6; x < 6 + 108; ++x)
            drawn = drawn || at(x, y) != 0xFFFFFFu;
    EXPECT_TRUE(drawn);
    item.setSelected(false);
    {
        GCanvas canvas(target.GetCanvas()->GetHandle());
        item.paint(canvas);
    }
    // Painted over the same bitmap, so the item has to cover its old mark with the background
    // itself.
    EXPECT_EQ(at(0, 18), background);
}

// Items go in rows of the client width less 15 pixels; removing one lays
// the rest out again; one item is selected at a time.
TEST_F(MainFormCommands, ThePictureBrowserListsOneItemPerPictureInRows)
{
    PicBrowser browser(nullptr);
    // Leaves 300 - 15 = 285 pixels for a row. The items stand 130 apart, 120 wide with a gap of
    // 10. The third would run from 265 to 385, so it starts the second row at 5 + 90 + 10 = 105.
    browser.setBounds(0, 0, 300, 100);
    GH::Picture a(GSize(20, 10)), b(GSize(20, 10)), c(GSize(20, 10));
    for (GH::Picture* p : {&a, &b, &c})
        browser.addPicture(p);
    // A picture already listed gets no second item, but it becomes the selected one.
    browser.addPicture(&b);
    ASSERT_EQ(browser.items().size(), 3u);
    auto place = [&](size_t i) {
        const PicThumbBrowserItem* item = browser.items()[i];
        return GPoint(item->getLeft(), item->getTop());
    };
    EXPECT_EQ(place(0), GPoint(5, 5));
    EXPECT_EQ(place(1), GPoint(135, 5));
    EXPECT_EQ(place(2), GPoint(5, 105));
    EXPECT_EQ(browser.selectedPicture(), &b);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(browser.items()[i]->isSelected(), i == 1) << i;
    EXPECT_TRUE(browser.items()[2]->isVisible());

    // Removes the selected picture: nothing is selected in its place, and the item of c moves up
    // from the second row to the free place at 135.
    browser.removePicture(&b);
    ASSERT_EQ(browser.items().size(), 2u);
    EXPECT_EQ(browser.selectedPicture(), nullptr);
    EXPECT_EQ(place(0), GPoint(5, 5));
    EXPECT_EQ(place(1), GPoint(135, 5));
    EXPECT_EQ(browser.items()[1]->picture(), &c);
    for (PicThumbBrowserItem* item : browser.items())
        EXPECT_FALSE(item->isSelected());
    // Removing a picture that is no longer listed changes nothing.
    browser.removePicture(&b);
    EXPECT_EQ(browser.items().size(), 2u);
}

// The picture model's replies and the upgrade offer carry the main window
// as their sender, and new pictures take its running number.
TEST_F(MainFormCommands, TheMainWindowIsThePictureModelsLinkWhileItLives)
{
    EXPECT_EQ(mainWindowHandle(), form->GetHandle());
    const int next = form->pictureCounter;
    // The free function goes through the link to the form's own counter, returning the number and
    // moving it on. The direct call afterwards therefore gives next + 1.
    EXPECT_EQ(nextPictureNumber(), next);
    EXPECT_EQ(form->nextPictureNumber(), next + 1);
    // Setting a link returns the one before, which proves that the form had registered itself. It
    // is put back at once, as the form expects to be the link while it lives.
    MainWindowLink* saved = setMainWindowLink(nullptr);
    EXPECT_EQ(saved, form);
    setMainWindowLink(saved);
}

TEST_F(MainFormCommands, ServiceItemsOpenOnlyAConfiguredWebAddressAndTheOverviewReachesTheBridge)
{
    TMenuItem* menu = Published<TMenuItem>(form, "ServicesMI");
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->GetVisible());
    // Addresses starting with http or https come back unchanged. A missing value, a program path
    // or a file address gives an empty string, so it cannot be opened.
    const struct {
        const char* value;
        const char* address;
    } cases[] = {
        {"https://dienste.example/1", "https://dienste.example/1"},
        {"http://dienste.example/x", "http://dienste.example/x"},
        {"", ""},
        {"/bin/sh", ""},
        {"file:///etc/passwd", ""},
    };
    for (const auto& c : cases) {
        // Removed before writing: the first time this is a link to the build's own file, which the
        // write would otherwise change.
        std::filesystem::remove(m_folder.dir() / "Install.cfg");
        m_folder.dir().write("Install.cfg", std::string("[Web]\nService3Link=") + c.value + "\n");
        EXPECT_EQ(std::string(form->serviceAddress(3).c_str()), c.address) << c.value;
        EXPECT_EQ(std::string(form->serviceAddress(1).c_str()), "");
    }
    EXPECT_EQ(std::string(form->serviceAddress(8).c_str()), "");

    {
        // Must exist before the clicks, since it names itself in the environment as the program
        // that opens addresses.
        const coretest::RecordingOpener opened(m_folder.path());
        std::filesystem::remove(m_folder.dir() / "Install.cfg");
        m_folder.dir().write("Install.cfg", "[Web]\nService1Link=https://dienste.example/a\nService2Link=/bin/sh\n");
        // The item with a usable address is clicked last. The opener is a separate process, so
        // firstLine waits for its line; a single line in the whole log then shows that the refused
        // and the unset item opened nothing.
        for (const char* name : {"Service2MI", "Service3MI", "Service1MI"}) {
            TMenuItem* item = Published<TMenuItem>(form, name);
            ASSERT_NE(item, nullptr) << name;
            form->ServiceMIClick(item);
        }
        EXPECT_EQ(opened.firstLine(), "https://dienste.example/a");
        EXPECT_EQ(opened.all(), "https://dienste.example/a\n");
    }

    // The overview goes to the bridge the core loaded, if any, and never fails.
    form->ServicesOverviewMIClick(form);
}

}  // namespace

namespace {

// Follows two windows through the buttons that act on maximised children.
TEST_F(MainFormCommands, TheChildButtonsRestoreAllAndCloseTheActiveWindow)
{
    TPicFrame* first = openPicture(20, 10);
    TPicFrame* second = openPicture(20, 10);
    ASSERT_TRUE(first && second);
    second->maximize();
    Application->ProcessMessages();
    // Maximising one window maximises the others too, and restoring below likewise works on both.
    ASSERT_TRUE(first->isMaximized());
    form->minimizeMaxChild();
    // After the minimise button the window still reports itself as maximised.
    EXPECT_TRUE(second->isMaximized());
    form->restoreMaxChild();
    Application->ProcessMessages();
    EXPECT_FALSE(first->isMaximized());
    EXPECT_FALSE(second->isMaximized());
    form->closeMaxChild();
    Application->ProcessMessages();
    // Only the active window, second, is closed; first stays.
    ASSERT_EQ(form->framePanel->frameCount(), 1);
    EXPECT_EQ(form->framePanel->frames()[0], first);
}

// A tutorial page's window stands in for the picture windows; a second one
// replaces the first, and hiding brings the pictures and the zoom bar back.
TEST_F(MainFormCommands, ATutorialPageWindowTakesThePictureWindowsPlaceUntilHidden)
{
    ASSERT_TRUE(openPicture(20, 10));
    ASSERT_TRUE(form->zoomToolBar && form->framePanel);
    form->showTutorPageForm(new TForm(nullptr));
    GcForm* first = form->dockedForm;
    ASSERT_TRUE(first);
    // The page is docked in the centre of the root panel, where it takes the space of the hidden
    // frame panel. Zooming has nothing to act on meanwhile, so its bar is disabled.
    EXPECT_EQ(first->getParent(), form->rootPanel);
    EXPECT_EQ(first->getLayoutRegion(), brCenter);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(form->framePanel->isVisible());
    EXPECT_FALSE(form->zoomToolBar->isEnabled());

    // From here on first may no longer be used: its window has been replaced.
    form->showTutorPageForm(new TForm(nullptr));
    ASSERT_TRUE(form->dockedForm);
    EXPECT_EQ(form->dockedForm->getParent(), form->rootPanel);
    int docked = 0;
    // Counts the forms among the panel's children, since dockedForm alone would not reveal a
    // replaced page that was still in the panel.
    for (GcComponent* c : form->rootPanel->getChildren())
        docked += dynamic_cast<GcForm*>(c) ? 1 : 0;
    EXPECT_EQ(docked, 1);

    form->hideTutorPageForm();
    EXPECT_EQ(form->dockedForm, nullptr);
    EXPECT_TRUE(form->framePanel->isVisible());
    EXPECT_TRUE(form->zoomToolBar->isEnabled());
    form->hideTutorPageForm();  // nothing docked: nothing to do
    EXPECT_TRUE(form->framePanel->isVisible());
}

// The selection buttons wear the icon skin's face of the tool in use, so a
// magnetic lasso shows its own face, and the hint names the shape or kind.
TEST_F(MainFormCommands, TheSelectionButtonsShowTheCurrentToolsFaceAndTheShapesHint)
{
    GSkin* icons = theCore->skinSrv ? theCore->skinSrv->iconsSkin : nullptr;
    ASSERT_TRUE(icons && form->selRectButton && form->selLassoButton);
    // The face comes from the tool in use, so the form tool has to be current before the button is
    // set.
    ASSERT_TRUE(theCore->selectToolMode(4, true));
    const struct {
        int shape;
        const char* hint;
    } forms[] = {{0, "Rechteckmaske"}, {1, "Runde Maske"}};
    for (const auto& c : forms) {
        // The argument decides the hint alone; both shapes keep the face found under the current
        // tool's name.
        form->setSelFormToolButton(c.shape);
        EXPECT_EQ(form->selRectButton->getHint(), c.hint);
        EXPECT_EQ(form->selRectButton->getPhases(),
                  icons->getButtonPhases(theCore->toolModeSrv->current(false)->name()));
    }

    ASSERT_TRUE(theCore->selectToolMode(5, true));
    auto* lasso = dynamic_cast<SelLassoToolMode*>(theCore->toolModeSrv->current(false));
    ASSERT_TRUE(lasso);
    const struct {
        int shape;
        const char* hint;
        const char* face;
    } lassos[] = {{1, "Magnetisches Lasso", "SelMagnLasso"}, {0, "Lasso", "SelLasso"}};
    for (const auto& c : lassos) {
        // Must come before the button is updated: the hint follows the argument, but the face
        // follows the tool's own state. Going from magnetic to plain also shows that the face
        // changes back.
        lasso->setMagnetic(c.shape == 1);
        form->setSelLassoToolButton(c.shape);
        EXPECT_EQ(form->selLassoButton->getHint(), c.hint);
        // Without this, two missing faces would compare equal as null pointers and pass.
        ASSERT_TRUE(icons->getButtonPhases(c.face));
        EXPECT_EQ(form->selLassoButton->getPhases(), icons->getButtonPhases(c.face)) << c.face;
    }
}

}  // namespace
