// The edit engine: whole-character steps, selection, MaxLength, read-only,
// the modified flag, undo and the clipboard's CF_TEXT.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "PlatClipboard.h"
#include "PlatEditEngine.h"
#include "PlatGlobalMemory.h"

namespace {

using plat::EditEngine;
using Key = EditEngine::Key;

std::string clipboardText()
{
    std::string out;
    if (!OpenClipboard(0))
        return "<closed>";
    HGLOBAL block = GetClipboardData(CF_TEXT);
    if (const auto* p = static_cast<const char*>(GlobalLock(block))) {
        out = p;
        GlobalUnlock(block);
    }
    CloseClipboard();
    return out;
}

void putClipboardText(const std::string& text)
{
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    ASSERT_NE(SetClipboardData(CF_TEXT, block), 0u);
    CloseClipboard();
}

void type(EditEngine& e, const std::string& utf8)
{
    for (char32_t c : plat::decodeUtf8(utf8))
        e.typeChar(c, 0);
}

TEST(PlatEditEngine, Utf8RoundTripAndMalformedBytes)
{
    const std::string good = "A\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80";  // A ä € 😀
    EXPECT_EQ(plat::decodeUtf8(good), (std::u32string{U'A', 0xE4, 0x20AC, 0x1F600}));
    EXPECT_EQ(plat::encodeUtf8(plat::decodeUtf8(good)), good);
    const struct {
        std::string in;
        std::u32string out;
    } bad[] = {
        {"\xC3", {0xFFFD}},                  // cut short
        {"\xC3" "A", {0xFFFD, U'A'}},        // no continuation
        {"\xC0\xAF", {0xFFFD}},              // overlong
        {"\xED\xA0\x80", {0xFFFD}},          // a surrogate
        {"\xFF" "b", {0xFFFD, U'b'}},
    };
    for (const auto& c : bad)
        EXPECT_EQ(plat::decodeUtf8(c.in), c.out) << c.in;
}

TEST(PlatEditEngine, CaretStepsNeverSplitACharacter)
{
    EditEngine e;
    e.setText("\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80");  // ä € 😀: 3 characters, 9 bytes
    EXPECT_EQ(e.length(), 3u);
    e.key(Key::End, 0, 0);
    EXPECT_EQ(e.caret(), 3u);
    e.key(Key::Left, EditEngine::Shift, 0);
    EXPECT_EQ(e.selectedText(), "\xF0\x9F\x98\x80");
    e.key(Key::Left, EditEngine::Shift, 0);
    EXPECT_EQ(e.selectedText(), "\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_TRUE(e.backspace());
    EXPECT_EQ(e.text(), "\xC3\xA4");
    EXPECT_TRUE(e.backspace());
    EXPECT_EQ(e.text(), "");
    EXPECT_FALSE(e.backspace());
}

TEST(PlatEditEngine, TypingAndDeleting)
{
    const struct {
        const char* start;
        const char* steps;  // characters typed; '<' Backspace, 'D' Delete, 'H' Home, 'E' End, 'L' Left
        const char* result;
    } cases[] = {
        {"", "Gr\xC3\xBC\xC3\x9F" "e<<", "Gr\xC3\xBC"},
        {"\xC3\x84pfel", "HD", "pfel"},
        {"abc", "HLL<", "abc"},
        {"abc", "ED", "abc"},
        {"abc", "LLx", "axbc"},
    };
    for (const auto& c : cases) {
        EditEngine e;
        e.setText(c.start);
        e.setSelection(-1, -1);
        for (char32_t ch : plat::decodeUtf8(c.steps)) {
            switch (ch) {
            case U'<': e.typeChar(8, 0); break;
            case U'D': e.key(Key::Delete, 0, 0); break;
            case U'H': e.key(Key::Home, 0, 0); break;
            case U'E': e.key(Key::End, 0, 0); break;
            case U'L': e.key(Key::Left, 0, 0); break;
            default: e.typeChar(ch, 0); break;
            }
        }
        EXPECT_EQ(e.text(), c.result) << c.start << " / " << c.steps;
    }
}

TEST(PlatEditEngine, WordStepsAndWordSelection)
{
    EditEngine e;
    e.setText("eins  zwei drei");
    e.key(Key::Right, EditEngine::Ctrl, 0);
    EXPECT_EQ(e.caret(), 6u);
    e.key(Key::Right, EditEngine::Ctrl, 0);
    EXPECT_EQ(e.caret(), 11u);
    e.key(Key::Right, EditEngine::Ctrl, 0);
    EXPECT_EQ(e.caret(), 15u);
    e.key(Key::Left, EditEngine::Ctrl | EditEngine::Shift, 0);
    EXPECT_EQ(e.selectedText(), "drei");
    e.selectWordAt(7);
    EXPECT_EQ(e.selectedText(), "zwei");
    e.selectWordAt(5);
    EXPECT_EQ(e.selectedText(), "  ");
}

TEST(PlatEditEngine, MaxLengthRefusesWhatDoesNotFit)
{
    EditEngine e;
    e.setMaxLength(48);
    for (int i = 0; i < 50; ++i)
        e.typeChar(U'\xE4', 0);
    EXPECT_EQ(e.length(), 48u);
    EXPECT_EQ(e.caret(), 48u);
    // With the text full, typing over a selection still works.
    e.setSelection(0, 1);
    EXPECT_TRUE(e.typeChar(U'x', 0));
    EXPECT_EQ(e.length(), 48u);

    // A paste is cut to the room left, never inside a character.
    EditEngine p;
    p.setMaxLength(5);
    p.setText("abc");
    p.setSelection(-1, -1);
    putClipboardText("\xC3\xBC\xC3\xBC\xC3\xBC");
    EXPECT_TRUE(p.paste(0));
    EXPECT_EQ(p.text(), "abc\xC3\xBC\xC3\xBC");
    EXPECT_FALSE(p.paste(0));
    EXPECT_EQ(p.text(), "abc\xC3\xBC\xC3\xBC");
}

TEST(PlatEditEngine, ReadOnlyNavigatesAndCopiesOnly)
{
    EditEngine e;
    e.setText("fest");
    e.setReadOnly(true);
    EXPECT_FALSE(e.typeChar(U'x', 0));
    EXPECT_FALSE(e.key(Key::Delete, 0, 0));
    EXPECT_FALSE(e.typeChar(8, 0));
    e.typeChar(1, 0);  // Ctrl+A
    EXPECT_FALSE(e.typeChar(24, 0));  // Ctrl+X
    EXPECT_EQ(e.text(), "fest");
    putClipboardText("alt");
    e.typeChar(3, 0);  // Ctrl+C
    EXPECT_EQ(clipboardText(), "fest");
    EXPECT_FALSE(e.typeChar(22, 0));  // Ctrl+V
    EXPECT_EQ(e.text(), "fest");
    EXPECT_FALSE(e.modified());
}

TEST(PlatEditEngine, ClipboardKeysCutCopyPaste)
{
    EditEngine e;
    e.setText("Stra\xC3\x9F" "e");
    e.setSelection(-1, -1);
    e.key(Key::Left, EditEngine::Shift, 0);
    e.key(Key::Left, EditEngine::Shift, 0);
    EXPECT_EQ(e.selStart(), 4u);
    EXPECT_EQ(e.selEnd() - e.selStart(), 2u);
    EXPECT_TRUE(e.typeChar(24, 0));
    EXPECT_EQ(e.text(), "Stra");
    EXPECT_EQ(clipboardText(), "\xC3\x9F" "e");
    e.key(Key::End, 0, 0);
    EXPECT_TRUE(e.typeChar(22, 0));
    EXPECT_EQ(e.text(), "Stra\xC3\x9F" "e");

    // The other keys for the same: Shift+Delete, Ctrl+Insert, Shift+Insert.
    e.selectAll();
    EXPECT_FALSE(e.key(Key::Insert, EditEngine::Ctrl, 0));
    EXPECT_EQ(clipboardText(), "Stra\xC3\x9F" "e");
    e.setSelection(0, 1);
    EXPECT_TRUE(e.key(Key::Delete, EditEngine::Shift, 0));
    EXPECT_EQ(clipboardText(), "S");
    EXPECT_TRUE(e.key(Key::Insert, EditEngine::Shift, 0));
    EXPECT_EQ(e.text(), "Stra\xC3\x9F" "e");
}

// A letter case converts what is there (not as a user edit) and holds for
// text set, typed and pasted after; ß and ÿ stay as they are.
TEST(PlatEditEngine, CharCaseConvertsTheTextAndWhatComesLater)
{
    EditEngine e;
    e.setText("Gr\xC3\xBC\xC3\x9F" "e \xC3\xBF");
    e.setSelection(-1, -1);
    type(e, "x");
    EXPECT_TRUE(e.setCharCase(EditEngine::CharCase::Upper));
    EXPECT_EQ(e.text(), "GR\xC3\x9C\xC3\x9F" "E \xC3\xBFX");
    EXPECT_FALSE(e.setCharCase(EditEngine::CharCase::Upper)) << "nothing left to convert";
    type(e, "\xC3\xA4z");
    putClipboardText("klein");
    e.typeChar(22, 0);
    EXPECT_EQ(e.text(), "GR\xC3\x9C\xC3\x9F" "E \xC3\xBFX\xC3\x84ZKLEIN");
    e.setText("abc");
    EXPECT_EQ(e.text(), "ABC");
    EXPECT_TRUE(e.setCharCase(EditEngine::CharCase::Lower));
    EXPECT_FALSE(e.modified()) << "a conversion is no user edit";
    e.setSelection(-1, -1);
    type(e, "D");
    EXPECT_EQ(e.text(), "abcd");
    EXPECT_TRUE(e.setCharCase(EditEngine::CharCase::Upper));
    EXPECT_TRUE(e.undo());  // the step before the typing, in the case there is now
    EXPECT_EQ(e.text(), "ABC");
    EXPECT_FALSE(e.setCharCase(EditEngine::CharCase::Normal));
    type(e, "x");
    EXPECT_EQ(e.text(), "ABCx");
}

TEST(PlatEditEngine, PasswordTextIsNotCopied)
{
    EditEngine e;
    e.setText("geheim");
    e.setPasswordChar(U'*');
    EXPECT_EQ(e.displayText(), "******");
    putClipboardText("alt");
    e.selectAll();
    EXPECT_FALSE(e.copy(0));
    EXPECT_FALSE(e.cut(0));
    EXPECT_EQ(clipboardText(), "alt");
    EXPECT_EQ(e.text(), "geheim");
}

TEST(PlatEditEngine, ModifiedAndUndo)
{
    EditEngine e;
    e.setText("ab");
    EXPECT_FALSE(e.modified());
    e.setSelection(-1, -1);
    type(e, "cd");
    EXPECT_TRUE(e.modified());
    // Consecutive typing is one step; a second undo redoes it.
    EXPECT_TRUE(e.typeChar(26, 0));
    EXPECT_EQ(e.text(), "ab");
    EXPECT_TRUE(e.undo());
    EXPECT_EQ(e.text(), "abcd");
    e.setText("neu");
    EXPECT_FALSE(e.modified());
    EXPECT_FALSE(e.undo());
    // Code replacing the selection leaves the flag alone.
    e.setSelection(0, -1);
    EXPECT_TRUE(e.replaceSelectionByCode("x", false));
    EXPECT_FALSE(e.modified());
    EXPECT_FALSE(e.canUndo());
}

TEST(PlatEditEngine, MultiLineKeepsCrLf)
{
    EditEngine e;
    e.setMultiLine(true);
    e.setText("eins\nzwei\rdrei\r\nvier");
    EXPECT_EQ(e.text(), "eins\r\nzwei\r\ndrei\r\nvier");
    EXPECT_EQ(e.lineCount(), 4u);
    EXPECT_EQ(e.lineStart(2), 12u);
    EXPECT_EQ(e.lineLength(3), 4u);

    // Right at a line end steps over CR LF at once; Backspace deletes both.
    e.setSelection(4, 4);
    e.key(Key::Right, 0, 0);
    EXPECT_EQ(e.caret(), 6u);
    e.typeChar(8, 0);
    EXPECT_EQ(e.text(), "einszwei\r\ndrei\r\nvier");
    e.typeChar(13, 0);
    EXPECT_EQ(e.text(), "eins\r\nzwei\r\ndrei\r\nvier");
    // A position inside CR LF is moved before it.
    e.setSelection(5, 5);
    EXPECT_EQ(e.caret(), 4u);

    // Up and Down keep the column where the line is long enough.
    e.setSelection(8, 8);  // "zw|ei"
    e.key(Key::Down, 0, 0);
    EXPECT_EQ(e.caret(), 14u);
    e.key(Key::Up, EditEngine::Shift, 0);
    e.key(Key::Up, EditEngine::Shift, 0);
    EXPECT_EQ(e.caret(), 2u);
    EXPECT_EQ(e.anchor(), 14u);
    e.key(Key::End, 0, 0);
    EXPECT_EQ(e.caret(), 4u);
    e.setPageLines(2);
    e.key(Key::PageDown, 0, 0);
    EXPECT_EQ(e.caret(), 16u);

    putClipboardText("a\nb");
    e.paste(0);
    EXPECT_EQ(e.text(), "eins\r\nzwei\r\ndreia\r\nb\r\nvier");

    // Single-line text ends at its first line break, pasted or set.
    EditEngine s;
    s.setText("oben\nunten");
    EXPECT_EQ(s.text(), "oben");
    EXPECT_FALSE(s.typeChar(13, 0));
    s.selectAll();
    s.paste(0);
    EXPECT_EQ(s.text(), "a");
}

}  // namespace
