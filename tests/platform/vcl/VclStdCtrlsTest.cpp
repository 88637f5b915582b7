// The edit and memo controls: OnChange for the user's edits and for Text set
// by code, properties kept until the window exists, the form's shortcut
// event leaving Ctrl+C to a focused edit, and memo lines.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "PlatCaret.h"
#include "PlatClipboard.h"
#include "PlatGlobalMemory.h"
#include "PlatInput.h"
#include "VclApplication.h"
#include "VclNumEdits.h"
#include "VclSysUtils.h"
#include "VclStdCtrls.h"

namespace {

using T = plat::InputEvent::Type;

// An open failure comes back as "<closed>", so a test can tell it from a clipboard without text,
// which gives an empty string.
std::string clipboardText()
{
    std::string out;
    if (!OpenClipboard(0))
        return "<closed>";
    if (const auto* p = static_cast<const char*>(GlobalLock(GetClipboardData(CF_TEXT)))) {
        // The bytes are copied while the block is locked, since the pointer holds only until
        // GlobalUnlock.
        out = p;
        GlobalUnlock(GetClipboardData(CF_TEXT));
    }
    CloseClipboard();
    return out;
}

// The assertion needs a void function, and when it fails it leaves only this helper: the calling
// test goes on with the old clipboard content.
void setClipboardText(const char* text)
{
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    // One byte more than strlen, because CF_TEXT ends at its terminating zero. The clipboard wants
    // a movable block.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, std::strlen(text) + 1);
    std::memcpy(GlobalLock(block), text, std::strlen(text) + 1);
    GlobalUnlock(block);
    // From here the block belongs to the clipboard, so nothing frees it in this helper.
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
}

// Keeps the text at the moment of each call, so a test can check the order of changes as well as
// their number. The sender has to be a TCustomEdit, since the cast is unchecked.
struct Changes {
    int n = 0;
    std::vector<std::string> texts;
    void onChange(TObject* sender)
    {
        ++n;
        texts.push_back(static_cast<TCustomEdit*>(sender)->GetText().std());
    }
};

// One borderless form with one edit, whose OnChange is connected before a test sets any text.
// Input goes through the platform's queue: key() only posts, while press(), ctrl() and
// showFocused() also run the message loop, so their effects can be checked right after the call.
class VclEdit : public testing::Test {
protected:
    void SetUp() override
    {
        form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(50, 50, 300, 200);
        // The form owns the edit, so deleting the form in TearDown frees it too.
        edit = new TEdit(form);
        edit->SetParent(form);
        edit->SetBounds(10, 10, 150, 22);
        edit->OnChange = TNotifyEvent(&changes, &Changes::onChange);
    }
    void TearDown() override
    {
        // Releases the modifiers even if a test stopped halfway through a shortcut, because a held
        // key would carry over into the next test. The messages are processed while the form still
        // exists, and again after it is gone.
        for (UINT vk : {VK_SHIFT, VK_CONTROL})
            key(T::KeyUp, vk);
        Application->ProcessMessages();
        delete form;
        Application->ProcessMessages();
    }
    void key(T type, UINT vk, uint32_t ch = 0)
    {
        plat::InputEvent e;
        e.type = type;
        e.vk = vk;
        e.codePoint = ch;
        // Each event gets a later time than the one before, one tick apart.
        e.time = (m_time += 1);
        plat::postInput(e);
    }
    void press(UINT vk, uint32_t ch = 0)
    {
        key(T::KeyDown, vk, ch);
        key(T::KeyUp, vk);
        Application->ProcessMessages();
    }
    // Control goes down first in the same queue, so the letter's key down finds it held; it is
    // released only after the letter was processed. The letter carries no code point, being a
    // shortcut and not typed text.
    void ctrl(char letter)
    {
        key(T::KeyDown, VK_CONTROL);
        press(UINT(letter));
        key(T::KeyUp, VK_CONTROL);
        Application->ProcessMessages();
    }
    void showFocused()
    {
        // The order matters: a control on a hidden form cannot take the focus.
        form->Show();
        edit->SetFocus();
        Application->ProcessMessages();
    }

    TForm* form = nullptr;
    TEdit* edit = nullptr;
    Changes changes;
    uint32_t m_time = 5000;
};

TEST_F(VclEdit, OnChangeForUserEditsAndTextSetByCode)
{
    edit->SetText("vorher");  // no window yet
    EXPECT_EQ(changes.n, 1);
    // The limit counts characters, not UTF-8 bytes: "vorher" plus ü and x is eight characters in
    // nine bytes, and still fits.
    edit->SetMaxLength(8);
    edit->SetModified(true);
    showFocused();
    ASSERT_TRUE(edit->HandleAllocated());
    EXPECT_EQ(edit->GetText().std(), "vorher");
    // Text, limit and the modified mark were set without a window and must survive its creation.
    EXPECT_TRUE(edit->GetModified());
    // AutoSelect: entering the edit selects its text.
    EXPECT_EQ(edit->GetSelStart(), 0);
    EXPECT_EQ(edit->GetSelLength(), 6);
    // End drops the selection; without it the first typed letter would replace "vorher".
    press(VK_END);
    press('X', U'\xFC');
    press('X', U'x');
    press('X', U'y');  // the ninth character: refused
    EXPECT_EQ(edit->GetText().std(), "vorher\xC3\xBCx");
    // Neither creating the window nor entering the edit added an entry, and the refused ninth
    // character added none either.
    EXPECT_EQ(changes.texts, (std::vector<std::string>{"vorher", "vorher\xC3\xBC", "vorher\xC3\xBCx"}));
    // Text set by code counts as the fourth change, yet clears Modified, which tells the user's
    // edits apart.
    edit->SetText("neu");
    EXPECT_EQ(changes.n, 4);
    EXPECT_FALSE(edit->GetModified());
    EXPECT_EQ(edit->GetCaption().std(), "neu");
}

TEST_F(VclEdit, SelectionProperties)
{
    // The literal is split because "e" is a hex digit and would otherwise be read as part of the
    // escape before it.
    edit->SetText("Gr\xC3\xBC\xC3\x9F" "e");
    // Start and length count characters: 2 and 2 pick "üß" out of "Grüße", which is four bytes of
    // UTF-8.
    edit->SetSelStart(2);
    edit->SetSelLength(2);
    EXPECT_EQ(edit->GetSelText().std(), "\xC3\xBC\xC3\x9F");  // before the window exists
    showFocused();
    edit->SetSelStart(2);
    edit->SetSelLength(2);
    EXPECT_EQ(edit->GetSelText().std(), "\xC3\xBC\xC3\x9F");
    // Replaces the selected "üß" with "ö", which leaves "Gröe".
    edit->SetSelText("\xC3\xB6");
    EXPECT_EQ(edit->GetText().std(), "Gr\xC3\xB6" "e");
    edit->SelectAll();
    edit->CopyToClipboard();
    EXPECT_EQ(clipboardText(), "Gr\xC3\xB6" "e");
    edit->SetReadOnly(true);
    // A read-only edit lets its text be selected but not removed, so the cut leaves "Gröe" as it
    // was.
    edit->CutToClipboard();
    EXPECT_EQ(edit->GetText().std(), "Gr\xC3\xB6" "e");
    edit->SetReadOnly(false);
}

// Style properties change the window there is: the same window keeps the
// focus and the undo step, CharCase converts its text (heard as a change),
// BorderStyle and HideSelection reach its style.
TEST_F(VclEdit, StylePropertiesApplyToTheWindowThereIs)
{
    edit->SetText("Gr\xC3\xB6" "e");
    showFocused();
    // Kept to prove at the end that none of the property changes made a new window.
    const HWND window = edit->GetHandle();
    press(VK_END);
    press('X', U'x');
    // Drops the changes counted for the first text and the typed x, so the next check sees the
    // case conversion alone.
    changes.n = 0;
    edit->SetCharCase(ecUpperCase);
    EXPECT_EQ(edit->GetText().std(), "GR\xC3\x96" "EX");
    EXPECT_EQ(changes.n, 1);
    press('A', U'a');
    // The conversion also covers what is typed afterwards: the key brings "a", the text gets "A".
    EXPECT_EQ(edit->GetText().std(), "GR\xC3\x96" "EXA");
    edit->SetCharCase(ecLowerCase);
    EXPECT_EQ(edit->GetText().std(), "gr\xC3\xB6" "exa");
    edit->SetBorderStyle(bsNone);
    EXPECT_FALSE(GetWindowLongA(window, GWL_STYLE) & WS_BORDER);
    edit->SetHideSelection(false);
    EXPECT_TRUE(GetWindowLongA(window, GWL_STYLE) & ES_NOHIDESEL);
    EXPECT_EQ(edit->GetHandle(), window);
    EXPECT_EQ(GetFocus(), window);
    edit->SetCharCase(ecNormal);
    edit->Undo();  // the last typing step, taken back in the case it had
    EXPECT_EQ(edit->GetText().std(), "gr\xC3\xB6" "ex");
    // A window made later has them from the start.
    edit->SetCharCase(ecUpperCase);
    edit->SetBorderStyle(bsSingle);
    // Without a parent the edit gives up its window, and HandleNeeded makes a fresh one from the
    // properties kept in the control.
    edit->SetParent(nullptr);
    edit->SetParent(form);
    edit->HandleNeeded();
    EXPECT_TRUE(GetWindowLongA(edit->GetHandle(), GWL_STYLE) & (WS_BORDER | ES_UPPERCASE));
    EXPECT_EQ(edit->GetText().std(), "GR\xC3\x96" "EX");
}

// Counts the Ctrl+C presses the form's handler takes for itself. It stays at zero as long as the
// active control is an edit, because the handler then returns before looking at the key.
struct ShortCuts {
    int handled = 0;
    void onShortCut(TWMKey& msg, bool& handled_)
    {
        // What an application's menu dispatch does: it leaves the keys to a
        // focused edit.
        if (dynamic_cast<TCustomEdit*>(Screen->GetActiveControl()))
            return;
        // A negative GetKeyState means the key is down. Setting handled_ would keep the key from
        // the focused control.
        if (msg.CharCode == 'C' && GetKeyState(int(VK_CONTROL)) < 0) {
            ++handled;
            handled_ = true;
        }
    }
};

TEST_F(VclEdit, FocusedTakesCtrlCFromTheFormsShortCut)
{
    ShortCuts shortcuts;
    form->OnShortCut = TShortCutEvent(&shortcuts, &ShortCuts::onShortCut);
    edit->SetText("kopiert");
    // Different text goes in first, so "kopiert" can only come from the Ctrl+C under test.
    setClipboardText("alt");
    showFocused();
    // The handler decides by the active control, so the rest means nothing unless the edit has
    // become it.
    ASSERT_EQ(Screen->GetActiveControl(), edit);
    // Entering the edit selected its whole text, so the copy takes all of "kopiert" without a
    // selection step.
    ctrl('C');
    EXPECT_EQ(shortcuts.handled, 0);
    EXPECT_EQ(clipboardText(), "kopiert");
    // The other direction through the same path: Ctrl+V into the edit.
    setClipboardText("!");
    // Moves behind the text; with "kopiert" still selected the paste would replace it instead of
    // giving "kopiert!".
    press(VK_END);
    ctrl('V');
    EXPECT_EQ(edit->GetText().std(), "kopiert!");
}

TEST_F(VclEdit, CaretBlinksOnlyWhileFocused)
{
    // A local control with the form as owner is destroyed at the end of the test, before TearDown
    // deletes the form, so it is gone from the owner's list by then.
    TEdit other(form);
    other.SetParent(form);
    other.SetBounds(10, 40, 150, 22);
    form->Show();
    Application->ProcessMessages();
    EXPECT_NE(plat::caretState().owner, edit->GetHandle());
    edit->SetFocus();
    // Checked without running the message loop: the caret changes hands within SetFocus itself.
    EXPECT_EQ(plat::caretState().owner, edit->GetHandle());
    EXPECT_TRUE(plat::caretState().blinking);
    other.SetFocus();
    EXPECT_EQ(plat::caretState().owner, other.GetHandle());
    form->Hide();
    Application->ProcessMessages();
    EXPECT_FALSE(plat::caretState().owner == edit->GetHandle());
}

TEST_F(VclEdit, MemoLinesAreTheTextsLines)
{
    // Hides the fixture's form. Declared before the memo, so the memo is destroyed first.
    TForm form(nullptr);
    TMemo memo(&form);
    memo.SetParent(&form);
    TStrings* lines = memo.GetLines();
    // There is no window yet, so these lines are held by the control until Show creates one.
    lines->Add("eins");
    lines->Add("zwei");
    // Line breaks stand between the lines only; the last line gets none, unlike the text of a
    // TStringList.
    EXPECT_EQ(memo.GetText().std(), "eins\r\nzwei");
    form.Show();
    EXPECT_EQ(lines->GetCount(), 2);
    lines->Insert(1, "mitte");
    EXPECT_EQ(memo.GetText().std(), "eins\r\nmitte\r\nzwei");
    lines->Delete(0);
    EXPECT_EQ(lines->Get(0).std(), "mitte");
    EXPECT_THROW(lines->Get(5), EStringListError);
    // Asks the window itself, so the lines object and the window's text are seen to agree: "mitte"
    // and "zwei" remain.
    EXPECT_EQ(SendMessageA(memo.GetHandle(), EM_GETLINECOUNT, 0, 0), 2);
    // WantReturns decides whether Enter is the memo's or the form's.
    EXPECT_TRUE(memo.Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS);
    memo.SetWantReturns(false);
    EXPECT_FALSE(memo.Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS);
    // With WantReturns off the carriage return is dropped, and the text stays at two lines.
    memo.Perform(WM_CHAR, '\r', 0);
    EXPECT_EQ(memo.GetText().std(), "mitte\r\nzwei");
    lines->Clear();
    EXPECT_EQ(lines->GetCount(), 0);
}

// WordWrap, ScrollBars and Alignment change the memo's window in place: the
// rows the caret keys step over follow at once.
TEST_F(VclEdit, MemoWrapScrollBarsAndAlignmentInPlace)
{
    TMemo* memo = new TMemo(form);
    memo->SetParent(form);
    memo->SetBounds(10, 40, 120, 60);
    // Too long for a control 120 pixels wide, so it takes more than one row while wrapping is on.
    memo->SetText("eine lange Zeile aus Worten, die umbricht");
    form->Show();
    memo->SetFocus();
    Application->ProcessMessages();
    const HWND window = memo->GetHandle();
    // Tells wrapped from unwrapped text by the caret: Down from index 0 lands at a later index if
    // there is a second row, and stays at 0 if there is none.
    const auto downFromStart = [&] {
        memo->SetSelStart(0);
        press(VK_DOWN);
        return memo->GetSelStart();
    };
    EXPECT_GT(downFromStart(), 0) << "wrapped: Down reaches the second row";
    memo->SetWordWrap(false);
    // For a multi-line edit, horizontal auto-scroll in the style means that lines do not wrap.
    EXPECT_TRUE(GetWindowLongA(window, GWL_STYLE) & ES_AUTOHSCROLL);
    EXPECT_EQ(downFromStart(), 0) << "one row";
    memo->SetWordWrap(true);
    memo->SetScrollBars(ssVertical);
    EXPECT_TRUE(GetWindowLongA(window, GWL_STYLE) & WS_VSCROLL);
    EXPECT_GT(downFromStart(), 0);
    memo->SetAlignment(taRightJustify);
    EXPECT_TRUE(GetWindowLongA(window, GWL_STYLE) & ES_RIGHT);
    memo->SetText("rechts");
    // Puts the caret at the start of the line, so its x position shows where the aligned text
    // begins. The position is in client pixels, hence the comparison with half of the width of
    // 120.
    memo->SetSelStart(0);
    POINT caret{};
    GetCaretPos(&caret);
    EXPECT_GT(caret.x, 120 / 2) << "a short line starts right of the middle";
    memo->SetAlignment(taLeftJustify);
    GetCaretPos(&caret);
    // The same index 0 is now near the left edge, and the caret moved without a new SetSelStart.
    EXPECT_LT(caret.x, 6);
    EXPECT_EQ(memo->GetHandle(), window);
}

struct NumChanges {
    int n = 0;
    void onChange(TObject*) { ++n; }
};

// The integer edit: each text as the user leaves it, from Position 42 in
// [1, 250].
TEST_F(VclEdit, IntEditClampsRefusesAndSkipsUnfinishedTexts)
{
    // The position, text and number of OnChange calls expected after one SetText. "300" is cut to
    // 250 and "abc" falls back to 42, each with a single call; "007" reads as 7 but keeps its
    // zeros. A lone "-", "-0" and the empty text count as unfinished: they stay on show, Position
    // keeps 42 and no call is made.
    struct Case {
        const char* text;
        int position;
        const char* shown;
        int changes;
    } cases[] = {
        {"42", 42, "42", 1},    {"117", 117, "117", 1}, {"300", 250, "250", 1}, {"0", 1, "1", 1},
        {"abc", 42, "42", 1},   {"1.5", 42, "42", 1},   {"007", 7, "007", 1},   {"-", 42, "-", 0},
        {"-0", 42, "-0", 0},    {"", 42, "", 0},        {"-5", 1, "1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TIntEdit box(form);
        box.SetParent(form);
        // The default maximum is 100, so it has to be raised before "117" can pass unclamped.
        box.SetMax(250);
        box.SetMin(1);
        box.SetPosition(42);
        NumChanges changes;
        // Connected after the setup, so the count starts with the text under test.
        box.OnChange = TNotifyEvent(&changes, &NumChanges::onChange);
        box.SetModified(false);
        box.SetText(c.text);
        EXPECT_EQ(box.GetPosition(), c.position);
        EXPECT_EQ(box.GetText().std(), c.shown);
        EXPECT_EQ(changes.n, c.changes);
    }

    // Its own writes never call OnChange; the bounds keep each other in order.
    TIntEdit box(form);
    box.SetParent(form);
    EXPECT_EQ(box.GetText().std(), "0");
    NumChanges changes;
    box.OnChange = TNotifyEvent(&changes, &NumChanges::onChange);
    box.SetPosition(500);
    // 500 is cut to the default maximum of 100, and the written text marks the edit as modified.
    EXPECT_EQ(box.GetPosition(), 100);
    EXPECT_EQ(box.GetText().std(), "100");
    EXPECT_TRUE(box.GetModified());
    box.SetMax(60);
    // Lowering the maximum pulls the position from 100 down to 60 and rewrites the text.
    EXPECT_EQ(box.GetText().std(), "60");
    box.SetMin(80);  // above Max: Max it is
    EXPECT_EQ(box.GetMin(), 60);
    box.SetMax(10);  // below Min: Min it is
    // Both bounds now stand at 60, a range of one value.
    EXPECT_EQ(box.GetMax(), 60);
    EXPECT_EQ(changes.n, 0);

    // Typed through the input path: every keystroke is read.
    box.SetMax(250);
    // The range has to be open again before typing: with both bounds at 60 the first "3" would
    // already be clamped.
    box.SetMin(1);
    form->Show();
    box.SetFocus();  // AutoSelect: the text is selected
    Application->ProcessMessages();
    press('3', U'3');
    press('0', U'0');
    press('0', U'0');
    // The texts read are "3", "30" and "300"; the first replaces the selected text, and the last
    // is cut to 250. That makes three calls, with none added for the correction.
    EXPECT_EQ(box.GetText().std(), "250");
    EXPECT_EQ(box.GetPosition(), 250);
    EXPECT_EQ(changes.n, 3);
}

TEST_F(VclEdit, FloatEditTwoDecimalsClampsAndCallsOnChangeForEveryText)
{
    // The separator is shared by the whole process, so it is saved here and put back at the end.
    // The checks in between are all EXPECT, which lets a failed one still reach the restoring
    // line.
    const char separator = plat::decimalSeparator();
    plat::setDecimalSeparator(',');
    TFloatEdit box(form);
    box.SetParent(form);
    NumChanges changes;
    box.OnChange = TNotifyEvent(&changes, &NumChanges::onChange);
    EXPECT_EQ(box.GetText().std(), "0,00");
    box.SetPosition(12.345f);
    EXPECT_EQ(box.GetText().std(), "12,35");
    EXPECT_EQ(box.GetPosition(), 12.345f) << "the text shown is not read back";
    // Differs from the integer edit, where a position set by code makes no call.
    EXPECT_EQ(changes.n, 1) << "a position set by code";

    // Two changes mean one call for the text that was set and one for the correction the edit
    // wrote over it. That second write is also what sets Modified: "150" becomes "100,00", while
    // "55,5" stands as it is. "1.5" is refused because the separator is a comma.
    struct Case {
        const char* text;
        float position;
        const char* shown;
        int changes;
        bool modified;
    } cases[] = {
        {"55,5", 55.5f, "55,5", 1, false},  {"150", 100.0f, "100,00", 2, true},
        {"-3", 0.0f, "0,00", 2, true},      {"x", 12.345f, "12,35", 2, true},
        {"1.5", 12.345f, "12,35", 2, true}, {"-", 12.345f, "-", 0, false},
        {"", 12.345f, "", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        box.SetPosition(12.345f);
        box.SetModified(false);
        // Going back to 12.345 may itself call OnChange, so the count is cleared only after it.
        changes.n = 0;
        box.SetText(c.text);
        EXPECT_EQ(box.GetPosition(), c.position);
        EXPECT_EQ(box.GetText().std(), c.shown);
        EXPECT_EQ(changes.n, c.changes);
        EXPECT_EQ(box.GetModified(), c.modified);
    }

    box.SetPosition(55.5f);
    box.SetMax(40);  // below Position: the new maximum shows
    EXPECT_EQ(box.GetPosition(), 40.0f);
    EXPECT_EQ(box.GetText().std(), "40,00");
    // Past four integer digits the text is in exponent form and rounds the
    // position; a clamp to such a bound settles at once.
    box.SetMax(12345);
    box.SetPosition(12345);
    EXPECT_EQ(box.GetPosition(), 12345.0f);
    box.SetText("20000");
    EXPECT_EQ(box.GetPosition(), 12345.0f);
    // Four significant digits turn 12345 into "1,235E04", which read back would be 12350 and above
    // the maximum again. The position must therefore stay at the bound itself and not be taken
    // from the text shown.
    EXPECT_EQ(box.GetText().std(), FloatToStrF(12345, ffFixed, 4, 2).std());
    plat::setDecimalSeparator(separator);
}

}  // namespace

namespace {

// Logs each event with the ItemIndex at that moment, which shows both the order of the events and
// that the new index is already in place when they fire. The combo pointer must be set before the
// first event.
struct ComboEvents {
    std::vector<std::string> log;
    TCustomComboBox* combo = nullptr;
    void onChange(TObject*) { log.push_back("change " + std::to_string(combo->GetItemIndex())); }
    void onSelect(TObject*) { log.push_back("select " + std::to_string(combo->GetItemIndex())); }
};

// A form with one drop-down list combo. Every input helper runs the message loop itself, so a test
// can check the result straight after the call.
class VclCombo : public testing::Test {
protected:
    void SetUp() override
    {
        form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(60, 60, 300, 200);
        combo = new TComboBox(form);
        combo->SetParent(form);
        combo->SetBounds(10, 10, 120, 21);
        combo->SetStyle(csDropDownList);
        events.combo = combo;
        combo->OnChange = TNotifyEvent(&events, &ComboEvents::onChange);
        combo->OnSelect = TNotifyEvent(&events, &ComboEvents::onSelect);
    }
    void TearDown() override
    {
        delete form;
        Application->ProcessMessages();
    }
    // Coordinates are screen coordinates. Key events pass zeros, as they have no place on the
    // screen.
    void post(T type, int x, int y, UINT vk = 0)
    {
        plat::InputEvent e;
        e.type = type;
        e.x = x;
        e.y = y;
        e.vk = vk;
        e.time = (m_time += 400);  // never a double click
        plat::postInput(e);
        Application->ProcessMessages();
    }
    void click(POINT screen)
    {
        post(T::Move, screen.x, screen.y);
        post(T::ButtonDown, screen.x, screen.y);
        post(T::ButtonUp, screen.x, screen.y);
    }
    // The same event is posted twice; the code point is cleared for the key up, so the character
    // is delivered once. Strokes are 400 apart, still close enough to count as one typed word.
    void typeChar(UINT vk, char32_t ch)
    {
        plat::InputEvent e;
        e.type = T::KeyDown;
        e.vk = vk;
        e.codePoint = ch;
        e.time = (m_time += 400);
        plat::postInput(e);
        e.type = T::KeyUp;
        e.codePoint = 0;
        plat::postInput(e);
        Application->ProcessMessages();
    }
    // Start and end of the selection in the inner edit field, in characters; equal values mean a
    // caret without selection. Only of use while the style has such a field.
    std::pair<DWORD, DWORD> editSelection()
    {
        DWORD from = 0, to = 0;
        SendMessageA(combo->EditHandle(), EM_GETSEL, WPARAM(&from), LPARAM(&to));
        return {from, to};
    }
    // The middle of the 120 by 21 box, turned from client into screen coordinates for click().
    POINT comboCentre()
    {
        POINT p{60, 10};
        ClientToScreen(combo->GetHandle(), &p);
        return p;
    }

    TForm* form = nullptr;
    TComboBox* combo = nullptr;
    ComboEvents events;
    uint32_t m_time = 90000;
};

TEST_F(VclCombo, SortedInsertsInOrder)
{
    combo->SetSorted(true);
    for (const char* s : {"Mitte", "Anfang", "Zuletzt", "Beta"})
        combo->GetItems()->Add(s);
    std::vector<std::string> got;
    for (int i = 0; i < combo->GetItems()->GetCount(); ++i)
        got.push_back(combo->GetItems()->Get(i).std());
    EXPECT_EQ(got, (std::vector<std::string>{"Anfang", "Beta", "Mitte", "Zuletzt"}));
    combo->SetText("Mitte");
    // The text is looked up in sorted order, where "Mitte" is third. A text no item has gives -1.
    EXPECT_EQ(combo->GetItemIndex(), 2);
    combo->SetText("fehlt");
    EXPECT_EQ(combo->GetItemIndex(), -1);
    EXPECT_TRUE(events.log.empty());
}

TEST_F(VclCombo, EventsForTheUsersChoiceOnly)
{
    for (const char* s : {"A", "B", "C"})
        combo->GetItems()->Add(s);
    form->Show();
    Application->ProcessMessages();
    combo->SetItemIndex(2);
    combo->SetItemIndex(0);
    EXPECT_TRUE(events.log.empty()) << "ItemIndex set by code";

    // A click opens the list below the box; a click on its second row chooses B.
    click(comboCentre());
    ASSERT_TRUE(combo->GetDroppedDown());
    RECT list{};
    GetWindowRect(combo->ListHandle(), &list);
    // One row height below the top reaches the second row, and four more pixels keep the point
    // clear of its edge.
    click(POINT{list.left + 5, list.top + combo->GetItemHeight() + 4});
    EXPECT_FALSE(combo->GetDroppedDown());
    EXPECT_EQ(combo->GetItemIndex(), 1);
    EXPECT_EQ(events.log, (std::vector<std::string>{"select 1", "change 1"}));

    // Down steps to the next item as a user choice; at the last item it stays.
    events.log.clear();
    ASSERT_TRUE(combo->Focused());
    post(T::KeyDown, 0, 0, VK_DOWN);
    post(T::KeyUp, 0, 0, VK_DOWN);
    post(T::KeyDown, 0, 0, VK_DOWN);
    post(T::KeyUp, 0, 0, VK_DOWN);
    EXPECT_EQ(combo->GetText().std(), "C");
    // The first Down goes from 1 to 2; the second finds no further item and logs nothing.
    EXPECT_EQ(events.log, (std::vector<std::string>{"select 2", "change 2"}));

    // Items taken away leave no stale index.
    combo->GetItems()->Delete(2);
    // The chosen "C" was the item deleted, so the box falls back to no choice and an empty text.
    EXPECT_EQ(combo->GetItemIndex(), -1);
    EXPECT_EQ(combo->GetText().std(), "");
}

// The list style: letters typed close together choose the first item they
// begin; a pause, or a letter no item continues, starts again.
TEST_F(VclCombo, ListStyleChoosesByTypedLetters)
{
    for (const char* s : {"Blau", "Braun", "Gr\xC3\xBCn", "Gelb"})
        combo->GetItems()->Add(s);
    combo->SetAutoDropDown(true);
    form->Show();
    combo->SetFocus();
    Application->ProcessMessages();
    struct Step {
        UINT vk;
        char32_t ch;
        uint32_t pause;
        const char* text;
    } steps[] = {
        {'G', U'g', 0, "Gr\xC3\xBCn"},
        {'E', U'e', 0, "Gelb"},     // "ge"
        {'B', U'b', 1000, "Blau"},  // after a pause: "b"
        {'R', U'r', 0, "Braun"},    // "br"
        {'G', U'G', 0, "Gr\xC3\xBCn"},  // "brg" continues nothing: "g"
        {'X', U'x', 0, "Gr\xC3\xBCn"},  // nothing begins with "x"
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.text);
        // Comes on top of the 400 that typeChar adds, so 1000 here makes a gap of 1400 and ends
        // the word being typed.
        m_time += st.pause;
        typeChar(st.vk, st.ch);
        EXPECT_EQ(combo->GetText().std(), st.text);
    }
    EXPECT_TRUE(combo->GetDroppedDown()) << "AutoDropDown";
    // Six letters but five choices: "x" matches nothing, leaves "Grün" chosen and fires no event.
    EXPECT_EQ(events.log, (std::vector<std::string>{"select 2", "change 2", "select 3", "change 3", "select 0",
                                                    "change 0", "select 1", "change 1", "select 2", "change 2"}));
    combo->SetAutoComplete(false);
    // Without AutoComplete a typed letter no longer searches the list, so "Grün" stays.
    typeChar('B', U'b');
    EXPECT_EQ(combo->GetText().std(), "Gr\xC3\xBCn");
}

// Counts entering and leaving the combo as a whole; the focus passing to its inner edit field must
// not show up as an exit.
struct EnterLog {
    int entered = 0, exited = 0;
    void onEnter(TObject*) { ++entered; }
    void onExit(TObject*) { ++exited; }
};

// The editable style: typed text over an edit field, completed from the
// items, with OnChange for every edit of the user's and none for code.
TEST_F(VclCombo, DropDownTypesAndCompletesInItsEditField)
{
    combo->SetStyle(csDropDown);
    for (const char* s : {"Apfel", "Birne", "Banane", "\xC3\x84pfelchen"})
        combo->GetItems()->Add(s);
    EnterLog enter;
    combo->OnEnter = TNotifyEvent(&enter, &EnterLog::onEnter);
    combo->OnExit = TNotifyEvent(&enter, &EnterLog::onExit);
    TEdit other(form);
    other.SetParent(form);
    other.SetBounds(10, 100, 100, 21);
    form->Show();
    combo->SetFocus();
    Application->ProcessMessages();
    ASSERT_NE(combo->EditHandle(), HWND(0));
    // The window with the focus is the inner field, while Focused and the screen's active control
    // name the combo.
    EXPECT_EQ(GetFocus(), combo->EditHandle());
    EXPECT_TRUE(combo->Focused());
    EXPECT_EQ(Screen->GetActiveControl(), combo);
    EXPECT_EQ(enter.entered, 1);
    EXPECT_EQ(enter.exited, 0);

    // Selections are in characters: "b" finds "Birne" first and selects 1 to 5, the four letters
    // added. "a" replaces them, making "ba", which finds "Banane". "Äpfelchen" ends at 9 although
    // it is ten bytes long.
    struct Step {
        UINT vk;
        char32_t ch;
        const char* text;
        int index;
        DWORD selFrom, selTo;
    } steps[] = {
        {'B', U'b', "Birne", 1, 1, 5},    // completed, the completion selected
        {'A', U'a', "Banane", 2, 2, 6},   // typing on replaces the completion
        {VK_BACK, 8, "Ba", -1, 2, 2},     // deleting completes nothing
        {'X', U'x', "Bax", -1, 3, 3},     // no item begins so
        {VK_BACK, 8, "Ba", -1, 2, 2},
        {VK_BACK, 8, "B", -1, 1, 1},
        {VK_BACK, 8, "", -1, 0, 0},
        {0xE4, 0xE4, "\xC3\x84pfelchen", 3, 1, 9},  // letter case aside, past ASCII
    };
    int n = 0;
    for (const Step& st : steps) {
        SCOPED_TRACE(st.text);
        typeChar(st.vk, st.ch);
        ++n;
        EXPECT_EQ(combo->GetText().std(), st.text);
        EXPECT_EQ(combo->GetItemIndex(), st.index);
        EXPECT_EQ(editSelection(), std::make_pair(st.selFrom, st.selTo));
        // The log is not cleared between steps, so its size must equal the number of keystrokes so
        // far.
        EXPECT_EQ(events.log.size(), std::size_t(n)) << "one OnChange a keystroke";
    }
    for (const std::string& e : events.log)
        EXPECT_EQ(e.rfind("change", 0), 0u) << e << ": no OnSelect for typing";

    // Set by code: the field shows it, nothing fires.
    events.log.clear();
    combo->SetText("Birne");
    EXPECT_EQ(combo->GetItemIndex(), 1);
    combo->SetText("Quitte");
    EXPECT_EQ(combo->GetItemIndex(), -1);
    combo->SetItemIndex(0);
    EXPECT_EQ(combo->GetText().std(), "Apfel");
    EXPECT_TRUE(events.log.empty());
    // Down from the field is the user's choice of the next item.
    post(T::KeyDown, 0, 0, VK_DOWN);
    post(T::KeyUp, 0, 0, VK_DOWN);
    EXPECT_EQ(combo->GetText().std(), "Birne");
    EXPECT_EQ(events.log, (std::vector<std::string>{"select 1", "change 1"}));
    char shown[32] = {};
    // Reads the field's own window, so the check does not depend on what the combo believes it
    // shows.
    GetWindowTextA(combo->EditHandle(), shown, sizeof shown);
    EXPECT_STREQ(shown, "Birne");

    // Without AutoComplete the text stays as typed.
    combo->SetAutoComplete(false);
    // Emptied first, so the typed "b" is the whole text. It begins two items but equals none,
    // hence index -1.
    combo->SetText("");
    typeChar('B', U'b');
    EXPECT_EQ(combo->GetText().std(), "b");
    EXPECT_EQ(combo->GetItemIndex(), -1);

    // Leaving for another control is the box's exit, once.
    other.SetFocus();
    Application->ProcessMessages();
    EXPECT_FALSE(combo->Focused());
    EXPECT_EQ(enter.entered, 1);
    EXPECT_EQ(enter.exited, 1);
}

TEST_F(VclCombo, DropDownOpensOnTypingAndTakesTheListsChoice)
{
    combo->SetStyle(csDropDown);
    combo->SetAutoDropDown(true);
    for (const char* s : {"Rot", "Gr\xC3\xBCn", "Blau"})
        combo->GetItems()->Add(s);
    combo->SetText("Blau");
    form->Show();
    Application->ProcessMessages();
    EXPECT_EQ(combo->GetItemIndex(), 2) << "text set before the window";
    char shown[32] = {};
    GetWindowTextA(combo->EditHandle(), shown, sizeof shown);
    EXPECT_STREQ(shown, "Blau");
    combo->SetFocus();
    Application->ProcessMessages();
    EXPECT_EQ(editSelection(), std::make_pair(DWORD(0), DWORD(4))) << "entering selects the text";
    typeChar('G', U'g');
    ASSERT_TRUE(combo->GetDroppedDown());
    EXPECT_EQ(combo->GetText().std(), "Gr\xC3\xBCn");
    // Drops the change from the typed "g", leaving only the events of the click.
    events.log.clear();
    RECT list{};
    GetWindowRect(combo->ListHandle(), &list);
    click(POINT{list.left + 5, list.top + 4});  // the first row
    EXPECT_FALSE(combo->GetDroppedDown());
    EXPECT_EQ(combo->GetText().std(), "Rot");
    EXPECT_EQ(events.log, (std::vector<std::string>{"select 0", "change 0"}));

    // Another style makes a new window: the choice stays, the field goes.
    combo->SetStyle(csDropDownList);
    // The drop-down list style has no edit field, so its handle is zero, and the text now comes
    // from the chosen item.
    EXPECT_EQ(combo->EditHandle(), HWND(0));
    EXPECT_EQ(combo->GetText().std(), "Rot");
    combo->SetStyle(csDropDown);
    ASSERT_NE(combo->EditHandle(), HWND(0));
    GetWindowTextA(combo->EditHandle(), shown, sizeof shown);
    EXPECT_STREQ(shown, "Rot");
}

}  // namespace

namespace {

struct DrawLog {
    std::vector<int> drawn;
    void onDrawItem(TWinControl*, int index, TRect, TOwnerDrawState) { drawn.push_back(index); }
};

// The box has no parent and gets no window here, so the marks are kept by the control itself. They
// belong to the lines and not to the indexes: every insertion, deletion or sort has to move them
// along.
TEST(VclListBox, MultiSelectKeepsItsSelectionThroughItemsChanges)
{
    TListBox box(nullptr);
    box.SetMultiSelect(true);
    TStrings* items = box.GetItems();
    for (const char* s : {"a", "b", "c", "d"})
        items->Add(s);
    box.SetSelected(1, true);
    box.SetSelected(3, true);
    items->Insert(0, "neu");  // the marks move down with their lines
    EXPECT_TRUE(box.GetSelected(2));
    EXPECT_TRUE(box.GetSelected(4));
    EXPECT_FALSE(box.GetSelected(0));
    items->Delete(1);  // "a"
    EXPECT_TRUE(box.GetSelected(1));
    EXPECT_TRUE(box.GetSelected(3));
    EXPECT_EQ(box.GetSelCount(), 2);
    items->Delete(1);  // the selected "b" itself
    EXPECT_EQ(box.GetSelCount(), 1);
    // "neu", "c" and "d" are left, so the mark on "d" has gone from 3 to 2, and the one on "b"
    // went with its line.
    EXPECT_TRUE(box.GetSelected(2));
    EXPECT_EQ(items->Get(2).std(), "d");
    box.SetSorted(true);  // "c", "d", "neu": the mark stays on "d"
    EXPECT_TRUE(box.GetSelected(1));
    EXPECT_EQ(box.GetSelCount(), 1);
    EXPECT_THROW(box.GetSelected(9), EStringListError);
    items->Clear();
    EXPECT_EQ(box.GetSelCount(), 0);
}

TEST(VclListBox, SingleSelectionAndSortedInsertion)
{
    TListBox box(nullptr);
    box.SetSorted(true);
    for (const char* s : {"Pinsel", "Airbrush", "Kreide"})
        box.GetItems()->Add(s);
    EXPECT_EQ(box.GetItems()->Get(0).std(), "Airbrush");
    box.SetItemIndex(2);
    EXPECT_EQ(box.GetItems()->Get(box.GetItemIndex()).std(), "Pinsel");
    box.GetItems()->Add("Feder");  // goes before the chosen line, which moves
    // The order is now Airbrush, Feder, Kreide, Pinsel, so the index followed from 2 to 3.
    EXPECT_EQ(box.GetItems()->Get(box.GetItemIndex()).std(), "Pinsel");
    box.SetSelected(0, true);  // without MultiSelect: the one choice
    EXPECT_EQ(box.GetItemIndex(), 0);
    EXPECT_FALSE(box.GetSelected(3));
    // A selection count exists only with MultiSelect; without it the answer is -1.
    EXPECT_EQ(box.GetSelCount(), -1);
    box.SetItemIndex(7);
    // An index past the four items means no choice, and raises nothing.
    EXPECT_EQ(box.GetItemIndex(), -1);
}

TEST(VclListBox, OwnerDrawFixedDrawsEveryVisibleItemAndClicksChoose)
{
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    form.SetBounds(40, 40, 200, 200);
    TListBox box(&form);
    box.SetParent(&form);
    // Three rows of 20 pixels plus one pixel of border above and below.
    box.SetBounds(0, 0, 100, 2 + 3 * 20);
    box.SetItemHeight(20);
    box.SetStyle(lbOwnerDrawFixed);
    for (const char* s : {"a", "b", "c", "d", "e"})
        box.GetItems()->Add(s);
    // Set before the window exists, so the first item drawn must be 1 and not 0.
    box.SetTopIndex(1);
    DrawLog log;
    box.OnDrawItem = TDrawItemEvent(&log, &DrawLog::onDrawItem);
    form.Show();
    box.Repaint();
    Application->ProcessMessages();
    ASSERT_FALSE(log.drawn.empty());
    EXPECT_EQ(log.drawn.front(), 1);
    EXPECT_LE(log.drawn.back(), 4);
    // y is 44: less the border of 1 it falls in the row at offset 2, and with the top index 1 that
    // is item 3.
    EXPECT_EQ(box.ItemAtPos(TPoint(5, 1 + 2 * 20 + 3)), 3);
    EXPECT_EQ(box.ItemAtPos(TPoint(500, 5)), -1);
    // The low word is x = 5, the high word y = 24, the second visible row, which is item 2.
    box.Perform(WM_LBUTTONDOWN, 0, LPARAM(5 | (1 + 20 + 3) << 16));
    box.Perform(WM_LBUTTONUP, 0, LPARAM(5 | (1 + 20 + 3) << 16));
    EXPECT_EQ(box.GetItemIndex(), 2);
}

}  // namespace
