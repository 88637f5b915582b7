// The main window's side of the promotion panel: making it in the picture
// area, showing and hiding it around the picture windows, and the Help menu's
// manual item.

#include <memory>

#include "BorderLayout.h"
#include "Core.h"
#include "GIniFile.h"
#include "MainForm.h"
#include "Promotion.h"

void TMainForm::createPromotionDlg()
{
    if (promotionDlg || !rootPanel)
        return;
    promotionDlg = new GcPromotionDlg(nullptr);
    promotionDlg->setLayoutRegion(brCenter);
    // Added after the frame panel, so the border layout gives it the centre
    // while it is shown and hands the centre back when it hides.
    rootPanel->add(promotionDlg);
    promotionDlg->show();
    rootPanel->doLayout();
}

bool TMainForm::isPromotionHidden() const
{
    if (!theCore)
        return false;
    std::unique_ptr<GIniFile> ini(theCore->openProgramIni());
    return ini && ini->readBool("Statistics", "HidePromoDlg", false);
}

void TMainForm::showPromotionDlg()
{
    if (!promotionDlg || isPromotionHidden())
        return;
    promotionDlg->show();
    if (rootPanel)
        rootPanel->doLayout();
}

void TMainForm::closePromotionDlg()
{
    if (promotionDlg && promotionDlg->isVisible())
        promotionDlg->close();
}

void TMainForm::ManualDownloadMIClick(TObject*)
{
    if (promotionDlg)
        promotionDlg->openManual();
}
