#include "ProgressDlg.h"

#include <algorithm>

#include "VclApplication.h"
#include "VclComCtrls.h"
#include "VclForm.h"

namespace {

constexpr int kClientWidth = 322;
constexpr int kClientHeight = 64;

// The form resource "TPROGRESSDIALOG": a dialog border without border
// icons, the client area, the dialog font and the bar.
void buildProgressDialog(TCustomForm* form)
{
    form->SetBorderStyle(bsDialog);
    form->SetBorderIcons(TBorderIcons());
    form->SetClientWidth(kClientWidth);
    form->SetClientHeight(kClientHeight);
    form->SetColor(clBtnFace);
    form->GetFont()->SetName("MS Sans Serif");
    form->SetScaled(false);
    auto* bar = new TProgressBar(form);
    bar->SetName("ProgressBar");
    bar->SetParent(form);
    bar->SetBounds(16, 19, 281, 22);
    bar->SetMin(0);
    bar->SetMax(100);
    bar->SetSmooth(true);
    bar->SetStep(1);
}

const TFormBuilderRegistration progressDialogRegistration("TPROGRESSDIALOG", buildProgressDialog, nullptr);

}  // namespace

TProgressDialog::TProgressDialog(TComponent* owner)
    : DialogSkinForm(owner, "TPROGRESSDIALOG"), ProgressBar(Published<TProgressBar>(this, "ProgressBar"))
{
    hasCloseButton = false;
    refreshFrame();
    // The client area is the skinned frame's: the frame came after the
    // resource set the size.
    setSize(GSize(kClientWidth + getNonClientWidth(false), kClientHeight + getNonClientHeight(false)));
    centreOnMainWindow();
    if (auto* form = dynamic_cast<TCustomForm*>(owner)) {
        const TRect work = Screen->GetWorkAreaRect();
        int x = form->GetLeft() + (form->GetWidth() - getWidth()) / 2;
        int y = form->GetTop() + (form->GetHeight() - getHeight()) / 2;
        x = std::max(std::min(x, int(work.Right) - getWidth()), int(work.Left));
        y = std::max(std::min(y, int(work.Bottom) - getHeight()), int(work.Top));
        setPosition(GPoint(x, y));
    }
}

bool TProgressDialog::canClose()
{
    return false;
}

void TProgressDialog::WndProc(TMessage& m)
{
    // Alt+F4 and the system menu's close: only the operation ends it.
    if (m.Msg == WM_SYSCOMMAND && (m.WParam & 0xFFF0) == SC_CLOSE) {
        m.Result = 0;
        return;
    }
    DialogSkinForm::WndProc(m);
}
