#pragma once
// The modal dialog of a batch run: its log, the progress over all files,
// the current step, OK and Abbrechen. A 100 ms timer converts one file per
// tick, so the dialog answers between two files.

#include <functional>
#include <memory>

#include "BatchRun.h"
#include "SkinFormKinds.h"

class GcButton;
class TLabel;
class TMemo;
class TProgressBar;
class TTimer;

class TBatchStatusDialog : public DialogSkinForm, protected BatchRunView {
    VCL_CLASS(TBatchStatusDialog, DialogSkinForm)

public:
    TBatchStatusDialog(TComponent* owner, GImageFormat format, LoaderSrv& loader, ::EffectSrv* effects);
    ~TBatchStatusDialog() override;

    // The batch dialog that opened the run; set before showing.
    const BatchJob* batchDialog = nullptr;
    // Called once per run that finished ("BatchRuns" in the usage log).
    std::function<void()> onCountRun;
    // Whether the loader reads EXIF data.
    bool readExif = true;

    void FormShow(TObject* sender);
    void TimerTimer(TObject* sender);
    void startRun();
    // Converts one file, stops the run at the end; true while it runs.
    bool tick();
    // Abbrechen during a run: the run ends with its summary, the dialog
    // stays open until OK.
    void cancelRun();

    const BatchRun* run() const { return m_run.get(); }
    bool running() const;

    TMemo* Log;
    TProgressBar* Progress;
    TLabel* StepText;
    TTimer* Timer;
    GcButton* OKBtn = nullptr;
    GcButton* CancelBtn = nullptr;

protected:
    void addLogLine(const GString& text) override;
    void setStepText(const GString& text) override;
    bool askOverwrite(const GString& text) override;
    void countRun() override;

private:
    void finishRun();
    void okClicked(GcButton* button);
    void cancelClicked(GcButton* button);

    GImageFormat m_format;
    LoaderSrv& m_loader;
    ::EffectSrv* m_effects;
    std::unique_ptr<BatchRun> m_run;
};
