// The EDIT window class over the edit engine: messages, keys, mouse, caret,
// painting and scrolling to keep the caret in view.

#include "PlatEditControl.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PlatCaret.h"
#include "PlatDialog.h"
#include "PlatEditEngine.h"
#include "PlatFocus.h"
#include "PlatFont.h"
#include "PlatGdi.h"
#include "PlatInput.h"
#include "PlatMessageQueue.h"
#include "PlatPaint.h"
#include "PlatText.h"

namespace plat {
namespace {

constexpr int kMargin = 2;

struct EditState {
    EditEngine engine;
    HFONT font = 0;
    int scrollX = 0;  // pixels of the line scrolled off at the left
    std::size_t topLine = 0;  // first line shown (multi-line)
    bool focused = false;
    bool dragging = false;
};

std::map<HWND, std::unique_ptr<EditState>>& edits()
{
    thread_local std::map<HWND, std::unique_ptr<EditState>> m;
    return m;
}

EditState* stateOf(HWND hwnd)
{
    auto it = edits().find(hwnd);
    return it == edits().end() ? nullptr : it->second.get();
}

DWORD styleOf(HWND hwnd)
{
    return DWORD(GetWindowLongA(hwnd, GWL_STYLE));
}

HFONT fontOf(const EditState& s)
{
    return s.font ? s.font : HFONT(GetStockObject(DEFAULT_GUI_FONT));
}

// A DC of the window with the edit's font selected; measures text.
class Measure {
public:
    Measure(HWND hwnd, const EditState& s) : m_hwnd(hwnd), m_dc(GetDC(hwnd))
    {
        if (m_dc)
            m_old = SelectObject(m_dc, fontOf(s));
    }
    ~Measure()
    {
        if (m_dc) {
            SelectObject(m_dc, m_old);
            ReleaseDC(m_hwnd, m_dc);
        }
    }
    Measure(const Measure&) = delete;
    Measure& operator=(const Measure&) = delete;
    int width(const std::string& utf8) const
    {
        SIZE size{};
        if (m_dc && !utf8.empty())
            GetTextExtentPoint32A(m_dc, utf8.c_str(), int(utf8.size()), &size);
        return size.cx;
    }
    int lineHeight() const
    {
        TEXTMETRICA tm{};
        if (m_dc && GetTextMetricsA(m_dc, &tm))
            return tm.tmHeight > 0 ? tm.tmHeight : 1;
        return 13;
    }

private:
    HWND m_hwnd;
    HDC m_dc;
    HGDIOBJ m_old = 0;
};

// The text of one hard line as drawn (masked when a password edit).
std::u32string lineText(const EditEngine& e, std::size_t line)
{
    const std::u32string all = decodeUtf8(e.displayText());
    return all.substr(e.lineStart(line), e.lineLength(line));
}

int textTop(HWND hwnd, const EditState& s, int lineHeight)
{
    if (s.engine.multiLine())
        return 1;
    RECT r{};
    GetClientRect(hwnd, &r);
    const int top = (r.bottom - lineHeight) / 2;
    return top > 1 ? top : 1;
}

// The client x and y of a position, scrolling included.
POINT pointOf(HWND hwnd, const EditState& s, std::size_t pos)
{
    Measure m(hwnd, s);
    const std::size_t line = s.engine.lineOf(pos);
    const std::u32string text = lineText(s.engine, line);
    const std::size_t column = pos - s.engine.lineStart(line);
    const int x = kMargin + m.width(encodeUtf8(text.substr(0, column))) - s.scrollX;
    const int h = m.lineHeight();
    const int y = textTop(hwnd, s, h) + int(line) * h - int(s.topLine) * h;
    return POINT{x, y};
}

// The position nearest a client point: its line, then the character edge
// closest to x.
std::size_t positionAt(HWND hwnd, const EditState& s, int x, int y)
{
    Measure m(hwnd, s);
    const int h = m.lineHeight();
    std::size_t line = s.topLine;
    if (s.engine.multiLine()) {
        const int row = (y - textTop(hwnd, s, h)) / h;
        const long target = long(s.topLine) + (y < textTop(hwnd, s, h) ? -1 : row);
        const long last = long(s.engine.lineCount()) - 1;
        line = std::size_t(target < 0 ? 0 : target > last ? last : target);
    } else {
        line = 0;
    }
    const std::u32string text = lineText(s.engine, line);
    const int want = x - kMargin + s.scrollX;
    std::size_t best = 0;
    int previous = 0;
    for (std::size_t i = 1; i <= text.size(); ++i) {
        const int edge = m.width(encodeUtf8(text.substr(0, i)));
        if (want < (previous + edge) / 2)
            break;
        best = i;
        previous = edge;
    }
    return s.engine.lineStart(line) + best;
}

// Scrolls so the caret stays inside the client area, then places the caret.
void keepCaretInView(HWND hwnd, EditState& s)
{
    RECT r{};
    GetClientRect(hwnd, &r);
    int lineHeight = 13;
    int caretX = 0;
    {
        Measure m(hwnd, s);
        lineHeight = m.lineHeight();
        const std::size_t line = s.engine.lineOf(s.engine.caret());
        const std::u32string text = lineText(s.engine, line);
        caretX = m.width(encodeUtf8(text.substr(0, s.engine.caret() - s.engine.lineStart(line))));
        const std::size_t rows = std::size_t((r.bottom - 2) / lineHeight > 0 ? (r.bottom - 2) / lineHeight : 1);
        s.engine.setPageLines(int(rows));
        if (s.engine.multiLine()) {
            if (line < s.topLine)
                s.topLine = line;
            else if (line >= s.topLine + rows)
                s.topLine = line - rows + 1;
        }
    }
    const int room = r.right - 2 * kMargin;
    if (caretX - s.scrollX > room - 1)
        s.scrollX = caretX - room + room / 3;
    if (caretX < s.scrollX)
        s.scrollX = caretX - room / 3 > 0 ? caretX - room / 3 : 0;
    if (s.scrollX < 0)
        s.scrollX = 0;
    if (s.focused) {
        const POINT p = pointOf(hwnd, s, s.engine.caret());
        SetCaretPos(p.x, p.y);
    }
}

void notify(HWND hwnd, WORD code)
{
    const HWND parent = GetParent(hwnd);
    if (!parent)
        return;
    const WORD id = WORD(GetWindowLongA(hwnd, GWLP_ID));
    SendMessageA(parent, WM_COMMAND, WPARAM(DWORD(id) | DWORD(code) << 16), LPARAM(hwnd));
}

// After the text changed: the view follows the caret, then the parent hears.
void changed(HWND hwnd, EditState& s)
{
    DefWindowProcA(hwnd, WM_SETTEXT, 0, LPARAM(s.engine.text().c_str()));
    keepCaretInView(hwnd, s);
    InvalidateRect(hwnd, nullptr, FALSE);
    notify(hwnd, EN_UPDATE);
    notify(hwnd, EN_CHANGE);
}

void moved(HWND hwnd, EditState& s)
{
    keepCaretInView(hwnd, s);
    InvalidateRect(hwnd, nullptr, FALSE);
}

char32_t caseOf(char32_t c, DWORD style)
{
    // ASCII and the Latin-1 letters; ß and ÿ have no one-letter capital.
    if (style & ES_UPPERCASE) {
        if ((c >= U'a' && c <= U'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
            return c - 0x20;
    } else if (style & ES_LOWERCASE) {
        if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
            return c + 0x20;
    }
    return c;
}

unsigned modifiers()
{
    unsigned m = 0;
    if (GetKeyState(int(VK_SHIFT)) < 0)
        m |= EditEngine::Shift;
    if (GetKeyState(int(VK_CONTROL)) < 0)
        m |= EditEngine::Ctrl;
    return m;
}

bool keyOf(WPARAM vk, EditEngine::Key& key)
{
    switch (vk) {
    case VK_LEFT: key = EditEngine::Key::Left; return true;
    case VK_RIGHT: key = EditEngine::Key::Right; return true;
    case VK_UP: key = EditEngine::Key::Up; return true;
    case VK_DOWN: key = EditEngine::Key::Down; return true;
    case VK_HOME: key = EditEngine::Key::Home; return true;
    case VK_END: key = EditEngine::Key::End; return true;
    case VK_PRIOR: key = EditEngine::Key::PageUp; return true;
    case VK_NEXT: key = EditEngine::Key::PageDown; return true;
    case VK_DELETE: key = EditEngine::Key::Delete; return true;
    case VK_INSERT: key = EditEngine::Key::Insert; return true;
    default: return false;
    }
}

void paint(HWND hwnd, EditState& s)
{
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) {
        EndPaint(hwnd, &ps);
        return;
    }
    if (s.focused)
        HideCaret(hwnd);
    RECT r{};
    GetClientRect(hwnd, &r);
    const bool enabled = IsWindowEnabled(hwnd);
    const DWORD style = styleOf(hwnd);
    FillRect(dc, &r, GetSysColorBrush(enabled && !(style & ES_READONLY) ? COLOR_WINDOW : COLOR_BTNFACE));
    if (style & WS_BORDER)
        FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
    const HGDIOBJ oldFont = SelectObject(dc, fontOf(s));
    const RECT clip{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    const bool showSelection = s.focused || (style & ES_NOHIDESEL);
    const std::size_t selFrom = s.engine.selStart();
    const std::size_t selTo = s.engine.selEnd();
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    const int h = tm.tmHeight > 0 ? tm.tmHeight : 13;
    const int top = textTop(hwnd, s, h);
    const std::u32string all = decodeUtf8(s.engine.displayText());
    SetBkMode(dc, OPAQUE);
    for (std::size_t line = s.topLine; line < s.engine.lineCount(); ++line) {
        const int y = top + int(line - s.topLine) * h;
        if (y >= r.bottom)
            break;
        const std::size_t start = s.engine.lineStart(line);
        const std::size_t end = start + s.engine.lineLength(line);
        int x = kMargin - s.scrollX;
        // The line in up to three runs: before, inside and after the selection.
        const std::size_t cuts[4] = {start, std::min(std::max(selFrom, start), end),
                                     std::min(std::max(selTo, start), end), end};
        for (int run = 0; run < 3; ++run) {
            if (cuts[run + 1] <= cuts[run])
                continue;
            const std::string bytes = encodeUtf8(all.substr(cuts[run], cuts[run + 1] - cuts[run]));
            const bool selected = run == 1 && showSelection;
            SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT
                                                  : enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
            SetBkColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHT
                                                : enabled && !(style & ES_READONLY) ? COLOR_WINDOW : COLOR_BTNFACE));
            ExtTextOutA(dc, x, y, ETO_CLIPPED, &clip, bytes.c_str(), UINT(bytes.size()), nullptr);
            SIZE size{};
            GetTextExtentPoint32A(dc, bytes.c_str(), int(bytes.size()), &size);
            x += size.cx;
        }
    }
    SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
    if (s.focused)
        ShowCaret(hwnd);
}

LRESULT editProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        auto state = std::make_unique<EditState>();
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        const DWORD style = DWORD(cs->style);
        state->engine.setMultiLine(style & ES_MULTILINE);
        state->engine.setReadOnly(style & ES_READONLY);
        if (style & ES_PASSWORD)
            state->engine.setPasswordChar(U'*');
        state->engine.setText(cs->lpszName ? cs->lpszName : "");
        edits()[hwnd] = std::move(state);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    EditState* s = stateOf(hwnd);
    if (!s)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    EditEngine& e = s->engine;
    switch (msg) {
    case WM_NCDESTROY:
        if (s->focused)
            DestroyCaret();
        edits().erase(hwnd);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_SETTEXT:
        e.setText(lParam ? reinterpret_cast<const char*>(lParam) : "");
        s->scrollX = 0;
        s->topLine = 0;
        changed(hwnd, *s);
        return TRUE;
    case WM_GETTEXT: {
        if (wParam == 0)
            return 0;
        const std::string text = e.text();
        const std::size_t n = std::min(text.size(), std::size_t(wParam) - 1);
        char* out = reinterpret_cast<char*>(lParam);
        text.copy(out, n);
        out[n] = 0;
        return LRESULT(n);
    }
    case WM_GETTEXTLENGTH:
        return LRESULT(e.text().size());
    case WM_SETFONT:
        s->font = HFONT(wParam);
        if (lParam)
            InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_GETFONT:
        return LRESULT(s->font);
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_HASSETSEL;
        if ((styleOf(hwnd) & (ES_MULTILINE | ES_WANTRETURN)) == (ES_MULTILINE | ES_WANTRETURN))
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    case EM_GETSEL:
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = DWORD(e.selStart());
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = DWORD(e.selEnd());
        return LRESULT(DWORD(std::min<std::size_t>(e.selStart(), 0xFFFF)) |
                       DWORD(std::min<std::size_t>(e.selEnd(), 0xFFFF)) << 16);
    case EM_SETSEL: {
        const long from = long(intptr_t(wParam));
        const long to = long(lParam);
        if (from == -1)
            e.setSelection(long(e.caret()), long(e.caret()));
        else
            e.setSelection(from, to);
        moved(hwnd, *s);
        return 0;
    }
    case EM_REPLACESEL:
        if (e.replaceSelectionByCode(lParam ? reinterpret_cast<const char*>(lParam) : "", wParam != 0))
            changed(hwnd, *s);
        return 0;
    case EM_LIMITTEXT:
        e.setMaxLength(std::size_t(wParam));
        return 0;
    case EM_GETLIMITTEXT:
        return LRESULT(e.maxLength());
    case EM_SETREADONLY:
        e.setReadOnly(wParam != 0);
        SetWindowLongA(hwnd, GWL_STYLE, LONG(wParam ? styleOf(hwnd) | ES_READONLY : styleOf(hwnd) & ~ES_READONLY));
        InvalidateRect(hwnd, nullptr, FALSE);
        return TRUE;
    case EM_GETMODIFY:
        return e.modified();
    case EM_SETMODIFY:
        e.setModified(wParam != 0);
        return 0;
    case EM_SETPASSWORDCHAR:
        e.setPasswordChar(char32_t(wParam));
        moved(hwnd, *s);
        return 0;
    case EM_GETPASSWORDCHAR:
        return LRESULT(e.passwordChar());
    case EM_CANUNDO:
        return e.canUndo();
    case EM_UNDO:
    case WM_UNDO:
        if (e.undo()) {
            changed(hwnd, *s);
            return TRUE;
        }
        return FALSE;
    case EM_EMPTYUNDOBUFFER: {
        // Forgetting the undo step keeps the text, the selection and the flag.
        const std::string text = e.text();
        const std::size_t anchor = e.anchor(), caret = e.caret();
        const bool modified = e.modified();
        e.setText(text);
        e.setSelection(long(anchor), long(caret));
        e.setModified(modified);
        return 0;
    }
    case EM_GETLINECOUNT:
        return LRESULT(e.lineCount());
    case EM_LINEINDEX: {
        const std::size_t line = intptr_t(wParam) < 0 ? e.lineOf(e.caret()) : std::size_t(wParam);
        return line < e.lineCount() ? LRESULT(e.lineStart(line)) : -1;
    }
    case EM_LINELENGTH:
        return LRESULT(e.lineLength(e.lineOf(intptr_t(wParam) < 0 ? e.caret() : std::size_t(wParam))));
    case EM_LINEFROMCHAR:
        return LRESULT(e.lineOf(intptr_t(wParam) < 0 ? e.caret() : std::size_t(wParam)));
    case WM_CUT:
        if (e.cut(hwnd))
            changed(hwnd, *s);
        return 0;
    case WM_COPY:
        e.copy(hwnd);
        return 0;
    case WM_PASTE:
        if (e.paste(hwnd))
            changed(hwnd, *s);
        return 0;
    case WM_CLEAR:
        if (e.replaceSelection(""))
            changed(hwnd, *s);
        return 0;
    case WM_KEYDOWN: {
        EditEngine::Key key;
        if (!keyOf(wParam, key))
            return 0;
        if (e.key(key, modifiers(), hwnd))
            changed(hwnd, *s);
        else
            moved(hwnd, *s);
        return 0;
    }
    case WM_CHAR: {
        const DWORD style = styleOf(hwnd);
        char32_t c = caseOf(char32_t(wParam), style);
        if ((style & ES_NUMBER) && c >= 0x20 && !(c >= U'0' && c <= U'9'))
            return 0;
        if (c == U'\t' && !(style & ES_MULTILINE))
            return 0;
        if (e.typeChar(c, hwnd)) {
            changed(hwnd, *s);
        } else {
            if (c >= 0x20 && !e.readOnly() && e.maxLength() && e.length() >= e.maxLength())
                notify(hwnd, EN_MAXTEXT);
            moved(hwnd, *s);
        }
        return 0;
    }
    case WM_SETFOCUS: {
        s->focused = true;
        Measure m(hwnd, *s);
        CreateCaret(hwnd, 0, 1, m.lineHeight());
        keepCaretInView(hwnd, *s);
        ShowCaret(hwnd);
        InvalidateRect(hwnd, nullptr, FALSE);
        notify(hwnd, EN_SETFOCUS);
        return 0;
    }
    case WM_KILLFOCUS:
        s->focused = false;
        s->dragging = false;
        DestroyCaret();
        InvalidateRect(hwnd, nullptr, FALSE);
        notify(hwnd, EN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN: {
        if (GetFocus() != hwnd)
            SetFocus(hwnd);
        const std::size_t pos = positionAt(hwnd, *s, int(int16_t(lParam & 0xFFFF)), int(int16_t((lParam >> 16) & 0xFFFF)));
        const bool extend = wParam & MK_SHIFT;
        e.setSelection(long(extend ? e.anchor() : pos), long(pos));
        s->dragging = true;
        SetCapture(hwnd);
        moved(hwnd, *s);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s->dragging) {
            const std::size_t pos = positionAt(hwnd, *s, int(int16_t(lParam & 0xFFFF)), int(int16_t((lParam >> 16) & 0xFFFF)));
            if (pos != e.caret()) {
                e.setSelection(long(e.anchor()), long(pos));
                moved(hwnd, *s);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (s->dragging) {
            s->dragging = false;
            ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED:
        s->dragging = false;
        return 0;
    case WM_LBUTTONDBLCLK:
        e.selectWordAt(positionAt(hwnd, *s, int(int16_t(lParam & 0xFFFF)), int(int16_t((lParam >> 16) & 0xFFFF))));
        moved(hwnd, *s);
        return 0;
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_SIZE:
        keepCaretInView(hwnd, *s);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        paint(hwnd, *s);
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

void registerEditClass()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = editProc;
    wc.lpszClassName = "EDIT";
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    wc.hCursor = LoadCursorA(0, IDC_IBEAM);
    RegisterClassExA(&wc);
}

const EditEngine* editEngineOf(HWND hwnd)
{
    const EditState* s = stateOf(hwnd);
    return s ? &s->engine : nullptr;
}

}  // namespace plat
