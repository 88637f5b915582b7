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
#include "PlatFont.h"
#include "PlatGdi.h"
#include "PlatText.h"
#include "PlatInput.h"
#include "PlatWinTestKit.h"

namespace {

using T = plat::InputEvent::Type;

// The marker text separates a clipboard that would not open from one with no text, which gives an
// empty string. The text is copied out before the unlock, because the pointer is good only while
// the lock is held.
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

// Returns when the queue is empty instead of waiting, and also handles messages that were posted
// while earlier ones were dispatched.
void pump()
{
    MSG m{};
    while (PeekMessageA(&m, 0, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

// Each test builds its edit inside a parent whose handler turns WM_COMMAND into short names in
// m_notes. Tests clear that list after setting the focus when they compare it exactly, because
// gaining the focus notifies as well.
class PlatEditControl : public testing::Test {
protected:
    void SetUp() override
    {
        plat::registerEditClass();
        m_parent = wintest::make("parent", RECT{100, 100, 400, 300}, 0, WS_VISIBLE);
        wintest::state().handlers[m_parent] = [this](HWND, UINT msg, WPARAM w, LPARAM l, LRESULT& r) {
            if (msg != WM_COMMAND)
                return false;
            // The high word of the first parameter holds the notification code and the low word
            // the control's id; the other parameter is the edit's handle.
            const WORD code = WORD(w >> 16);
            m_notes.push_back(code == EN_CHANGE    ? "change"
                              : code == EN_UPDATE  ? "update"
                              : code == EN_MAXTEXT ? "max"
                              : code == EN_SETFOCUS ? "setfocus"
                              : code == EN_KILLFOCUS ? "killfocus"
                                                     : "other");
            // m_edit is assigned only after CreateWindowExA returns, so an edit that notified
            // during its own creation would fail here.
            EXPECT_EQ(HWND(l), m_edit);
            EXPECT_EQ(WORD(w), 7);
            r = 0;
            return true;
        };
    }
    // Destroying the parent takes the edit with it. The key releases keep a Shift or Control left
    // down by a failed test from changing what the next test types.
    void TearDown() override
    {
        DestroyWindow(m_parent);
        for (UINT vk : {VK_SHIFT, VK_CONTROL})
            key(T::KeyUp, vk);
        pump();
        wintest::take();
    }
    HWND makeEdit(DWORD style, const char* text = "", int width = 200, int height = 24)
    {
        m_edit = CreateWindowExA(0, "EDIT", text, WS_CHILD | WS_VISIBLE | WS_BORDER | style, 10, 10, width, height,
                                 m_parent, HMENU(7), 0, nullptr);
        SetWindowLongPtrA(m_edit, GWLP_ID, 7);
        return m_edit;
    }
    // Only queues the event, so nothing reaches the edit until a pump. Each event is stamped one
    // unit later than the one before.
    void key(T type, UINT vk, uint32_t ch = 0)
    {
        plat::InputEvent e;
        e.type = type;
        e.vk = vk;
        e.codePoint = ch;
        e.time = (m_time += 1);
        plat::postInput(e);
    }
    // Sends one full stroke and handles it. Modifiers are not touched, so a test holds Shift or
    // Control by calling key() around this.
    void press(UINT vk, uint32_t ch = 0)
    {
        key(T::KeyDown, vk, ch);
        key(T::KeyUp, vk);
        pump();
    }
    // The key code and the character travel separately: 'a' (0x61) goes as key 0x41 with code
    // point 0x61, while a character outside a to z goes under key 0xE2 and relies on its code
    // point alone.
    void typeText(const std::string& utf8)
    {
        for (char32_t c : plat::decodeUtf8(utf8))
            press(c < 0x80 && c >= U'a' && c <= U'z' ? UINT(c - 0x20) : 0xE2, c);
    }
    // The extent of text in the edit's font, measured as a whole.
    int extent(const std::string& utf8) const
    {
        HDC dc = GetDC(m_edit);
        // The width depends on the font selected into the context, so it is chosen before
        // measuring, and the earlier object goes back before the context is released.
        const HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SIZE size{};
        GetTextExtentPoint32A(dc, utf8.c_str(), int(utf8.size()), &size);
        SelectObject(dc, old);
        ReleaseDC(m_edit, dc);
        return size.cx;
    }
    // Returns the end of the selection, which is the caret only when nothing is selected or the
    // selection was made forwards. After two Shift+Left from 6 it still gives 6.
    DWORD caret() const
    {
        DWORD from = 0, to = 0;
        SendMessageA(m_edit, EM_GETSEL, WPARAM(&from), LPARAM(&to));
        return to;
    }
    POINT caretPos() const
    {
        POINT p{};
        GetCaretPos(&p);
        return p;
    }
    // Text of 256 bytes or more would be cut off, so this suits only the short texts compared
    // here.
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

// The text has five characters in seven bytes, because two of them take two bytes each in UTF-8.
// Selections count characters, while the window text length counts bytes.
TEST_F(PlatEditControl, TextAndSelectionMessagesCountCharacters)
{
    makeEdit(0, "Gr\xC3\xBC\xC3\x9F" "e");
    EXPECT_EQ(text(), "Gr\xC3\xBC\xC3\x9F" "e");
    EXPECT_EQ(GetWindowTextLengthA(m_edit), 7);  // bytes
    SendMessageA(m_edit, EM_SETSEL, 2, 4);
    DWORD from = 0, to = 0;
    // The return value packs the start into the low 16 bits and the end into the high 16 bits; the
    // shift binds tighter than the bitwise or.
    EXPECT_EQ(SendMessageA(m_edit, EM_GETSEL, WPARAM(&from), LPARAM(&to)), LRESULT(2 | 4 << 16));
    EXPECT_EQ(from, 2u);
    EXPECT_EQ(to, 4u);
    SendMessageA(m_edit, EM_REPLACESEL, FALSE, LPARAM("\xC3\xA4"));
    EXPECT_EQ(text(), "Gr\xC3\xA4" "e");
    // Replacing by message notifies the parent but does not mark the text as modified, unlike
    // typing.
    EXPECT_EQ(SendMessageA(m_edit, EM_GETMODIFY, 0, 0), 0);
    EXPECT_EQ(m_notes, (std::vector<std::string>{"update", "change"}));
    // A short buffer gets whole bytes and a terminator.
    char small[4];
    // Four bytes leave room for three and the terminator, so the copy ends in the middle of the
    // two-byte character and the result is not whole UTF-8.
    EXPECT_EQ(SendMessageA(m_edit, WM_GETTEXT, sizeof small, LPARAM(small)), 3);
    EXPECT_STREQ(small, "Gr\xC3");
    // An end of -1 means the end of the text, here 4 after the two selected characters became one.
    SendMessageA(m_edit, EM_SETSEL, 0, -1);
    SendMessageA(m_edit, EM_GETSEL, WPARAM(&from), LPARAM(&to));
    EXPECT_EQ(to, 4u);
}

TEST_F(PlatEditControl, SetTextNotifiesAndClearsModified)
{
    makeEdit(0);
    // Set by hand first, so that the check below proves that setting the text clears the flag.
    SendMessageA(m_edit, EM_SETMODIFY, TRUE, 0);
    SetWindowTextA(m_edit, "neu");
    EXPECT_EQ(text(), "neu");
    EXPECT_EQ(SendMessageA(m_edit, EM_GETMODIFY, 0, 0), 0);
    EXPECT_EQ(m_notes, (std::vector<std::string>{"update", "change"}));
    EXPECT_EQ(SendMessageA(m_edit, WM_GETDLGCODE, 0, 0) & (DLGC_WANTARROWS | DLGC_WANTCHARS),
              DLGC_WANTARROWS | DLGC_WANTCHARS);
    // The edit asks for arrows and characters but not for every key, which leaves the others to
    // the dialog.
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
    // Held across both presses, so the selection grows leftwards from 6 to 4. The reported range
    // stays in order, with the smaller position first.
    key(T::KeyDown, VK_SHIFT);
    press(VK_LEFT);
    press(VK_LEFT);
    key(T::KeyUp, VK_SHIFT);
    DWORD from = 0, to = 0;
    SendMessageA(m_edit, EM_GETSEL, WPARAM(&from), LPARAM(&to));
    EXPECT_EQ(from, 4u);
    EXPECT_EQ(to, 6u);
    key(T::KeyDown, VK_CONTROL);
    // With Control held the key must act as a cut and not insert a letter: "Stra" stays and the
    // two selected characters go to the clipboard.
    press('X');
    key(T::KeyUp, VK_CONTROL);
    pump();
    EXPECT_EQ(text(), "Stra");
    EXPECT_EQ(clipboardText(), "\xC3\x9F" "e");
    press(VK_HOME);
    press(VK_DELETE);
    // Backspace is sent with its character code 8 as well as its key code.
    press(VK_BACK, 8);  // at the start: nothing to delete
    EXPECT_EQ(text(), "tra");
}

TEST_F(PlatEditControl, LimitAndReadOnlyAndCase)
{
    makeEdit(ES_UPPERCASE);
    SendMessageA(m_edit, EM_LIMITTEXT, 3, 0);
    SetFocus(m_edit);
    m_notes.clear();
    // The first three letters fill the limit and are stored in upper case; the fourth is dropped
    // and reported as "max".
    typeText("abcd");
    EXPECT_EQ(text(), "ABC");
    EXPECT_EQ(m_notes.back(), "max");
    SendMessageA(m_edit, EM_SETREADONLY, TRUE, 0);
    // The message also has to show in the window style, where other code may read it.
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
    // Leaves at the first toggle, because waiting a fixed time could run into the next one and
    // find the caret drawn again. The deadline bounds the wait at one blink period and 100
    // milliseconds.
    while (plat::monotonicMilliseconds() < until && plat::caretState().drawn) {
        pump();
        plat::sleepMilliseconds(10);
    }
    EXPECT_FALSE(plat::caretState().drawn);
    SetFocus(m_parent);
    c = plat::caretState();
    // Losing the focus gives the caret up altogether; it is not merely hidden.
    EXPECT_EQ(c.owner, HWND(0));
    EXPECT_FALSE(c.blinking);
}

// Wrapping: every row as wide as the text area allows (measured as whole
// strings, against the rows the caret keys find), words kept whole unless
// one is wider than the edit.
TEST_F(PlatEditControl, WrapsAtBlanksAndMovesByRows)
{
    const std::string words =
        "Ebenen lassen sich verschieben, kopieren und mit einer Maske versehen; "
        "Unterbrechungsfreiestromversorgungsanlagenwartung ist ein langes Wort.";
    // 200 wide: border 1 on each side, the scroll bar 16, a margin of 2 each side.
    const int room = 200 - 2 - 16 - 4;
    // The height is two border lines and three rows of 13, which the scroll checks below depend
    // on.
    makeEdit(ES_MULTILINE | WS_VSCROLL, words.c_str(), 200, 2 + 3 * 13);
    SetFocus(m_edit);
    // Wrapped rows do not count as lines for this message, so the test has to find them with the
    // caret.
    EXPECT_EQ(SendMessageA(m_edit, EM_GETLINECOUNT, 0, 0), 1) << "one hard line";
    press(VK_HOME);
    std::vector<DWORD> starts{caret()};
    // Pressing Down from the first column lands on the first character of the next row, so the
    // positions collected are the row starts. On the last row the caret stays where it is and the
    // loop ends; 20 is only an upper bound.
    for (int i = 0; i < 20; ++i) {
        press(VK_DOWN);
        if (caret() == starts.back())
            break;
        starts.push_back(caret());
    }
    const std::u32string all = plat::decodeUtf8(words);
    ASSERT_GE(starts.size(), 4u);
    // The end of the text closes the list, so row i runs from starts[i] up to starts[i + 1], the
    // last row included.
    starts.push_back(DWORD(all.size()));
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
        std::u32string row = all.substr(starts[i], starts[i + 1] - starts[i]);
        const bool last = i + 2 == starts.size();
        // Blanks at a break may hang over the edge, so they do not count towards the row's width.
        while (!row.empty() && row.back() == U' ')
            row.pop_back();
        SCOPED_TRACE(plat::encodeUtf8(row));
        EXPECT_LE(extent(plat::encodeUtf8(row)), room);
        if (last)
            continue;
        const char32_t next = all[starts[i + 1]];
        // The character before the next row's start tells the two kinds of break apart: a blank
        // there means that the row ended between words.
        const bool wordBreak = all[starts[i + 1] - 1] == U' ';
        if (wordBreak) {
            // Greedy: the next word would not have fitted.
            std::size_t end = starts[i + 1];
            // Takes in the whole following word. If the row with that word still fitted, the row
            // was broken too early.
            while (end < all.size() && all[end] != U' ')
                ++end;
            EXPECT_GT(extent(plat::encodeUtf8(all.substr(starts[i], end - starts[i]))), room);
        } else {
            // Broken inside a word only where the word alone is too wide.
            EXPECT_GT(extent(plat::encodeUtf8(row + next)), room);
        }
    }
    // Three rows show; the caret on the last row scrolled the view.
    const LRESULT first = SendMessageA(m_edit, EM_GETFIRSTVISIBLELINE, 0, 0);
    // One entry of starts is the end of the text and three rows are in view. With five rows there
    // are six entries, and the first row shown is 2, counted from 0.
    EXPECT_EQ(first, LRESULT(starts.size() - 1 - 3));
    // End on a wrapped row stays on it, Home goes to its start.
    SendMessageA(m_edit, EM_SETSEL, 0, 0);
    press(VK_END);
    // The caret stops before the blank that ends the row, because the position after it already
    // belongs to the next row.
    EXPECT_EQ(caret(), starts[1] - 1);
    press(VK_DOWN);
    press(VK_HOME);
    EXPECT_EQ(caret(), starts[1]);

    // Scrolling moves the rows, not the caret: the arrows of the bar, the
    // wheel and WM_VSCROLL.
    const DWORD kept = caret();
    SendMessageA(m_edit, WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(SendMessageA(m_edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    RECT client{};
    GetClientRect(m_edit, &client);
    // The middle of the bar: one pixel of border and half of the bar's width of 16 in from the
    // right.
    const int barX = client.right - 1 - 8;
    SendMessageA(m_edit, WM_LBUTTONDOWN, 0, LPARAM(barX | (client.bottom - 1 - 4) << 16));
    SendMessageA(m_edit, WM_LBUTTONUP, 0, LPARAM(barX | (client.bottom - 1 - 4) << 16));
    EXPECT_EQ(SendMessageA(m_edit, EM_GETFIRSTVISIBLELINE, 0, 0), 1) << "the down arrow";
    SendMessageA(m_edit, WM_LBUTTONDOWN, 0, LPARAM(barX | 5 << 16));
    SendMessageA(m_edit, WM_LBUTTONUP, 0, LPARAM(barX | 5 << 16));
    EXPECT_EQ(SendMessageA(m_edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0) << "the up arrow";
    SendMessageA(m_edit, WM_MOUSEWHEEL, WPARAM(uint32_t(-120) << 16), 0);
    // One wheel step of -120 moves down three rows, but no further than the last position that
    // still fills the view.
    EXPECT_EQ(SendMessageA(m_edit, EM_GETFIRSTVISIBLELINE, 0, 0), LRESULT(std::min<std::size_t>(3, starts.size() - 4)));
    SendMessageA(m_edit, WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(SendMessageA(m_edit, EM_GETFIRSTVISIBLELINE, 0, 0), first);
    EXPECT_EQ(caret(), kept);
    // A click in the text places the caret on the row shown there.
    SendMessageA(m_edit, WM_LBUTTONDOWN, 0, LPARAM(3 | 2 << 16));
    SendMessageA(m_edit, WM_LBUTTONUP, 0, LPARAM(3 | 2 << 16));
    // The click at 3,2 is just inside the border and margin, at the first character of the top row
    // shown. The caret therefore takes the scroll position into account.
    EXPECT_EQ(caret(), starts[std::size_t(first)]);
}

// The bar's track and thumb as drawn (the thumb a third of the track for a
// third of the rows shown), a page for a press in the track, the thumb
// dragged to the end.
TEST_F(PlatEditControl, ScrollBarTrackAndThumb)
{
    std::string lines;
    // The last line gets no line break, which would otherwise add an empty 31st line.
    for (int i = 1; i <= 30; ++i)
        lines += std::to_string(i) + (i < 30 ? "\r\n" : "");
    makeEdit(ES_MULTILINE | WS_VSCROLL, lines.c_str(), 200, 2 + 10 * 13);
    ASSERT_EQ(SendMessageA(m_edit, EM_GETLINECOUNT, 0, 0), 30);
    RECT client{};
    GetClientRect(m_edit, &client);
    const int barLeft = client.right - 1 - 16, barX = barLeft + 8;
    // The track is what the two borders and the two arrows of 16 leave. With a client height of
    // 132 it is 98 long, and the thumb takes 98 * 10 / 30 = 32 of it.
    const int trackTop = 1 + 16, track = client.bottom - 2 - 2 * 16;
    const int thumb = track * 10 / 30;
    // Painting has to be finished before the pixel is read, or the colour would be that of the
    // previous scroll position.
    const auto pixel = [this](int x, int y) {
        UpdateWindow(m_edit);
        pump();
        HDC dc = GetDC(m_edit);
        const COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(m_edit, dc);
        return c;
    };
    EXPECT_EQ(pixel(barLeft, trackTop + thumb / 2), GetSysColor(COLOR_BTNSHADOW)) << "the thumb's edge";
    EXPECT_EQ(pixel(barLeft, trackTop + thumb + 4), GetSysColor(COLOR_SCROLLBAR)) << "the track below it";
    const auto press = [this](int x, int y) {
        SendMessageA(m_edit, WM_LBUTTONDOWN, 0, LPARAM(x | y << 16));
        SendMessageA(m_edit, WM_LBUTTONUP, 0, LPARAM(x | y << 16));
    };
    press(barX, trackTop + thumb + 4);
    EXPECT_EQ(SendMessageA(m_edit, EM_GETFIRSTVISIBLELINE, 0, 0), 10);
    // The thumb travels over what it leaves free of the track, for 20 possible top rows (30 lines
    // less the 10 shown). With a track of 98 and a thumb of 32, row 10 puts it 66 * 10 / 20 = 33
    // below the top of the track.
    const int thumbTop = trackTop + (track - thumb) * 10 / 20;
    EXPECT_EQ(pixel(barLeft, thumbTop + thumb / 2), GetSysColor(COLOR_BTNSHADOW)) << "the thumb moved";
    EXPECT_EQ(pixel(barLeft, trackTop + 2), GetSysColor(COLOR_SCROLLBAR));
    SendMessageA(m_edit, WM_LBUTTONDOWN, 0, LPARAM(barX | (thumbTop + 3) << 16));
    // The pointer goes 40 pixels past the bottom edge, and the position must stop at the last full
    // page, 30 - 10 = 20.
    SendMessageA(m_edit, WM_MOUSEMOVE, MK_LBUTTON, LPARAM(barX | (client.bottom + 40) << 16));
    SendMessageA(m_edit, WM_LBUTTONUP, 0, LPARAM(barX | (client.bottom + 40) << 16));
    EXPECT_EQ(SendMessageA(m_edit, EM_GETFIRSTVISIBLELINE, 0, 0), 20) << "dragged to the end";
    EXPECT_EQ(caret(), 0u) << "scrolling leaves the caret";
}

// Without wrapping a line scrolls sideways so the caret stays in view,
// and back when the caret returns.
TEST_F(PlatEditControl, ScrollsSidewaysToKeepTheCaretInView)
{
    // Single-line and multi-line edits must behave alike here, so each style gets its own window,
    // destroyed at the end of its round.
    for (DWORD style : {DWORD(ES_AUTOHSCROLL), DWORD(ES_MULTILINE | ES_AUTOHSCROLL)}) {
        SCOPED_TRACE(style);
        makeEdit(style, "", 80, 24);
        SetFocus(m_edit);
        typeText("abcdefghijklmnopqrstuvwxyzabcdefghij");
        RECT client{};
        GetClientRect(m_edit, &client);
        // Without a text wider than the edit nothing would scroll and the checks below would prove
        // nothing.
        ASSERT_GT(extent("abcdefghijklmnopqrstuvwxyzabcdefghij"), client.right);
        EXPECT_GT(caretPos().x, 0);
        EXPECT_LT(caretPos().x, client.right);
        press(VK_HOME);
        // Border 1 and margin 2: the view is scrolled all the way back.
        EXPECT_EQ(caretPos().x, 1 + 2);
        press(VK_END);
        EXPECT_LT(caretPos().x, client.right);
        EXPECT_GT(caretPos().x, client.right / 2);
        DestroyWindow(m_edit);
    }
}

// Centred and right-aligned rows: the caret's x at the start and the end of
// a line follows the line's measured width.
TEST_F(PlatEditControl, AlignmentPlacesEachRow)
{
    struct Case {
        DWORD style;
        const char* name;
    } cases[] = {{ES_LEFT, "left"}, {ES_CENTER, "centre"}, {ES_RIGHT, "right"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeEdit(ES_MULTILINE | c.style, "kurz\r\netwas l\xC3\xA4nger", 200, 60);
        SetFocus(m_edit);
        // Two border pixels and a margin of 2 on each side leave 194.
        const int room = 200 - 2 - 4;
        for (int line = 0; line < 2; ++line) {
            const std::string text = line == 0 ? "kurz" : "etwas l\xC3\xA4nger";
            const int w = extent(text);
            const int spare = room - w;
            // A right-aligned row ends one pixel short of the room. For a row 50 wide the spare
            // room is 144, so it starts at 72 when centred and at 143 when right-aligned.
            const int start = c.style == ES_CENTER ? spare / 2 : c.style == ES_RIGHT ? spare - 1 : 0;
            const LRESULT index = SendMessageA(m_edit, EM_LINEINDEX, WPARAM(line), 0);
            // An empty selection at the line's first character puts the caret there without using
            // the keys.
            SendMessageA(m_edit, EM_SETSEL, WPARAM(index), index);
            EXPECT_EQ(caretPos().x, 1 + 2 + start);
            press(VK_END);
            EXPECT_EQ(caretPos().x, 1 + 2 + start + w);
        }
        DestroyWindow(m_edit);
    }
}

// Styles set on a made window take effect there: the case converts the
// text there is (the parent hears it) and what is typed later, read-only
// and the border hold at once.
TEST_F(PlatEditControl, StyleChangesTakeEffectInPlace)
{
    makeEdit(0, "Gr\xC3\xBC\xC3\x9F" "e");
    SetFocus(m_edit);
    m_notes.clear();
    // The style is stored first and then announced with the old and new values, since the edit
    // reacts to the message. A bit given in both arguments ends up removed, because the mask is
    // applied last.
    const auto restyle = [this](DWORD add, DWORD remove) {
        STYLESTRUCT change{DWORD(GetWindowLongA(m_edit, GWL_STYLE)), 0};
        change.styleNew = (change.styleOld | add) & ~remove;
        SetWindowLongA(m_edit, GWL_STYLE, LONG(change.styleNew));
        SendMessageA(m_edit, WM_STYLECHANGED, WPARAM(intptr_t(GWL_STYLE)), LPARAM(&change));
    };
    restyle(ES_UPPERCASE, 0);
    // The sharp s has no single capital letter and stays as it is, so the number of characters
    // does not change.
    EXPECT_EQ(text(), "GR\xC3\x9C\xC3\x9F" "E");
    EXPECT_EQ(m_notes, (std::vector<std::string>{"update", "change"}));
    EXPECT_EQ(SendMessageA(m_edit, EM_GETMODIFY, 0, 0), 0) << "not the user's edit";
    EXPECT_EQ(GetFocus(), m_edit) << "the same window";
    press(VK_END);
    typeText("x\xC3\xA4");
    EXPECT_EQ(text(), "GR\xC3\x9C\xC3\x9F" "EX\xC3\x84");
    m_notes.clear();
    // Both bits change in one step, and the text is converted straight from upper to lower case.
    restyle(ES_LOWERCASE, ES_UPPERCASE);
    EXPECT_EQ(text(), "gr\xC3\xBC\xC3\x9F" "ex\xC3\xA4");
    // Dropping the case style leaves the text alone: the original capital G does not come back.
    restyle(0, ES_LOWERCASE);
    m_notes.clear();
    restyle(0, 0);
    EXPECT_TRUE(m_notes.empty()) << "nothing converted, nothing heard";
    restyle(ES_READONLY, 0);
    // The focus is still on the edit, so the key does reach it, and only the new style keeps the
    // text unchanged.
    typeText("z");
    EXPECT_EQ(text(), "gr\xC3\xBC\xC3\x9F" "ex\xC3\xA4");
}

}  // namespace
