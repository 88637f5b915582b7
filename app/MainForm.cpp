/*
 * Builds and takes down the main window's parts and passes its events on to the picture windows,
 * tools and panels. The constructor first installs the form as shell and main-window link, then
 * makes the panels, reads the settings, and creates the tool bars before the buttons and zoom
 * controls that go into them; the start tool comes last because its selection comes back to the
 * buttons. At the close, canClose asks about the pictures, FormClose writes the settings and
 * FormDestroy deletes the parts. Activating a picture window runs through updateControlStates to
 * pictureWindowShown, which brings zoom display, tool and object manager into line. Methods that
 * can be called before a part exists or after it is gone test its pointer first.
 */
#include "MainForm.h"

#include <memory>

#include "BorderLayout.h"
#include "Capture.h"
#include "Clipboard.h"
#include "ColorChooser.h"
#include "ColorDialog.h"
#include "Config.h"
#include "Core.h"
#include "DisplayGamma.h"
#include "EffectParameterDlg.h"
#include "MainFormEffectPanel.h"
#include "EffectSrv.h"
#include "FlowLayout.h"
#include "GFileName.h"
#include "GIniFile.h"
#include "GMouseCursor.h"
#include "GResString.h"
#include "GSkin.h"
#include "GSystem.h"
#include "GcButton.h"
#include "GcComboBox.h"
#include "GcPanel.h"
#include "GcSimple.h"
#include "GcToolBar.h"
#include "GcTrackBar.h"
#include "Gradients.h"
#include "ImageBrowser.h"
#include "MainFormSettings.h"
#include "MergeProgressDlg.h"
#include "PImport.h"
#include "PicFrame.h"
#include "Picture.h"
#include "PictureKinds.h"
#include "EffectBrowser.h"
#include "ObjectMgr.h"
#include "PlatCopyData.h"
#include "PlatFileDrop.h"
#include "PlatProfile.h"
#include "Promotion.h"
#include "ToolMode.h"
#include "SkinSrv.h"
#include "ToolModeSrv.h"
#include "ToolParamsTb.h"
#include "Tutor.h"
#include "UpgradeOffer.h"
#include "UserLogSrv.h"
#include "VclApplication.h"
#include "VclTimer.h"

// Set at the end of the constructor if no form is named yet, and cleared by the destructor only
// when it still names the form being destroyed.
TMainForm* theMainForm = nullptr;
// Made in step 20 of the constructor and deleted in FormDestroy, which also clears it.
CaptureClass* theCaptureClass = nullptr;

namespace {

using ButtonClick = void (TMainForm::*)(GcButton*);

// One tool-bar button: where it goes, its face, tooltip and click.
struct ButtonRow {
    // A pointer to member, so that one loop can make the buttons and still store each in its own
    // named field of the form.
    GcButton* TMainForm::*member;
    // The name under which the skin is asked for the button's faces; without a skin it is not
    // used.
    const char* phases;
    int hintId;  // 0: no tooltip
    ButtonClick click;
};

// The row order is the order on the bar, because createButtons adds the buttons as it walks the
// table. Undo and Redo carry hint 0 and so are made without a tooltip.
const ButtonRow kStandardButtons[] = {
    {&TMainForm::newButton, "New", 49794, &TMainForm::newButtonClick},
    {&TMainForm::openButton, "Open", 49859, &TMainForm::openButtonClick},
    {&TMainForm::fileBrowserButton, "FileBrowser", 49360, &TMainForm::fileBrowserButtonClick},
    {&TMainForm::saveButton, "Save", 50035, &TMainForm::saveButtonClick},
    {&TMainForm::printButton, "Print", 49404, &TMainForm::printButtonClick},
    {&TMainForm::undoButton, "Undo", 0, &TMainForm::undoButtonClick},
    {&TMainForm::redoButton, "Redo", 0, &TMainForm::redoButtonClick},
    {&TMainForm::picBrowserButton, "PicBrowser", 50293, &TMainForm::picBrowserButtonClick},
    {&TMainForm::layerWinButton, "LayerWin", 49855, &TMainForm::layerWinButtonClick},
};

const ButtonRow kOneClickButtons[] = {
    {&TMainForm::oneClickButton, "OneClick", 49241, &TMainForm::oneClickButtonClick},
};

const ButtonRow kEffectButtons[] = {
    {&TMainForm::fxBrCtrButton, "FxBrCtr", 49558, &TMainForm::effectButtonClick},
    {&TMainForm::fxGammaButton, "FxGamma", 49526, &TMainForm::effectButtonClick},
    {&TMainForm::fxRGBButton, "FxRGB", 49965, &TMainForm::effectButtonClick},
    {&TMainForm::autoContrastButton, "AutoContrast", 50294, &TMainForm::autoContrastButtonClick},
    {&TMainForm::autoColorButton, "AutoColor", 50295, &TMainForm::autoColorButtonClick},
    {&TMainForm::whiteBalanceButton, "WhiteBalance", 50361, &TMainForm::effectButtonClick},
    {&TMainForm::warpButton, "Warp", 49508, &TMainForm::warpButtonClick},
    {&TMainForm::viredevButton, "Viredev", 49606, &TMainForm::effectButtonClick},
    {&TMainForm::fxBrowserButton, "FxBrowser", 49424, &TMainForm::fxBrowserButtonClick},
};

// There is no click column: these buttons share toolButtonClick, and the tool id is put into the
// button's tag.
struct ToolButtonRow {
    GcButton* TMainForm::*member;
    const char* phases;
    int hintId;
    // The id does not follow the position on the bar: Horizon has 14 but stands between Crop with
    // 8 and Text with 9. Look a button up by id, not by index.
    int toolId;
};

// In the order of the tool bar.
const ToolButtonRow kToolButtons[] = {
    {&TMainForm::moverButton, "Mover", 49852, 1},
    {&TMainForm::zoomButton, "Zoom", 49702, 3},
    {&TMainForm::selRectButton, "SelRect", 49940, 4},
    {&TMainForm::selLassoButton, "SelLasso", 49669, 5},
    {&TMainForm::selPaintButton, "SelPaint", 49733, 6},
    {&TMainForm::magicWandButton, "MagicWand", 50201, 7},
    {&TMainForm::cropButton, "Crop", 49300, 8},
    {&TMainForm::horizonButton, "Horizon", 50362, 14},
    {&TMainForm::textButton, "Text", 50072, 9},
    {&TMainForm::redEyesButton, "RedEyes", 49968, 101},
    {&TMainForm::smoothButton, "Smooth", 50176, 102},
    {&TMainForm::sharpenButton, "Sharpen", 49976, 103},
    {&TMainForm::cloneButton, "Clone", 49639, 104},
    {&TMainForm::floodFillButton, "FloodFill", 50353, 100},
    {&TMainForm::gradientButton, "Gradient", 49756, 10},
    {&TMainForm::paintButton, "Paint", 49753, 11},
    {&TMainForm::penButton, "Pen", 49349, 12},
    {&TMainForm::pipetteButton, "Pipette", 49901, 13},
};

// The group's order differs from the bar's.
GcButton* TMainForm::* const kGroupOrder[] = {
    &TMainForm::moverButton,     &TMainForm::zoomButton,     &TMainForm::selRectButton, &TMainForm::selLassoButton,
    &TMainForm::selPaintButton,  &TMainForm::magicWandButton, &TMainForm::cropButton,   &TMainForm::horizonButton,
    &TMainForm::textButton,      &TMainForm::gradientButton, &TMainForm::paintButton,   &TMainForm::penButton,
    &TMainForm::pipetteButton,   &TMainForm::redEyesButton,  &TMainForm::smoothButton,  &TMainForm::sharpenButton,
    &TMainForm::cloneButton,     &TMainForm::floodFillButton,
};

// One entry a line, separated by CR LF. There are 20 entries, the same number as the drop-down
// count set in createZoomControls; change both together.
const char kZoomItems[] =
    "10%\r\n25%\r\n33%\r\n50%\r\n66%\r\n75%\r\n100%\r\n150%\r\n200%\r\n300%\r\n400%\r\n500%\r\n600%\r\n700%\r\n"
    "800%\r\n900%\r\n1000%\r\n1200%\r\n1600%\r\n2000%";

// The codes are written out rather than taken from the position, because the sequence has a gap: 1
// is followed by 3.
const struct {
    GMouseCursorIcon code;
    const char* resource;
} kCursors[] = {
    {1, "CUR_MAGNIFY"},       {3, "CUR_SKEWHORZ"},       {4, "CUR_SKEWVERT"},
    {5, "CUR_COLORPICKER"},   {6, "CUR_TEXT"},           {7, "CUR_GRADIENTFILL"},
    {8, "CUR_CROP"},          {9, "CUR_FILL"},           {10, "CUR_HORIZON"},
    {11, "CUR_WHITEBALANCE"}, {12, "CUR_ROTATE_N"},      {13, "CUR_ROTATE_NE"},
    {14, "CUR_ROTATE_E"},     {15, "CUR_ROTATE_SE"},     {16, "CUR_ROTATE_S"},
    {17, "CUR_ROTATE_SW"},    {18, "CUR_ROTATE_W"},      {19, "CUR_ROTATE_NW"},
    {20, "CUR_ALTERNATE_CURSOR"}, {21, "CUR_ALTERNATE_CURSOR_REFPOINT"},
};

// None without a core, so callers have to test the result or go through skinOr.
SkinSrv* skins()
{
    return theCore ? theCore->skinSrv : nullptr;
}

// Takes the skin's field as a pointer to member, so that one null test serves all skins. A null
// result is passed on: makeButton then leaves the button without faces.
GSkin* skinOr(GSkin* SkinSrv::*slot)
{
    SkinSrv* s = skins();
    return s ? s->*slot : nullptr;
}

// The caller owns the opened file, and letting the pointer go closes it. It is null without a
// core, in which case the defaults of the settings stay.
std::unique_ptr<GIniFile> programIni()
{
    return std::unique_ptr<GIniFile>(theCore ? theCore->openProgramIni() : nullptr);
}

// None when the file is not there: a missing Install.cfg leaves out what it
// would decide.
std::unique_ptr<GIniFile> installCfg()
{
    if (!theCore || !fileExists(theCore->programFolder() + "Install.cfg"))
        return nullptr;
    return std::unique_ptr<GIniFile>(theCore->openInstallCfg());
}

}  // namespace

// --- construction ---

TMainForm::TMainForm(TComponent* owner)
    : MainSkinForm(owner, "TMAINFORM"),
      nfcListener(this),
      closeTimer(new GFunctor1_void<TMainForm, GTimer*>(this, &TMainForm::closeDeferred), 500),
      captureTimer(new GFunctor1_void<TMainForm, GTimer*>(this, &TMainForm::endCaptureWait), 1000)
{
    // The core tells the tool buttons through the shell window.
    m_previousShell = setShellWindow(this);
    // The previous link is kept so that the destructor can put it back; the same holds for the
    // shell above and the progress dialog below.
    m_previousLink = setMainWindowLink(this);
    m_mergeProgress = new ProgressMergeDialog;
    m_previousMergeProgress = setMergeProgressDialog(m_mergeProgress);

    // 2
    startFinished = false;
    hasIconButton = false;
    Published<TMenuItem>(this, "AutoUpdateMI")->SetVisible(true);

    // 3
    std::unique_ptr<GIniFile> install = installCfg();
    // Without Install.cfg, or with an empty name in it, the upgrade item keeps the caption and
    // visibility it has from the form resource.
    if (install) {
        const GString upgrade = install->readString("Upgrade", "MenuItemName", "");
        if (!upgrade.isEmpty()) {
            TMenuItem* fendaro = Published<TMenuItem>(this, "FendaroMI");
            fendaro->SetCaption(upgrade.c_str());
            fendaro->SetVisible(true);
        }
    }

    // 4
    SetMenu(nullptr);

    // 5
    pluginMenuItem = nullptr;
    autoShowObjectManager = true;
    Published<TMenuItem>(this, "OnlineWorkshopsMI")->SetVisible(true);
    saveQuestionHasCancel = true;
    // nextPictureNumber returns the value and then counts on, so the first untitled picture gets 1
    // and the next one 2.
    pictureCounter = 1;
    Application->SetHintShortCuts(true);

    // 6
    buildComponentTree();

    // 7
    SetWindowTextA(GetHandle(), getCaption().c_str());

    // 8
    setMenuTexts(install.get());
    // setMenuTexts was lent the raw pointer, which may be null; it must not be kept, since the
    // file object ends here.
    install.reset();

    // 9
    framePanel = new GcPictureFramePanel(nullptr, this);
    framePanel->setLayoutRegion(brCenter);
    rootPanel->add(framePanel);
    framePanel->setActivationCallback(
        new GFunctor1_void<TMainForm, TPicFrame*>(this, &TMainForm::pictureWindowActivated));

    // 10
    help.setHelpFile("qv.chm");

    // 11
    registerCursors();

    // 12
    twainImport = new PImport();
    // The main window owns this store although the pointer lives in the configuration; FormDestroy
    // deletes it and clears the pointer.
    theConfig.gradients = new Gradients();

    // 13
    if (theCore && theCore->userLogSrv)
        theCore->userLogSrv->beginSession();

    // 14
    DragAcceptFiles(GetHandle(), TRUE);
    // The old procedure has to be read before the new one is set. The destructor needs it to
    // unhook SubClassWndProc, and an empty value there means that nothing was hooked.
    oldWindowProc = GetWindowProc();
    SetWindowProc(TWndMethod(this, &TMainForm::SubClassWndProc));

    // 15
    clipboard = new Clipboard();
    if (theCore)
        setCurrentDir(theCore->programFolder());

    // 16
    std::unique_ptr<GIniFile> ini = programIni();
    // Filled in two stages: the start settings here, the form settings in step 22. Without a
    // settings file the defaults of the structure are used in both places.
    MainFormSettings settings;
    if (ini)
        readStartSettings(*ini, theConfig, settings);
    statusBar->setVisible(settings.statusBarVisible);

    // 17
    UpdateRecentMenu();

    // 18
    Published<TMenuItem>(this, "ZoomInItem")->SetShortCut(VK_ADD);
    // VK_ADD and VK_SUBTRACT are the keys of the numeric keypad; plus and minus on the main
    // keyboard have other key codes.
    Published<TMenuItem>(this, "ZoomOutItem")->SetShortCut(VK_SUBTRACT);

    // 19
    initCustomColors();
    createEffectParamTimer();

    // 20
    theCaptureClass = new CaptureClass();

    // 21
    buildEffectsMenu(Published<TMenuItem>(this, "EffectsMI"));
    // Step 5 cleared pluginMenuItem, so the plug-in entries are built only if a later step has set
    // it.
    if (theCore && theCore->effectSrv && pluginMenuItem)
        theCore->effectSrv->buildPluginMenu(pluginMenuItem, TNotifyEvent(this, &TMainForm::PluginMIClicked));

    // 22
    createToolBars();
    if (GFormSkin* skin = skins() ? skins()->mainSkin : nullptr)
        applyFormSkin(skin);
    if (ini)
        readFormSettings(*ini, settings);
    // No picture window is open yet, so getSizeRange finds no template editor and answers with the
    // minimum of 800 by 600.
    const GRect bounds = restoredBounds(settings, getSizeRange(), desktopWorkArea());
    setBoundsRect(bounds);
    // The state comes after the bounds, so that the stored position and size are applied while the
    // window is not yet maximised by this step.
    setWindowState(settings.maximized ? StateMaximized : StateNormal);

    // 23
    theConfig.twainAvailable = fileExists(getWindowsDirectory() + "Twain_32.dll");
    theConfig.scannerBusy = false;
    Published<TMenuItem>(this, "ScanItem")->SetEnabled(theConfig.twainAvailable);
    Published<TMenuItem>(this, "SelectSourceItem")->SetEnabled(theConfig.twainAvailable);

    // 24
    setHelpMenuTexts();
    // The menu is attached after its captions, its effect and plug-in entries and its help texts
    // have been set.
    setMainMenu(MainMenu1);

    // 25
    createButtons();

    // 26
    createZoomControls();

    // 27
    for (GcToolBar* bar : {standardToolBar, oneClickToolBar, effectsToolBar, zoomToolBar})
        mainToolBarPanel->add(bar);
    // The bars are added already filled by steps 25 and 26. The tutor shares the panel with the
    // tools bar and is still hidden from buildComponentTree.
    toolsPanel->add(toolsToolBar);
    toolsPanel->add(tutor);

    // 28
    const int startTool = ini ? readStartupTool(*ini, theCore ? theCore->toolModeSrv : nullptr) : 3;
    // The choice comes back through the shell window as pressToolButton, so the tool buttons of
    // step 25 must exist by now. Without a settings file the start tool is 3, the zoom tool.
    if (theCore)
        theCore->selectToolMode(startTool, false);

    // 29
    numberTutorItems();
    newsFeed = nullptr;
    ini.reset();

    // A form that is already named stays the main one.
    if (!theMainForm)
        theMainForm = this;
}

TMainForm::~TMainForm()
{
    // The form's own destructor would run OnDestroy after this class is gone;
    // the window's parts go while it still exists.
    if (OnDestroy) {
        // Cleared before the direct call, so that the base class does not run FormDestroy again.
        OnDestroy = TNotifyEvent();
        FormDestroy(this);
    }
    // The base classes still get messages while they take the window down.
    if (oldWindowProc)
        unhookWindowProc(TWndMethod(this, &TMainForm::SubClassWndProc), oldWindowProc);
    if (theMainForm == this)
        theMainForm = nullptr;
    // A dialog installed after this one stays.
    if (MergeProgressDialog* current = setMergeProgressDialog(m_previousMergeProgress); current != m_mergeProgress)
        setMergeProgressDialog(current);
    // Deleted only after the registration was changed back above, so that the dialog is not still
    // installed when it goes.
    delete m_mergeProgress;
    m_mergeProgress = nullptr;
    if (shellWindow() == this)
        setShellWindow(m_previousShell);
    // A link installed after this one stays.
    if (MainWindowLink* current = setMainWindowLink(m_previousLink); current != this)
        setMainWindowLink(current);
}

// Makes the panels and hangs them into the border layout: bars north, tools west, tool windows
// east. The centre stays free for framePanel, which the constructor adds afterwards.
void TMainForm::buildComponentTree()
{
    const GColor background = theConfig.formColor;
    rootPanel = new GcPanel(nullptr, new BorderLayout());
    rootPanel->setNativeParent(this);
    // Layout stays off while children are added, so that no half-built tree is arranged; the end
    // of the start turns it on.
    rootPanel->setLayoutEnabled(false);
    rootPanel->setBackgroundColor(background);

    // Made with rootPanel as owner, like southPanel below, so both go with it. Parts made with
    // nullptr here have to be deleted one by one in FormDestroy; a new one needs a line there.
    northPanel = new GcPanel(rootPanel, new FlowLayout(true, 0, 0, 0, 0));
    northPanel->setLayoutRegion(brNorth);
    rootPanel->add(northPanel);
    southPanel = new GcPanel(rootPanel, new FlowLayout(true, 0, 0, 0, 0));
    southPanel->setLayoutRegion(brSouth);
    rootPanel->add(southPanel);

    mainToolBarPanel = new GcMainToolBarPanel(nullptr);
    northPanel->add(mainToolBarPanel);
    mainToolBarPanel->setBackgroundColor(background);

    toolParamsBar = new ToolParamsTb(nullptr);
    northPanel->add(toolParamsBar);
    toolParamsBar->setText(LoadRStr(50296));
    toolParamsBar->setSkins(skinOr(&SkinSrv::toolParamsTbSkin), skinOr(&SkinSrv::toolsTbButtonsSkin));

    toolsPanel = new GcToolBarPanel(nullptr);
    toolsPanel->setLayoutRegion(brWest);
    rootPanel->add(toolsPanel);
    toolsPanel->setWidth(33);

    toolWinPanel = new GcToolWinPanel(nullptr);
    toolWinPanel->setLayoutRegion(brEast);
    rootPanel->add(toolWinPanel);
    toolWinPanel->setWidth(100);
    toolWinPanel->setBackgroundColor(background);

    // Needed from step 16 on, which sets its visibility from the settings.
    statusBar = new GcStatusBar(nullptr);

    // The host comes first because the parameter panel is given it at construction; FormDestroy
    // deletes the two in the opposite order.
    effectPanelHost = newMainEffectPanelHost(this);
    effectParamPanel = new TEffectParameterDlg(nullptr, effectPanelHost);
    // Every parameter change of an attached effect reaches the preview here.
    setEffectRefreshListener(effectParamPanel);
    toolWinPanel->add(effectParamPanel);
    effectParamPanel->setText(LoadRStr(49429));
    effectParamPanel->hide();

    tutor = new Tutor(nullptr);
    tutor->setLayoutRegion(brWest);
    tutor->hide();
}

// Makes the five bars empty. createButtons and createZoomControls fill them, and step 27 puts them
// into their panels, so this has to run before all of these.
void TMainForm::createToolBars()
{
    GSkin* mainTb = skinOr(&SkinSrv::mainTbSkin);
    standardToolBar = new GcToolBar(nullptr, mainTb);
    standardToolBar->setText(LoadRStr(50041));
    oneClickToolBar = new GcToolBar(nullptr, mainTb);
    effectsToolBar = new GcToolBar(nullptr, mainTb);
    effectsToolBar->setText(LoadRStr(49426));
    zoomToolBar = new GcToolBar(nullptr, mainTb);
    zoomToolBar->setText(LoadRStr(50219));
    toolsToolBar = new GcToolBar(nullptr, skinOr(&SkinSrv::toolsTbSkin));
    toolsToolBar->setText(LoadRStr(50297));
}

namespace {

// Returns a button that is in no bar yet: the caller stores it in a field, from which FormDestroy
// deletes it, and adds it to a bar. The click is a method of the form and receives the button
// itself.
GcButton* makeButton(TMainForm* form, GSkin* skin, const char* phases, int hintId, ButtonClick click)
{
    auto* button = new GcButton(nullptr);
    if (skin)
        button->setPhases(skin->getButtonPhases(phases));
    button->setOnClick(new GFunctor1_void<TMainForm, GcButton*>(form, click));
    if (hintId)
        button->setHint(LoadRStr(hintId));
    return button;
}

}  // namespace

// Walks the tables, stores each button in the field its row names and adds it to the bar. The
// group is formed at the end because its order is another one and it needs the fields filled.
void TMainForm::createButtons()
{
    GSkin* mainButtons = skinOr(&SkinSrv::mainTbButtonsSkin);
    const struct {
        GcToolBar* bar;
        const ButtonRow* rows;
        std::size_t count;
    } bars[] = {
        {standardToolBar, kStandardButtons, std::size(kStandardButtons)},
        {oneClickToolBar, kOneClickButtons, std::size(kOneClickButtons)},
        {effectsToolBar, kEffectButtons, std::size(kEffectButtons)},
    };
    for (const auto& bar : bars) {
        for (std::size_t i = 0; i < bar.count; ++i) {
            const ButtonRow& row = bar.rows[i];
            GcButton* button = makeButton(this, mainButtons, row.phases, row.hintId, row.click);
            this->*row.member = button;
            // No picture is open at this point, so there is nothing to undo or redo yet.
            if (row.member == &TMainForm::undoButton || row.member == &TMainForm::redoButton)
                button->disable();
            bar.bar->add(button);
        }
    }

    GSkin* toolButtons = skinOr(&SkinSrv::toolsTbButtonsSkin);
    for (const ToolButtonRow& row : kToolButtons) {
        GcButton* button = makeButton(this, toolButtons, row.phases, row.hintId, &TMainForm::toolButtonClick);
        button->setFireOnPress(true);
        // The shared click method is handed just the button, so the tag carries the tool, for
        // example 14 for Horizon.
        button->setTagValue(row.toolId);
        this->*row.member = button;
        toolsToolBar->add(button);
    }
    colorChooser = new CtColorChooser(nullptr, toolButtons);
    colorChooser->setHint(LoadRStr(49716));
    colorChooser->setOnChange(new GFunctor1_void<TMainForm, CtColorChooser*>(this, &TMainForm::colorChosen));
    toolsToolBar->add(colorChooser);
    updateColorChooser();

    // kGroupOrder is followed without a null test: each button named there must also have a row in
    // kToolButtons.
    toolButtonGroup = new GcButtonGroup();
    for (GcButton* TMainForm::*member : kGroupOrder)
        (this->*member)->setGroup(toolButtonGroup);
}

void TMainForm::createZoomControls()
{
    GSkin* mainButtons = skinOr(&SkinSrv::mainTbButtonsSkin);

    zoomTrackBar = new GcTrackBar(nullptr);
    zoomTrackBar->setGradientThumb(true);
    zoomTrackBar->setPreferredSize(GSize(81, 20));
    zoomTrackBar->setSize(81, 20);
    zoomTrackBar->setMin(0);
    zoomTrackBar->setMax(100);
    // The change handler is attached further down, so setting this middle position cannot start a
    // zoom.
    zoomTrackBar->setPosition(50, false);
    zoomTrackBar->setHint(LoadRStr(50219));
    zoomTrackBar->setOnChange(
        new GFunctor2_void<TMainForm, GcTrackBar*, bool>(this, &TMainForm::zoomTrackBarChanged));
    // Or-ed in, so that other bits of the tag are kept.
    zoomTrackBar->tag |= GcToolBar::kNoDivider;
    zoomToolBar->add(zoomTrackBar);

    zoomComboBox = new GcComboBox(nullptr);
    zoomComboBox->setPreferredSize(GSize(60, 21));
    zoomComboBox->setSize(60, 21);
    zoomComboBox->setHint(LoadRStr(50132));
    zoomComboBox->setItemHeight(13);
    // As many rows as kZoomItems has entries, so the whole list shows without scrolling.
    zoomComboBox->setDropDownCount(20);
    // A zoom of one's own is typed in percent and confirmed with Enter.
    zoomComboBox->setEditable(true);
    zoomComboBox->setItemsText(kZoomItems);
    // Attached after the items are filled in, so that filling the list does not reach the handler.
    zoomComboBox->setOnChange(new GFunctor1_void<TMainForm, GcComboBox*>(this, &TMainForm::zoomComboBoxChanged));
    zoomComboBox->tag |= GcToolBar::kNoDivider;
    zoomToolBar->add(zoomComboBox);
    zoomComboBox->attachToComponent();

    zoom100Button = makeButton(this, mainButtons, "Zoom100", 50277, &TMainForm::zoom100ButtonClick);
    zoomToolBar->add(zoom100Button);
    zoomFitButton = makeButton(this, mainButtons, "ZoomFit", 49529, &TMainForm::zoomFitButtonClick);
    zoomToolBar->add(zoomFitButton);
}

void TMainForm::registerCursors()
{
    for (const auto& c : kCursors)
        registerMouseCursor(c.code, c.resource);
}

void TMainForm::createNewsFeed()
{
    if (newsFeed)
        return;
    std::unique_ptr<GIniFile> install = installCfg();
    if (!install)
        return;
    // A missing key gives an empty string here; the feed is created all the same, as only a
    // missing Install.cfg stops it.
    const GString url = install->readString("Web", "NewsFeedURL", "");
    const GString installDate = install->readString("Install", "InstallDate", "");
    newsFeed = new GcNFC(nullptr, url, installDate, "/foto/gm/std", &nfcListener);
    newsFeed->setVisible(theConfig.showNewsCenter);
    mainToolBarPanel->add(newsFeed);
    std::unique_ptr<GIniFile> ini = programIni();
    // Hands back the item states that the last close saved through getItemStates; without a
    // settings file the feed starts with an empty string.
    newsFeed->start(ini ? readNewsFeedItemStates(*ini) : GString());
    mainToolBarPanel->setNewsFeed(newsFeed);
}

// --- the close ---

void TMainForm::FileExit1Execute(TObject*)
{
    requestClose();
}

// Works in two passes, questions first and closing second. With three windows and a Cancel at the
// third, the first two have been asked but are still open.
bool TMainForm::canClose()
{
    if (!framePanel)
        return true;
    // Every picture is asked for first, so that a Cancel on any of them
    // leaves all windows open; then they close without asking again.
    const FrameVector order = framePanel->activationOrder();
    for (TPicFrame* frame : order)
        if (!askToClosePicture(frame))
            return false;
    // While this is set, the closes skip the question already answered. It is taken back right
    // after, so that a window that stayed open asks again when it is closed later.
    pictureQuestionsAsked = true;
    const bool closed = framePanel->canCloseAll();
    pictureQuestionsAsked = false;
    return closed;
}

// Collects the window's state in a MainFormSettings and writes it in one go, while the form's
// parts still exist; FormDestroy deletes the status bar and news feed that are read here.
void TMainForm::FormClose(TObject*, TCloseAction& action)
{
    // The close writes each settings file once, when it is done with it.
    std::vector<std::unique_ptr<plat::ProfileHold>> settingsHolds;
    // The holds are declared before the settings file, so they outlive it and end when the
    // function returns.
    if (theCore)
        settingsHolds = theCore->holdSettingsFiles();
    // 1
    maybeStartUpgradeOffer(2);
    // 2
    std::unique_ptr<GIniFile> ini = programIni();
    // 3 to 5
    MainFormSettings settings;
    settings.maximized = isMaximized();
    settings.left = GetLeft();
    settings.top = GetTop();
    settings.width = GetWidth();
    settings.height = GetHeight();
    settings.statusBarVisible = statusBar && statusBar->isVisible();
    ToolMode* tool = theCore && theCore->toolModeSrv ? theCore->toolModeSrv->current(false) : nullptr;
    // The same fallback as in the constructor: tool 3 when no tool is current.
    settings.startupTool = tool ? int(tool->id()) : 3;
    // Tells a feed whose states are empty from no feed at all.
    settings.hasNewsFeed = newsFeed != nullptr;
    if (newsFeed)
        settings.newsFeedItemStates = newsFeed->getItemStates();
    if (ini)
        writeCloseSettings(*ini, theConfig, settings);
    // 6
    if (theCore && theCore->userLogSrv) {
        theCore->userLogSrv->set("ProgramWinMaximized", settings.maximized ? 1 : 0);
        theCore->userLogSrv->set("StatusBarEnabled", settings.statusBarVisible ? 1 : 0);
        theCore->userLogSrv->writeLog();
    }
    // 7
    action = caFree;
    // 8
    if (const HWND caller = templateEditorCaller()) {
        // The fields are the number 3, a length of 0 and no data, so the number is the whole
        // message.
        COPYDATASTRUCT reply{3, 0, nullptr};
        plat::sendCopyData(caller, GetHandle(), reply);
    }
    // 9
    ini.reset();
}

void TMainForm::noteDeletion(const char* name)
{
    if (deletionTrace)
        deletionTrace(name);
}

// Takes the pointer by reference and clears it after the delete, so the field itself becomes null.
// A null member is skipped without a trace entry, which covers parts that were never made, such as
// a news feed without Install.cfg.
template <class T>
void TMainForm::deleteMember(T*& member, const char* name)
{
    if (!member)
        return;
    // Noted before the delete, so that the trace keeps the order even when a destructor deletes
    // something traced as well.
    noteDeletion(name);
    delete member;
    member = nullptr;
}

// Takes the window apart in a fixed order: services first, then buttons, bars and panels. As the
// pointers are cleared on the way, a second run finds nothing left to delete.
void TMainForm::FormDestroy(TObject*)
{
    // 1
    if (rootPanel)
        rootPanel->setLayoutEnabled(false);
    // 2
    if (theImageBrowser) {
        noteDeletion("ImageBrowser");
        delete theImageBrowser;
        theImageBrowser = nullptr;
    }
    // 3
    deleteMember(clipboard, "clipboard");
    // 4
    deleteMember(theCaptureClass, "CaptureClass");
    if (theConfig.gradients) {
        noteDeletion("Gradients");
        // Cleared before the store goes, so that the configuration is not left pointing at a
        // gradient deleted with it.
        theConfig.currentGradient = nullptr;
        delete theConfig.gradients;
        theConfig.gradients = nullptr;
    }
    // 5
    deleteMember(twainImport, "twainImport");
    if (effectParamTimer) {
        noteDeletion("effectParamTimer");
        deleteEffectParamTimer();
    }
    deleteMember(newsFeed, "newsFeed");
    // 6
#define GH_DELETE(m) deleteMember(m, #m)
    // The macro passes the field and its name as text: this line becomes deleteMember(newButton,
    // "newButton"). The buttons go before the bars they were added to.
    GH_DELETE(newButton);
    GH_DELETE(openButton);
    GH_DELETE(saveButton);
    GH_DELETE(printButton);
    GH_DELETE(undoButton);
    GH_DELETE(redoButton);
    GH_DELETE(layerWinButton);
    GH_DELETE(oneClickButton);
    GH_DELETE(fxBrCtrButton);
    GH_DELETE(fxGammaButton);
    GH_DELETE(fxRGBButton);
    GH_DELETE(autoContrastButton);
    GH_DELETE(autoColorButton);
    GH_DELETE(whiteBalanceButton);
    GH_DELETE(warpButton);
    GH_DELETE(viredevButton);
    GH_DELETE(fxBrowserButton);
    GH_DELETE(fileBrowserButton);
    GH_DELETE(picBrowserButton);
    GH_DELETE(moverButton);
    GH_DELETE(zoomButton);
    GH_DELETE(selRectButton);
    GH_DELETE(selLassoButton);
    GH_DELETE(selPaintButton);
    GH_DELETE(magicWandButton);
    GH_DELETE(cropButton);
    GH_DELETE(horizonButton);
    GH_DELETE(textButton);
    GH_DELETE(gradientButton);
    GH_DELETE(paintButton);
    GH_DELETE(penButton);
    GH_DELETE(pipetteButton);
    GH_DELETE(redEyesButton);
    GH_DELETE(smoothButton);
    GH_DELETE(sharpenButton);
    GH_DELETE(cloneButton);
    GH_DELETE(floodFillButton);
    // 7
    GH_DELETE(colorChooser);
    GH_DELETE(zoomTrackBar);
    GH_DELETE(zoomComboBox);
    GH_DELETE(zoom100Button);
    GH_DELETE(zoomFitButton);
    // 8
    GH_DELETE(standardToolBar);
    GH_DELETE(oneClickToolBar);
    GH_DELETE(effectsToolBar);
    GH_DELETE(zoomToolBar);
    GH_DELETE(toolsToolBar);
    GH_DELETE(toolParamsBar);
    // 9: the two panels rootPanel owns go with it.
    GH_DELETE(rootPanel);
    // Both were deleted together with rootPanel, so they are just cleared; deleting them here
    // would be a second delete.
    northPanel = southPanel = nullptr;
    GH_DELETE(framePanel);
    GH_DELETE(promotionDlg);
    GH_DELETE(objectManagerForm);
    GH_DELETE(brushForm);
    GH_DELETE(dockedForm);
    // The listener is taken out first, so that a parameter change can no longer be sent to the
    // deleted panel.
    if (effectParamPanel)
        setEffectRefreshListener(nullptr);
    GH_DELETE(effectParamPanel);
    // Goes after the panel that was constructed with it.
    delete effectPanelHost;
    effectPanelHost = nullptr;
    GH_DELETE(effectBrowserForm);
    GH_DELETE(picBrowserForm);
    GH_DELETE(mainToolBarPanel);
    GH_DELETE(statusBar);
    GH_DELETE(toolsPanel);
    GH_DELETE(tutor);
    GH_DELETE(toolWinPanel);
#undef GH_DELETE
}

// --- operations ---

void TMainForm::setToolButtonDown(int toolId)
{
    // Searches by tool id: 14 finds horizonButton. An id without a row, or a button that does not
    // exist, falls through to the group, which then has no button selected.
    for (const ToolButtonRow& row : kToolButtons) {
        if (row.toolId == toolId && this->*row.member) {
            (this->*row.member)->setDown(true);
            return;
        }
    }
    if (toolButtonGroup)
        toolButtonGroup->select(nullptr);
}

// The configuration keeps the plain colour; the gamma correction for the display is applied just
// to the copy shown in the chooser.
void TMainForm::updateColorChooser()
{
    if (colorChooser)
        colorChooser->setColor(GH::gammaCorrect(theConfig.paintColor.getRGB(), GH::displayGammaTables));
}

void TMainForm::colorChosen(CtColorChooser* chooser)
{
    // The mask clears the top byte and keeps red, green and blue: 0xFF336699 becomes 0x00336699.
    theConfig.paintColor.setARGB(chooser->color() & 0x00FFFFFFu);
}

void TMainForm::createEffectParamTimer()
{
    if (effectParamTimer)
        return;
    // Made without an owner, so deleteEffectParamTimer has to delete it. The early return above
    // keeps a second call from losing the first timer.
    effectParamTimer = new TTimer(nullptr);
    effectParamTimer->SetEnabled(false);
    effectParamTimer->SetInterval(350);
    effectParamTimer->SetOnTimer(TNotifyEvent(this, &TMainForm::effectParamTimerTick));
}

void TMainForm::deleteEffectParamTimer()
{
    delete effectParamTimer;
    effectParamTimer = nullptr;
}

void TMainForm::endCaptureWait(GTimer* timer)
{
    if (timer)
        timer->stop();
    // Stops the form's own timer as well, because the argument may be null when there was no tick.
    captureTimer.stop();
    // HandleAllocated is asked first because GetHandle would create a window that does not exist
    // yet. A window that is not minimised is left as it is.
    if (!HandleAllocated() || !IsIconic(GetHandle()))
        return;
    Application->Restore();
    Application->BringToFront();
}

void TMainForm::closeDeferred(GTimer* timer)
{
    // Stopped before the close is asked for: save questions can keep messages running, and another
    // tick would ask to close again.
    if (timer)
        timer->stop();
    requestClose();
}

HWND TMainForm::templateEditorCaller() const
{
    if (!framePanel)
        return 0;
    // The first picture that matches decides, and its caller window is returned even if it is
    // none. getSizeRange and FormClose rely on this answer.
    for (TPicFrame* frame : framePanel->frames()) {
        GH::Picture* picture = frame->getPicture();
        if (picture && picture->kind() == 4)
            if (auto* editor = dynamic_cast<GH::TemplateEditorPicture*>(picture))
                return editor->callerWindow();
    }
    return 0;
}

// The frame may be null: the control states are then still updated, but browser, object manager
// and template editor are left alone. The panel is told first, so that the updates already find
// the new active window.
void TMainForm::pictureWindowActivated(TPicFrame* frame)
{
    if (framePanel && frame)
        framePanel->activate(frame);
    // Runs pictureWindowShown for the window.
    updateControlStates(frame, false);
    GH::Picture* picture = frame ? frame->getPicture() : nullptr;
    if (!theCore || !picture)
        return;
    if (theCore->pictureBrowser)
        theCore->pictureBrowser->selectPicture(picture);
    // Read anew on every activation, also of the picture it shows already.
    if (theCore->objectManager)
        theCore->objectManager->setPicture(picture);
    // The template editor's caller follows which of its pictures is worked on.
    if (auto* editor = dynamic_cast<GH::TemplateEditorPicture*>(picture))
        editor->sendFileName();
}

// The zoom display is refreshed in any case, also for no window. Tool and object manager follow
// only for a window that stays open and has a picture.
void TMainForm::pictureWindowShown(TPicFrame* frame, bool closing)
{
    showZoom(frame);
    // A closing window's picture has left the object manager already; the
    // window that follows brings its own.
    GH::Picture* picture = frame ? frame->getPicture() : nullptr;
    if (closing || !theCore || !picture)
        return;
    if (ToolMode* tool = theCore->toolModeSrv ? theCore->toolModeSrv->current(false) : nullptr)
        tool->activate(frame);
    // Skipped for the picture already set, so that a mere refresh of the control states does not
    // make the object manager read it again.
    if (theCore->objectManager && theCore->objectManager->getPicture() != picture)
        theCore->objectManager->setPicture(picture);
}

void TMainForm::viewAll()
{
    TPicFrame* frame = getActivePictureFrame();
    GH::Picture* picture = frame ? frame->getPicture() : nullptr;
    if (!picture || !framePanel)
        return;
    // The fit takes the whole panel: a window that the panel's edge would
    // cut moves to its corner first, so that all of the picture shows.
    if (!frame->isMaximized() && (frame->getLeft() != 0 || frame->getTop() != 0))
        frame->setPosition(GPoint(0, 0));
    fitPictureWindow(frame, true);
}

TPicFrame* TMainForm::getActivePictureFrame() const
{
    return framePanel ? framePanel->activeFrame() : nullptr;
}

GH::Picture* TMainForm::getActivePicture() const
{
    TPicFrame* frame = getActivePictureFrame();
    return frame ? frame->getPicture() : nullptr;
}

PicVector* TMainForm::getAllPictures() const
{
    auto* pictures = new PicVector();
    // One entry for each window, in the panel's order; a window without a picture would give a
    // null entry, so callers should test.
    if (framePanel)
        for (TPicFrame* frame : framePanel->frames())
            pictures->push_back(frame->getPicture());
    return pictures;
}

// Worked out anew on each call, so the minimum changes with the open pictures: 640 by 480 while a
// template editor picture with a caller window is found, else 800 by 600. The maximum is the
// screen size.
GcSizeRange TMainForm::getSizeRange()
{
    GcSizeRange range;
    const bool template_ = templateEditorCaller() != 0;
    range.minWidth = template_ ? 640 : 800;
    range.minHeight = template_ ? 480 : 600;
    const GSize screen = getScreenSize();
    range.maxWidth = screen.width;
    range.maxHeight = screen.height;
    return range;
}

void TMainForm::Resize()
{
    MainSkinForm::Resize();
    // The window can be resized before the tree is built and after FormDestroy has cleared the
    // pointer.
    if (rootPanel)
        rootPanel->setBounds(0, 0, getClientWidth(), getClientHeight());
}

void TMainForm::setFullScreen(bool on)
{
    SkinForm::setFullScreen(on);
    // The outer size may stay while the frame comes or goes: the client
    // area's content follows it all the same.
    Resize();
}

// A clipboard object that is not made yet, or already deleted, counts as empty, so that pasting is
// not offered.
bool TMainForm::clipboardIsEmpty() const
{
    return !clipboard || clipboard->isEmpty();
}

void TMainForm::showToolPanel(ToolMode* tool)
{
    // The form is installed as shell before this bar is made, so a call can come without it; the
    // two methods below test for the same reason.
    if (toolParamsBar)
        toolParamsBar->setPanel(tool);
}

void TMainForm::showToolOkCancel(const GString& okHint, const GString& cancelHint)
{
    if (toolParamsBar)
        toolParamsBar->showOkCancel(okHint, cancelHint);
}

void TMainForm::hideToolOkCancel()
{
    if (toolParamsBar)
        toolParamsBar->hideOkCancel();
}

void TMainForm::repaintActiveWindow()
{
    if (TPicFrame* frame = getActivePictureFrame()) {
        // Invalidating marks the window for painting, and updateNow then paints it at once instead
        // of waiting for the next paint message.
        frame->invalidateAll();
        frame->updateNow();
    }
}

void TMainForm::NFCListener::showHelp()
{
    m_form->help.showTopic(m_form->GetHandle(), "8949.htm");
}

void TMainForm::NFCListener::startAutoUpdate()
{
    // Runs the menu item's own handler, with the form as the sender, so feed and menu start the
    // update in the same way.
    m_form->OnAutoUpdateClick(m_form);
}
