/*
 * Gives a set of small modal dialogs their German texts, buttons and fields. Each constructor
 * builds a layout with the helpers here and passes it to StandInDialog. Dialogs with settings find
 * their fields again by the names in that layout, so both spellings must match. A dialog that acts
 * on closing checks the modal result first, so that only OK has an effect. The batch dialog also
 * runs a modal status dialog of its own and loads and saves scripts.
 */
#include "StandInCommandDialogs.h"

#include <memory>

#include "BatchStatusDlg.h"
#include "Capture.h"
#include "Config.h"
#include "Core.h"
#include "Effect.h"
#include "GcMessageBox.h"
#include "LoaderSrv.h"
#include "Picture.h"
#include "PictureKinds.h"
#include "PictureMerge.h"
#include "UserLogSrv.h"

namespace {

StandInButton okButton() { return {"OK", "OK", mrOk}; }
StandInButton cancelButton() { return {"Cancel", "Abbrechen", mrCancel}; }

StandInLayout plainLayout(const GString& caption, const GString& text)
{
    StandInLayout layout;
    layout.caption = caption;
    layout.text = text;
    layout.buttons = {okButton(), cancelButton()};
    return layout;
}

StandInField editField(const char* name, const GString& label, const GString& text = GString())
{
    StandInField field;
    field.kind = StandInField::Edit;
    field.name = name;
    field.label = label;
    field.text = text;
    return field;
}

StandInField checkField(const char* name, const GString& label, bool checked = false)
{
    StandInField field;
    field.kind = StandInField::CheckBox;
    field.name = name;
    field.label = label;
    field.checked = checked;
    return field;
}

// Takes the layout by value and returns the changed copy, so that a constructor can build the
// whole table in one expression for its base class.
StandInLayout withFields(StandInLayout layout, std::vector<StandInField> fields)
{
    layout.fields = std::move(fields);
    return layout;
}

}  // namespace

StandInWarpForm::StandInWarpForm(TComponent* owner, GH::Picture*, GH::Layer*)
    : StandInDialog(owner, plainLayout("Verflüssigen", "Die Ebene verflüssigen."))
{
}

TPluginPrefs::TPluginPrefs(TComponent* owner)
    : StandInDialog(owner, withFields(plainLayout("Plugin Filter", "Ordner der Filter-Plugins:"),
                                      {editField("dirs", "Ordner"), checkField("only8bf", "Nur 8BF-Dateien"),
                                       checkField("subfolders", "Unterordner durchsuchen")}))
{
    // Filling the fields at each show, not here, makes a dialog that is shown again start from the
    // stored settings instead of cancelled edits.
    OnShow = TNotifyEvent(this, &TPluginPrefs::FormShow);
    OnClose = TCloseEvent(this, &TPluginPrefs::FormClose);
}

void TPluginPrefs::FormShow(TObject*)
{
    edit("dirs")->SetText(theConfig.pluginDirs.c_str());
    checkBox("only8bf")->SetChecked(theConfig.pluginType == 1);
    checkBox("subfolders")->SetChecked(theConfig.pluginSubfolders);
}

void TPluginPrefs::FormClose(TObject*, TCloseAction&)
{
    if (GetModalResult() != mrOk)
        return;
    theConfig.pluginDirs = GFileName(edit("dirs")->GetText().c_str());
    // Only 1 and 0 are stored: any other type shows as an unchecked box and becomes 0 on OK.
    theConfig.pluginType = checkBox("only8bf")->GetChecked() ? 1 : 0;
    theConfig.pluginSubfolders = checkBox("subfolders")->GetChecked();
}

TShadowDialog::TShadowDialog(TComponent* owner, TPicFrame*)
    : StandInDialog(owner, plainLayout("Schatten", "Dem Objekt einen Schatten geben."))
{
}

TBatchDialog::TBatchDialog(TComponent* owner)
    : StandInDialog(owner, plainLayout("Stapelverarbeitung", "Mehrere Bilder umwandeln."))
{
    warn = true;
}

// Returns when the modal status dialog has closed; without a loader it does nothing. The
// unique_ptr deletes that dialog on return, ahead of its owner.
void TBatchDialog::startRun()
{
    if (!theCore || !theCore->loaderSrv)
        return;
    std::unique_ptr<TBatchStatusDialog> status(
        new TBatchStatusDialog(this, outputFormat, *theCore->loaderSrv, effectSrv()));
    status->batchDialog = this;
    status->readExif = theConfig.readExif;
    // Captures nothing and looks the core up when called, so the count is simply left out if the
    // core or its log is gone by then.
    status->onCountRun = [] {
        if (theCore && theCore->userLogSrv)
            theCore->userLogSrv->increment("BatchRuns");
    };
    status->showModal();
}

// A result other than Loaded becomes an error text; without a core the program title passed for it
// is empty.
void TBatchDialog::loadScript(const GFileName& path)
{
    const BatchActionList::LoadResult result = list.loadScript(path, effectSrv());
    if (result != BatchActionList::LoadResult::Loaded)
        showErrorBox(batchLoadErrorText(result, theCore ? theCore->getProgramTitle(false, false) : GString()));
}

void TBatchDialog::saveScript(const GString& name)
{
    if (!list.saveScript(name, effectSrv()))
        showErrorBox(batchSaveErrorText());
}

TJPEGWizard::TJPEGWizard(TComponent* owner, GH::Picture*)
    : StandInDialog(owner, plainLayout("Für das Internet speichern", "Das Bild als JPEG speichern."))
{
}

namespace {

StandInLayout yesNoLayout()
{
    StandInLayout layout;
    layout.caption = "Objekte";
    layout.text = "Das Bild hat Objekte. Sollen sie für das Speichern mit dem Hintergrund verschmolzen werden?";
    layout.buttons = {{"Yes", "Ja", mrYes}, {"No", "Nein", mrNo}};
    return layout;
}

}  // namespace

TSaveObjectsDialog::TSaveObjectsDialog(TComponent* owner) : StandInDialog(owner, yesNoLayout()) {}

TMergeImagesDialogStandIn::TMergeImagesDialogStandIn(TComponent* owner)
    : StandInDialog(owner, withFields(plainLayout("Panorama", "Die Bilder, von links nach rechts:"),
                                      {editField("files", "Dateien"), checkField("crop", "Zuschneiden")}))
{
    OnClose = TCloseEvent(this, &TMergeImagesDialogStandIn::FormClose);
}

// The elements and their pictures are held by plain pointers and both end here, so whoever uses
// elements() must be done with them before the dialog goes.
TMergeImagesDialogStandIn::~TMergeImagesDialogStandIn()
{
    for (MergeElem* elem : m_elements) {
        delete elem->picture;
        delete elem;
    }
}

bool TMergeImagesDialogStandIn::cropBox() const { return checkBox("crop")->GetChecked(); }

// Loads the listed files in order. The text "a.jpg;;b.png" gives "a.jpg", an empty part that is
// skipped, and "b.png". A file that fails to load is left out without a message, so there can be
// fewer elements than names.
void TMergeImagesDialogStandIn::FormClose(TObject*, TCloseAction&)
{
    if (GetModalResult() != mrOk || !theCore || !theCore->loaderSrv)
        return;
    const std::string files = edit("files")->GetText().c_str();
    std::size_t begin = 0;
    while (begin <= files.size()) {
        std::size_t end = files.find(';', begin);
        // The last name has no ';' after it: end becomes the text's size, begin one more than
        // that, and the loop stops.
        if (end == std::string::npos)
            end = files.size();
        const std::string path = files.substr(begin, end - begin);
        begin = end + 1;
        if (path.empty())
            continue;
        GH::Picture* picture = nullptr;
        if (theCore->loaderSrv->loadPicture(path.c_str(), &picture, 0, false, false, nullptr) != 0 ||
            !picture) {
            // Covers an error reported with a picture already set; for a null pointer the delete
            // does nothing.
            delete picture;
            continue;
        }
        auto* elem = new MergeElem;
        elem->picture = picture;
        elem->fromPicture = 1;
        elem->width = picture->width();
        elem->height = picture->height();
        m_elements.push_back(elem);
    }
}

TCaptureDialog::TCaptureDialog(TComponent* owner, const CaptureParams& params)
    : StandInDialog(owner, withFields(plainLayout("Bildschirmfoto", "Wie soll aufgenommen werden?"),
                                      {checkField("hotkey", "Mit Tastenkürzel", params.hotkeyMode),
                                       checkField("repeat", "Wiederholen", params.repeat)}))
{
}

// Writes the two boxes and leaves the other members of params as they were. It does not look at
// the modal result, so the caller must, or the ticks of a cancelled dialog count.
void TCaptureDialog::getParams(CaptureParams& params) const
{
    params.hotkeyMode = checkBox("hotkey")->GetChecked();
    params.repeat = checkBox("repeat")->GetChecked();
}

namespace {

StandInLayout captureStatusLayout()
{
    StandInLayout layout;
    layout.caption = "Bildschirmfoto";
    layout.text = "Der Screenshot-Modus ist an.";
    layout.buttons = {{"Stop", "Screenshot-Modus beenden", mrOk}};
    return layout;
}

}  // namespace

TCaptureStatusDialog::TCaptureStatusDialog(TComponent* owner) : StandInDialog(owner, captureStatusLayout()) {}
