#include "Promotion.h"

#include <algorithm>

GcMainToolBarPanel::GcMainToolBarPanel(GcContainer* owner) : GcToolBarPanel(owner) {}

GcMainToolBarPanel::~GcMainToolBarPanel() = default;

void GcMainToolBarPanel::setNewsFeed(GcComponent* feed)
{
    m_newsFeed = feed;
    doLayout();
}

GSize GcMainToolBarPanel::getPreferredSize()
{
    GSize size = GcToolBarPanel::getPreferredSize();
    if (m_newsFeed && size.height == m_newsFeed->getHeight())
        size.height = 0;
    return size;
}

void GcMainToolBarPanel::doLayout()
{
    GcToolBarPanel::doLayout();
    if (!m_newsFeed)
        return;
    int others = 0;
    for (GcComponent* child : getChildren())
        if (child != m_newsFeed)
            others += child->getWidth();
    m_newsFeed->setBounds(std::max(others, getWidth() - 91), 8, m_newsFeed->getWidth(), m_newsFeed->getHeight());
}

GcPromotionDlg::GcPromotionDlg(GcContainer* owner) : GcPanel(owner, nullptr) {}

GcPromotionDlg::~GcPromotionDlg() = default;
