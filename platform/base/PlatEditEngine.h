#pragma once
// The one edit engine behind every edit field, memo and combo box edit: the
// text, the caret and the selection, and the editing operations, without a
// window. Text is UTF-8 outside and whole code points inside, so no caret
// step, selection or deletion ever splits a character; positions and
// lengths are counted in characters. In multi-line mode line ends are CR LF
// (two characters that the caret steps over as one); in single-line mode the
// text holds no line break.
//
// Only user edits (typing, deleting, cutting, pasting, undoing) set the
// modified flag; setting the text clears it and forgets the undo step.

#include <cstddef>
#include <string>

#include "PlatWinTypes.h"

namespace plat {

class EditEngine {
public:
    enum class Key { Left, Right, Up, Down, Home, End, PageUp, PageDown, Delete, Insert };
    enum Modifier : unsigned { Shift = 1, Ctrl = 2 };

    // Lone CR or LF become CR LF in multi-line mode; in single-line mode the
    // text ends before its first line break. The caret goes to the start.
    void setText(const std::string& utf8);
    std::string text() const;
    std::size_t length() const { return m_text.size(); }

    void setMultiLine(bool on) { m_multiLine = on; }
    bool multiLine() const { return m_multiLine; }
    // 0: no limit. Text set by code is not cut to it.
    void setMaxLength(std::size_t chars) { m_maxLength = chars; }
    std::size_t maxLength() const { return m_maxLength; }
    void setReadOnly(bool on) { m_readOnly = on; }
    bool readOnly() const { return m_readOnly; }
    bool modified() const { return m_modified; }
    void setModified(bool on) { m_modified = on; }
    // 0: none. The text shown has every character replaced by it.
    void setPasswordChar(char32_t c) { m_passwordChar = c; }
    char32_t passwordChar() const { return m_passwordChar; }
    // Letters set, typed or pasted take this case (ASCII and Latin-1; ß and
    // ÿ have no one-letter capital). Choosing a case converts the text there
    // is, leaving the modified flag alone; true when that changed the text.
    enum class CharCase { Normal, Upper, Lower };
    bool setCharCase(CharCase c);
    CharCase charCase() const { return m_charCase; }
    // The text as drawn: masked with the password character.
    std::string displayText() const;
    // How many lines Page Up and Page Down move (at least 1).
    void setPageLines(int lines) { m_pageLines = lines < 1 ? 1 : lines; }

    // The selection runs from the anchor to the caret. Both are clamped to the
    // text and moved off the middle of a CR LF; a negative value means the end.
    void setSelection(long anchor, long caret);
    std::size_t anchor() const { return m_anchor; }
    std::size_t caret() const { return m_caret; }
    std::size_t selStart() const { return m_anchor < m_caret ? m_anchor : m_caret; }
    std::size_t selEnd() const { return m_anchor < m_caret ? m_caret : m_anchor; }
    std::string selectedText() const;
    void selectAll() { setSelection(0, -1); }
    // Selects the word (or the run of blanks) at a position, for a double click.
    void selectWordAt(std::size_t pos);

    // Replaces the selection as the user would (refused when read-only), cut
    // to the room MaxLength leaves; a user edit that can be undone. False
    // when nothing changed.
    bool replaceSelection(const std::string& utf8);
    // Replaces the selection as code does (EM_REPLACESEL): neither read-only
    // nor the modified flag apply, but MaxLength does.
    bool replaceSelectionByCode(const std::string& utf8, bool canUndo);

    // A typed character (WM_CHAR): printable ones replace the selection,
    // Backspace (8) deletes, CR inserts a line end in multi-line mode, the
    // control codes of Ctrl+A, C, V, X and Z select all, copy, paste, cut and
    // undo. True when the text changed.
    bool typeChar(char32_t c, HWND clipboardOwner);
    // A navigation or editing key with its modifiers; Shift+Delete cuts,
    // Ctrl+Insert copies, Shift+Insert pastes. True when the text changed.
    bool key(Key k, unsigned modifiers, HWND clipboardOwner);

    bool backspace();
    bool deleteForward();
    bool cut(HWND owner);
    bool copy(HWND owner) const;
    bool paste(HWND owner);
    // Swaps the text with the one before the last user edit (a second undo
    // redoes it). False when there is nothing to undo.
    bool undo();
    bool canUndo() const { return m_hasUndo; }

    // Hard lines (split at CR LF): for the memo's lines and the caret keys.
    std::size_t lineCount() const;
    std::size_t lineOf(std::size_t pos) const;
    std::size_t lineStart(std::size_t line) const;
    std::size_t lineLength(std::size_t line) const;

private:
    bool edit(std::size_t from, std::size_t to, std::u32string insert, bool user, bool typing);
    std::u32string normalize(const std::u32string& in) const;
    std::size_t fit(const std::u32string& insert, std::size_t removed) const;
    std::size_t snap(std::size_t pos) const;
    std::size_t stepLeft(std::size_t pos) const;
    std::size_t stepRight(std::size_t pos) const;
    std::size_t wordLeft(std::size_t pos) const;
    std::size_t wordRight(std::size_t pos) const;
    std::size_t lineMove(std::size_t pos, long lines) const;
    void moveCaret(std::size_t pos, bool extend);

    std::u32string m_text;
    std::size_t m_anchor = 0;
    std::size_t m_caret = 0;
    std::size_t m_maxLength = 0;
    bool m_multiLine = false;
    bool m_readOnly = false;
    bool m_modified = false;
    char32_t m_passwordChar = 0;
    CharCase m_charCase = CharCase::Normal;
    int m_pageLines = 1;

    bool m_hasUndo = false;
    bool m_lastWasTyping = false;
    std::u32string m_undoText;
    std::size_t m_undoAnchor = 0;
    std::size_t m_undoCaret = 0;
};

// UTF-8 to code points (a malformed byte becomes U+FFFD) and back.
std::u32string decodeUtf8(const std::string& utf8);
std::string encodeUtf8(const std::u32string& text);

}  // namespace plat
