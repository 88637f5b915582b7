#pragma once
// Containers that arrange components in a strip: the skinned tool bar,
// the flow panels of tool-bar buttons and tool windows, and the snap panel
// whose header shows and hides one content component.

#include "GcContainer.h"
#include "GcPanel.h"

class GSkin;
class GcSnapPanel;

// A tool bar drawn from its skin: end caps, a background strip repeated
// along the bar and a divider in front of every child but the first. It
// lies vertically when its parent stands west or east in a border layout,
// else horizontally, decided anew at every query. A skin lacking one of the
// pieces draws nothing for it and counts it as 0 x 0.
class GcToolBar : public GcContainer {
public:
    // The child tag bit that leaves out the divider in a horizontal bar.
    static constexpr int32_t kNoDivider = 2;

    // The skin is not owned.
    GcToolBar(GcContainer* owner, GSkin* skin);
    ~GcToolBar() override;

    bool isVertical() const;
    GSkin* getSkin() const { return m_skin; }
    GSize getPreferredSize() override;
    void paint(GCanvas& canvas) override;
    void doLayout() override;

private:
    GSize pieceSize(const char* name) const;

    GSkin* m_skin;
};

// Tool-bar buttons in a row from the left, without gaps.
class GcToolBarPanel : public GcPanel {
public:
    explicit GcToolBarPanel(GcContainer* owner);
    ~GcToolBarPanel() override;
};

// Tool windows in a column from the top, without gaps.
class GcToolWinPanel : public GcPanel {
public:
    explicit GcToolWinPanel(GcContainer* owner);
    ~GcToolWinPanel() override;
};

// The clickable 283 x 27 strip on top of a snap panel, showing the panel's
// text and its state in the tutorial skin's pieces.
class GcSnapPanelHeader : public GcComponent {
public:
    GcSnapPanelHeader(GcContainer* owner, GcSnapPanel* panel);
    ~GcSnapPanelHeader() override;

    // The name of the tutorial skin's piece the header shows now.
    const char* pieceName() const;

    void paintBackground(TCanvas* canvas) override;
    void mouseDown(TShiftState shift, const GPoint& p) override;
    void mouseUp(TShiftState shift, const GPoint& p) override;
    void mouseEntered() override;
    void mouseLeft() override;

private:
    GcSnapPanel* m_panel;
};

// A header over one content component (not owned; null allowed), closed at
// first; each completed click on the header opens or closes it.
class GcSnapPanel : public GcContainer {
public:
    GcSnapPanel(GcContainer* owner, GcComponent* content);
    ~GcSnapPanel() override;

    void open();
    void close();
    bool isClosed() const { return m_closed; }
    GcSnapPanelHeader* getHeader() const { return m_header; }
    // Null once the content was deleted.
    GcComponent* getContent() const { return liveContent(); }

private:
    GcComponent* liveContent() const;

    bool m_closed = false;
    GcSnapPanelHeader* m_header;
    GcComponent* m_content;
};
