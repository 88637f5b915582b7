// The dialog manager: dialogs from templates, the modal dialog box and the
// STATIC and BUTTON controls.

#include "PlatDialog.h"

#include <algorithm>
#include <map>
#include <memory>

#include "PlatEditControl.h"
#include "PlatFocus.h"
#include "PlatFont.h"
#include "PlatFrame.h"
#include "PlatGdi.h"
#include "PlatModal.h"
#include "PlatPaint.h"
#include "PlatResource.h"
#include "PlatSystem.h"
#include "PlatText.h"

namespace {

// Builds dialogs from templates and serves them, with window procedures for the dialog frame,
// buttons and static text. CreateDialogIndirectParamA makes the frame, records a DialogState under
// its handle, adds the items and then calls the caller's procedure with WM_INITDIALOG. From then
// on dialogProc offers messages to that procedure first and handles what it declines. For a modal
// box, runDialog drives a loop whose filter passes messages through IsDialogMessageA, until
// EndDialog stores a result and clears the running flag. The state map belongs to one thread, so
// these calls must come from the thread that made the dialog.
struct DialogState {
    DLGPROC proc = nullptr;
    // Owned by the dialog and shared with its items; dialogProc deletes it at WM_NCDESTROY.
    HFONT font = 0;
    // Pixel size of the average character: 4 horizontal or 8 vertical template units make one of
    // these.
    SIZE units{};
    // Set by EndDialog and never cleared, so a dialog ended during WM_INITDIALOG is recognised
    // before its loop would start.
    bool ended = false;
    // The modal loop watches this flag by reference; clearing it is what lets the loop finish.
    bool running = false;
    INT_PTR result = 0;
};

// Dialogs live on the thread that made them; the map is that thread's.
std::map<HWND, std::shared_ptr<DialogState>>& dialogs()
{
    thread_local std::map<HWND, std::shared_ptr<DialogState>> m;
    return m;
}

// Returns a shared pointer so that a caller keeps the state alive even when the message it is
// serving destroys the dialog and erases the map entry. Null for a window that is no dialog of
// this thread.
std::shared_ptr<DialogState> stateOf(HWND dialog)
{
    auto it = dialogs().find(dialog);
    return it == dialogs().end() ? nullptr : it->second;
}

// Upper-cases ASCII letters only, so comparisons with names such as "BUTTON" do not depend on
// case.
std::string classOf(HWND hwnd)
{
    char name[64] = {};
    GetClassNameA(hwnd, name, int(sizeof name));
    std::string out;
    for (const char* p = name; *p; ++p)
        out += (*p >= 'a' && *p <= 'z') ? char(*p - 'a' + 'A') : *p;
    return out;
}

// Computes a * b / c rounded to nearest, halves away from zero; c must be positive. The product is
// 64-bit so it cannot overflow. For example 7 * 6 / 4 is (42 + 2) / 4 = 11, and -7 gives (-42 - 2)
// / 4 = -11.
int mulDiv(int a, int b, int c)
{
    const long long p = static_cast<long long>(a) * b;
    return int(p >= 0 ? (p + c / 2) / c : (p - c / 2) / c);
}

// Converts points to pixels at 96 per inch: 8 points give 768 / 72, rounded to 11. The height is
// passed negative, which asks for character height rather than cell height. The caller must delete
// the font.
HFONT makeFont(const std::string& name, int pointSize)
{
    return CreateFontA(-mulDiv(pointSize, 96, 72), 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, name.c_str());
}

// Measures the 52 letters and takes their average width, rounded: an extent of 312 gives (312 / 26
// + 1) / 2 = 6. The height is the font's full text height. The old font is selected back before
// the DC is deleted, so the measured font stays free to be deleted by its owner.
SIZE unitsOf(HFONT font)
{
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE extent{};
    GetTextExtentPoint32A(dc, letters, 52, &extent);
    SelectObject(dc, old);
    DeleteDC(dc);
    return SIZE{(extent.cx / 26 + 1) / 2, tm.tmHeight};
}

HFONT fontOf(HWND hwnd)
{
    HFONT f = HFONT(SendMessageA(hwnd, WM_GETFONT, 0, 0));
    return f ? f : HFONT(GetStockObject(DEFAULT_GUI_FONT));
}

// The caller's procedure sees each message first; a nonzero answer ends the handling, except for
// WM_INITDIALOG. While CreateWindowExA is still running there is no state yet, so creation
// messages go straight to the defaults below.
LRESULT dialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    std::shared_ptr<DialogState> s = stateOf(hwnd);
    if (s && s->proc) {
        // Cleared beforehand so that a procedure which returns TRUE without setting a message
        // result yields 0, not the value left by an earlier notification.
        if (msg == WM_NOTIFY)
            SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, 0);
        INT_PTR r = s->proc(hwnd, msg, wParam, lParam);
        if (r && msg == WM_NOTIFY)
            return GetWindowLongPtrA(hwnd, DWLP_MSGRESULT);
        if (r && msg != WM_INITDIALOG)
            return r;
    }
    switch (msg) {
    case WM_GETFONT:
        return s ? LRESULT(s->font) : 0;
    case DM_GETDEFID:
        // Returns the id of the first default push button in the low word with DC_HASDEFID in the
        // high word. With none it returns 0, and IsDialogMessageA then falls back to IDOK.
        for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if ((GetWindowLongA(c, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON && s &&
                classOf(c) == "BUTTON")
                return LRESULT(DWORD(GetDlgCtrlID(c)) | DWORD(DC_HASDEFID) << 16);
        return 0;
    case WM_CLOSE:
        // Closing a dialog is its Cancel: its procedure decides.
        PostMessageA(hwnd, WM_COMMAND, WPARAM(IDCANCEL), LPARAM(GetDlgItem(hwnd, IDCANCEL)));
        return 0;
    case WM_NCDESTROY:
        // The items share this font, so it has to outlive their use of it. The local shared
        // pointer keeps the state valid after the erase below.
        if (s && s->font)
            DeleteObject(s->font);
        dialogs().erase(hwnd);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

// ---- Controls -------------------------------------------------------------

void clickButton(HWND hwnd)
{
    const DWORD kind = DWORD(GetWindowLongA(hwnd, GWL_STYLE)) & BS_TYPEMASK;
    if (kind == BS_AUTOCHECKBOX)
        SendMessageA(hwnd, BM_SETCHECK, SendMessageA(hwnd, BM_GETCHECK, 0, 0) ? BST_UNCHECKED : BST_CHECKED, 0);
    if (kind == BS_AUTO3STATE) {
        // Unchecked, checked, indeterminate, round again.
        const LRESULT state = SendMessageA(hwnd, BM_GETCHECK, 0, 0);
        SendMessageA(hwnd, BM_SETCHECK, state == BST_UNCHECKED ? BST_CHECKED
                                        : state == BST_CHECKED ? BST_INDETERMINATE
                                                               : BST_UNCHECKED, 0);
    }
    if (kind == BS_AUTORADIOBUTTON) {
        HWND parent = GetParent(hwnd);
        for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (c != hwnd && (DWORD(GetWindowLongA(c, GWL_STYLE)) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
                SendMessageA(c, BM_SETCHECK, BST_UNCHECKED, 0);
        SendMessageA(hwnd, BM_SETCHECK, BST_CHECKED, 0);
    }
    const int id = GetDlgCtrlID(hwnd);
    // The low word carries the control id, the high word the notification code.
    SendMessageA(GetParent(hwnd), WM_COMMAND, WPARAM(DWORD(WORD(id)) | DWORD(BN_CLICKED) << 16), LPARAM(hwnd));
}

// Draws with the parent's font, which dialogProc supplies through WM_GETFONT, rather than a font
// kept per control. The buffer limits the text to 511 characters. The previous font is restored
// because the DC belongs to the caller.
void drawText(HDC dc, HWND hwnd, RECT r, UINT format, int colour)
{
    char text[512] = {};
    GetWindowTextA(hwnd, text, int(sizeof text));
    HGDIOBJ old = SelectObject(dc, fontOf(GetParent(hwnd)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(colour));
    DrawTextA(dc, text, -1, &r, format);
    SelectObject(dc, old);
}

void paintButton(HWND hwnd, HDC dc)
{
    const DWORD style = DWORD(GetWindowLongA(hwnd, GWL_STYLE));
    const DWORD kind = style & BS_TYPEMASK;
    const bool focused = GetFocus() == hwnd;
    const bool enabled = IsWindowEnabled(hwnd) != FALSE;
    RECT r{};
    GetClientRect(hwnd, &r);
    // The parent may choose the background brush; without one the button face colour is used. The
    // brush is not deleted here, since it belongs to whoever supplied it.
    HBRUSH face = HBRUSH(SendMessageA(GetParent(hwnd), WM_CTLCOLORBTN, WPARAM(dc), LPARAM(hwnd)));
    if (!face)
        face = GetSysColorBrush(COLOR_BTNFACE);
    FillRect(dc, &r, face);
    const int text = enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT;
    if (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON) {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_3DDKSHADOW));
        if (kind == BS_DEFPUSHBUTTON) {
            // A default button has a second frame one pixel inside the first, so its border looks
            // twice as thick.
            RECT in{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
            FrameRect(dc, &in, GetSysColorBrush(COLOR_3DDKSHADOW));
        }
        drawText(dc, hwnd, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE, text);
        if (focused) {
            RECT f{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
            DrawFocusRect(dc, &f);
        }
        return;
    }
    if (kind == BS_GROUPBOX) {
        SIZE ext{};
        HDC measure = dc;
        HGDIOBJ old = SelectObject(measure, fontOf(GetParent(hwnd)));
        char t[256] = {};
        GetWindowTextA(hwnd, t, int(sizeof t));
        GetTextExtentPoint32A(measure, t, int(std::char_traits<char>::length(t)), &ext);
        SelectObject(measure, old);
        // The frame's top edge runs through the middle of the caption, and a filled label then
        // opens a gap in it. For a caption 40 wide and 16 high, at left 0, the frame starts at y
        // 8, the gap spans x 6 to 50 and the text x 8 to 48.
        RECT frame{r.left, r.top + ext.cy / 2, r.right, r.bottom};
        FrameRect(dc, &frame, GetSysColorBrush(COLOR_BTNSHADOW));
        RECT label{r.left + 6, r.top, r.left + 10 + ext.cx, r.top + ext.cy};
        FillRect(dc, &label, face);
        RECT tr{r.left + 8, r.top, r.right, r.top + ext.cy};
        drawText(dc, hwnd, tr, DT_LEFT | DT_SINGLELINE, text);
        return;
    }
    // Check boxes and radio buttons: a 13-pixel box, then the text (the
    // other way round with BS_LEFTTEXT). The indeterminate state shows a
    // grey mark in a grey box.
    const int box = 13;
    const int top = (r.bottom - box) / 2;
    const bool leftText = (style & BS_LEFTTEXT) != 0;
    // In a control 100 wide, BS_LEFTTEXT puts the box at x 87 to 100 and ends the text at 83, four
    // pixels before it.
    const int boxLeft = leftText ? r.right - box : r.left;
    RECT b{boxLeft, top, boxLeft + box, top + box};
    const LRESULT check = SendMessageA(hwnd, BM_GETCHECK, 0, 0);
    const bool grey = check == BST_INDETERMINATE || !enabled;
    FillRect(dc, &b, GetSysColorBrush(grey ? COLOR_BTNFACE : COLOR_WINDOW));
    FrameRect(dc, &b, GetSysColorBrush(enabled ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW));
    if (check) {
        // An inset of 3 on each side leaves a 7-pixel square in the 13-pixel box.
        RECT mark{b.left + 3, b.top + 3, b.right - 3, b.bottom - 3};
        FillRect(dc, &mark, GetSysColorBrush(check == BST_INDETERMINATE || !enabled ? COLOR_BTNSHADOW
                                                                                     : COLOR_WINDOWTEXT));
    }
    RECT tr = leftText ? RECT{r.left, r.top, r.right - box - 4, r.bottom} : RECT{r.left + box + 4, r.top, r.right, r.bottom};
    drawText(dc, hwnd, tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE, text);
    if (focused) {
        RECT f{tr.left - 1, r.top, tr.right, r.bottom};
        DrawFocusRect(dc, &f);
    }
}

// The check state lives in the window's GWLP_USERDATA slot, so that slot is not free for other
// uses on a button.
LRESULT buttonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(hwnd, &ps);
        if (dc)
            paintButton(hwnd, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    // Reports the background as erased, since paintButton fills the whole client area itself;
    // erasing first would only flicker.
    case WM_ERASEBKGND:
        return 1;
    case BM_GETCHECK:
        return GetWindowLongPtrA(hwnd, GWLP_USERDATA);
    case BM_SETCHECK:
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, LONG_PTR(wParam));
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case BM_SETSTYLE:
        // Replaces just the type bits and keeps the rest of the style, such as WS_TABSTOP and
        // WS_VISIBLE.
        SetWindowLongA(hwnd, GWL_STYLE, LONG((DWORD(GetWindowLongA(hwnd, GWL_STYLE)) & ~BS_TYPEMASK) |
                                             (DWORD(wParam) & BS_TYPEMASK)));
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case BM_CLICK:
        clickButton(hwnd);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN:
        SetFocus(hwnd);
        // Capture makes the button receive the release even when the pointer has left it, so a
        // press can be abandoned by dragging away.
        SetCapture(hwnd);
        return 0;
    case WM_LBUTTONUP: {
        if (GetCapture() != hwnd)
            return 0;
        // Released before the click is reported, because the parent's handler may open another
        // dialog that needs the mouse.
        ReleaseCapture();
        RECT r{};
        GetClientRect(hwnd, &r);
        // The coordinates are signed 16-bit values: with capture held, a release 2 pixels left of
        // the button arrives as 0xFFFE and must read as -2 to fail the test below.
        const int x = int16_t(uint16_t(uint32_t(lParam)));
        const int y = int16_t(uint16_t(uint32_t(lParam) >> 16));
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            clickButton(hwnd);
        return 0;
    }
    case WM_CHAR:
        if (wParam == ' ')
            clickButton(hwnd);
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

LRESULT staticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(hwnd, &ps);
        if (dc) {
            RECT r{};
            GetClientRect(hwnd, &r);
            FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
            const DWORD kind = DWORD(GetWindowLongA(hwnd, GWL_STYLE)) & SS_TYPEMASK;
            if (kind == SS_ICON) {
                // The icon handle is kept in GWLP_USERDATA; while it is 0 only the background is
                // painted.
                HICON icon = HICON(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
                if (icon)
                    DrawIconEx(dc, 0, 0, icon, 0, 0, 0, 0, DI_NORMAL);
            } else {
                const UINT align = kind == SS_CENTER ? DT_CENTER : kind == SS_RIGHT ? DT_RIGHT : DT_LEFT;
                drawText(dc, hwnd, r, align | DT_WORDBREAK, COLOR_WINDOWTEXT);
            }
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_SETTEXT: {
        // The default handling stores the text first, so the repaint requested next shows the new
        // one.
        LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
        InvalidateRect(hwnd, nullptr, FALSE);
        return r;
    }
    case WM_NCHITTEST:
        // Lets mouse input pass to the window beneath, so a label does not catch clicks.
        return HTTRANSPARENT;
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

// Runs its body once; later calls return at once, so each dialog creation can call it.
void plat::registerDialogClasses()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const struct {
        const char* name;
        WNDPROC proc;
    } classes[] = {{"#32770", dialogProc}, {"BUTTON", buttonProc}, {"STATIC", staticProc}};
    for (const auto& c : classes) {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = c.proc;
        wc.lpszClassName = c.name;
        // A class background may be a system colour index plus one, so that index 0 differs from
        // no brush.
        wc.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
        // The dialog class needs extra window bytes for slots such as DWLP_MSGRESULT, which
        // dialogProc reads and writes.
        if (c.proc == dialogProc)
            wc.cbWndExtra = DLGWINDOWEXTRA;
        RegisterClassExA(&wc);
    }
    plat::registerEditClass();
}

namespace {

std::string upper(const std::string& s)
{
    std::string out;
    for (char c : s)
        out += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    return out;
}

// Tab order: the WS_TABSTOP items that are visible and enabled, in template order.
std::vector<HWND> tabStops(HWND dialog)
{
    std::vector<HWND> out;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if ((GetWindowLongA(c, GWL_STYLE) & WS_TABSTOP) && IsWindowVisible(c) && IsWindowEnabled(c))
            out.push_back(c);
    return out;
}

bool isPushButton(HWND hwnd)
{
    if (!hwnd || classOf(hwnd) != "BUTTON")
        return false;
    const DWORD kind = DWORD(GetWindowLongA(hwnd, GWL_STYLE)) & BS_TYPEMASK;
    return kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON;
}

}  // namespace

// The resource data is used in place as a DialogTemplate object, not parsed from packed bytes,
// hence the exact size check. The pointer refers to the resource's own storage and must not be
// freed. Null when the entry is absent, empty or of another size.
const plat::DialogTemplate* plat::findDialogTemplate(HINSTANCE instance, const char* name)
{
    const ResourceEntry* entry = findResource(instance, ResourceKind::Dialog, name);
    if (!entry || !entry->data || entry->size != sizeof(DialogTemplate))
        return nullptr;
    return reinterpret_cast<const DialogTemplate*>(entry->data);
}

SIZE plat::dialogBaseUnits(const std::string& fontName, int pointSize)
{
    HFONT font = makeFont(fontName, pointSize);
    SIZE units = unitsOf(font);
    DeleteObject(font);
    return units;
}

LONG GetDialogBaseUnits()
{
    SIZE u = unitsOf(HFONT(GetStockObject(SYSTEM_FONT)));
    // Width in the low word, height in the high word.
    return LONG(DWORD(WORD(u.cx)) | DWORD(WORD(u.cy)) << 16);
}

// Converts template units to pixels in place. With units of 6 x 13, a left of 7 becomes 42 / 4,
// rounded to 11, and a top of 7 becomes 91 / 8, also 11. Returns FALSE and leaves the rectangle
// alone when the window has no dialog state.
BOOL MapDialogRect(HWND dialog, RECT* rect)
{
    std::shared_ptr<DialogState> s = stateOf(dialog);
    if (!s || !rect)
        return FALSE;
    rect->left = mulDiv(rect->left, s->units.cx, 4);
    rect->right = mulDiv(rect->right, s->units.cx, 4);
    rect->top = mulDiv(rect->top, s->units.cy, 8);
    rect->bottom = mulDiv(rect->bottom, s->units.cy, 8);
    return TRUE;
}

HWND CreateDialogIndirectParamA(HINSTANCE instance, const plat::DialogTemplate* dialog, HWND owner, DLGPROC proc,
                                LPARAM param)
{
    if (!dialog)
        return 0;
    plat::registerDialogClasses();
    auto s = std::make_shared<DialogState>();
    s->proc = proc;
    s->font = makeFont(dialog->fontName, dialog->fontSize);
    s->units = unitsOf(s->font);
    auto px = [&](int v, bool horizontal) { return mulDiv(v, horizontal ? s->units.cx : s->units.cy, horizontal ? 4 : 8); };

    // The client rectangle in pixels; the frame is added around it.
    const DWORD style = dialog->style & ~WS_VISIBLE & ~DWORD(DS_MODALFRAME | DS_CENTER);
    const int cw = px(dialog->cx, true);
    const int ch = px(dialog->cy, false);
    RECT frame{0, 0, cw, ch};
    plat::adjustFrameRect(&frame, style);
    const int ww = frame.right - frame.left;
    const int wh = frame.bottom - frame.top;
    int x = px(dialog->x, true);
    int y = px(dialog->y, false);
    // A child dialog lies in its parent's client area; a top-level one is
    // placed from its owner's top-left on the screen.
    const bool child = (style & WS_CHILD) != 0;
    RECT base{0, 0, 0, 0};
    if (owner && child)
        GetClientRect(owner, &base);
    else if (owner)
        GetWindowRect(owner, &base);
    if (dialog->style & DS_CENTER) {
        // Centred on a shown owner, else on the work area (a hidden owner,
        // such as the application's window, has no place to centre on), and
        // kept inside the work area where it fits.
        const plat::ScreenMetrics m = plat::screenMetrics();
        const RECT work{m.workLeft, m.workTop, m.workRight, m.workBottom};
        RECT area = work;
        if (owner && (child || (IsWindowVisible(owner) && base.right > base.left && base.bottom > base.top)))
            area = base;
        // On a work area 1280 wide, a dialog 300 wide lands at x 490.
        x = area.left + (area.right - area.left - ww) / 2;
        y = area.top + (area.bottom - area.top - wh) / 2;
        if (!child) {
            // The left and top limits are applied last and so win: a dialog larger than the work
            // area starts at its top-left corner. A child is skipped because its position is
            // relative to the parent, not the screen.
            x = std::max<int>(work.left, std::min<int>(x, work.right - ww));
            y = std::max<int>(work.top, std::min<int>(y, work.bottom - wh));
        }
    } else {
        x += base.left;
        y += base.top;
    }
    HWND hwnd = CreateWindowExA(0, "#32770", dialog->caption.c_str(), style, x, y, ww, wh, owner, 0, instance,
                                nullptr);
    if (!hwnd) {
        // Without a window no WM_NCDESTROY will come to delete the font.
        DeleteObject(s->font);
        return 0;
    }
    // Must precede the items: from here the font is the window's to delete, and messages the items
    // send to their parent reach the caller's procedure, possibly before WM_INITDIALOG.
    dialogs()[hwnd] = s;
    for (const plat::DialogItem& item : dialog->items) {
        const std::string cls = upper(item.className);
        HWND c = CreateWindowExA(0, cls.c_str(), item.text.c_str(), item.style | WS_CHILD | WS_VISIBLE,
                                 px(item.x, true), px(item.y, false), px(item.cx, true), px(item.cy, false), hwnd,
                                 HMENU(item.id), instance, nullptr);
        // An item that cannot be created is left out; the dialog is still made without it.
        if (!c)
            continue;
        SetWindowLongPtrA(c, GWLP_ID, item.id);
        // Items keep the template's order: each goes below the ones before it.
        SetWindowPos(c, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        SendMessageA(c, WM_SETFONT, WPARAM(s->font), 0);
    }
    std::vector<HWND> stops = tabStops(hwnd);
    HWND first = stops.empty() ? 0 : stops.front();
    // Called directly because dialogProc does not pass on this message's result. TRUE, or having
    // no procedure, asks for the focus to be set here; FALSE means the procedure has placed it.
    INT_PTR focus = proc ? proc(hwnd, WM_INITDIALOG, WPARAM(first), param) : TRUE;
    // The procedure may have destroyed the dialog; DialogBoxIndirectParamA turns this 0 into -1.
    if (!IsWindow(hwnd))
        return 0;
    if (dialog->style & WS_VISIBLE)
        ShowWindow(hwnd, SW_SHOW);
    if (focus && first)
        SetFocus(first);
    return hwnd;
}

INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, const plat::DialogTemplate* dialog, HWND owner, DLGPROC proc,
                                LPARAM param)
{
    // A child window cannot own a dialog: its top-level window does.
    while (owner && (GetWindowLongA(owner, GWL_STYLE) & WS_CHILD))
        owner = GetParent(owner);
    HWND hwnd = CreateDialogIndirectParamA(instance, dialog, owner, proc, param);
    if (!hwnd)
        return -1;
    plat::ModalLoop loop;
    loop.kind = plat::ModalKind::Dialog;
    loop.owner = owner;
    // The answer used when nobody is there to respond: the same IDCANCEL command that Escape
    // sends, so the dialog's own procedure still decides how to end.
    loop.takeDefault = [hwnd] {
        if (IsWindow(hwnd))
            SendMessageA(hwnd, WM_COMMAND, WPARAM(IDCANCEL), LPARAM(GetDlgItem(hwnd, IDCANCEL)));
    };
    loop.logText = dialog->caption + " -> IDCANCEL";
    loop.logCaption = "Dialog";
    return plat::runDialog(hwnd, loop);
}

// Shows the dialog, runs it until it ends and destroys it, so the handle is dead afterwards. The
// local shared pointer keeps the running flag valid for the loop even if the window goes first.
// Returns -1 for a window without state, and IDCANCEL when the loop stops without EndDialog.
INT_PTR plat::runDialog(HWND hwnd, ModalLoop& loop)
{
    std::shared_ptr<DialogState> s = stateOf(hwnd);
    if (!s)
        return -1;
    if (!s->ended) {
        ShowWindow(hwnd, SW_SHOW);
        // Focus already inside the dialog, perhaps set by WM_INITDIALOG, is left where it is.
        if (!GetFocus() || (GetFocus() != hwnd && !IsChild(hwnd, GetFocus()))) {
            std::vector<HWND> stops = tabStops(hwnd);
            SetFocus(stops.empty() ? hwnd : stops.front());
        }
        s->running = true;
        loop.window = hwnd;
        // A true answer means the message was fully handled, including dispatch. The copy is
        // needed because IsDialogMessageA takes a modifiable message.
        loop.filter = [hwnd](const MSG& m) {
            MSG copy = m;
            return IsWindow(hwnd) && IsDialogMessageA(hwnd, &copy) != FALSE;
        };
        plat::runModal(loop, s->running);
    }
    const INT_PTR result = s->ended ? s->result : IDCANCEL;
    if (IsWindow(hwnd))
        DestroyWindow(hwnd);
    return result;
}

// Only records the result and stops the loop; the window stays until runDialog destroys it, so the
// calling procedure can go on using it. Returns FALSE for a window without state on this thread.
BOOL EndDialog(HWND dialog, INT_PTR result)
{
    std::shared_ptr<DialogState> s = stateOf(dialog);
    if (!s)
        return FALSE;
    s->ended = true;
    s->result = result;
    s->running = false;
    // The loop serving it must look again.
    PostMessageA(dialog, WM_NULL, 0, 0);
    return TRUE;
}

HWND GetDlgItem(HWND dialog, int id)
{
    // Searches direct children only and returns the first with this id, so with duplicate ids the
    // earlier item wins.
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (GetWindowLongPtrA(c, GWLP_ID) == id)
            return c;
    return 0;
}

int GetDlgCtrlID(HWND hwnd)
{
    return int(GetWindowLongPtrA(hwnd, GWLP_ID));
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text)
{
    HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowTextA(item, text) : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, char* buffer, int size)
{
    HWND item = GetDlgItem(dialog, id);
    if (!item) {
        // A missing item yields an empty string, so the caller never reads an unset buffer.
        if (buffer && size > 0)
            buffer[0] = 0;
        return 0;
    }
    return UINT(GetWindowTextA(item, buffer, size));
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam)
{
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessageA(item, msg, wParam, lParam) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    HWND item = GetDlgItem(dialog, id);
    if (!item)
        return FALSE;
    // Sets the state directly: no WM_COMMAND is sent and other radio buttons are not cleared.
    SendMessageA(item, BM_SETCHECK, check, 0);
    return TRUE;
}

// A missing item gives 0, the same answer as an unchecked button.
UINT IsDlgButtonChecked(HWND dialog, int id)
{
    return UINT(SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0));
}

// Returns FALSE only when the message is not for this dialog or its descendants. Otherwise it has
// been consumed, as a navigation key or by dispatch here, and the caller must not dispatch it
// again.
BOOL IsDialogMessageA(HWND dialog, MSG* msg)
{
    if (!msg || !IsWindow(dialog) || !msg->hwnd || (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)))
        return FALSE;
    if (msg->message == WM_KEYDOWN) {
        const bool shift = GetKeyState(VK_SHIFT) < 0;
        switch (msg->wParam) {
        case VK_TAB: {
            std::vector<HWND> stops = tabStops(dialog);
            if (stops.empty())
                return TRUE;
            HWND focus = GetFocus();
            // The list's size stands for "focus is on no tab stop"; Tab then goes to the first
            // stop and Shift+Tab to the last.
            std::size_t at = stops.size();
            for (std::size_t i = 0; i < stops.size(); ++i)
                if (stops[i] == focus || IsChild(stops[i], focus))
                    at = i;
            std::size_t next = 0;
            if (at == stops.size())
                next = shift ? stops.size() - 1 : 0;
            else
                next = shift ? (at + stops.size() - 1) % stops.size() : (at + 1) % stops.size();
            SetFocus(stops[next]);
            return TRUE;
        }
        case VK_RETURN: {
            HWND focus = GetFocus();
            // Enter presses the focused push button ahead of the default one.
            if (isPushButton(focus) && IsChild(dialog, focus)) {
                SendMessageA(focus, BM_CLICK, 0, 0);
                return TRUE;
            }
            const LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
            const int id = (WORD(uint32_t(def) >> 16) == DC_HASDEFID) ? int(WORD(def)) : IDOK;
            HWND button = GetDlgItem(dialog, id);
            // A disabled default button swallows Enter. If no item has the id, the command is
            // still sent, with a null control handle.
            if (button && !IsWindowEnabled(button))
                return TRUE;
            SendMessageA(dialog, WM_COMMAND, WPARAM(DWORD(WORD(id)) | DWORD(BN_CLICKED) << 16), LPARAM(button));
            return TRUE;
        }
        case VK_ESCAPE:
            SendMessageA(dialog, WM_COMMAND, WPARAM(IDCANCEL), LPARAM(GetDlgItem(dialog, IDCANCEL)));
            return TRUE;
        default:
            break;
        }
    }
    // Other keys must be translated so that WM_CHAR arrives; buttonProc relies on it for the space
    // bar.
    TranslateMessage(msg);
    DispatchMessageA(msg);
    return TRUE;
}
