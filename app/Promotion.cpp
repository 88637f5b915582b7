#include "Promotion.h"

GcMainToolBarPanel::GcMainToolBarPanel(GcContainer* owner) : GcToolBarPanel(owner) {}

GcMainToolBarPanel::~GcMainToolBarPanel() = default;

void GcMainToolBarPanel::setNewsFeed(GcComponent* feed)
{
    m_newsFeed = feed;
    doLayout();
}

GcPromotionDlg::GcPromotionDlg(GcContainer* owner) : GcPanel(owner, nullptr) {}

GcPromotionDlg::~GcPromotionDlg() = default;
