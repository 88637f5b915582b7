// The edit engine: text as code points, caret moves, edits with MaxLength,
// one undo step and the clipboard's CF_TEXT.

#include "PlatEditEngine.h"

#include <cstring>

#include "PlatClipboard.h"
#include "PlatGlobalMemory.h"

namespace plat {

// Decodes by lead byte: its high bits give the number of continuation bytes, and each of those
// adds six bits to c. For E2 82 AC, c goes from 0x2 to 0x82 to 0x20AC. Malformed input never fails
// the call; it turns into U+FFFD and decoding goes on behind it.
std::u32string decodeUtf8(const std::string& utf8)
{
    std::u32string out;
    out.reserve(utf8.size());
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        int extra = 0;
        char32_t c = 0;
        // The smallest value that needs this many bytes. C0 80 decodes to 0, which is below 0x80,
        // so the overlong form is rejected.
        char32_t least = 0;
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1, c = b & 0x1F, least = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, c = b & 0x0F, least = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3, c = b & 0x07, least = 0x10000;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool ok = true;
        for (int k = 0; k < extra; ++k, ++j) {
            if (j >= n || (s[j] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (s[j] & 0x3F);
        }
        if (!ok || c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out.push_back(0xFFFD);
            // A complete sequence with a forbidden value is skipped whole and gives one U+FFFD. A
            // broken one resumes at the byte that broke it, so E2 82 41 gives U+FFFD and then 'A'.
            // Either way i moves on by at least one, which is what ends the loop.
            i = ok ? j : (j > i + 1 ? j : i + 1);
            continue;
        }
        out.push_back(c);
        i = j;
    }
    return out;
}

// The size of each sequence follows from the range c falls in: U+00E9 is below 0x800 and becomes
// C3 A9. The reserve is only a lower bound, exact for pure ASCII.
std::string encodeUtf8(const std::u32string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

namespace {

// CR and LF count as blanks, so word steps cross line ends; selectWordAt has to stop at them
// itself.
bool isBlank(char32_t c)
{
    return c == U' ' || c == U'\t' || c == U'\r' || c == U'\n' || c == 0xA0;
}

// Upper and lower forms lie 0x20 apart in both ranges, so 0xE9 becomes 0xC9. 0xF7 and 0xD7 are the
// division and multiplication signs amid the letters and must stay as they are. One character
// always maps to one, so converting text in place leaves every position valid.
char32_t toCase(char32_t c, EditEngine::CharCase to)
{
    if (to == EditEngine::CharCase::Upper) {
        if ((c >= U'a' && c <= U'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
            return c - 0x20;
    } else if (to == EditEngine::CharCase::Lower) {
        if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
            return c + 0x20;
    }
    return c;
}

}  // namespace

bool EditEngine::setCharCase(CharCase c)
{
    m_charCase = c;
    bool changed = false;
    for (char32_t& ch : m_text) {
        const char32_t to = toCase(ch, c);
        changed |= to != ch;
        ch = to;
    }
    // The undo text is converted too, or an undo would bring back letters in the old case. The
    // result does not depend on it: only changes to the current text are reported.
    for (char32_t& ch : m_undoText)
        ch = toCase(ch, c);
    // Typing after a conversion is a new undo step.
    if (changed)
        m_lastWasTyping = false;
    return changed;
}

// Every text that enters the engine passes through here, from setText and from edit. The rest of
// the class relies on the outcome: in multi-line mode each CR is followed by its LF, so "a\nb"
// becomes four characters. NUL characters are dropped.
std::u32string EditEngine::normalize(const std::u32string& in) const
{
    std::u32string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char32_t c = in[i];
        if (c == U'\r' || c == U'\n') {
            if (!m_multiLine)
                break;
            out += U"\r\n";
            // Skips the LF of a pair, which would otherwise count as a second line end.
            if (c == U'\r' && i + 1 < in.size() && in[i + 1] == U'\n')
                ++i;
        } else if (c != 0) {
            out.push_back(toCase(c, m_charCase));
        }
    }
    return out;
}

void EditEngine::setText(const std::string& utf8)
{
    // MaxLength is not applied here, so the text may already be longer than the limit when the
    // next edit comes; fit() allows for that.
    m_text = normalize(decodeUtf8(utf8));
    m_anchor = m_caret = 0;
    m_modified = false;
    m_hasUndo = false;
    m_lastWasTyping = false;
}

std::string EditEngine::text() const
{
    return encodeUtf8(m_text);
}

std::string EditEngine::displayText() const
{
    if (!m_passwordChar)
        return text();
    // One mask character per code point, CR and LF included, so caret positions in the real text
    // also hold in the masked one.
    return encodeUtf8(std::u32string(m_text.size(), m_passwordChar));
}

// Keeps a position within the text and off the gap between CR and LF, moving it before the CR. In
// "ab\r\nc" position 3 becomes 2, and 99 becomes 5.
std::size_t EditEngine::snap(std::size_t pos) const
{
    if (pos > m_text.size())
        pos = m_text.size();
    if (pos > 0 && pos < m_text.size() && m_text[pos - 1] == U'\r' && m_text[pos] == U'\n')
        --pos;
    return pos;
}

void EditEngine::setSelection(long anchor, long caret)
{
    m_anchor = snap(anchor < 0 ? m_text.size() : std::size_t(anchor));
    m_caret = snap(caret < 0 ? m_text.size() : std::size_t(caret));
    m_lastWasTyping = false;
}

std::string EditEngine::selectedText() const
{
    return encodeUtf8(m_text.substr(selStart(), selEnd() - selStart()));
}

void EditEngine::selectWordAt(std::size_t pos)
{
    pos = snap(pos);
    if (m_text.empty())
        return;
    // At the end of the text there is no character to look at, so the last one decides between
    // word and blanks. The empty text has returned by now, so pos - 1 does not underflow.
    std::size_t probe = pos < m_text.size() ? pos : pos - 1;
    const bool blank = isBlank(m_text[probe]);
    std::size_t from = probe;
    // Both scans stay within one line: this one stops behind an LF, the other before a CR.
    while (from > 0 && isBlank(m_text[from - 1]) == blank && m_text[from - 1] != U'\n')
        --from;
    std::size_t to = probe;
    while (to < m_text.size() && isBlank(m_text[to]) == blank && m_text[to] != U'\r')
        ++to;
    m_anchor = from;
    m_caret = to;
    m_lastWasTyping = false;
}

// Says how many leading characters of insert may go in once removed characters are gone. It
// expects normalized text, where a CR at the cut always has its LF just beyond it. With a limit of
// 5, 3 characters kept and "a\r\n" to insert, the room of 2 would end on the CR, so the answer is
// 1.
std::size_t EditEngine::fit(const std::u32string& insert, std::size_t removed) const
{
    if (!m_maxLength)
        return insert.size();
    const std::size_t kept = m_text.size() - removed;
    // Tested before the subtraction below, which would wrap round when the text is already over
    // the limit.
    if (kept >= m_maxLength)
        return 0;
    std::size_t room = m_maxLength - kept;
    if (room >= insert.size())
        return insert.size();
    // Never keep half of a line end.
    if (room > 0 && insert[room - 1] == U'\r')
        --room;
    return room;
}

// The one path by which edits change the text. It needs from <= to, both within the text. The
// insertion is normalized before it is measured, because a lone LF grows to two characters. A pure
// deletion always passes the length check, even in a text over the limit, since an empty insertion
// has nothing to cut.
bool EditEngine::edit(std::size_t from, std::size_t to, std::u32string insert, bool user, bool typing)
{
    insert = normalize(insert);
    const std::size_t keep = fit(insert, to - from);
    if (keep < insert.size()) {
        // A typed character that does not fit, or an insertion none of which
        // fits, changes nothing at all; a longer one is cut to the room left.
        if (typing || keep == 0)
            return false;
        insert.resize(keep);
    }
    // Reached also when normalizing left nothing, such as text starting with a line break in
    // single-line mode. With a selection the edit goes on and just deletes it.
    if (from == to && insert.empty())
        return false;
    if (user) {
        // A run of typed characters shares the snapshot taken before its first one: after typing
        // "abc", one undo removes all three. Caret moves, deletions and pastes clear
        // m_lastWasTyping and so end the run.
        if (!(typing && m_lastWasTyping && m_hasUndo)) {
            m_undoText = m_text;
            m_undoAnchor = m_anchor;
            m_undoCaret = m_caret;
            m_hasUndo = true;
        }
        m_modified = true;
    }
    // The snapshot above must be taken before this line, while the old text and selection are
    // still there.
    m_text.replace(from, to - from, insert);
    m_anchor = m_caret = from + insert.size();
    m_lastWasTyping = typing;
    return true;
}

bool EditEngine::replaceSelection(const std::string& utf8)
{
    if (m_readOnly)
        return false;
    return edit(selStart(), selEnd(), decodeUtf8(utf8), true, false);
}

bool EditEngine::replaceSelectionByCode(const std::string& utf8, bool canUndo)
{
    const bool wasModified = m_modified;
    const bool changed = edit(selStart(), selEnd(), decodeUtf8(utf8), canUndo, false);
    // edit() sets the flag whenever it records an undo step, so the earlier value is put back.
    m_modified = wasModified;
    return changed;
}

bool EditEngine::backspace()
{
    if (m_readOnly)
        return false;
    if (selStart() != selEnd())
        return edit(selStart(), selEnd(), {}, true, false);
    if (m_caret == 0)
        return false;
    // Deleting from stepLeft takes a CR LF as a whole. As the edit is not marked as typing, each
    // Backspace makes its own undo step.
    return edit(stepLeft(m_caret), m_caret, {}, true, false);
}

bool EditEngine::deleteForward()
{
    if (m_readOnly)
        return false;
    if (selStart() != selEnd())
        return edit(selStart(), selEnd(), {}, true, false);
    if (m_caret >= m_text.size())
        return false;
    return edit(m_caret, stepRight(m_caret), {}, true, false);
}

bool EditEngine::copy(HWND owner) const
{
    // Masked text never reaches the clipboard. cut() depends on this result, so it is refused for
    // a password field as well.
    if (selStart() == selEnd() || m_passwordChar)
        return false;
    // The clipboard's text is CR LF throughout, as multi-line text already is.
    const std::string bytes = selectedText();
    if (!OpenClipboard(owner))
        return false;
    EmptyClipboard();
    bool done = false;
    // The extra byte holds the terminating NUL that CF_TEXT requires. The block must be movable
    // memory for SetClipboardData to accept it.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1);
    if (void* p = GlobalLock(block)) {
        std::memcpy(p, bytes.c_str(), bytes.size() + 1);
        GlobalUnlock(block);
        done = SetClipboardData(CF_TEXT, block) != 0;
    }
    // Once SetClipboardData succeeds the clipboard owns the block, and freeing it here would
    // destroy the clipboard's data. Only a block that was not handed over is freed.
    if (block && !done)
        GlobalFree(block);
    CloseClipboard();
    return done;
}

bool EditEngine::cut(HWND owner)
{
    // Copies first, so that text which did not reach the clipboard is not deleted.
    if (m_readOnly || !copy(owner))
        return false;
    return edit(selStart(), selEnd(), {}, true, false);
}

bool EditEngine::paste(HWND owner)
{
    if (m_readOnly || !OpenClipboard(owner))
        return false;
    std::string bytes;
    HGLOBAL block = GetClipboardData(CF_TEXT);
    if (const auto* p = static_cast<const char*>(GlobalLock(block))) {
        const std::size_t size = GlobalSize(block);
        // The length is bounded by the size of the block, as another program's data may lack the
        // terminator. The bytes are copied out because the block belongs to the clipboard and is
        // not to be used after CloseClipboard.
        bytes.assign(p, strnlen(p, size));
        GlobalUnlock(block);
    }
    CloseClipboard();
    // An empty or missing text leaves the selection alone instead of deleting it.
    if (bytes.empty())
        return false;
    return edit(selStart(), selEnd(), decodeUtf8(bytes), true, false);
}

bool EditEngine::undo()
{
    if (!m_hasUndo || m_readOnly)
        return false;
    // Swapping rather than copying keeps the current state as the next undo step, which is what
    // makes a second undo a redo.
    std::swap(m_text, m_undoText);
    std::swap(m_anchor, m_undoAnchor);
    std::swap(m_caret, m_undoCaret);
    m_anchor = snap(m_anchor);
    m_caret = snap(m_caret);
    // Set even if the undo leads back to the text as first set; the flag records user edits and
    // does not compare texts.
    m_modified = true;
    m_lastWasTyping = false;
    return true;
}

// The result tells only whether the text changed, so select all and copy return false even when
// they did their work.
bool EditEngine::typeChar(char32_t c, HWND clipboardOwner)
{
    switch (c) {
    case 1: selectAll(); return false;
    case 3: copy(clipboardOwner); return false;
    case 8: return backspace();
    case 22: return paste(clipboardOwner);
    case 24: return cut(clipboardOwner);
    case 26: return undo();
    case 13:
        if (!m_multiLine || m_readOnly)
            return false;
        // A line end counts as typing, so it joins the undo step of the characters around it. If
        // only one character of room is left, fit() gives 0 and nothing is inserted.
        return edit(selStart(), selEnd(), U"\r\n", true, true);
    default:
        break;
    }
    // The control codes handled above have returned by now; the others, among them LF (10), are
    // ignored. Tab is let through for multi-line mode.
    if (m_readOnly || (c < 0x20 && c != U'\t') || c == 0x7F || c > 0x10FFFF)
        return false;
    if (c == U'\t' && !m_multiLine)
        return false;
    return edit(selStart(), selEnd(), std::u32string(1, c), true, true);
}

// Expects a position that snap() has settled. With its counterpart stepRight it makes a CR LF one
// step: in "a\r\nb" the caret goes from 3 to 1 and back.
std::size_t EditEngine::stepLeft(std::size_t pos) const
{
    if (pos == 0)
        return 0;
    if (pos >= 2 && m_text[pos - 1] == U'\n' && m_text[pos - 2] == U'\r')
        return pos - 2;
    return pos - 1;
}

std::size_t EditEngine::stepRight(std::size_t pos) const
{
    if (pos >= m_text.size())
        return m_text.size();
    if (m_text[pos] == U'\r' && pos + 1 < m_text.size() && m_text[pos + 1] == U'\n')
        return pos + 2;
    return pos + 1;
}

// Word steps go to the start of a word: over blanks, then over the word.
std::size_t EditEngine::wordLeft(std::size_t pos) const
{
    while (pos > 0 && isBlank(m_text[pos - 1]))
        --pos;
    while (pos > 0 && !isBlank(m_text[pos - 1]))
        --pos;
    return snap(pos);
}

std::size_t EditEngine::wordRight(std::size_t pos) const
{
    const std::size_t n = m_text.size();
    while (pos < n && !isBlank(m_text[pos]))
        ++pos;
    while (pos < n && isBlank(m_text[pos]))
        ++pos;
    return snap(pos);
}

// A text without line ends, even an empty one, has one line, and a trailing CR LF opens an empty
// last one: "ab\r\n" has two.
std::size_t EditEngine::lineCount() const
{
    std::size_t lines = 1;
    for (std::size_t i = 0; i + 1 < m_text.size(); ++i)
        if (m_text[i] == U'\r' && m_text[i + 1] == U'\n')
            ++lines;
    return lines;
}

std::size_t EditEngine::lineOf(std::size_t pos) const
{
    std::size_t line = 0;
    pos = snap(pos);
    for (std::size_t i = 0; i + 1 < m_text.size() && i < pos; ++i)
        if (m_text[i] == U'\r' && m_text[i + 1] == U'\n')
            ++line;
    return line;
}

std::size_t EditEngine::lineStart(std::size_t line) const
{
    std::size_t pos = 0;
    for (std::size_t l = 0; l < line; ++l) {
        while (pos < m_text.size() && m_text[pos] != U'\r')
            ++pos;
        // A line number past the last gives the end of the text, where lineLength then finds 0.
        if (pos >= m_text.size())
            return m_text.size();
        pos = stepRight(pos);
    }
    return pos;
}

std::size_t EditEngine::lineLength(std::size_t line) const
{
    const std::size_t start = lineStart(line);
    std::size_t end = start;
    while (end < m_text.size() && m_text[end] != U'\r')
        ++end;
    return end - start;
}

// Keeps the column, or takes the end of a shorter line. In "abcd\r\nxy", one line down from 3
// gives column 3 on a line of length 2 starting at 6, so 8. Above the first line it goes to 0,
// below the last to the end of the text. The column comes from pos on each call; none is
// remembered between moves.
std::size_t EditEngine::lineMove(std::size_t pos, long lines) const
{
    const long line = long(lineOf(pos));
    const std::size_t column = pos - lineStart(std::size_t(line));
    long target = line + lines;
    const long last = long(lineCount()) - 1;
    if (target < 0)
        return 0;
    if (target > last)
        return m_text.size();
    const std::size_t length = lineLength(std::size_t(target));
    return lineStart(std::size_t(target)) + (column < length ? column : length);
}

void EditEngine::moveCaret(std::size_t pos, bool extend)
{
    m_caret = snap(pos);
    if (!extend)
        m_anchor = m_caret;
    // Typing after a caret move starts a new undo step.
    m_lastWasTyping = false;
}

bool EditEngine::key(Key k, unsigned modifiers, HWND clipboardOwner)
{
    const bool shift = modifiers & Shift;
    const bool ctrl = modifiers & Ctrl;
    const bool hasSelection = selStart() != selEnd();
    switch (k) {
    case Key::Left:
        if (ctrl)
            moveCaret(wordLeft(m_caret), shift);
        else if (hasSelection && !shift)
            moveCaret(selStart(), false);
        else
            moveCaret(stepLeft(m_caret), shift);
        return false;
    case Key::Right:
        if (ctrl)
            moveCaret(wordRight(m_caret), shift);
        else if (hasSelection && !shift)
            moveCaret(selEnd(), false);
        else
            moveCaret(stepRight(m_caret), shift);
        return false;
    case Key::Home:
        // In single-line mode the line is the whole text, so Home acts as it does with Ctrl.
        moveCaret(ctrl || !m_multiLine ? 0 : lineStart(lineOf(m_caret)), shift);
        return false;
    case Key::End: {
        const std::size_t line = lineOf(m_caret);
        moveCaret(ctrl || !m_multiLine ? m_text.size() : lineStart(line) + lineLength(line), shift);
        return false;
    }
    case Key::Up:
    case Key::Down:
    case Key::PageUp:
    case Key::PageDown: {
        if (!m_multiLine)
            return false;
        const long step = (k == Key::Up || k == Key::Down) ? 1 : m_pageLines;
        const bool back = k == Key::Up || k == Key::PageUp;
        moveCaret(lineMove(m_caret, back ? -step : step), shift);
        return false;
    }
    case Key::Delete:
        if (shift && !ctrl)
            return cut(clipboardOwner);
        return deleteForward();
    case Key::Insert:
        if (ctrl && !shift)
            copy(clipboardOwner);
        else if (shift && !ctrl)
            return paste(clipboardOwner);
        return false;
    }
    return false;
}

}  // namespace plat
