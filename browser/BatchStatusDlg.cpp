/*
 * Shows a batch run in a modal dialog and drives it from a timer, one file per tick, so that
 * messages are handled between files. Showing the form creates the BatchRun, and tick() calls its
 * step() until that answers false. The run reports back through the view methods implemented here,
 * which fill the log, the step label and the overwrite question. Normal end, failed start and
 * cancel all meet in finishRun(), which switches from the cancel button to OK.
 */
#include "BatchStatusDlg.h"

#include "GFunctor.h"
#include "GcButton.h"
#include "GcMessageBox.h"
#include "PlatEditControl.h"
#include "VclComCtrls.h"
#include "VclForm.h"
#include "VclStdCtrls.h"
#include "VclTimer.h"

namespace {

constexpr int kClientWidth = 377;
constexpr int kClientHeight = 288;

// The form resource "TBATCHSTATUSDIALOG": a fixed dialog without title-bar
// buttons; the controls come from the constructor.
void buildBatchStatusDialog(TCustomForm* form)
{
    form->SetBorderStyle(bsDialog);
    form->SetBorderIcons(TBorderIcons());
    form->SetClientWidth(kClientWidth);
    form->SetClientHeight(kClientHeight);
    form->SetColor(clBtnFace);
    form->GetFont()->SetName("MS Sans Serif");
    form->SetScaled(false);
}

// The name must match the one the constructor passes to DialogSkinForm, or the builder is not
// found for it.
const TFormBuilderRegistration batchStatusDialogRegistration("TBATCHSTATUSDIALOG", buildBatchStatusDialog, nullptr);

template <class T>
T* control(TCustomForm* form, const char* name, int left, int top, int width, int height)
{
    auto* c = new T(form);
    // Constructed with the form as owner, so the form frees the control and the destructor does
    // not have to.
    c->SetName(name);
    c->SetParent(form);
    c->SetBounds(left, top, width, height);
    return c;
}

// The form does not own these buttons, unlike the controls above, so the destructor deletes them.
GcButton* button(TBatchStatusDialog* dialog, const char* name, const char* text, int left,
                 void (TBatchStatusDialog::*handler)(GcButton*))
{
    auto* b = new GcButton(nullptr);
    b->setName(name);
    b->setText(text);
    b->setBounds(left, 256, 73, 25);
    b->setOnClick(new GFunctor1_void<TBatchStatusDialog, GcButton*>(dialog, handler));
    b->setNativeParent(dialog);
    return b;
}

}  // namespace

TBatchStatusDialog::TBatchStatusDialog(TComponent* owner, GImageFormat format, LoaderSrv& loader,
                                       ::EffectSrv* effects)
    : DialogSkinForm(owner, "TBATCHSTATUSDIALOG"), m_format(format), m_loader(loader), m_effects(effects)
{
    hasCloseButton = false;
    refreshFrame();
    // The size set is the outer one, so the frame's share is added to the client area. It is
    // measured after refreshFrame(), once the close button is off.
    setSize(GSize(kClientWidth + getNonClientWidth(false), kClientHeight + getNonClientHeight(false)));
    centreOnMainWindow();
    setCaption("Durchführen Stapelverarbeitung");

    Log = control<TMemo>(this, "Log", 8, 8, 361, 177);
    Log->SetReadOnly(true);
    Log->SetScrollBars(ssVertical);
    auto* label = control<TLabel>(this, "Label1", 8, 192, 92, 13);
    label->SetCaption("Status aller Dateien:");
    Progress = control<TProgressBar>(this, "Progress", 8, 208, 361, 17);
    Progress->SetMin(0);
    Progress->SetMax(100);
    StepText = control<TLabel>(this, "StepText", 8, 232, 361, 17);
    StepText->SetAutoSize(false);
    StepText->SetCaption("");
    Timer = new TTimer(this);
    Timer->SetName("Timer");
    Timer->SetEnabled(false);
    Timer->SetInterval(100);
    Timer->SetOnTimer(TNotifyEvent(this, &TBatchStatusDialog::TimerTimer));
    OKBtn = button(this, "OKBtn", "OK", 8, &TBatchStatusDialog::okClicked);
    CancelBtn = button(this, "CancelBtn", "Abbrechen", 90, &TBatchStatusDialog::cancelClicked);
    OnShow = TNotifyEvent(this, &TBatchStatusDialog::FormShow);
}

TBatchStatusDialog::~TBatchStatusDialog()
{
    // Stopped first so that no tick reaches a dialog that is being taken apart.
    Timer->SetEnabled(false);
    delete OKBtn;
    delete CancelBtn;
}

void TBatchStatusDialog::FormShow(TObject*)
{
    OKBtn->setEnabled(false);
    startRun();
}

void TBatchStatusDialog::startRun()
{
    // One dialog carries out one run; showing the form again does not start a second.
    if (!batchDialog || m_run)
        return;
    BatchRunView& view = *this;
    m_run = std::make_unique<BatchRun>(*batchDialog, view, m_loader, m_format, m_effects);
    m_run->readExif = readExif;
    // start() has already logged the reason and the summary here, so just the buttons remain to be
    // set.
    if (!m_run->start()) {
        finishRun();
        return;
    }
    Progress->SetMax(m_run->total());
    Progress->SetPosition(0);
    Timer->SetEnabled(true);
}

bool TBatchStatusDialog::running() const
{
    return m_run && !m_run->finished();
}

bool TBatchStatusDialog::tick()
{
    // The timer stays off while a file is converted. The overwrite question handles messages while
    // it is open, and a tick arriving then would enter step() again for the same file.
    Timer->SetEnabled(false);
    if (!running())
        return false;
    if (!m_run->step()) {
        finishRun();
        return false;
    }
    // next() counts the files dealt with, including failed ones, so the bar reaches its maximum
    // even if some were not written.
    Progress->SetPosition(m_run->next());
    Timer->SetEnabled(true);
    return true;
}

void TBatchStatusDialog::TimerTimer(TObject*)
{
    tick();
}

void TBatchStatusDialog::cancelRun()
{
    Timer->SetEnabled(false);
    // finish() writes the summary and restores the folder; it is skipped for a run that has
    // already ended.
    if (running())
        m_run->finish();
    finishRun();
}

void TBatchStatusDialog::finishRun()
{
    Timer->SetEnabled(false);
    OKBtn->setEnabled(true);
    CancelBtn->setEnabled(false);
}

void TBatchStatusDialog::addLogLine(const GString& text)
{
    Log->GetLines()->Add(text.c_str());
    // The newest line stays in view.
    if (Log->HandleAllocated()) {
        // EM_SCROLLCARET scrolls to wherever the caret is, so the caret goes to the end of the
        // text first. The handle test avoids creating the memo's window just for scrolling.
        Log->SetSelStart(int(Log->GetText().Length()));
        SendMessageA(Log->GetHandle(), EM_SCROLLCARET, 0, 0);
    }
}

void TBatchStatusDialog::setStepText(const GString& text)
{
    StepText->SetCaption(text.c_str());
    // Repaints at once, because the paint message would otherwise wait until the current file is
    // done.
    StepText->Update();
}

bool TBatchStatusDialog::askOverwrite(const GString& text)
{
    // Any answer other than Yes, such as a closed box, keeps the existing file.
    return showMessageBox(text, msgButtonsYesNo, msgIconWarning) == msgResultYes;
}

void TBatchStatusDialog::countRun()
{
    if (onCountRun)
        onCountRun();
}

void TBatchStatusDialog::okClicked(GcButton*)
{
    SetModalResult(mrOk);
}

void TBatchStatusDialog::cancelClicked(GcButton*)
{
    if (running()) {
        // The first press just stops the run and leaves the dialog open, so the log can still be
        // read; OK, enabled by finishRun(), then closes it.
        cancelRun();
        return;
    }
    SetModalResult(mrCancel);
}
