// The message box: a dialog built from a template for the button set, with
// its icon drawn by the layer.

#include "PlatMessageBox.h"

#include <algorithm>
#include <atomic>

#include "PlatFocus.h"
#include "PlatFont.h"
#include "PlatGdi.h"
#include "PlatMessage.h"
#include "PlatDesktop.h"
#include "PlatModal.h"
#include "PlatPaint.h"
#include "PlatText.h"

namespace {

// MessageBoxA turns a type word into a list of buttons, measures the text, lays out a dialog
// template and runs it modally until boxProc ends it with a button id, which becomes the answer. A
// Box on MessageBoxA's stack links the two; its address travels as the dialog's init parameter.
// The icon's window class has to be registered before a box that shows an icon is created. The
// message sink sends messages raised on the desktop thread through the same function and hands
// those of other threads to the sink it replaced. Beeps make no sound here, they are counted.
constexpr int kIconSize = 32;
const char kIconClass[] = "GHMSGBOXICON";

// The built-in icons: a shape in its colour with a sign on it. The item's
// text names the icon: "i", "!", "x" or "?".
LRESULT iconProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Claims the background as erased, because WM_PAINT fills the whole client area itself.
    if (msg == WM_ERASEBKGND)
        return 1;
    if (msg != WM_PAINT)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(hwnd, &ps);
    if (dc) {
        RECT r{};
        GetClientRect(hwnd, &r);
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        char kind[4] = {};
        GetWindowTextA(hwnd, kind, int(sizeof kind));
        COLORREF fill = RGB(0, 90, 200);
        COLORREF sign = RGB(255, 255, 255);
        if (kind[0] == '!') {
            fill = RGB(250, 200, 0);
            sign = RGB(0, 0, 0);
        } else if (kind[0] == 'x') {
            fill = RGB(210, 30, 30);
        }
        HBRUSH brush = CreateSolidBrush(fill);
        HPEN pen = CreatePen(0, 1, kind[0] == '!' ? RGB(0, 0, 0) : fill);
        HGDIOBJ oldBrush = SelectObject(dc, brush);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        if (kind[0] == '!') {
            POINT tri[3] = {{kIconSize / 2, 1}, {kIconSize - 1, kIconSize - 2}, {0, kIconSize - 2}};
            Polygon(dc, tri, 3);
        } else {
            Ellipse(dc, 0, 0, kIconSize, kIconSize);
        }
        // The old objects go back into the DC first, since a brush or pen must not be deleted
        // while it is selected.
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(brush);
        DeleteObject(pen);
        HFONT font = CreateFontA(-20, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
        HGDIOBJ oldFont = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, sign);
        const char* text = kind[0] == 'x' ? "X" : kind;
        // The triangle is widest at its foot, so its sign sits lower: a rectangle from 4 to 32
        // centres the text at 18 instead of 16.
        RECT tr{0, kind[0] == '!' ? 4 : 0, kIconSize, kIconSize};
        DrawTextA(dc, text, -1, &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        SelectObject(dc, oldFont);
        DeleteObject(font);
    }
    EndPaint(hwnd, &ps);
    return 0;
}

// Registers the icon class on the first call only; later boxes find the flag set and reuse the
// class.
void registerIconClass()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = iconProc;
    wc.lpszClassName = kIconClass;
    RegisterClassExA(&wc);
}

// What boxProc needs to know about its box. MessageBoxA keeps it on its stack, so the pointer
// boxProc holds is good only while that call runs.
struct Box {
    HWND owner = 0;
    UINT type = 0;
    bool hasCancel = false;
};

// Finds the Box through a per-thread list keyed by dialog handle, so nested boxes on one thread
// each get their own. The entry is made at WM_INITDIALOG and removed at WM_NCDESTROY; messages
// outside that span find no Box and are left unhandled. Button presses arrive as WM_COMMAND and
// end the dialog with the button's id, with Help and a Cancel the set lacks as the exceptions.
INT_PTR boxProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    static thread_local std::vector<std::pair<HWND, Box*>> boxes;
    if (msg == WM_INITDIALOG) {
        boxes.emplace_back(dialog, reinterpret_cast<Box*>(lParam));
        return TRUE;
    }
    Box* box = nullptr;
    for (auto& b : boxes)
        if (b.first == dialog)
            box = b.second;
    if (msg == WM_NCDESTROY)
        boxes.erase(std::remove_if(boxes.begin(), boxes.end(), [dialog](const auto& b) { return b.first == dialog; }),
                    boxes.end());
    if (!box || msg != WM_COMMAND)
        return FALSE;
    const int id = int(WORD(wParam));
    if (id == IDHELP) {
        // Help does not end the box: its owner is asked.
        if (box->owner) {
            HELPINFO info{};
            info.cbSize = sizeof info;
            info.iContextType = HELPINFO_WINDOW;
            info.iCtrlId = IDHELP;
            info.hItemHandle = GetDlgItem(dialog, IDHELP);
            GetCursorPos(&info.MousePos);
            SendMessageA(box->owner, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
        }
        return TRUE;
    }
    if (id == IDCANCEL && !box->hasCancel) {
        // Escape and the close box: Cancel where the set has one, OK for a
        // box with only OK, nothing otherwise.
        if ((box->type & MB_TYPEMASK) == MB_OK)
            EndDialog(dialog, IDOK);
        return TRUE;
    }
    EndDialog(dialog, id);
    return TRUE;
}

// Computes a * b / c rounded to nearest for values that are not negative, with a 64-bit product so
// it cannot overflow. For example 32 * 4 / 6 gives (128 + 3) / 6 = 21. c must not be 0.
int mulDiv(int a, int b, int c)
{
    return int((static_cast<long long>(a) * b + c / 2) / c);
}

}  // namespace

namespace plat {

// Builds the buttons in display order; an unknown set gives a lone OK, so the list is never empty
// and callers may index its first entry. The abort and cancel buttons share a label but not an id,
// so only sets with IDCANCEL count as having a Cancel.
std::vector<MessageBoxButton> messageBoxButtons(UINT type, std::size_t* defaultIndex)
{
    const MessageBoxButton ok{"OK", IDOK}, cancel{"Abbrechen", IDCANCEL}, yes{"Ja", IDYES}, no{"Nein", IDNO},
        retry{"Wiederholen", IDRETRY}, again{"Wiederholen", IDTRYAGAIN}, cont{"Weiter", IDCONTINUE},
        abort{"Abbrechen", IDABORT}, ignore{"Ignorieren", IDIGNORE};
    std::vector<MessageBoxButton> b;
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: b = {ok, cancel}; break;
    case MB_ABORTRETRYIGNORE: b = {abort, retry, ignore}; break;
    case MB_YESNOCANCEL: b = {yes, no, cancel}; break;
    case MB_YESNO: b = {yes, no}; break;
    case MB_RETRYCANCEL: b = {retry, cancel}; break;
    case MB_CANCELTRYCONTINUE: b = {cancel, again, cont}; break;
    default: b = {ok}; break;
    }
    if (type & MB_HELP)
        b.push_back({"Hilfe", IDHELP});
    // The default-button bits hold a zero-based index: 0x100 gives 1, the second button. An index
    // past the end, such as 1 with a lone OK, falls back to the first. Help is already in the list
    // and can be the default too.
    std::size_t def = (type & MB_DEFMASK) >> 8;
    if (def >= b.size())
        def = 0;
    if (defaultIndex)
        *defaultIndex = def;
    return b;
}

const char* messageBoxAnswerName(int id)
{
    switch (id) {
    case IDOK: return "IDOK";
    case IDCANCEL: return "IDCANCEL";
    case IDABORT: return "IDABORT";
    case IDRETRY: return "IDRETRY";
    case IDIGNORE: return "IDIGNORE";
    case IDYES: return "IDYES";
    case IDNO: return "IDNO";
    case IDHELP: return "IDHELP";
    case IDTRYAGAIN: return "IDTRYAGAIN";
    case IDCONTINUE: return "IDCONTINUE";
    default: return "0";
    }
}

}  // namespace plat

// Blocks until the box is answered and returns the id of the button. Returns 0 when the owner is
// not a window or the dialog cannot be created. A null text shows as empty, a null caption as
// "Fehler".
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    if (owner && !IsWindow(owner))
        return 0;
    registerIconClass();
    const std::string message = text ? text : "";
    const std::string title = caption ? caption : "Fehler";
    std::size_t def = 0;
    const std::vector<plat::MessageBoxButton> buttons = plat::messageBoxButtons(type, &def);
    Box box;
    box.type = type;
    for (const auto& b : buttons)
        box.hasCancel = box.hasCancel || b.id == IDCANCEL;
    // A child window cannot serve as owner, so this climbs to the first ancestor without WS_CHILD.
    // Help requests go to that window as well.
    while (owner && (GetWindowLongA(owner, GWL_STYLE) & WS_CHILD))
        owner = GetParent(owner);
    box.owner = owner;

    // The layout in dialog units of the box's font: the icon, the text
    // beside it, the buttons centred below.
    plat::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
    t.caption = title;
    const SIZE units = plat::dialogBaseUnits(t.fontName, t.fontSize);
    // Both units are divisors below, so they are kept at 1 or more.
    const int ux = std::max<int>(units.cx, 1);
    const int uy = std::max<int>(units.cy, 1);
    // Text wraps at 400 pixels; DT_CALCRECT then replaces right and bottom with the size really
    // used.
    RECT measured{0, 0, 400, 0};
    {
        HDC dc = CreateCompatibleDC(0);
        HFONT font = CreateFontA(-mulDiv(t.fontSize, 96, 72), 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, t.fontName.c_str());
        HGDIOBJ old = SelectObject(dc, font);
        DrawTextA(dc, message.c_str(), -1, &measured, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        SelectObject(dc, old);
        DeleteObject(font);
        DeleteDC(dc);
    }
    // A horizontal dialog unit is a quarter of the base width, a vertical one an eighth of the
    // base height. The extra pixels and unit keep rounding from making the field narrower than the
    // measured text, which would wrap it anew: 100 pixels at ux 6 give 102 * 4 / 6 = 68, plus 1 =
    // 69 units, about 103 pixels.
    const int textW = mulDiv(int(measured.right) + 2, 4, ux) + 1;
    const int textH = std::max(8, mulDiv(int(measured.bottom), 8, uy) + 1);
    const UINT icon = type & MB_ICONMASK;
    const char* sign = icon == MB_ICONINFORMATION ? "i"
                       : icon == MB_ICONWARNING   ? "!"
                       : icon == MB_ICONERROR     ? "x"
                       : icon == MB_ICONQUESTION  ? "?"
                                                  : nullptr;
    const int iconW = mulDiv(kIconSize, 4, ux) + 1;
    const int iconH = mulDiv(kIconSize, 8, uy) + 1;
    int x = 7;
    if (sign) {
        t.items.push_back({kIconClass, -1, sign, 0, 7, 7, iconW, iconH});
        x += iconW + 7;
    }
    // Text shorter than the icon is centred beside it: with iconH 21 and textH 9 it starts at 7 +
    // 6 = 13. Taller text starts at the top margin.
    const int textTop = sign && textH < iconH ? 7 + (iconH - textH) / 2 : 7;
    t.items.push_back({"STATIC", 0xFFFF, message, SS_LEFT, x, textTop, textW, textH});
    const int top = std::max(7 + (sign ? iconH : 0), textTop + textH) + 7;
    const int bw = 50, bh = 14, gap = 4;
    // Three buttons take 3 * 50 + 2 * 4 = 158 units; with both margins the box is then at least
    // 172 wide, however short the text.
    const int rowW = int(buttons.size()) * bw + (int(buttons.size()) - 1) * gap;
    t.cx = std::max(x + textW + 7, rowW + 14);
    t.cy = top + bh + 7;
    int bx = (t.cx - rowW) / 2;
    for (std::size_t i = 0; i < buttons.size(); ++i, bx += bw + gap)
        t.items.push_back({"BUTTON", buttons[i].id, buttons[i].text,
                           DWORD(i == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP, bx, top, bw, bh});

    const bool taskModal = (type & MB_TASKMODAL) != 0;
    HWND dialog = CreateDialogIndirectParamA(0, &t, owner, boxProc, LPARAM(&box));
    if (!dialog)
        return 0;
    ShowWindow(dialog, SW_SHOW);
    // The default button need not be the first one, so the focus is set to it explicitly.
    SetFocus(GetDlgItem(dialog, buttons[def].id));

    plat::ModalLoop loop;
    loop.kind = plat::ModalKind::MessageBox;
    loop.owner = taskModal ? 0 : owner;
    loop.taskModal = taskModal;
    const int defId = buttons[def].id;
    // Answers the box as a press of the default button would, through boxProc. The handles are
    // captured by value, and the window is checked because the box may be gone by the time this is
    // called.
    loop.takeDefault = [dialog, defId] {
        if (IsWindow(dialog))
            SendMessageA(dialog, WM_COMMAND, WPARAM(defId), LPARAM(GetDlgItem(dialog, defId)));
    };
    loop.logText = message;
    // The default answer is logged only where there is a choice, as in "text -> IDYES"; a lone OK
    // logs the bare text.
    if (buttons.size() > 1 || buttons[0].id != IDOK)
        loop.logText += std::string(" -> ") + plat::messageBoxAnswerName(defId);
    loop.logCaption = title;
    loop.logIcon = icon == MB_ICONINFORMATION ? plat::MessageIcon::Information
                   : icon == MB_ICONWARNING   ? plat::MessageIcon::Warning
                   : icon == MB_ICONERROR     ? plat::MessageIcon::Stop
                                              : plat::MessageIcon::None;
    return int(plat::runDialog(dialog, loop));
}

namespace {

UINT iconType(plat::MessageIcon icon)
{
    switch (icon) {
    case plat::MessageIcon::Information: return MB_ICONINFORMATION;
    case plat::MessageIcon::Warning: return MB_ICONWARNING;
    case plat::MessageIcon::Stop: return MB_ICONERROR;
    case plat::MessageIcon::None: break;
    }
    return 0;
}

// Shows messages as task-modal boxes without an owner, but only on the desktop thread; calls from
// any other thread go to the fallback sink.
class MessageBoxSink : public plat::MessageSink {
public:
    plat::MessageSink* fallback = nullptr;

    void show(const plat::Message& message) override
    {
        if (!plat::isDesktopThread()) {
            forward().show(message);
            return;
        }
        MessageBoxA(0, message.text.c_str(), message.caption.c_str(), MB_OK | MB_TASKMODAL | iconType(message.icon));
    }
    plat::MessageAnswer ask(const plat::Message& message, plat::MessageButtons buttons) override
    {
        if (!plat::isDesktopThread())
            return forward().ask(message, buttons);
        const UINT set = buttons == plat::MessageButtons::YesNo ? MB_YESNO : MB_YESNOCANCEL;
        switch (MessageBoxA(0, message.text.c_str(), message.caption.c_str(),
                            set | MB_TASKMODAL | iconType(message.icon))) {
        case IDYES: return plat::MessageAnswer::Yes;
        case IDNO: return plat::MessageAnswer::No;
        // Also covers the 0 of a box that could not be created, so a failure is never taken for a
        // Yes or No.
        default: return plat::MessageAnswer::Cancel;
        }
    }

private:
    // The sink before this one; the stderr line when there was none.
    plat::MessageSink& forward() { return fallback ? *fallback : plat::stderrMessageSink(); }
};

}  // namespace

plat::MessageSink* plat::installMessageBoxSink()
{
    // One sink serves all calls and is never deleted, so the pointer handed to setMessageSink
    // stays valid.
    static auto* sink = new MessageBoxSink;
    MessageSink* previous = setMessageSink(sink);
    // On a repeated install the previous sink is this one; taking it as fallback would make
    // forward() call itself without end.
    if (previous != sink)
        sink->fallback = previous;
    return previous;
}

namespace {
// Atomic, so beeps from several threads are all counted.
std::atomic<unsigned> g_beeps{0};
}  // namespace

BOOL MessageBeep(UINT)
{
    ++g_beeps;
    return TRUE;
}

unsigned plat::beepCount()
{
    return g_beeps.load();
}
