/*
 * Shows the current tool's icon and option components in one row, with OK and Cancel at the right
 * end for a running text or crop session. setPanel swaps the tools: it hides the old components,
 * adopts the new ones and lays them out. The panel is asked from the tool each time, so its lists
 * may change between layouts. A click on OK or Cancel ends in endToolSession, which asks the
 * active picture to close the session and hides the buttons if it agrees.
 */
#include "ToolParamsTb.h"

#include "GCanvas.h"
#include "GFunctor.h"
#include "GSkin.h"
#include "GcButton.h"
#include "Picture.h"
#include "Session.h"
#include "ToolHost.h"
#include "ToolMode.h"
#include "ToolParamsDlg.h"

ToolParamsTb::ToolParamsTb(GcContainer* owner) : GcContainer(owner, nullptr)
{
    setPreferredSize(GSize(0, 33));
    m_ok = new GcButton(nullptr);
    m_cancel = new GcButton(nullptr);
    m_ok->setOnClick(new GFunctor1_void<ToolParamsTb, GcButton*>(this, &ToolParamsTb::okClicked));
    m_cancel->setOnClick(new GFunctor1_void<ToolParamsTb, GcButton*>(this, &ToolParamsTb::cancelClicked));
    // Both stay hidden until showOkCancel, whatever tool is set.
    for (GcButton* button : {m_ok, m_cancel}) {
        button->setParent(this);
        button->hide();
    }
}

ToolParamsTb::~ToolParamsTb()
{
    delete m_cancel;
    delete m_ok;
    // The panels' components stay with their panels; the container lets go
    // of them.
}

void ToolParamsTb::paint(GCanvas& canvas)
{
    canvas.fillRect(GRect(0, 0, getWidth(), getHeight()), GColor(230, 233, 240, 255));
    // Stays 0 when the tool, skin or icon is absent, which puts the divider at x = 3. A 24 by 24
    // icon in a bar 33 high is drawn at (1, 4), with the divider at x = 27.
    int iconWidth = 0;
    // The hand tool has no icon (its name is empty).
    if (m_tool && m_toolButtonsSkin && !m_tool->name().isEmpty())
        if (const GButtonPhases* phases = m_toolButtonsSkin->getButtonPhases(m_tool->name()))
            if (const GBitmap* icon = phases->normal) {
                canvas.drawBitmap(GPoint(1, (getHeight() - icon->GetHeight()) / 2), *icon);
                iconWidth = icon->GetWidth();
            }
    if (m_barSkin)
        if (const GBitmap* divider = m_barSkin->getSnippet("HorzDivider"))
            canvas.drawBitmap(GPoint(iconWidth + 3, 0), *divider);
}

// Centres the component vertically and moves x to the next free place: an edit 37 wide and 23 high
// at x = 52 in a bar 33 high gets y = 5, and the next component starts at 93. It also shows the
// component, so anything listed in the panel becomes visible at each layout.
void ToolParamsTb::place(GcComponent* component, int& x)
{
    component->setPosition(x, (getHeight() - component->getHeight()) / 2);
    component->show();
    x += component->getWidth() + 4;
}

void ToolParamsTb::doLayout()
{
    if (!m_tool)
        return;
    ToolParamsDlg* panel = m_tool->optionPanel();
    int x = 52;
    if (panel)
        for (GcComponent* component : panel->barButtons())
            place(component, x);
    // The panel's list may have changed since the last layout, so the extras placed then are
    // hidden first; those still listed are shown again below.
    for (GcComponent* component : m_placedExtras)
        component->hide();
    m_placedExtras.clear();
    if (panel)
        for (GcComponent* component : panel->extraComponents()) {
            m_placedExtras.push_back(component);
            // Extras get their parent here at each layout, but bar buttons get theirs only in
            // setPanel. A button added to the list later has to wait for the next setPanel.
            component->setParent(this);
            place(component, x);
        }
    // The 10 pixels are 5 between the buttons and 5 at the right edge. With a bar 800 wide and
    // buttons 60 wide, OK starts at 670 and Cancel at 735, ending at 795.
    const int okX = getWidth() - m_ok->getWidth() - m_cancel->getWidth() - 10;
    const int y = (getHeight() - m_ok->getHeight()) / 2;
    m_ok->setPosition(okX, y);
    m_cancel->setPosition(okX + m_ok->getWidth() + 5, y);
}

void ToolParamsTb::relayout()
{
    doLayout();
    repaint();
    update();
}

void ToolParamsTb::setSkins(GSkin* barSkin, GSkin* toolButtonsSkin)
{
    m_barSkin = barSkin;
    m_toolButtonsSkin = toolButtonsSkin;
    if (barSkin) {
        m_ok->setPhases(barSkin->getButtonPhases("Ok"));
        m_cancel->setPhases(barSkin->getButtonPhases("Cancel"));
    }
    repaint();
}

void ToolParamsTb::setPanel(ToolMode* tool)
{
    // Must come before m_tool changes, since the old components are found through the old tool.
    // With a null tool the bar is left empty, and doLayout returns at once.
    if (m_tool) {
        if (ToolParamsDlg* panel = m_tool->optionPanel())
            for (GcComponent* component : panel->barButtons())
                component->hide();
        for (GcComponent* component : m_placedExtras)
            component->hide();
    }
    m_tool = tool;
    if (m_tool)
        if (ToolParamsDlg* panel = m_tool->optionPanel())
            for (GcComponent* component : panel->barButtons())
                component->setParent(this);
    doLayout();
    repaint();
}

void ToolParamsTb::showOkCancel(const GString& okHint, const GString& cancelHint)
{
    // Puts the buttons in place for the present bar width before they appear. Without a tool they
    // keep their last position.
    doLayout();
    m_ok->setHint(okHint);
    m_cancel->setHint(cancelHint);
    m_ok->show();
    m_cancel->show();
}

void ToolParamsTb::hideOkCancel()
{
    m_ok->hide();
    m_cancel->hide();
}

void ToolParamsTb::okClicked(GcButton*)
{
    endToolSession(1);
}

void ToolParamsTb::cancelClicked(GcButton*)
{
    endToolSession(2);
}

void ToolParamsTb::endToolSession(int mode)
{
    // A button pressed stays down; released, the next click fires again.
    m_ok->setDown(false);
    // Both are released before the session is asked, so they can be clicked again even if it stays
    // open.
    m_cancel->setDown(false);
    ToolHost* host = toolHost();
    GH::Picture* picture = host ? host->picture(host->activePictureFrame()) : nullptr;
    GH::ModalSession* session = picture ? picture->currentModalSession() : nullptr;
    // Other kinds of modal session are not ended from here; for them, as with no session at all,
    // the buttons are just hidden.
    const bool toolSession =
        session && (session->typeId() == GH::kSessionTextTool || session->typeId() == GH::kSessionCrop);
    // A session that was asked and kept open keeps its buttons.
    if (toolSession && !picture->endModalSession(mode))
        return;
    hideOkCancel();
}
