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
// Also the hit-test size in barPressed() and the inset of the track in thumbOf(), so that painting
// and mouse agree.
constexpr int kBar = 16;  // width of the vertical scroll bar and height of its arrows
constexpr int kMinThumb = 8;

// One row as shown: characters [start, end) of the text, the line end left
// out; width in pixels without the blanks a wrap leaves hanging at its end.
struct Row {
    // Both are indexes of characters, not of UTF-8 bytes, and hold for the text and for its masked
    // form alike, which have the same length.
    std::size_t start = 0;
    std::size_t end = 0;
    int width = 0;
    bool lastOfLine = true;  // ends at a line end or the text's end, not at a wrap
};

// What one edit keeps besides its window. The engine owns the text, selection and undo; the rest
// is the view. The rows are a cache that layout() fills: emptying rows forces a new layout, and
// whatever layout() doesn't compare itself, such as the font or the password character, must empty
// them when it changes.
struct EditState {
    EditEngine engine;
    HFONT font = 0;
    int scrollX = 0;  // pixels of the row scrolled off at the left
    std::size_t topRow = 0;  // first row shown (multi-line)
    bool focused = false;
    bool dragging = false;
    bool thumbDragging = false;
    int thumbGrab = 0;  // where in the thumb the pointer took it

    // Advances of the characters in the edit's font, and the rows as last
    // laid out with what they were laid out for.
    std::map<char32_t, int> advances;
    // 0 means not measured yet; setting it back to 0 makes measure() ask the font again.
    int lineHeight = 0;
    std::vector<Row> rows;
    // What is drawn and measured: the text itself or a run of password characters of equal length,
    // so that a position means the same in both.
    std::u32string shown;
    std::u32string laidOutText;
    int laidOutWidth = -1;
    DWORD laidOutStyle = 0;
};

// One map for each thread, without a lock: a window's messages run on the thread that made it. The
// states are held by pointer, so a reference to one stays good while other edits come and go.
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

// The font given with WM_SETFONT stays the caller's; nothing here deletes it. Without one the
// stock dialog font is used.
HFONT fontOf(const EditState& s)
{
    return s.font ? s.font : HFONT(GetStockObject(DEFAULT_GUI_FONT));
}

bool isBlank(char32_t c)
{
    return c == U' ' || c == U'\t';
}

bool hasBar(HWND hwnd, const EditState& s)
{
    return s.engine.multiLine() && (styleOf(hwnd) & WS_VSCROLL);
}

// A multi-line edit wraps unless its style lets it scroll sideways; then a row is as long as its
// line and scrollX comes into play.
bool wraps(HWND hwnd, const EditState& s)
{
    return s.engine.multiLine() && !(styleOf(hwnd) & (ES_AUTOHSCROLL | WS_HSCROLL));
}

// The text area: the client area inside the border, left of the scroll bar.
RECT textArea(HWND hwnd, const EditState& s)
{
    RECT r{};
    GetClientRect(hwnd, &r);
    const int inset = (styleOf(hwnd) & WS_BORDER) ? 1 : 0;
    RECT a{r.left + inset, r.top + inset, r.right - inset, r.bottom - inset};
    if (hasBar(hwnd, s))
        a.right = std::max(a.left, a.right - kBar);
    return a;
}

// Starts where textArea() ends, so the two can't overlap.
RECT barRect(HWND hwnd, const EditState& s)
{
    const RECT a = textArea(hwnd, s);
    return RECT{a.right, a.top, a.right + kBar, a.bottom};
}

int roomOf(HWND hwnd, const EditState& s)
{
    const RECT a = textArea(hwnd, s);
    // At least 1, so that wrapping and scrolling have a positive width to work with even in a
    // window too small for its margins.
    return std::max(1, int(a.right - a.left) - 2 * kMargin);
}

// Measures each character once per font: an extent is the sum of the
// advances, so rows are laid out without asking for every prefix.
void measure(HWND hwnd, EditState& s, const std::u32string& text)
{
    // An unmeasured line height counts as missing even for an empty text, which still needs a
    // height for its row and the caret.
    bool missing = s.lineHeight == 0;
    for (char32_t c : text)
        if (!s.advances.count(c)) {
            missing = true;
            break;
        }
    if (!missing)
        return;
    HDC dc = GetDC(hwnd);
    if (!dc) {
        // Without a device context fixed sizes stand in, 7 pixels a character and 13 a row, so
        // that layout still gets usable numbers.
        for (char32_t c : text)
            s.advances.emplace(c, 7);
        s.lineHeight = 13;
        return;
    }
    const HGDIOBJ old = SelectObject(dc, fontOf(s));
    TEXTMETRICA tm{};
    s.lineHeight = GetTextMetricsA(dc, &tm) && tm.tmHeight > 0 ? tm.tmHeight : 13;
    for (char32_t c : text) {
        if (s.advances.count(c))
            continue;
        const std::string bytes = encodeUtf8(std::u32string(1, c));
        SIZE size{};
        GetTextExtentPoint32A(dc, bytes.c_str(), int(bytes.size()), &size);
        s.advances[c] = size.cx;
    }
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
}

// Indexes the shown text, so layout() must have run for the current text. A character that was not
// measured counts as 0 wide.
int advance(const EditState& s, std::size_t pos)
{
    auto it = s.advances.find(s.shown[pos]);
    return it == s.advances.end() ? 0 : it->second;
}

int widthOf(const EditState& s, std::size_t from, std::size_t to)
{
    int w = 0;
    for (std::size_t i = from; i < to; ++i)
        w += advance(s, i);
    return w;
}

// Lays the text out in rows when the text, the width or the style changed.
void layout(HWND hwnd, EditState& s)
{
    const std::u32string text = decodeUtf8(s.engine.text());
    const int room = roomOf(hwnd, s);
    const DWORD style = styleOf(hwnd);
    // The cache is good when text, width and style are those of the last layout. Empty rows mean
    // it was dropped on purpose; a finished layout has at least one row, as an empty text gives
    // the row [0, 0).
    if (!s.rows.empty() && text == s.laidOutText && room == s.laidOutWidth && style == s.laidOutStyle)
        return;
    // A multi-line edit shows its text as it is: the password character
    // masks single lines only.
    s.shown = s.engine.passwordChar() && !s.engine.multiLine()
                  ? std::u32string(text.size(), s.engine.passwordChar())
                  : text;
    // Measures the shown form, since a masked edit needs the width of the password character and
    // not of the characters it hides.
    measure(hwnd, s, s.shown);
    s.laidOutText = text;
    s.laidOutWidth = room;
    s.laidOutStyle = style;
    s.rows.clear();
    const bool wrap = wraps(hwnd, s);
    std::size_t lineStart = 0;
    for (;;) {
        std::size_t lineEnd = lineStart;
        while (lineEnd < text.size() && text[lineEnd] != U'\r')
            ++lineEnd;
        std::size_t pos = lineStart;
        for (;;) {
            Row row;
            row.start = pos;
            std::size_t end = lineEnd;
            if (wrap) {
                int x = 0;
                std::size_t lastBreak = 0;
                for (std::size_t i = pos; i < lineEnd; ++i) {
                    const int w = advance(s, i);
                    // A blank may hang over the edge and starts no wrap. The i > pos condition
                    // leaves at least one character in each row, so the loop moves on even where a
                    // single character is wider than the room.
                    if (!isBlank(s.shown[i]) && x + w > room && i > pos) {
                        // Wraps after the last blank, or inside the word if the row has none. With
                        // 10 pixels a character and a room of 50, "hello world" breaks at the w:
                        // lastBreak is 6, the first row is [0, 6) and the next starts at 6.
                        end = lastBreak > pos ? lastBreak : i;
                        break;
                    }
                    x += w;
                    if (isBlank(s.shown[i]))
                        lastBreak = i + 1;
                }
            }
            row.end = end;
            row.lastOfLine = end == lineEnd;
            std::size_t visible = end;
            // Blanks hanging at a wrap are left out of the width, so that they don't shift
            // right-aligned or centred rows. Blanks at a real line end count.
            while (!row.lastOfLine && visible > pos && isBlank(s.shown[visible - 1]))
                --visible;
            row.width = widthOf(s, pos, visible);
            s.rows.push_back(row);
            if (row.lastOfLine)
                break;
            pos = end;
        }
        if (lineEnd >= text.size())
            break;
        // Line ends must be the pair CR LF: the scan above stops at the CR, and this skips two
        // characters.
        lineStart = lineEnd + 2;  // over the CR LF
    }
}

// The row a position shows in: at a wrap the position starts the next row.
std::size_t rowOf(const EditState& s, std::size_t pos)
{
    // Halves the range until one row is left, the last whose start is not beyond pos. Needs rows
    // from layout(); rows are in text order, so their starts rise.
    std::size_t lo = 0, hi = s.rows.size();
    while (hi - lo > 1) {
        const std::size_t mid = (lo + hi) / 2;
        if (s.rows[mid].start <= pos)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

// The last position the caret takes in a row: a wrapped row ends before
// its hanging blank (its end is the next row's start).
std::size_t rowLimit(const EditState& s, const Row& row)
{
    // For the row [0, 6) of "hello " the limit is 5. Position 6 belongs to the next row by
    // rowOf(), so a caret put there would jump down a line.
    if (!row.lastOfLine && row.end > row.start && isBlank(s.shown[row.end - 1]))
        return row.end - 1;
    return row.end;
}

int alignOffset(HWND hwnd, const EditState& s, const Row& row)
{
    const DWORD style = styleOf(hwnd);
    const int spare = roomOf(hwnd, s) - row.width;
    // A row as wide as the room or wider starts at the left whatever the alignment, so that its
    // beginning can be reached by scrolling.
    if (spare <= 0)
        return 0;
    if (style & ES_RIGHT)
        return spare - 1;  // the caret after the last character stays inside
    if (style & ES_CENTER)
        return spare / 2;
    return 0;
}

std::size_t visibleRows(HWND hwnd, const EditState& s)
{
    const RECT a = textArea(hwnd, s);
    // Counts whole rows and gives at least 1, so a page step moves even in a window lower than one
    // row. The inner max guards against a line height not yet measured.
    const int rows = int(a.bottom - a.top) / std::max(1, s.lineHeight);
    return std::size_t(rows > 0 ? rows : 1);
}

// The largest topRow that still fills the window: 40 rows with 10 visible give 30. It is 0 when
// all rows fit, which paintBar() takes as nothing to scroll.
std::size_t maxTopRow(HWND hwnd, const EditState& s)
{
    const std::size_t shown = visibleRows(hwnd, s);
    return s.rows.size() > shown ? s.rows.size() - shown : 0;
}

int textTop(HWND hwnd, const EditState& s)
{
    const RECT a = textArea(hwnd, s);
    if (s.engine.multiLine())
        return a.top;
    // A single line is centred in height. For an area from 1 to 21 and a line of 13 the top is (22
    // - 13) / 2 = 4; a line too high for the area starts at its top edge instead.
    const int top = (int(a.bottom + a.top) - s.lineHeight) / 2;
    return top > a.top ? top : int(a.top);
}

// The x of a position in its row without scrolling, from the text area's
// left edge plus the margin.
int rowX(HWND hwnd, const EditState& s, std::size_t row, std::size_t pos)
{
    const Row& r = s.rows[row];
    return alignOffset(hwnd, s, r) + widthOf(s, r.start, std::min(pos, r.end));
}

// The client x and y of a position, scrolling included.
POINT pointOf(HWND hwnd, EditState& s, std::size_t pos)
{
    layout(hwnd, s);
    const std::size_t row = rowOf(s, pos);
    const RECT a = textArea(hwnd, s);
    const int x = int(a.left) + kMargin + rowX(hwnd, s, row, pos) - s.scrollX;
    const int y = textTop(hwnd, s) + (int(row) - int(s.topRow)) * s.lineHeight;
    return POINT{x, y};
}

// The position in a row nearest an x measured as rowX measures.
std::size_t positionInRow(HWND hwnd, const EditState& s, std::size_t row, int want)
{
    const Row& r = s.rows[row];
    int edge = alignOffset(hwnd, s, r);
    const std::size_t limit = rowLimit(s, r);
    std::size_t best = r.start;
    for (std::size_t i = r.start; i < limit; ++i) {
        const int next = edge + advance(s, i);
        // The middle of a character divides its two edges. With characters 10 wide, 14 is past the
        // first middle (5) but before the second (15) and gives position 1; 16 gives 2.
        if (want < (edge + next) / 2)
            break;
        best = i + 1;
        edge = next;
    }
    return best;
}

// The position nearest a client point: its row, then the character edge
// closest to x.
std::size_t positionAt(HWND hwnd, EditState& s, int x, int y)
{
    layout(hwnd, s);
    std::size_t row = 0;
    if (s.engine.multiLine()) {
        const int top = textTop(hwnd, s);
        // A point above the text counts as one row up, a point below as rows further down, so
        // dragging a selection past the edge reaches rows out of sight and moved() scrolls them
        // in. The clamp keeps the row inside the text.
        const long offset = y < top ? -1 : (y - top) / std::max(1, s.lineHeight);
        const long target = long(s.topRow) + offset;
        const long last = long(s.rows.size()) - 1;
        row = std::size_t(target < 0 ? 0 : target > last ? last : target);
    }
    const RECT a = textArea(hwnd, s);
    return positionInRow(hwnd, s, row, x - int(a.left) - kMargin + s.scrollX);
}

// Does nothing without the focus: a thread has one caret, and it may belong to another window by
// then.
void placeCaret(HWND hwnd, EditState& s)
{
    if (s.focused) {
        const POINT p = pointOf(hwnd, s, s.engine.caret());
        SetCaretPos(p.x, p.y);
    }
}

// Scrolls so the caret stays inside the text area, then places the caret.
void keepCaretInView(HWND hwnd, EditState& s)
{
    layout(hwnd, s);
    const std::size_t row = rowOf(s, s.engine.caret());
    const std::size_t rows = visibleRows(hwnd, s);
    // The engine has no view of the window, so it is told here how many rows a page has.
    s.engine.setPageLines(int(rows));
    if (s.engine.multiLine()) {
        // Moves the view by the least that shows the caret's row: with 5 visible rows from 0, a
        // caret in row 7 gives a topRow of 3. The cap then takes back empty space below the last
        // row after text was deleted.
        if (row < s.topRow)
            s.topRow = row;
        else if (row >= s.topRow + rows)
            s.topRow = row - rows + 1;
        s.topRow = std::min(s.topRow, maxTopRow(hwnd, s));
    }
    const int room = roomOf(hwnd, s);
    if (wraps(hwnd, s)) {
        s.scrollX = 0;
    } else {
        const int caretX = rowX(hwnd, s, row, s.engine.caret());
        // Past the right edge the view jumps by a third of the room, so that typing doesn't scroll
        // at each character. With a room of 90 and the caret at 100, scrollX becomes 100 - 90 + 30
        // = 40. The left edge works the same way, stopping at 0.
        if (caretX - s.scrollX > room - 1)
            s.scrollX = caretX - room + room / 3;
        if (caretX < s.scrollX)
            s.scrollX = caretX - room / 3 > 0 ? caretX - room / 3 : 0;
        // No more scrolled than the widest row needs (text deleted at the end).
        int widest = 0;
        for (const Row& r : s.rows)
            widest = std::max(widest, alignOffset(hwnd, s, r) + r.width);
        // In that example a text just 100 wide caps the scroll at 100 + 1 - 90 = 11, which puts a
        // caret at its end on the last pixel column. The 1 is the caret's own width.
        s.scrollX = std::min(s.scrollX, std::max(0, widest + 1 - room));
        // Checked again because the cap may have moved the caret back out at the right.
        if (caretX - s.scrollX > room - 1)
            s.scrollX = caretX - room + 1;
        if (s.scrollX < 0)
            s.scrollX = 0;
    }
    placeCaret(hwnd, s);
}

// Scrolls the rows without moving the caret.
void scrollTo(HWND hwnd, EditState& s, long top)
{
    layout(hwnd, s);
    const long last = long(maxTopRow(hwnd, s));
    const std::size_t now = std::size_t(top < 0 ? 0 : top > last ? last : top);
    if (now == s.topRow)
        return;
    s.topRow = now;
    placeCaret(hwnd, s);
    InvalidateRect(hwnd, nullptr, FALSE);
}

// The thumb of the scroll bar: its top and length in client coordinates.
void thumbOf(HWND hwnd, const EditState& s, int& top, int& length)
{
    const RECT b = barRect(hwnd, s);
    const int trackTop = int(b.top) + kBar;
    const int track = std::max(0, int(b.bottom - b.top) - 2 * kBar);
    const std::size_t shown = visibleRows(hwnd, s);
    const std::size_t total = std::max<std::size_t>(s.rows.size(), 1);
    // The thumb is to the track as the visible rows are to all rows: track 100, 10 of 40 rows,
    // length 25. It is kept at 8 pixels or more where the track allows, to stay easy to grab. The
    // 64-bit product can't overflow for long texts.
    length = shown >= total ? track : std::max(std::min(kMinThumb, track), int(int64_t(track) * int64_t(shown) / int64_t(total)));
    const std::size_t last = maxTopRow(hwnd, s);
    // Spreads the top rows over the free part of the track. With 75 pixels free and 30 as the last
    // top row, row 15 stands at 37. A last row of 0 would divide by zero, so the thumb then stays
    // at the top.
    top = trackTop + (last ? int(int64_t(track - length) * int64_t(s.topRow) / int64_t(last)) : 0);
}

// A press in the scroll bar: the arrows step a row, the track a page, the
// thumb is taken to drag.
void barPressed(HWND hwnd, EditState& s, int y)
{
    // Brings the rows up to date first, since the thumb's place and the page both follow from
    // them.
    layout(hwnd, s);
    const RECT b = barRect(hwnd, s);
    int thumbTop = 0, thumbLength = 0;
    thumbOf(hwnd, s, thumbTop, thumbLength);
    const long page = long(visibleRows(hwnd, s));
    if (y < b.top + kBar) {
        scrollTo(hwnd, s, long(s.topRow) - 1);
    } else if (y >= b.bottom - kBar) {
        scrollTo(hwnd, s, long(s.topRow) + 1);
    } else if (y < thumbTop) {
        scrollTo(hwnd, s, long(s.topRow) - page);
    } else if (y >= thumbTop + thumbLength) {
        scrollTo(hwnd, s, long(s.topRow) + page);
    } else {
        // From here WM_MOUSEMOVE goes to thumbDragged() until the button is released or the
        // capture is lost. The capture keeps the moves coming when the pointer leaves the bar. If
        // all rows fit, the thumb fills the track and dragging it does nothing.
        s.thumbDragging = true;
        s.thumbGrab = y - thumbTop;
        SetCapture(hwnd);
    }
}

void thumbDragged(HWND hwnd, EditState& s, int y)
{
    const RECT b = barRect(hwnd, s);
    int thumbTop = 0, thumbLength = 0;
    thumbOf(hwnd, s, thumbTop, thumbLength);
    const int travel = int(b.bottom - b.top) - 2 * kBar - thumbLength;
    // No free track: the thumb fills it or the bar is too short, and the division below has
    // nothing to divide by.
    if (travel <= 0)
        return;
    const int at = y - s.thumbGrab - (int(b.top) + kBar);
    const long last = long(maxTopRow(hwnd, s));
    // The reverse of thumbOf(), rounded to the nearest row: at 37 of 75 pixels with a last row of
    // 30 it gives (1110 + 37) / 75 = 15, the row that was drawn there. Without half the travel
    // added it would be 14, and the text would creep under a resting thumb.
    scrollTo(hwnd, s, long((int64_t(at) * last + travel / 2) / travel));
}

void notify(HWND hwnd, WORD code)
{
    const HWND parent = GetParent(hwnd);
    if (!parent)
        return;
    const WORD id = WORD(GetWindowLongA(hwnd, GWLP_ID));
    // The control's id goes in the low word and the code in the high word, as WM_COMMAND carries
    // them. This is a synchronous call: the parent's handler runs before it returns.
    SendMessageA(parent, WM_COMMAND, WPARAM(DWORD(id) | DWORD(code) << 16), LPARAM(hwnd));
}

// After the text changed: the view follows the caret, then the parent hears.
void changed(HWND hwnd, EditState& s)
{
    // Keeps the window's own stored text equal to the engine's. It calls the default procedure
    // directly, as sending WM_SETTEXT would come back here without end.
    DefWindowProcA(hwnd, WM_SETTEXT, 0, LPARAM(s.engine.text().c_str()));
    keepCaretInView(hwnd, s);
    InvalidateRect(hwnd, nullptr, FALSE);
    // The notifications come last, after the view is settled, because the parent's handler may
    // read or set the text from inside them. Don't use s after this point.
    notify(hwnd, EN_UPDATE);
    notify(hwnd, EN_CHANGE);
}

void moved(HWND hwnd, EditState& s)
{
    keepCaretInView(hwnd, s);
    InvalidateRect(hwnd, nullptr, FALSE);
}

// Upper case wins if both styles are set.
EditEngine::CharCase caseOfStyle(DWORD style)
{
    return (style & ES_UPPERCASE)   ? EditEngine::CharCase::Upper
           : (style & ES_LOWERCASE) ? EditEngine::CharCase::Lower
                                    : EditEngine::CharCase::Normal;
}

unsigned modifiers()
{
    unsigned m = 0;
    // GetKeyState sets the high bit for a key that is down, which makes the result negative.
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
    // Keys that make characters, such as Backspace or Enter, are not here: they reach the engine
    // as WM_CHAR.
    default: return false;
    }
}

void drawArrow(HDC dc, const RECT& box, bool up)
{
    FillRect(dc, &box, GetSysColorBrush(COLOR_BTNFACE));
    FrameRect(dc, &box, GetSysColorBrush(COLOR_BTNSHADOW));
    const int cx = int(box.left + box.right) / 2, cy = int(box.top + box.bottom) / 2;
    // Four rows of 1, 3, 5 and 7 pixels, the tip first: from cy - 2 downwards for the up arrow,
    // from cy + 1 upwards for the down arrow.
    for (int i = 0; i < 4; ++i) {
        const int y = up ? cy - 2 + i : cy + 1 - i;
        RECT line{cx - i, y, cx + i + 1, y + 1};
        FillRect(dc, &line, GetSysColorBrush(COLOR_BTNTEXT));
    }
}

void paintBar(HWND hwnd, EditState& s, HDC dc)
{
    const RECT b = barRect(hwnd, s);
    // Too short for two arrows of 16 pixels, so under 32 the bar is a plain strip.
    if (b.bottom - b.top < 2 * kBar) {
        FillRect(dc, &b, GetSysColorBrush(COLOR_BTNFACE));
        return;
    }
    RECT track{b.left, b.top + kBar, b.right, b.bottom - kBar};
    FillRect(dc, &track, GetSysColorBrush(COLOR_SCROLLBAR));
    drawArrow(dc, RECT{b.left, b.top, b.right, b.top + kBar}, true);
    drawArrow(dc, RECT{b.left, b.bottom - kBar, b.right, b.bottom}, false);
    if (maxTopRow(hwnd, s) == 0)
        return;  // nothing to scroll: no thumb
    int thumbTop = 0, thumbLength = 0;
    thumbOf(hwnd, s, thumbTop, thumbLength);
    RECT thumb{b.left, thumbTop, b.right, thumbTop + thumbLength};
    FillRect(dc, &thumb, GetSysColorBrush(COLOR_BTNFACE));
    FrameRect(dc, &thumb, GetSysColorBrush(COLOR_BTNSHADOW));
}

void paint(HWND hwnd, EditState& s)
{
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) {
        EndPaint(hwnd, &ps);
        return;
    }
    // The caret is hidden while the text below it is redrawn, or its blinking would leave marks;
    // the ShowCaret at the end makes the pair complete.
    if (s.focused)
        HideCaret(hwnd);
    layout(hwnd, s);
    RECT r{};
    GetClientRect(hwnd, &r);
    const bool enabled = IsWindowEnabled(hwnd);
    const DWORD style = styleOf(hwnd);
    const bool plain = enabled && !(style & ES_READONLY);
    FillRect(dc, &r, GetSysColorBrush(plain ? COLOR_WINDOW : COLOR_BTNFACE));
    if (style & WS_BORDER)
        FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
    const HGDIOBJ oldFont = SelectObject(dc, fontOf(s));
    const RECT clip = textArea(hwnd, s);
    const bool showSelection = s.focused || (style & ES_NOHIDESEL);
    const std::size_t selFrom = s.engine.selStart();
    const std::size_t selTo = s.engine.selEnd();
    const int h = s.lineHeight;
    const int top = textTop(hwnd, s);
    SetBkMode(dc, OPAQUE);
    for (std::size_t row = s.topRow; row < s.rows.size(); ++row) {
        const int y = top + int(row - s.topRow) * h;
        // Tests the top of the row, so a row that fits partly is still drawn and cut off by the
        // clip rectangle.
        if (y >= clip.bottom)
            break;
        const Row& line = s.rows[row];
        int x = int(clip.left) + kMargin - s.scrollX + alignOffset(hwnd, s, line);
        // The row in up to three runs: before, inside and after the selection.
        const std::size_t cuts[4] = {line.start, std::min(std::max(selFrom, line.start), line.end),
                                     std::min(std::max(selTo, line.start), line.end), line.end};
        // For a row [10, 20) and a selection from 15 to 30 the cuts are 10, 15, 20, 20: a plain
        // run, a selected run and an empty one that is skipped. A selection that lies before the
        // row gives 10, 10, 10, 20, one plain run.
        for (int run = 0; run < 3; ++run) {
            if (cuts[run + 1] <= cuts[run])
                continue;
            const std::string bytes = encodeUtf8(s.shown.substr(cuts[run], cuts[run + 1] - cuts[run]));
            const bool selected = run == 1 && showSelection;
            SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
            SetBkColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHT : plain ? COLOR_WINDOW : COLOR_BTNFACE));
            ExtTextOutA(dc, x, y, ETO_CLIPPED, &clip, bytes.c_str(), UINT(bytes.size()), nullptr);
            // Advances by the same widths the caret and the mouse are measured with, so drawn
            // characters and positions match.
            x += widthOf(s, cuts[run], cuts[run + 1]);
        }
    }
    if (hasBar(hwnd, s))
        paintBar(hwnd, s, dc);
    SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
    if (s.focused)
        ShowCaret(hwnd);
}

// The caret keys that move by rows as shown in a multi-line edit: Up, Down,
// the page keys, and Home and End without Ctrl. False for any other key.
bool rowKey(HWND hwnd, EditState& s, WPARAM vk, unsigned mods)
{
    EditEngine& e = s.engine;
    if (!e.multiLine())
        return false;
    const bool ctrl = mods & EditEngine::Ctrl;
    // With Ctrl these two go to the very start and end of the text, which the engine does without
    // knowing rows.
    if ((vk == VK_HOME || vk == VK_END) && ctrl)
        return false;
    long step = 0;
    switch (vk) {
    case VK_UP: step = -1; break;
    case VK_DOWN: step = 1; break;
    case VK_PRIOR: step = -long(visibleRows(hwnd, s)); break;
    case VK_NEXT: step = long(visibleRows(hwnd, s)); break;
    case VK_HOME:
    case VK_END: break;
    default: return false;
    }
    // rowOf() and the row limits need rows that match the engine's text.
    layout(hwnd, s);
    const std::size_t row = rowOf(s, e.caret());
    std::size_t pos = 0;
    if (vk == VK_HOME) {
        pos = s.rows[row].start;
    } else if (vk == VK_END) {
        pos = rowLimit(s, s.rows[row]);
    } else {
        const long last = long(s.rows.size()) - 1;
        const long target = std::max(0L, std::min(last, long(row) + step));
        // Up, Down and paging look for the position nearest the caret's present x in the target
        // row, so the caret goes straight up or down in any font. The target is clamped, so in the
        // first row Up leaves the caret where it is.
        pos = positionInRow(hwnd, s, std::size_t(target), rowX(hwnd, s, row, e.caret()));
        // Paging moves the view with the caret.
        if (vk == VK_PRIOR || vk == VK_NEXT)
            s.topRow = std::size_t(std::max(0L, std::min(long(maxTopRow(hwnd, s)), long(s.topRow) + step)));
    }
    // With Shift the anchor stays and the selection grows or shrinks; without it both ends move to
    // pos and nothing is selected.
    e.setSelection(long((mods & EditEngine::Shift) ? e.anchor() : pos), long(pos));
    return true;
}

// A style set from outside, taken in place.
void styleChanged(HWND hwnd, EditState& s, DWORD before, DWORD after)
{
    EditEngine& e = s.engine;
    e.setReadOnly(after & ES_READONLY);
    // Reacts to the password bit when it is switched, and keeps a password character that was
    // already set through EM_SETPASSWORDCHAR.
    if ((after & ES_PASSWORD) && !(before & ES_PASSWORD) && !e.passwordChar())
        e.setPasswordChar(U'*');
    else if (!(after & ES_PASSWORD) && (before & ES_PASSWORD))
        e.setPasswordChar(0);
    // layout() doesn't compare the password character, so the rows are dropped by hand.
    s.rows.clear();
    if (e.setCharCase(caseOfStyle(after))) {
        changed(hwnd, s);
        return;
    }
    moved(hwnd, s);
}

LRESULT editProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The state is born here and ends at WM_NCDESTROY. A message that comes outside that span
    // finds no state and gets the default handling.
    if (msg == WM_NCCREATE) {
        auto state = std::make_unique<EditState>();
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        const DWORD style = DWORD(cs->style);
        state->engine.setMultiLine(style & ES_MULTILINE);
        state->engine.setReadOnly(style & ES_READONLY);
        if (style & ES_PASSWORD)
            state->engine.setPasswordChar(U'*');
        state->engine.setCharCase(caseOfStyle(style));
        // The text comes after the styles, so multi-line mode and letter case are already in force
        // when the engine takes it.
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
        // This frees the state: s and e are dangling from here on, and the default procedure gets
        // nothing but the message's own arguments.
        edits().erase(hwnd);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_SETTEXT:
        e.setText(lParam ? reinterpret_cast<const char*>(lParam) : "");
        s->scrollX = 0;
        s->topRow = 0;
        changed(hwnd, *s);
        return TRUE;
    case WM_GETTEXT: {
        // A buffer of size 0 has no room even for the terminator, and wParam - 1 below would wrap
        // around to a huge count.
        if (wParam == 0)
            return 0;
        const std::string text = e.text();
        // The size includes the terminating zero: a buffer of 5 takes 4 bytes of the text, and the
        // result counts those 4.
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
        // Widths and height belong to the old font, and layout() would not notice the change by
        // itself.
        s->advances.clear();
        s->lineHeight = 0;
        s->rows.clear();
        keepCaretInView(hwnd, *s);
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
        // The pointers are optional and receive the full positions. The result packs both into
        // 16-bit halves, each capped at 0xFFFF: a selection from 3 to 7 returns 0x00070003.
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = DWORD(e.selStart());
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = DWORD(e.selEnd());
        return LRESULT(DWORD(std::min<std::size_t>(e.selStart(), 0xFFFF)) |
                       DWORD(std::min<std::size_t>(e.selEnd(), 0xFFFF)) << 16);
    case EM_SETSEL: {
        const long from = long(intptr_t(wParam));
        const long to = long(lParam);
        // A start of -1 removes the selection and leaves the caret where it is.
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
        // The style bit follows the engine's flag, since paint() picks the background by the style
        // while typing asks the engine.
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
        // The masked text has to be built and measured again, as text, width and style alone look
        // unchanged to layout().
        s->rows.clear();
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
        // Anchor and caret are kept rather than start and end, so a selection made backwards stays
        // so. All three values are read before setText() and put back after it.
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
        // A negative index asks for the line with the caret; a line past the last gives -1.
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
        // Movement by rows comes first, because the engine doesn't know where lines wrap. The
        // remaining keys go to the engine, whose result tells whether the text changed or just the
        // caret.
        if (rowKey(hwnd, *s, wParam, modifiers())) {
            moved(hwnd, *s);
            return 0;
        }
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
        const char32_t c = char32_t(wParam);
        // Control characters pass the digit filter, so Backspace (0x08) and the Ctrl shortcuts
        // still work in a number field.
        if ((style & ES_NUMBER) && c >= 0x20 && !(c >= U'0' && c <= U'9'))
            return 0;
        if (c == U'\t' && !(style & ES_MULTILINE))
            return 0;
        if (e.typeChar(c, hwnd)) {
            changed(hwnd, *s);
        } else {
            // The engine took nothing. The parent hears EN_MAXTEXT if the reason is a full edit,
            // meaning a printable character, a writable edit and a limit that is set and reached;
            // a limit of 0 counts as none.
            if (c >= 0x20 && !e.readOnly() && e.maxLength() && e.length() >= e.maxLength())
                notify(hwnd, EN_MAXTEXT);
            moved(hwnd, *s);
        }
        return 0;
    }
    case WM_SETFOCUS: {
        // Set before the caret is placed, since placeCaret() does nothing without it. The layout
        // comes before CreateCaret because the caret takes the measured line height.
        s->focused = true;
        layout(hwnd, *s);
        CreateCaret(hwnd, 0, 1, s->lineHeight);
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
        // The halves of lParam are signed: 0xFFFE means -2. With the mouse captured the pointer
        // can be left of or above the window, and an unsigned reading would throw it far to the
        // right.
        const int x = int(int16_t(lParam & 0xFFFF)), y = int(int16_t((lParam >> 16) & 0xFFFF));
        if (hasBar(hwnd, *s) && x >= barRect(hwnd, *s).left) {
            barPressed(hwnd, *s, y);
            return 0;
        }
        const std::size_t pos = positionAt(hwnd, *s, int(int16_t(lParam & 0xFFFF)), int(int16_t((lParam >> 16) & 0xFFFF)));
        const bool extend = wParam & MK_SHIFT;
        e.setSelection(long(extend ? e.anchor() : pos), long(pos));
        // From now on moves extend the selection from the anchor set here.
        s->dragging = true;
        SetCapture(hwnd);
        moved(hwnd, *s);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s->thumbDragging) {
            thumbDragged(hwnd, *s, int(int16_t((lParam >> 16) & 0xFFFF)));
        } else if (s->dragging) {
            const std::size_t pos = positionAt(hwnd, *s, int(int16_t(lParam & 0xFFFF)), int(int16_t((lParam >> 16) & 0xFFFF)));
            // Mouse moves inside one character change nothing, so they cost no repaint.
            if (pos != e.caret()) {
                e.setSelection(long(e.anchor()), long(pos));
                moved(hwnd, *s);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (s->dragging || s->thumbDragging) {
            // Cleared before the release, which may itself bring WM_CAPTURECHANGED; that case then
            // finds nothing left to end.
            s->dragging = s->thumbDragging = false;
            ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED:
        // Another window took the mouse, so no button-up will come here; a drag left open would go
        // on selecting at the next move.
        s->dragging = s->thumbDragging = false;
        return 0;
    case WM_VSCROLL: {
        if (!e.multiLine())
            return 0;
        layout(hwnd, *s);
        const long page = long(visibleRows(hwnd, *s));
        const long top = long(s->topRow);
        switch (WORD(wParam & 0xFFFF)) {
        case SB_LINEUP: scrollTo(hwnd, *s, top - 1); break;
        case SB_LINEDOWN: scrollTo(hwnd, *s, top + 1); break;
        case SB_PAGEUP: scrollTo(hwnd, *s, top - page); break;
        case SB_PAGEDOWN: scrollTo(hwnd, *s, top + page); break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: scrollTo(hwnd, *s, long(WORD(wParam >> 16))); break;
        case SB_TOP: scrollTo(hwnd, *s, 0); break;
        // One past any valid top row on purpose; scrollTo() cuts it to the last.
        case SB_BOTTOM: scrollTo(hwnd, *s, long(s->rows.size())); break;
        default: break;
        }
        return 0;
    }
    case WM_MOUSEWHEEL: {
        if (!e.multiLine())
            return DefWindowProcA(hwnd, msg, wParam, lParam);
        // Three rows a notch, up for a positive delta.
        const int delta = int(int16_t(wParam >> 16));
        // One notch of 120 gives 120 * 3 / 120 = 3, so topRow falls by three; -120 raises it by
        // three. scrollTo() clamps at both ends.
        scrollTo(hwnd, *s, long(s->topRow) - long(delta * 3 / WHEEL_DELTA));
        return 0;
    }
    case EM_GETFIRSTVISIBLELINE:
        return LRESULT(e.multiLine() ? s->topRow : 0);
    case EM_SCROLLCARET:
        keepCaretInView(hwnd, *s);
        InvalidateRect(hwnd, nullptr, FALSE);
        return TRUE;
    case WM_STYLECHANGED:
        if (wParam == WPARAM(intptr_t(GWL_STYLE)) && lParam) {
            const auto* change = reinterpret_cast<const STYLESTRUCT*>(lParam);
            styleChanged(hwnd, *s, change->styleOld, change->styleNew);
        }
        return 0;
    case WM_LBUTTONDBLCLK:
        e.selectWordAt(positionAt(hwnd, *s, int(int16_t(lParam & 0xFFFF)), int(int16_t((lParam >> 16) & 0xFFFF))));
        moved(hwnd, *s);
        return 0;
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_SIZE:
        // A new height changes how many rows are visible even when the width, and so the wrapping,
        // stays the same; the view is fitted to the caret again.
        s->rows.clear();
        keepCaretInView(hwnd, *s);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_ERASEBKGND:
        // Says the background is done. paint() fills the whole client area itself, and erasing
        // first would flicker.
        return 1;
    case WM_PAINT:
        paint(hwnd, *s);
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

// Registers the class once in the process; later calls return at once.
void registerEditClass()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    // Without this style a second quick click arrives as an ordinary press, and selecting a word
    // by double click would not work.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = editProc;
    wc.lpszClassName = "EDIT";
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    wc.hCursor = LoadCursorA(0, IDC_IBEAM);
    RegisterClassExA(&wc);
}

// Null for a window that is no edit or lives on another thread, as the states are kept by thread.
// The engine belongs to the window: don't hold the pointer past its WM_NCDESTROY.
const EditEngine* editEngineOf(HWND hwnd)
{
    const EditState* s = stateOf(hwnd);
    return s ? &s->engine : nullptr;
}

}  // namespace plat
