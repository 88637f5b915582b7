// The drawn menu windows and their tracking: one window per open level (the
// popup and each submenu opened from it), all tracked in the one modal loop,
// which keeps serving timers and paint while the loop's filter takes the
// keys and the pointer's messages (the first window holds the capture).

#include <algorithm>
#include <functional>

#include "PlatModal.h"
#include "VclApplication.h"
#include "VclHint.h"
#include "VclMenu.h"

namespace {

constexpr int kBorder = 1;
constexpr int kPadY = 2;            // above the first and below the last row
constexpr int kGutter = 22;         // check marks, radio dots and bitmaps
constexpr int kShortCutGap = 24;    // between the longest caption and the shortcuts
constexpr int kArrowArea = 18;      // the submenu arrow at the right
constexpr int kSeparatorHeight = 8;
constexpr int kRowPadding = 6;      // added to the text height
constexpr int kSubmenuOverlap = 3;  // a submenu covers its parent's edge by this much
const char kWindowClass[] = "TPopupMenuWindow";

// One drawn line of a menu window. The item is only pointed to, which is why forget must drop the
// rows when an item goes away; top is measured from the window's upper edge.
struct Row {
    TMenuItem* item;
    int top;
    int height;
};

// One open menu window with the rows that were visible when it opened. A selected of -1 means no
// row; rect is kept for hit tests and for placing a submenu beside it.
struct Level {
    TMenuItem* parent = nullptr;
    HWND window = 0;
    std::vector<Row> rows;
    int selected = -1;  // index into rows
    TRect rect;         // screen coordinates
};

// Only visible children count, so an item whose children are all hidden behaves as a plain item
// that can be chosen.
bool hasSubmenu(const TMenuItem* item)
{
    for (int i = 0; i < item->GetCount(); ++i)
        if (item->GetItem(i)->GetVisible())
            return true;
    return false;
}

bool selectable(const TMenuItem* item) { return !item->IsLine() && item->GetEnabled(); }

// Used for measuring in open and for drawing in paint. Both need the same font, bold for a default
// item, or the text would not fit the width computed for it.
void setMenuFont(TFont* font, bool bold)
{
    font->SetName("Tahoma");
    font->SetHeight(-11);
    font->SetColor(clMenuText);
    font->SetStyle(bold ? TFontStyles() << fsBold : TFontStyles());
}

LRESULT windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// State of one menu from its opening to its choice. levels[0] is the popup and each later entry is
// the submenu opened from the selected row of the one before, so closing a level also closes those
// after it. Input arrives through filter, which passes it on to key or mouse; these change the
// selection, open levels or call finish. finish only records the choice and clears running: the
// windows stay until the modal loop has returned and trackPopup closes them.
class Tracker {
public:
    explicit Tracker(int generation) : generation(generation) {}
    ~Tracker() { closeFrom(0); }

    // Tells this menu from a later one, so that a callback kept from an earlier loop cannot end
    // the wrong menu.
    const int generation;
    std::vector<Level> levels;
    bool running = false;
    TMenuItem* chosen = nullptr;

    // Opens a level for parent's items at a screen point: below-right of it
    // for the popup, beside the parent's row for a submenu. False when no
    // item is visible.
    bool open(TMenuItem* parent, int x, int y, bool submenu);
    void closeFrom(std::size_t level);
    void finish(TMenuItem* item)
    {
        chosen = item;
        running = false;
    }
    bool filter(const MSG& m);
    void paint(HWND hwnd);
    void pick(WORD command);
    void forget(const TMenuItem* item);

private:
    void key(UINT vk);
    void mouse(UINT msg, POINT p);
    void select(std::size_t level, int row);
    // Opens the submenu of the level's selected row; selectFirst selects its
    // first item (the keys do, the pointer does not).
    void openSelected(std::size_t level, bool selectFirst);
    // The selected row of the deepest level: its submenu opens, or its item
    // is chosen.
    void activate(bool selectFirst);
    void step(int direction);
    int levelAt(POINT p) const;
    int rowAt(const Level& level, POINT p) const;
    void redraw(std::size_t level) const;
};

Tracker* g_tracker = nullptr;
int g_generation = 0;

void registerClass()
{
    WNDCLASSEXA existing{};
    existing.cbSize = sizeof existing;
    // The class is registered once and found again by later menus.
    if (GetClassInfoExA(0, kWindowClass, &existing))
        return;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &windowProc;
    wc.hCursor = LoadCursorA(0, IDC_ARROW);
    wc.lpszClassName = kWindowClass;
    RegisterClassExA(&wc);
}

bool Tracker::open(TMenuItem* parent, int x, int y, bool submenu)
{
    Level level;
    level.parent = parent;
    TCanvas canvas;
    // Texts are measured on a memory DC because the window does not exist yet: its size depends on
    // the result.
    HDC dc = CreateCompatibleDC(0);
    canvas.SetHandle(dc);
    // The first row starts at 1 + 2 = 3, below the border and the padding. Later rows follow
    // without gaps.
    int top = kBorder + kPadY, textWidth = 0, shortCutWidth = 0;
    for (int i = 0; i < parent->GetCount(); ++i) {
        TMenuItem* item = parent->GetItem(i);
        if (!item->GetVisible())
            continue;
        // A line only between items: none at the top, none right after
        // another (the items between two lines may all be hidden).
        if (item->IsLine() && (level.rows.empty() || level.rows.back().item->IsLine()))
            continue;
        int height = kSeparatorHeight;
        if (!item->IsLine()) {
            setMenuFont(canvas.GetFont(), item->GetDefault());
            // The added space gives an empty caption a text height, so its row does not collapse
            // to the padding alone.
            const TSize text = canvas.TextExtent(StripHotkey(item->GetCaption()) + " ");
            textWidth = std::max<int>(textWidth, text.cx);
            if (item->GetShortCut() != scNone)
                shortCutWidth = std::max(shortCutWidth, canvas.TextWidth(ShortCutToText(item->GetShortCut())));
            height = text.cy + kRowPadding;
            if (item->HasBitmap())
                height = std::max(height, item->GetBitmap()->GetHeight() + 4);
        }
        level.rows.push_back(Row{item, top, height});
        top += height;
    }
    // Nor one at the bottom.
    if (!level.rows.empty() && level.rows.back().item->IsLine()) {
        top -= level.rows.back().height;
        level.rows.pop_back();
    }
    // The canvas lets go of the DC before it is deleted.
    canvas.SetHandle(0);
    DeleteDC(dc);
    if (level.rows.empty())
        return false;

    // With captions up to 80 wide and shortcuts up to 40: 2 + 22 + 80 + (24 + 40) + 18 = 186.
    // Without shortcuts the gap goes too, leaving 122.
    const int width = 2 * kBorder + kGutter + textWidth + (shortCutWidth ? kShortCutGap + shortCutWidth : 0) +
                      kArrowArea;
    const int height = top + kPadY + kBorder;
    const int screenWidth = Screen->GetWidth(), screenHeight = Screen->GetHeight();
    int left = x, upper = y;
    if (submenu) {
        // x and y are not used for a submenu. The last level must be the one holding the parent
        // row, and that row must be selected; openSelected sees to both.
        const Level& outer = levels.back();
        const Row& row = outer.rows[std::size_t(outer.selected)];
        left = outer.rect.Right - kSubmenuOverlap;
        // Puts the submenu's first row level with its parent row. With the outer window at 100 and
        // the row at 41, upper is 100 + 41 - 3 = 138, and the first row lies 3 further down, at
        // 141.
        upper = outer.rect.Top + row.top - kPadY - kBorder;
        // No room at the right: the submenu goes to the left of its parent, with the same overlap.
        if (left + width > screenWidth)
            left = outer.rect.Left - width + kSubmenuOverlap;
        if (upper + height > screenHeight)
            upper = screenHeight - height;
    } else {
        // Where the menu does not fit right of (below) the point, it opens
        // to the left (above) of it, as far as the screen allows.
        if (left + width > screenWidth)
            left -= width;
        if (upper + height > screenHeight)
            upper -= height;
    }
    // Last resort for either case. The outer max wins, so a menu larger than the screen starts at
    // 0 and runs off the right or lower edge.
    left = std::max(0, std::min(left, screenWidth - width));
    upper = std::max(0, std::min(upper, screenHeight - height));
    level.rect = TRect(left, upper, left + width, upper + height);

    registerClass();
    level.window = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kWindowClass, "", WS_POPUP, left, upper,
                                   width, height, Application->GetHandle(), 0, 0, nullptr);
    if (!level.window)
        return false;
    // Entered before the window is shown, because paint finds the rows by looking the window up in
    // levels. The push may move the vector's storage, so a Level reference taken before open must
    // not be used after it.
    levels.push_back(level);
    SetWindowPos(level.window, HWND_TOPMOST, left, upper, width, height, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    return true;
}

void Tracker::closeFrom(std::size_t level)
{
    // Deepest first. The level leaves the list before its window is destroyed, so messages sent
    // during the destruction find no entry for it. Calling this with nothing left to close does
    // nothing, as when the destructor runs after trackPopup has closed all.
    while (levels.size() > level) {
        const HWND h = levels.back().window;
        levels.pop_back();
        if (h && IsWindow(h))
            DestroyWindow(h);
    }
}

void Tracker::redraw(std::size_t level) const
{
    // No background erase is asked for, as paint fills the whole window.
    if (level < levels.size())
        InvalidateRect(levels[level].window, nullptr, FALSE);
}

int Tracker::levelAt(POINT p) const
{
    // Searched from the deepest level, because a submenu covers 3 pixels of its parent and the
    // pointer there belongs to the submenu.
    for (std::size_t i = levels.size(); i-- > 0;) {
        const TRect& r = levels[i].rect;
        if (p.x >= r.Left && p.x < r.Right && p.y >= r.Top && p.y < r.Bottom)
            return int(i);
    }
    return -1;
}

int Tracker::rowAt(const Level& level, POINT p) const
{
    const int y = p.y - level.rect.Top;
    const int x = p.x - level.rect.Left;
    // The side borders belong to no row, nor does the padding above and below. Separators do have
    // rows, so callers must test the item found.
    if (x < kBorder || x >= level.rect.Width() - kBorder)
        return -1;
    for (std::size_t i = 0; i < level.rows.size(); ++i)
        if (y >= level.rows[i].top && y < level.rows[i].top + level.rows[i].height)
            return int(i);
    return -1;
}

void Tracker::select(std::size_t level, int row)
{
    if (level >= levels.size())
        return;
    // Submenus of the old selection close even when the row stays the same. Callers that want the
    // submenu open call openSelected afterwards.
    closeFrom(level + 1);
    if (levels[level].selected != row) {
        levels[level].selected = row;
        redraw(level);
    }
    // The status bar shows the long hint of the item under the selection.
    if (row >= 0)
        Application->SetHint(GetLongHint(levels[level].rows[std::size_t(row)].item->GetHint()));
}

void Tracker::openSelected(std::size_t level, bool selectFirst)
{
    if (level >= levels.size() || levels[level].selected < 0)
        return;
    TMenuItem* item = levels[level].rows[std::size_t(levels[level].selected)].item;
    if (!item->GetEnabled() || !hasSubmenu(item))
        return;
    // A submenu already open for this item is kept, and only the levels past it close.
    if (levels.size() > level + 1 && levels[level + 1].parent == item) {
        closeFrom(level + 2);
    } else {
        closeFrom(level + 1);
        if (!open(item, 0, 0, true))
            return;
    }
    if (selectFirst) {
        // Taken only now, since open may have moved the levels.
        Level& sub = levels[level + 1];
        for (std::size_t i = 0; i < sub.rows.size(); ++i) {
            if (selectable(sub.rows[i].item)) {
                sub.selected = int(i);
                redraw(level + 1);
                break;
            }
        }
    }
}

void Tracker::activate(bool selectFirst)
{
    // Needs at least one open level; key checks this before it calls here.
    const std::size_t d = levels.size() - 1;
    if (levels[d].selected < 0)
        return;
    TMenuItem* item = levels[d].rows[std::size_t(levels[d].selected)].item;
    if (!selectable(item))
        return;
    if (hasSubmenu(item))
        openSelected(d, selectFirst);
    else
        finish(item);
}

void Tracker::step(int direction)
{
    Level& level = levels.back();
    const int n = int(level.rows.size());
    int i = level.selected;
    // At most one full round, so a menu with nothing selectable ends the loop with its selection
    // unchanged.
    for (int tries = 0; tries < n; ++tries) {
        // Without a selection, down starts at the first row and up at the last. Otherwise the
        // index wraps: among 5 rows, up from 0 gives (0 - 1 + 5) % 5 = 4. Adding n keeps the left
        // side of % from going negative.
        i = i < 0 ? (direction > 0 ? 0 : n - 1) : (i + direction + n) % n;
        if (selectable(level.rows[std::size_t(i)].item)) {
            select(levels.size() - 1, i);
            return;
        }
    }
}

void Tracker::key(UINT vk)
{
    if (levels.empty())
        return;
    const std::size_t d = levels.size() - 1;
    switch (vk) {
    case VK_DOWN: step(1); return;
    case VK_UP: step(-1); return;
    case VK_RIGHT: openSelected(d, true); return;
    case VK_LEFT:
        // Left goes back one level and does nothing in the popup itself, whereas Escape there
        // closes the menu without a choice.
        if (d > 0) {
            closeFrom(d);
        }
        return;
    case VK_RETURN: activate(true); return;
    case VK_ESCAPE:
        if (d > 0)
            closeFrom(d);
        else
            finish(nullptr);
        return;
    default: break;
    }
    // For letters and digits the virtual key code equals the uppercase ASCII character, which
    // allows the direct comparison with GetHotkey.
    if (!((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')))
        return;
    // An access key: the one item carrying it is activated; several take
    // the selection in turn.
    Level& level = levels[d];
    std::vector<int> matches;
    for (std::size_t i = 0; i < level.rows.size(); ++i)
        if (selectable(level.rows[i].item) && GetHotkey(level.rows[i].item->GetCaption()) == char(vk))
            matches.push_back(int(i));
    if (matches.empty())
        return;
    if (matches.size() == 1) {
        select(d, matches[0]);
        activate(true);
        return;
    }
    // matches is in ascending order, so this finds the first match past the selection. With
    // matches 1, 4 and 6, a selection of 4 goes to 6, 6 wraps to 1, and -1 (none) goes to 1.
    const auto next = std::upper_bound(matches.begin(), matches.end(), level.selected);
    select(d, next == matches.end() ? matches.front() : *next);
}

void Tracker::mouse(UINT msg, POINT p)
{
    // The hit test uses the screen point and not the message's window, because the capture sends
    // the pointer's messages to the first window whichever level lies under it.
    const int l = levelAt(p);
    const int row = l < 0 ? -1 : rowAt(levels[std::size_t(l)], p);
    switch (msg) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
        // Acts on a change of row only. Moving from a submenu back onto its parent row therefore
        // leaves the submenu open, and moving off all rows keeps the selection.
        if (l >= 0 && row >= 0 && row != levels[std::size_t(l)].selected) {
            select(std::size_t(l), row);
            openSelected(std::size_t(l), false);
        }
        return;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
        // A press outside every menu window closes without a choice.
        if (l < 0)
            finish(nullptr);
        else if (row >= 0 && row != levels[std::size_t(l)].selected)
            select(std::size_t(l), row);
        return;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_NCLBUTTONUP:
    case WM_NCRBUTTONUP:
        // A release off the rows is ignored. The popup opens with a corner at the given point,
        // which falls on its border or just outside, so releasing the button there chooses nothing
        // unless the screen's edge has shifted the menu.
        if (l >= 0 && row >= 0) {
            select(std::size_t(l), row);
            TMenuItem* item = levels[std::size_t(l)].rows[std::size_t(row)].item;
            // A release on a disabled item or a separator ends in openSelected, which does nothing
            // for them: the menu stays open.
            if (selectable(item) && !hasSubmenu(item))
                finish(item);
            else
                openSelected(std::size_t(l), false);
        }
        return;
    default: return;
    }
}

bool Tracker::filter(const MSG& m)
{
    switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: key(UINT(m.wParam)); return true;
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_CHAR:
    // Swallowed as well, so that the control with the focus does not get the rest of a key press
    // the menu has used.
    case WM_SYSCHAR: return true;
    default: break;
    }
    if ((m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ||
        (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK)) {
        // pt is in screen coordinates for client and non-client messages alike, while lParam is
        // not.
        mouse(m.message, m.pt);
        return true;
    }
    return false;
}

void Tracker::pick(WORD command)
{
    if (levels.empty())
        return;
    // Searches the whole item tree depth first, including submenus that are not open, so a command
    // can choose an item no window shows.
    std::function<TMenuItem*(TMenuItem*)> find = [&](TMenuItem* parent) -> TMenuItem* {
        for (int i = 0; i < parent->GetCount(); ++i) {
            TMenuItem* c = parent->GetItem(i);
            if (c->GetCommand() == command)
                return c;
            if (TMenuItem* f = find(c))
                return f;
        }
        return nullptr;
    };
    TMenuItem* item = find(levels.front().parent);
    if (item && item->GetVisible() && selectable(item) && !hasSubmenu(item))
        finish(item);
}

void Tracker::forget(const TMenuItem* item)
{
    // An item may be destroyed between its choice and the end of the loop; trackPopup must not
    // return a pointer to it.
    if (chosen == item)
        chosen = nullptr;
    for (const Level& level : levels) {
        bool shown = level.parent == item;
        for (const Row& r : level.rows)
            shown = shown || r.item == item;
        if (shown) {
            // The windows show items that are going away: close them all.
            closeFrom(0);
            finish(nullptr);
            // Must return at once: closeFrom has emptied the vector that both loops walk.
            return;
        }
    }
}

void Tracker::paint(HWND hwnd)
{
    PAINTSTRUCT ps{};
    // Called before the lookup, so that a window without a level still has its update region
    // validated and does not get WM_PAINT again and again.
    HDC dc = BeginPaint(hwnd, &ps);
    const auto it = std::find_if(levels.begin(), levels.end(), [hwnd](const Level& l) { return l.window == hwnd; });
    if (it == levels.end()) {
        EndPaint(hwnd, &ps);
        return;
    }
    const Level& level = *it;
    const int width = level.rect.Width(), height = level.rect.Height();
    TCanvas c;
    c.SetHandle(dc);
    c.GetBrush()->SetColor(clMenu);
    c.FillRect(TRect(0, 0, width, height));
    c.GetBrush()->SetColor(clBtnShadow);
    c.FrameRect(TRect(0, 0, width, height));
    for (std::size_t i = 0; i < level.rows.size(); ++i) {
        const Row& row = level.rows[i];
        TMenuItem* item = row.item;
        if (item->IsLine()) {
            // A dark line with a light one below it, in the middle of the row: for a height of 8
            // they lie at top + 3 and top + 4.
            const int y = row.top + row.height / 2 - 1;
            c.GetPen()->SetColor(clBtnShadow);
            c.MoveTo(kBorder + 2, y);
            c.LineTo(width - kBorder - 2, y);
            c.GetPen()->SetColor(clBtnHighlight);
            c.MoveTo(kBorder + 2, y + 1);
            c.LineTo(width - kBorder - 2, y + 1);
            continue;
        }
        const bool hot = int(i) == level.selected;
        const TRect r(kBorder, row.top, width - kBorder, row.top + row.height);
        c.GetBrush()->SetColor(hot ? clHighlight : clMenu);
        c.FillRect(r);
        // Disabled comes before highlighted, because the pointer can select a disabled row, which
        // then keeps its gray text on the highlight color.
        const TColor ink = !item->GetEnabled() ? clGrayText : hot ? clHighlightText : clMenuText;
        const int cy = row.top + row.height / 2;
        c.GetPen()->SetColor(ink);
        c.GetBrush()->SetColor(ink);
        // Radio dot, tick and bitmap share the gutter, so just one is drawn: a checked item shows
        // its mark in place of its bitmap.
        if (item->GetChecked() && item->GetRadioItem()) {
            c.Ellipse(kBorder + 8, cy - 3, kBorder + 14, cy + 3);
        } else if (item->GetChecked()) {
            // A two-pixel tick.
            for (int d = 0; d < 2; ++d) {
                c.MoveTo(kBorder + 6, cy - 1 + d);
                c.LineTo(kBorder + 8, cy + 1 + d);
                c.LineTo(kBorder + 13, cy - 4 + d);
            }
        } else if (item->HasBitmap()) {
            TBitmap* b = item->GetBitmap();
            // Centered in the gutter and the row: a bitmap 16 wide starts at 1 + (22 - 16) / 2 =
            // 4.
            c.Draw(kBorder + (kGutter - b->GetWidth()) / 2, row.top + (row.height - b->GetHeight()) / 2, b);
        }
        if (hasSubmenu(item)) {
            const int x = width - kBorder - 11;
            const TPoint arrow[3] = {TPoint(x, cy - 4), TPoint(x, cy + 4), TPoint(x + 4, cy)};
            c.Polygon(arrow, 3);
        }
        setMenuFont(c.GetFont(), item->GetDefault());
        c.GetFont()->SetColor(ink);
        // Text is drawn without a background of its own. The solid style must come back at the end
        // of the pass, because the next row's fill needs it.
        c.GetBrush()->SetStyle(bsClear);
        const AnsiString text = StripHotkey(item->GetCaption());
        const int textHeight = c.TextHeight(text.IsEmpty() ? AnsiString(" ") : text);
        const int tx = kBorder + kGutter, ty = row.top + (row.height - textHeight) / 2;
        c.TextOut(tx, ty, text);
        // The access key is underlined.
        if (GetHotkey(item->GetCaption())) {
            const std::string& caption = item->GetCaption().std();
            std::size_t mark = 0;  // the access key's place in the drawn text
            for (std::size_t k = 0; k + 1 < caption.size(); ++k) {
                if (caption[k] == '&' && caption[k + 1] != '&') {
                    // The part before the mark is stripped like the whole caption, so the count
                    // matches the drawn text. For "Sa&ve" k is 2, mark is 2 and the "v" is
                    // underlined.
                    mark = StripHotkey(AnsiString(caption.substr(0, k))).std().size();
                    break;
                }
                if (caption[k] == '&')
                    ++k;
            }
            const int x0 = tx + c.TextWidth(AnsiString(text.std().substr(0, mark)));
            const int x1 = x0 + c.TextWidth(AnsiString(text.std().substr(mark, 1)));
            c.MoveTo(x0, ty + textHeight - 1);
            c.LineTo(x1, ty + textHeight - 1);
        }
        if (item->GetShortCut() != scNone) {
            const AnsiString keys = ShortCutToText(item->GetShortCut());
            // Aligned to the right, ending where the arrow area begins.
            c.TextOut(width - kBorder - kArrowArea - c.TextWidth(keys), ty, keys);
        }
        c.GetBrush()->SetStyle(bsSolid);
    }
    // The canvas gives up the DC before EndPaint releases it.
    c.SetHandle(0);
    EndPaint(hwnd, &ps);
}

LRESULT windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_PAINT:
        if (g_tracker) {
            g_tracker->paint(hwnd);
            return 0;
        }
        break;
    // Claims the erase as done: paint covers the whole window, and an erase before it would
    // flicker.
    case WM_ERASEBKGND: return 1;
    // A click must not activate the menu window, so the form beneath stays active.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_CANCELMODE:
        if (g_tracker)
            g_tracker->finish(nullptr);
        return 0;
    case WM_COMMAND:
        if (g_tracker)
            g_tracker->pick(WORD(wParam & 0xFFFF));
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a WM_SYSCOMMAND value are used by the system and have to be masked
        // off before comparing.
        if ((wParam & 0xFFF0) == SC_CLOSE && g_tracker) {
            g_tracker->finish(nullptr);
            return 0;
        }
        break;
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

namespace vcl {

bool popupTracking() { return g_tracker != nullptr; }

bool cancelPopup()
{
    if (!g_tracker)
        return false;
    // Only asks the loop to end. popupTracking stays true until trackPopup has come out of
    // runModal.
    g_tracker->finish(nullptr);
    return true;
}

void popupItemDestroyed(TMenuItem* item)
{
    if (g_tracker)
        g_tracker->forget(item);
}

TMenuItem* trackPopup(TMenuItem* root, int x, int y)
{
    // One menu at a time: a call made while another is tracked returns null, the same result as a
    // menu closed without a choice.
    if (g_tracker || !root)
        return nullptr;
    cancelHint();
    Tracker tracker(++g_generation);
    if (!tracker.open(root, x, y, false))
        return nullptr;
    // Set only after open has succeeded, so a menu with nothing to show leaves no tracker behind.
    g_tracker = &tracker;
    // Copied, because forget may empty levels while the loop runs and the handle is needed
    // afterwards.
    const HWND first = tracker.levels.front().window;
    SetCapture(first);
    // The keys reach the loop's filter through the focus window; without
    // one the menu takes the focus.
    if (!GetFocus() && !GetActiveWindow())
        SetFocus(first);

    plat::ModalLoop loop;
    loop.kind = plat::ModalKind::Menu;
    loop.window = first;
    const int generation = tracker.generation;
    // Holds the number and not the tracker, which lives on this stack frame: called late, it finds
    // no tracker or one with another number and does nothing.
    loop.takeDefault = [generation] {
        if (g_tracker && g_tracker->generation == generation)
            g_tracker->finish(nullptr);
    };
    loop.logText = "Menü ohne Auswahl geschlossen";
    loop.logCaption = "Menü";
    loop.filter = [](const MSG& m) { return g_tracker && g_tracker->filter(m); };
    tracker.running = true;
    try {
        plat::runModal(loop, tracker.running);
    } catch (...) {
        // Cleared before the tracker's destructor closes the windows, so messages sent during that
        // no longer reach it.
        g_tracker = nullptr;
        if (GetCapture() == first)
            ReleaseCapture();
        throw;
    }
    g_tracker = nullptr;
    // Released only while it is still this menu's; another window may have taken the capture in
    // the meantime.
    if (GetCapture() == first)
        ReleaseCapture();
    // The windows are gone before the caller receives the choice and acts on it.
    tracker.closeFrom(0);
    Application->SetHint(AnsiString());
    return tracker.chosen;
}

}  // namespace vcl
