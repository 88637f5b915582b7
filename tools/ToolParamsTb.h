#pragma once
// The tool parameter bar: the one-row bar of the main window that shows the
// current tool's icon, the controls of its option panel from left to right
// and, while a tool session waits to be confirmed or cancelled, an OK and a
// Cancel button at its right end.

#include "GcContainer.h"
#include "GString.h"

class GcButton;
class GSkin;
class ToolMode;

class ToolParamsTb : public GcContainer {
public:
    // Without a layout manager; preferred size 0 x 33. The OK and Cancel
    // buttons are made hidden with the images of the bar skin once it is set.
    explicit ToolParamsTb(GcContainer* owner);
    ~ToolParamsTb() override;

    void paint(GCanvas& canvas) override;
    // Panel components from x 52, 4 pixels apart and centred in height, then
    // the extras; OK and Cancel at the right end whether shown or not.
    void doLayout() override;
    // doLayout, then the bar repainted at once.
    void relayout() override;

    // The tool whose panel the bar shows (not owned), or none: the old
    // panel's components and the placed extras are hidden, the new panel's
    // take the bar as parent.
    void setPanel(ToolMode* tool);
    ToolMode* getTool() const { return m_tool; }

    // The skins the bar draws with (not owned; either may be none): the
    // bar's own (its divider and the OK and Cancel images) and the tool
    // buttons' (the tools' icons).
    void setSkins(GSkin* barSkin, GSkin* toolButtonsSkin);

    // Lays the bar out, sets the hints and shows both buttons.
    void showOkCancel(const GString& okHint, const GString& cancelHint);
    void hideOkCancel();
    GcButton* okButton() const { return m_ok; }
    GcButton* cancelButton() const { return m_cancel; }

private:
    // Ends the active picture's top session with 1 (OK) or 2 (Cancel) when
    // it is a text or crop session; the buttons are hidden in every case.
    void okClicked(GcButton* button);
    void cancelClicked(GcButton* button);
    void endToolSession(int mode);
    void place(GcComponent* component, int& x);

    ToolMode* m_tool = nullptr;
    GcComponentVector m_placedExtras;
    GcButton* m_ok = nullptr;
    GcButton* m_cancel = nullptr;
    GSkin* m_barSkin = nullptr;
    GSkin* m_toolButtonsSkin = nullptr;
};
