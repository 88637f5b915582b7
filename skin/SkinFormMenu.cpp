// The skinned window's own menu bar (a text button a top-level item, the
// sub-items in popups opened below it), its shortcut dispatch and the main
// window's child buttons.

#include <algorithm>
#include <string>

#include "GFormSkin.h"
#include "GTimer.h"
#include "PlatInput.h"
#include "PlatPaint.h"
#include "SkinForm.h"
#include "VclApplication.h"
#include "VclMenu.h"
#include "VclStdCtrls.h"

namespace {

using NcClick = GFunctor1_void<SkinForm, NcButton*>;

}  // namespace

// Depth first, sub-items before their item, so a parent wins over its
// sub-items and a later sibling over an earlier one.
void SkinForm::fillShortcutMap(TMenuItem* item)
{
    for (int i = 0; i < item->GetCount(); ++i)
        fillShortcutMap(item->GetItem(i));
    // Items without a shortcut stay out, or they would all compete for the one key scNone.
    if (item->GetShortCut() != scNone)
        shortcutMap[item->GetShortCut()] = item;
}

bool SkinForm::setMainMenu(TMainMenu* menu)
{
    // A menu set again replaces the bar made before.
    for (NcButton* b : menuBarButtons)
        ncButtons.remove(b);
    menuBarButtons.clear();
    menuBarItems.clear();
    // These may still point at buttons of the bar just taken down, and the menu timer and the
    // painting go by them.
    hotButton = pressedButton = openMenuButton = nullptr;
    shortcutMap.clear();
    if (!menu)
        return true;
    TMenuItem* root = menu->GetItems();
    // Has to run before the loop below, which moves the sub-items into popups: afterwards the walk
    // from the root would no longer reach them. It does not look at visibility, so shortcuts under
    // a hidden top-level item are mapped as well.
    fillShortcutMap(root);
    int x = formSkin ? formSkin->borderLeft : 0;
    const int y = formSkin ? formSkin->borderTop + formSkin->titleBarHeight + 3 : 3;
    for (int i = 0; i < root->GetCount(); ++i) {
        TMenuItem* item = root->GetItem(i);
        // A hidden item gets no button, so positions in the bar can differ from positions in the
        // menu: with the second of three items hidden, the third becomes bar index 1.
        if (!item->GetVisible())
            continue;
        item->SetEnabled(true);
        std::string text = item->GetCaption().c_str();
        text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
        auto* button = new NcTextButton();
        button->setText(GString(text.c_str()));
        menuBarButtons.push_back(button);
        ncButtons.push_back(button);
        button->setOnClick(new NcClick(this, &SkinForm::openMenu));
        button->x = x;
        button->y = y;
        x += button->width;
        auto* popup = new TPopupMenu(this);
        // Each Delete shortens the list, so the next sub-item is again at index 0 and the order is
        // kept. The item is detached before it is added, since a VCL menu item can have just one
        // parent.
        while (item->GetCount() > 0) {
            TMenuItem* sub = item->GetItem(0);
            item->Delete(0);
            popup->GetItems()->Add(sub);
        }
        button->popupMenu = popup;
        // menuBarItems and menuBarButtons run in step: the same index means the same menu, and the
        // lookups below depend on it.
        menuBarItems.push_back(item);
    }
    repaintMenuBar();
    return true;
}

TMenuItem* SkinForm::getMenuBarItem(int index) const
{
    // Gives the root of the popup, which now holds the sub-items. The index counts the bar's
    // buttons, and at() throws for one out of range, a negative one included, since it turns into
    // a huge size_t.
    return menuBarButtons.at(std::size_t(index))->popupMenu->GetItems();
}

// For callers that hold the original top-level item, which setMainMenu left without children. An
// item that got no button answers null.
TMenuItem* SkinForm::menuBarPopupOf(const TMenuItem* topLevel) const
{
    for (std::size_t i = 0; i < menuBarItems.size(); ++i)
        if (menuBarItems[i] == topLevel && menuBarButtons[i]->popupMenu)
            return menuBarButtons[i]->popupMenu->GetItems();
    return nullptr;
}

// Popup() does not return until its menu closes. Meanwhile the timer runs onMenuTick, which may
// name another button in openMenuButton, set menuSwitch and cancel the menu; the loop then opens
// the new button's popup. A menu closed in the ordinary way leaves menuSwitch false and ends the
// loop.
void SkinForm::openMenu(NcButton* button)
{
    if (!button || !button->popupMenu)
        return;
    const auto itemOf = [this](const NcButton* b) -> TMenuItem* {
        for (std::size_t i = 0; i < menuBarButtons.size(); ++i)
            if (menuBarButtons[i] == b)
                return menuBarItems[i];
        return nullptr;
    };
    // The item's handler brings the states of the menu's items up to date.
    if (TMenuItem* item = itemOf(button))
        item->Click();
    openMenuButton = button;
    menuTimer->start();
    do {
        // Cleared before each popup, so that a switch made during the last one cannot open the
        // same menu again.
        menuSwitch = false;
        if (TMenuItem* item = itemOf(openMenuButton))
            item->Click();
        const int x = GetLeft() + (formSkin ? formSkin->borderLeft : 0) + openMenuButton->x;
        const int y = GetTop() + (formSkin ? formSkin->borderTop + formSkin->titleBarHeight : 0) +
                      openMenuButton->height + 5;
        openMenuButton->popupMenu->Popup(x, y);
    } while (menuSwitch && openMenuButton && openMenuButton->popupMenu);
    menuTimer->stop();
    openMenuButton = nullptr;
}

// While a menu is open the pointer moving along the bar opens the menu of
// the button under it.
void SkinForm::onMenuTick(GTimer*)
{
    if (!openMenuButton || !HandleAllocated())
        return;
    POINT c{};
    GetCursorPos(&c);
    RECT r{};
    GetWindowRect(GetHandle(), &r);
    // Button places are relative to the window's corner, not the screen: a pointer at (340, 250)
    // over a window at (300, 200) is tested as (40, 50).
    buttonHitTest(GPoint(c.x - r.left, c.y - r.top));
    if (!hotButton || hotButton == openMenuButton || !hotButton->popupMenu)
        return;
    openMenuButton = hotButton;
    openMenuButton->state = NcButton::Hot;
    drawButton(openMenuButton);
    // The flag and the new button must be set before the cancel message, because once the popup
    // ends openMenu decides by them whether to go on.
    menuSwitch = true;
    SendMessageA(PopupList->GetWindow(), WM_CANCELMODE, 0, 0);
}

void SkinForm::onShortCut(TWMKey& message, bool& handled)
{
    // A focused TEdit keeps its keys for editing, so no menu shortcut fires while the user types
    // there.
    if (ownShortcuts && !dynamic_cast<TEdit*>(Screen->GetActiveControl())) {
        const TShortCut key = ShortCut(message.CharCode, currentShiftState());
        const auto found = shortcutMap.find(key);
        if (found != shortcutMap.end()) {
            TMenuItem* item = found->second;
            // A disabled item, or one without a handler, does not use up the key: it falls through
            // to the handler that was installed before.
            if (item->OnClick && item->GetEnabled()) {
                item->SetEnabled(true);
                item->Click();
                handled = true;
                return;
            }
        }
    }
    if (previousShortCut)
        previousShortCut(message, handled);
}

// --- the child buttons ----------------------------------------------------------

void SkinForm::setChildMaximized(bool on)
{
    if (on == childMaximized)
        return;
    childMaximized = on;
    applyChildButtons();
}

void SkinForm::setChildButtonsAllowed(bool on)
{
    if (on == childButtonsAllowed)
        return;
    childButtonsAllowed = on;
    applyChildButtons();
}

// Only restore and close ever show: the minimize button stays hidden.
void SkinForm::applyChildButtons()
{
    const bool shown = childButtonsAllowed && childMaximized;
    // The close button's visible flag stands for both buttons, which change together. Without
    // child buttons there is nothing to do.
    if (!childCloseButton || shown == childCloseButton->visible)
        return;
    childRestoreButton->visible = shown;
    childCloseButton->visible = shown;
    repaintMenuBar();
}

void SkinForm::repaintMenuBar()
{
    if (!skinApplied || !HandleAllocated() || !hasMenuBar || isFrameless())
        return;
    // The bar lies outside the client area, so it needs the DC of the whole window.
    const HDC dc = GetWindowDC(GetHandle());
    paintMenuBar(dc);
    ReleaseDC(GetHandle(), dc);
}
