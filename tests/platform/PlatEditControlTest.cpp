// The EDIT window class: its messages and notifications, typing through the
// input path, and the caret that blinks only while the edit has the focus.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "PlatCaret.h"
#include "PlatClipboard.h"
#include "PlatClock.h"
#include "PlatDialog.h"
#include "PlatEditControl.h"
#include "PlatEditEngine.h"
#include "PlatFocus.h"
#include "PlatInput.h"
#include "PlatWinTestKit.h"

namespace {

using T = plat::InputEvent::Type;

std::string clipboardText()
{
    std::string out;
    if (!OpenClipboard(0))
        return "<closed>";
    if (const auto* p = static_cast<const char*>(GlobalLock(GetClipboardData(CF_TEXT)))) {
        out = p;
        GlobalUnlock(GetClipboardData(CF_TEXT));
    }
    CloseClipboard();
    return out;
}

void pump()
{
    MSG m{};
    while (PeekMessageA(&m, 0, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

class PlatEditControl : public testing::Test {
protected:
    void SetUp() override
    {
        plat::registerEditClass();
        m_parent = wintest::make("parent", RECT{100, 100, 400, 300}, 0, WS_VISIBLE);
        wintest::state().handlers[m_parent] = [this](HWND, UINT msg, WPARAM w, LPARAM l, LRESULT& r) {
            if (msg != WM_COMMAND)
                return false;
            const WORD code = WORD(w >> 16);
            m_notes.push_back(code == EN_CHANGE    ? "change"
                              : code == EN_UPDATE  ? "update"
                              : code == EN_MAXTEXT ? "max"
                              : code == EN_SETFOCUS ? "setfocus"
                              : code == EN_KILLFOCUS ? "killfocus"
                                                     : "other");
            EXPECT_EQ(HWND(l), m_edit);
            EXPECT_EQ(WORD(w), 7);
            r = 0;
            return true;
        };
    }
    void TearDown() override
    {
        DestroyWindow(m_parent);
        for (UINT vk : {VK_SHIFT, VK_CONTROL})
            key(T::KeyUp, vk);
        pump();
        wintest::take();
    }
    HWND makeEdit(DWORD style, const char* text = "")
    {
        m_edit = CreateWindowExA(0, "EDIT", text, WS_CHILD | WS_VISIBLE | WS_BORDER | style, 10, 10, 200, 24,
                                 m_parent, HMENU(7), 0, nullptr);
        SetWindowLongPtrA(m_edit, GWLP_ID, 7);
        return m_edit;
    }
    void key(T type, UINT vk, uint32_t ch = 0)
    {
        plat::InputEvent e;
        e.type = type;
        e.vk = vk;
        e.codePoint = ch;
        e.time = (m_time += 1);
        plat::postInput(e);
    }
    void press(UINT vk, uint32_t ch = 0)
    {
        key(T::KeyDown, vk, ch);
        key(T::KeyUp, vk);
        pump();
    }
    void typeText(const std::string& utf8)
    {
        for (char32_t c : plat::decodeUtf8(utf8))
            press(c < 0x80 && c >= U'a' && c <= U'z' ? UINT(c - 0x20) : 0xE2, c);
    }
    std::string text() const
    {
        char buffer[256];
        GetWindowTextA(m_edit, buffer, sizeof buffer);
        return buffer;
    }

    HWND m_parent = 0;
    HWND m_edit = 0;
    std::vector<std::string> m_notes;
    uint32_t m_time = 1000;
};

TEST_F(PlatEditControl, TextAndSelectionMessagesCountCharacters)
{
    makeEdit(0, "Gr\xC3\xBC\xC3\x9F" "e");
    EXPECT_EQ(text(), "Gr\xC3\xBC\xC3\x9F" "e");
    EXPECT_EQ(GetWindowTextLengthA(m_edit), 7);  // bytes
    SendMessageA(m_edit, EM_SETSEL, 2, 4);
    DWORD from = 0, to = 0;
    EXPECT_EQ(SendMessageA(m_edit, EM_GETSEL, WPARAM(&from), LPARAM(&to)), LRESULT(2 | 4 << 16));
    EXPECT_EQ(from, 2u);
    EXPECT_EQ(to, 4u);
    SendMessageA(m_edit, EM_REPLACESEL, FALSE, LPARAM("\xC3\xA4"));
    EXPECT_EQ(text(), "Gr\xC3\xA4" "e");
    EXPECT_EQ(SendMessageA(m_edit, EM_GETMODIFY, 0, 0), 0);
    EXPECT_EQ(m_notes, (std::vector<std::string>{"update", "change"}));
    // A short buffer gets whole bytes and a terminator.
    char small[4];
    EXPECT_EQ(SendMessageA(m_edit, WM_GETTEXT, sizeof small, LPARAM(small)), 3);
    EXPECT_STREQ(small, "Gr\xC3");
    SendMessageA(m_edit, EM_SETSEL, 0, -1);
    SendMessageA(m_edit, EM_GETSEL, WPARAM(&from), LPARAM(&to));
    EXPECT_EQ(to, 4u);
}

TEST_F(PlatEditControl, SetTextNotifiesAndClearsModified)
{
    makeEdit(0);
    SendMessageA(m_edit, EM_SETMODIFY, TRUE, 0);
    SetWindowTextA(m_edit, "neu");
    EXPECT_EQ(text(), "neu");
    EXPECT_EQ(SendMessageA(m_edit, EM_GETMODIFY, 0, 0), 0);
    EXPECT_EQ(m_notes, (std::vector<std::string>{"update", "change"}));
    EXPECT_EQ(SendMessageA(m_edit, WM_GETDLGCODE, 0, 0) & (DLGC_WANTARROWS | DLGC_WANTCHARS),
              DLGC_WANTARROWS | DLGC_WANTCHARS);
    EXPECT_EQ(SendMessageA(m_edit, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS, 0);
}

TEST_F(PlatEditControl, TypingThroughTheInputPath)
{
    makeEdit(0);
    SetFocus(m_edit);
    m_notes.clear();
    typeText("Stra\xC3\x9F" "e");
    EXPECT_EQ(text(), "Stra\xC3\x9F" "e");
    EXPECT_EQ(SendMessageA(m_edit, EM_GETMODIFY, 0, 0), 1);
    EXPECT_EQ(m_notes.size(), 12u) << "update and change for each character";
    key(T::KeyDown, VK_SHIFT);
    press(VK_LEFT);
    press(VK_LEFT);
    key(T::KeyUp, VK_SHIFT);
    DWORD from = 0, to = 0;
    SendMessageA(m_edit, EM_GETSEL, WPARAM(&from), LPARAM(&to));
    EXPECT_EQ(from, 4u);
    EXPECT_EQ(to, 6u);
    key(T::KeyDown, VK_CONTROL);
    press('X');
    key(T::KeyUp, VK_CONTROL);
    pump();
    EXPECT_EQ(text(), "Stra");
    EXPECT_EQ(clipboardText(), "\xC3\x9F" "e");
    press(VK_HOME);
    press(VK_DELETE);
    press(VK_BACK, 8);  // at the start: nothing to delete
    EXPECT_EQ(text(), "tra");
}

TEST_F(PlatEditControl, LimitAndReadOnlyAndCase)
{
    makeEdit(ES_UPPERCASE);
    SendMessageA(m_edit, EM_LIMITTEXT, 3, 0);
    SetFocus(m_edit);
    m_notes.clear();
    typeText("abcd");
    EXPECT_EQ(text(), "ABC");
    EXPECT_EQ(m_notes.back(), "max");
    SendMessageA(m_edit, EM_SETREADONLY, TRUE, 0);
    EXPECT_TRUE(GetWindowLongA(m_edit, GWL_STYLE) & ES_READONLY);
    press(VK_BACK, 8);
    press(VK_DELETE);
    EXPECT_EQ(text(), "ABC");
}

TEST_F(PlatEditControl, CaretBlinksOnlyWhileFocused)
{
    makeEdit(0, "abc");
    EXPECT_EQ(plat::caretState().owner, HWND(0));
    SetFocus(m_edit);
    plat::CaretState c = plat::caretState();
    EXPECT_EQ(c.owner, m_edit);
    EXPECT_TRUE(c.shown);
    EXPECT_TRUE(c.blinking);
    EXPECT_TRUE(c.drawn);
    // Past one blink period the caret has toggled off.
    const uint64_t until = plat::monotonicMilliseconds() + GetCaretBlinkTime() + 100;
    while (plat::monotonicMilliseconds() < until && plat::caretState().drawn) {
        pump();
        plat::sleepMilliseconds(10);
    }
    EXPECT_FALSE(plat::caretState().drawn);
    SetFocus(m_parent);
    c = plat::caretState();
    EXPECT_EQ(c.owner, HWND(0));
    EXPECT_FALSE(c.blinking);
}

}  // namespace
