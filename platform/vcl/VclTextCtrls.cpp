// The text controls: edit and memo (properties kept until the window exists,
// the window's own procedure behind the control's, EN_CHANGE as OnChange),
// the drop-down combo box and the list box.

#include "VclStdCtrls.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "PlatEditEngine.h"
#include "PlatInput.h"
#include "PlatText.h"

namespace {

// Gives the EDIT class's own window procedure, looked up once. The class is registered first,
// since GetClassInfoExA can only describe a class that exists.
WNDPROC editClassProc()
{
    static WNDPROC proc = [] {
        plat::registerEditClass();
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        GetClassInfoExA(0, "EDIT", &wc);
        return wc.lpfnWndProc;
    }();
    return proc;
}

}  // namespace

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner)
{
    SetBounds(0, 0, 121, 21);
    SetTabStop(true);
    SetColor(clWindow);
}

// The style bits the properties stand for. CreateParams uses them for a new window and
// UpdateEditStyle for an existing one, so both agree; EditStyle lets the memo add its own.
DWORD TCustomEdit::editBits() const
{
    DWORD style = EditStyle();
    if (m_borderStyle != bsNone)
        style |= WS_BORDER;
    if (m_readOnly)
        style |= ES_READONLY;
    if (!m_hideSelection)
        style |= ES_NOHIDESEL;
    if (m_charCase == ecUpperCase)
        style |= ES_UPPERCASE;
    else if (m_charCase == ecLowerCase)
        style |= ES_LOWERCASE;
    return style;
}

void TCustomEdit::CreateParams(TCreateParams& p)
{
    TWinControl::CreateParams(p);
    p.Style |= editBits();
    p.WindowClass.hCursor = LoadCursorA(0, IDC_IBEAM);
}

void TCustomEdit::UpdateEditStyle()
{
    // Without a window there is nothing to update: CreateParams reads the same properties when one
    // is made.
    if (!HandleAllocated())
        return;
    // The bits the edit's properties decide; the others stay the window's.
    constexpr DWORD kManaged = 0xFFFF | WS_BORDER | WS_VSCROLL | WS_HSCROLL;
    const HWND h = GetHandle();
    STYLESTRUCT change{DWORD(GetWindowLongA(h, GWL_STYLE)), 0};
    // Masking first lets a property that was turned off take its bit away.
    change.styleNew = (change.styleOld & ~kManaged) | editBits();
    if (change.styleNew == change.styleOld)
        return;
    SetWindowLongA(h, GWL_STYLE, LONG(change.styleNew));
    // Hands the old and the new style to the window, so that the edit can adopt them.
    SendMessageA(h, WM_STYLECHANGED, WPARAM(intptr_t(GWL_STYLE)), LPARAM(&change));
    InvalidateRect(h, nullptr, FALSE);
}

// Carries the values kept in the fields into the new window, both those set before it existed and
// those WM_NCDESTROY saved from an earlier one. A limit of 0 means the edit's own maximum.
void TCustomEdit::CreateWnd()
{
    TWinControl::CreateWnd();
    const HWND h = GetHandle();
    SendMessageA(h, EM_LIMITTEXT, WPARAM(m_maxLength), 0);
    SendMessageA(h, EM_SETPASSWORDCHAR, WPARAM(uint8_t(m_passwordChar)), 0);
    SendMessageA(h, EM_SETMODIFY, m_modified, 0);
    SendMessageA(h, EM_SETSEL, WPARAM(m_selStart), LPARAM(m_selStart + m_selLength));
}

// Ordinary window messages end in the EDIT class's procedure, which does the editing. Messages
// from CM_BASE up are the class library's and stay with TWinControl, as does everything while no
// window exists.
void TCustomEdit::DefaultHandler(TMessage& m)
{
    if (HandleAllocated() && m.Msg < CM_BASE)
        m.Result = CallWindowProcA(editClassProc(), GetHandle(), m.Msg, m.WParam, m.LParam);
    else
        TWinControl::DefaultHandler(m);
}

void TCustomEdit::Dispatch(TMessage& m)
{
    switch (m.Msg) {
    case WM_PAINT:
    case WM_ERASEBKGND:
        // The edit draws itself.
        DefaultHandler(m);
        return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
        TWinControl::Dispatch(m);
        // The control's own handling runs first and could take the window away, hence the check
        // before the edit acts on the click.
        if (HandleAllocated())
            DefaultHandler(m);
        return;
    case CN_COMMAND:
        // The caption copy is brought up to date before Change, so that it matches the window's
        // text when OnChange runs.
        if (WORD(m.WParam >> 16) == EN_CHANGE) {
            TControl::SetCaption(AnsiString(plat::editEngineOf(GetHandle())->text()));
            Change();
        }
        m.Result = 0;
        return;
    case WM_NCDESTROY: {
        // The window's state survives a new window (RecreateWnd).
        if (const plat::EditEngine* e = plat::editEngineOf(GetHandle())) {
            // Read before TWinControl gets the message, while the engine can still be asked;
            // CreateWnd sends these values to the next window.
            m_modified = e->modified();
            m_selStart = int(e->selStart());
            m_selLength = int(e->selEnd() - e->selStart());
            TControl::SetCaption(AnsiString(e->text()));
        }
        TWinControl::Dispatch(m);
        return;
    }
    default:
        TWinControl::Dispatch(m);
    }
}

// Tells the control itself through CM_CHANGED first, then the program.
void TCustomEdit::Change()
{
    Perform(CM_CHANGED, 0, LPARAM(this));
    if (OnChange)
        OnChange(this);
}

// Selecting all on entry is for single-line edits; in a memo it would make the next key replace
// the whole text.
void TCustomEdit::DoEnter()
{
    if (m_autoSelect && HandleAllocated() && !(GetWindowLongA(GetHandle(), GWL_STYLE) & ES_MULTILINE))
        SelectAll();
    TWinControl::DoEnter();
}

// The window's text counts while there is a window; the caption serves at other times.
AnsiString TCustomEdit::GetText()
{
    if (HandleAllocated())
        return AnsiString(plat::editEngineOf(GetHandle())->text());
    return GetCaption();
}

void TCustomEdit::SetText(const AnsiString& text)
{
    if (HandleAllocated()) {
        // EN_CHANGE comes back and fires OnChange.
        SetWindowTextA(GetHandle(), text.c_str());
        return;
    }
    // Does by hand what the window would otherwise do: keeps the text, clears the modified mark
    // and the selection and reports the change.
    TControl::SetCaption(text);
    m_modified = false;
    m_selStart = m_selLength = 0;
    Change();
}

void TCustomEdit::SetMaxLength(int chars)
{
    m_maxLength = chars < 0 ? 0 : chars;
    if (HandleAllocated())
        SendMessageA(GetHandle(), EM_LIMITTEXT, WPARAM(m_maxLength), 0);
}

// Uses the edit's own message in place of UpdateEditStyle; editBits includes the same bit, so a
// later style update keeps it.
void TCustomEdit::SetReadOnly(bool on)
{
    m_readOnly = on;
    if (HandleAllocated())
        SendMessageA(GetHandle(), EM_SETREADONLY, on, 0);
}

bool TCustomEdit::GetModified()
{
    if (HandleAllocated())
        return SendMessageA(GetHandle(), EM_GETMODIFY, 0, 0) != 0;
    return m_modified;
}

void TCustomEdit::SetModified(bool on)
{
    m_modified = on;
    if (HandleAllocated())
        SendMessageA(GetHandle(), EM_SETMODIFY, on, 0);
}

void TCustomEdit::SetPasswordChar(char c)
{
    m_passwordChar = c;
    if (HandleAllocated())
        SendMessageA(GetHandle(), EM_SETPASSWORDCHAR, WPARAM(uint8_t(c)), 0);
}

void TCustomEdit::SetBorderStyle(TFormBorderStyle style)
{
    // Any style but bsNone counts as a single line border.
    m_borderStyle = style == bsNone ? bsNone : bsSingle;
    UpdateEditStyle();
}

void TCustomEdit::SetCharCase(TEditCharCase c)
{
    m_charCase = c;
    UpdateEditStyle();
}

void TCustomEdit::SetHideSelection(bool on)
{
    m_hideSelection = on;
    UpdateEditStyle();
}

int TCustomEdit::GetSelStart()
{
    if (!HandleAllocated())
        return m_selStart;
    DWORD from = 0;
    SendMessageA(GetHandle(), EM_GETSEL, WPARAM(&from), 0);
    return int(from);
}

// Collapses the selection to a caret, so SetSelStart must come before SetSelLength to select a
// range; the other order loses the length.
void TCustomEdit::SetSelStart(int start)
{
    m_selStart = start < 0 ? 0 : start;
    m_selLength = 0;
    if (HandleAllocated())
        SendMessageA(GetHandle(), EM_SETSEL, WPARAM(m_selStart), LPARAM(m_selStart));
}

int TCustomEdit::GetSelLength()
{
    if (!HandleAllocated())
        return m_selLength;
    DWORD from = 0, to = 0;
    SendMessageA(GetHandle(), EM_GETSEL, WPARAM(&from), LPARAM(&to));
    return int(to - from);
}

void TCustomEdit::SetSelLength(int length)
{
    // Asks for the start instead of using m_selStart, which is out of date once the user has moved
    // the caret.
    const int start = GetSelStart();
    m_selStart = start;
    m_selLength = length < 0 ? 0 : length;
    if (HandleAllocated())
        SendMessageA(GetHandle(), EM_SETSEL, WPARAM(start), LPARAM(start + m_selLength));
}

// Positions and lengths count decoded characters, not UTF-8 bytes, so the caption is decoded
// before it is cut: in "Größe", start 2 and length 2 give "öß". A length past the end is cut short
// by substr.
AnsiString TCustomEdit::GetSelText()
{
    if (HandleAllocated())
        return AnsiString(plat::editEngineOf(GetHandle())->selectedText());
    const std::u32string all = plat::decodeUtf8(GetCaption().std());
    // substr would throw for a start past the end.
    if (std::size_t(m_selStart) >= all.size())
        return AnsiString();
    return AnsiString(plat::encodeUtf8(all.substr(std::size_t(m_selStart), std::size_t(m_selLength))));
}

// Makes the window if need be, because the replacement is left to the edit. TRUE lets the user
// undo it.
void TCustomEdit::SetSelText(const AnsiString& text)
{
    HandleNeeded();
    SendMessageA(GetHandle(), EM_REPLACESEL, TRUE, LPARAM(text.c_str()));
}

void TCustomEdit::SelectAll()
{
    if (HandleAllocated())
        SendMessageA(GetHandle(), EM_SETSEL, 0, -1);
    else {
        m_selStart = 0;
        // Counted in characters, as in GetSelText; the byte length would be too large for a text
        // with umlauts.
        m_selLength = int(plat::decodeUtf8(GetCaption().std()).size());
    }
}

// Like the clipboard and undo calls below, this is the window's work and does nothing without one.
void TCustomEdit::ClearSelection()
{
    if (HandleAllocated())
        SendMessageA(GetHandle(), WM_CLEAR, 0, 0);
}

void TCustomEdit::CopyToClipboard()
{
    if (HandleAllocated())
        SendMessageA(GetHandle(), WM_COPY, 0, 0);
}

void TCustomEdit::CutToClipboard()
{
    if (HandleAllocated())
        SendMessageA(GetHandle(), WM_CUT, 0, 0);
}

void TCustomEdit::PasteFromClipboard()
{
    if (HandleAllocated())
        SendMessageA(GetHandle(), WM_PASTE, 0, 0);
}

void TCustomEdit::Undo()
{
    if (HandleAllocated())
        SendMessageA(GetHandle(), WM_UNDO, 0, 0);
}

// --- TMemo --------------------------------------------------------------------
std::vector<std::string> TMemoStrings::lines() const
{
    // Splits the memo's text afresh on each call. No lines are kept here, so what the user typed
    // is seen at once, and an index is good just until the text next changes. Put, Insert and
    // Delete read all lines, change the copy and write the whole text back.
    const std::string text = m_memo->GetText().std();
    std::vector<std::string> out;
    if (text.empty())
        return out;
    std::size_t from = 0;
    // "a\r\nb\r\n" is cut into "a", "b" and "", and the last is then dropped, giving two lines;
    // "a\r\n\r\nb" keeps its empty line.
    for (;;) {
        const std::size_t at = text.find("\r\n", from);
        if (at == std::string::npos) {
            out.push_back(text.substr(from));
            break;
        }
        out.push_back(text.substr(from, at - from));
        from = at + 2;
    }
    // A text ending with a line end has no empty line after it.
    if (!out.empty() && out.back().empty())
        out.pop_back();
    return out;
}

// Puts a line end between the lines and none after the last. Setting the text through the memo
// makes its OnChange fire. A line that itself holds CR LF counts as several when read again.
void TMemoStrings::setLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i)
            text += "\r\n";
        text += lines[i];
    }
    m_memo->SetText(AnsiString(text));
}

int TMemoStrings::GetCount() const
{
    return int(lines().size());
}

AnsiString TMemoStrings::Get(int index) const
{
    const std::vector<std::string> l = lines();
    if (index < 0 || index >= int(l.size()))
        throw EStringListError("Listenindex überschreitet das Maximum (" + AnsiString(index) + ")");
    return AnsiString(l[std::size_t(index)]);
}

void TMemoStrings::Put(int index, const AnsiString& text)
{
    std::vector<std::string> l = lines();
    if (index < 0 || index >= int(l.size()))
        throw EStringListError("Listenindex überschreitet das Maximum (" + AnsiString(index) + ")");
    l[std::size_t(index)] = text.std();
    setLines(l);
}

void TMemoStrings::Insert(int index, const AnsiString& text)
{
    std::vector<std::string> l = lines();
    // An index equal to the count is allowed and appends, which TStrings::Add relies on.
    if (index < 0 || index > int(l.size()))
        throw EStringListError("Listenindex überschreitet das Maximum (" + AnsiString(index) + ")");
    l.insert(l.begin() + index, text.std());
    setLines(l);
}

void TMemoStrings::Delete(int index)
{
    std::vector<std::string> l = lines();
    if (index < 0 || index >= int(l.size()))
        throw EStringListError("Listenindex überschreitet das Maximum (" + AnsiString(index) + ")");
    l.erase(l.begin() + index);
    setLines(l);
}

void TMemoStrings::Clear()
{
    m_memo->SetText("");
}

// The list of lines is a view that reaches back to this memo; the memo owns it and deletes it.
TCustomMemo::TCustomMemo(TComponent* owner) : TCustomEdit(owner), m_lines(new TMemoStrings(this))
{
    SetBounds(0, 0, 185, 89);
    SetAutoSelect(false);
}

TCustomMemo::~TCustomMemo()
{
    delete m_lines;
}

// Copies the lines; the list passed in stays the caller's.
void TCustomMemo::SetLines(TStrings* lines)
{
    m_lines->Assign(lines);
}

// Without ES_AUTOHSCROLL a multi-line edit wraps at its width, so word wrap is expressed by
// leaving that bit out. Left alignment needs no bit.
DWORD TCustomMemo::EditStyle() const
{
    DWORD style = ES_MULTILINE | ES_AUTOVSCROLL;
    if (m_wantReturns)
        style |= ES_WANTRETURN;
    if (!m_wordWrap)
        style |= ES_AUTOHSCROLL;
    if (m_scrollBars == ssVertical || m_scrollBars == ssBoth)
        style |= WS_VSCROLL;
    if (m_scrollBars == ssHorizontal || m_scrollBars == ssBoth)
        style |= WS_HSCROLL;
    if (m_alignment == taCenter)
        style |= ES_CENTER;
    else if (m_alignment == taRightJustify)
        style |= ES_RIGHT;
    return style;
}

void TCustomMemo::Dispatch(TMessage& m)
{
    if (m.Msg == WM_GETDLGCODE) {
        // The edit answers first, then the two properties overrule it: they decide whether Tab and
        // the other keys are claimed for the memo or left to the form.
        DefaultHandler(m);
        if (m_wantTabs)
            m.Result |= DLGC_WANTTAB;
        else
            m.Result &= ~DLGC_WANTTAB;
        if (m_wantReturns)
            m.Result |= DLGC_WANTALLKEYS;
        else
            m.Result &= ~DLGC_WANTALLKEYS;
        return;
    }
    // Swallows the character a refused Tab or Return still produces, so that it does not end up in
    // the text.
    if (m.Msg == WM_CHAR && ((m.WParam == '\t' && !m_wantTabs) || (m.WParam == '\r' && !m_wantReturns)))
        return;
    TCustomEdit::Dispatch(m);
}

// Like the style setters below, stores the value and lets UpdateEditStyle rebuild the bits through
// EditStyle.
void TCustomMemo::SetWordWrap(bool on)
{
    m_wordWrap = on;
    UpdateEditStyle();
}

void TCustomMemo::SetScrollBars(TScrollStyle s)
{
    m_scrollBars = s;
    UpdateEditStyle();
}

void TCustomMemo::SetWantReturns(bool on)
{
    m_wantReturns = on;
    UpdateEditStyle();
}

void TCustomMemo::SetAlignment(TAlignment a)
{
    m_alignment = a;
    UpdateEditStyle();
}

// --- TComboBox ------------------------------------------------------------------
namespace {

constexpr const char* kListClass = "GhComboDropDown";

// A window procedure gets just a handle; this map and the next lead from it to the combo box. They
// are per thread because a window's messages are handled in the thread that made it.
std::map<HWND, TCustomComboBox*>& openLists()
{
    thread_local std::map<HWND, TCustomComboBox*> m;
    return m;
}

std::map<HWND, TCustomComboBox*>& comboEdits()
{
    thread_local std::map<HWND, TCustomComboBox*> m;
    return m;
}

// Letter case aside: ASCII and the Latin-1 letters.
char32_t folded(char32_t c)
{
    // Capital and small letters lie 0x20 apart in both ranges ('Ä' is 0xC4, 'ä' 0xE4). 0xD7 is the
    // multiplication sign in the middle of the capitals and has no small form.
    if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return c + 0x20;
    return c;
}

bool beginsWith(const std::u32string& text, const std::u32string& prefix)
{
    if (prefix.size() > text.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (folded(text[i]) != folded(prefix[i]))
            return false;
    return true;
}

}  // namespace

// The drop-down list's window procedure reaches the combo box's privates.
struct ComboListAccess {
    static LRESULT proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        // Messages sent while the window is being created arrive before SetDroppedDown has entered
        // it in the map, so they take the default path.
        auto it = openLists().find(hwnd);
        TCustomComboBox* combo = it == openLists().end() ? nullptr : it->second;
        if (!combo)
            return DefWindowProcA(hwnd, msg, wParam, lParam);
        switch (msg) {
        case WM_MOUSEACTIVATE:
            // A click on the list must not activate it, or the box would lose the focus and close
            // the list.
            return MA_NOACTIVATE;
        case WM_LBUTTONDOWN: {
            const int y = int(int16_t((lParam >> 16) & 0xFFFF));
            // With rows 16 high, y = 37 is row 2. The list is closed before the choice is
            // reported, so hwnd is no longer valid after the next line and handlers run with the
            // list gone.
            const int index = y / combo->m_itemHeight;
            combo->SetDroppedDown(false);
            if (index >= 0 && index < combo->m_items->GetCount())
                combo->userChoose(index);
            return 0;
        }
        case WM_ERASEBKGND:
            // Nothing needs erasing, as WM_PAINT fills the whole area; skipping it avoids flicker.
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps{};
            HDC dc = BeginPaint(hwnd, &ps);
            if (dc) {
                RECT r{};
                GetClientRect(hwnd, &r);
                FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
                SetBkMode(dc, TRANSPARENT);
                const HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
                for (int i = 0; i < combo->m_items->GetCount(); ++i) {
                    RECT row{0, i * combo->m_itemHeight, r.right, (i + 1) * combo->m_itemHeight};
                    const bool chosen = i == combo->m_itemIndex;
                    if (chosen)
                        FillRect(dc, &row, GetSysColorBrush(COLOR_HIGHLIGHT));
                    SetTextColor(dc, GetSysColor(chosen ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
                    const AnsiString text = combo->m_items->Get(i);
                    TextOutA(dc, 2, row.top + 1, text.c_str(), text.Length());
                }
                // The earlier font is put back before EndPaint, and the frame comes last so that
                // the rows do not cover it.
                SelectObject(dc, old);
                FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
            }
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_NCDESTROY:
            openLists().erase(hwnd);
            return DefWindowProcA(hwnd, msg, wParam, lParam);
        default:
            return DefWindowProcA(hwnd, msg, wParam, lParam);
        }
    }

    // The edit field's procedure in front of the EDIT class's: the box's key
    // handling and key events first, focus entering and leaving the box.
    static LRESULT editProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        auto it = comboEdits().find(hwnd);
        if (it == comboEdits().end())
            return DefWindowProcA(hwnd, msg, wParam, lParam);
        TCustomComboBox* combo = it->second;
        const WNDPROC next = combo->m_editProc;
        switch (msg) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: {
            WORD key = WORD(wParam);
            // KeyDown sets key to 0 when the key is used up, and the edit then does not see it.
            combo->KeyDown(key, KeyboardStateToShiftState());
            if (key == 0)
                return 0;
            break;
        }
        case WM_CHAR: {
            TWMKey k{msg, WORD(wParam), lParam, 0};
            if (combo->DoKeyPress(k))
                return 0;
            const bool printable = wParam >= 0x20 && wParam != 0x7F;
            if ((printable || wParam == 8) && combo->m_autoDropDown && !combo->GetDroppedDown())
                combo->SetDroppedDown(true);
            // The edit reports EN_CHANGE during this call, and editChanged completes the text only
            // while m_typedChar is set. Backspace (8) is not printable, so deleting does not bring
            // the completion back.
            combo->m_typedChar = printable;
            const LRESULT r = CallWindowProcA(next, hwnd, msg, wParam, lParam);
            combo->m_typedChar = false;
            return r;
        }
        case WM_SETFOCUS: {
            const LRESULT r = CallWindowProcA(next, hwnd, msg, wParam, lParam);
            SendMessageA(hwnd, EM_SETSEL, 0, -1);
            // wParam is the window that lost the focus. When that is the box itself, Dispatch has
            // already handled the entry, and DoEnter must not run twice.
            if (HWND(wParam) != combo->GetHandle()) {
                if (TCustomForm* form = combo->GetParentForm())
                    form->focusChanged(combo);
                combo->DoEnter();
            }
            combo->Invalidate();
            return r;
        }
        case WM_KILLFOCUS: {
            const LRESULT r = CallWindowProcA(next, hwnd, msg, wParam, lParam);
            // Focus moving to the box itself stays within the control and is no exit.
            if (HWND(wParam) != combo->GetHandle()) {
                combo->SetDroppedDown(false);
                combo->DoExit();
            }
            combo->Invalidate();
            return r;
        }
        case WM_NCDESTROY:
            // The box forgets the field before the message goes on; next was copied earlier, so
            // the call still reaches the EDIT class.
            comboEdits().erase(hwnd);
            if (combo->m_edit == hwnd)
                combo->m_edit = 0;
            return CallWindowProcA(next, hwnd, msg, wParam, lParam);
        default: break;
        }
        return CallWindowProcA(next, hwnd, msg, wParam, lParam);
    }
};

TCustomComboBox::TCustomComboBox(TComponent* owner) : TWinControl(owner), m_items(new TStringList)
{
    SetBounds(0, 0, 145, 21);
    SetTabStop(true);
    SetColor(clWindow);
}

TCustomComboBox::~TCustomComboBox()
{
    // An open list finds this box through the map, so it has to go first.
    SetDroppedDown(false);
    if (const HWND edit = m_edit) {
        // The field goes while the box can still hear it leave.
        m_edit = 0;
        // Without the map entry and with the EDIT procedure put back, the messages of
        // DestroyWindow no longer run through editProc.
        comboEdits().erase(edit);
        SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_editProc));
        DestroyWindow(edit);
    }
    delete m_items;
}

// Copies the items. The index is kept if it still fits the new count and dropped otherwise; an
// editable box keeps its text.
void TCustomComboBox::SetItems(TStrings* items)
{
    m_items->Assign(items);
    if (m_itemIndex >= m_items->GetCount())
        m_itemIndex = -1;
    Invalidate();
}

int TCustomComboBox::GetItemIndex() const
{
    // Items removed behind the box's back leave no stale choice.
    return m_itemIndex < m_items->GetCount() ? m_itemIndex : -1;
}

// Meant for the program, so neither OnSelect nor OnChange runs; userChoose is the path that
// reports. An index out of range means no choice and empties the edit field.
void TCustomComboBox::SetItemIndex(int index)
{
    m_itemIndex = index >= 0 && index < m_items->GetCount() ? index : -1;
    if (editable())
        setEditText(m_itemIndex >= 0 ? m_items->Get(m_itemIndex) : AnsiString());
    Invalidate();
}

AnsiString TCustomComboBox::GetText() const
{
    if (editable())
        return m_text;
    const int index = GetItemIndex();
    return index >= 0 ? m_items->Get(index) : AnsiString();
}

// A box without an edit field can show just its items, so it takes the first that matches, or
// none. An editable box takes any text and has an index when an item equals it.
void TCustomComboBox::SetText(const AnsiString& text)
{
    if (!editable()) {
        SetItemIndex(m_items->IndexOf(text));
        return;
    }
    m_itemIndex = m_items->IndexOf(text);
    setEditText(text);
    Invalidate();
}

void TCustomComboBox::setEditText(const AnsiString& text)
{
    m_text = text;
    if (!m_edit)
        return;
    // SetWindowTextA makes the edit send EN_CHANGE; the flag lets Dispatch tell this from typing.
    m_settingText = true;
    SetWindowTextA(m_edit, text.c_str());
    m_settingText = false;
    if (GetFocus() == m_edit)
        SendMessageA(m_edit, EM_SETSEL, 0, -1);
}

void TCustomComboBox::SetStyle(TComboBoxStyle style)
{
    if (style == m_style)
        return;
    if (editable())
        m_itemIndex = GetItemIndex();
    m_style = style;
    // The edit field starts with the chosen item's text. RecreateWnd then leads to CreateWnd,
    // which makes the field or leaves it out.
    if (editable())
        m_text = m_itemIndex >= 0 ? m_items->Get(m_itemIndex) : AnsiString();
    RecreateWnd();
}

bool TCustomComboBox::Focused() const
{
    return TWinControl::Focused() || (m_edit && GetFocus() == m_edit);
}

// Leaves a margin and the square button at the right: a box of 145 by 21 has a button of 19 and a
// field from 2 to 124 across and 2 to 19 down. max keeps the size from going negative in a tiny
// box.
RECT TCustomComboBox::editRect() const
{
    const int button = GetHeight() - 2 > 0 ? GetHeight() - 2 : 0;
    const int right = std::max(2, GetWidth() - 1 - button - 1);
    return RECT{2, 2, right, std::max(2, GetHeight() - 2)};
}

void TCustomComboBox::CreateWnd()
{
    TWinControl::CreateWnd();
    if (!editable())
        return;
    plat::registerEditClass();
    const RECT r = editRect();
    m_edit = CreateWindowExA(0, "EDIT", m_text.c_str(), WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | ES_NOHIDESEL, r.left,
                             r.top, r.right - r.left, r.bottom - r.top, GetHandle(), 0, 0, nullptr);
    if (!m_edit)
        return;
    // Entered before the procedure is swapped, so that editProc finds the box from its first
    // message on. m_editProc keeps the EDIT procedure, to which messages are passed on.
    comboEdits()[m_edit] = this;
    m_editProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(m_edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ComboListAccess::editProc)));
    // A new child window starts enabled, whatever the box's state.
    if (!GetEnabled())
        EnableWindow(m_edit, FALSE);
}

void TCustomComboBox::EnabledChanged()
{
    TWinControl::EnabledChanged();
    if (m_edit)
        EnableWindow(m_edit, GetEnabled());
}

void TCustomComboBox::BoundsChanged(bool moved, bool sized)
{
    TWinControl::BoundsChanged(moved, sized);
    // The field is placed relative to the box, so a move alone needs nothing.
    if (m_edit && sized) {
        const RECT r = editRect();
        SetWindowPos(m_edit, 0, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// The user's edit of the text: completed when a character was typed at the
// end, then the box's OnChange.
void TCustomComboBox::editChanged()
{
    const plat::EditEngine* e = plat::editEngineOf(m_edit);
    if (!e)
        return;
    std::string text = e->text();
    // Completion needs a typed character, no selection and the caret at the end, so that text
    // inserted in the middle is left alone.
    if (m_typedChar && m_autoComplete && !text.empty() && e->selStart() == e->selEnd() &&
        e->caret() == e->length()) {
        const std::u32string typed = plat::decodeUtf8(text);
        for (int i = 0; i < m_items->GetCount(); ++i) {
            const std::u32string item = plat::decodeUtf8(m_items->Get(i).std());
            // An item no longer than the typed text has nothing to add.
            if (item.size() <= typed.size() || !beginsWith(item, typed))
                continue;
            m_settingText = true;
            SetWindowTextA(m_edit, m_items->Get(i).c_str());
            // After "Be" with the item "Berlin", the field shows "Berlin" with 2 to 6 selected, so
            // the next key replaces the added part. Positions count characters, hence the decoded
            // strings.
            SendMessageA(m_edit, EM_SETSEL, WPARAM(typed.size()), LPARAM(item.size()));
            m_settingText = false;
            text = m_items->Get(i).std();
            break;
        }
    }
    m_text = AnsiString(text);
    m_itemIndex = m_items->IndexOf(m_text);
    // An open list is redrawn because its highlighted row follows m_itemIndex.
    if (m_list)
        InvalidateRect(m_list, nullptr, FALSE);
    Change();
}

void TCustomComboBox::SetDroppedDown(bool open)
{
    if (open == (m_list != 0))
        return;
    if (!open) {
        // m_list is cleared first, so that a call made while the window is being destroyed finds
        // the list already closed.
        const HWND list = m_list;
        m_list = 0;
        DestroyWindow(list);
        listClosed();
        return;
    }
    if (!HandleAllocated() || m_items->GetCount() == 0)
        return;
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &ComboListAccess::proc;
        wc.lpszClassName = kListClass;
        RegisterClassExA(&wc);
        registered = true;
    }
    // Runs before the rows are counted, so items the handler adds are included in the height.
    if (OnDropDown)
        OnDropDown(this);
    RECT r{};
    GetWindowRect(GetHandle(), &r);
    // At most m_dropDownCount rows set the height, with 2 extra pixels for the frame: 20 items, a
    // limit of 8 and rows of 16 give 130.
    const int rows = std::min(m_items->GetCount(), m_dropDownCount);
    m_list = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kListClass, "", WS_POPUP, r.left, r.bottom,
                             r.right - r.left, rows * m_itemHeight + 2, GetHandle(), 0, 0, nullptr);
    if (!m_list)
        return;
    openLists()[m_list] = this;
    // Shown without activation, so the focus stays in the box and keys still go there.
    ShowWindow(m_list, SW_SHOWNOACTIVATE);
}

void TCustomComboBox::listClosed()
{
    if (OnCloseUp)
        OnCloseUp(this);
}

// A choice by the user, from the list, the arrow keys or typed letters. Index, text and redrawing
// are settled first, then OnSelect and OnChange run in that order.
void TCustomComboBox::userChoose(int index)
{
    if (index < 0 || index >= m_items->GetCount())
        return;
    m_itemIndex = index;
    if (editable())
        setEditText(m_items->Get(index));
    if (m_list)
        InvalidateRect(m_list, nullptr, FALSE);
    Invalidate();
    Select();
    Change();
}

void TCustomComboBox::Change()
{
    if (OnChange)
        OnChange(this);
}

void TCustomComboBox::Select()
{
    if (OnSelect)
        OnSelect(this);
}

void TCustomComboBox::Dispatch(TMessage& m)
{
    if (m.Msg == WM_GETDLGCODE) {
        // Claims the arrow keys, which a form may otherwise use to move between controls.
        m.Result = DLGC_WANTARROWS;
        return;
    }
    if (m_edit) {
        switch (m.Msg) {
        case WM_SETFOCUS:
            // The box's focus is its edit field's.
            if (HWND(m.WParam) != m_edit)
                DoEnter();
            ::SetFocus(m_edit);
            return;
        case WM_KILLFOCUS:
            // Focus passing to the field is no exit, so the list stays as it is and the base does
            // not hear of it.
            if (HWND(m.WParam) == m_edit)
                return;
            break;
        case WM_COMMAND:
            if (HWND(m.LParam) == m_edit) {
                // EN_CHANGE caused by setEditText or by completion is skipped; the rest is the
                // user's edit.
                if (WORD(m.WParam >> 16) == EN_CHANGE && !m_settingText)
                    editChanged();
                m.Result = 0;
                return;
            }
            break;
        default: break;
        }
    }
    // Without an edit field, typed letters search the items instead.
    if (m.Msg == WM_CHAR && !m_edit) {
        TWMKey k = keyRecord(m);
        if (!DoKeyPress(k))
            listTyped(char32_t(m.WParam));
        return;
    }
    if (m.Msg == WM_KILLFOCUS)
        SetDroppedDown(false);
    TWinControl::Dispatch(m);
}

void TCustomComboBox::listTyped(char32_t c)
{
    if (c < 0x20 || c == 0x7F)
        return;
    if (m_autoDropDown && !GetDroppedDown())
        SetDroppedDown(true);
    if (!m_autoComplete)
        return;
    // A pause starts a new search, as does a character no item continues.
    constexpr LONG kPause = 500;
    const LONG now = GetMessageTime();
    // The times are in milliseconds, so letters up to 500 ms apart join into one search.
    if (m_search.empty() || now - m_searchTime > kPause)
        m_search.clear();
    m_searchTime = now;
    m_search.push_back(c);
    // At most two tries: the letters so far with the new one, then the new one alone. With "Anna"
    // and "Bernd", "a" and a quick "b" find nothing for "ab", so "b" starts over and finds
    // "Bernd".
    for (int attempt = 0; attempt < 2; ++attempt) {
        for (int i = 0; i < m_items->GetCount(); ++i) {
            if (!beginsWith(plat::decodeUtf8(m_items->Get(i).std()), m_search))
                continue;
            // An item already chosen is not chosen again, so typing on within it raises no further
            // events.
            if (i != GetItemIndex())
                userChoose(i);
            return;
        }
        // A single letter without a match would fail the same way again.
        if (m_search.size() == 1)
            return;
        m_search = std::u32string(1, c);
    }
}

void TCustomComboBox::KeyDown(WORD& key, TShiftState shift)
{
    // The base comes first; if it sets key to 0, none of the branches below applies.
    TWinControl::KeyDown(key, shift);
    if (key == VK_DOWN && shift.Contains(ssAlt)) {
        SetDroppedDown(!GetDroppedDown());
        key = 0;
    } else if (key == VK_DOWN || key == VK_UP) {
        const int now = GetItemIndex();
        const int next = key == VK_DOWN ? now + 1 : now - 1;
        // From no choice (-1), Down goes to the first item and Up changes nothing. At either end
        // the key is still used up, so it does not reach the edit field.
        if (next >= 0 && next < m_items->GetCount())
            userChoose(next);
        key = 0;
    } else if ((key == VK_ESCAPE || key == VK_RETURN) && GetDroppedDown()) {
        // Escape and Return go no further when they close a list; with the list closed they pass
        // through unchanged.
        SetDroppedDown(false);
        key = 0;
    }
}

void TCustomComboBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft) {
        if (CanFocus() && !Focused())
            SetFocus();
        SetDroppedDown(!GetDroppedDown());
    }
    TWinControl::MouseDown(button, shift, x, y);
}

void TCustomComboBox::PaintWindow(HDC dc)
{
    RECT r{0, 0, GetWidth(), GetHeight()};
    const bool focused = Focused();
    FillRect(dc, &r, GetSysColorBrush(GetEnabled() ? COLOR_WINDOW : COLOR_BTNFACE));
    FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
    // The arrow button at the right.
    const int button = GetHeight() - 2 > 0 ? GetHeight() - 2 : 0;
    RECT b{r.right - 1 - button, 1, r.right - 1, r.bottom - 1};
    FillRect(dc, &b, GetSysColorBrush(COLOR_BTNFACE));
    const int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
    // Four lines of 7, 5, 3 and 1 pixels, each one pixel lower, form the downward arrow.
    for (int i = 0; i < 4; ++i) {
        RECT line{cx - 3 + i, cy - 1 + i, cx + 4 - i, cy + i};
        FillRect(dc, &line, GetSysColorBrush(COLOR_BTNTEXT));
    }
    if (m_edit)
        return;  // the edit field shows the text
    RECT t{2, 2, b.left - 1, r.bottom - 2};
    // Highlighted while focused and closed; an open list shows the choice itself.
    if (focused && !GetDroppedDown())
        FillRect(dc, &t, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(focused && !GetDroppedDown() ? COLOR_HIGHLIGHTTEXT
                                 : GetEnabled()             ? COLOR_WINDOWTEXT
                                                            : COLOR_GRAYTEXT));
    const HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    const AnsiString text = GetText();
    DrawTextA(dc, text.c_str(), text.Length(), &t, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SelectObject(dc, old);
}

// --- TListBox -------------------------------------------------------------------
void TListBoxStrings::Put(int index, const AnsiString& text)
{
    m_list.Put(index, text);
    m_box->Invalidate();
}

void TListBoxStrings::Insert(int index, const AnsiString& text)
{
    // m_selected runs parallel to m_list, one mark for each line. The list goes first, because it
    // throws on a bad index or when sorted, and the marks and the box then remain unchanged.
    m_list.Insert(index, text);
    m_selected.insert(m_selected.begin() + index, false);
    m_box->itemInserted(index);
}

int TListBoxStrings::Add(const AnsiString& text)
{
    // A sorted list picks the place itself and may ignore a duplicate; a mark is added just when
    // the count has grown.
    const int before = m_list.GetCount();
    const int index = m_list.Add(text);
    if (m_list.GetCount() != before) {
        m_selected.insert(m_selected.begin() + index, false);
        m_box->itemInserted(index);
    }
    return index;
}

// As in Insert, a bad index throws before the marks are touched. itemDeleted comes last, since it
// reads the new count.
void TListBoxStrings::Delete(int index)
{
    m_list.Delete(index);
    m_selected.erase(m_selected.begin() + index);
    m_box->itemDeleted(index);
}

void TListBoxStrings::Clear()
{
    m_list.Clear();
    m_selected.clear();
    // Reset directly, since no line is left to which the index or the first row could refer.
    m_box->m_itemIndex = -1;
    m_box->m_topIndex = 0;
    m_box->Invalidate();
}

void TListBoxStrings::SetSorted(bool on)
{
    if (on && !m_list.GetSorted() && m_list.GetCount() > 0) {
        // Sorting moves the lines: the marks follow their lines' texts.
        std::vector<std::pair<std::string, bool>> marks;
        for (int i = 0; i < m_list.GetCount(); ++i)
            marks.emplace_back(m_list.Get(i).std(), m_selected[std::size_t(i)]);
        // Find is a binary search, so the marks can be placed only once the list is in order.
        m_list.SetSorted(true);
        std::vector<bool> moved(std::size_t(m_list.GetCount()), false);
        for (const auto& m : marks)
            if (m.second) {
                int at = 0;
                if (m_list.Find(AnsiString(m.first), at))
                    moved[std::size_t(at)] = true;
            }
        m_selected = moved;
        m_box->m_itemIndex = -1;
        m_box->Invalidate();
        return;
    }
    m_list.SetSorted(on);
}

TCustomListBox::TCustomListBox(TComponent* owner)
    : TWinControl(owner), m_items(new TListBoxStrings(this)), m_canvas(new TControlCanvas(this))
{
    SetBounds(0, 0, 121, 97);
    SetTabStop(true);
    SetColor(clWindow);
}

TCustomListBox::~TCustomListBox()
{
    delete m_canvas;
    delete m_items;
}

void TCustomListBox::itemInserted(int index)
{
    // The choice stays with its line: with index 2 chosen, a line inserted at 2 or before makes it
    // 3.
    if (m_itemIndex >= index)
        ++m_itemIndex;
    Invalidate();
}

void TCustomListBox::itemDeleted(int index)
{
    // The choice does not pass from a deleted line to its neighbour; one further down moves up
    // with its line.
    if (m_itemIndex == index)
        m_itemIndex = -1;
    else if (m_itemIndex > index)
        --m_itemIndex;
    // Keeps the first visible row within the list, or at 0 when the list is empty.
    if (m_topIndex >= m_items->GetCount())
        m_topIndex = std::max(0, m_items->GetCount() - 1);
    Invalidate();
}

void TCustomListBox::SetItemIndex(int index)
{
    m_itemIndex = index >= 0 && index < m_items->GetCount() ? index : -1;
    // In single selection the marks are rebuilt from the index. In multiple selection the index is
    // merely the current row, and the marks stay.
    if (!m_multiSelect) {
        std::fill(m_items->m_selected.begin(), m_items->m_selected.end(), false);
        if (m_itemIndex >= 0)
            m_items->m_selected[std::size_t(m_itemIndex)] = true;
    }
    Invalidate();
}

void TCustomListBox::SetMultiSelect(bool on)
{
    m_multiSelect = on;
    // Through SetItemIndex, turning multiple selection off reduces several marks to the current
    // line.
    SetItemIndex(m_itemIndex);
}

bool TCustomListBox::GetSelected(int index) const
{
    if (index < 0 || index >= m_items->GetCount())
        throw EStringListError("Listenindex überschreitet das Maximum (" + AnsiString(index) + ")");
    return m_items->m_selected[std::size_t(index)];
}

void TCustomListBox::SetSelected(int index, bool on)
{
    if (index < 0 || index >= m_items->GetCount())
        throw EStringListError("Listenindex überschreitet das Maximum (" + AnsiString(index) + ")");
    if (!m_multiSelect) {
        // Here a mark goes with the chosen index: turning it on chooses the line, turning it off
        // clears the choice if it was this line and keeps it otherwise.
        SetItemIndex(on ? index : (m_itemIndex == index ? -1 : m_itemIndex));
        return;
    }
    m_items->m_selected[std::size_t(index)] = on;
    Invalidate();
}

int TCustomListBox::GetSelCount() const
{
    // -1 stands for single selection, where no count is given.
    if (!m_multiSelect)
        return -1;
    return int(std::count(m_items->m_selected.begin(), m_items->m_selected.end(), true));
}

void TCustomListBox::SetItemHeight(int h)
{
    // At least 1, because ItemAtPos and KeyDown divide by it.
    m_itemHeight = h < 1 ? 1 : h;
    Invalidate();
}

void TCustomListBox::SetTopIndex(int index)
{
    // For an empty list count - 1 is -1, and the outer max turns that into 0.
    m_topIndex = std::max(0, std::min(index, m_items->GetCount() - 1));
    Invalidate();
}

void TCustomListBox::SetStyle(TListBoxStyle style)
{
    m_style = style;
    Invalidate();
}

int TCustomListBox::ItemAtPos(const TPoint& p) const
{
    if (p.x < 0 || p.y < 0 || p.x >= GetWidth())
        return -1;
    // The 1 is the frame's pixel. With first row 3 and height 13, y = 30 gives 3 + 29 / 13 = 5; a
    // place below the last line gives -1.
    const int index = m_topIndex + (p.y - 1) / m_itemHeight;
    return index < m_items->GetCount() ? index : -1;
}

// The counterpart of ItemAtPos: row 5 with first row 3 and height 13 spans 27 to 40. The index is
// not checked.
TRect TCustomListBox::ItemRect(int index) const
{
    const int top = 1 + (index - m_topIndex) * m_itemHeight;
    return TRect(1, top, GetWidth() - 1, top + m_itemHeight);
}

void TCustomListBox::Dispatch(TMessage& m)
{
    if (m.Msg == WM_GETDLGCODE) {
        m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
        return;
    }
    TWinControl::Dispatch(m);
}

void TCustomListBox::KeyDown(WORD& key, TShiftState shift)
{
    TWinControl::KeyDown(key, shift);
    if (key != VK_DOWN && key != VK_UP)
        return;
    const int next = GetItemIndex() + (key == VK_DOWN ? 1 : -1);
    // Used up even at either end of the list, where nothing moves.
    key = 0;
    if (next < 0 || next >= m_items->GetCount())
        return;
    if (m_multiSelect)
        std::fill(m_items->m_selected.begin(), m_items->m_selected.end(), false);
    m_itemIndex = next;
    m_items->m_selected[std::size_t(next)] = true;
    // Scrolls just far enough to show the new row: with 7 full rows starting at 0, going to row 7
    // makes row 1 the first.
    const int rows = std::max(1, (GetHeight() - 2) / m_itemHeight);
    if (next < m_topIndex)
        m_topIndex = next;
    else if (next >= m_topIndex + rows)
        m_topIndex = next - rows + 1;
    Invalidate();
    // Comes last, so that a click handler sees the new choice and scroll position.
    Click();
}

void TCustomListBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft) {
        if (CanFocus() && !Focused())
            SetFocus();
        const int index = ItemAtPos(TPoint(x, y));
        if (index >= 0) {
            // In multiple selection a click with Ctrl toggles its line and leaves the others; any
            // other click clears all marks and sets its own.
            if (m_multiSelect && shift.Contains(ssCtrl)) {
                m_items->m_selected[std::size_t(index)] = !m_items->m_selected[std::size_t(index)];
            } else {
                std::fill(m_items->m_selected.begin(), m_items->m_selected.end(), false);
                m_items->m_selected[std::size_t(index)] = true;
            }
            m_itemIndex = index;
            Invalidate();
        }
    }
    // The base comes after the selection, so that whatever it calls finds the new state.
    TWinControl::MouseDown(button, shift, x, y);
}

void TCustomListBox::DrawItem(HDC dc, int index, const TRect& rect, TOwnerDrawState state)
{
    // The program draws the row when the style asks for it and a handler is set. The handler is
    // given no dc; the box's canvas, which PaintWindow has tied to dc, is there for it.
    if (m_style != lbStandard && OnDrawItem) {
        OnDrawItem(this, index, rect, state);
        return;
    }
    const bool selected = state.Contains(odSelected);
    RECT r{rect.Left, rect.Top, rect.Right, rect.Bottom};
    FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    const AnsiString text = m_items->Get(index);
    TextOutA(dc, r.left + 2, r.top, text.c_str(), text.Length());
}

void TCustomListBox::PaintWindow(HDC dc)
{
    RECT r{0, 0, GetWidth(), GetHeight()};
    FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
    const HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    m_canvas->SetHandle(dc);
    const bool focused = Focused();
    for (int i = m_topIndex; i < m_items->GetCount(); ++i) {
        const TRect rect = ItemRect(i);
        // Stops at the first row that starts below the box; the one before it may be cut off at
        // the edge.
        if (rect.Top >= GetHeight())
            break;
        TOwnerDrawState state;
        // The selection shows in the highlight colours only while focused.
        if (m_items->m_selected[std::size_t(i)] && focused)
            state << odSelected;
        if (i == m_itemIndex && focused)
            state << odFocused;
        DrawItem(dc, i, rect, state);
    }
    // The canvas gives up dc, which must not be used after this painting. The frame is drawn last,
    // over the edges of the rows.
    m_canvas->SetHandle(0);
    SelectObject(dc, old);
    FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
}
