#pragma once
// The main window's tool-bar panel, which keeps the news-feed component, and
// the promotion panel shown while no picture is open. The promotion panel is
// empty so far; its buttons and pictures come with the promotion itself.

#include "GcPanel.h"
#include "GcToolBar.h"

class GcMainToolBarPanel : public GcToolBarPanel {
public:
    explicit GcMainToolBarPanel(GcContainer* owner);
    ~GcMainToolBarPanel() override;

    // The news-feed component (not owned; the main window adds it as a
    // child), or none; the panel is laid out again.
    void setNewsFeed(GcComponent* feed);
    GcComponent* getNewsFeed() const { return m_newsFeed; }

    // The flow layout's size; a height that is only the feed's is answered
    // as 0, so that a bar holding nothing but the feed takes no room.
    GSize getPreferredSize() override;
    // Flows the buttons from the left, then keeps the feed towards the right
    // end, never over the buttons.
    void doLayout() override;

private:
    GcComponent* m_newsFeed = nullptr;
};

class GcPromotionDlg : public GcPanel {
public:
    explicit GcPromotionDlg(GcContainer* owner);
    ~GcPromotionDlg() override;

    void close() { hide(); }
};
