// The main window's answers to the picture windows and to other programs:
// the refusal while a modal mode runs, the save question of a closing
// window, the reactions to picture changes and the small helpers the
// openers share.

#include <memory>
#include <string>

#include "Bridge.h"
#include "Clipboard.h"
#include "GIniFile.h"
#include "GSystem.h"
#include "PlatShellExecute.h"
#include "Core.h"
#include "EffectBrowser.h"
#include "GResString.h"
#include "GcSimple.h"
#include "GcButton.h"
#include "GcToolBar.h"
#include "GSkin.h"
#include "SkinSrv.h"
#include "ToolMode.h"
#include "ToolModeSrv.h"
#include "PictureFramePanel.h"
#include "GcMessageBox.h"
#include "MainForm.h"
#include "ObjectMgr.h"
#include "PicFrame.h"
#include "Picture.h"
#include "PictureKinds.h"
#include "Session.h"
#include "ToolParamsTb.h"
#include "UpgradeOffer.h"
#include "UserLogSrv.h"
#include "Layer.h"
#include "LoaderSrv.h"
#include "PixMapARGB32.h"
#include "PlatInput.h"
#include "VclApplication.h"

namespace {

// The resource text is a format string that takes the name of the running session.
constexpr int kModalRefusal = 50337;
// The same id that finishStartup records as hidden, because the object manager's host starts
// invisible.
constexpr GH::ControlID kObjectManagerControl = 35;

}  // namespace

// True means the request was refused and the user has been told, so the caller must stop. No
// picture, no modal session or the default modal session lets the request through.
bool TMainForm::refuseWhileModal()
{
    GH::Picture* picture = getActivePicture();
    if (!picture)
        return false;
    GH::ModalSession* session = picture->currentModalSession();
    if (!session || session->typeId() == GH::kSessionDefaultModal)
        return false;
    // The request may come while another program is in front, so the window is raised before the
    // message appears.
    Application->BringToFront();
    GString text;
    text.format(LoadRStr(kModalRefusal).c_str(), session->name().c_str());
    showMessageBox(text, msgButtonsOk, msgIconError);
    return true;
}

// Shows the window and records it as shown in the default session, so the two agree.
// pictureChanged calls it as well, when a picture has more than one layer.
void TMainForm::showObjectManager()
{
    if (objectManagerForm)
        objectManagerForm->setVisible(true);
    GH::Session* session = theCore && theCore->sessionSrv ? theCore->sessionSrv->find(GH::kSessionDefault) : nullptr;
    if (auto* defaultSession = dynamic_cast<GH::DefaultSession*>(session))
        defaultSession->setControlState(kObjectManagerControl, true);
}

bool TMainForm::isDVDLayoutPictureActive() const
{
    GH::Picture* picture = getActivePicture();
    return picture &&
           (picture->kind() == pickind::DVDLayoutAlpha || picture->kind() == pickind::DVDLayoutBackground);
}

HWND TMainForm::mainWindowHandle() const
{
    // GetHandle would create the window if it had none, so an unallocated handle is answered with
    // 0. The cast is needed because GetHandle is not const.
    return HandleAllocated() ? const_cast<TMainForm*>(this)->GetHandle() : 0;
}

// With the flag cleared, askToClosePicture offers only Yes and No. A failed save can still keep a
// picture open, so the close remains a request.
void TMainForm::closeForUpdate()
{
    saveQuestionHasCancel = false;
    requestClose();
}

// Asks first and lets go of the picture afterwards. If the user keeps the window, the object
// manager and the picture browser must still show its picture.
bool TMainForm::canClosePicture(TPicFrame* frame)
{
    GH::Picture* picture = frame ? frame->getPicture() : nullptr;
    if (!picture)
        return true;
    // When the flag is set, the questions count as already answered and are not put a second time.
    if (!pictureQuestionsAsked && !askToClosePicture(frame))
        return false;
    // The manager must not hold a picture that is about to go; if it shows another one, it is left
    // alone.
    if (theCore && theCore->objectManager && theCore->objectManager->getPicture() == picture)
        theCore->objectManager->setPicture(nullptr);
    if (theCore && theCore->pictureBrowser)
        theCore->pictureBrowser->removePicture(picture);
    // The closing window is still counted, so a count of 1 means it is the last one.
    if (framePanel && framePanel->frameCount() == 1) {
        closeTutor();
        // The menu handler toggles, so without the visibility test it would open a closed browser.
        if (effectBrowserForm && effectBrowserForm->isVisible())
            EffectBrowserTwMIClick(this);
        showPromotionDlg();
    }
    return true;
}

bool TMainForm::askToClosePicture(TPicFrame* frame)
{
    GH::Picture* picture = frame ? frame->getPicture() : nullptr;
    if (!picture)
        return true;
    // The open effect's own question comes first; its Cancel keeps the window.
    if (theCore && theCore->isEffectSessionOpen()) {
        // The call reports no answer of its own; a session still open afterwards means the user
        // chose to stay.
        theCore->endEffectSession(2, false);
        if (theCore->isEffectSessionOpen())
            return false;
    }
    // Read after the effect session has ended, so that a change made by ending it is included in
    // the question.
    if (picture->isModified()) {
        GString text;
        text.format("Änderungen an %s speichern?", GFileName(picture->title()).getName().c_str());
        const MsgBoxResult answer =
            showMessageBox(text, saveQuestionHasCancel ? msgButtonsYesNoCancel : msgButtonsYesNo, msgIconWarning);
        if (answer == msgResultYes) {
            // Any result but 0 keeps the window open, so work that was not saved is not lost with
            // it.
            if (saveFile(picture, 2) != 0)
                return false;
        } else if (answer != msgResultNo) {
            // Neither Yes nor No, Cancel for example, counts as a wish to keep the window.
            return false;
        }
    }
    return true;
}

// Without an action the whole window is redrawn. With one, each target it names is handled by
// itself: the changed layer is made active, an open effect is applied anew, and the window, object
// manager and picture browser are updated. The pending area is shown once at the end, not per
// target.
void TMainForm::pictureChanged(GH::Picture* picture, GH::PictureAction* action)
{
    TPicFrame* frame = framePanel && picture ? framePanel->findFrame(picture) : nullptr;
    if (!frame || !getActivePictureFrame())
        return;
    bool fitted = false;
    if (action) {
        const GH::OperationTargetRects targets = action->operationTargetRects();
        const GH::LayersChanges layers = action->layersChanges();
        // Set only when exactly one layer changed. With none or several it is -1, and no layer is
        // singled out below.
        const int layerIndex = layers.size() == 1 ? layers.begin()->first : -1;
        const bool effectOpen = theCore && theCore->isEffectSessionOpen();
        for (const auto& [target, rect] : targets) {
            // The changed layer becomes the active one, unless the action also targets the picture
            // as a whole. Undoing a change on layer 2 while layer 0 is active, for example,
            // selects layer 2.
            if (target == GH::kTargetLayer && targets.count(GH::kTargetPicture) == 0 && layerIndex != -1 &&
                layerIndex != picture->activeLayerIndex()) {
                // A negative index means no layer was active before, so the whole window is
                // redrawn and not just the target's area.
                if (picture->activeLayerIndex() < 0)
                    frame->invalidateAll();
                picture->setActiveLayer(layerIndex);
            }
            GH::Layer* current = picture->activeLayer();
            if (effectOpen && current) {
                // Must come before dirtyRect() is read, so that the pending area includes this
                // target. It is then taken relative to the layer's position for applyEffect.
                picture->invalidate(rect);
                const ClipRect pending = picture->dirtyRect() - current->position();
                if (target == GH::kTargetSelection) {
                    // In paint mode 0 a changed selection causes the effect to be applied again;
                    // in the other modes a changed paint mask does, in the branch below.
                    if (current->paintMode() == 0)
                        current->applyEffect(pending);
                } else if (action->touchesPaintMask() && current->paintMode() != 0) {
                    if (GH::Layer* changed = layerIndex >= 0 ? picture->layer(layerIndex) : nullptr)
                        changed->applyEffect(pending);
                }
            }
            if (target == GH::kTargetSelection) {
                // A selection change leaves the pixels alone, so only its area of the window is
                // redrawn, converted from picture to window coordinates.
                frame->invalidate(frame->pictureToClient(GRect(rect), true));
            } else if (action->changesPictureSize()) {
                // A new picture size affects the whole window, so it is fitted instead of
                // invalidating one rectangle; fitted then selects the matching finish below.
                fitPictureWindow(frame, false);
                fitted = true;
            } else {
                picture->invalidate(rect);
            }
            // The manager's rows are those of the picture it shows.
            TObjectManager* manager = theCore ? theCore->objectManager : nullptr;
            if (manager && manager->getPicture() == picture) {
                // One changed layer needs only its own row. An index past the end, as after a
                // layer was removed, falls through to the full refresh.
                if (target == GH::kTargetLayer && layerIndex >= 0 && layerIndex < picture->layerCount())
                    manager->layerChanged(layerIndex, false);
                else if (target == GH::kTargetPicture || target == GH::kTargetLayer)
                    manager->refresh();
            }
            // A change of the selection alone leaves the browser's entry as it is, except while an
            // effect is open, since the effect may then have been applied anew.
            if (theCore && theCore->pictureBrowser &&
                (target != GH::kTargetSelection || effectOpen))
                theCore->pictureBrowser->updateName(picture);
        }
    } else {
        frame->invalidateAll();
    }
    if (fitted) {
        // The fit redrew the whole window.
        picture->clearDirtyRect();
        frame->updateNow();
    } else {
        // Composes the pending picture area and shows it at once.
        frame->takePictureChanges();
    }
    if (undoRedoButtonsFollow)
        updateUndoRedoButtons();
    updateMenus();
    // Opens the manager once a picture has more than one layer, but only if the setting asks for
    // it and the window is not already visible.
    if (autoShowObjectManager && picture->layerCount() > 1 && objectManagerForm &&
        !objectManagerForm->isVisible())
        showObjectManager();
}

// Brings the window, the current tool and the object manager into line with the picture's active
// layer.
void TMainForm::layerSelected(GH::Picture* picture)
{
    TPicFrame* frame = framePanel && picture ? framePanel->findFrame(picture) : nullptr;
    if (!frame)
        return;
    picture->setActiveLayer(picture->activeLayerIndex());
    TPicFrame* active = getActivePictureFrame();
    // The tool is told about the active window, which need not be the window of this picture.
    if (ToolMode* tool = active && theCore && theCore->toolModeSrv ? theCore->toolModeSrv->current(false) : nullptr)
        tool->pictureChanged(active);
    frame->takePictureChanges();
    // The manager's rows belong to the picture it shows, so an index from another picture must not
    // be selected in it.
    if (theCore && theCore->objectManager && theCore->objectManager->getPicture() == picture)
        theCore->objectManager->select(picture->activeLayerIndex());
}

namespace {

void countUsage(const char* name)
{
    if (theCore && theCore->userLogSrv)
        theCore->userLogSrv->increment(name);
}

void recordToolWindow(GH::ControlID id, bool visible)
{
    // Uses the core's session service if there is one and the current service otherwise, so a
    // window can be toggled in either case.
    GH::SessionSrv& sessions =
        theCore && theCore->sessionSrv ? *theCore->sessionSrv : GH::SessionSrv::current();
    if (auto* defaults = dynamic_cast<GH::DefaultSession*>(sessions.defaultSession()))
        defaults->setControlState(id, visible);
}

// A missing component is left alone and nothing is recorded for it. Otherwise the record follows
// the state just set, so the two cannot drift apart here.
void toggleToolWindow(GcComponent* component, GH::ControlID id)
{
    if (!component)
        return;
    const bool shown = !component->isVisible();
    component->setVisible(shown);
    recordToolWindow(id, shown);
}

// Both formats are handled in layerFromDrop; a drop of any other format makes no layer.
constexpr int kFormatDib = -3;
constexpr int kFormatLayer = 1;

}  // namespace

// --- window arrangement ---

void TMainForm::CascadeFramesMIClick(TObject*)
{
    if (framePanel)
        framePanel->cascade();
}

void TMainForm::TileFramesHorzMIClick(TObject*)
{
    if (framePanel)
        framePanel->tileHorizontally();
}

void TMainForm::TileFramesVertMIClick(TObject*)
{
    if (framePanel)
        framePanel->tileVertically();
}

void TMainForm::TileFramesMatrixMIClick(TObject*)
{
    if (framePanel)
        framePanel->tile();
}

// --- tool windows, tutorials, upgrade ---

void TMainForm::ToolParamsMIClick(TObject*)
{
    toggleToolWindow(toolParamsBar, 33);
}

void TMainForm::BrushTwMIClick(TObject*)
{
    // Uses the id that finishStartup records as hidden, so the first toggle turns that record to
    // shown.
    toggleToolWindow(brushForm, 34);
}

// The effect window follows its session; the item only shows its state.
void TMainForm::EffectTwMIClick(TObject*) {}

void TMainForm::OpenTutorMIClick(TObject*)
{
    openTutor(0);
}

void TMainForm::OnAssiMIClick(TObject* sender)
{
    // The item's tag chooses the tutorial, so one handler serves several menu items. A sender that
    // is no menu item is ignored.
    if (auto* item = dynamic_cast<TMenuItem*>(sender))
        openTutor(item->GetTag());
}

void TMainForm::FendaroMIClick(TObject*)
{
    startUpgradeOffer(0);
}

// --- modal modes ---

void TMainForm::endModalSessions(TPicFrame* frame)
{
    GH::Picture* picture = frame ? frame->getPicture() : nullptr;
    if (!picture)
        return;
    GH::ModalSession* top = picture->currentModalSession();
    // With a tutorial page on top, nothing is ended, including the sessions beneath it.
    if (!top || top->typeId() == GH::kSessionTutorPage)
        return;
    // Ends sessions from the top down until the default modal session or nothing is left. With two
    // sessions above the default one, the loop runs twice.
    while (top && top->typeId() != GH::kSessionDefaultModal) {
        picture->endModalSession(top->styleCode());
        // The ended session may be gone by now, so top is only compared as a pointer below and not
        // read again.
        GH::ModalSession* next = picture->currentModalSession();
        // A session that refuses to end would otherwise hold the GUI
        // thread in this loop for good.
        if (next == top)
            break;
        top = next;
    }
}

bool TMainForm::isTutorSessionActive() const
{
    GH::Picture* picture = getActivePicture();
    GH::ModalSession* top = picture ? picture->currentModalSession() : nullptr;
    // True for the tutorial's menu as well as for a page, but only when it is the topmost session.
    return top && (top->typeId() == GH::kSessionTutorMenu || top->typeId() == GH::kSessionTutorPage);
}

// --- layers of the picture windows ---

void TMainForm::setLayerVisible(GH::Layer* layer, bool visible)
{
    if (!layer)
        return;
    // Set before the redraw so that the layer's area is composed with the new state. Without an
    // active window the flag still changes and only the display is skipped.
    layer->setVisible(visible);
    // The active window's picture is taken to be the layer's own, so callers should pass a layer
    // of the active picture.
    if (TPicFrame* frame = getActivePictureFrame()) {
        frame->invalidateAll();
        // The layer's area composed anew and shown at once.
        if (GH::Picture* picture = frame->getPicture()) {
            picture->invalidate(layer->rect());
            frame->takePictureChanges();
            if (theCore && theCore->pictureBrowser)
                theCore->pictureBrowser->updateName(picture);
            if (theCore && theCore->objectManager && theCore->objectManager->getPicture() == picture)
                theCore->objectManager->layerChanged(layer->index(), false);
        }
    }
}

void TMainForm::showPicture(GH::Picture* picture)
{
    // A picture without a window is passed over, and the click is then not counted.
    TPicFrame* frame = framePanel ? framePanel->findFrame(picture) : nullptr;
    if (!frame)
        return;
    framePanel->activate(frame);
    countUsage("PicBrowserClicks");
}

namespace {

// The layer the dropped data makes, or none for a format that is not taken
// here (a private block on the window it may have come from).
GH::Object* layerFromDrop(Clipboard* clipboard, GH::Picture* picture, int format, const void* data,
                          std::size_t size, bool onActive)
{
    if (!clipboard || !data || size == 0)
        return nullptr;
    // Image data is taken on any window, even the active one.
    if (format == kFormatDib)
        return clipboard->layerFromDib(picture, data, size);
    // The program's own layer data is taken only on a window that is not active, since the active
    // one may be where the drag began.
    if (format == kFormatLayer && !onActive)
        return clipboard->layerFromData(picture, data, size);
    return nullptr;
}

// The picture takes the layer only if addLayer succeeds; after a failure it is still owned here.
void addDroppedLayer(GH::Picture* picture, GH::Object* layer, const GPoint& corner)
{
    if (!picture->addLayer(layer, true, corner, -1))
        delete layer;
}

}  // namespace

void TMainForm::dropLayerAt(TPicFrame* frame, int format, const void* data, std::size_t size, const GPoint& point)
{
    GH::Picture* picture = frame ? frame->getPicture() : nullptr;
    if (!picture || !framePanel)
        return;
    // The comparison with the active window has to be made before activate(frame) below.
    // Afterwards it would always hold, and layer data would be turned down.
    GH::Object* layer = layerFromDrop(clipboard, picture, format, data, size, frame == getActivePictureFrame());
    if (!layer)
        return;
    framePanel->activate(frame);
    // Centres the layer on the drop point: a layer of 80 by 40 dropped at (200, 150) gets its
    // corner at (160, 130).
    addDroppedLayer(picture, layer, GPoint(point.x - layer->width() / 2, point.y - layer->height() / 2));
}

void TMainForm::dropLayerOnPicture(GH::Picture* picture, int format, const void* data, std::size_t size)
{
    TPicFrame* frame = framePanel && picture ? framePanel->findFrame(picture) : nullptr;
    if (!frame)
        return;
    GH::Object* layer = layerFromDrop(clipboard, picture, format, data, size, picture == getActivePicture());
    if (!layer)
        return;
    framePanel->activate(frame);
    // There is no drop point here, so the layer goes to the picture's centre. A 200 by 100 layer
    // on an 800 by 600 picture lands at (300, 250); a larger layer gets a negative corner.
    addDroppedLayer(picture, layer,
                    GPoint((picture->width() - layer->width()) / 2, (picture->height() - layer->height()) / 2));
}

TPicFrame* TMainForm::pictureFrameAt(const GPoint& screenPoint)
{
    if (!framePanel)
        return nullptr;
    // The window under the point may be a child inside a picture window, so the search climbs from
    // parent to parent until one of them is a frame's own window.
    for (HWND w = ::WindowFromPoint(POINT{screenPoint.x, screenPoint.y}); w; w = ::GetParent(w))
        for (TPicFrame* frame : framePanel->frames())
            if (frame && frame->HandleAllocated() && frame->GetHandle() == w)
                return frame;
    return nullptr;
}

void TMainForm::dropFilesOnFrame(TPicFrame* frame, const std::vector<GString>& paths, const GPoint& screenPoint)
{
    GH::Picture* picture = frame ? frame->getPicture() : nullptr;
    if (!picture || !framePanel || !clipboard || !theCore || !theCore->loaderSrv)
        return;
    // Converted once, before any window is activated, so all files of one drop are centred on the
    // same point.
    const GPoint point = frame->clientToPicture(frame->screenToClient(screenPoint));
    for (const GString& path : paths) {
        GH::Picture* loaded = nullptr;
        // A file that cannot be loaded is skipped and the rest still go in. The loader may have
        // left a partial picture, which is deleted; deleting null does nothing.
        if (theCore->loaderSrv->loadPicture(path, &loaded, PictureKind(0), false, true, nullptr) != loadersrv::kOk) {
            delete loaded;
            continue;
        }
        std::unique_ptr<GH::Picture> source(loaded);
        // Brings the layers together so that the pixels taken from the background show the whole
        // picture and not just its lowest layer.
        source->flatten();
        const GH::Layer* background = source->background();
        const PixMapARGB32* image = background ? background->image() : nullptr;
        GH::Object* layer =
            image ? clipboard->layerFromPixels(picture, image->pixels(), image->width(), image->height(), false)
                  : nullptr;
        if (!layer)
            continue;
        framePanel->activate(frame);
        addDroppedLayer(picture, layer, GPoint(point.x - layer->width() / 2, point.y - layer->height() / 2));
    }
}

// --- the tutorial page's window and the tool-options bar ---

void TMainForm::showTutorPageForm(TForm* form)
{
    // Without a form or the root panel, nothing is changed, so the picture windows stay visible.
    if (!form || !rootPanel)
        return;
    // A second page window replaces the first rather than stacking over it.
    if (dockedForm) {
        // Taken out of the panel before it is deleted, so the panel does not keep a pointer to a
        // deleted host.
        rootPanel->remove(dockedForm);
        delete dockedForm;
    }
    // The page takes the place of the picture windows, so the zoom bar is disabled and the frame
    // panel hidden. hideTutorPageForm undoes both.
    if (zoomToolBar)
        zoomToolBar->disable();
    if (framePanel)
        framePanel->hide();
    dockedForm = new GcForm(nullptr, form);
    // Set before the host is added, so the panel knows its region when it lays it out.
    dockedForm->setLayoutRegion(brCenter);
    rootPanel->add(dockedForm);
    dockedForm->forceResize();
    dockedForm->show();
}

// Also works with no page docked: deleting null does nothing, and the frames and the zoom bar come
// back all the same.
void TMainForm::hideTutorPageForm()
{
    if (dockedForm && rootPanel)
        rootPanel->remove(dockedForm);
    delete dockedForm;
    // showTutorPageForm tests this pointer for an older page, so it must not go on pointing to the
    // deleted host.
    dockedForm = nullptr;
    if (framePanel)
        framePanel->show();
    if (zoomToolBar)
        zoomToolBar->setEnabled(true);
    if (rootPanel)
        rootPanel->relayout();
}

void TMainForm::updateToolParamsBar()
{
    if (!toolParamsBar)
        return;
    toolParamsBar->relayout();
    toolParamsBar->repaint();
}

namespace {

// The face is the icon skin's phases named after the current tool; a tool
// or skin that is missing leaves the face as it was.
void setSelectionButton(GcButton* button, const GString& hint)
{
    if (!button)
        return;
    // A missing skin service, icon skin, tool or set of phases only keeps the old face; the hint
    // is still updated below.
    SkinSrv* skins = theCore ? theCore->skinSrv : nullptr;
    ToolMode* tool = theCore && theCore->toolModeSrv ? theCore->toolModeSrv->current(false) : nullptr;
    if (skins && skins->iconsSkin && tool)
        if (GButtonPhases* phases = skins->iconsSkin->getButtonPhases(tool->name()))
            button->setPhases(phases);
    button->setHint(hint);
    button->repaint();
}

}  // namespace

void TMainForm::setSelFormToolButton(int shape)
{
    // The shape chooses only the hint. The face comes from the current tool's name, so the tool
    // should be selected before this is called.
    setSelectionButton(selRectButton, LoadRStr(shape == 1 ? 49971 : 49940));
}

void TMainForm::setSelLassoToolButton(int shape)
{
    setSelectionButton(selLassoButton, shape == 1 ? GString("Magnetisches Lasso") : GString("Lasso"));
}

// --- online services ---

GString TMainForm::serviceAddress(int n) const
{
    // Service numbers run from 1 to 7; a menu item whose tag lies outside that range gets an empty
    // address.
    if (!theCore || n < 1 || n > 7 || !fileExists(theCore->programFolder() + "Install.cfg"))
        return GString();
    std::unique_ptr<GIniFile> install(theCore->openInstallCfg());
    if (!install)
        return GString();
    // The number becomes part of the key: 3 reads "Service3Link" from the "Web" section.
    const GString key = GString("Service") + GString(std::to_string(n).c_str()) + GString("Link");
    const GString address = install->readString("Web", key.c_str(), "");
    const std::string text = address.c_str();
    // Only a web address goes to the shell: the file could as well name a
    // program, and starting one is not what a service item is for.
    if (text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0)
        return address;
    return GString();
}

void TMainForm::ServiceMIClick(TObject* sender)
{
    auto* item = dynamic_cast<TMenuItem*>(sender);
    // The item's tag is the service number. A sender that is no menu item gives an empty address,
    // and nothing is opened.
    const GString address = item ? serviceAddress(item->GetTag()) : GString();
    if (!address.isEmpty())
        ShellExecuteA(GetHandle(), "Open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void TMainForm::ServicesOverviewMIClick(TObject*)
{
    if (theCore && theCore->bridge)
        theCore->bridge->showServicesOverview();
}

// --- the child buttons of maximised picture windows ---

void TMainForm::restoreMaxChild()
{
    // The panel restores every window once one of them is restored.
    if (TPicFrame* frame = getActivePictureFrame())
        frame->setWindowState(SkinForm::StateNormal);
}

void TMainForm::closeMaxChild()
{
    // Asks the window to close instead of deleting it, so it stays if the request is refused.
    if (TPicFrame* frame = getActivePictureFrame())
        frame->requestClose();
}
