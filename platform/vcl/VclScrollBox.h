#pragma once
// TScrollBox: a control whose children scroll under two scroll bars of the
// layer (TScrollBar). HorzScrollBar and VertScrollBar hold the extent of
// the contents (Range) and how far they are scrolled (Position); a bar
// shows while its range exceeds the visible part.

#include "VclStdCtrls.h"

class TScrollBox : public TWinControl {
    VCL_CLASS(TScrollBox, TWinControl)

public:
    explicit TScrollBox(TComponent* owner);
    ~TScrollBox() override;

    TControlScrollBar* GetHorzScrollBar() const { return m_horz; }
    TControlScrollBar* GetVertScrollBar() const { return m_vert; }
    // The scroll bar controls themselves, for looking at their state.
    TScrollBar* HorzBar() const { return m_horzBar; }
    TScrollBar* VertBar() const { return m_vertBar; }
    // Scrolls the contents so that the control's rectangle is in view.
    void ScrollInView(TControl* control);
    // The visible part of the contents, less the shown bars.
    TRect ScrolledArea();

protected:
    void BoundsChanged(bool moved, bool sized) override;

private:
    void barsChanged(TObject* sender);
    void barMoved(TObject* sender);
    void update();

    TControlScrollBar* m_horz;
    TControlScrollBar* m_vert;
    TScrollBar* m_horzBar;
    TScrollBar* m_vertBar;
    int m_scrolledX = 0, m_scrolledY = 0;  // how far the children have moved
    bool m_updating = false;
};
