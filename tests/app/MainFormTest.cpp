/*
 * Runs the application's main window inside a scratch program folder and checks its menus, tool
 * buttons, settings, closing and drawing. A fixture test first writes the Install.cfg or
 * glimmerhaus.ini it needs, then calls open(), which starts the core and builds the form over it,
 * and then reads the form's state. The form, theCore, theConfig and the skin environment are
 * shared through globals, so the fixture resets them around a test. The form has to go before the
 * core it was built over. It goes either by a direct delete in closeForm() or by requestClose()
 * and a run of the message loop, after which the test clears its own pointer.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "ColorChooser.h"
#include "Config.h"
#include "Core.h"
#include "CoreTestKit.h"
#include "GCanvas.h"
#include "GIniFile.h"
#include "GSkin.h"
#include "GcButton.h"
#include "GcPanel.h"
#include "GcSimple.h"
#include "GcToolBar.h"
#include "MainForm.h"
#include "MainFormMenu.h"
#include "PicFrame.h"
#include "Promotion.h"
#include "PictureKinds.h"
#include "PlatCopyData.h"
#include "PlatMessage.h"
#include "SkinFormEnv.h"
#include "SkinSrv.h"
#include "ToolMode.h"
#include "ToolParamsTb.h"
#include "VclApplication.h"

namespace {

using coretest::coreFormSkin;
using coretest::ProgramFolder;

// The core over a scratch program folder, the Windows folder of the run in
// that folder too, and the main window built over both.
class MainFormTest : public ::testing::Test {
protected:
    // The data folder is redirected before a core exists, because open() starts the core later and
    // putTwainLibrary() puts its file below the same folder. theConfig is a global, so a fresh
    // Config keeps the values of one test out of the next.
    void SetUp() override
    {
        m_xdg.emplace("XDG_DATA_HOME", m_folder.path() + "xdg");
        theConfig = Config();
    }
    // Takes things down in the reverse order of open(): the form first, then the skin environment,
    // then the core. theCore is cleared before its owner frees the object, so the global does not
    // point at a dead core.
    void TearDown() override
    {
        closeForm();
        skinFormEnv() = m_env;
        theCore = nullptr;
        m_core.reset();
        m_xdg.reset();
    }

    // Sets what the next open() will find, so it has to be called before it. Null leaves the
    // folder without an Install.cfg, which is a different case from a file with empty values.
    void setInstallCfg(const char* text)
    {
        // Removing a file that does not exist is no error here, so the first call in a test works
        // too. It also clears what an earlier pass of a loop wrote.
        std::filesystem::remove(m_folder.dir() / "Install.cfg");
        if (text)
            m_folder.dir().write("Install.cfg", text);
    }

    // Makes the library present for the next open(). The folder has to agree with the
    // XDG_DATA_HOME value set in SetUp().
    void putTwainLibrary()
    {
        const std::filesystem::path windows = std::filesystem::path(m_folder.path()) / "xdg" / "glimmerhaus" / "windows";
        std::filesystem::create_directories(windows);
        // An empty file is enough, since the test expects the scan items to be enabled from it.
        m_folder.dir().write("xdg/glimmerhaus/windows/Twain_32.dll", "");
    }

    // The core comes first because the form is built over it. The skin environment is saved before
    // formSkin is replaced, so that TearDown() has something to put back.
    TMainForm& open()
    {
        m_core = coretest::startCore();
        m_env = skinFormEnv();
        skinFormEnv().formSkin = coreFormSkin;
        m_form = new TMainForm(Application);
        return *m_form;
    }

    // May be called with no form open, as deleting null does nothing. A test that closed its form
    // through requestClose() must set m_form to null first, or the form would be deleted twice.
    void closeForm()
    {
        delete m_form;
        m_form = nullptr;
    }

    // Looks in the form that is open now, so a pointer from it is good until that form closes and
    // must be fetched again after the next open().
    TMenuItem* item(const char* name) { return Published<TMenuItem>(m_form, name); }

    // Declared first and therefore destroyed last, so the folder outlasts the other members.
    ProgramFolder m_folder;
    plat::ScopedMessageRecorder m_messages;
    std::unique_ptr<Core> m_core;
    // Not a smart pointer because the form can also free itself after requestClose().
    TMainForm* m_form = nullptr;
    SkinFormEnv m_env;
    // Optional because its value needs the path of m_folder and it has to end at a set point in
    // TearDown().
    std::optional<ghtest::ScopedEnv> m_xdg;
};

TEST_F(MainFormTest, InstallCfgDecidesTheUpgradeItemAndTheMoreOptionsMenu)
{
    struct Case {
        const char* installCfg;  // null: no file
        bool upgradeShown;
        const char* upgradeCaption;
        bool moreShown;
        std::vector<std::string> links;
    };
    // An empty MenuItemName counts like a missing one: the item stays hidden and keeps its
    // built-in caption. Links are read by number up to the first gap, so Link1, Link2 and Link4
    // give two items, "Eins" and "Zwei". They need no address to get an item. With an empty
    // MenuName the menu stays hidden and its links are not added, even though Link1 is complete.
    const Case cases[] = {
        {nullptr, false, "Online-Upgrade...", false, {}},
        {"[Upgrade]\nMenuItemName=\n", false, "Online-Upgrade...", false, {}},
        {"[Upgrade]\nMenuItemName=Jetzt upgraden\n", true, "Jetzt upgraden", false, {}},
        {"[MoreOptionsMenu]\nMenuName=Mehr\n", false, "Online-Upgrade...", true, {}},
        {"[MoreOptionsMenu]\nMenuName=Mehr\nLink1Name=Eins\nLink2Name=Zwei\nLink4Name=Vier\n", false,
         "Online-Upgrade...", true, {"Eins", "Zwei"}},
        {"[MoreOptionsMenu]\nMenuName=\nLink1Name=Eins\nLink1Link=http://a.example/\n", false, "Online-Upgrade...",
         false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.installCfg ? c.installCfg : "no Install.cfg");
        setInstallCfg(c.installCfg);
        open();
        EXPECT_EQ(item("FendaroMI")->GetVisible(), c.upgradeShown);
        EXPECT_EQ(std::string(item("FendaroMI")->GetCaption().c_str()), c.upgradeCaption);
        TMenuItem* more = item("MoreOptionsMI");
        EXPECT_EQ(more->GetVisible(), c.moreShown);
        // Has to stop the test on a mismatch, since the loop below uses the item's index in
        // c.links.
        ASSERT_EQ(more->GetCount(), int(c.links.size()));
        for (int i = 0; i < more->GetCount(); ++i) {
            EXPECT_EQ(std::string(more->GetItem(i)->GetCaption().c_str()), c.links[std::size_t(i)]);
            // The tag is the link's number and not its index: "Eins" at index 0 has tag 1, "Zwei"
            // at index 1 has tag 2.
            EXPECT_EQ(more->GetItem(i)->GetTag(), i + 1);
        }
        EXPECT_EQ(m_form->newsFeed, nullptr);
        // Same order as in TearDown(), so that the next case starts with neither a form nor a
        // core.
        closeForm();
        theCore = nullptr;
        m_core.reset();
    }
}

// Needs no window, so it runs without the fixture.
TEST(MainFormLinks, OnlyWebAddressesGoToTheShell)
{
    const struct {
        const char* address;
        bool web;
    } cases[] = {
        {"http://a.example/x", true}, {"https://a.example/", true}, {"HTTPS://A.EXAMPLE/", true},
        {"", false},                  {"http://", false},           {"file:///etc/passwd", false},
        {"C:\\Windows\\calc.exe", false}, {"/bin/sh -c x", false},  {" http://a.example/", false},
        {"mailto:a@b.example", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isWebAddress(c.address), c.web) << c.address;
}

TEST_F(MainFormTest, TwainItemsFollowTheLibraryFile)
{
    // The pass without the library has to come first, because the file stays in the folder once it
    // is written.
    for (bool library : {false, true}) {
        SCOPED_TRACE(library ? "with the library" : "without the library");
        if (library)
            putTwainLibrary();
        open();
        // theConfig is not reset between the passes, so the true of the second pass has to come
        // from the second start.
        EXPECT_EQ(theConfig.twainAvailable, library);
        EXPECT_EQ(item("ScanItem")->GetEnabled(), library);
        EXPECT_EQ(item("SelectSourceItem")->GetEnabled(), library);
        closeForm();
        theCore = nullptr;
        m_core.reset();
    }
}

TEST_F(MainFormTest, MenuStatesAfterConstruction)
{
    open();
    EXPECT_EQ(item("ZoomInItem")->GetShortCut(), TShortCut(107));
    EXPECT_EQ(item("ZoomOutItem")->GetShortCut(), TShortCut(109));
    EXPECT_TRUE(item("AutoUpdateMI")->GetVisible());
    EXPECT_TRUE(item("OnlineWorkshopsMI")->GetVisible());
    EXPECT_FALSE(item("RecommendationMI")->GetVisible());
    EXPECT_EQ(std::string(item("FileOpenItem")->GetCaption().c_str()), "Öffnen...");
    // Built from the core's own title, so the check holds when the program's name changes.
    EXPECT_EQ(std::string(item("HelpAboutItem")->GetCaption().c_str()),
              std::string("Über ") + theCore->getProgramTitle(true, false).c_str() + "...");
    EXPECT_EQ(std::string(item("CascadeFramesMI")->GetHint().c_str()), "Zeigt Fenster überlappend an");
    EXPECT_EQ(item("LayerMI")->GetTag(), 1800);
    // Paired by index with the tags below. The numbering runs on across the groups instead of
    // starting again: Tutor0104MI has 4 and Tutor0201MI has 5.
    const char* tutors[] = {"Tutor0101MI", "Tutor0104MI", "Tutor0201MI", "Tutor0304MI", "Tutor0405MI"};
    const int tags[] = {1, 4, 5, 14, 19};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(item(tutors[i])->GetTag(), tags[i]) << tutors[i];
    // The skinned bar took the items: one button a top-level item.
    EXPECT_EQ(m_form->getMenuBarButtons().size(), 10u);
    // The form no longer has a classic menu once the skinned bar holds the items.
    EXPECT_EQ(m_form->GetMenu(), nullptr);
    // The zoom keys reach their items without a modifier.
    EXPECT_EQ(m_form->MainMenu1->FindItem(107, fkShortCut), nullptr);  // moved into the bar's popups
}

TEST_F(MainFormTest, ToolButtonsAndTheColourChooser)
{
    open();
    TMainForm& f = *m_form;
    EXPECT_FALSE(f.undoButton->isEnabled());
    EXPECT_FALSE(f.redoButton->isEnabled());
    EXPECT_TRUE(f.undoButton->getHint().isEmpty());
    // The start tool (the zoom tool by default) shows pressed.
    EXPECT_TRUE(f.zoomButton->isDown());
    // Pressing one tool button has to release the one that was down.
    f.setToolButtonDown(13);
    EXPECT_TRUE(f.pipetteButton->isDown());
    EXPECT_FALSE(f.zoomButton->isDown());
    // Ids without a tool button of their own. They are accepted and leave the buttons up, so the
    // pipette pressed above must be released as well.
    for (int none : {2, 200, 0}) {
        f.setToolButtonDown(none);
        for (GcButton* b : {f.pipetteButton, f.zoomButton, f.moverButton})
            EXPECT_FALSE(b->isDown()) << none;
    }

    // Opaque black as the start value shows that colour and alpha are both replaced: neither the
    // old 0xFF nor the chooser's 0xAB may survive in the top byte.
    theConfig.paintColor.setARGB(0xFF000000);
    f.colorChooser->setColor(0xAB123456);
    f.colorChosen(f.colorChooser);
    // The chooser's colour, with alpha 0.
    EXPECT_EQ(theConfig.paintColor.getARGB(), 0x00123456u);
}

TEST_F(MainFormTest, SizeRangeFollowsTemplateEditorPictures)
{
    open();
    TMainForm& f = *m_form;
    GcSizeRange r = f.getSizeRange();
    EXPECT_EQ(r.minWidth, 800);
    EXPECT_EQ(r.minHeight, 600);
    EXPECT_EQ(f.templateEditorCaller(), HWND(0));

    // An ordinary picture goes in first, so the form has to look past it to find the one with a
    // caller window.
    auto* plain = new TPicFrame(nullptr, new GH::Picture(GSize(4, 4)), f.framePanel);
    f.framePanel->addFrame(plain);
    auto* editorPicture = new GH::TemplateEditorPicture(GSize(4, 4));
    editorPicture->setCallerWindow(HWND(0x1234));
    auto* editor = new TPicFrame(nullptr, editorPicture, f.framePanel);
    f.framePanel->addFrame(editor);
    r = f.getSizeRange();
    EXPECT_EQ(r.minWidth, 640);
    EXPECT_EQ(r.minHeight, 480);
    EXPECT_EQ(f.templateEditorCaller(), HWND(0x1234));
    // The frame added last is the active one.
    EXPECT_EQ(f.getActivePictureFrame(), editor);
    EXPECT_EQ(f.getActivePicture(), editorPicture);
    // The vector belongs to the caller, hence the unique_ptr. The pictures in it stay with their
    // frames and come in the order they were added.
    std::unique_ptr<PicVector> all(f.getAllPictures());
    ASSERT_EQ(all->size(), 2u);
    EXPECT_EQ((*all)[1], editorPicture);

    // The close answers the caller with reply 3 from the main window.
    plat::CopyDataRecorder recorder;
    // Starts with a value other than the expected one, so caFree must come from FormClose().
    TCloseAction action = caHide;
    // Called directly, so the window is still there for the checks that follow.
    f.FormClose(&f, action);
    EXPECT_EQ(action, caFree);
    // Two pictures are open but one message is expected, because the plain one has no caller to
    // answer.
    ASSERT_EQ(recorder.messages().size(), 1u);
    EXPECT_EQ(recorder.messages()[0].sender, f.GetHandle());

    // The picture windows free themselves when they close.
    ASSERT_TRUE(f.canClose());
    // The frames are gone after the message loop has run, not when canClose() returns, so the
    // count is taken after this call.
    Application->ProcessMessages();
    EXPECT_EQ(f.framePanel->frameCount(), 0);
    EXPECT_EQ(recorder.messages()[0].target, HWND(0x1234));
    EXPECT_EQ(recorder.messages()[0].dwData, 3u);
    EXPECT_TRUE(recorder.messages()[0].payload.empty());
}

TEST_F(MainFormTest, RootPanelCoversTheClientArea)
{
    open();
    m_form->setWindowState(SkinForm::StateNormal);
    m_form->setBounds(10, 20, 900, 700);
    // Relative to the client area, so the origin is 0, 0 although the window stands at 10, 20. The
    // size is compared with the client size and not with 900 by 700, since the window's own border
    // and title may take a part.
    const GRect b = m_form->rootPanel->getBounds();
    EXPECT_EQ(b.left, 0);
    EXPECT_EQ(b.top, 0);
    EXPECT_EQ(b.right - b.left, m_form->getClientWidth());
    EXPECT_EQ(b.bottom - b.top, m_form->getClientHeight());
}

TEST_F(MainFormTest, FormDestroyDeletesInItsOrder)
{
    open();
    // Captured by reference in the trace, so it has to live until the form is deleted.
    std::vector<std::string> deleted;
    m_form->deletionTrace = [&deleted](const char* name) { deleted.push_back(name); };
    ASSERT_TRUE(m_form->requestClose());
    // The form deletes itself here. The pointer is cleared right after, or TearDown() would delete
    // it again.
    Application->ProcessMessages();
    m_form = nullptr;
    // Both the names and their order count. The buttons and zoom controls go before the tool bars,
    // and the tool bars before the panels, with rootPanel ahead of the other panels. A member
    // added to this sequence needs its place in the list.
    const std::vector<std::string> expected = {
        "clipboard", "CaptureClass", "Gradients", "twainImport", "effectParamTimer", "newButton", "openButton",
        "saveButton", "printButton", "undoButton", "redoButton", "layerWinButton", "oneClickButton",
        "fxBrCtrButton", "fxGammaButton", "fxRGBButton", "autoContrastButton", "autoColorButton",
        "whiteBalanceButton", "warpButton", "viredevButton", "fxBrowserButton", "fileBrowserButton",
        "picBrowserButton", "moverButton", "zoomButton", "selRectButton", "selLassoButton", "selPaintButton",
        "magicWandButton", "cropButton", "horizonButton", "textButton", "gradientButton", "paintButton",
        "penButton", "pipetteButton", "redEyesButton", "smoothButton", "sharpenButton", "cloneButton",
        "floodFillButton", "colorChooser", "zoomTrackBar", "zoomComboBox", "zoom100Button", "zoomFitButton",
        "standardToolBar", "oneClickToolBar", "effectsToolBar", "zoomToolBar", "toolsToolBar", "toolParamsBar",
        "rootPanel", "framePanel", "effectParamPanel", "mainToolBarPanel", "statusBar", "toolsPanel", "tutor",
        "toolWinPanel"};
    EXPECT_EQ(deleted, expected);
    // The globals must not keep pointing at what was just deleted.
    EXPECT_EQ(theMainForm, nullptr);
    EXPECT_EQ(theConfig.gradients, nullptr);
    EXPECT_EQ(theCaptureClass, nullptr);
}

TEST_F(MainFormTest, TheWindowTakesTheSettingsAndTheCloseWritesThemBack)
{
    // Mixes usable values with bad ones. StartupTool 77 falls back to the zoom tool, an Interval
    // of 500 is cut to 180 and a Red of nan becomes 1.0. The corrected values are what the close
    // writes back.
    m_folder.dir().write("glimmerhaus.ini",
                         "[Form]\nLeft=7\nTop=9\nWidth=900\nHeight=700\nInitMax=1\n"
                         "[Misc]\nStartupTool=77\n[Slideshow]\nInterval=500\n"
                         "[StatusBar]\nVisible=0\n[MonitorGamma]\nRed=nan\n");
    open();
    EXPECT_TRUE(m_form->isMaximized());
    EXPECT_FALSE(m_form->statusBar->isVisible());
    EXPECT_TRUE(m_form->zoomButton->isDown());
    EXPECT_EQ(theConfig.slideshowInterval, 180);
    EXPECT_EQ(theConfig.gammaRed, 1.0);
    ASSERT_TRUE(m_form->requestClose());
    Application->ProcessMessages();
    m_form = nullptr;

    // Opened after the window has gone, because closing is what writes the settings. The defaults
    // passed below differ from the expected values, so a missing key fails the check.
    GIniFile ini(GString((m_folder.path() + "glimmerhaus.ini").c_str()));
    // The window was maximized, yet the bounds of its normal state are saved.
    EXPECT_EQ(ini.readInt("Form", "Left", -1), 7);
    EXPECT_EQ(ini.readInt("Form", "Width", -1), 900);
    EXPECT_TRUE(ini.readBool("Form", "InitMax", false));
    EXPECT_EQ(ini.readInt("Misc", "StartupTool", -1), 3);
    EXPECT_EQ(ini.readInt("Slideshow", "Interval", -1), 180);
    EXPECT_FALSE(ini.readBool("StatusBar", "Visible", true));
    EXPECT_EQ(ini.readDouble("MonitorGamma", "Red", 0), 1.0);
    // No news feed was made in this run, so the key is not written and the default comes back.
    EXPECT_EQ(ini.readString("NFC", "ItemStates", "none"), GString("none"));
}

TEST_F(MainFormTest, TheNewsFeedTakesItsPlaceBehindTheToolBars)
{
    setInstallCfg("[Web]\nNewsFeedURL=https://feed.example/\n[Install]\nInstallDate=2026-01-02\n");
    // ShowNewsCenter=0 makes the feed start hidden, which does not stop it from being made or from
    // taking its item states.
    m_folder.dir().write("glimmerhaus.ini", "[NFC]\nItemStates=1,2;3,4\n[Misc]\nShowNewsCenter=0\n");
    // The stand-in feed keeps the pairs it is given, so they come back at close.
    struct ModuleDir {
        // Set before the form opens and removed by the destructor, so that a failed ASSERT, which
        // leaves the test early, does not leak the variable into later tests.
        ModuleDir() { setenv("GLIMMERHAUS_MODULE_DIR", GH_APP_FOLDER, 1); }
        ~ModuleDir() { unsetenv("GLIMMERHAUS_MODULE_DIR"); }
    } moduleDir;
    open();
    // Building the form does not make the feed; that is a separate call.
    ASSERT_EQ(m_form->newsFeed, nullptr);
    m_form->createNewsFeed();
    GcNFC* feed = m_form->newsFeed;
    ASSERT_NE(feed, nullptr);
    // A second call keeps the existing feed and does not replace it.
    m_form->createNewsFeed();
    EXPECT_EQ(m_form->newsFeed, feed);
    EXPECT_EQ(feed->feedUrl(), GString("https://feed.example/"));
    EXPECT_EQ(feed->installDate(), GString("2026-01-02"));
    EXPECT_EQ(feed->channel(), GString("/foto/gm/std"));
    EXPECT_EQ(feed->listener(), &m_form->nfcListener);
    EXPECT_FALSE(feed->isVisible());
    EXPECT_EQ(feed->getItemStates(), GString("1,2;3,4"));
    EXPECT_EQ(feed->getParent(), m_form->mainToolBarPanel);
    // The count includes the feed, whose parent is this panel.
    EXPECT_EQ(m_form->mainToolBarPanel->getChildren().size(), 5u);
    ASSERT_TRUE(m_form->requestClose());
    Application->ProcessMessages();
    m_form = nullptr;
    GIniFile ini(GString((m_folder.path() + "glimmerhaus.ini").c_str()));
    // The states make the full round: from the ini file into the feed, and from the feed back into
    // the file when the form closes.
    EXPECT_EQ(ini.readString("NFC", "ItemStates", ""), GString("1,2;3,4"));
}

TEST_F(MainFormTest, WithoutInstallCfgNoNewsFeedIsMade)
{
    setInstallCfg(nullptr);
    open();
    // The call is allowed without a feed address and leaves the pointer null, so code that uses
    // newsFeed has to expect null.
    m_form->createNewsFeed();
    EXPECT_EQ(m_form->newsFeed, nullptr);
}

TEST_F(MainFormTest, ThePromotionPanelTakesThePictureAreaAndOpensTheManual)
{
    const std::string opened = m_folder.path() + "opened";
    const std::string opener = m_folder.path() + "opener";
    // A small script takes the place of the system's opener and appends its arguments to a file,
    // which lets the test read what was to be opened. The path stands unquoted in the script, so
    // it must not contain blanks.
    m_folder.dir().write("opener", "#!/bin/sh\necho \"$@\" >> " + opened + "\n");
    // Without the execute permission the script could not be started.
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    setenv("GLIMMERHAUS_SHELL_OPEN", opener.c_str(), 1);
    struct Unset {
        ~Unset() { unsetenv("GLIMMERHAUS_SHELL_OPEN"); }
    } unset;
    setInstallCfg("[EmbeddedPromotionDlg]\nManualLink=https://manual.example/m.pdf\n");
    open();
    // Without a panel the manual item opens nothing.
    ASSERT_EQ(m_form->promotionDlg, nullptr);
    m_form->ManualDownloadMIClick(m_form);
    m_form->createPromotionDlg();
    GcPromotionDlg* dlg = m_form->promotionDlg;
    ASSERT_NE(dlg, nullptr);
    m_form->createPromotionDlg();
    EXPECT_EQ(m_form->promotionDlg, dlg);
    EXPECT_EQ(dlg->getParent(), m_form->rootPanel);
    EXPECT_TRUE(dlg->isVisible());
    m_form->rootPanel->setLayoutEnabled(true);
    m_form->rootPanel->doLayout();
    // The centre the frame panel has without it.
    const GRect centre = dlg->getBounds();
    // Rules out an empty rectangle, with which the comparison below would prove little.
    EXPECT_GT(centre.right - centre.left, 0);
    m_form->closePromotionDlg();
    EXPECT_FALSE(dlg->isVisible());
    m_form->rootPanel->doLayout();
    // Panel and picture area share one place: with the panel hidden, the next layout gives the
    // frame panel the same rectangle.
    EXPECT_EQ(m_form->framePanel->getBounds(), centre);
    m_form->showPromotionDlg();
    EXPECT_TRUE(dlg->isVisible());

    // The Help menu's item goes through the form's binding.
    TMenuItem* manual = item("ManualDownloadMI");
    ASSERT_TRUE(manual->OnClick);
    manual->OnClick(manual);
    std::string text;
    // The opener runs as a process of its own, so the file may appear late. The loop opens it anew
    // up to 500 times with 10 ms between, about 5 seconds, and ends at the first text.
    for (int i = 0; i < 500 && text.empty(); ++i) {
        std::ifstream in(opened);
        std::getline(in, text);
        if (text.empty())
            ::usleep(10000);
    }
    EXPECT_EQ(text, "https://manual.example/m.pdf");

    // Hidden for good: the last window's close does not bring it back.
    m_form->closePromotionDlg();
    // Written while the form is open, so isPromotionHidden() has to look at the file now and not
    // at a value kept from the start.
    m_folder.dir().write("glimmerhaus.ini", "[Statistics]\nHidePromoDlg=1\n");
    EXPECT_TRUE(m_form->isPromotionHidden());
    m_form->showPromotionDlg();
    EXPECT_FALSE(dlg->isVisible());
}

// The bar as the current tool leaves it, against the same bar composed from
// its pieces: background (230, 233, 240), the tool's icon at x 1 centred in
// the height, the divider 3 pixels right of the icon.
TEST_F(MainFormTest, TheToolParameterBarShowsTheCurrentToolsIconAndTheDivider)
{
    open();
    ToolParamsTb& bar = *m_form->toolParamsBar;
    const SkinSrv& skins = *m_core->skinSrv;
    const GBitmap* divider = skins.toolParamsTbSkin->getSnippet("HorzDivider");
    ASSERT_NE(divider, nullptr);
    // The same size as the bitmaps from target(), so that both pictures cover the same area.
    bar.setSize(200, 33);
    // Reads the bitmap row by row through GetScanLine(), so the result does not depend on how the
    // rows lie in memory. The mask drops the top byte, which leaves the three colour bytes for the
    // comparison.
    auto pixels = [](TBitmap& bitmap) {
        std::vector<uint32_t> all;
        for (int y = 0; y < bitmap.GetHeight(); ++y)
            for (int x = 0; x < bitmap.GetWidth(); ++x)
                all.push_back(static_cast<const uint32_t*>(bitmap.GetScanLine(y))[x] & 0xFFFFFFu);
        return all;
    };
    auto target = [] {
        auto bitmap = std::make_unique<TBitmap>();
        // pixels() reads four bytes for a pixel, so the format has to be 32 bits.
        bitmap->SetPixelFormat(pf32bit);
        bitmap->SetSize(200, 33);
        return bitmap;
    };
    struct Case {
        int toolId;
        const char* icon;  // none: the hand tool has no icon
        int dividerX;
    };
    // The divider's x is the icon's width plus 3, without the 1 pixel the icon is set in: 27 + 3 =
    // 30 for the zoom tool, and 0 + 3 = 3 for the hand.
    for (const Case& c : {Case{ToolZoom, "Zoom", 27 + 3}, Case{ToolHand, nullptr, 3}}) {
        m_core->selectToolMode(c.toolId, false);
        ASSERT_NE(bar.getTool(), nullptr);
        EXPECT_EQ(int(bar.getTool()->id()), c.toolId);
        auto shown = target();
        {
            // The inner block ends the canvas before pixels() reads the bitmap.
            GCanvas canvas(shown->GetCanvas()->GetHandle());
            bar.paint(canvas);
        }
        auto expected = target();
        {
            GCanvas canvas(expected->GetCanvas()->GetHandle());
            // Has to be drawn first, since it covers the whole bar and the icon and divider lie on
            // top.
            canvas.fillRect(GRect(0, 0, 200, 33), GColor(230, 233, 240, 255));
            if (c.icon) {
                const GBitmap* icon = skins.toolsTbButtonsSkin->getButtonPhases(c.icon)->normal;
                // Ties the skin to the 27 in the case table. With another icon width this fails
                // here, not as a puzzling difference in the pixels.
                ASSERT_EQ(icon->GetWidth(), 27);
                // The division rounds down: an icon 20 high would stand at y 6, as (33 - 20) / 2 =
                // 6.
                canvas.drawBitmap(GPoint(1, (33 - icon->GetHeight()) / 2), *icon);
            }
            canvas.drawBitmap(GPoint(c.dividerX, 0), *divider);
        }
        EXPECT_EQ(pixels(*shown), pixels(*expected)) << c.toolId;
    }
}

// The skinned title bar of the main window has no icon button.
TEST_F(MainFormTest, TheTitleBarHasNoIcon)
{
    open();
    // Without the skin a missing icon button would say nothing about the title bar.
    ASSERT_TRUE(m_form->isSkinApplied());
    EXPECT_EQ(m_form->getTitleIconButton(), nullptr);
    // Shows that the title bar did get buttons, so the null above concerns the icon alone.
    EXPECT_NE(m_form->getTitleCloseButton(), nullptr);
}

}  // namespace
