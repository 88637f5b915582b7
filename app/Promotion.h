#pragma once
// The main window's tool-bar panel, which keeps the news-feed component, and
// the promotion panel shown while no picture is open.

#include "GcPanel.h"
#include "GcToolBar.h"

class GBitmap;
class GcButton;
class GcImage;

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
    // Builds the children in their order: the three service buttons, the
    // service picture, "Dulk", "Manual", "Close" and the toggle "Check".
    explicit GcPromotionDlg(GcContainer* owner);
    ~GcPromotionDlg() override;

    // Hides the panel, as the main window does when a picture opens.
    void close() { hide(); }
    // Opens Install.cfg's "ManualLink", as the Help menu's item does.
    void openManual();

    // Every child at the centred background's corner plus its place.
    void doLayout() override;
    void paint(GCanvas& canvas) override;

    // The top-left corner of the centred background, halves cut toward zero.
    GPoint backgroundCorner() const;
    GcButton* serviceButton(int index) const { return m_services[index]; }
    GcImage* serviceImage() const { return m_serviceImage; }
    GcButton* upgradeButton() const { return m_upgrade; }
    GcButton* manualButton() const { return m_manual; }
    GcButton* closeButton() const { return m_close; }
    GcButton* checkButton() const { return m_check; }

    // Opens the address under the key of Install.cfg [EmbeddedPromotionDlg]
    // with the shell; nothing for an empty value or one that is no web
    // address.
    static void openAddress(const GString& key);

private:
    GcButton* makeButton(const char* face);
    void serviceClicked(GcButton* button);
    void serviceEntered(GcButton* button);
    void upgradeClicked(GcButton* button);
    void manualClicked(GcButton* button);
    void closeClicked(GcButton* button);
    GBitmap* background() const;

    GcButton* m_services[3] = {nullptr, nullptr, nullptr};
    GcImage* m_serviceImage = nullptr;
    GcButton* m_upgrade = nullptr;
    GcButton* m_manual = nullptr;
    GcButton* m_close = nullptr;
    GcButton* m_check = nullptr;
};
