// The quick-preview dialog with a small effect whose panel is one track bar:
// the layout at three sizes, the endings and how often and when the listener
// hears of them, destruction while a preview pass runs, the selection-range
// style of the panels' track bars and the preset service's bounds.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "Layer.h"
#include "Picture.h"

#include "EffectModel.h"
#include "GModule.h"
#include "GcButton.h"
#include "PixMapARGB32.h"
#include "PlatResource.h"
#include "PresetSrv.h"
#include "PreviewBox.h"
#include "PreviewBoxDlg.h"
#include "VclApplication.h"
#include "VclComCtrls.h"

#include "BarEffect.h"

namespace {

using effects_test::BarEffect;


// Drives the quick-preview dialog through a fixture that attaches one effect to a picture's
// background and opens the dialog on a second effect with the same parameters. The dialog's end
// reaches the listener only when messages are pumped, so the tests check the state before and
// after the pump. The listener then copies the parameters back on acceptance, deletes the dialog
// and clears its pointer, which the tests read as proof of closing. The last two tests need no
// dialog: they check an effect's own panel and the preset service.
struct Listener : PreviewBoxDlgListener {
    void quickPreviewClosed(bool accepted) override
    {
        ++calls;
        lastAccepted = accepted;
        if (accepted)
            attached->copyParamsFrom(*dialog->effect());
        dialog->Hide();
        delete dialog;
        dialog = nullptr;
    }
    int calls = 0;
    bool lastAccepted = false;
    GH::Effect* attached = nullptr;
    TPreviewBoxDlg* dialog = nullptr;
};

// Each test starts with the dialog already shown and its first messages handled.
class QuickPreview : public ::testing::Test {
protected:
    void SetUp() override
    {
        initAppModule(plat::programInstance());
        Application->Initialize();
        picture = std::make_unique<GH::Picture>(GSize(80, 60));
        attached = new BarEffect;
        ASSERT_TRUE(picture->background()->attachEffect(attached, 0));
        listener.attached = attached;
        // The dialog works on its own effect, so a moved track bar leaves the attached effect
        // alone until the listener copies the parameters over.
        auto* copy = new BarEffect;
        copy->copyParamsFrom(*attached);
        copy->updatePanel();
        dialog = new TPreviewBoxDlg(nullptr, &listener, copy, picture->background());
        listener.dialog = dialog;
        dialog->Show();
        Application->ProcessMessages();
    }
    void TearDown() override
    {
        // Null once the listener has closed the dialog, and then the delete does nothing. The
        // dialog goes before the picture because it was built on the picture's background.
        delete listener.dialog;
        picture->background()->detachEffect(false, false, true);
        picture.reset();
    }
    // Goes through the dialog, so it must not be called once the listener has deleted it.
    BarEffect* copy() { return static_cast<BarEffect*>(dialog->effect()); }
    void pump() { Application->ProcessMessages(); }

    std::unique_ptr<GH::Picture> picture;
    BarEffect* attached = nullptr;
    // Not cleared when the listener deletes the dialog. Only listener.dialog tells whether it
    // still exists.
    TPreviewBoxDlg* dialog = nullptr;
    Listener listener;
};

TEST_F(QuickPreview, LaysOutBoxPanelAndButtons)
{
    EXPECT_EQ(dialog->getCaption(), "Schnelle Vorschau");
    const GcSizeRange range = dialog->getSizeRange();
    EXPECT_EQ(range.minWidth, 700);
    EXPECT_EQ(range.minHeight, 500);
    InternEffectPanel* panel = dialog->effect()->panel();
    ASSERT_EQ(panel->GetParent(), dialog);
    EXPECT_TRUE(panel->GetVisible());
    const int pw = panel->GetWidth(), ph = panel->GetHeight();
    ASSERT_EQ(pw, 210);
    for (const auto& size : {std::make_pair(739, 500), std::make_pair(900, 600), std::make_pair(1200, 800)}) {
        // Width of the window frame: the outer size less the client size. Adding it to the wanted
        // size makes the client area come out at exactly that size.
        const int ncw = dialog->GetWidth() - dialog->getClientWidth();
        const int nch = dialog->GetHeight() - dialog->getClientHeight();
        dialog->SetBounds(dialog->GetLeft(), dialog->GetTop(), size.first + ncw, size.second + nch);
        pump();
        const int cw = dialog->getClientWidth(), ch = dialog->getClientHeight();
        ASSERT_EQ(cw, size.first);
        ASSERT_EQ(ch, size.second);
        TPreviewBoxEx3* box = dialog->previewBox();
        EXPECT_EQ(box->GetBoundsRect(), TRect(0, 0, cw - pw, ch));
        // Panel, gap and button together are ph + 30 high, but the 5 is added here, so the block
        // starts 5 pixels below the exact centre. A panel 100 high in a client area of 500 would
        // start at (505 - 125) / 2 = 190.
        const int top = (ch + 5 - ph - 25) / 2;
        EXPECT_EQ(panel->GetBoundsRect(), TRect(cw - pw, top, cw, top + ph));
        // The two buttons and their gap take 151 of the panel's 210 pixels, which leaves a margin
        // of 59 / 2 = 29. At a client width of 739, OK starts at 529 + 29 = 558 and Cancel at 636.
        const int okLeft = cw - pw + (pw - 73 - 5 - 73) / 2;
        GcButton* ok = dialog->okButton();
        GcButton* cancel = dialog->cancelButton();
        EXPECT_EQ(ok->getLeft(), okLeft);
        EXPECT_EQ(ok->getTop(), top + ph + 5);
        EXPECT_EQ(ok->getWidth(), 73);
        EXPECT_EQ(ok->getHeight(), 25);
        EXPECT_EQ(cancel->getLeft(), okLeft + 78);
        EXPECT_EQ(cancel->getTop(), top + ph + 5);
    }
}

TEST_F(QuickPreview, OkHandsTheCopysParametersBack)
{
    copy()->panelBar->bar->SetPosition(70);
    EXPECT_EQ(copy()->level, 70);
    EXPECT_EQ(attached->level, 40);
    dialog->okClicked(dialog->okButton());
    // Told after the handler returned, not inside it.
    EXPECT_EQ(listener.calls, 0);
    pump();
    EXPECT_EQ(listener.calls, 1);
    EXPECT_TRUE(listener.lastAccepted);
    EXPECT_EQ(attached->level, 70);
    EXPECT_EQ(listener.dialog, nullptr);
}

TEST_F(QuickPreview, CancelEscapeAndCloseKeepTheParameters)
{
    enum How { Cancel, Escape, Close };
    for (How how : {Cancel, Escape, Close}) {
        SCOPED_TRACE(int(how));
        // The listener deleted the dialog in the round before, so each later round opens a new one
        // on a fresh copy of the attached effect.
        if (!listener.dialog) {
            auto* copy = new BarEffect;
            copy->copyParamsFrom(*attached);
            copy->updatePanel();
            dialog = new TPreviewBoxDlg(nullptr, &listener, copy, picture->background());
            listener.dialog = dialog;
            dialog->Show();
            pump();
        }
        const int calls = listener.calls;
        // Changes the copy, so that a wrongly accepted ending would show as 90 in the attached
        // effect.
        copy()->panelBar->bar->SetPosition(90);
        if (how == Cancel) {
            dialog->cancelClicked(dialog->cancelButton());
        } else if (how == Escape) {
            TWMKey key{WM_KEYDOWN, WORD(0x1B), 0, 0};
            bool handled = false;
            dialog->OnShortCutHandler(key, handled);
            EXPECT_TRUE(handled);
            // A second Escape before the listener acted changes nothing.
            handled = false;
            dialog->OnShortCutHandler(key, handled);
        } else {
            dialog->requestClose();
        }
        // The ending is recorded at once, while the listener hears of it only in the pump below.
        EXPECT_TRUE(dialog->ended());
        pump();
        // One call per round, also after the two Escapes.
        EXPECT_EQ(listener.calls, calls + 1);
        EXPECT_FALSE(listener.lastAccepted);
        EXPECT_EQ(attached->level, 40);
        EXPECT_EQ(listener.dialog, nullptr);
    }
}

TEST_F(QuickPreview, OtherKeysAreLeftAlone)
{
    TWMKey key{WM_KEYDOWN, WORD('A'), 0, 0};
    bool handled = false;
    dialog->OnShortCutHandler(key, handled);
    EXPECT_FALSE(handled);
    EXPECT_FALSE(dialog->ended());
}

TEST_F(QuickPreview, DestroyedWhileAPassRuns)
{
    copy()->gateOpen.store(false);
    // Reset so that a pass started when the dialog was shown does not count as the one awaited
    // here.
    copy()->inside.store(false);
    dialog->refreshPreview();
    // A pass that never starts fails the test after 20 seconds instead of hanging it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!copy()->inside.load() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(copy()->inside.load());
    // Taken before the delete, as the dialog can no longer be asked for its effect afterwards. The
    // address holds only as long as the effect outlives the running pass.
    std::atomic<bool>* gate = &copy()->gateOpen;
    // The gate has to be opened from another thread, because this one is busy in the delete below.
    std::thread opener([gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate->store(true);
    });
    // The box and its worker go first; the effect the pass runs on after.
    delete dialog;
    // Keeps TearDown from deleting the dialog a second time.
    listener.dialog = nullptr;
    opener.join();
    pump();
    // Destroying the dialog is not an ending, so the listener is not called.
    EXPECT_EQ(listener.calls, 0);
}

TEST(QuickPreviewPanel, RemoveSelRangeClearsTheStyle)
{
    Application->Initialize();
    BarEffect effect;
    TTrackBar* bar = effect.panelBar->bar;
    EXPECT_FALSE(bar->SelRangeEnabled());
    EXPECT_EQ(GetWindowLongA(bar->GetHandle(), GWL_STYLE) & LONG(TBS_ENABLESELRANGE), 0);
    // A plain track bar has the selection range on, which shows that the panel's bar had it
    // removed.
    TTrackBar plain(nullptr);
    plain.SetParent(effect.panelBar);
    EXPECT_TRUE(plain.SelRangeEnabled());
    plain.SetParent(nullptr);
    // The panel itself: a borderless form in the form colour.
    EXPECT_EQ(effect.panelBar->GetBorderStyle(), bsNone);
    EXPECT_EQ(effect.panelBar->GetClientWidth(), 210);
}

TEST(QuickPreviewPresets, StoreAndRestoreKeepTheirBounds)
{
    Application->Initialize();
    BarEffect effect;
    PresetSrv presets(GFileName("/tmp/"));
    effect.level = 77;
    // Sets 0 and 3 are both outside what can be stored: the remembered level stays 40 although the
    // effect now has 77.
    presets.storeSet(effect, 0);
    presets.storeSet(effect, 3);
    int stored = 0;
    effect.remembered1.getInt("Level", stored);
    EXPECT_EQ(stored, 40);
    // Restoring set 3 changes nothing, while set 0, which cannot be stored, can be restored and
    // brings the level back to 40.
    presets.restoreSet(effect, 3);
    EXPECT_EQ(effect.level, 77);
    presets.restoreSet(effect, 0);
    EXPECT_EQ(effect.level, 40);
}

}  // namespace
