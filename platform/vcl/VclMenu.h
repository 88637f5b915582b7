#pragma once
// Menus of the class library: TMenuItem (one entry and its sub-items), TMenu
// with its root item, TMainMenu (only holds items: no window shows it as a
// bar; a skinned frame draws its own), TPopupMenu (shown at a screen point
// and tracked modally), the shortcut values and their German texts, and the
// popup list, the hidden window that ends tracking on WM_CANCELMODE and
// runs a chosen item from its posted WM_COMMAND.
//
// A shortcut is a key code with 0x2000 for Shift, 0x4000 for Ctrl and 0x8000
// for Alt. Captions mark the access key with '&' ("&&" is a literal '&');
// the caption "-" makes a separator.

#include <vector>

#include "VclControl.h"
#include "VclSysUtils.h"

using TShortCut = WORD;
constexpr TShortCut scNone = 0;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;

TShortCut ShortCut(WORD key, TShiftState shift);
void ShortCutToKey(TShortCut shortCut, WORD& key, TShiftState& shift);
// "Umschalt+", "Strg+", "Alt+" in that order, then the key's name; empty for
// a key without a name.
AnsiString ShortCutToText(TShortCut shortCut);
// The reverse, modifiers in any order and ASCII case ignored; 0 for a text
// that names no key.
TShortCut TextToShortCut(const AnsiString& text);

// The caption without its '&' marks ("&&" gives '&').
AnsiString StripHotkey(const AnsiString& caption);
// The access key of a caption in upper case, 0 for none.
char GetHotkey(const AnsiString& caption);

VCL_EXCEPTION(EMenuError, Exception);

class TMenu;
class TMenuItem;
class TPopupMenu;

class TMenuItem : public TComponent {
    VCL_CLASS(TMenuItem, TComponent)

public:
    explicit TMenuItem(TComponent* owner);
    // Leaves its parent and frees its sub-items.
    ~TMenuItem() override;

    const AnsiString& GetCaption() const { return m_caption; }
    void SetCaption(const AnsiString& caption) { m_caption = caption; }
    bool IsLine() const { return m_caption == "-"; }
    const AnsiString& GetHint() const { return m_hint; }
    void SetHint(const AnsiString& hint) { m_hint = hint; }
    TShortCut GetShortCut() const { return m_shortCut; }
    void SetShortCut(TShortCut shortCut) { m_shortCut = shortCut; }
    bool GetVisible() const { return m_visible; }
    void SetVisible(bool v) { m_visible = v; }
    bool GetEnabled() const { return m_enabled; }
    void SetEnabled(bool v) { m_enabled = v; }
    bool GetChecked() const { return m_checked; }
    // Checking a radio item unchecks the radio items of its group among its
    // siblings.
    void SetChecked(bool v);
    bool GetRadioItem() const { return m_radioItem; }
    void SetRadioItem(bool v);
    BYTE GetGroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(BYTE v);
    bool GetDefault() const { return m_default; }
    void SetDefault(bool v) { m_default = v; }
    // Made on first use, owned by the item.
    TBitmap* GetBitmap();
    bool HasBitmap() const { return m_bitmap && !m_bitmap->GetEmpty(); }
    void SetBitmap(TBitmap* bitmap) { GetBitmap()->Assign(bitmap); }
    int GetImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int index) { m_imageIndex = index; }
    // The id the posted WM_COMMAND of a chosen item carries; unique among
    // the items that exist.
    WORD GetCommand() const { return m_command; }

    int GetCount() const { return int(m_items.size()); }
    // EMenuError for an index out of range.
    TMenuItem* GetItem(int index) const;
    TMenuItem* operator[](int index) const { return GetItem(index); }
    // Adds an item that has no parent (EMenuError otherwise, or when it is
    // this item or one above it).
    void Add(TMenuItem* item) { Insert(GetCount(), item); }
    void Insert(int index, TMenuItem* item);
    // Takes the item at index out without freeing it.
    void Delete(int index);
    // Takes item out without freeing it; EMenuError when it is not a sub-item.
    void Remove(TMenuItem* item);
    int IndexOf(const TMenuItem* item) const;
    // Frees every sub-item.
    void Clear();
    // The sub-item with that caption ('&' marks ignored), or null.
    TMenuItem* Find(const AnsiString& caption) const;
    TMenuItem* GetParent() const { return m_parent; }
    // The menu whose root item is above this one, or null.
    TMenu* GetParentMenu() const;
    // The index among the parent's items, -1 without parent; setting it moves
    // the item (clamped to the parent's items).
    int GetMenuIndex() const;
    void SetMenuIndex(int index);

    // OnClick, when the item is enabled.
    virtual void Click();

    TNotifyEvent OnClick;

private:
    friend class TMenu;
    AnsiString m_caption;
    AnsiString m_hint;
    TShortCut m_shortCut = 0;
    bool m_visible = true;
    bool m_enabled = true;
    bool m_checked = false;
    bool m_radioItem = false;
    BYTE m_groupIndex = 0;
    bool m_default = false;
    TBitmap* m_bitmap = nullptr;
    int m_imageIndex = -1;
    WORD m_command = 0;
    TMenuItem* m_parent = nullptr;
    TMenu* m_menu = nullptr;  // set on a menu's root item only
    std::vector<TMenuItem*> m_items;
};

enum TFindItemKind { fkCommand, fkShortCut };

class TMenu : public TComponent {
    VCL_CLASS(TMenu, TComponent)

public:
    explicit TMenu(TComponent* owner);
    ~TMenu() override;

    // The root item; its sub-items are the menu's entries.
    TMenuItem* GetItems() const { return m_items; }
    // The first item in depth-first order (an item before its sub-items,
    // earlier siblings first) with that command or shortcut, or null.
    TMenuItem* FindItem(int value, TFindItemKind kind) const;
    // The shortcut of a key message (with the keys held now) clicks the
    // first enabled item that carries it, in depth-first order; true then.
    virtual bool IsShortCut(const TWMKey& message);
    // Clicks the item with that command; false when the menu has none.
    bool DispatchCommand(WORD command);

private:
    TMenuItem* m_items;
};

class TMainMenu : public TMenu {
    VCL_CLASS(TMainMenu, TMenu)

public:
    explicit TMainMenu(TComponent* owner) : TMenu(owner) {}
};

class TPopupMenu : public TMenu {
    VCL_CLASS(TPopupMenu, TMenu)

public:
    explicit TPopupMenu(TComponent* owner);
    ~TPopupMenu() override;

    // OnPopup, then the menu opens at the screen point and is tracked until
    // it closes. A chosen item's OnClick runs later, from the WM_COMMAND
    // posted to the popup list's window. Nothing happens while another popup
    // is being tracked.
    virtual void Popup(int x, int y);
    TPoint GetPopupPoint() const { return m_popupPoint; }
    // The component the menu was opened for (the control a right click
    // opened it on).
    TComponent* GetPopupComponent() const { return m_popupComponent; }
    void SetPopupComponent(TComponent* component);
    // A right click on a control whose PopupMenu this is opens it.
    bool GetAutoPopup() const { return m_autoPopup; }
    void SetAutoPopup(bool v) { m_autoPopup = v; }

    TNotifyEvent OnPopup;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    TPoint m_popupPoint;
    TComponent* m_popupComponent = nullptr;
    bool m_autoPopup = true;
};

// The application's popup list: the popup menus that exist and the hidden
// window that serves them.
class TPopupList : public TObject {
    VCL_CLASS(TPopupList, TObject)

public:
    ~TPopupList() override;
    // Made on first use. WM_CANCELMODE ends the tracking of the open popup;
    // WM_COMMAND clicks the item of a listed menu with that command.
    HWND GetWindow();
    void Add(TPopupMenu* menu);
    void Remove(TPopupMenu* menu);
    int GetCount() const { return int(m_menus.size()); }

private:
    static LRESULT windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    HWND m_window = 0;
    std::vector<TPopupMenu*> m_menus;
};

extern TPopupList* PopupList;

namespace vcl {
// The menu keys of a key message for the focused control: the popup menus
// of the control and its parents, the form's IsShortCut, then the
// application's; true when one took the key.
bool isMenuKey(TWinControl* focused, TWMKey& message);
// Ends the popup being tracked without a choice (WM_CANCELMODE); false when
// none is open.
bool cancelPopup();
// True while a popup is being tracked.
bool popupTracking();
// Tracks the menu below root opened at a screen point in the one modal
// loop; the chosen item, or null. VclPopupWindow.cpp.
TMenuItem* trackPopup(TMenuItem* root, int x, int y);
// The tracker lets go of an item that is being destroyed.
void popupItemDestroyed(TMenuItem* item);
// After a right click: the popup menu of the control (or of the nearest
// parent that has one) opens at the pointer when its AutoPopup is set.
void autoPopup(TControl* control);
}  // namespace vcl
