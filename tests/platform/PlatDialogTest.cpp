// The dialog manager: templates in dialog units, the modal dialog box with
// keyboard navigation, buttons, and the plain frame (suite PlatDialog).

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "PlatDesktop.h"
#include "PlatDialog.h"
#include "PlatFocus.h"
#include "PlatFont.h"
#include "PlatFrame.h"
#include "PlatGdi.h"
#include "PlatHotKey.h"
#include "PlatMessage.h"
#include "PlatModal.h"
#include "PlatPaint.h"
#include "PlatText.h"
#include "PlatWinTestKit.h"

namespace {

constexpr int kCheck1 = 101;
constexpr int kCheck2 = 102;

// The positions and sizes are in dialog units, not pixels. The item order is also the tab order:
// the label and the group box have no WS_TABSTOP, so the focus starts on kCheck1 and goes on to
// kCheck2, OK and Abbrechen.
plat::DialogTemplate demoTemplate()
{
    plat::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CENTER;
    t.caption = "Probe";
    t.cx = 160;
    t.cy = 90;
    t.items = {{"STATIC", -1, "Bitte wählen:", SS_LEFT, 7, 7, 140, 8},
               {"BUTTON", 200, "Optionen", BS_GROUPBOX, 7, 18, 146, 40},
               {"BUTTON", kCheck1, "Erste", BS_AUTOCHECKBOX | WS_TABSTOP, 14, 28, 100, 10},
               {"BUTTON", kCheck2, "Zweite", BS_AUTOCHECKBOX | WS_TABSTOP, 14, 42, 100, 10},
               {"BUTTON", IDOK, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 46, 68, 50, 14},
               {"BUTTON", IDCANCEL, "Abbrechen", BS_PUSHBUTTON | WS_TABSTOP, 103, 68, 50, 14}};
    return t;
}

// Filled by demoProc and read by the tests. The fixture clears both globals before each test, and
// a test that runs several dialogs clears the list itself in between.
std::vector<std::string> g_commands;
bool g_checked2 = false;

INT_PTR demoProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM)
{
    // TRUE leaves the initial focus to the dialog manager, which gives it to the first tab stop;
    // the keyboard tests count their steps from there.
    if (msg == WM_INITDIALOG)
        return TRUE;
    if (msg == WM_COMMAND) {
        const int id = int(WORD(wParam));
        // The low word is the control's id and the high word the notification code. BN_CLICKED is
        // 0, so a click on the second check box is recorded as "102:0".
        g_commands.push_back(std::to_string(id) + ":" + std::to_string(int(WORD(wParam >> 16))));
        if (id == IDOK || id == IDCANCEL) {
            // Read before EndDialog, while the check box can still be asked; after the dialog box
            // has returned, its controls are gone.
            g_checked2 = IsDlgButtonChecked(dialog, kCheck2) == BST_CHECKED;
            EndDialog(dialog, id);
        }
        return TRUE;
    }
    return FALSE;
}

class PlatDialog : public testing::Test {
protected:
    void SetUp() override
    {
        g_commands.clear();
        g_checked2 = false;
    }
    void TearDown() override
    {
        if (m_owner && IsWindow(m_owner))
            DestroyWindow(m_owner);
        wintest::pump();
    }
    // Created on first use and then shared within the test. It is visible and 600 x 400 in size,
    // so tests that need a hidden or differently placed owner make their own.
    HWND owner()
    {
        if (!m_owner)
            m_owner = wintest::make("owner", {100, 100, 700, 500}, 0, WS_VISIBLE);
        return m_owner;
    }
    // The modal call returns only once the dialog has ended, so the steps must be in place before
    // it starts. The script object has to stay alive for the whole call.
    INT_PTR run(const std::vector<plat::ModalAction>& steps)
    {
        plat::ScopedModalScript script({steps});
        plat::DialogTemplate t = demoTemplate();
        return DialogBoxIndirectParamA(0, &t, owner(), demoProc, 0);
    }
    HWND m_owner = 0;
};

TEST_F(PlatDialog, DialogUnitsFollowTheTemplateFont)
{
    // The base units measured apart: the mean width of the 52 letters and
    // the height of an 8-point "MS Sans Serif" at 96 dpi.
    HDC dc = CreateCompatibleDC(0);
    // 8 points at 96 dpi are 8 * 96 / 72 = 10.67, rounded to 11 pixels. The minus sign asks for
    // the character height instead of the cell height.
    HFONT font = CreateFontA(-11, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif");
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SIZE letters{};
    GetTextExtentPoint32A(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &letters);
    // The font has to be out of the DC before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    ASSERT_GT(tm.tmHeight, 0);
    ASSERT_GT(letters.cx, 0);
    // Rounds the mean width to the nearest pixel: a total of 312 gives (12 + 1) / 2 = 6.5, cut to
    // 6, and 338 gives (13 + 1) / 2 = 7, since its mean of 6.5 rounds up.
    const double cx = (letters.cx / 26.0 + 1) / 2;
    const int bx = int(cx);
    const int by = tm.tmHeight;
    SIZE units = plat::dialogBaseUnits("MS Sans Serif", 8);
    EXPECT_EQ(units.cx, bx);
    EXPECT_EQ(units.cy, by);

    plat::DialogTemplate t = demoTemplate();
    HWND dialog = CreateDialogIndirectParamA(0, &t, owner(), nullptr, 0);
    ASSERT_TRUE(dialog);
    struct Case {
        RECT du;
    } cases[] = {{{0, 0, 4, 8}}, {{7, 7, 147, 15}}, {{46, 68, 96, 82}}, {{1, 1, 3, 3}}};
    // The last rectangle is there for the rounding: with a horizontal base unit of 6, 1 maps to
    // 1.5 and thus 2, and 3 maps to 4.5 and thus 5. Cutting off would give 1 and 4.
    for (const Case& c : cases) {
        RECT r = c.du;
        ASSERT_TRUE(MapDialogRect(dialog, &r));
        auto mx = [&](int v) { return int((double(v) * bx / 4) + 0.5); };
        auto my = [&](int v) { return int((double(v) * by / 8) + 0.5); };
        EXPECT_EQ(r.left, mx(c.du.left));
        EXPECT_EQ(r.top, my(c.du.top));
        EXPECT_EQ(r.right, mx(c.du.right));
        EXPECT_EQ(r.bottom, my(c.du.bottom));
    }
    // The items lie where their rectangles map to; the client area is the template's.
    RECT ok{46, 68, 96, 82};
    MapDialogRect(dialog, &ok);
    RECT item{};
    GetWindowRect(GetDlgItem(dialog, IDOK), &item);
    POINT origin{0, 0};
    // GetWindowRect works in screen coordinates and MapDialogRect relative to the client area, so
    // the client origin is subtracted before comparing.
    ClientToScreen(dialog, &origin);
    EXPECT_EQ(item.left - origin.x, ok.left);
    EXPECT_EQ(item.top - origin.y, ok.top);
    EXPECT_EQ(item.right - item.left, ok.right - ok.left);
    RECT client{};
    GetClientRect(dialog, &client);
    // The template's 160 x 90 units describe the client area; the frame and caption are added
    // around it.
    RECT whole{0, 0, 160, 90};
    MapDialogRect(dialog, &whole);
    EXPECT_EQ(client.right, whole.right);
    EXPECT_EQ(client.bottom, whole.bottom);
    EXPECT_EQ(GetDlgCtrlID(GetDlgItem(dialog, kCheck1)), kCheck1);
    EXPECT_EQ(GetDlgItem(dialog, 999), HWND(0));
    DestroyWindow(dialog);
}

TEST_F(PlatDialog, KeysMoveTheFocusPressButtonsAndEndTheDialog)
{
    // Tab moves from kCheck1 to kCheck2, Space toggles it and so records "102:0", and Enter on a
    // check box presses the default button, recording "1:0" for OK.
    EXPECT_EQ(run({plat::ModalAction::key(VK_TAB), plat::ModalAction::key(VK_SPACE),
                   plat::ModalAction::key(VK_RETURN)}),
              IDOK);
    EXPECT_EQ(g_commands, (std::vector<std::string>{"102:0", "1:0"}));
    EXPECT_TRUE(g_checked2);
    // The owner is disabled while the modal dialog runs and must be usable again afterwards.
    EXPECT_TRUE(IsWindowEnabled(owner()));

    g_commands.clear();
    EXPECT_EQ(run({plat::ModalAction::key(VK_ESCAPE)}), IDCANCEL);
    EXPECT_EQ(g_commands, (std::vector<std::string>{"2:0"}));

    // Shift+Tab from the first item wraps to Abbrechen; Enter presses the focused button.
    g_commands.clear();
    EXPECT_EQ(run({plat::ModalAction::key(VK_TAB, MOD_SHIFT), plat::ModalAction::key(VK_RETURN)}), IDCANCEL);
    EXPECT_EQ(g_commands, (std::vector<std::string>{"2:0"}));

    // Clicks by id and by caption, and the close box's Cancel.
    g_commands.clear();
    EXPECT_EQ(run({plat::ModalAction::click(kCheck1), plat::ModalAction::clickCaption("OK")}), IDOK);
    EXPECT_EQ(g_commands, (std::vector<std::string>{"101:0", "1:0"}));
    g_commands.clear();
    EXPECT_EQ(run({plat::ModalAction::close()}), IDCANCEL);
}

TEST_F(PlatDialog, WithoutAScriptTheDialogIsCancelledAndLogged)
{
    plat::ScopedMessageRecorder recorder;
    plat::DialogTemplate t = demoTemplate();
    // With no steps to play, the call must come back by itself and not wait for input. The
    // recorder, set up beforehand, catches the one message that tells of it.
    EXPECT_EQ(DialogBoxIndirectParamA(0, &t, owner(), demoProc, 0), IDCANCEL);
    ASSERT_EQ(recorder.messages().size(), 1u);
    EXPECT_NE(recorder.messages()[0].text.find("IDCANCEL"), std::string::npos);
}

TEST_F(PlatDialog, ItemTextsAndChecks)
{
    plat::DialogTemplate t = demoTemplate();
    HWND dialog = CreateDialogIndirectParamA(0, &t, owner(), nullptr, 0);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(SetDlgItemTextA(dialog, kCheck1, "Neu"));
    char buf[16] = {};
    // The result counts the characters without the terminating null, so "Neu" gives 3.
    EXPECT_EQ(GetDlgItemTextA(dialog, kCheck1, buf, sizeof buf), 3u);
    EXPECT_STREQ(buf, "Neu");
    // The buffer still holds "Neu" here, so the empty string afterwards proves that a missing item
    // clears it.
    EXPECT_EQ(GetDlgItemTextA(dialog, 999, buf, sizeof buf), 0u);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(IsDlgButtonChecked(dialog, kCheck1), BST_UNCHECKED);
    CheckDlgButton(dialog, kCheck1, BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kCheck1), BST_CHECKED);
    EXPECT_EQ(SendDlgItemMessageA(dialog, kCheck1, BM_GETCHECK, 0, 0), LRESULT(BST_CHECKED));
    // The low word carries the default button's id; DC_HASDEFID in the high word says that there
    // is one.
    EXPECT_EQ(SendMessageA(dialog, DM_GETDEFID, 0, 0), LRESULT(DWORD(IDOK) | DWORD(DC_HASDEFID) << 16));
    DestroyWindow(dialog);
}

INT_PTR notifyProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM)
{
    if (msg != WM_NOTIFY)
        return msg == WM_INITDIALOG;
    if (wParam == 0)
        return FALSE;
    // A dialog procedure's return value only tells whether it handled the message. The answer the
    // sender gets has to be stored under DWLP_MSGRESULT, here the wParam itself, so sending 7
    // returns 7.
    SetWindowLongPtrA(dialog, DWLP_MSGRESULT, LONG_PTR(wParam));
    return TRUE;
}

TEST_F(PlatDialog, ANotificationIsAnsweredThroughTheMessageResult)
{
    plat::DialogTemplate t = demoTemplate();
    HWND dialog = CreateDialogIndirectParamA(0, &t, owner(), notifyProc, 0);
    ASSERT_TRUE(dialog);
    NMHDR header{dialog, 0, 0};
    EXPECT_EQ(SendMessageA(dialog, WM_NOTIFY, 7, LPARAM(&header)), 7);
    // A procedure that leaves the notice alone answers 0, not the last result.
    EXPECT_EQ(SendMessageA(dialog, WM_NOTIFY, 0, LPARAM(&header)), 0);
    // The extra bytes hold whole aligned words only.
    EXPECT_EQ(SetWindowLongPtrA(dialog, DWLP_USER, 42), 0);
    EXPECT_EQ(GetWindowLongPtrA(dialog, DWLP_USER), 42);
    // One byte past DWLP_USER is not aligned and 4096 lies beyond the extra bytes. Reading either
    // gives 0, and so does the write to 4096, which must not store anything.
    EXPECT_EQ(GetWindowLongPtrA(dialog, DWLP_USER + 1), 0);
    EXPECT_EQ(SetWindowLongPtrA(dialog, 4096, 1), 0);
    EXPECT_EQ(GetWindowLongPtrA(dialog, 4096), 0);
    // Other classes have none.
    EXPECT_EQ(SetWindowLongPtrA(owner(), 0, 9), 0);
    EXPECT_EQ(GetWindowLongPtrA(owner(), 0), 0);
    DestroyWindow(dialog);
}

TEST_F(PlatDialog, AChildDialogLiesInItsParentsClientArea)
{
    // The owner sits at 100,100 on the screen; a child template at 10,20
    // dialog units lands there inside it, not that far off the owner.
    plat::DialogTemplate t = demoTemplate();
    // Replaces all the demo styles, so there is no caption or frame and the window rectangle can
    // be compared directly with the mapped template size.
    t.style = WS_CHILD;
    t.x = 10;
    t.y = 20;
    HWND dialog = CreateDialogIndirectParamA(0, &t, owner(), nullptr, 0);
    ASSERT_TRUE(dialog);
    RECT place{10, 20, 10 + 160, 20 + 90};
    MapDialogRect(dialog, &place);
    RECT wr{}, ownerClient{};
    GetWindowRect(dialog, &wr);
    POINT origin{0, 0};
    ClientToScreen(owner(), &origin);
    EXPECT_EQ(wr.left - origin.x, place.left);
    EXPECT_EQ(wr.top - origin.y, place.top);
    EXPECT_EQ(wr.right - wr.left, place.right - place.left);
    EXPECT_EQ(GetParent(dialog), owner());
    DestroyWindow(dialog);
    // Centred, it is centred in that client area.
    t.style = WS_CHILD | DS_CENTER;
    dialog = CreateDialogIndirectParamA(0, &t, owner(), nullptr, 0);
    ASSERT_TRUE(dialog);
    GetWindowRect(dialog, &wr);
    GetClientRect(owner(), &ownerClient);
    // The owner's client origin found above still holds, as the owner has not moved. Half of the
    // width left over lies to the left of the dialog.
    EXPECT_EQ(wr.left - origin.x, (ownerClient.right - (wr.right - wr.left)) / 2);
    DestroyWindow(dialog);
}

TEST_F(PlatDialog, PlainFrameHitTestAndClose)
{
    plat::DialogTemplate t = demoTemplate();
    HWND dialog = CreateDialogIndirectParamA(0, &t, owner(), nullptr, 0);
    ASSERT_TRUE(dialog);
    RECT wr{};
    GetWindowRect(dialog, &wr);
    RECT client{};
    GetClientRect(dialog, &client);
    // The border counts on both sides in each direction, the caption only once, in the height.
    EXPECT_EQ(wr.right - wr.left, client.right + 2 * plat::kFrameBorder);
    EXPECT_EQ(wr.bottom - wr.top, client.bottom + 2 * plat::kFrameBorder + plat::kCaptionHeight);
    // Takes a point relative to the window's corner and packs it as WM_NCHITTEST expects: screen x
    // in the low word, screen y in the high word.
    auto hit = [&](int x, int y) {
        return SendMessageA(dialog, WM_NCHITTEST, 0, LPARAM(DWORD(WORD(wr.left + x)) | DWORD(WORD(wr.top + y)) << 16));
    };
    EXPECT_EQ(hit(0, 10), HTBORDER);
    EXPECT_EQ(hit(20, 8), HTCAPTION);
    EXPECT_EQ(hit(wr.right - wr.left - 8, 8), HTCLOSE);
    EXPECT_EQ(hit(20, 40), HTCLIENT);
    // The close box: SC_CLOSE, WM_CLOSE, the dialog's Cancel.
    SendMessageA(dialog, WM_NCLBUTTONDOWN, WPARAM(HTCLOSE), 0);
    MSG m{};
    bool cancel = false;
    // There is no modal loop here to handle the Cancel, so it is looked for in the queue. The
    // filter takes out WM_COMMAND alone and leaves other messages waiting.
    while (PeekMessageA(&m, dialog, WM_COMMAND, WM_COMMAND, PM_REMOVE))
        cancel = cancel || WORD(m.wParam) == IDCANCEL;
    EXPECT_TRUE(cancel);
    DestroyWindow(dialog);
}

}  // namespace

namespace {

RECT windowRect(HWND h)
{
    RECT r{};
    GetWindowRect(h, &r);
    return r;
}

}  // namespace

TEST_F(PlatDialog, ACentredDialogLiesOverItsShownOwnerElseInTheWorkArea)
{
    // The template carries DS_CENTER, so its own x and y play no part in where the dialog appears.
    plat::DialogTemplate t = demoTemplate();
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    struct Case {
        const char* what;
        RECT owner;  // empty: no owner
        bool shown;
        POINT centre;
    } cases[] = {
        {"over the shown owner", {100, 100, 700, 500}, true, {400, 300}},
        {"no owner", {0, 0, 0, 0}, false, {(work.left + work.right) / 2, (work.top + work.bottom) / 2}},
        // The application's window: hidden, of no size.
        {"hidden owner", {0, 0, 0, 0}, false, {(work.left + work.right) / 2, (work.top + work.bottom) / 2}},
        {"hidden owner with a size", {100, 100, 300, 200}, false,
         {(work.left + work.right) / 2, (work.top + work.bottom) / 2}},
    };
    for (const Case& c : cases) {
        HWND owner = 0;
        // Told apart by the label, because "no owner" and "hidden owner" have the same empty
        // rectangle: the first passes a null handle, the second a real window of no size.
        if (std::string(c.what) != "no owner")
            owner = wintest::make("owner", c.owner, 0, c.shown ? WS_VISIBLE : 0);
        HWND dialog = CreateDialogIndirectParamA(0, &t, owner, nullptr, 0);
        ASSERT_TRUE(dialog) << c.what;
        const RECT r = windowRect(dialog);
        const int w = r.right - r.left, h = r.bottom - r.top;
        // Halving an odd size or an odd gap loses half a pixel, so the centres may differ by one.
        EXPECT_LE(std::abs(r.left + w / 2 - c.centre.x), 1) << c.what;
        EXPECT_LE(std::abs(r.top + h / 2 - c.centre.y), 1) << c.what;
        DestroyWindow(dialog);
        if (owner)
            DestroyWindow(owner);
    }

    // An owner at the screen's corner: centred on it, the dialog would start
    // off the screen; it is kept inside the work area.
    HWND corner = wintest::make("owner", {-40, -30, 20, 10}, 0, WS_VISIBLE);
    // The owner spans -40 to 20 by -30 to 10, so its centre is at (-10, -10). Centring there would
    // put the dialog's corner at negative coordinates, so it is moved to the work area's
    // upper-left corner.
    HWND dialog = CreateDialogIndirectParamA(0, &t, corner, nullptr, 0);
    ASSERT_TRUE(dialog);
    const RECT r = windowRect(dialog);
    EXPECT_EQ(r.left, work.left);
    EXPECT_EQ(r.top, work.top);
    DestroyWindow(dialog);
    DestroyWindow(corner);
    wintest::pump();
}
