// The main window's file and history commands: the tool-bar and tool-window
// switches, picture information, histogram and preferences, undo and redo
// with their button texts, the scanner items, the help contents, the two
// vignettes, the whole-picture view, the selection masks and the desktop
// wallpaper.

#include <memory>

#include "CommandDialogs.h"
#include "Config.h"
#include "Core.h"
#include "GFileName.h"
#include "GResString.h"
#include "GcButton.h"
#include "GcMessageBox.h"
#include "GcPanel.h"
#include "GcSimple.h"
#include "GcToolBar.h"
#include "Layer.h"
#include "LoaderSrv.h"
#include "MainForm.h"
#include "Promotion.h"
#include "MonitorGamma.h"
#include "ObjectMgr.h"
#include "PImport.h"
#include "PicFrame.h"
#include "Picture.h"
#include "PlatDesktop.h"
#include "PlatMessageQueue.h"
#include "PlatWinMessages.h"
#include "Session.h"
#include "ToolParamsTb.h"
#include "UserLogSrv.h"
#include "VclApplication.h"
#include "VclRegistry.h"
#include "VignetteDlg.h"

namespace {

// Bumps the named usage counter. Without a core or a log service it does nothing, so commands can
// call it during start-up or shutdown without checking.
void count(const char* name)
{
    if (theCore && theCore->userLogSrv)
        theCore->userLogSrv->increment(name);
}

// Flips the component and records its new visibility under the id (none
// for a negative id) in the default session; the new visibility.
bool toggle(GcComponent* component, int id)
{
    // A missing component reports false, the same result as one just hidden; callers that must
    // tell the two apart test the pointer first.
    if (!component)
        return false;
    const bool shown = !component->isVisible();
    component->setVisible(shown);
    // If the default session is not a GH::DefaultSession, the cast gives null: the component still
    // switches, but its state is not recorded.
    if (id >= 0)
        if (auto* defaults = dynamic_cast<GH::DefaultSession*>(GH::SessionSrv::current().defaultSession()))
            defaults->setControlState(GH::ControlID(id), shown);
    return shown;
}

// Shows the hourglass for the lifetime of a local object. The destructor restores the earlier
// cursor on every way out of the scope, including early returns.
class WaitCursor {
public:
    WaitCursor() : m_saved(Screen->GetCursor()) { Screen->SetCursor(crHourGlass); }
    ~WaitCursor() { Screen->SetCursor(m_saved); }
    // Not copyable, because a second object would put the saved cursor back a second time,
    // possibly too early.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    TCursor m_saved;
};

// The click that closed a file dialog must not reach the picture below it.
void dropOneMouseMessage()
{
    MSG msg{};
    // PM_REMOVE takes at most one mouse message off this thread's queue, for any of its windows.
    // PeekMessage does not wait, so an empty queue costs nothing.
    PeekMessageA(&msg, 0, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE);
}

GFileName folderOf(const AnsiString& path)
{
    return GFileName(GString(path.c_str())).getPath();
}

// Joins the resource text and the step's name. With the text "Undo" and the name "Crop" the result
// is "Undo: Crop"; if the step is impossible or has no name, the plain text comes back.
GString historyText(int id, bool can, const GString& name)
{
    GString text = LoadRStr(id);
    if (can && !name.isEmpty())
        text += GString(": ") + name;
    return text;
}

}  // namespace

// Null both when there is no command frame and when the frame holds no picture, so callers need
// only one test.
GH::Picture* TMainForm::commandPicture() const
{
    TPicFrame* frame = commandFrame();
    return frame ? frame->getPicture() : nullptr;
}

// --- tool bars and tool windows ---

void TMainForm::StandardToolBarMIClick(TObject*)
{
    // The id -1 means that this switch is not recorded in the session, unlike those of the other
    // tool bars.
    toggle(standardToolBar, -1);
}

void TMainForm::OneClickTooBarMIClick(TObject*)
{
    toggle(oneClickToolBar, 30);
}

void TMainForm::EffectsToolBarMIClick(TObject*)
{
    toggle(effectsToolBar, 31);
}

void TMainForm::ZoomToolBarMIClick(TObject*)
{
    toggle(zoomToolBar, 32);
}

void TMainForm::ToolsToolBarMIClick(TObject*)
{
    toggle(toolsToolBar, 29);
}

void TMainForm::ObjectManagerTwMIClick(TObject*)
{
    // This test is needed because toggle also returns false for a missing component, which would
    // otherwise clear autoShowObjectManager below as if the user had hidden the window.
    if (!objectManagerForm)
        return;
    if (toggle(objectManagerForm, 35))
        count("ObjectManagerOpened");
    else
        autoShowObjectManager = false;
}

void TMainForm::PicBrowserTwMIClick(TObject*)
{
    // Counted only when the window has just been shown; hiding it leaves the counter alone.
    if (picBrowserForm && toggle(picBrowserForm, 38))
        count("PicBrowserOpened");
}

// --- information, histogram, preferences ---

void TMainForm::PicInfoItemClick(TObject*)
{
    GH::Picture* picture = commandPicture();
    if (!picture)
        return;
    TPicInfoDialog dialog(this, picture);
    dialog.ShowModal();
    count("PicInfo");
}

void TMainForm::HistogramItemClick(TObject*)
{
    // Unlike the picture information, this opens without checking for a picture first.
    THistogrammDialog dialog(this);
    dialog.ShowModal();
    count("PicHistogram");
}

void TMainForm::PrefsItemClick(TObject*)
{
    showPreferences(false);
}

// Runs the preferences dialog and, after OK, brings the parts of the program that depend on the
// settings up to date. Any other result returns before the first of these steps.
void TMainForm::showPreferences(bool slideshowPage)
{
    // 1
    const int oldLength = theConfig.recentFilesNumber;
    Config copy = theConfig;
    {
        // The inner block destroys the dialog before the settings are applied, so it no longer
        // exists while frames and tool windows are refreshed.
        TPrefsDialog dialog(copy, this, slideshowPage);
        if (dialog.ShowModal() != mrOk)
            return;
    }
    // 2
    theConfig.recentFilesNumber = updateRecentFiles(theConfig.recentFilesNumber, oldLength);
    applyUndoSettings();
    // The gamma tables are rebuilt before the frames are invalidated, so that the repaint finds
    // the new tables.
    GH::buildMonitorGammaTables();
    if (framePanel)
        for (TPicFrame* frame : framePanel->frames())
            frame->invalidateAll();
    updateColorChooser();
    // The image browser reloads its view once it exists (imageBrowserWindow).
    if (objectManagerForm && objectManagerForm->isVisible() && theCore && theCore->objectManager) {
        theCore->objectManager->setPicture(getActivePicture());
        theCore->objectManager->refresh();
    }
    // The feed is created the first time it is wanted. An existing feed only changes visibility,
    // and the panel is laid out again only if that differs from the setting; with no feed and the
    // option off, nothing happens.
    if (theConfig.showNewsCenter && !newsFeed) {
        createNewsFeed();
    } else if (newsFeed && newsFeed->isVisible() != theConfig.showNewsCenter) {
        newsFeed->setVisible(theConfig.showNewsCenter);
        if (mainToolBarPanel)
            mainToolBarPanel->doLayout();
    }
}

void TMainForm::applyUndoSettings()
{
    // The unique_ptr frees the list itself, not the pictures it points to.
    std::unique_ptr<PicVector> pictures(getAllPictures());
    for (GH::Picture* picture : *pictures)
        if (picture)
            picture->setUndoSettings(theConfig.undoSettings);
}

// --- undo and redo ---

void TMainForm::UndoItemClick(TObject*)
{
    TPicFrame* frame = commandFrame();
    GH::Picture* picture = frame ? frame->getPicture() : nullptr;
    if (!picture)
        return;
    // The hourglass also covers the caption and scroll bar updates, since it lasts until the
    // method returns.
    WaitCursor wait;
    // When undo reports false, the caption, scroll bars, counter and buttons are left as they
    // were.
    if (!picture->undo())
        return;
    frame->updateCaption();
    frame->UpdateScrollBars();
    count("EditUndos");
    if (undoRedoButtonsFollow)
        updateUndoRedoButtons();
}

void TMainForm::RedoItemClick(TObject*)
{
    TPicFrame* frame = commandFrame();
    GH::Picture* picture = frame ? frame->getPicture() : nullptr;
    if (!picture)
        return;
    WaitCursor wait;
    if (!picture->redo())
        return;
    frame->updateCaption();
    frame->UpdateScrollBars();
    count("EditRedos");
    if (undoRedoButtonsFollow)
        updateUndoRedoButtons();
}

// Sets the enabled state and hint of whichever buttons exist. Without a picture both are disabled
// and their hints fall back to the plain texts.
void TMainForm::updateUndoRedoButtons()
{
    GH::Picture* picture = commandPicture();
    if (undoButton) {
        undoButton->setEnabled(picture && picture->canUndo());
        undoButton->setHint(undoCaption(picture));
    }
    if (redoButton) {
        redoButton->setEnabled(picture && picture->canRedo());
        redoButton->setHint(redoCaption(picture));
    }
}

GString TMainForm::undoCaption(GH::Picture* picture) const
{
    // The null case loads the text directly, because canUndo and undoName need a picture.
    return picture ? historyText(49969, picture->canUndo(), picture->undoName()) : LoadRStr(49969);
}

GString TMainForm::redoCaption(GH::Picture* picture) const
{
    return picture ? historyText(50187, picture->canRedo(), picture->redoName()) : LoadRStr(50187);
}

// --- scanner and help ---

void TMainForm::SelectSourceItemClick(TObject*)
{
    if (twainImport)
        twainImport->selectSource();
}

void TMainForm::ScanItemClick(TObject*)
{
    for (const char* name : {"SelectSourceItem", "ScanItem"})
        if (auto* item = dynamic_cast<TMenuItem*>(FindComponent(name)))
            item->SetEnabled(false);
    // The busy flag is set before acquire, so code running during the acquisition already sees it.
    theConfig.scannerBusy = true;
    if (twainImport)
        twainImport->acquire();
}

void TMainForm::Hilfethemen1Click(TObject*)
{
    help.showTopic(GetHandle(), "");
    count("HelpOpened");
}

// --- vignettes and the whole picture ---

void TMainForm::MaskVignetteItemClick(TObject*)
{
    GH::Picture* picture = commandPicture();
    if (!picture || !picture->hasSelection())
        return;
    TVignetteDialog dialog(this);
    // The dialog starts at 10 each time; a value chosen earlier is not kept here. The group
    // caption is what tells the selection command from the layer command, as both use the same
    // dialog class.
    dialog.setValue(10);
    dialog.groupBox()->SetCaption(LoadRStr(50102).c_str());
    if (dialog.showModal() != mrOk)
        return;
    picture->vignetteSelection(dialog.getValue());
    count("SelVignette");
}

void TMainForm::ObjVignetteItemClick(TObject*)
{
    GH::Picture* picture = commandPicture();
    if (!picture || !picture->activeLayer())
        return;
    TVignetteDialog dialog(this);
    dialog.setValue(10);
    dialog.groupBox()->SetCaption(LoadRStr(50103).c_str());
    if (dialog.showModal() != mrOk)
        return;
    // The layer goes in as an index, read only after the dialog has been confirmed.
    picture->vignetteLayerCentered(picture->activeLayerIndex(), dialog.getValue());
    count("ObjVignette");
}

void TMainForm::ViewAllItemClick(TObject*)
{
    TPicFrame* frame = commandFrame();
    if (!frame)
        return;
    viewAll();
    // The qualified name calls SkinForm's own invalidate, bypassing any version TPicFrame may
    // define.
    frame->SkinForm::invalidate();
    count("ViewFullPic");
}

// --- selection masks ---

void TMainForm::MaskLoadItemClick(TObject*)
{
    // 1
    GH::Picture* picture = commandPicture();
    if (!picture)
        return;
    GTmpCurDir folder(theConfig.maskLoadDir);
    // 2
    if (!MaskLoadDlg->Execute())
        return;
    const AnsiString path = MaskLoadDlg->GetFileName();
    // The folder is remembered once a file is chosen, even if loading it then fails; cancelling
    // keeps the old one.
    theConfig.maskLoadDir = folderOf(path);
    // 3
    dropOneMouseMessage();
    // 4
    if (picture->loadSelection(GString(path.c_str())))
        count("SelLoad");
}

void TMainForm::MaskSaveItemClick(TObject*)
{
    // 1
    GH::Picture* picture = commandPicture();
    if (!picture)
        return;
    // The name is reset to the pattern on each call, so an earlier file name is not offered again.
    MaskSaveDlg->SetFileName("*.pam");
    // Until a mask folder has been remembered, the current directory is used.
    GTmpCurDir folder(theConfig.maskSaveDir.isEmpty() ? getCurrentDir() : theConfig.maskSaveDir);
    // 2
    if (!MaskSaveDlg->Execute())
        return;
    const AnsiString path = MaskSaveDlg->GetFileName();
    theConfig.maskSaveDir = folderOf(path);
    dropOneMouseMessage();
    LoaderSrv* loader = theCore ? theCore->loaderSrv : nullptr;
    // A missing loader takes the same error path as a failed save. The loader's own message, if it
    // has one, is added on a second line.
    if (!loader || !loader->saveSelection(GFileName(GString(path.c_str())), picture)) {
        GString text = LoadRStr(49494);
        if (loader && !loader->lastError().isEmpty())
            text += GString("\n") + loader->lastError();
        showErrorBox(text);
    }
    count("SelSave");
}

// --- the desktop wallpaper ---

GString TMainForm::wallpaperFileName() const
{
    const GString title = theCore ? theCore->getProgramTitle(true, false) : GString();
    // No separator is inserted after the directory, so its text must already end with one. The
    // name does not depend on the picture, so different pictures share the same file.
    return getWindowsDirectory() + title + " " + LoadRStr(49567) + ".bmp";
}

void TMainForm::PicWallpaperCenterClick(TObject* sender)
{
    // 1
    GH::Picture* picture = commandPicture();
    if (!picture)
        return;
    const GString file = wallpaperFileName();
    LoaderSrv* loader = theCore ? theCore->loaderSrv : nullptr;
    // The bitmap is written first, and saveCopy returns 0 on success. On failure the method stops
    // here, leaving the registry and the current wallpaper untouched.
    if (!loader || loader->saveCopy(file, picture, GImageFormat(1), nullptr) != 0) {
        showSaveError();
        return;
    }
    // 2
    const struct {
        const char* item;
        const char* tile;
        const char* style;
    } styles[] = {
        {"PicWallpaperCenter", "0", "0"},
        {"PicWallpaperTile", "1", "0"},
        {"PicWallpaperStretch", "0", "2"},
    };
    // One handler serves three menu items and tells them apart by the sender. For
    // PicWallpaperStretch the loop writes TileWallpaper "0" and WallpaperStyle "2"; a sender
    // matching no row leaves both values alone.
    auto* item = dynamic_cast<TComponent*>(sender);
    for (const auto& s : styles) {
        // The null test matters: FindComponent returns null for an unknown name, which would
        // otherwise match a null item.
        if (item && item == FindComponent(s.item)) {
            // Both values must be written before the wallpaper is set below, because Windows reads
            // them when it applies the picture.
            TRegIniFile desktop("Control Panel");
            desktop.WriteString("desktop", "TileWallpaper", s.tile);
            desktop.WriteString("desktop", "WallpaperStyle", s.style);
        }
    }
    // 3
    std::string path = file.c_str();
    if (!SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, path.data(), SPIF_UPDATEINIFILE | SPIF_SENDCHANGE))
        count("PicSaveAsDesktop");
}
