// The view, window and effect-session commands of the main window: the
// effect-parameter timer, the zoom controls, the browser and full-screen
// toggles, the selection and object commands that show a dialog, the
// capture, the internet export and the online-workshops link.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "ActnFamily.h"
#include "Capture.h"
#include "CommandDialogs.h"
#include "Config.h"
#include "Core.h"
#include "FileDlgFilter.h"
#include "GIniFile.h"
#include "GParamSet.h"
#include "GResString.h"
#include "GSystem.h"
#include "GcComboBox.h"
#include "GcSimple.h"
#include "GcTrackBar.h"
#include "FileDialogsEx.h"
#include "ImageBrowser.h"
#include "LayoutPrint.h"
#include "Layer.h"
#include "LoaderSrv.h"
#include "MainForm.h"
#include "GcMessageBox.h"
#include "PicFrame.h"
#include "Picture.h"
#include "PictureMerge.h"
#include "PlatShellExecute.h"
#include "Selection.h"
#include "Session.h"
#include "StandInCommandDialogs.h"
#include "UserLogSrv.h"
#include "VclApplication.h"
#include "VclDialogs.h"
#include "VclForm.h"
#include "VclPrinters.h"
#include "VclTimer.h"
#include "VignetteDlg.h"

namespace {

void count(const char* name)
{
    if (theCore && theCore->userLogSrv)
        theCore->userLogSrv->increment(name);
}

// Falls back to the current service when the core has none, so callers get a reference in either
// case and need no null check.
GH::SessionSrv& sessions()
{
    return theCore && theCore->sessionSrv ? *theCore->sessionSrv : GH::SessionSrv::current();
}

// The cast gives null when there is no default session or it has another type. The state then goes
// unrecorded, while the window has already been switched by the caller.
void recordControl(GH::ControlID id, bool visible)
{
    if (auto* session = dynamic_cast<GH::DefaultSession*>(sessions().defaultSession()))
        session->setControlState(id, visible);
}

// Read anew at each zoom, so a change of the menu item takes effect with the next one.
bool adaptWindowSize() { return theCore && theCore->adaptWindowSize.get(); }

// The zoom box's fixed items, in percent.
const int kZoomPercents[] = {10, 25, 33, 50, 66, 75, 100, 150, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1200, 1600, 2000};

}  // namespace

// --- the effect sessions ---

void TMainForm::effectParamTimerTick(TObject*)
{
    // 1
    if (effectParamTimer)
        effectParamTimer->SetEnabled(false);
    // 2
    GH::Picture* picture = getActivePicture();
    GH::Layer* layer = picture ? picture->activeLayerOrBackground() : nullptr;
    // The timer is already off here, so a tick that finds no effect ends the wait and does not
    // repeat.
    if (!layer || !layer->effect())
        return;
    GParamSet current;
    layer->getEffectParams(current);
    // 3
    const GParamSet* kept = layer->effectParams();
    // Parameters that were changed and set back before the tick equal the kept set, and no action
    // is made for them.
    if (kept && kept->equals(current))
        return;
    // Stands for the old values when the layer has kept no parameters yet.
    const GParamSet none;
    // The action carries both the old and the new set, and the picture receives it by pointer;
    // nothing here deletes it.
    picture->executeAction(new GH::ActnChangeFxParams(picture, layer->index(), kept ? *kept : none, current));
}

// Switching the timer off and on starts its interval afresh. A run of quick changes thus keeps
// pushing the tick back, and one action is made after the last of them instead of one for each.
void TMainForm::restartPreviewTimer()
{
    if (!effectParamTimer)
        return;
    effectParamTimer->SetEnabled(false);
    effectParamTimer->SetEnabled(true);
}

// Runs a waiting tick at once. The tick disables the timer itself, so the same change is not
// handled a second time later.
void TMainForm::flushEffectParamTimer()
{
    if (effectParamTimer && effectParamTimer->GetEnabled())
        effectParamTimerTick(this);
}

void TMainForm::applyEffect()
{
    // Must come before the session ends: a change still waiting for the timer would otherwise not
    // be recorded while the effect is open.
    flushEffectParamTimer();
    if (theCore)
        theCore->endEffectSession(0, false);
}

// Ends the session with code 2 where applyEffect passes 0. Pending parameters are flushed first
// here too, so the session ends with the latest values.
void TMainForm::closeEffect()
{
    flushEffectParamTimer();
    if (theCore)
        theCore->endEffectSession(2, false);
}

// Tool 11 is selected before the mode is set on the active layer. With no picture open, only the
// tool changes.
void TMainForm::setEffectPaintMode(uint8_t paintMode)
{
    if (theCore)
        theCore->selectToolMode(11, false);
    if (GH::Picture* picture = getActivePicture())
        picture->setEffectPaintMode(picture->activeLayerIndex(), paintMode);
}

// --- zoom ---

void TMainForm::Zoom100ButtonClick(TObject*)
{
    TPicFrame* frame = getActivePictureFrame();
    if (!frame)
        return;
    // Zoom is a factor, not a percentage: 1.0 shows the picture at 100 percent.
    frame->setZoomKeepCentre(1.0, adaptWindowSize());
    showZoom();
    count("ViewRealRes");
}

void TMainForm::zoomFromComboBox()
{
    TPicFrame* frame = getActivePictureFrame();
    if (!frame || !zoomComboBox)
        return;
    float percent = 0;
    // Reads the leading number and ignores what follows, so "150 %" gives 150 and a zoom of 1.5.
    // Text that does not start with a number leaves the zoom as it is.
    if (std::sscanf(zoomComboBox->getText().c_str(), "%f", &percent) != 1)
        return;
    frame->setZoomKeepCentre(double(percent) * 0.01, adaptWindowSize());
    showZoom();
}

void TMainForm::zoomFromTrackBar(GcTrackBar* bar)
{
    TPicFrame* frame = getActivePictureFrame();
    if (!frame || !bar)
        return;
    // Half the bar's range stands for one power of ten. On a bar from 0 to 200 the span is 100:
    // position 0 gives 0.1, position 100 gives 1.0 and position 200 gives 10.
    const double span = double(bar->getMax() - bar->getMin()) * 0.5;
    // An empty range would make the division below a division by zero.
    if (span <= 0)
        return;
    frame->setZoomKeepCentre(std::pow(10.0, bar->getPosition() / span - 1.0), adaptWindowSize());
    showZoom();
}

void TMainForm::zoomTrackBarChanged(GcTrackBar* bar, bool) { zoomFromTrackBar(bar); }

void TMainForm::zoomComboBoxChanged(GcComboBox*) { zoomFromComboBox(); }

void TMainForm::showZoom() { showZoom(getActivePictureFrame()); }

// Brings the zoom box and the track bar into line with the frame's actual zoom. The zoom commands
// call it after setting a zoom, so the controls show what the frame reports and not what was asked
// for.
void TMainForm::showZoom(TPicFrame* frame)
{
    if (!frame || !zoomComboBox || !zoomTrackBar)
        return;
    const double zoom = frame->getZoom();
    const int fixed = int(std::size(kZoomPercents));
    // Drops the extra item an earlier call may have added. Deleting from the end keeps the fixed
    // items at the indices of kZoomPercents, so the box must hold exactly those items, in that
    // order, at its start.
    while (zoomComboBox->getItemCount() > fixed)
        zoomComboBox->deleteItem(zoomComboBox->getItemCount() - 1);
    int index = -1;
    // Compared with a tolerance because a factor such as 0.33 times 100 need not come out as
    // exactly 33. A zoom of 0.333 gives 33.3, matches no item and gets one of its own.
    for (int i = 0; i < fixed; ++i)
        if (std::fabs(zoom * 100.0 - kZoomPercents[i]) < 1e-6)
            index = i;
    if (index < 0) {
        std::string text = frame->zoomText().c_str();
        // Strips leading blanks from the frame's text. If it holds nothing but blanks, the search
        // returns npos and the whole text is erased.
        text.erase(0, text.find_first_not_of(' '));
        zoomComboBox->addItem(text.c_str());
        index = fixed;
    }
    zoomComboBox->setItemIndex(index, false);
    // The same logarithmic scale as in zoomFromTrackBar. With a span of 100 and a minimum of 0,
    // zoom 1.0 gives position 100 and zoom 2.0 gives 130, from 0.301 + 1 times 100, rounded.
    const double span = double(zoomTrackBar->getMax() - zoomTrackBar->getMin()) * 0.5;
    zoomTrackBar->setPosition(int(std::lround((std::log10(zoom) + 1.0) * span)) + zoomTrackBar->getMin(), false);
}

void TMainForm::AdaptWindowSizeMIClick(TObject*)
{
    if (!theCore)
        return;
    theCore->adaptWindowSize.set(!theCore->adaptWindowSize.get());
    // Switched on, the active window takes the size of its picture at once,
    // as every zoom gives it from now on.
    if (theCore->adaptWindowSize.get())
        sizePictureWindow(getActivePictureFrame());
}

// --- tool windows and the browser ---

void TMainForm::EffectBrowserTwMIClick(TObject*)
{
    // Without a host there is nothing to toggle, and nothing is recorded or counted either.
    if (!effectBrowserForm)
        return;
    // The handler toggles, so code that wants the browser closed must first check that it is
    // visible, as canClosePicture does.
    const bool shown = !effectBrowserForm->isVisible();
    effectBrowserForm->setVisible(shown);
    recordControl(37, shown);
    if (shown)
        count("EffectBrowserOpened");
}

void TMainForm::BrowserItemClick(TObject*)
{
    // Created on first use and kept in the global, which SearchImageItemClick shares; whichever
    // command runs first creates it.
    if (!theImageBrowser)
        theImageBrowser = new TImageBrowser(this);
    const bool shown = !theImageBrowser->GetVisible();
    theImageBrowser->SetVisible(shown);
    recordControl(41, shown);
    if (shown)
        count("BrowserOpened");
}

void TMainForm::SearchImageItemClick(TObject*)
{
    if (!theImageBrowser)
        theImageBrowser = new TImageBrowser(this);
    // Shows the browser and never toggles it, so a search started from an open browser does not
    // close it.
    theImageBrowser->Show();
    theImageBrowser->SearchButtonClick(this);
    count("BrowserSearch");
}

void TMainForm::FullScreenItemClick(TObject*)
{
    GH::SessionSrv& srv = sessions();
    // The session service decides whether the mode is on; fullScreenSession only remembers which
    // session to remove.
    if (srv.hasSession(GH::kSessionFullScreen)) {
        if (fullScreenSession)
            srv.remove(fullScreenSession);
        // The pointer must not be used after the removal, so it is cleared along with it.
        fullScreenSession = nullptr;
        return;
    }
    auto* session = new GH::FullScreenSession();
    // The service takes the session only if the push succeeds; otherwise it is still owned here.
    // The member is set after that, so it never points to a rejected session.
    if (!srv.push(session)) {
        delete session;
        return;
    }
    fullScreenSession = session;
    count("ViewFullScreen");
}

void TMainForm::StatusBarMIClick(TObject*)
{
    if (!statusBar)
        return;
    const bool shown = !statusBar->isVisible();
    statusBar->setVisible(shown);
    // Records the new state under id 39, as the other toggles do under their own ids.
    recordControl(39, shown);
}

void TMainForm::FormActivate(TObject*) {}

// --- selection and object commands ---

namespace {

// Shared by the grow and shrink commands, which differ in the group box text, the sign and the
// counter. An empty selection ends it before the dialog appears.
void growOrShrink(TMainForm* form, int groupBoxId, int sign, const char* counter)
{
    GH::Picture* picture = form->getActivePicture();
    const Selection* selection = picture ? picture->selection() : nullptr;
    if (!selection || selection->isEmpty())
        return;
    std::unique_ptr<TVignetteDialog> dialog(new TVignetteDialog(form));
    dialog->setCaption(LoadRStr(49722));
    dialog->groupBox()->SetCaption(LoadRStr(groupBoxId).c_str());
    // The amount can go up to 99 and starts at 10.
    dialog->setMaximum(99);
    dialog->setValue(10);
    if (dialog->showModal() != mrOk)
        return;
    // The sign turns the amount into a direction: 10 with sign -1 calls growSelection(-10). The
    // command is counted only when the picture reports success.
    if (picture->growSelection(sign * dialog->getValue()))
        count(counter);
}

}  // namespace

void TMainForm::MaskMaxItemClick(TObject*) { growOrShrink(this, 49263, 1, "SelGrow"); }

void TMainForm::MaskMinItemClick(TObject*) { growOrShrink(this, 49264, -1, "SelShrink"); }

void TMainForm::ObjShadowItemClick(TObject*)
{
    TPicFrame* frame = getActivePictureFrame();
    GH::Picture* picture = frame ? frame->getPicture() : nullptr;
    // Asks for activeLayer() without the fallback to the background that the effect commands use,
    // so the command does nothing when no layer is active.
    if (!picture || !picture->activeLayer())
        return;
    std::unique_ptr<TShadowDialog> dialog(new TShadowDialog(this, frame));
    dialog->ShowModal();
    count("ObjShadow");
}

void TMainForm::BatchItemClick(TObject*)
{
    std::unique_ptr<TBatchDialog> dialog(new TBatchDialog(this));
    dialog->ShowModal();
}

void TMainForm::MaskOfObjItemClick(TObject*)
{
    GH::Picture* picture = getActivePicture();
    GH::Layer* layer = picture ? picture->activeLayer() : nullptr;
    // A layer can only have come from a picture, so testing the layer covers both pointers.
    if (layer && picture->selectionFromLayer(layer->index()))
        count("SelFromObject");
}

void TMainForm::LayoutPrintItemClick(TObject*)
{
    // Checked before the layout window is built, so without a printer the user gets the warning
    // instead of the window.
    if (Printer()->GetPrinters()->GetCount() == 0) {
        showMessageBox(LoadRStr(49631), MsgBoxButtons(0), msgIconWarning);
        return;
    }
    std::unique_ptr<TLayoutPrint> window(new TLayoutPrint(this, false, nullptr));
    window->ShowModal();
}

void TMainForm::PicMergeItemClick(TObject*)
{
    std::unique_ptr<TMergeImagesDialogStandIn> dialog(new TMergeImagesDialogStandIn(this));
    if (dialog->ShowModal() != mrOk)
        return;
    // The cursor in use is kept and put back after the merge, rather than assuming it was the
    // default one.
    const TCursor saved = Screen->GetCursor();
    Screen->SetCursor(crHourGlass);
    GH::Picture* merged = mergePictures(dialog->elements(), dialog->cropBox());
    Screen->SetCursor(saved);
    // A merged picture that gets no window has no other owner and is deleted here. A null result
    // skips both steps.
    if (merged && !openPictureWindow(merged))
        delete merged;
    count("PanoramasCreated");
}

void TMainForm::FileCaptureItemClick(TObject*)
{
    if (!theCaptureClass)
        return;
    // 1
    CaptureParams params;
    // The dialog starts from the capture's present settings, and they are written back only after
    // OK.
    theCaptureClass->getParams(params);
    std::unique_ptr<TCaptureDialog> dialog(new TCaptureDialog(this, params));
    if (dialog->ShowModal() != mrOk)
        return;
    // 2
    dialog->getParams(params);
    theCaptureClass->setParams(params);
    // The repeat setting counts only in hot key mode; a countdown capture is always a single one.
    const bool repeat = params.hotkeyMode && params.repeat;
    // 3
    if (!repeat) {
        Application->Minimize();
        // The capture's moment is the countdown's end (or the hot key):
        // then the main window comes back. Its task-strip button brings it
        // back before that.
        if (!params.hotkeyMode) {
            // Seconds become milliseconds, with one second as the least: 5 gives 5000, and 0 gives
            // 1000 instead of a zero interval.
            captureTimer.setInterval(std::max(1, int(params.seconds)) * 1000);
            captureTimer.start();
        }
        return;
    }
    // 4
    std::unique_ptr<TCaptureStatusDialog> status(new TCaptureStatusDialog(this));
    // Modal, so the method waits here during a repeated capture. The main window is restored and
    // the capture stopped only after this dialog closes.
    status->ShowModal();
    Application->BringToFront();
    Application->Restore();
    theCaptureClass->stop();
}

void TMainForm::JPEGWizardItemClick(TObject*)
{
    // 1
    TPicFrame* frame = getActivePictureFrame();
    GH::Picture* original = frame ? frame->getPicture() : nullptr;
    if (!original)
        return;
    std::unique_ptr<GH::Picture> flattened;
    GH::Picture* picture = original;
    // A picture with several layers is flattened on a clone, so the open document keeps its
    // layers. Any answer but Yes ends the command.
    if (original->layerCount() > 1) {
        std::unique_ptr<TSaveObjectsDialog> question(new TSaveObjectsDialog(this));
        if (question->ShowModal() != mrYes)
            return;
        flattened.reset(original->clone());
        if (!flattened || !flattened->flatten())
            return;
        // From here on, picture is either the document or the clone owned by flattened, so
        // flattened must outlive the wizard and the save.
        picture = flattened.get();
    }
    // 2
    std::unique_ptr<TJPEGWizard> wizard(new TJPEGWizard(this, picture));
    if (wizard->ShowModal() != mrOk)
        return;
    // 3
    LoaderSrv* loader = theCore ? theCore->loaderSrv : nullptr;
    if (!loader)
        return;
    const SaveFileDlgFilter filter(*loader);
    SaveDialogEx dialog(this);
    dialog.setFilter(filter.filter);
    const int jpeg = filter.indexOf(kFormatJPG);
    // indexOf gives a negative value when the filter has no JPEG entry, and the first entry is
    // then preselected.
    dialog.setFilterIndex(jpeg < 0 ? 0 : jpeg);
    dialog.setFileName(original->fileName().getName());
    const GFileName folder = original->fileName().getPath();
    // A picture without a folder, such as one not yet saved, starts in the last save folder.
    dialog.setFolder(folder.isEmpty() ? theConfig.saveDir : folder);
    // 4
    if (dialog.execute()) {
        // The index picks the format from the same list that filled the dialog; an index outside
        // that list falls back to JPEG.
        const int index = dialog.filterIndex();
        const GImageFormat format =
            index >= 0 && index < int(filter.formats.size()) ? filter.formatAt(index) : kFormatJPG;
        const GFileName path = dialog.fileName();
        // Format and folder are remembered before the save, so they hold even if it fails.
        theConfig.defaultSaveFormat = format;
        theConfig.saveDir = path.getPath();
        // Zero means success, and only then does the path enter the recent files.
        if (loader->saveCopy(path, picture, format, nullptr) != 0)
            showSaveError();
        else
            updateRecentFileList(path, false);
    }
    // 5
    frame->updateCaption();
    count("SaveForInternet");
    // 6: the flattened copy goes with its pointer.
}

// --- the Help menu ---

GString TMainForm::onlineWorkshopsAddress() const
{
    // An empty string is the answer for every failure: no core, no Install.cfg, no entry or an
    // entry of another kind.
    if (!theCore || !fileExists(theCore->programFolder() + "Install.cfg"))
        return GString();
    std::unique_ptr<GIniFile> install(theCore->openInstallCfg());
    const GString address = install ? install->readString("Web", "OnlineWorkshops", "") : GString();
    const std::string text = address.c_str();
    // Only a web address goes to the shell: the file names a program or a
    // document just as easily, and opening those is not this item's work.
    if (text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0)
        return address;
    return GString();
}

void TMainForm::OnOnlineWorkshopsClick(TObject*)
{
    const GString address = onlineWorkshopsAddress();
    // An empty address means there is nothing to open, so the click has no effect.
    if (address.isEmpty())
        return;
    ShellExecuteA(GetHandle(), "Open", address.c_str(), nullptr, nullptr, SW_MAXIMIZE);
}
