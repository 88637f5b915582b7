// The main window's answers to the picture windows and to other programs:
// the refusal while a modal mode runs, the save question of a closing
// window, the reactions to picture changes and the small helpers the
// openers share.

#include "Core.h"
#include "GResString.h"
#include "GcSimple.h"
#include "GcMessageBox.h"
#include "MainForm.h"
#include "ObjectMgr.h"
#include "PicFrame.h"
#include "Picture.h"
#include "PictureKinds.h"
#include "Session.h"
#include "VclApplication.h"

namespace {

constexpr int kModalRefusal = 50337;
constexpr GH::ControlID kObjectManagerControl = 35;

}  // namespace

bool TMainForm::refuseWhileModal()
{
    GH::Picture* picture = getActivePicture();
    if (!picture)
        return false;
    GH::ModalSession* session = picture->currentModalSession();
    if (!session || session->typeId() == GH::kSessionDefaultModal)
        return false;
    Application->BringToFront();
    GString text;
    text.format(LoadRStr(kModalRefusal).c_str(), session->name().c_str());
    showMessageBox(text, msgButtonsOk, msgIconError);
    return true;
}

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

void TMainForm::closeForUpdate()
{
    saveQuestionHasCancel = false;
    requestClose();
}

bool TMainForm::canClosePicture(TPicFrame* frame)
{
    GH::Picture* picture = frame ? frame->getPicture() : nullptr;
    if (!picture || !picture->isModified())
        return true;
    GString text;
    text.format("Änderungen an %s speichern?", GFileName(picture->title()).getName().c_str());
    const MsgBoxResult answer =
        showMessageBox(text, saveQuestionHasCancel ? msgButtonsYesNoCancel : msgButtonsYesNo, msgIconWarning);
    if (answer == msgResultYes)
        return saveFile(picture, 2) == 0;
    return answer == msgResultNo;
}

void TMainForm::pictureChanged(GH::Picture* picture, GH::PictureAction*)
{
    TPicFrame* frame = framePanel ? framePanel->findFrame(picture) : nullptr;
    if (!frame)
        return;
    frame->invalidateAll();
    frame->updateNow();
    // The menus and the undo buttons follow every change.
    updateMenus();
    if (undoRedoButtonsFollow)
        updateUndoRedoButtons();
}

void TMainForm::layerSelected(GH::Picture* picture)
{
    pictureChanged(picture, nullptr);
}
