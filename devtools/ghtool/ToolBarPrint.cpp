/*
 * Prints the tool parameter bar as text and carries out clicks, choices and typed values on its
 * parts. Printing and actions both find a component through the same index lookup in the current
 * tool's panel, so an index read from the printed list can be used in an action until the panel or
 * its list changes. The actions cast the component to the kind they need and return false, without
 * touching anything, when there is none of that kind.
 */
#include "ToolBarPrint.h"

#include <cstdio>

#include "AppRun.h"
#include "GcButton.h"
#include "GcComboBox.h"
#include "GcEdit.h"
#include "GcSimple.h"
#include "GcTextLink.h"
#include "ToolMode.h"
#include "ToolParamsDlg.h"
#include "ToolParamsTb.h"

namespace ghtool {
namespace {

// Null covers every miss: no tool, a tool without a panel, or an index outside the list.
// printToolBar relies on this to find the end of the list.
GcComponent* barItem(const ToolParamsTb& bar, int index)
{
    ToolMode* tool = bar.getTool();
    ToolParamsDlg* panel = tool ? tool->optionPanel() : nullptr;
    if (!panel || index < 0 || index >= int(panel->barButtons().size()))
        return nullptr;
    return panel->barButtons()[std::size_t(index)];
}

// The first match wins, so a derived class must be tested before its base: with GcEdit ahead of
// GcNumEdit, a number edit deriving from it would print as a plain edit.
const char* className(const GcComponent* c)
{
    if (dynamic_cast<const GcButton*>(c))
        return "GcButton";
    if (dynamic_cast<const GcComboBox*>(c))
        return "GcComboBox";
    if (dynamic_cast<const GcNumEdit*>(c))
        return "GcNumEdit";
    if (dynamic_cast<const GcEdit*>(c))
        return "GcEdit";
    if (dynamic_cast<const GcLabel*>(c))
        return "GcLabel";
    if (dynamic_cast<const GcImage*>(c))
        return "GcImage";
    return "GcComponent";
}

// Components that are not a combo box, edit or label give an empty string, so their text field is
// still printed.
std::string shownText(const GcComponent* c)
{
    if (auto* box = dynamic_cast<const GcComboBox*>(c))
        return box->getText().c_str();
    if (auto* edit = dynamic_cast<const GcEdit*>(c))
        return edit->getEditText().c_str();
    if (auto* label = dynamic_cast<const GcLabel*>(c))
        return label->getLabelText().c_str();
    return std::string();
}

void printButton(const char* name, const GcButton* b)
{
    const GRect r = b->getBounds();
    std::printf("%s x=%d y=%d visible=%d hint=%s\n", name, r.left, r.top, b->isVisible() ? 1 : 0,
                appRunQuoted(b->getHint().c_str()).c_str());
}

}  // namespace

void printToolBar(const ToolParamsTb& bar)
{
    const ToolMode* tool = bar.getTool();
    std::printf("bar tool=%d name=%s\n", tool ? int(tool->id()) : 0,
                appRunQuoted(tool ? tool->name().c_str() : "").c_str());
    // The loop has no bound of its own and ends at the first null from barItem, so a null entry in
    // the list would also end it.
    for (int i = 0;; ++i) {
        const GcComponent* c = barItem(bar, i);
        if (!c)
            break;
        const GRect r = c->getBounds();
        const auto* button = dynamic_cast<const GcButton*>(c);
        std::printf("item %d %s x=%d y=%d w=%d h=%d visible=%d enabled=%d down=%d hint=%s text=%s\n", i,
                    className(c), r.left, r.top, c->getWidth(), c->getHeight(), c->isVisible() ? 1 : 0,
                    c->isEnabled() ? 1 : 0, button && button->isDown() ? 1 : 0,
                    appRunQuoted(c->getHint().c_str()).c_str(), appRunQuoted(shownText(c)).c_str());
    }
    // These two belong to the bar and not to the panel's list, so they are printed even when no
    // tool is set.
    printButton("ok", bar.okButton());
    printButton("cancel", bar.cancelButton());
}

bool pressBarItem(ToolParamsTb& bar, int index)
{
    auto* button = dynamic_cast<GcButton*>(barItem(bar, index));
    if (!button)
        return false;
    button->press();
    return true;
}

bool chooseBarItem(ToolParamsTb& bar, int index, int item)
{
    auto* box = dynamic_cast<GcComboBox*>(barItem(bar, index));
    if (!box || item < 0 || item >= box->getItemCount())
        return false;
    // A choice from the list moves the index, then the box reports it.
    box->setItemIndex(item, false);
    // The index was set without notification, so the handlers are called by hand, OnChange before
    // OnSelect; either may be unset.
    XComboBox* vcl = box->getVclComboBox();
    if (vcl->OnChange)
        vcl->OnChange(vcl);
    if (vcl->OnSelect)
        vcl->OnSelect(vcl);
    return true;
}

bool editBarItem(ToolParamsTb& bar, int index, const std::string& text)
{
    auto* edit = dynamic_cast<GcEdit*>(barItem(bar, index));
    if (!edit)
        return false;
    edit->setText(GString(text.c_str()));
    return true;
}

}  // namespace ghtool
