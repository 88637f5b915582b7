#pragma once
// The tool parameter bar: the one-row bar of the main window that shows the
// current tool's icon and option controls. So far it keeps the tool it is
// told about and paints its background, the tool's icon and the divider; the
// controls and the OK and Cancel buttons come with the tools' option panels.

#include "GcContainer.h"

class GSkin;
class ToolMode;

class ToolParamsTb : public GcContainer {
public:
    // Without a layout manager; preferred size 0 x 33.
    explicit ToolParamsTb(GcContainer* owner);
    ~ToolParamsTb() override;

    void paint(GCanvas& canvas) override;
    void doLayout() override {}

    // The tool whose panel the bar shows (not owned), or none.
    void setPanel(ToolMode* tool);
    ToolMode* getTool() const { return m_tool; }

    // The skins the bar draws with (not owned; either may be none): the
    // bar's own (its divider) and the tool buttons' (the tools' icons).
    void setSkins(GSkin* barSkin, GSkin* toolButtonsSkin);

private:
    ToolMode* m_tool = nullptr;
    GSkin* m_barSkin = nullptr;
    GSkin* m_toolButtonsSkin = nullptr;
};
