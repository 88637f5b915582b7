/*
 * Implements the shared parts of the tool option panels: the combine buttons, the blend controls
 * and the colour tolerances. The parts create their controls without a parent and delete them in
 * their destructors, while a bar elsewhere shows them. Skin and bar are reached through the tool
 * host, and without a host the panels still work, only without images or a new layout. The
 * tolerance part swaps two sets of values through one row of edits, so its calls must follow the
 * mode box.
 */
#include "ToolParamsDlg.h"

#include "GFunctor.h"
#include "GResString.h"
#include "GSkin.h"
#include "GcButton.h"
#include "GcComboBox.h"
#include "GcEdit.h"
#include "GcSimple.h"
#include "GcTextLink.h"
#include "ToolHost.h"

namespace {

GSkin* panelSkin()
{
    ToolHost* host = toolHost();
    return host ? host->toolParamsSkin() : nullptr;
}

// Shared by the transparency and the tolerance edits, so both accept 0 to 100. The edit has no
// parent, and the caller must delete it.
GcNumEdit* newEdit(int width, int height)
{
    auto* edit = new GcNumEdit(nullptr);
    edit->setSize(GSize(width, height));
    edit->setRange(0, 100);
    edit->setStep(1);
    return edit;
}

}  // namespace

// --- ToolParamsDlg -------------------------------------------------------------

ToolParamsDlg::ToolParamsDlg(GcContainer* parent) : GcContainer(parent, nullptr) {}

ToolParamsDlg::~ToolParamsDlg() = default;

void ToolParamsDlg::setButtonsEnabled(bool enabled)
{
    for (GcComponent* component : m_barButtons)
        component->setEnabled(enabled);
}

// Does nothing without a host.
void ToolParamsDlg::relayoutBar()
{
    if (ToolHost* host = toolHost())
        host->updateToolParamsBar();
}

GcImage* ToolParamsDlg::createDivider()
{
    GSkin* skin = panelSkin();
    // Without a skin the image is still made, just with no bitmap, so callers never get null.
    return new GcImage(this, skin ? skin->getSnippet("HorzDivider") : nullptr);
}

// --- SelToolModeDlg ------------------------------------------------------------

SelToolModeDlg::SelToolModeDlg()
    : m_new(new GcButton(nullptr)), m_add(new GcButton(nullptr)), m_subtract(new GcButton(nullptr)),
      m_skin(panelSkin())
{
    GcButton* buttons[3] = {m_new, m_add, m_subtract};
    const char* phases[3] = {"SelNew", "SelAdd", "SelSub"};
    const char* hints[3] = {"Neue Auswahl", "Der Auswahl hinzufügen", "Von Auswahl abziehen"};
    for (int i = 0; i < 3; ++i) {
        // Without a skin the buttons keep their default look but work the same.
        if (m_skin)
            buttons[i]->setPhases(m_skin->getButtonPhases(phases[i]));
        buttons[i]->setHint(hints[i]);
    }
    m_new->setDown(true);
    m_group = new GcButtonGroup();
    for (GcButton* button : buttons)
        button->setGroup(m_group);
}

SelToolModeDlg::~SelToolModeDlg()
{
    // The group goes with its last button.
    delete m_subtract;
    delete m_add;
    delete m_new;
}

// Subtract is the fallback: 2 is also the answer if no button is down.
uint8_t SelToolModeDlg::selectionOperation() const
{
    if (m_new->isDown())
        return 0;
    return m_add->isDown() ? 1 : 2;
}

void SelToolModeDlg::setSelectionOperation(int operation)
{
    GcButton* buttons[3] = {m_new, m_add, m_subtract};
    // Only presses the chosen button; raising the other two is left to the button group.
    if (operation >= 0 && operation < 3)
        buttons[operation]->setDown(true);
}

// --- PaintFxModeDlg ------------------------------------------------------------

PaintFxModeDlg::PaintFxModeDlg() : m_mixOp(new GcComboBox(nullptr)), m_transparency(newEdit(37, 23))
{
    m_mixOp->setSize(GSize(110, 21));
    m_mixOp->setItemsText(LoadRStr(49810));
    m_mixOp->setHint("Gibt an wie Malebene und Untergrund verbunden werden");
    // Makes room for all the blend modes, codes 0 to 18, without scrolling.
    m_mixOp->setDropDownCount(19);
    m_mixOp->setItemHeight(13);
    m_mixOp->setItemIndex(0, false);
    m_transparency->setHint(LoadRStr(50091));
    m_transparency->setValue(100);
}

PaintFxModeDlg::~PaintFxModeDlg()
{
    delete m_transparency;
    delete m_mixOp;
}

int PaintFxModeDlg::mixOp() const
{
    return m_mixOp->getItemIndex();
}

int PaintFxModeDlg::transparency() const
{
    return m_transparency->getIntValue();
}

// --- MagicWandToolModeDlg ------------------------------------------------------

MagicWandToolModeDlg::MagicWandToolModeDlg()
    : m_mode(new GcComboBox(nullptr)), m_caption(new GcLabel(nullptr))
{
    m_caption->setText("Toleranz");
    m_mode->setItemsText(GString("RGB") + "\n" + "HSB");
    // HSB is chosen before the callback is set, because modeChanged uses the labels and edits,
    // which are made only further down.
    m_mode->setItemIndex(1, false);
    m_mode->setSize(GSize(59, 21));
    m_mode->setOnChange(
        new GFunctor1_void<MagicWandToolModeDlg, GcComboBox*>(this, &MagicWandToolModeDlg::onModeChanged));
    for (int i = 0; i < 3; ++i) {
        m_labels[i] = new GcLabel(nullptr);
        m_edits[i] = newEdit(30, 23);
        m_hsb[i] = 33;
    }
}

MagicWandToolModeDlg::~MagicWandToolModeDlg()
{
    for (int i = 2; i >= 0; --i) {
        delete m_edits[i];
        delete m_labels[i];
    }
    delete m_mode;
    delete m_caption;
}

// The edits must take the HSB values first: modeChanged shows 33, 33, 33 and at the same time
// writes the edits' initial contents into m_rgb. The loop then replaces those with 10, so running
// it before modeChanged would lose the tens.
void MagicWandToolModeDlg::initTolerances()
{
    modeChanged();
    for (int& value : m_rgb)
        value = 10;
}

// Must run exactly once per change of the mode box, after the box has its new index. The edits
// still show the old mode's values, so they are saved to the other mode's array before the new
// ones are loaded. Switching from HSB 40, 33, 33 to RGB saves 40, 33, 33 in m_hsb and shows 10,
// 10, 10. A call without a change would save HSB values as RGB ones.
void MagicWandToolModeDlg::modeChanged()
{
    const bool hsb = m_mode->getItemIndex() == 1;
    static const int kHsbLabels[3] = {49481, 49973, 49556};
    static const int kRgbLabels[3] = {49960, 49549, 49338};
    int* store = hsb ? m_rgb : m_hsb;
    const int* load = hsb ? m_hsb : m_rgb;
    for (int i = 0; i < 3; ++i) {
        m_labels[i]->setText(LoadRStr(hsb ? kHsbLabels[i] : kRgbLabels[i]));
        store[i] = m_edits[i]->getIntValue();
        m_edits[i]->setValue(load[i]);
    }
}

void MagicWandToolModeDlg::onModeChanged(GcComboBox* /*box*/)
{
    modeChanged();
    // The labels have new texts, which may need other widths. This class is no ToolParamsDlg, so
    // it asks the host itself instead of calling relayoutBar.
    if (ToolHost* host = toolHost())
        host->updateToolParamsBar();
}

MagicWandToolModeDlg::ToleranceParams MagicWandToolModeDlg::toleranceParams() const
{
    // Read from the edits, because m_rgb and m_hsb do not follow what the user types until the
    // mode changes. The colour stays 0 here.
    ToleranceParams params;
    params.tolerance1 = m_edits[0]->getIntValue();
    params.tolerance2 = m_edits[1]->getIntValue();
    params.tolerance3 = m_edits[2]->getIntValue();
    params.hsb = m_mode->getItemIndex() == 1;
    return params;
}
