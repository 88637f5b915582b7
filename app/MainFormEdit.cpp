// The main window's edit, picture and object commands: each changes the
// active picture or its active object through one undoable picture
// operation, plus the clipboard, printing one picture and zooming the active
// window. Whether a command may be chosen is decided by the command states;
// the handlers only guard against a missing window or object.

#include <cmath>
#include <memory>

#include "Clipboard.h"
#include "Config.h"
#include "Core.h"
#include "Deformation.h"
#include "GResString.h"
#include "GSystem.h"
#include "GcMessageBox.h"
#include "GeometryDialogs.h"
#include "SizeDlg.h"
#include "Layer.h"
#include "LayoutPrint.h"
#include "MainForm.h"
#include "PicFrame.h"
#include "Picture.h"
#include "Selection.h"
#include "ToolModeSrv.h"
#include "ToolModes.h"
#include "UserLogSrv.h"
#include "VclPrinters.h"

namespace {

constexpr int kMoveTool = 1;
constexpr int kUntitled = 50105;         // "Unbenannt"
constexpr int kNoPrinter = 49631;        // "Kein Standarddrucker installiert!"
constexpr int kRotateFreeName = 49517;   // "Frei drehen"

// Without a core or a log service this does nothing, so handlers may call it unguarded after their
// work.
void count(const char* name)
{
    if (theCore && theCore->userLogSrv)
        theCore->userLogSrv->increment(name);
}

// Called after an operation has gone through, so a refused or cancelled command leaves the current
// tool alone.
void selectMoveTool()
{
    if (theCore)
        theCore->selectToolMode(kMoveTool, false);
}

// Needed after commands that can change the picture's size, since the scroll range depends on it.
// The frame is used unchecked, so callers must have found one first.
void refresh(TPicFrame* frame)
{
    frame->updateCaption();
    frame->UpdateScrollBars();
}

// Without a core the answer is false, and zooming then leaves the window size alone.
bool adaptWindowSize() { return theCore && theCore->adaptWindowSize.get(); }

// The object commands that need a window and an active object.
template <class Op>
void objectCommand(TMainForm& form, Op op, const char* counter, bool moveTool)
{
    // The picture is asked for only when a window is active. A missing window, picture or object
    // all end as a null object, so the single test below covers the three cases.
    GH::Picture* picture = form.getActivePictureFrame() ? form.getActivePicture() : nullptr;
    GH::Layer* object = picture ? picture->activeLayer() : nullptr;
    if (!object)
        return;
    // The operation reports whether it changed anything. On false nothing is counted and the tool
    // stays, so op must return the picture operation's own result.
    if (!op(*picture, *object))
        return;
    count(counter);
    if (moveTool)
        selectMoveTool();
}

// The whole-picture commands and those object commands that need only a window.
template <class Op>
bool pictureCommand(TMainForm& form, Op op)
{
    // False means either that no picture is active or that the operation refused. Callers treat
    // both alike and skip their counting and refreshing.
    TPicFrame* frame = form.getActivePictureFrame();
    GH::Picture* picture = frame ? frame->getPicture() : nullptr;
    return picture && op(*picture);
}

}  // namespace

// --- the simple object commands ---

void TMainForm::ObjFlipHorzItemClick(TObject*)
{
    // The picture's operation takes an index, so the object is looked up by its address at the
    // moment of the call. Both flips share one counter.
    objectCommand(*this, [](GH::Picture& p, GH::Layer& o) { return p.flipLayerHorizontally(p.indexOf(&o)); },
                  "ObjMirror", true);
}

void TMainForm::ObjFlipVertItemClick(TObject*)
{
    objectCommand(*this, [](GH::Picture& p, GH::Layer& o) { return p.flipLayerVertically(p.indexOf(&o)); },
                  "ObjMirror", true);
}

void TMainForm::Obj90LeftItemClick(TObject*)
{
    // The three fixed rotations of an object share the counter ObjRotateFix; only the free
    // rotation has a counter of its own.
    objectCommand(*this, [](GH::Picture& p, GH::Layer& o) { return p.rotateLayerLeft(p.indexOf(&o)); },
                  "ObjRotateFix", true);
}

void TMainForm::Obj90RightItemClick(TObject*)
{
    objectCommand(*this, [](GH::Picture& p, GH::Layer& o) { return p.rotateLayerRight(p.indexOf(&o)); },
                  "ObjRotateFix", true);
}

void TMainForm::Obj180RotItemClick(TObject*)
{
    objectCommand(*this, [](GH::Picture& p, GH::Layer& o) { return p.rotateLayer180(p.indexOf(&o)); },
                  "ObjRotateFix", true);
}

void TMainForm::DuplObjItemClick(TObject*)
{
    objectCommand(*this, [](GH::Picture& p, GH::Layer& o) { return p.duplicateLayer(p.indexOf(&o)); },
                  "ObjClone", true);
}

void TMainForm::MergeObjItemClick(TObject*)
{
    // Merging passes the object itself, not its index, and leaves the tool as it is, because the
    // object that was active goes into the merge.
    objectCommand(*this, [](GH::Picture& p, GH::Layer& o) { return p.mergeLayer(&o); }, "ObjMerge", false);
}

void TMainForm::DelObjItemClick(TObject*)
{
    // Like merging, deleting passes the object itself and does not switch to the move tool.
    objectCommand(*this, [](GH::Picture& p, GH::Layer& o) { return p.removeLayerWithUndo(&o); }, "ObjDelete",
                  false);
}

void TMainForm::ObjRotFreeItemClick(TObject*)
{
    // This does not go through objectCommand because a dialog runs between the check and the
    // operation. Picture and object are therefore checked once before the dialog and again after
    // it.
    TPicFrame* frame = getActivePictureFrame();
    GH::Picture* picture = frame ? frame->getPicture() : nullptr;
    if (!picture || !picture->activeLayer())
        return;
    std::unique_ptr<TRotateDialog> dialog(new TRotateDialog(nullptr));
    if (dialog->ShowModal() != mrOk)
        return;
    // The dialog gives degrees and the deformation takes radians, so 90 becomes about 1.571. An
    // angle of zero ends the command below without an undo step.
    const double angle = dialog->angle() * M_PI / 180.0;
    // The dialog may have closed the picture's window on the way.
    if (angle == 0 || getActivePicture() != picture)
        return;
    // Fetched only after the dialog, as the object that was active before it may no longer be the
    // active one.
    GH::Layer* object = picture->activeLayer();
    if (!object)
        return;
    const ClipRect r = object->rect();
    // The turning point is the middle of the object's rectangle, with half the size cut to whole
    // pixels: left 10 and width 25 give 10 + 12 = 22.
    const P2D centre(r.left + std::trunc(r.size().width * 0.5), r.top + std::trunc(r.size().height * 0.5));
    // The rotation is applied to a copy. The object keeps its old deformation until deformLayer
    // receives both the old and the new one.
    Deformation turned = object->deformation();
    turned.rotate(angle, centre);
    if (!picture->deformLayer(picture->indexOf(object), LoadRStr(kRotateFreeName), object->deformation(), turned))
        return;
    count("ObjRotateFree");
    selectMoveTool();
}

// --- the object commands that need only a window ---

void TMainForm::MergeAllObjItemClick(TObject*)
{
    // The result is one merged picture with no single object to move, so the tool is not switched.
    if (pictureCommand(*this, [](GH::Picture& p) { return p.mergeAllLayers(); }))
        count("ObjMergeAll");
}

void TMainForm::PicToObjItemClick(TObject*)
{
    if (!pictureCommand(*this, [](GH::Picture& p) { return p.createObjectFromBackground(); }))
        return;
    count("ObjCreateFromPic");
    selectMoveTool();
}

void TMainForm::MaskToObjItemClick(TObject*)
{
    // The selection test sits inside the operation, so a picture without a selection counts as a
    // refusal: no counter and no change of tool.
    if (!pictureCommand(*this, [](GH::Picture& p) { return p.hasSelection() && p.createObjectFromSelection(); }))
        return;
    count("ObjCreateFromSelection");
    selectMoveTool();
}

void TMainForm::ObjUpItemClick(TObject*)
{
    // The four order commands differ only in the last argument, 0 to 3, which picks the kind of
    // move. Their result is dropped, since they neither count nor switch the tool.
    pictureCommand(*this, [](GH::Picture& p) { return p.changeLayerOrder(p.activeLayerIndex(), 0); });
}

void TMainForm::ObjDownItemClick(TObject*)
{
    pictureCommand(*this, [](GH::Picture& p) { return p.changeLayerOrder(p.activeLayerIndex(), 1); });
}

void TMainForm::ObjOneUpItemClick(TObject*)
{
    pictureCommand(*this, [](GH::Picture& p) { return p.changeLayerOrder(p.activeLayerIndex(), 2); });
}

void TMainForm::ObjOneDownItemClick(TObject*)
{
    pictureCommand(*this, [](GH::Picture& p) { return p.changeLayerOrder(p.activeLayerIndex(), 3); });
}

void TMainForm::ObjSkewItemClick(TObject*)
{
    GH::Picture* picture = getActivePictureFrame() ? getActivePicture() : nullptr;
    if (!picture || !picture->activeLayer())
        return;
    // Skewing changes nothing in the picture yet, it only prepares the tool. There is no result to
    // wait for, so the command is counted at once.
    count("ObjSkew");
    // The mode is set before the tool is selected. If the service returns no deformation tool, the
    // cast gives null and the move tool is still selected.
    if (theCore && theCore->toolModeSrv)
        if (auto* mover = dynamic_cast<DeformationToolMode*>(theCore->toolModeSrv->toolMode(ToolDeformation)))
            mover->setMode(2);
    selectMoveTool();
}

// --- the whole-picture commands ---

void TMainForm::PicFlipHorzItemClick(TObject*)
{
    // A flip keeps width and height, so unlike the quarter turns it needs no refresh of caption
    // and scroll bars.
    if (pictureCommand(*this, [](GH::Picture& p) { return p.flipHorizontally(); }))
        count("PicMirror");
}

void TMainForm::PicFlipVertItemClick(TObject*)
{
    if (pictureCommand(*this, [](GH::Picture& p) { return p.flipVertically(); }))
        count("PicMirror");
}

void TMainForm::Pic90LeftItemClick(TObject*)
{
    if (!pictureCommand(*this, [](GH::Picture& p) { return p.rotateLeft(); }))
        return;
    // A quarter turn swaps the sides, 400 by 300 becoming 300 by 400, so the scroll range has to
    // be set again. The frame exists here, because pictureCommand has just succeeded on it.
    refresh(getActivePictureFrame());
    count("PicRotateFix");
}

void TMainForm::Pic90RightItemClick(TObject*)
{
    if (!pictureCommand(*this, [](GH::Picture& p) { return p.rotateRight(); }))
        return;
    refresh(getActivePictureFrame());
    count("PicRotateFix");
}

void TMainForm::Pic180ItemClick(TObject*)
{
    // A half turn keeps the picture's width and height, so no refresh follows.
    if (pictureCommand(*this, [](GH::Picture& p) { return p.rotate180(); }))
        count("PicRotateFix");
}

void TMainForm::PicResizeItemClick(TObject*)
{
    // The frame is kept so that it can be compared with the active one once the dialog has closed.
    TPicFrame* frame = getActivePictureFrame();
    GH::Picture* picture = frame ? frame->getPicture() : nullptr;
    if (!picture)
        return;
    std::unique_ptr<TSizeDialog> dialog(new TSizeDialog(this));
    dialog->setSize(picture->width(), picture->height());
    // The dialog works with whole numbers, so a resolution of 299.9 is offered as 299.
    dialog->resolutionX = int(picture->resolutionX());
    dialog->resolutionY = int(picture->resolutionY());
    // Only the two pointers are compared, so a frame that has gone in the meantime is not touched.
    // Another active window ends the command without a change.
    if (dialog->showModal() != mrOk || getActivePictureFrame() != frame)
        return;
    // A percent entry may ask for more pixels than a picture can hold: the
    // picture, its resolutions and the count stay as they were.
    if (!picture->scaleWithUndo(GSize(dialog->newWidth(), dialog->newHeight()), uint8_t(dialog->interpolation()))) {
        showErrorBox(LoadRStr(50381));
        return;
    }
    // Set only once the scaling has succeeded. Entries below 10 are raised to 10, so 0 is stored
    // as 10 and never reaches the picture.
    picture->setResolution(std::max(dialog->resolutionX, 10), std::max(dialog->resolutionY, 10));
    refresh(frame);
    count("PicScale");
}

void TMainForm::PageSizeItemClick(TObject*)
{
    TPicFrame* frame = getActivePictureFrame();
    GH::Picture* picture = frame ? frame->getPicture() : nullptr;
    if (!picture)
        return;
    std::unique_ptr<TPageSizeDialog> dialog(new TPageSizeDialog(nullptr));
    dialog->setSize(picture->width(), picture->height());
    // As with resizing, the command goes on only if the window it began with is still the active
    // one.
    if (dialog->ShowModal() != mrOk || getActivePictureFrame() != frame)
        return;
    // The colour holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0x336699 gives
    // 0x33, 0x66 and 0x99. The casts drop the higher bits, and alpha is fixed at opaque.
    const uint32_t rgb = dialog->color();
    const GColor colour(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 0xFF);
    if (!picture->resizeCanvas(GSize(dialog->width(), dialog->height()), uint8_t(dialog->anchor()), colour))
        return;
    refresh(frame);
    count("PicPageSize");
}

void TMainForm::PicRotateItemClick(TObject*)
{
    TPicFrame* frame = getActivePictureFrame();
    GH::Picture* picture = frame ? frame->getPicture() : nullptr;
    if (!picture)
        return;
    std::unique_ptr<TRotateDialog> dialog(new TRotateDialog(nullptr));
    if (dialog->ShowModal() != mrOk || getActivePictureFrame() != frame)
        return;
    // A tick in a disabled box does not count: cropping needs the box to be both enabled and
    // checked.
    const bool crop = dialog->cropEnabled() && dialog->cropChecked();
    const double angle = dialog->angle() * M_PI / 180.0;
    // A zero angle would only add an undo step that changes nothing, so it ends here.
    if (angle == 0)
        return;
    if (!picture->rotate(crop, 0, angle))
        return;
    refresh(frame);
    count("PicRotateFree");
}

void TMainForm::CropToMaskItemClick(TObject*)
{
    if (!getActivePictureFrame())
        return;
    // cropToSelection returns no result, so the counter records that the command was chosen, even
    // if there was nothing to crop.
    cropToSelection();
    count("PicCropToSelection");
}

void TMainForm::cropToSelection()
{
    GH::Picture* picture = getActivePicture();
    if (!picture || !picture->hasSelection())
        return;
    const ClipRect bounds = picture->selection()->bounds();
    // A selection with empty bounds would leave no area for the new picture, so it is passed over.
    if (!bounds.isEmpty())
        cropToRect(bounds);
}

void TMainForm::cropToRect(const ClipRect& rect)
{
    TPicFrame* frame = getActivePictureFrame();
    GH::Picture* picture = frame ? frame->getPicture() : nullptr;
    if (!picture)
        return;
    // Created after the guard, so the wait cursor shows only when there is a picture to crop, and
    // it lasts until the function returns.
    GTmpWaitCursor wait;
    if (picture->crop(rect))
        refresh(frame);
}

// --- zooming ---

double TMainForm::zoomInStep(double z)
{
    if (z < 0.1)
        return 0.1;
    if (z < 0.25)
        return 0.25;
    if (z < 0.5)
        return 0.5;
    if (z < 1.0)
        return 1.0;
    return std::floor(z + 1);
}

// The way down uses <= so that a zoom on a step goes to the one below: 0.25 gives 0.1, 0.3 gives
// 0.25, and 4 gives 3. At 0.1 or less the value comes back unchanged, so stepping never reaches
// zero.
double TMainForm::zoomOutStep(double z)
{
    if (z <= 0.1)
        return z;
    if (z <= 0.25)
        return 0.1;
    if (z <= 0.5)
        return 0.25;
    if (z <= 1.0)
        return 0.5;
    if (z <= 2.0)
        return 1.0;
    return std::floor(z - 1);
}

void TMainForm::ZoomInItemClick(TObject*)
{
    TPicFrame* frame = getActivePictureFrame();
    if (!frame)
        return;
    frame->setZoomKeepCentre(zoomInStep(frame->getZoom()), adaptWindowSize());
    count("ViewZoom");
}

void TMainForm::ZoomOutItemClick(TObject*)
{
    TPicFrame* frame = getActivePictureFrame();
    if (!frame)
        return;
    frame->setZoomKeepCentre(zoomOutStep(frame->getZoom()), adaptWindowSize());
    count("ViewZoom");
}

// --- the clipboard ---

void TMainForm::EditCopy1Execute(TObject*)
{
    // Counted only when the clipboard reports that it has taken the layer.
    if (clipboard && clipboard->copyLayer(getActivePicture()))
        count("EditCopy");
}

void TMainForm::CutItemClick(TObject*)
{
    GH::Picture* picture = getActivePicture();
    if (picture && clipboard && clipboard->cutLayer(picture))
        count("EditCut");
}

// Makes and opens a white picture the size of the clipboard's content. Callers must have checked
// the clipboard, which is used here without a test. Null means that no window was opened and
// nothing is left to free.
TPicFrame* TMainForm::openPastePicture()
{
    const GSize size = clipboard->getPictureSize();
    if (size.width <= 0 || size.height <= 0)
        return nullptr;
    GH::Picture* picture = nullptr;
    try {
        // The constructor may throw for a size it cannot provide memory for; the paste then ends
        // quietly.
        picture = new GH::Picture(size);
    } catch (const std::exception&) {
        return nullptr;
    }
    const int windows = framePanel ? framePanel->frameCount() : 0;
    // The number is one more than the open windows, so with two windows open the new picture ends
    // in 3.
    picture->setFileName(GFileName(LoadRStr(kUntitled) + GString().format("%d", windows + 1)));
    picture->background()->fill(GColor(255, 255, 255, 255));
    TPicFrame* frame = openPictureFrame(picture);
    // Without a frame nobody has taken over the picture, so it is freed here.
    if (!frame)
        delete picture;
    return frame;
}

void TMainForm::EditPaste1Execute(TObject*)
{
    if (!clipboard || clipboard->isEmpty())
        return;
    TPicFrame* frame = getActivePictureFrame();
    // With no window open, the paste makes its own picture, sized to fit the clipboard's content.
    if (!frame)
        frame = openPastePicture();
    GH::Picture* picture = frame ? frame->getPicture() : nullptr;
    if (!picture)
        return;
    // The pasted layer belongs to this function until addLayer accepts it, hence the delete when
    // it is refused.
    GH::Layer* layer = clipboard->paste(picture);
    if (!layer)
        return;
    // The new object goes to the upper left corner of the selection's bounds.
    const ClipRect bounds = picture->selection()->bounds();
    if (!picture->addLayer(layer, true, GPoint(bounds.left, bounds.top), -1)) {
        delete layer;
        return;
    }
    selectMoveTool();
    count("EditPasteAsObject");
}

void TMainForm::PastePicItemClick(TObject*)
{
    if (!clipboard || clipboard->isEmpty())
        return;
    TPicFrame* frame = openPastePicture();
    if (!frame)
        return;
    GH::Picture* picture = frame->getPicture();
    // Here the layer is only a source of pixels for the background and never joins the picture, so
    // the smart pointer frees it. If there is no layer, the background stays white.
    std::unique_ptr<GH::Layer> layer(clipboard->paste(picture));
    if (layer)
        picture->background()->copyImageFrom(*layer);
    // The window was opened before the pixels were copied in, so it has to be drawn again.
    frame->invalidateAll();
    count("EditPasteAsPic");
}

void TMainForm::PastePicObjItemClick(TObject*)
{
    if (!clipboard || clipboard->isEmpty())
        return;
    TPicFrame* frame = openPastePicture();
    if (!frame)
        return;
    GH::Picture* picture = frame->getPicture();
    GH::Layer* layer = clipboard->paste(picture);
    if (!layer)
        return;
    const GPoint scroll = frame->scrollPosition();
    const double zoom = frame->getZoom();
    // Dividing the scroll offset by the zoom gives picture pixels, so the object lands in the
    // visible upper left corner: an offset of 300 at zoom 2 becomes 150.
    const GPoint at(int(scroll.x / zoom), int(scroll.y / zoom));
    if (!picture->addLayer(layer, true, at, -1))
        delete layer;
    count("EditPasteAsObjectInNewPicture");
}

// --- printing ---

void TMainForm::PrintItemClick(TObject*)
{
    TPicFrame* frame = getActivePictureFrame();
    GH::Picture* picture = frame ? frame->getPicture() : nullptr;
    if (!picture)
        return;
    // Checked before the layout dialog is built, so a system without printers gets a message
    // instead.
    if (Printer()->GetPrinters()->GetCount() == 0) {
        showMessageBox(LoadRStr(kNoPrinter), msgButtonsOk, msgIconWarning);
        return;
    }
    std::unique_ptr<TLayoutPrint> print(new TLayoutPrint(this, true, picture));
    print->ShowModal();
}

// The result tells the caller whether there was a window to maximise.
bool TMainForm::maximizeActivePictureWindow()
{
    TPicFrame* frame = getActivePictureFrame();
    if (!frame)
        return false;
    frame->maximize();
    return true;
}
