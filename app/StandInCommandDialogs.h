#pragma once
// The dialogs the effects menu and the view and window commands show, in a
// plain form each until their own windows come: OK and Abbrechen, and the
// few fields the commands read back. They are made from StandInDialog's
// table, so a person answers them under X11 and tests script the modal loop.

#include "BatchRun.h"
#include "BatchScript.h"
#include "GFileName.h"
#include "GString.h"
#include "PictureInterfaces.h"
#include "SessionFamily.h"
#include "StandInDialog.h"

class TPicFrame;
namespace GH {
class Layer;
class Picture;
}  // namespace GH

// The warp dialog of a layer: the warp it renders changes nothing yet.
class StandInWarpForm : public StandInDialog, public ::TWarpForm {
    VCL_CLASS(StandInWarpForm, StandInDialog)

public:
    StandInWarpForm(TComponent* owner, GH::Picture* picture, GH::Layer* layer);
    void apply() override {}
};

// The plug-in folders: the folders (one text, ';' between two), whether
// only 8BF files count and whether subfolders are searched; OK stores them
// in the settings block.
class TPluginPrefs : public StandInDialog {
    VCL_CLASS(TPluginPrefs, StandInDialog)

public:
    explicit TPluginPrefs(TComponent* owner);

private:
    void FormShow(TObject*);
    void FormClose(TObject*, TCloseAction&);
};

class TShadowDialog : public StandInDialog {
    VCL_CLASS(TShadowDialog, StandInDialog)

public:
    TShadowDialog(TComponent* owner, TPicFrame* frame);
};

class TBatchDialog : public StandInDialog, public BatchJobData {
    VCL_CLASS(TBatchDialog, StandInDialog)

public:
    explicit TBatchDialog(TComponent* owner);

    // Start: the status dialog runs the job modally; each finished run
    // counts "BatchRuns".
    void startRun();

    // The script operations over the action list, with their error boxes.
    void loadScript(const GFileName& path);
    void saveScript(const GString& name);
    static int refreshParamRecord(uint8_t* stored, const uint8_t* current)
    {
        return BatchActionList::refreshParamRecord(stored, current);
    }

    GImageFormat outputFormat = kFormatJPG;
};

class TJPEGWizard : public StandInDialog {
    VCL_CLASS(TJPEGWizard, StandInDialog)

public:
    TJPEGWizard(TComponent* owner, GH::Picture* picture);
};

// The question whether the objects of a picture may be merged for the
// export: Ja (mrYes) or Nein (mrNo).
class TSaveObjectsDialog : public StandInDialog {
    VCL_CLASS(TSaveObjectsDialog, StandInDialog)

public:
    explicit TSaveObjectsDialog(TComponent* owner);
};

// The panorama dialog: the files (';' between two) and the crop box. Its
// elements are the pictures loaded from the files on OK, owned by it.
class TMergeImagesDialogStandIn : public StandInDialog, public GH::TMergeImagesDialog {
    VCL_CLASS(TMergeImagesDialogStandIn, StandInDialog)

public:
    explicit TMergeImagesDialogStandIn(TComponent* owner);
    ~TMergeImagesDialogStandIn() override;
    void confirm() override { SetModalResult(mrOk); }
    void cancel() override { SetModalResult(mrCancel); }
    MergeElemList& elements() override { return m_elements; }
    bool cropBox() const override;

private:
    void FormClose(TObject*, TCloseAction&);
    MergeElemList m_elements;
};

struct CaptureParams;

// The capture settings: the hot-key box and the repeat box.
class TCaptureDialog : public StandInDialog {
    VCL_CLASS(TCaptureDialog, StandInDialog)

public:
    TCaptureDialog(TComponent* owner, const CaptureParams& params);
    void getParams(CaptureParams& params) const;
};

// Shown while screenshot mode repeats; its one button ends it.
class TCaptureStatusDialog : public StandInDialog {
    VCL_CLASS(TCaptureStatusDialog, StandInDialog)

public:
    explicit TCaptureStatusDialog(TComponent* owner);
};
