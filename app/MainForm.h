#pragma once
// The program's one main window: the menu bar, the five tool bars with their
// buttons, the component tree that fills its client area (the picture-window
// panel in the middle, the tool panels around it) and the close of the
// program. The menus, the two mask dialogs and the event bindings come from
// the form resource "TMAINFORM"; everything else is built by the constructor
// in a fixed order, because later steps use what earlier ones made.
//
// The command handlers are published so that the form resource binds them by
// name; most of them do nothing yet and get their bodies with their commands.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "Effect.h"
#include "GFileName.h"
#include "GFunctor.h"
#include "GImageFormat.h"
#include "GString.h"
#include "GTimer.h"
#include "HtmlHelp.h"
#include "MainWindowLink.h"
#include "NewsFeed.h"
#include "PlatCopyData.h"
#include "PictureFramePanel.h"
#include "ShellWindow.h"
#include "SkinFormKinds.h"
#include "VclDialogs.h"
#include "VclMenu.h"

class CaptureClass;
class Clipboard;
class CtColorChooser;
class GcButton;
class GcButtonGroup;
class GcComboBox;
class GcForm;
class GcMainToolBarPanel;
class GcPanel;
class GcPromotionDlg;
class GcStatusBar;
class GcToolBar;
class GcToolBarPanel;
class GcToolWinPanel;
class GcTrackBar;
class GIniFile;
class Gradients;
class PImport;
class TEffectParameterDlg;
class TTimer;
class ToolParamsTb;
class Tutor;

namespace GH {
class Layer;
class Picture;
class PictureAction;
class Session;
}  // namespace GH

using PicVector = GVector<GH::Picture*>;

// The command-state handlers and the file, history, tool-window, mask and
// wallpaper commands (CommandState.cpp, MainFormCommands.cpp).
#define GH_MAIN_FORM_COMMAND_HANDLERS(X)                                                                  \
    X(FileMIClick) X(EditMIClick) X(PictureMIClick) X(LayerMIClick) X(SelectionMIClick) X(EffectsMIClick) \
    X(ViewMIClick) X(WindowsMIClick) X(TasksMIClick) X(HelpMIClick) X(PicWinItemClick)                    \
    X(PicInfoItemClick) X(HistogramItemClick) X(PrefsItemClick) X(UndoItemClick) X(RedoItemClick)         \
    X(SelectSourceItemClick) X(ScanItemClick) X(Hilfethemen1Click) X(MaskVignetteItemClick)               \
    X(ObjVignetteItemClick) X(ViewAllItemClick) X(MaskLoadItemClick) X(MaskSaveItemClick)                 \
    X(PicWallpaperCenterClick) X(StandardToolBarMIClick) X(OneClickTooBarMIClick)                         \
    X(EffectsToolBarMIClick) X(ZoomToolBarMIClick) X(ToolsToolBarMIClick) X(ObjectManagerTwMIClick)       \
    X(PicBrowserTwMIClick)

// The arrangement, tool-window, tutorial and upgrade items
// (MainFormWindows.cpp).
#define GH_MAIN_FORM_WINDOW_HANDLERS(X)                                                             \
    X(CascadeFramesMIClick) X(TileFramesHorzMIClick) X(TileFramesVertMIClick)                       \
    X(TileFramesMatrixMIClick) X(ToolParamsMIClick) X(EffectTwMIClick) X(BrushTwMIClick)            \
    X(OpenTutorMIClick) X(OnAssiMIClick) X(FendaroMIClick) X(ServiceMIClick) X(ServicesOverviewMIClick)

// The edit, picture and object commands, the online update and the
// recommendation: handlers with bodies of their own.
#define GH_MAIN_FORM_EDIT_HANDLERS(X)                                                                   \
    X(PrintItemClick) X(CutItemClick) X(EditCopy1Execute) X(EditPaste1Execute) X(PastePicItemClick)    \
    X(PastePicObjItemClick) X(PicRotateItemClick) X(Pic90LeftItemClick) X(Pic90RightItemClick)          \
    X(Pic180ItemClick) X(PicFlipHorzItemClick) X(PicFlipVertItemClick) X(CropToMaskItemClick)          \
    X(PicResizeItemClick) X(PageSizeItemClick) X(MaskToObjItemClick) X(PicToObjItemClick)              \
    X(DuplObjItemClick) X(DelObjItemClick) X(ObjUpItemClick) X(ObjDownItemClick) X(ObjOneUpItemClick)  \
    X(ObjOneDownItemClick) X(MergeObjItemClick) X(MergeAllObjItemClick) X(Obj90LeftItemClick)          \
    X(Obj90RightItemClick) X(Obj180RotItemClick) X(ObjRotFreeItemClick) X(ObjFlipHorzItemClick)        \
    X(ObjFlipVertItemClick) X(ObjSkewItemClick) X(ZoomInItemClick) X(ZoomOutItemClick)                 \
    X(OnAutoUpdateClick) X(RecommendationMIClick)

// The promotion panel's handler.
#define GH_MAIN_FORM_PROMOTION_HANDLERS(X) X(ManualDownloadMIClick)

// The handlers of the effects menu, the tool buttons and the view, window
// and effect-session commands (MainFormEffects.cpp, MainFormTools.cpp,
// MainFormView.cpp).
#define GH_MAIN_FORM_VIEW_HANDLERS(X)                                                                   \
    X(SearchImageItemClick) X(JPEGWizardItemClick) X(PicMergeItemClick) X(FileCaptureItemClick)        \
    X(BatchItemClick) X(LayoutPrintItemClick) X(AutoContrastMIClick) X(OnAutoColorMIClick)             \
    X(ObjShadowItemClick) X(MaskOfObjItemClick) X(MaskMaxItemClick) X(MaskMinItemClick)                \
    X(AdaptWindowSizeMIClick) X(Zoom100ButtonClick) X(FullScreenItemClick) X(BrowserItemClick)         \
    X(EffectBrowserTwMIClick) X(StatusBarMIClick) X(OnOnlineWorkshopsClick) X(FormActivate)            \
    X(EffectMIClicked) X(PluginMIClicked) X(PluginPrefsItemClick) X(repeatLastEffect)                  \
    X(effectParamTimerTick)
// The file and selection handlers that open, create, save and close pictures.
#define GH_MAIN_FORM_FILE_HANDLERS(X)                                                                   \
    X(FileNew1Execute) X(FileOpen1Execute) X(FileClose1Execute) X(FileSaveItemClick)                   \
    X(FileSaveAsItemClick) X(HelpAbout1Execute) X(SelectAllMIClick) X(DelMaskMIClick)                  \
    X(InvertMaskMIClick)

// The recommendation mail's text: the body file Install.cfg names, its
// escaped line breaks ("\\n") made real; false when the file cannot be read.
bool loadRecommendationBody(const GString& path, GString& body);

class TMainForm : public MainSkinForm, public ShellWindow, public PictureFrameHost, public MainWindowLink {
    VCL_CLASS(TMainForm, MainSkinForm)

public:
    // --- the form resource ---
    TMainMenu* MainMenu1 = Published<TMainMenu>(this, "MainMenu1");
    TOpenDialog* MaskLoadDlg = Published<TOpenDialog>(this, "MaskLoadDlg");
    TSaveDialog* MaskSaveDlg = Published<TSaveDialog>(this, "MaskSaveDlg");

    // The news feed calls the main window through this.
    class NFCListener : public GcNFCListener {
    public:
        explicit NFCListener(TMainForm* form) : m_form(form) {}
        void showHelp() override;
        void startAutoUpdate() override;

    private:
        TMainForm* m_form;
    };

    // --- the program's own members, in their declaration order ---
    bool saveQuestionHasCancel = false;
    // While the main window closes its pictures: every window was asked
    // already, so the closes ask nothing.
    bool pictureQuestionsAsked = false;
    TWndMethod oldWindowProc;
    GcPanel* rootPanel = nullptr;
    GcPictureFramePanel* framePanel = nullptr;
    GcPromotionDlg* promotionDlg = nullptr;
    GHtmlHelp help;
    TMenuItem* pluginMenuItem = nullptr;
    int pictureCounter = 0;
    GcPanel* northPanel = nullptr;
    GcPanel* southPanel = nullptr;
    GcMainToolBarPanel* mainToolBarPanel = nullptr;
    GcStatusBar* statusBar = nullptr;
    GcToolBarPanel* toolsPanel = nullptr;
    Tutor* tutor = nullptr;
    GcToolWinPanel* toolWinPanel = nullptr;
    GcTrackBar* zoomTrackBar = nullptr;
    GcComboBox* zoomComboBox = nullptr;
    GcButton* zoom100Button = nullptr;
    GcButton* zoomFitButton = nullptr;
    Clipboard* clipboard = nullptr;
    GcButton* newButton = nullptr;
    GcButton* openButton = nullptr;
    GcButton* fileBrowserButton = nullptr;
    GcButton* saveButton = nullptr;
    GcButton* printButton = nullptr;
    GcButton* undoButton = nullptr;
    GcButton* redoButton = nullptr;
    GcButton* picBrowserButton = nullptr;
    GcButton* layerWinButton = nullptr;
    GcButton* oneClickButton = nullptr;
    GcButton* fxBrCtrButton = nullptr;
    GcButton* fxGammaButton = nullptr;
    GcButton* fxRGBButton = nullptr;
    GcButton* autoContrastButton = nullptr;
    GcButton* autoColorButton = nullptr;
    GcButton* whiteBalanceButton = nullptr;
    GcButton* warpButton = nullptr;
    GcButton* viredevButton = nullptr;
    GcButton* fxBrowserButton = nullptr;
    GcButton* moverButton = nullptr;
    GcButton* zoomButton = nullptr;
    GcButton* selRectButton = nullptr;
    GcButton* selLassoButton = nullptr;
    GcButton* selPaintButton = nullptr;
    GcButton* magicWandButton = nullptr;
    GcButton* cropButton = nullptr;
    GcButton* horizonButton = nullptr;
    GcButton* textButton = nullptr;
    GcButton* redEyesButton = nullptr;
    GcButton* smoothButton = nullptr;
    GcButton* sharpenButton = nullptr;
    GcButton* cloneButton = nullptr;
    GcButton* floodFillButton = nullptr;
    GcButton* gradientButton = nullptr;
    GcButton* paintButton = nullptr;
    GcButton* penButton = nullptr;
    GcButton* pipetteButton = nullptr;
    CtColorChooser* colorChooser = nullptr;
    // Never deleted: the buttons may still name it while they go.
    GcButtonGroup* toolButtonGroup = nullptr;
    GcToolBar* standardToolBar = nullptr;
    GcToolBar* oneClickToolBar = nullptr;
    GcToolBar* effectsToolBar = nullptr;
    GcToolBar* zoomToolBar = nullptr;
    GcToolBar* toolsToolBar = nullptr;
    GcNFC* newsFeed = nullptr;
    NFCListener nfcListener;
    ToolParamsTb* toolParamsBar = nullptr;
    GcForm* objectManagerForm = nullptr;
    GcForm* brushForm = nullptr;
    TEffectParameterDlg* effectParamPanel = nullptr;
    GcForm* effectBrowserForm = nullptr;
    GcForm* picBrowserForm = nullptr;
    // A tutorial page's own window in place of the picture windows.
    GcForm* dockedForm = nullptr;
    PImport* twainImport = nullptr;
    TTimer* effectParamTimer = nullptr;
    GTimer closeTimer;
    // The screenshot's countdown: its end brings the minimised main window
    // back.
    GTimer captureTimer;
    bool autoShowObjectManager = false;
    bool startFinished = false;
    // Set by the commands that own them.
    GH::Session* fullScreenSession = nullptr;
    GH::Session* tutorMenuSession = nullptr;
    int firstEffectIndex = 0;
    int effectEndIndex = 0;
    TForm* tutorPageForm = nullptr;

    explicit TMainForm(TComponent* owner);
    ~TMainForm() override;

    static const TMethodTable& methods();

    // --- published handlers ---
#define GH_DECLARE_HANDLER(name) void name(TObject* sender);
    GH_MAIN_FORM_WINDOW_HANDLERS(GH_DECLARE_HANDLER)
    GH_MAIN_FORM_EDIT_HANDLERS(GH_DECLARE_HANDLER)
    GH_MAIN_FORM_COMMAND_HANDLERS(GH_DECLARE_HANDLER)
    GH_MAIN_FORM_FILE_HANDLERS(GH_DECLARE_HANDLER)
    GH_MAIN_FORM_PROMOTION_HANDLERS(GH_DECLARE_HANDLER)
#undef GH_DECLARE_HANDLER
    // --- effects menu, tool buttons, view and effect-session commands ---
#define GH_DECLARE_HANDLER(name) void name(TObject* sender);
    GH_MAIN_FORM_VIEW_HANDLERS(GH_DECLARE_HANDLER)
#undef GH_DECLARE_HANDLER
    // The Effects menu from the effect service's list; once, at construction.
    void buildEffectsMenu(TMenuItem* menu);
    // Before the first child whose caption is not less in byte order.
    static void insertMenuItemSorted(TMenuItem* parent, TMenuItem* item);
    uint8_t toolForEffect(EffectId effectId) const;
    // The effect browser's item: nothing for 0 and above 67.
    void startBrowserEffect(int item);
    // The browser item's effect and preset; false when the item starts none.
    static bool browserItemEffect(int item, EffectId& effectId, int& preset);
    // Tool 1 without counting, for the picture window.
    void selectMoverTool();
    // Shows the active window's zoom in the combo box and the track bar
    // without notifying.
    void showZoom();
    // The effect sessions' side: the 350 ms pause after a parameter change
    // started again; a pending change committed at once; the session ended.
    void restartPreviewTimer();
    void flushEffectParamTimer();
    void applyEffect();
    void closeEffect();
    void setEffectPaintMode(uint8_t paintMode);
    void zoomFromComboBox();
    void zoomFromTrackBar(GcTrackBar* bar);
    // What the online-workshops item hands to the shell: the Install.cfg
    // address when it is a web address, else empty.
    GString onlineWorkshopsAddress() const;
    void FileExit1Execute(TObject* sender);
    void FormClose(TObject* sender, TCloseAction& action);
    void FormDestroy(TObject* sender);

    // --- promotion panel ---
    // Makes promotionDlg in the centre region of the root panel, over the
    // picture windows' panel, and shows it; nothing while one exists. The
    // start-up offers decide whether it is wanted.
    void createPromotionDlg();
    // The settings file's [Statistics] HidePromoDlg: the user asked not to
    // see the promotion panel again.
    bool isPromotionHidden() const;
    // Shows an existing promotion panel again unless the user hid it for
    // good (the last picture window closed).
    void showPromotionDlg();
    // Hides a shown promotion panel (a picture window opens).
    void closePromotionDlg();

    // Creates, places and starts the news feed; nothing while one exists or
    // without Install.cfg.
    void createNewsFeed();
    // The last step of the start, once the handle is published: the tool
    // shown anew, the tool windows hosted, the layout on and the default
    // session pushed; false when the session is refused.
    bool finishStartup();

    // The recent-file list, [RecentFiles] File1 to FileN of the settings
    // file (N = Config::recentFilesNumber, walked as 0 to 30 whatever the
    // file says), written at once.
    // Moves the path to the front, or removes it, then rebuilds the menu.
    void updateRecentFileList(const GString& path, bool remove);
    void UpdateRecentMenu();
    void RecentFileClick(TObject* sender);
    // The clamped new length; the keys beyond it are deleted.
    int updateRecentFiles(int newLength, int oldLength);
    // Where a recent-file item's file is opened; the file opening fills it.
    std::function<void(const GString& path)> openRecentFile = [this](const GString& path) { openFile(path); };
    void setToolButtonDown(int toolId);
    void updateColorChooser();
    // The effect-parameter timer: 350 ms, disabled until a change starts it.
    void createEffectParamTimer();
    void deleteEffectParamTimer();
    // The close timer's tick: stops it and asks the window to close.
    void closeDeferred(GTimer* timer);
    // The main window back from the capture: restored and in front.
    void endCaptureWait(GTimer* timer);
    // The caller window of the first picture window (creation order) holding
    // a template-editor picture; none without one.
    HWND templateEditorCaller() const;
    // The frame panel's activation callback.
    void pictureWindowActivated(TPicFrame* frame) override;
    // What a picture window shows around it when it becomes the one worked
    // on: the zoom box, the tool, the object manager; for a closing window
    // only the zoom box.
    void pictureWindowShown(TPicFrame* frame, bool closing);
    // --- command state by ControlID ---
    // Tool bars, buttons, panels and menus from the session stack's answers;
    // window is the active (or the closing) picture window, or none.
    void updateControlStates(TPicFrame* window, bool closing);
    // The ten top-level menu handlers in menu order.
    void updateMenus();
    // Checks the leaves of item's submenus whose tag is the effect id.
    void checkCurrentEffect(TMenuItem* item, int effectId);
    // The stack changed (the session service's call through its shell).
    void refreshControlStates() override { updateControlStates(getActivePictureFrame(), false); }
    // The image browser window; none until the browser makes it.
    SkinForm* imageBrowserWindow() const { return nullptr; }
    // The last answer for id 125: whether the undo and redo buttons follow
    // the picture's history (they keep their state while they do not).
    bool undoRedoButtonsFollow = true;
    // Set while the command states are computed for a closing last window.
    bool closingLastWindow = false;
    // The window and picture the commands act on: the active ones, none
    // while the last window closes.
    TPicFrame* commandFrame() const { return closingLastWindow ? nullptr : getActivePictureFrame(); }
    GH::Picture* commandPicture() const;

    // --- file, history and tool-window commands ---
    void updateUndoRedoButtons();
    GString undoCaption(GH::Picture* picture) const;
    GString redoCaption(GH::Picture* picture) const;
    void showPreferences(bool slideshowPage);
    void applyUndoSettings();
    // The desktop wallpaper file in the Windows folder.
    GString wallpaperFileName() const;
    void viewAll() override;

    TPicFrame* getActivePictureFrame() const;
    GH::Picture* getActivePicture() const;
    // A new vector the caller deletes; the pictures stay the windows'.
    PicVector* getAllPictures() const;

    // --- the skinned frame ---
    GcSizeRange getSizeRange() override;
    bool canClose() override;
    // rootPanel always covers the client area of the skinned frame.
    void Resize() override;

    // --- ShellWindow and the sessions' shell ---
    // None while the last window closes: the sessions answer as without one.
    GH::Picture* activePicture() const override { return closingLastWindow ? nullptr : getActivePicture(); }
    bool clipboardIsEmpty() const override;
    uint8_t windowState() const override { return getWindowState(); }
    void setWindowState(uint8_t state) override { SkinForm::setWindowState(state); }
    void setFullScreen(bool on) override;
    TPicFrame* activePictureFrame() const override { return getActivePictureFrame(); }
    void pressToolButton(int toolId) override { setToolButtonDown(toolId); }
    void showToolPanel(ToolMode* tool) override;
    void repaintActiveWindow() override;

    // --- PictureFrameHost ---
    void setFramesMaximized(bool on) override { setChildMaximized(on); }
    // The save question of a changed picture; false keeps the window.
    bool canClosePicture(TPicFrame* frame) override;
    // The question alone: an open effect is ended, a changed picture saved
    // or not; false keeps the window.
    bool askToClosePicture(TPicFrame* frame);
    void pictureWindowClosing(TPicFrame* frame) override { updateControlStates(frame, true); }
    void frameCommand(TPicFrame* frame, FrameCommand command) override;
    void dropOnFrame(TPicFrame* frame, int format, const void* data, std::size_t size, const GPoint& point) override
    {
        dropLayerAt(frame, format, data, size, point);
    }
    void showStatusText(const GString& text) override;

    // --- opening, creating and saving pictures ---
    // The first window (creation order) whose picture names the same file:
    // the same device and inode, or else the same bytes.
    TPicFrame* findPictureWindow(const GString& path) const;
    // Activates the file's window, or loads the file into a new one; none
    // (after the error box) when it cannot be loaded.
    TPicFrame* openFile(const GString& path);
    // The window takes the picture over; none (the picture stays the
    // caller's) when its default session is refused.
    TPicFrame* openPictureFrame(GH::Picture* picture);
    // The same for the sessions: whether the window opened.
    bool openPictureWindow(GH::Picture* picture) override { return openPictureFrame(picture) != nullptr; }
    void openScreenshot(GH::Picture* picture, bool bringToFront);
    void saveScreenshot(SkinForm* owner, GH::Picture* picture, GImageFormat format, const GFileName& folder);
    // The save results: 0 saved, 2 failed, 3 cancelled. Copy option 2 asks
    // whether to write over the file or save a copy with "_gm".
    int saveFile(GH::Picture* picture, uint8_t copyOption);
    int saveFileAs(GH::Picture* picture, const GFileName& name, GImageFormat format, uint8_t copyOption,
                   bool update);
    int saveWithDialog(GH::Picture* picture);
    void showSaveError();
    void FormShortCut(TWMKey& message, bool& handled);
    // The zoom fitting the panel (100 percent when the picture fits), and
    // the window sized to its zoomed picture within the panel.
    void fitPictureWindow(TPicFrame* frame, bool fitAlways);
    void sizePictureWindow(TPicFrame* frame);

    // --- the window's messages ---
    void openInLayoutPrint(const GString& path);
    void enableTwainItems();
    // The answer of a copied-data command (1 when it ran), for tools.
    LRESULT handleCopyData(HWND sender, const COPYDATASTRUCT& data);

    // --- the picture windows' and other programs' requests ---
    // True (after the box) while a modal mode of the active picture would
    // make a command from outside go astray.
    bool refuseWhileModal();
    void showObjectManager();
    // The running untitled number, counted on.
    int nextPictureNumber() override { return pictureCounter++; }
    // The sender of the replies to other programs and of the upgrade offer.
    HWND mainWindowHandle() const override;
    bool isDVDLayoutPictureActive() const;
    // The close asks about changed pictures without Cancel.
    void closeForUpdate();
    void pictureChanged(GH::Picture* picture, GH::PictureAction* action);
    void layerSelected(GH::Picture* picture);
    // Shows the zoom of the window on the tool bar; the zoom controls fill it.
    void showZoom(TPicFrame* frame);

    // --- picture windows: modal modes, drops, layers ---
    // Ends the picture's modal modes down to its bottom one as each names
    // (a tutorial page's stays); the window stops being the active one.
    void endModalSessions(TPicFrame* frame) override;
    // The menu bar's child buttons of maximised picture windows: restore
    // and close act on the active window; minimising is not offered.
    void minimizeMaxChild() override {}
    void restoreMaxChild() override;
    void closeMaxChild() override;
    // Install.cfg [Web] "Service<n>Link" when it is a web address, else empty.
    GString serviceAddress(int n) const;
    // Whether the active picture's top session is a tutorial's.
    bool isTutorSessionActive() const;
    // A tutorial page's window (owned from now on) takes the picture
    // windows' place, with the zoom bar off, until it is hidden again.
    void showTutorPageForm(TForm* form);
    void hideTutorPageForm() override;
    // After a tool panel changed its size.
    void updateToolParamsBar();
    // The selection buttons take the current tool's face and the hint of
    // the shape (0 rectangle, 1 round) or lasso kind (0 free, 1 magnetic).
    void setSelFormToolButton(int shape);
    void setSelLassoToolButton(int shape);
    // A dropped bitmap (format -3) or private layer block (format 1, not on
    // the active window) as the window's new top layer, centred on point.
    void dropLayerAt(TPicFrame* frame, int format, const void* data, std::size_t size, const GPoint& point);
    // The same for the picture's window, centred on the picture.
    void dropLayerOnPicture(GH::Picture* picture, int format, const void* data, std::size_t size);
    // The picture window under a point of the screen, or none.
    TPicFrame* pictureFrameAt(const GPoint& screenPoint);
    // Files dropped on a picture window: each one that loads becomes the
    // window's new top layer (its picture flattened, opaque), centred on the
    // point, as a dropped bitmap would.
    void dropFilesOnFrame(TPicFrame* frame, const std::vector<GString>& paths, const GPoint& screenPoint);
    void setLayerVisible(GH::Layer* layer, bool visible);
    // The picture browser's click: the picture's window comes to the front.
    void showPicture(GH::Picture* picture);

    // --- edit, picture and object commands ---
    void cropToSelection();
    void cropToRect(const ClipRect& rect);
    // The zoom the two zoom commands choose from the window's zoom z.
    static double zoomInStep(double z);
    static double zoomOutStep(double z);
    // The new white picture the paste commands paste into, in its window;
    // none when the clipboard offers no size or the window cannot open.
    TPicFrame* openPastePicture();
    // The tutorial pages work on the maximised window; false without one.
    bool maximizeActivePictureWindow() override;

    // --- start-up offers and tutorial commands ---
    void showStartupOffers();
    bool isRecommendationEnabled();
    void maybeShowRecommendation();
    void sendRecommendation();
    void tutorPageCommand(int command);
    void tutorTrackBarCommand(int command, int value);
    static int tutorPageOfNumber(int number);
    bool startTutorByNumber(int number);
    bool openTutor(int page);
    bool closeTutor();
    void endTutorPage(bool apply);
    // The update reminder's clock, seconds since 1970; the system's when empty.
    std::function<long long()> currentTime;

    // Written down by the close for tools and tests: one "delete NAME" a
    // deletion of FormDestroy.
    std::function<void(const char* name)> deletionTrace;

private:
    ShellWindow* m_previousShell = nullptr;
    MainWindowLink* m_previousLink = nullptr;
    // The windows of the Windows menu's picture list, by item tag - 1.
    std::vector<TPicFrame*> m_picWinItems;
    bool m_inPicWinItemClick = false;
    void SubClassWndProc(TMessage& message);
    void buildComponentTree();
    void setMenuTexts(GIniFile* installCfg);
    void setHelpMenuTexts();
    void buildMoreOptionsMenu(GIniFile* installCfg);
    void moreOptionsItemClick(TObject* sender);
    void numberTutorItems();
    void createToolBars();
    void createButtons();
    void createZoomControls();
    void registerCursors();
    void zoomTrackBarChanged(GcTrackBar* bar, bool tracking);
    void zoomComboBoxChanged(GcComboBox* box);
    void noteDeletion(const char* name);
    template <class T>
    void deleteMember(T*& member, const char* name);

public:
    // The colour chooser's change: its colour becomes the paint colour.
    void colorChosen(CtColorChooser* chooser);
    // The tool-bar buttons' clicks.
    void newButtonClick(GcButton*) { FileNew1Execute(this); }
    void openButtonClick(GcButton*) { FileOpen1Execute(this); }
    void fileBrowserButtonClick(GcButton*) { BrowserItemClick(this); }
    void saveButtonClick(GcButton*) { FileSaveItemClick(this); }
    void printButtonClick(GcButton*) { PrintItemClick(this); }
    void undoButtonClick(GcButton*) { UndoItemClick(this); }
    void redoButtonClick(GcButton*) { RedoItemClick(this); }
    void picBrowserButtonClick(GcButton*) { PicBrowserTwMIClick(this); }
    void layerWinButtonClick(GcButton*) { ObjectManagerTwMIClick(this); }
    void oneClickButtonClick(GcButton*) { openTutor(0); }
    void effectButtonClick(GcButton* button);
    void autoContrastButtonClick(GcButton*) { AutoContrastMIClick(this); }
    void autoColorButtonClick(GcButton*) { OnAutoColorMIClick(this); }
    void warpButtonClick(GcButton* button);
    void fxBrowserButtonClick(GcButton*) { EffectBrowserTwMIClick(this); }
    void toolButtonClick(GcButton* button);
    void zoom100ButtonClick(GcButton*) { Zoom100ButtonClick(this); }
    void zoomFitButtonClick(GcButton*) { viewAll(); }
};

// The one main window; none until the program start makes it.
extern TMainForm* theMainForm;
// The program's capture controller and gradient store, made and deleted by
// the main window.
extern CaptureClass* theCaptureClass;
