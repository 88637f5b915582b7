// The scripted steps of every skinned window: what a test or ghtool sends as
// WM_MODALSTEP while the form runs its modal loop (or shows modeless). A
// step names a control by its VCL name or its component's name and goes
// through the input path where a person would use the mouse or the keys, so
// modified flags and the change handlers that act only on the user's
// changes behave as for a person. What a step shows is written to the
// common dialogs' output.
//
//   press CAPTION            the button with that caption
//   click NAME               a click in the middle of the control
//   type NAME TEXT           focus, select all, then the text's keys
//   key NAME KEYS...         focus, then each key (shift+, ctrl+, alt+)
//   check NAME 0|1           a click when the box is not so already
//   choose NAME INDEX        the item of a combo, list box or radio group
//   slide NAME POS           a track bar or scroll bar moved there
//   page NAME INDEX          a click on the page control's tab
//   mouse NAME down|move|up|dbl X,Y [right] [shift] [ctrl]
//   drag NAME X1,Y1 X2,Y2    press, move and release
//   popup NAME X,Y CAPTION   the control's context menu: each item printed
//                            ("item CAPTION enabled=0|1 checked=0|1"), then
//                            CAPTION (or PARENT/CAPTION) picked
//   drop NAME X,Y FILE...    files dropped on the control at the point
//   resize W,H               the form's outer size, as dragging its border
//   wait MS                  the program runs on for that long
//   close                    the title bar's close
//   shot [NAME] FILE.ppm     client pixels of the form or the control
//   dump                     the form and every control, one line each

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "CommDlgFile.h"
#include "GcButton.h"
#include "GcCheckBox.h"
#include "GcComponent.h"
#include "GcEdit.h"
#include "PlatClock.h"
#include "PlatEditEngine.h"
#include "PlatFileDrop.h"
#include "PlatFocus.h"
#include "PlatHotKey.h"
#include "PlatInput.h"
#include "PlatModal.h"
#include "PlatPaint.h"
#include "SkinForm.h"
#include "VclApplication.h"
#include "VclButtons.h"
#include "VclComCtrls.h"
#include "VclExtCtrls.h"
#include "VclMenu.h"
#include "VclNumEdits.h"
#include "VclStdCtrls.h"

namespace {

void out(const std::string& line)
{
    plat::commonDialogOutput(line);
}

// Escapes quotes, backslashes and line breaks so a value stays on one output line; callers put the
// surrounding quotes on themselves. A text of a"b comes out as a\"b.
std::string quoted(const std::string& text)
{
    std::string q;
    for (char c : text) {
        // The backslash goes in first and the character itself is added by the chain below, so a
        // quote or backslash becomes two characters.
        if (c == '"' || c == '\\')
            q += '\\';
        if (c == '\n')
            q += "\\n";
        else if (c == '\r')
            q += "\\r";
        else
            q += c;
    }
    return q;
}

// Null for a control that is no XCustomControl and for a null control, since dynamic_cast passes
// null through. Callers use the null to choose the plain VCL way of asking for a name, text or
// state.
GcComponent* componentOf(TControl* control)
{
    auto* native = dynamic_cast<XCustomControl*>(control);
    return native ? native->getComponent() : nullptr;
}

std::string nameOf(TControl* control)
{
    // A component's name wins even when it is empty; there is no falling back to the VCL name in
    // that case.
    if (GcComponent* c = componentOf(control))
        return c->getName().c_str();
    return control->GetName().c_str();
}

std::string textOf(TControl* control)
{
    if (GcComponent* c = componentOf(control)) {
        // The caption of a GcButton and the edit text of a GcEdit come from their own getters;
        // other components answer with getText.
        if (auto* button = dynamic_cast<GcButton*>(c))
            return button->getCaption().c_str();
        if (auto* edit = dynamic_cast<GcEdit*>(c))
            return edit->getEditText().c_str();
        return c->getText().c_str();
    }
    if (auto* combo = dynamic_cast<TCustomComboBox*>(control))
        return combo->GetText().c_str();
    return control->GetText().c_str();
}

// The edit inside a component that wraps one: it takes the keys.
TControl* inputOf(TControl* control)
{
    // A control without a GcEdit behind it comes back unchanged, so callers may pass whatever
    // findNamed returned.
    if (auto* edit = dynamic_cast<GcEdit*>(componentOf(control)))
        return edit->getVclEdit();
    return control;
}

// A control only a component has inside it: the dump shows the component.
bool isInnerPart(TControl* control)
{
    // All four conditions must hold: a child of a component that has a name of its own, or a
    // component of its own, is still dumped.
    return control->GetParent() && componentOf(control->GetParent()) && !componentOf(control) &&
           control->GetName().IsEmpty();
}

// Every control below the parent, each before its children, in the order
// the parent holds them.
void collect(TWinControl* parent, std::vector<TControl*>& all)
{
    // Appends without clearing the vector and leaves the parent itself out, so dumpForm prints the
    // form's line separately.
    for (int i = 0; i < parent->GetControlCount(); ++i) {
        TControl* c = parent->GetControl(i);
        all.push_back(c);
        if (auto* w = dynamic_cast<TWinControl*>(c))
            collect(w, all);
    }
}

// The comparison is exact, case included, and with duplicate names the first control in collect's
// order is returned. Unnamed controls have an empty name, so an empty search name would match one
// of them.
TControl* findNamed(SkinForm* form, const std::string& name)
{
    std::vector<TControl*> all;
    collect(form, all);
    for (TControl* c : all)
        if (nameOf(c) == name)
            return c;
    return nullptr;
}

// The first word and the rest, blanks around them dropped.
std::string firstWord(std::string& rest)
{
    // Cuts the word off the front of rest, so repeated calls walk through the arguments: "10,5
    // right" returns "10,5" and leaves "right". Just one blank after the word is removed; further
    // blanks stay in rest and become part of a text to type.
    std::size_t p = rest.find_first_not_of(' ');
    if (p == std::string::npos) {
        // A rest of nothing but blanks is emptied, so loops that read words until an empty one
        // also leave rest empty.
        rest.clear();
        return "";
    }
    std::size_t e = rest.find(' ', p);
    std::string word = rest.substr(p, e == std::string::npos ? std::string::npos : e - p);
    rest = e == std::string::npos ? "" : rest.substr(e + 1);
    return word;
}

// Reads "X,Y" with optional signs. The outputs may already be changed when it returns false, so
// they count only after a true result.
bool parsePoint(const std::string& text, int& x, int& y)
{
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos)
        return false;
    try {
        std::size_t a = 0, b = 0;
        x = std::stoi(text.substr(0, comma), &a);
        y = std::stoi(text.substr(comma + 1), &b);
        // Both numbers must use up their whole part. For "10,25" the comma is at 2, a is 2 and b
        // is 2, equal to 5 - 2 - 1; for "12x,5" a is 2 but the comma is at 3, so it is refused.
        return a == comma && b == text.size() - comma - 1;
    } catch (...) {
        return false;
    }
}

// An empty text makes stoi throw, as does a number too large for int, so a missing argument is
// refused just like a bad one.
bool parseNumber(const std::string& text, int& v)
{
    try {
        std::size_t used = 0;
        v = std::stoi(text, &used);
        // Trailing characters are refused: "5x" uses one character of two.
        return used == text.size();
    } catch (...) {
        return false;
    }
}

// The stamp of the last event fed, shared by keys and mouse so both stand on one time line.
uint32_t g_inputTime = 0;

void feed(plat::InputEvent e)
{
    const uint32_t now = uint32_t(plat::monotonicMilliseconds());
    // Makes each stamp later than the one before even when the clock has not moved on: after 1000,
    // a clock still at 1000 gives 1001, while a clock at 1500 gives 1500.
    g_inputTime = std::max(g_inputTime + 1, now);
    e.time = g_inputTime;
    plat::postInput(e);
}

void feedKey(UINT vk, bool down, uint32_t codePoint)
{
    plat::InputEvent e;
    e.type = down ? plat::InputEvent::Type::KeyDown : plat::InputEvent::Type::KeyUp;
    e.vk = vk;
    // The character travels with the key going down; the release carries none, so one press yields
    // one character.
    e.codePoint = down ? codePoint : 0;
    feed(e);
}

// Modifiers go down before the key and come up after it in reverse order, so the key arrives while
// they are held. Without the releases the next step's keys and clicks would still be modified.
void pressKey(UINT vk, UINT mods, uint32_t codePoint)
{
    if (mods & MOD_SHIFT)
        feedKey(VK_SHIFT, true, 0);
    if (mods & MOD_CONTROL)
        feedKey(VK_CONTROL, true, 0);
    if (mods & MOD_ALT)
        feedKey(VK_MENU, true, 0);
    feedKey(vk, true, codePoint);
    feedKey(vk, false, 0);
    if (mods & MOD_ALT)
        feedKey(VK_MENU, false, 0);
    if (mods & MOD_CONTROL)
        feedKey(VK_CONTROL, false, 0);
    if (mods & MOD_SHIFT)
        feedKey(VK_SHIFT, false, 0);
}

// The window that takes the control's keys and mouse (a windowless
// control's parent).
HWND windowOf(TControl* control)
{
    if (auto* w = dynamic_cast<TWinControl*>(control))
        return w->GetHandle();
    // Zero when a windowless control has no parent yet.
    return control->GetParent() ? control->GetParent()->GetHandle() : 0;
}

// A point of the control's client area on the screen.
POINT screenPoint(TControl* control, int x, int y)
{
    POINT p{x, y};
    // A windowless control has no client area of its own for ClientToScreen, so the point is first
    // moved into the parent's: 5,5 in a control at 40,10 becomes 45,15 there.
    if (!dynamic_cast<TWinControl*>(control)) {
        p.x += control->GetLeft();
        p.y += control->GetTop();
    }
    ClientToScreen(windowOf(control), &p);
    return p;
}

void mouseEvent(plat::InputEvent::Type type, POINT p, int button)
{
    plat::InputEvent e;
    e.type = type;
    e.x = p.x;
    e.y = p.y;
    e.button = button;
    feed(e);
}

// The pointer is moved to the point before the button goes down, so the press does not come from
// wherever the last step left the mouse. Button 1 is the left one and 3 the right, as the mouse
// step sets them.
void clickAt(POINT p, int button = 1)
{
    mouseEvent(plat::InputEvent::Type::Move, p, button);
    mouseEvent(plat::InputEvent::Type::ButtonDown, p, button);
    mouseEvent(plat::InputEvent::Type::ButtonUp, p, button);
}

void clickMiddle(TControl* control)
{
    clickAt(screenPoint(control, control->GetWidth() / 2, control->GetHeight() / 2));
}

void focus(TControl* control)
{
    // Does nothing for a windowless control, which cannot hold the focus. Where there is a parent
    // form, its active control is set before the window focus, so the two agree.
    if (auto* w = dynamic_cast<TWinControl*>(control)) {
        if (TCustomForm* form = w->GetParentForm())
            form->SetActiveControl(w);
        w->SetFocus();
    }
}

void typeText(const std::string& text)
{
    // Decoding first gives one key press for each code point, not for each byte, so text beyond
    // ASCII arrives as whole characters.
    for (char32_t c : plat::decodeUtf8(text)) {
        UINT vk = 0xE2;  // a key that only types its character
        // Digits and capitals have key codes equal to their ASCII values, and small letters are
        // mapped to the capital: 'a' is 97 - 97 + 65 = 65. Shift is never pressed here; 'a' and
        // 'A' use the same key and differ in the code point alone.
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))
            vk = UINT(c);
        else if (c >= 'a' && c <= 'z')
            vk = UINT(c - 'a' + 'A');
        pressKey(vk, 0, uint32_t(c));
    }
}

// The client pixels of hwnd after the whole form (form) is painted anew.
void shotOf(HWND form, HWND hwnd, const std::string& path)
{
    // The whole form is repainted, not just hwnd, and pending messages are run afterwards.
    // GdiFlush then finishes batched drawing, which must be done before the bitmap's memory is
    // read directly.
    RedrawWindow(form, nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_ERASENOW);
    Application->ProcessMessages();
    GdiFlush();
    POINT origin{};
    HBITMAP surface = plat::windowSurface(hwnd, &origin);
    DIBSECTION ds{};
    RECT client{};
    GetClientRect(hwnd, &client);
    // A bitmap that is not a DIB section reports null bits, so this check also stops the pointer
    // arithmetic below from running on it.
    if (!surface || !GetObjectA(surface, sizeof ds, &ds) || !ds.dsBm.bmBits) {
        out("error the window has no surface");
        return;
    }
    const int w = client.right, h = client.bottom;
    std::ofstream file(path, std::ios::binary);
    // Binary PPM: a text header, then three bytes a pixel from the top row down. The file is
    // opened in binary mode because newline translation would corrupt the pixel bytes.
    file << "P6\n" << w << " " << h << "\n255\n";
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int sx = origin.x + x, sy = origin.y + y;
            char rgb[3] = {0, 0, 0};
            // A client pixel that lies outside the surface is written black, so the file holds
            // exactly the w times h pixels its header promises.
            if (sx >= 0 && sy >= 0 && sx < ds.dsBm.bmWidth && sy < ds.dsBm.bmHeight) {
                // Rows are bmWidthBytes apart and pixels four bytes, so the surface must have 32
                // bits a pixel with its top row first. With 400 bytes a row, the pixel at 3,2
                // starts at 2 * 400 + 3 * 4 = 812.
                const auto* p = static_cast<const uint8_t*>(ds.dsBm.bmBits) +
                                std::ptrdiff_t(sy) * ds.dsBm.bmWidthBytes + std::ptrdiff_t(sx) * 4;
                // Memory holds blue, green, red; the file wants red, green, blue.
                rgb[0] = char(p[2]);
                rgb[1] = char(p[1]);
                rgb[2] = char(p[0]);
            }
            file.write(rgb, 3);
        }
    // Stream errors stick, so this one test covers a file that could not be opened as well as a
    // write that failed in the loop.
    if (!file)
        out("error " + path + ": not written");
}

// Items joined by "|", with no separator before the first; an empty list gives an empty string. A
// "|" inside an item is not escaped, so a reader cannot tell it from a separator.
std::string itemsOf(TStrings* items)
{
    std::string s;
    for (int i = 0; i < items->GetCount(); ++i)
        s += (i ? "|" : "") + std::string(items->Get(i).c_str());
    return s;
}

std::string parentName(TControl* control)
{
    TWinControl* parent = control->GetParent();
    if (!parent)
        return "none";
    // A name is given bare, while an unnamed parent is described by its text in quotes, which
    // keeps the two apart in the dump.
    const std::string name = nameOf(parent);
    if (!name.empty())
        return name;
    auto* form = dynamic_cast<SkinForm*>(parent);
    return "\"" + quoted(form ? std::string(form->getCaption().c_str()) : textOf(parent)) + "\"";
}

void dumpControl(TControl* c)
{
    char line[256];
    auto* w = dynamic_cast<TWinControl*>(c);
    GcComponent* component = componentOf(c);
    // The order of the casts decides the kind: a component that is both a GcNumEdit and a GcEdit
    // is reported as GcNumEdit. Components of other kinds share one general name, and plain
    // controls give their VCL class name.
    const char* kind = component ? (dynamic_cast<GcButton*>(component)     ? "GcButton"
                                    : dynamic_cast<GcCheckBox*>(component) ? "GcCheckBox"
                                    : dynamic_cast<GcNumEdit*>(component)  ? "GcNumEdit"
                                    : dynamic_cast<GcEdit*>(component)     ? "GcEdit"
                                                                           : "GcComponent")
                                 : c->ClassName();
    // Visible and enabled come from the component where there is one, and a windowless control
    // shows tab order -1. snprintf cuts this part at 255 characters; text and hint, which may be
    // long, are appended to the string afterwards.
    std::snprintf(line, sizeof line, "control %s %s parent=%s bounds=%d,%d,%d,%d taborder=%d visible=%d enabled=%d",
                  nameOf(c).c_str(), kind, parentName(c).c_str(), c->GetLeft(), c->GetTop(), c->GetWidth(),
                  c->GetHeight(), w ? w->GetTabOrder() : -1, component ? int(component->isVisible()) : int(c->GetVisible()),
                  component ? int(component->isEnabled()) : int(c->GetEnabled()));
    std::string s = line;
    s += " text=\"" + quoted(textOf(c)) + "\"";
    const std::string hint = component ? component->getHint().c_str() : c->GetHint().c_str();
    if (!hint.empty())
        s += " hint=\"" + quoted(hint) + "\"";
    auto range = [&s](int lo, int hi) { s += " range=" + std::to_string(lo) + "," + std::to_string(hi); };
    // The first matching cast adds the extra fields. For a plain control component is null, so the
    // Gc casts fail and the chain goes on to the VCL classes; a control that matches nothing gets
    // no extra fields.
    if (auto* b = dynamic_cast<GcButton*>(component)) {
        s += std::string(" down=") + (b->isDown() ? "1" : "0");
    } else if (auto* b = dynamic_cast<GcNumEdit*>(component)) {
        char v[96];
        // %g keeps six significant digits, so 1234567 shows as 1.23457e+06; a comparison against
        // the dump has to allow for that.
        std::snprintf(v, sizeof v, " value=%g range=%g,%g", b->getValue(), b->getMinimum(), b->getMaximum());
        s += v;
    }
    else if (auto* b = dynamic_cast<GcCheckBox*>(component))
        s += std::string(" checked=") + (b->isChecked() ? "1" : "0");
    else if (auto* b = dynamic_cast<TCheckBox*>(c))
        s += std::string(" checked=") + (b->GetChecked() ? "1" : "0");
    else if (auto* b = dynamic_cast<TRadioButton*>(c))
        s += std::string(" checked=") + (b->GetChecked() ? "1" : "0");
    else if (auto* b = dynamic_cast<TSpeedButton*>(c))
        s += std::string(" down=") + (b->GetDown() ? "1" : "0");
    else if (auto* b = dynamic_cast<TCustomComboBox*>(c))
        s += " index=" + std::to_string(b->GetItemIndex()) + " items=\"" + quoted(itemsOf(b->GetItems())) + "\"";
    else if (auto* b = dynamic_cast<TCustomListBox*>(c))
        s += " index=" + std::to_string(b->GetItemIndex()) + " items=\"" + quoted(itemsOf(b->GetItems())) + "\"";
    else if (auto* b = dynamic_cast<TCustomRadioGroup*>(c))
        s += " index=" + std::to_string(b->GetItemIndex()) + " items=\"" + quoted(itemsOf(b->GetItems())) + "\"";
    else if (auto* b = dynamic_cast<TIntEdit*>(c)) {
        s += " value=" + std::to_string(b->GetPosition());
        range(b->GetMin(), b->GetMax());
    } else if (auto* b = dynamic_cast<TFloatEdit*>(c)) {
        char v[64];
        std::snprintf(v, sizeof v, " value=%g range=%g,%g", double(b->GetPosition()), double(b->GetMin()),
                      double(b->GetMax()));
        s += v;
    } else if (auto* b = dynamic_cast<TTrackBar*>(c)) {
        range(b->GetMin(), b->GetMax());
        s += " position=" + std::to_string(b->GetPosition()) + " frequency=" + std::to_string(b->GetFrequency());
    } else if (auto* b = dynamic_cast<TProgressBar*>(c)) {
        range(b->GetMin(), b->GetMax());
        s += " position=" + std::to_string(b->GetPosition());
    } else if (auto* b = dynamic_cast<TUpDown*>(c)) {
        range(b->GetMin(), b->GetMax());
        s += " position=" + std::to_string(b->GetPosition());
    } else if (auto* b = dynamic_cast<TScrollBar*>(c)) {
        range(b->GetMin(), b->GetMax());
        s += " position=" + std::to_string(b->GetPosition());
    } else if (auto* b = dynamic_cast<TPageControl*>(c)) {
        s += " page=" + std::to_string(b->GetActivePageIndex());
    } else if (auto* b = dynamic_cast<TTabSheet*>(c)) {
        s += std::string(" tab=") + (b->GetTabVisible() ? "1" : "0");
    }
    out(s);
}

void dumpForm(SkinForm* form)
{
    char line[512];
    // The quoted caption is a temporary that lives until the call ends, so its c_str may be passed
    // here but must not be kept in a pointer beforehand.
    std::snprintf(line, sizeof line, "form %s caption=\"%s\" bounds=%d,%d,%d,%d client=%d,%d closebutton=%d font=\"%s\"",
                  form->ClassName(), quoted(form->getCaption().c_str()).c_str(), form->getLeft(), form->getTop(),
                  form->getWidth(), form->getHeight(), form->getClientWidth(), form->getClientHeight(),
                  form->getTitleCloseButton() ? 1 : 0, form->GetFont()->GetName().c_str());
    out(line);
    std::vector<TControl*> all;
    collect(form, all);
    for (TControl* c : all)
        if (!isInnerPart(c))
            dumpControl(c);
}

// A button, check box or radio button of the form by the caption it shows
// (accelerator marks ignored).
TControl* findCaptioned(SkinForm* form, const std::string& caption)
{
    std::vector<TControl*> all;
    collect(form, all);
    for (TControl* c : all) {
        // Labels, edits and other controls can show the same caption, so those that cannot be
        // pressed are left out before the texts are compared.
        const bool pressable = dynamic_cast<GcButton*>(componentOf(c)) || dynamic_cast<GcCheckBox*>(componentOf(c)) ||
                               dynamic_cast<TButtonControl*>(c) || dynamic_cast<TSpeedButton*>(c);
        if (!pressable)
            continue;
        // Each '&' is dropped from the control's text but not from the caption searched for:
        // "E&xit" is found by "Exit", not by "E&xit". With equal captions the first in collect's
        // order is taken.
        std::string t;
        for (char ch : textOf(c))
            if (ch != '&')
                t += ch;
        if (t == caption)
            return c;
    }
    return nullptr;
}

void press(TControl* c)
{
    // A button with its own window gets BM_CLICK by SendMessage, so its handler has run when this
    // returns. The others get posted mouse events.
    if (auto* b = dynamic_cast<TButtonControl*>(c))
        SendMessageA(b->GetHandle(), BM_CLICK, 0, 0);
    else
        clickMiddle(c);
}

// Sets ok when the item was reached and otherwise leaves it alone, so the caller must pass it in
// as false. An index outside a combo's or list box's items returns early and the step is reported
// as not understood.
void choose(TControl* c, int index, bool& ok)
{
    if (auto* combo = dynamic_cast<TCustomComboBox*>(c)) {
        if (index < 0 || index >= combo->GetItems()->GetCount())
            return;
        focus(combo);
        // Drops the list and clicks the item, as the user does.
        combo->SetDroppedDown(true);
        if (HWND list = combo->ListHandle()) {
            // The middle of the item's row: index 3 at height 16 gives 3 * 16 + 8 = 56. The
            // message carries y in its high word and an x just inside the list's left edge in its
            // low word.
            const int y = index * combo->GetItemHeight() + combo->GetItemHeight() / 2;
            SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, LPARAM((y & 0xFFFF) << 16 | 2));
        }
        ok = true;
    } else if (auto* list = dynamic_cast<TCustomListBox*>(c)) {
        if (index < 0 || index >= list->GetItems()->GetCount())
            return;
        // ItemRect is in the list's client coordinates; screenPoint converts the middle of it for
        // the click.
        const TRect r = list->ItemRect(index);
        clickAt(screenPoint(list, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
        ok = true;
    } else if (auto* group = dynamic_cast<TCustomRadioGroup*>(c)) {
        if (TRadioButton* button = group->GetButton(index)) {
            SendMessageA(button->GetHandle(), BM_CLICK, 0, 0);
            ok = true;
        }
    }
}

// The item lines of a menu level (sub-items under "PARENT/"); the item of
// path, or null.
TMenuItem* listMenu(TMenuItem* root, const std::string& prefix, const std::string& path)
{
    // The walk does not stop at a match, since every level has to be printed. If two items have
    // the same full path, the later one is returned.
    TMenuItem* found = nullptr;
    for (int i = 0; i < root->GetCount(); ++i) {
        TMenuItem* item = root->GetItem(i);
        // Separators and hidden items are passed over together with whatever is below them, so
        // these can be neither listed nor picked.
        if (!item->GetVisible() || item->IsLine())
            continue;
        std::string caption;
        for (char ch : std::string(item->GetCaption().c_str()))
            if (ch != '&')
                caption += ch;
        // The full path is built from the captions without their '&', as in "File/Open", and the
        // same string is both printed and compared. A sub-item must therefore be asked for with
        // its parents.
        const std::string name = prefix + caption;
        out("item " + name + " enabled=" + (item->GetEnabled() ? "1" : "0") +
            " checked=" + (item->GetChecked() ? "1" : "0"));
        if (name == path)
            found = item;
        if (item->GetCount() > 0)
            if (TMenuItem* below = listMenu(item, name + "/", path))
                found = below;
    }
    return found;
}

}  // namespace

void SkinForm::runModalStep(const std::string& step)
{
    // The form's own modalStep sees the step first and, by returning true, takes it over
    // completely; the words below are for what it leaves.
    if (modalStep(GString(step.c_str())))
        return;
    std::string rest = step;
    // Each branch reads its arguments from what is left in rest and mostly demands that rest be
    // empty at the end, so extra words make a step fail instead of being ignored. A branch sets ok
    // once it accepts the step; if none does, the step is echoed with "step?".
    const std::string word = firstWord(rest);
    bool ok = false;
    if (word == "dump" && rest.empty()) {
        dumpForm(this);
        ok = true;
    } else if (word == "press") {
        // The caption is all of the rest, not one word, so "press Save as" looks for "Save as";
        // just the leading blanks are trimmed.
        while (!rest.empty() && rest.front() == ' ')
            rest.erase(0, 1);
        if (TControl* c = findCaptioned(this, rest)) {
            press(c);
            ok = true;
        }
    } else if (word == "close" && rest.empty()) {
        SendMessageA(GetHandle(), WM_SYSCOMMAND, SC_CLOSE, 0);
        ok = true;
    } else if (word == "wait") {
        int ms = 0;
        if (parseNumber(firstWord(rest), ms) && ms >= 0 && rest.empty()) {
            // Messages are handled while waiting, so timers, painting and posted input go on. The
            // short sleep keeps the loop from spinning, and handlers may stretch the wait past its
            // end. With 0 the loop body does not run at all.
            const uint64_t end = plat::monotonicMilliseconds() + uint64_t(ms);
            while (plat::monotonicMilliseconds() < end) {
                Application->ProcessMessages();
                plat::sleepMilliseconds(5);
            }
            ok = true;
        }
    } else if (word == "resize") {
        int w = 0, h = 0;
        // A size has the same form as a point, so parsePoint reads it; the form's left and top
        // stay as they are.
        if (parsePoint(firstWord(rest), w, h) && rest.empty()) {
            setBounds(getLeft(), getTop(), w, h);
            ok = true;
        }
    } else if (word == "shot") {
        const std::string first = firstWord(rest);
        // With one word it is the file and the form is shot; with two the first names the control.
        // Since both are cut at blanks, the file's path cannot contain any.
        const std::string second = firstWord(rest);
        if (second.empty() && !first.empty()) {
            shotOf(GetHandle(), GetHandle(), first);
            ok = true;
        } else if (auto* c = dynamic_cast<TWinControl*>(findNamed(this, first)); c && rest.empty()) {
            // The whole form is repainted but the pixels come from the control's window, which is
            // why a windowless control is refused here.
            shotOf(GetHandle(), c->GetHandle(), second);
            ok = true;
        }
    } else {
        const std::string name = firstWord(rest);
        // The empty name is caught first because findNamed would match it to an unnamed control.
        TControl* c = name.empty() ? nullptr : findNamed(this, name);
        if (!c) {
            // Returns at once, as falling through to the end would print the same line twice.
            out("step? " + step);
            return;
        }
        if (word == "click" && rest.empty()) {
            clickMiddle(c);
            ok = true;
        } else if (word == "type") {
            c = inputOf(c);
            focus(c);
            // Selecting everything makes the first typed character replace the old text. A control
            // that is no TCustomEdit gets Ctrl+A instead. Without any text the step ends with the
            // selection and deletes nothing.
            if (auto* e = dynamic_cast<TCustomEdit*>(c))
                e->SelectAll();
            else
                pressKey('A', MOD_CONTROL, 0);
            typeText(rest);
            ok = true;
        } else if (word == "key") {
            c = inputOf(c);
            focus(c);
            ok = true;
            // All key names are parsed before the first is pressed, so one bad name means that no
            // key is sent; the focus has moved by then all the same.
            std::vector<std::pair<UINT, UINT>> keys;
            for (std::string k = firstWord(rest); !k.empty(); k = firstWord(rest)) {
                UINT vk = 0, mods = 0;
                if (!plat::parseKeyName(k, &vk, &mods))
                    ok = false;
                keys.emplace_back(vk, mods);
            }
            if (ok && !keys.empty())
                for (const auto& [vk, mods] : keys)
                    pressKey(vk, mods, plat::keyCharacter(vk, mods));
            ok = ok && !keys.empty();
        } else if (word == "check") {
            int v = 0;
            if (parseNumber(firstWord(rest), v) && (v == 0 || v == 1) && rest.empty()) {
                // A control of none of the kinds below counts as not checked, so 1 clicks it and 0
                // leaves it alone. If the state is already right, nothing is clicked and the step
                // still succeeds.
                bool checked = false;
                if (auto* b = dynamic_cast<GcCheckBox*>(componentOf(c)))
                    checked = b->isChecked();
                else if (auto* b = dynamic_cast<TCheckBox*>(c))
                    checked = b->GetChecked();
                else if (auto* b = dynamic_cast<TRadioButton*>(c))
                    checked = b->GetChecked();
                if (checked != (v == 1))
                    press(c);
                ok = true;
            }
        } else if (word == "choose") {
            int index = 0;
            if (parseNumber(firstWord(rest), index) && rest.empty())
                choose(c, index, ok);
        } else if (word == "slide") {
            int pos = 0;
            if (parseNumber(firstWord(rest), pos) && rest.empty()) {
                focus(c);
                if (auto* bar = dynamic_cast<TTrackBar*>(c)) {
                    // The position is set on the control directly, with no mouse or key events,
                    // and pos is not compared with the range here.
                    bar->SetPosition(pos);
                    ok = true;
                } else if (auto* bar = dynamic_cast<TScrollBar*>(c)) {
                    bar->SetPosition(pos);
                    ok = true;
                }
            }
        } else if (word == "page") {
            int index = 0;
            auto* pages = dynamic_cast<TPageControl*>(c);
            if (pages && parseNumber(firstWord(rest), index) && rest.empty() && index >= 0 &&
                index < pages->GetPageCount()) {
                const TRect r = pages->TabRect(index);
                // A tab without width has no middle to click, so the step is refused rather than
                // clicking on some other place.
                if (r.Right > r.Left) {
                    clickAt(screenPoint(pages, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
                    ok = true;
                }
            }
        } else if (word == "mouse") {
            const std::string what = firstWord(rest);
            int x = 0, y = 0;
            if (parsePoint(firstWord(rest), x, y)) {
                int button = 1;
                UINT mods = 0;
                ok = true;
                // The words after the point may come in any order; an unknown one clears ok, and
                // then no event is sent at all.
                for (std::string m = firstWord(rest); !m.empty(); m = firstWord(rest)) {
                    if (m == "right")
                        button = 3;
                    else if (m == "shift")
                        mods |= MOD_SHIFT;
                    else if (m == "ctrl")
                        mods |= MOD_CONTROL;
                    else
                        ok = false;
                }
                using T = plat::InputEvent::Type;
                const POINT p = screenPoint(c, x, y);
                if (ok) {
                    // The modifiers surround this one step and are released at its end, while a
                    // button pressed by "down" stays down until an "up" step. A shifted drag made
                    // of several mouse steps must therefore name shift in each.
                    if (mods & MOD_SHIFT)
                        feedKey(VK_SHIFT, true, 0);
                    if (mods & MOD_CONTROL)
                        feedKey(VK_CONTROL, true, 0);
                    if (what == "down") {
                        mouseEvent(T::Move, p, button);
                        mouseEvent(T::ButtonDown, p, button);
                    } else if (what == "move") {
                        mouseEvent(T::Move, p, button);
                    } else if (what == "up") {
                        mouseEvent(T::Move, p, button);
                        mouseEvent(T::ButtonUp, p, button);
                    } else if (what == "dbl") {
                        // Two whole clicks at the same point; feed gives them rising time stamps
                        // close together.
                        clickAt(p, button);
                        clickAt(p, button);
                    } else {
                        // No return here: the modifiers pressed above still have to be released
                        // below.
                        ok = false;
                    }
                    if (mods & MOD_CONTROL)
                        feedKey(VK_CONTROL, false, 0);
                    if (mods & MOD_SHIFT)
                        feedKey(VK_SHIFT, false, 0);
                }
            }
        } else if (word == "popup") {
            int x = 0, y = 0;
            TPopupMenu* menu = c->GetPopupMenu();
            if (parsePoint(firstWord(rest), x, y) && !rest.empty() && menu) {
                // The right click's own part: the menu updates its items
                // before it opens.
                if (menu->OnPopup)
                    menu->OnPopup(menu);
                // The rest of the step is the path, so captions may contain blanks. The listing is
                // printed even when the path matches nothing, which shows what could have been
                // asked for.
                TMenuItem* item = listMenu(menu->GetItems(), "", rest);
                // A disabled item is found but not clicked, and the step still counts as done; the
                // printed line tells its state.
                if (item && item->GetEnabled())
                    item->Click();
                ok = item != nullptr;
            }
        } else if (word == "drop") {
            int x = 0, y = 0;
            std::vector<std::string> files;
            if (parsePoint(firstWord(rest), x, y))
                for (std::string f = firstWord(rest); !f.empty(); f = firstWord(rest))
                    files.push_back(f);
            if (!files.empty()) {
                // dropFiles gets the point in the window's client area, not on the screen, so
                // screenPoint is not used; a windowless control's point is only moved into its
                // parent.
                POINT p{x, y};
                if (!dynamic_cast<TWinControl*>(c)) {
                    p.x += c->GetLeft();
                    p.y += c->GetTop();
                }
                // A refusal is a result of the drop, not a malformed step, so it gets its own line
                // and ok is still set.
                if (!plat::dropFiles(windowOf(c), files, p))
                    out("drop refused");
                ok = true;
            }
        } else if (word == "drag") {
            int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            if (parsePoint(firstWord(rest), x1, y1) && parsePoint(firstWord(rest), x2, y2) && rest.empty()) {
                using T = plat::InputEvent::Type;
                // Both ends are converted before the button goes down, so the target stays put
                // even if the control moves during the drag.
                const POINT a = screenPoint(c, x1, y1), b = screenPoint(c, x2, y2);
                mouseEvent(T::Move, a, 1);
                mouseEvent(T::ButtonDown, a, 1);
                // A stop halfway gives the control more than one move while the button is held:
                // from 10,10 to 50,30 it passes through 30,20.
                mouseEvent(T::Move, POINT{(a.x + b.x) / 2, (a.y + b.y) / 2}, 1);
                mouseEvent(T::Move, b, 1);
                mouseEvent(T::ButtonUp, b, 1);
                ok = true;
            }
        }
    }
    if (!ok)
        out("step? " + step);
}
