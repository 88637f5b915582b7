/*
 * Keeps menus as trees of items below a root item that each menu owns, and turns key presses and
 * popup choices into clicks on those items. Every item registers under a unique command id while
 * it exists. A shortcut key is matched by walking the tree and clicks its item at once. A popup
 * choice instead travels as a posted command id to the popup list's hidden window, which looks the
 * id up again in the listed menus. The tree itself is held together by parent pointers, so Insert,
 * Delete and the item destructor must change both sides together.
 */
#include "VclMenu.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "VclApplication.h"
#include "VclHint.h"

// Popup menus enter and leave this list in their constructor and destructor, so it must exist
// before the first one is made and outlast the last.
TPopupList* PopupList = new TPopupList();

// --- shortcuts ---------------------------------------------------------------
namespace {

struct KeyName {
    WORD key;
    const char* name;
};

// The keys with a German name; letters and digits stand for themselves.
const KeyName kKeyNames[] = {
    {VK_BACK, "Rück"},      {VK_TAB, "Tab"},      {VK_RETURN, "Eingabe"}, {VK_ESCAPE, "Esc"},
    {VK_SPACE, "Leer"},     {VK_PRIOR, "Bild auf"}, {VK_NEXT, "Bild ab"}, {VK_END, "Ende"},
    {VK_HOME, "Pos1"},      {VK_LEFT, "Links"},   {VK_UP, "Oben"},        {VK_RIGHT, "Rechts"},
    {VK_DOWN, "Unten"},     {VK_INSERT, "Einfg"}, {VK_DELETE, "Entf"},    {VK_ADD, "Num +"},
    {VK_SUBTRACT, "Num -"},
};

struct Modifier {
    TShortCut bit;
    const char* prefix;
};
const Modifier kModifiers[] = {{scShift, "Umschalt+"}, {scCtrl, "Strg+"}, {scAlt, "Alt+"}};

// The table is tried first, then letters and digits, then function keys: VK_F5 is 0x74, less VK_F1
// (0x70) plus 1 gives "F5". An empty result means the key has no name, which the callers test for.
AnsiString keyText(WORD key)
{
    for (const KeyName& k : kKeyNames)
        if (k.key == key)
            return k.name;
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return AnsiString(std::string(1, char(key)));
    if (key >= VK_F1 && key <= VK_F12)
        return "F" + IntToStr(int(key - VK_F1 + 1));
    return AnsiString();
}

bool sameText(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    // The casts keep bytes above 0x7F from reaching toupper as negative values, which is
    // undefined.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Searches by generating each key's name with keyText, so a name added there can be read back
// without a second table. Unnamed keys are skipped, so an empty text matches none. The search
// starts at 1 because 0 reports failure.
WORD keyFromText(const std::string& text)
{
    for (WORD key = 1; key < 0x100; ++key) {
        const AnsiString name = keyText(key);
        if (!name.IsEmpty() && sameText(name.std(), text))
            return key;
    }
    return 0;
}

}  // namespace

TShortCut ShortCut(WORD key, TShiftState shift)
{
    // The modifier bits live in the high byte, so a larger key code would be mistaken for
    // modifiers. With a valid key, 'S' (0x53) and Ctrl give 0x4053.
    if (key & 0xFF00)
        return scNone;
    TShortCut s = key;
    if (shift.Contains(ssShift))
        s |= scShift;
    if (shift.Contains(ssCtrl))
        s |= scCtrl;
    if (shift.Contains(ssAlt))
        s |= scAlt;
    return s;
}

void ShortCutToKey(TShortCut shortCut, WORD& key, TShiftState& shift)
{
    key = WORD(shortCut & 0xFF);
    shift.Clear();
    if (shortCut & scShift)
        shift << ssShift;
    if (shortCut & scCtrl)
        shift << ssCtrl;
    if (shortCut & scAlt)
        shift << ssAlt;
}

AnsiString ShortCutToText(TShortCut shortCut)
{
    const AnsiString name = keyText(WORD(shortCut & 0xFF));
    // Modifiers without a named key give no text at all, not a dangling "Strg+".
    if (name.IsEmpty())
        return AnsiString();
    AnsiString s;
    for (const Modifier& m : kModifiers)
        if (shortCut & m.bit)
            s += m.prefix;
    return s + name;
}

TShortCut TextToShortCut(const AnsiString& text)
{
    std::string rest = text.std();
    TShortCut mods = 0;
    // Repeats until a whole pass strips nothing, which is what allows any order. "Alt+Strg+F4"
    // loses "Alt+" in the first pass and "Strg+" in the second; the third finds nothing, leaving
    // "F4" (0x73) and the result 0xC073.
    for (bool found = true; found;) {
        found = false;
        for (const Modifier& m : kModifiers) {
            const std::string p = m.prefix;
            // A modifier prefix only where a key name follows it ("Strg++"
            // is not offered: "Num +" is the plus key).
            if (rest.size() > p.size() && sameText(rest.substr(0, p.size()), p)) {
                mods |= m.bit;
                rest.erase(0, p.size());
                found = true;
            }
        }
    }
    const WORD key = keyFromText(rest);
    return key ? TShortCut(key | mods) : scNone;
}

AnsiString StripHotkey(const AnsiString& caption)
{
    std::string out;
    const std::string& s = caption.std();
    for (std::size_t i = 0; i < s.size(); ++i) {
        // In "A&&B" the first mark emits one '&' and the index moves onto the second, which is not
        // emitted again, giving "A&B". In "&Datei" the mark is dropped and the letter after it
        // copied. A single '&' at the end vanishes.
        if (s[i] == '&') {
            if (i + 1 < s.size() && s[i + 1] == '&')
                out += '&';
            ++i;
            if (i < s.size() && s[i] != '&')
                out += s[i];
            continue;
        }
        out += s[i];
    }
    return AnsiString(out);
}

char GetHotkey(const AnsiString& caption)
{
    const std::string& s = caption.std();
    // Stopping one short of the end means a trailing '&' marks nothing. Pairs are skipped whole,
    // so "A && &B" gives 'B'.
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
        if (s[i] != '&')
            continue;
        if (s[i + 1] == '&') {
            ++i;
            continue;
        }
        return char(std::toupper(static_cast<unsigned char>(s[i + 1])));
    }
    return 0;
}

// --- TMenuItem ---------------------------------------------------------------
namespace {

// The items that exist by their command ids.
std::map<WORD, TMenuItem*>& commands()
{
    // Allocated and not freed, so items destroyed during program shutdown can still erase
    // themselves from the map.
    static auto* m = new std::map<WORD, TMenuItem*>;
    return *m;
}

WORD newCommand()
{
    static WORD next = 0;
    auto& used = commands();
    // 0 is no command; ids are taken again only after 65535 others.
    for (int tries = 0; tries < 0x10000; ++tries) {
        // The counter wraps from 65535 to 0, which the test below skips. The 0x10000 tries visit
        // each WORD value once, so falling out of the loop means every id is taken.
        ++next;
        if (next != 0 && !used.count(next))
            return next;
    }
    throw EMenuError("Zu viele Menüpunkte");
}

EMenuError indexError() { return EMenuError("Menüindex außerhalb des gültigen Bereichs"); }

}  // namespace

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner)
{
    m_command = newCommand();
    commands()[m_command] = this;
}

// The popup tracker and the hint code are told first, while the item is still complete. Leaving
// the parent here keeps its list free of dangling pointers, and Clear relies on it to make
// progress.
TMenuItem::~TMenuItem()
{
    vcl::popupItemDestroyed(this);
    vcl::hintMenuItemDestroyed(this);
    if (m_parent)
        m_parent->Remove(this);
    Clear();
    commands().erase(m_command);
    delete m_bitmap;
}

void TMenuItem::SetChecked(bool v)
{
    m_checked = v;
    if (!v || !m_radioItem || !m_parent)
        return;
    // Siblings are changed through the field, not the setter, so this does not recurse. Unchecking
    // an item leaves the others alone, so a group may have none checked.
    for (TMenuItem* sibling : m_parent->m_items)
        if (sibling != this && sibling->m_radioItem && sibling->m_groupIndex == m_groupIndex)
            sibling->m_checked = false;
}

void TMenuItem::SetRadioItem(bool v)
{
    m_radioItem = v;
    // An already checked item that joins the radio items must push out the one checked so far;
    // SetChecked does that. A changed group index needs the same.
    if (v && m_checked)
        SetChecked(true);
}

void TMenuItem::SetGroupIndex(BYTE v)
{
    m_groupIndex = v;
    if (m_radioItem && m_checked)
        SetChecked(true);
}

TBitmap* TMenuItem::GetBitmap()
{
    if (!m_bitmap)
        m_bitmap = new TBitmap();
    return m_bitmap;
}

TMenuItem* TMenuItem::GetItem(int index) const
{
    if (index < 0 || index >= GetCount())
        throw indexError();
    return m_items[std::size_t(index)];
}

void TMenuItem::Insert(int index, TMenuItem* item)
{
    if (!item)
        return;
    if (item->m_parent)
        throw EMenuError("Menüpunkt ist bereits eingefügt");
    // Walks from this item up to the root. Accepting an ancestor would close a ring, and
    // GetParentMenu would then never reach an end.
    for (const TMenuItem* p = this; p; p = p->m_parent)
        if (p == item)
            throw EMenuError("Menüpunkt kann nicht in sich selbst eingefügt werden");
    // An index equal to the count is valid and appends, unlike in GetItem.
    if (index < 0 || index > GetCount())
        throw indexError();
    m_items.insert(m_items.begin() + index, item);
    item->m_parent = this;
    // The newcomer wins: if it arrives checked, the checked radio item of its group here is
    // unchecked.
    if (item->m_radioItem && item->m_checked)
        item->SetChecked(true);
}

void TMenuItem::Delete(int index)
{
    // GetItem throws on a bad index before anything has changed.
    TMenuItem* item = GetItem(index);
    m_items.erase(m_items.begin() + index);
    item->m_parent = nullptr;
}

void TMenuItem::Remove(TMenuItem* item)
{
    const int i = IndexOf(item);
    if (i < 0)
        throw EMenuError("Menüpunkt nicht gefunden");
    Delete(i);
}

int TMenuItem::IndexOf(const TMenuItem* item) const
{
    const auto it = std::find(m_items.begin(), m_items.end(), item);
    return it == m_items.end() ? -1 : int(it - m_items.begin());
}

void TMenuItem::Clear()
{
    while (!m_items.empty())
        delete m_items.back();  // leaves m_items in its destructor
}

TMenuItem* TMenuItem::Find(const AnsiString& caption) const
{
    const AnsiString wanted = StripHotkey(caption);
    for (TMenuItem* item : m_items)
        if (StripHotkey(item->m_caption) == wanted)
            return item;
    return nullptr;
}

TMenu* TMenuItem::GetParentMenu() const
{
    // Only a root carries the menu pointer, so a tree not attached to a menu yields null.
    const TMenuItem* p = this;
    while (p->m_parent)
        p = p->m_parent;
    return p->m_menu;
}

int TMenuItem::GetMenuIndex() const { return m_parent ? m_parent->IndexOf(this) : -1; }

void TMenuItem::SetMenuIndex(int index)
{
    TMenuItem* parent = m_parent;
    if (!parent)
        return;
    parent->Remove(this);
    // The index counts positions after the item was taken out. With three items, moving the first
    // to 5 leaves a count of 2, so it is clamped to 2 and the item ends up last.
    parent->Insert(std::clamp(index, 0, parent->GetCount()), this);
}

void TMenuItem::Click()
{
    if (m_enabled && OnClick)
        OnClick(this);
}

// --- TMenu -------------------------------------------------------------------
namespace {

// The starting item itself is not tested. A disabled item is only passed over as a match; its
// sub-items are still searched, even with enabledOnly.
TMenuItem* findDepthFirst(TMenuItem* item, int value, TFindItemKind kind, bool enabledOnly)
{
    for (int i = 0; i < item->GetCount(); ++i) {
        TMenuItem* c = item->GetItem(i);
        const int v = kind == fkCommand ? int(c->GetCommand()) : int(c->GetShortCut());
        if (v == value && (!enabledOnly || c->GetEnabled()))
            return c;
        if (TMenuItem* found = findDepthFirst(c, value, kind, enabledOnly))
            return found;
    }
    return nullptr;
}

}  // namespace

TMenu::TMenu(TComponent* owner) : TComponent(owner)
{
    m_items = new TMenuItem(this);
    m_items->m_menu = this;
}

TMenu::~TMenu()
{
    // The root goes with the owned components; it must not point back here
    // while they are freed.
    m_items->m_menu = nullptr;
}

TMenuItem* TMenu::FindItem(int value, TFindItemKind kind) const
{
    // Items without a shortcut store 0, so a search for 0 would return the first of those.
    if (kind == fkShortCut && value == 0)
        return nullptr;
    return findDepthFirst(m_items, value, kind, false);
}

bool TMenu::IsShortCut(const TWMKey& message)
{
    const TShortCut s = ShortCut(message.CharCode, KeyboardStateToShiftState());
    if (s == scNone || (s & 0xFF) == 0)
        return false;
    // Skipping disabled items lets a later enabled item with the same shortcut take the key.
    TMenuItem* item = findDepthFirst(m_items, int(s), fkShortCut, true);
    if (!item)
        return false;
    item->Click();
    return true;
}

bool TMenu::DispatchCommand(WORD command)
{
    TMenuItem* item = FindItem(command, fkCommand);
    if (!item)
        return false;
    // The search includes disabled items, so true means the command was found here; Click itself
    // does nothing for a disabled one.
    item->Click();
    return true;
}

// --- TPopupMenu --------------------------------------------------------------
TPopupMenu::TPopupMenu(TComponent* owner) : TMenu(owner) { PopupList->Add(this); }

TPopupMenu::~TPopupMenu() { PopupList->Remove(this); }

void TPopupMenu::SetPopupComponent(TComponent* component)
{
    // The old component is released before the new one is registered, so setting the same
    // component again leaves it registered.
    if (m_popupComponent)
        m_popupComponent->RemoveFreeNotification(this);
    m_popupComponent = component;
    if (component)
        component->FreeNotification(this);
}

void TPopupMenu::Notification(TComponent* component, TOperation operation)
{
    TMenu::Notification(component, operation);
    // The component is being destroyed, so the pointer is dropped before anyone can read it.
    if (operation == opRemove && component == m_popupComponent)
        m_popupComponent = nullptr;
}

void TPopupMenu::Popup(int x, int y)
{
    if (vcl::popupTracking())
        return;
    // Stored before OnPopup, so the handler can read the point. The handler may also change the
    // items, since tracking starts only after it returns.
    m_popupPoint = TPoint(x, y);
    if (OnPopup)
        OnPopup(this);
    TMenuItem* chosen = vcl::trackPopup(GetItems(), x, y);
    // Posting lets Popup return before OnClick runs. The message carries the id, not the pointer,
    // so an item freed in between is simply not found.
    if (chosen)
        PostMessageA(PopupList->GetWindow(), WM_COMMAND, WPARAM(chosen->GetCommand()), 0);
}

// --- TPopupList --------------------------------------------------------------
TPopupList::~TPopupList()
{
    if (m_window)
        DestroyWindow(m_window);
}

LRESULT TPopupList::windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CANCELMODE: vcl::cancelPopup(); return 0;
    case WM_COMMAND: {
        const WORD command = WORD(wParam & 0xFFFF);
        // Only items of menus that still exist: the menu may be gone by the
        // time the posted command arrives.
        const std::vector<TPopupMenu*> menus = PopupList->m_menus;
        // Walks a copy because a click handler may create or destroy menus and so change the list.
        // Ids are unique among existing items, so the first menu that finds the command ends the
        // search.
        for (TPopupMenu* m : menus) {
            try {
                if (m->DispatchCommand(command))
                    return 0;
            } catch (Exception& e) {
                vcl::handleException(m, e);
                return 0;
            }
        }
        return 0;
    }
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

HWND TPopupList::GetWindow()
{
    // The IsWindow check replaces a window that was destroyed elsewhere while the handle was kept.
    if (!m_window || !IsWindow(m_window)) {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &TPopupList::windowProc;
        wc.lpszClassName = "TPopupListWindow";
        WNDCLASSEXA existing{};
        existing.cbSize = sizeof existing;
        // The class outlives a destroyed window, and registering the same name twice would fail.
        if (!GetClassInfoExA(0, wc.lpszClassName, &existing))
            RegisterClassExA(&wc);
        m_window = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 0, 0, 0, 0, 0, nullptr);
    }
    return m_window;
}

void TPopupList::Add(TPopupMenu* menu)
{
    if (std::find(m_menus.begin(), m_menus.end(), menu) == m_menus.end())
        m_menus.push_back(menu);
}

void TPopupList::Remove(TPopupMenu* menu)
{
    m_menus.erase(std::remove(m_menus.begin(), m_menus.end(), menu), m_menus.end());
}

// --- the key route -----------------------------------------------------------
namespace vcl {

bool isMenuKey(TWinControl* focused, TWMKey& message)
{
    // The innermost control comes first, so its popup menu wins over a parent's for the same
    // shortcut.
    for (TControl* c = focused; c; c = c->GetParent()) {
        TPopupMenu* popup = c->GetPopupMenu();
        if (popup && popup->IsShortCut(message))
            return true;
    }
    // Without a focused control the form stays null and only the application is asked.
    TCustomForm* form = focused ? focused->GetParentForm() : nullptr;
    if (form && form->IsShortCut(message))
        return true;
    return Application->shortCutAfter(form, message);
}

void autoPopup(TControl* control)
{
    for (TControl* c = control; c; c = c->GetParent()) {
        TPopupMenu* menu = c->GetPopupMenu();
        if (!menu)
            continue;
        if (menu->GetAutoPopup()) {
            POINT p{};
            GetCursorPos(&p);
            // Set before Popup so that an OnPopup handler already sees which control was clicked.
            menu->SetPopupComponent(c);
            menu->Popup(p.x, p.y);
        }
        // The nearest menu ends the search even when its AutoPopup is off, so a control can keep a
        // parent's menu from opening.
        return;
    }
}

}  // namespace vcl
