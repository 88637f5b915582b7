// The compositor, the task strip, the screen metrics, the wallpaper and
// screenshots.

#include "PlatDesktop.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "PlatBitmap.h"
#include "PlatCursor.h"
#include "PlatEditEngine.h"
#include "PlatDisplay.h"
#include "PlatFile.h"
#include "PlatFileInfo.h"
#include "PlatFocus.h"
#include "PlatFont.h"
#include "PlatRegistry.h"
#include "PlatSystem.h"
#include "PlatText.h"
#include "PlatX11Clipboard.h"
#include "PlatInput_p.h"
#include "PlatMessageBox.h"
#include "PlatWin_p.h"

namespace plat::win {
namespace {

// Composes the wallpaper, the top-level windows' surfaces and the task strip into one desktop
// image and hands it to a display backend, X11 or headless. Changes gather as dirty rectangles,
// either reported directly or found by comparing the windows with the record of the last
// composition; composeLocked repaints those and presents them. The state is one Desktop object
// under the tree lock, which the functions ending in Locked expect their caller to hold.
// startDesktop settles size and backend once, and the entry points that compose or measure call it
// before they take the lock. The backend's events come back through DesktopEvents.
enum class WallpaperStyle { Center, Tile, Stretch };

// A top-level window as the image last showed it.
struct Shown {
    HWND hwnd = 0;
    RECT rect{};
    // Kept only to compare: another handle counts as a changed shape.
    HRGN region = 0;
};

struct StripButton {
    HWND hwnd = 0;
    std::string text;
    bool active = false;
    // noteWindowChangesLocked compares whole lists with this, so a new text, active state or order
    // redraws the strip.
    bool operator==(const StripButton& o) const { return hwnd == o.hwnd && text == o.text && active == o.active; }
};

// Guarded by the tree lock.
struct Desktop {
    bool started = false;
    // The image exists and is kept composed when loops idle.
    bool composing = false;
    int32_t width = 0;
    int32_t height = 0;
    HBITMAP image = 0;
    // The pixels of image, top row first and width values per row; null until makeImageLocked
    // succeeds.
    uint32_t* bits = nullptr;
    HBITMAP wallpaper = 0;
    WallpaperStyle style = WallpaperStyle::Center;
    // Clipped to the screen and not empty. The list is emptied when a composition hands it to its
    // caller.
    std::vector<RECT> dirty;
    std::vector<Shown> shown;  // bottom to top
    std::vector<StripButton> strip;
    // The full-screen window drawn over the strip, or 0.
    HWND stripCover = 0;
    // The next composition presents the whole image, even when nothing in it was repainted.
    bool presentAll = false;
    // The cursor last handed to the backend, which hears of it again only when the current one
    // differs.
    uint32_t shownCursor = 0xFFFFFFFFu;
    bool fit = false;
    // Set only when the X11 backend came up.
    bool person = false;
    // The program asked for X when DISPLAY is set.
    bool xByDefault = false;
    // The name the display shows, and whether the backend has yet to get it.
    std::string className;
    std::string title;
    bool titleDirty = false;
    // The thread that ran startDesktop first, for isDesktopThread.
    std::thread::id thread;
    std::unique_ptr<plat::DisplayBackend> backend;
};

Desktop& desktop()
{
    // Never deleted, so it can still be used while other static objects are destroyed at exit.
    static auto* d = new Desktop;
    return *d;
}

bool sameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool emptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Rectangles that do not meet would come out inverted: 0 to 10 and 20 to 30 give left 20, right
// 10. They are turned into the zero rectangle instead.
RECT intersect(const RECT& a, const RECT& b)
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    return emptyRect(r) ? RECT{0, 0, 0, 0} : r;
}

// An empty side is skipped, so a box can start as all zeros without being pulled to the screen's
// corner.
RECT unite(const RECT& a, const RECT& b)
{
    if (emptyRect(a))
        return b;
    if (emptyRect(b))
        return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

RECT screenRect(const Desktop& d) { return RECT{0, 0, d.width, d.height}; }
RECT stripRect(const Desktop& d) { return RECT{0, d.height - plat::kTaskStripHeight, d.width, d.height}; }
// The lower bound of 0 keeps the height from going negative on a screen lower than the strip.
RECT workRect(const Desktop& d) { return RECT{0, 0, d.width, std::max(0, d.height - plat::kTaskStripHeight)}; }

void addDirty(Desktop& d, const RECT& r)
{
    RECT c = intersect(r, screenRect(d));
    if (emptyRect(c))
        return;
    // A rectangle inside one already listed adds nothing. The reverse is not looked for: a larger
    // newcomer leaves the smaller ones in the list.
    for (const RECT& have : d.dirty)
        if (have.left <= c.left && have.top <= c.top && have.right >= c.right && have.bottom >= c.bottom)
            return;
    d.dirty.push_back(c);
    // Many small rectangles cost more than their bounding box.
    if (d.dirty.size() > 32) {
        RECT box{0, 0, 0, 0};
        for (const RECT& have : d.dirty)
            box = unite(box, have);
        // The 33rd rectangle folds the list into one, from which it grows again.
        d.dirty.assign(1, box);
    }
}

// Top-level windows that are neither tool windows nor hidden, minimised ones
// too: the unowned ones, and for each hidden owner (an application's own
// window) the oldest window it owns, which stands for the program.
std::vector<StripButton> stripButtonsLocked()
{
    std::vector<StripButton> buttons;
    HWND active = GetActiveWindow();
    std::vector<HWND> hiddenOwners;
    const auto& tops = topLevels();
    std::vector<HWND> oldestFirst(tops.begin(), tops.end());
    // The lower handle is taken as the older window.
    std::sort(oldestFirst.begin(), oldestFirst.end());
    for (HWND h : oldestFirst) {
        Window* w = find(h);
        if (!w || !(w->style & WS_VISIBLE) || (w->exStyle & WS_EX_TOOLWINDOW))
            continue;
        if (w->owner) {
            Window* o = find(w->owner);
            // A window whose owner is visible gets no button, as the owner stands for it. The list
            // of hidden owners already seen keeps the second window of the same owner out.
            if (!o || (o->style & WS_VISIBLE) ||
                std::find(hiddenOwners.begin(), hiddenOwners.end(), w->owner) != hiddenOwners.end())
                continue;
            hiddenOwners.push_back(w->owner);
        }
        // A minimised window is not drawn pressed in, even while it is still the active one.
        buttons.push_back(StripButton{w->hwnd, w->text, w->hwnd == active && !w->iconic});
    }
    // The strip lists windows in the order they came, not by z-order, so
    // activating one does not move the buttons.
    return buttons;
}

RECT buttonRect(const Desktop& d, std::size_t index, std::size_t count)
{
    const int32_t gap = 2;
    // With a width of 800 and 10 buttons, room is 800 - 4 - 18 = 778 and each button is 77 wide;
    // the one at index 2 starts at 2 + 2 * 79 = 160. Few buttons stop at 160 wide, and very many
    // still get 1 pixel each.
    const int32_t room = d.width - 2 * gap - gap * int32_t(count > 0 ? count - 1 : 0);
    const int32_t w = std::max<int32_t>(1, std::min<int32_t>(160, count ? room / int32_t(count) : 160));
    const int32_t left = gap + int32_t(index) * (w + gap);
    const int32_t top = d.height - plat::kTaskStripHeight + 3;
    return RECT{left, top, left + w, d.height - 3};
}

std::vector<Shown> shownLocked()
{
    std::vector<Shown> out;
    const auto& tops = topLevels();
    // The list is walked backwards to come out bottom to top, the order composeRect paints in.
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        Window* w = find(*it);
        if (!w || !(w->style & WS_VISIBLE) || w->iconic || emptyRect(w->rect))
            continue;
        out.push_back(Shown{w->hwnd, w->rect, w->region});
    }
    return out;
}

// The active window when it is a maximised top-level window without caption
// bits that covers the strip: such a full-screen window is drawn over the
// strip and gets its clicks, as the desktop treats full-screen views. 0 else.
HWND stripCoverLocked(const Desktop& d)
{
    const HWND active = GetActiveWindow();
    Window* w = active ? find(active) : nullptr;
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so either of them alone rules a window
    // out.
    if (!w || !w->zoomed || w->iconic || !(w->style & WS_VISIBLE) || (w->style & (WS_CAPTION | WS_CHILD)))
        return 0;
    const RECT strip = stripRect(d);
    const RECT& r = w->rect;
    return r.left <= strip.left && r.top <= strip.top && r.right >= strip.right && r.bottom >= strip.bottom ? active
                                                                                                          : 0;
}

// The oldest visible top-level window that is no tool window and belongs to
// no shown window.
HWND titleWindowLocked()
{
    HWND best = 0;
    for (HWND h : topLevels()) {
        Window* w = find(h);
        if (!w || !(w->style & WS_VISIBLE) || (w->exStyle & WS_EX_TOOLWINDOW))
            continue;
        if (w->owner)
            if (Window* o = find(w->owner); o && (o->style & WS_VISIBLE))
                continue;
        // The lowest handle wins, whatever the stacking, so raising another window does not change
        // the title.
        if (!best || h < best)
            best = h;
    }
    return best;
}

// The title window's text as clean UTF-8 (bytes that are no UTF-8 read as
// CP1252), or the program's class name when there is no text to show.
std::string titleTextLocked(const Desktop& d)
{
    Window* w = find(titleWindowLocked());
    if (!w || w->text.empty())
        return d.className;
    std::vector<plat::TextChar> chars;
    plat::decodeText(w->text.data(), w->text.size(), chars);
    std::u32string text;
    for (const plat::TextChar& c : chars)
        text += char32_t(c.codePoint);
    return plat::encodeUtf8(text);
}

// Dirty rectangles for what changed among the shown windows since the image
// last showed them; updates the record.
void noteWindowChangesLocked(Desktop& d)
{
    // The new list is compared with the record before it replaces it. Strip, cover and title are
    // compared on their own, because they depend on things the window list does not hold, such as
    // texts, hidden owners and activation.
    std::vector<Shown> now = shownLocked();
    auto findIn = [](const std::vector<Shown>& list, HWND h) -> const Shown* {
        for (const Shown& s : list)
            if (s.hwnd == h)
                return &s;
        return nullptr;
    };
    for (const Shown& old : d.shown) {
        const Shown* cur = findIn(now, old.hwnd);
        if (!cur) {
            // The window has gone or is hidden now, so what lay under its old place must be
            // painted.
            addDirty(d, old.rect);
        } else if (!sameRect(cur->rect, old.rect) || cur->region != old.region) {
            // Both places are needed: the old one uncovers what was below, the new one shows the
            // window.
            addDirty(d, old.rect);
            addDirty(d, cur->rect);
        }
    }
    for (const Shown& cur : now)
        if (!findIn(d.shown, cur.hwnd))
            addDirty(d, cur.rect);
    // Windows in both lists whose stacking changed.
    std::vector<HWND> before, after;
    // Both lists keep only windows found in both records, so they have the same length and one
    // index fits both.
    for (const Shown& s : d.shown)
        if (findIn(now, s.hwnd))
            before.push_back(s.hwnd);
    for (const Shown& s : now)
        if (findIn(d.shown, s.hwnd))
            after.push_back(s.hwnd);
    // From A, B, C to B, A, C only the first two places differ, and the rectangles of B and A are
    // repainted. Comparing places can mark more than the moved window, but misses no change of
    // order.
    for (std::size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i])
            addDirty(d, findIn(now, after[i])->rect);
    d.shown = std::move(now);

    std::vector<StripButton> strip = stripButtonsLocked();
    if (!(strip == d.strip)) {
        addDirty(d, stripRect(d));
        d.strip = std::move(strip);
    }
    // A new or departed cover swaps the order of window and strip, though no rectangle may have
    // changed.
    const HWND cover = stripCoverLocked(d);
    if (cover != d.stripCover) {
        addDirty(d, stripRect(d));
        d.stripCover = cover;
    }
    std::string title = titleTextLocked(d);
    if (title != d.title) {
        d.title = std::move(title);
        // Only noted here; composeLocked passes the title on, as this function also runs when a
        // loop merely asks whether work is pending.
        d.titleDirty = true;
    }
}

// Makes the image on first need and returns at once afterwards. After a failure image stays 0, so
// the next call tries again.
bool makeImageLocked(Desktop& d)
{
    if (d.image)
        return true;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = d.width;
    // A negative height makes the rows top-down, so pixel x, y is bits[y * width + x].
    info.bmiHeader.biHeight = -d.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    d.image = CreateDIBSection(0, &info, DIB_RGB_COLORS, &bits, 0, 0);
    if (!d.image)
        return false;
    d.bits = static_cast<uint32_t*>(bits);
    // From here on drawing is recorded as dirty and idle loops compose.
    d.composing = true;
    // Nothing has been painted yet, so the whole screen replaces whatever was listed.
    d.dirty.assign(1, screenRect(d));
    d.presentAll = true;
    return true;
}

void drawWallpaper(Desktop& d, HDC dc, const RECT& area)
{
    HRGN clip = CreateRectRgnIndirect(&area);
    plat::setSurfaceDCArea(dc, POINT{0, 0}, clip);
    DeleteObject(clip);
    // The plain colour goes under everything first; it shows around a centred picture and wherever
    // there is no wallpaper.
    FillRect(dc, &area, GetSysColorBrush(COLOR_DESKTOP));
    const RECT work = workRect(d);
    RECT inWork = intersect(area, work);
    if (!d.wallpaper || emptyRect(inWork))
        return;
    BITMAP bm{};
    GetObjectA(d.wallpaper, sizeof bm, &bm);
    if (bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return;
    // The second, narrower clip keeps the picture out of the strip's area.
    clip = CreateRectRgnIndirect(&inWork);
    plat::setSurfaceDCArea(dc, POINT{0, 0}, clip);
    DeleteObject(clip);
    HDC src = plat::createSurfaceDC(d.wallpaper, POINT{0, 0}, 0);
    const LONG ww = work.right - work.left, wh = work.bottom - work.top;
    switch (d.style) {
    case WallpaperStyle::Stretch:
        // Drops or repeats pixels when scaling instead of combining their colours.
        SetStretchBltMode(dc, COLORONCOLOR);
        StretchBlt(dc, work.left, work.top, ww, wh, src, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
        break;
    case WallpaperStyle::Tile: {
        // Starts at the tile edge at or before the dirty part: with tiles 100 wide and a part from
        // 250, the first is drawn at 200. Counting from the work area's corner keeps the pattern
        // in step whichever piece is repainted.
        const LONG x0 = work.left + (inWork.left - work.left) / bm.bmWidth * bm.bmWidth;
        const LONG y0 = work.top + (inWork.top - work.top) / bm.bmHeight * bm.bmHeight;
        for (LONG y = y0; y < inWork.bottom; y += bm.bmHeight)
            for (LONG x = x0; x < inWork.right; x += bm.bmWidth)
                BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, src, 0, 0, SRCCOPY);
        break;
    }
    case WallpaperStyle::Center: {
        // Floor division, so a picture larger than the work area is cut
        // evenly on both sides.
        auto half = [](LONG v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); };
        // An 805-wide picture on an 800-wide area gives half(-5) = -3: three columns are cut on
        // the left, two on the right. Plain division would round to -2.
        BitBlt(dc, work.left + half(ww - bm.bmWidth), work.top + half(wh - bm.bmHeight), bm.bmWidth, bm.bmHeight,
               src, 0, 0, SRCCOPY);
        break;
    }
    }
    DeleteDC(src);
}

// Draws the whole strip each time and leaves it to the clip set by composeStrip to keep the dirty
// part. The buttons come from the recorded list, the one whose change marked the strip dirty.
void drawStrip(Desktop& d, HDC dc)
{
    const RECT strip = stripRect(d);
    FillRect(dc, &strip, GetSysColorBrush(COLOR_BTNFACE));
    RECT line{strip.left, strip.top, strip.right, strip.top + 1};
    FillRect(dc, &line, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    for (std::size_t i = 0; i < d.strip.size(); ++i) {
        const StripButton& b = d.strip[i];
        const RECT r = buttonRect(d, i, d.strip.size());
        // Raised, or pressed in for the active window.
        HBRUSH light = GetSysColorBrush(b.active ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT);
        HBRUSH dark = GetSysColorBrush(b.active ? COLOR_BTNHIGHLIGHT : COLOR_3DDKSHADOW);
        RECT top{r.left, r.top, r.right, r.top + 1}, left{r.left, r.top, r.left + 1, r.bottom};
        RECT bottom{r.left, r.bottom - 1, r.right, r.bottom}, right{r.right - 1, r.top, r.right, r.bottom};
        FillRect(dc, &top, light);
        FillRect(dc, &left, light);
        FillRect(dc, &bottom, dark);
        FillRect(dc, &right, dark);
        // The text of a pressed button moves one pixel right and down with its face.
        RECT text{r.left + 5 + (b.active ? 1 : 0), r.top + 1 + (b.active ? 1 : 0), r.right - 4, r.bottom - 1};
        // Without prefix handling an ampersand in a title is drawn as it is, and a title too long
        // for its button ends in dots.
        DrawTextA(dc, b.text.c_str(), int(b.text.size()), &text,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    SelectObject(dc, oldFont);
}

void composeStrip(Desktop& d, HDC dc, const RECT& area)
{
    RECT inStrip = intersect(area, stripRect(d));
    if (!emptyRect(inStrip)) {
        HRGN clip = CreateRectRgnIndirect(&inStrip);
        plat::setSurfaceDCArea(dc, POINT{0, 0}, clip);
        DeleteObject(clip);
        drawStrip(d, dc);
    }
}

// Paints back to front inside area: wallpaper, then the windows from the bottom up, each over what
// is there already. Rectangles come from the record, surfaces and regions from the live windows,
// so noteWindowChangesLocked has to run first.
void composeRect(Desktop& d, HDC dc, const RECT& area)
{
    drawWallpaper(d, dc, area);
    bool stripDrawn = false;
    for (const Shown& s : d.shown) {
        // Windows from the full-screen one up are drawn over the strip.
        if (s.hwnd == d.stripCover && !stripDrawn) {
            // Drawn just before the cover, the strip hides the windows below it and is hidden by
            // the cover itself.
            composeStrip(d, dc, area);
            stripDrawn = true;
        }
        Window* w = find(s.hwnd);
        RECT part = intersect(s.rect, area);
        if (!w || !w->surface || emptyRect(part))
            continue;
        HRGN shape = CreateRectRgnIndirect(&part);
        if (w->region) {
            // The window's region counts from the window's corner. A copy is moved to screen
            // coordinates, so the window's own region stays where it is.
            HRGN cut = CreateRectRgn(0, 0, 0, 0);
            CombineRgn(cut, w->region, 0, RGN_COPY);
            OffsetRgn(cut, s.rect.left, s.rect.top);
            CombineRgn(shape, shape, cut, RGN_AND);
            DeleteObject(cut);
        }
        plat::setSurfaceDCArea(dc, POINT{0, 0}, shape);
        DeleteObject(shape);
        HDC src = plat::createSurfaceDC(w->surface, POINT{0, 0}, 0);
        // Copies the whole surface; the clip set above lets only the visible part of it through.
        BitBlt(dc, s.rect.left, s.rect.top, s.rect.right - s.rect.left, s.rect.bottom - s.rect.top, src, 0, 0, SRCCOPY);
        DeleteDC(src);
    }
    // Without a cover among the shown windows the strip goes on top of them all.
    if (!stripDrawn)
        composeStrip(d, dc, area);
}

// What the backend shows: the whole desktop, or in fit mode the box of the
// visible top-level windows.
plat::DisplayRect shownArea(const Desktop& d)
{
    // The empty start works in fit mode because unite skips empty boxes.
    RECT box = d.fit ? RECT{0, 0, 0, 0} : screenRect(d);
    if (d.fit)
        for (const Shown& s : d.shown)
            box = unite(box, s.rect);
    // Empty in fit mode until a window shows: there is nothing to fit yet.
    box = intersect(box, screenRect(d));
    return plat::DisplayRect{box.left, box.top, box.right, box.bottom};
}

std::vector<RECT> composeLocked(Desktop& d)
{
    std::vector<RECT> done;
    if (!makeImageLocked(d))
        return done;
    // Has to come before the test for dirty rectangles: moved, opened and closed windows only
    // become dirty here.
    noteWindowChangesLocked(d);
    if (!d.dirty.empty()) {
        HDC dc = plat::createSurfaceDC(d.image, POINT{0, 0}, 0);
        for (const RECT& r : d.dirty)
            composeRect(d, dc, r);
        DeleteDC(dc);
        // Gives the repainted rectangles to the caller and leaves the desktop's list empty in one
        // step.
        done.swap(d.dirty);
    }
    if (d.backend) {
        // Named before it is first shown, so that its window has the name
        // from the start.
        if (d.titleDirty) {
            d.titleDirty = false;
            d.backend->setTitle(d.title);
        }
        const uint32_t cursor = plat::currentCursor();
        if (cursor != d.shownCursor) {
            d.shownCursor = cursor;
            d.backend->setCursor(cursor);
        }
        // A full presentation replaces the single rectangles. When neither is due the backend is
        // not called, so an idle composition costs no transfer.
        std::vector<plat::DisplayRect> rects;
        if (d.presentAll)
            rects.push_back(plat::DisplayRect{0, 0, d.width, d.height});
        else
            for (const RECT& r : done)
                rects.push_back(plat::DisplayRect{r.left, r.top, r.right, r.bottom});
        if (!rects.empty())
            d.backend->present(d.bits, d.width, d.height, rects, shownArea(d));
    }
    d.presentAll = false;
    return done;
}

// Drops the rectangles composeDesktop returns, to give the flush handler a function without a
// result.
void flushDesktop() { plat::composeDesktop(); }

// The screen's size and work area are the desktop's from the first question.
[[maybe_unused]] const bool kMetricsStarter = (plat::setScreenMetricsStarter(&plat::startDesktop), true);

// The backend's events, handed to the window manager's queues.
class DesktopEvents : public plat::DisplayEvents {
public:
    void input(const plat::DisplayInput& in) override
    {
        plat::InputEvent e;
        // The cast holds only while both Type enumerations give the same numbers to the same
        // events; a change to one needs the same change in the other.
        e.type = static_cast<plat::InputEvent::Type>(in.type);
        e.x = in.x;
        e.y = in.y;
        e.button = in.button;
        e.wheelDelta = in.wheelDelta;
        e.vk = in.vk;
        e.repeat = in.repeat;
        e.codePoint = in.codePoint;
        e.time = in.time;
        plat::postInput(e);
    }
    // The work is posted to the event loop, so activation does not run inside the backend's own
    // event handling. The captured this stays valid because desktopEvents never deletes its
    // object.
    void focus(bool in) override
    {
        // The active window goes when the display takes the focus away and
        // comes back with it.
        plat::EventLoop::current().post([this, in] {
            if (in) {
                // Gives the activation back only if the window still exists and no other window
                // became active in the meantime.
                if (m_lastActive && IsWindow(m_lastActive) && !GetActiveWindow())
                    SetActiveWindow(m_lastActive);
            } else if (HWND active = GetActiveWindow()) {
                m_lastActive = active;
                SetActiveWindow(0);
            }
        });
    }
    void closeRequested() override
    {
        HWND active = GetActiveWindow();
        if (!active) {
            // Without an active window the first visible one in the list is asked. The lock covers
            // only this search and is released before the message is posted.
            auto lock = lockTree();
            for (HWND h : topLevels())
                if (Window* w = find(h); w && (w->style & WS_VISIBLE)) {
                    active = h;
                    break;
                }
        }
        // A posted WM_CLOSE leaves the decision to the window's procedure. With no visible window
        // the request is dropped.
        if (active)
            PostMessageA(active, WM_CLOSE, 0, 0);
    }
    // The image is still right, only the display lost it: nothing becomes dirty, and the woken
    // loop presents all of it again.
    void exposed() override
    {
        auto lock = lockTree();
        desktop().presentAll = true;
        desktopWakeLocked();
    }
    // Combines a cursor's mask and colours into pixels that are either fully opaque or fully
    // transparent.
    bool cursorImage(uint32_t cursor, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height, int32_t& hotX,
                     int32_t& hotY) override
    {
        ICONINFO info{};
        if (!cursor || !GetIconInfo(HICON(cursor), &info))
            return false;
        bool ok = false;
        BITMAP mask{};
        if (info.hbmMask && GetObjectA(info.hbmMask, sizeof mask, &mask)) {
            width = mask.bmWidth;
            // A cursor without colours keeps two pictures in its mask, the AND mask above the XOR
            // picture: a 32 x 64 mask is a 32 x 32 cursor. Hence the halved height here and the
            // doubled one for reading.
            height = info.hbmColor ? mask.bmHeight : mask.bmHeight / 2;
            hotX = int32_t(info.xHotspot);
            hotY = int32_t(info.yHotspot);
            std::vector<uint32_t> and32 = readBits(info.hbmMask, width, info.hbmColor ? height : height * 2);
            std::vector<uint32_t> col = info.hbmColor ? readBits(info.hbmColor, width, height)
                                                      : std::vector<uint32_t>(and32.begin() + width * height, and32.end());
            if (!and32.empty() && col.size() == std::size_t(width) * std::size_t(height)) {
                pixels.assign(col.size(), 0);
                for (std::size_t i = 0; i < col.size(); ++i) {
                    // A set AND bit keeps the screen. Pixels that would invert the screen have it
                    // set too, so they come out transparent as well.
                    const bool transparent = (and32[i] & 0xFFFFFF) != 0;
                    pixels[i] = transparent ? 0 : (0xFF000000u | (col[i] & 0xFFFFFF));
                }
                ok = true;
            }
        }
        // GetIconInfo makes these bitmaps for its caller, who has to delete them.
        if (info.hbmMask)
            DeleteObject(info.hbmMask);
        if (info.hbmColor)
            DeleteObject(info.hbmColor);
        return ok;
    }

private:
    // Reads any bitmap as 32-bit pixels, top row first, so a one-bit mask arrives as black or
    // white values the caller can test like colours.
    static std::vector<uint32_t> readBits(HBITMAP bitmap, int32_t width, int32_t height)
    {
        std::vector<uint32_t> out(std::size_t(width) * std::size_t(height));
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        HDC dc = CreateCompatibleDC(0);
        const int rows = GetDIBits(dc, bitmap, 0, UINT(height), out.data(), &info, DIB_RGB_COLORS);
        DeleteDC(dc);
        // GetDIBits returns the number of rows it copied; a short read yields an empty result
        // instead of a half-filled one.
        if (rows != height)
            out.clear();
        return out;
    }

    // Used only in the task focus posts. Losing the focus with no window active leaves the earlier
    // one remembered.
    HWND m_lastActive = 0;
};

DesktopEvents& desktopEvents()
{
    static auto* e = new DesktopEvents;
    return *e;
}

// A BMP file: the file header, then a packed DIB whose pixels may start
// further on (bfOffBits).
HBITMAP loadBmpFile(const std::string& path)
{
    plat::FileHandle file = plat::openFile(path, plat::FileCreation::OpenExisting, plat::FileAccess::Read);
    if (file == plat::kInvalidFile)
        return 0;
    // Larger files are no picture a screen shows.
    const int64_t size = plat::fileSize(file);
    std::vector<uint8_t> bytes;
    // At least the 14 bytes of the file header, at most 256 MiB, checked before the memory is
    // taken.
    bool ok = size >= 14 && size <= (int64_t(256) << 20);
    if (ok) {
        bytes.resize(std::size_t(size));
        ok = plat::readFile(file, bytes.data(), size) == size;
    }
    plat::closeFile(file);
    return ok ? plat::dibSectionFromBmpFile(bytes.data(), bytes.size()) : 0;
}

}  // namespace

void desktopWakeLocked()
{
    // Some loop must look again: the one of the thread owning the windows.
    for (HWND h : topLevels())
        if (Window* w = find(h); w && w->thread && w->thread->loopAlive) {
            // One loop is enough, since any of them composes the whole desktop. If no window has a
            // living loop nothing is woken, and the dirty rectangles wait for the next
            // composition.
            w->thread->loop->wake();
            return;
        }
}

void desktopDrawnLocked(Window& w)
{
    Desktop& d = desktop();
    // Before the image exists there is nothing to repair; makeImageLocked marks the whole screen
    // when it is made.
    if (!d.composing)
        return;
    POINT o = screenOrigin(w);
    // The whole window becomes dirty, not just the part drawn. The origin is on the screen while
    // rect only gives the size, so child windows come out right too.
    addDirty(d, RECT{o.x, o.y, o.x + (w.rect.right - w.rect.left), o.y + (w.rect.bottom - w.rect.top)});
}

// Asks the cheap questions first and compares the windows only when those say no.
bool desktopComposePendingLocked()
{
    Desktop& d = desktop();
    if (!d.composing)
        return false;
    if (!d.dirty.empty() || d.presentAll)
        return true;
    if (d.backend && plat::currentCursor() != d.shownCursor)
        return true;
    // The question updates the record as it goes; what it finds stays in the dirty list, so the
    // composition that follows still repaints it.
    noteWindowChangesLocked(d);
    return !d.dirty.empty() || (d.backend && d.titleDirty);
}

void desktopComposeIdle() { plat::composeDesktop(); }

// The returned DC draws straight into the composed image, so its marks last until that part is
// composed again. The caller deletes it; 0 means there is no image.
HDC desktopDCLocked()
{
    Desktop& d = desktop();
    if (!makeImageLocked(d))
        return 0;
    return plat::createSurfaceDC(d.image, POINT{0, 0}, 0);
}

// True anywhere on the strip, with *button left at 0 between the buttons. Under a full-screen
// cover the answer is false, so the click goes to the window that is drawn there.
bool taskStripAtLocked(POINT p, HWND* button)
{
    Desktop& d = desktop();
    *button = 0;
    const RECT strip = stripRect(d);
    if (!d.started || p.x < strip.left || p.x >= strip.right || p.y < strip.top || p.y >= strip.bottom ||
        stripCoverLocked(d))
        return false;
    std::vector<StripButton> buttons = stripButtonsLocked();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const RECT r = buttonRect(d, i, buttons.size());
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
            *button = buttons[i].hwnd;
    }
    return true;
}

void desktopHotKeyLocked(UINT vk, UINT modifiers, bool grab)
{
    Desktop& d = desktop();
    // Before startDesktop there is no backend, and the call does nothing.
    if (!d.backend)
        return;
    if (grab)
        d.backend->grabHotKey(vk, modifiers);
    else
        d.backend->ungrabHotKey(vk, modifiers);
}

}  // namespace plat::win

using namespace plat::win;

void plat::startDesktop()
{
    auto lock = lockTree();
    Desktop& d = desktop();
    if (d.started)
        return;
    // Set-up runs once per process, also when X11 fails and the headless backend takes its place.
    d.started = true;
    d.thread = std::this_thread::get_id();
    // The size to start from; the X screen's own size may replace it below.
    const SIZE size = plat::screenSize();
    d.width = size.cx;
    d.height = size.cy;
    // "x11" asks for X in any case. Unset or empty, X is used only if showDesktopOnXByDefault was
    // called and DISPLAY names something. Any other value runs headless, with a warning unless it
    // is "headless".
    const char* choice = std::getenv("GLIMMERHAUS_DISPLAY");
    const char* xDisplay = std::getenv("DISPLAY");
    bool onX = false;
    if (choice && std::strcmp(choice, "x11") == 0)
        onX = true;
    else if (!choice || !*choice)
        onX = d.xByDefault && xDisplay && *xDisplay;
    else if (std::strcmp(choice, "headless") != 0)
        std::fprintf(stderr, "glimmerhaus: GLIMMERHAUS_DISPLAY=%s is neither x11 nor headless; running headless\n",
                     choice);
    const std::string program = plat::executablePath();
    // "/usr/bin/foo" gives "foo". Without a slash rfind returns npos, and adding 1 wraps to 0,
    // which keeps the whole name.
    d.className = program.substr(program.rfind('/') + 1);
    if (d.className.empty())
        d.className = "glimmerhaus";
    // X separates an instance name from a class name: "foo" is kept for the first, and the class
    // becomes "Foo".
    std::string instance = d.className;
    d.className[0] = char(std::toupper(static_cast<unsigned char>(d.className[0])));
    if (onX) {
        std::string error;
        d.backend = plat::makeX11Display(instance, d.className, error);
        // A failed connection turns this off, so the X-only steps at the end are skipped too.
        onX = d.backend != nullptr;
        if (!d.backend) {
            std::fprintf(stderr, "glimmerhaus: no X11 display (%s); running headless\n", error.c_str());
        } else {
            int32_t w = 0, h = 0;
            const char* fixed = std::getenv("GLIMMERHAUS_SCREEN");
            // A size fixed through the environment wins over the X screen's, and a size of 0 or
            // less from the backend is ignored.
            if (!(fixed && *fixed) && d.backend->screenSize(w, h) && w > 0 && h > 0) {
                d.width = w;
                d.height = h;
            }
        }
    }
    if (!d.backend)
        d.backend = plat::makeHeadlessDisplay();
    // Published only now, when the size is final, because the work area is derived from it.
    plat::ScreenMetrics m;
    m.width = d.width;
    m.height = d.height;
    const RECT work = workRect(d);
    m.workLeft = work.left;
    m.workTop = work.top;
    m.workRight = work.right;
    m.workBottom = work.bottom;
    plat::setScreenMetrics(m);
    plat::setGdiFlushHandler(&flushDesktop);
    if (onX) {
        d.backend->watchEvents(plat::EventLoop::current(), desktopEvents());
        // Made at once, so idle loops start composing. Headless, the image waits until something
        // composes the desktop or asks for its DC.
        makeImageLocked(d);
        // A person answers: boxes and loops wait for them, and the program's
        // messages are shown as boxes instead of lines on stderr.
        d.person = true;
        plat::installMessageBoxSink();
        // The clipboard is the X display's, shared with the other programs.
        plat::startX11Clipboard();
    }
}

// Has an effect only before the desktop starts, since startDesktop reads the flag once.
void plat::showDesktopOnXByDefault()
{
    auto lock = lockTree();
    desktop().xByDefault = true;
}

HWND plat::desktopTitleWindow()
{
    auto lock = lockTree();
    return titleWindowLocked();
}

bool plat::desktopHasPerson()
{
    auto lock = lockTree();
    return desktop().person;
}

bool plat::isDesktopThread()
{
    auto lock = lockTree();
    return desktop().started && desktop().thread == std::this_thread::get_id();
}

std::vector<RECT> plat::composeDesktop()
{
    // Comes before the lock because startDesktop takes the tree lock itself. The other entry
    // points keep the same order.
    startDesktop();
    auto lock = lockTree();
    return composeLocked(desktop());
}

std::vector<uint32_t> plat::desktopPixels(int32_t* width, int32_t* height)
{
    startDesktop();
    auto lock = lockTree();
    Desktop& d = desktop();
    composeLocked(d);
    if (width)
        *width = d.width;
    if (height)
        *height = d.height;
    // Without an image the result is empty, though width and height have been set.
    if (!d.bits)
        return {};
    // Copied under the lock, so the caller's pixels do not change with later compositions.
    return std::vector<uint32_t>(d.bits, d.bits + std::size_t(d.width) * std::size_t(d.height));
}

bool plat::saveScreenshot(const std::string& path)
{
    int32_t w = 0, h = 0;
    std::vector<uint32_t> pixels = desktopPixels(&w, &h);
    if (pixels.empty())
        return false;
    // A binary PPM: this text header, then three bytes per pixel in the order red, green, blue,
    // rows from the top. The top byte of each pixel is dropped.
    std::string out = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    const std::size_t head = out.size();
    out.resize(head + pixels.size() * 3);
    char* p = &out[head];
    for (uint32_t v : pixels) {
        *p++ = char(v >> 16 & 0xFF);
        *p++ = char(v >> 8 & 0xFF);
        *p++ = char(v & 0xFF);
    }
    return plat::replaceFileContent(path, out.data(), out.size(), nullptr);
}

// A null rect means the whole screen. The repainting happens later, in the loop that is woken
// here.
void plat::invalidateDesktop(const RECT* rect)
{
    startDesktop();
    auto lock = lockTree();
    Desktop& d = desktop();
    addDirty(d, rect ? *rect : screenRect(d));
    desktopWakeLocked();
}

void plat::setDesktopFitMode(bool fit)
{
    auto lock = lockTree();
    desktop().fit = fit;
    // The area shown changes while the pixels do not, so only a full presentation brings it to the
    // backend.
    desktop().presentAll = true;
}

std::vector<plat::TaskStripButton> plat::taskStripButtons()
{
    startDesktop();
    auto lock = lockTree();
    const Desktop& d = desktop();
    std::vector<StripButton> buttons = stripButtonsLocked();
    std::vector<plat::TaskStripButton> out;
    // Uses the same list and the same buttonRect as the drawing and the click test, so the three
    // agree on places.
    for (std::size_t i = 0; i < buttons.size(); ++i)
        out.push_back(plat::TaskStripButton{buttons[i].hwnd, buttonRect(d, i, buttons.size()), buttons[i].text,
                                            buttons[i].active});
    return out;
}

// 0 stands both for a point off the strip and for one between its buttons.
HWND plat::taskStripButtonAt(POINT point)
{
    startDesktop();
    auto lock = lockTree();
    HWND button = 0;
    taskStripAtLocked(point, &button);
    return button;
}

int GetSystemMetrics(int index)
{
    plat::startDesktop();
    const plat::ScreenMetrics m = plat::screenMetrics();
    switch (index) {
    case SM_CXSCREEN: return m.width;
    case SM_CYSCREEN: return m.height;
    case SM_CXICON: case SM_CYICON: return 32;
    case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    case SM_CXFULLSCREEN: return m.workRight - m.workLeft;
    case SM_CYFULLSCREEN: return m.workBottom - m.workTop;
    case SM_CXMAXIMIZED: return m.workRight - m.workLeft;
    case SM_CYMAXIMIZED: return m.workBottom - m.workTop;
    // Two clicks within this box (centred on the first) make a double click.
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 2 * kDoubleClickDistance + 1;
    case SM_CMONITORS: return 1;
    // An index not listed gives 0 without any other sign.
    default: return 0;
    }
}

BOOL SystemParametersInfoA(UINT action, UINT, void* pvParam, UINT)
{
    plat::startDesktop();
    switch (action) {
    case SPI_GETWORKAREA: {
        if (!pvParam)
            return FALSE;
        const plat::ScreenMetrics m = plat::screenMetrics();
        *static_cast<RECT*>(pvParam) = RECT{m.workLeft, m.workTop, m.workRight, m.workBottom};
        return TRUE;
    }
    case SPI_SETDESKWALLPAPER: {
        const char* path = static_cast<const char*>(pvParam);
        HBITMAP picture = 0;
        // A null or empty path takes the wallpaper away and leaves the plain colour.
        if (path && *path) {
            // Loaded before the old picture is dropped, so a file that fails to load keeps the
            // present wallpaper.
            picture = loadBmpFile(path);
            if (!picture)
                return FALSE;
        }
        WallpaperStyle style = WallpaperStyle::Center;
        HKEY key = 0;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\desktop", 0, KEY_READ, &key) == ERROR_SUCCESS) {
            // A missing value, or one that is not a string, reads as empty and so matches neither
            // test below; the picture is then centred.
            auto value = [key](const char* name) {
                char text[16] = {};
                DWORD size = sizeof text;
                DWORD type = 0;
                if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS ||
                    type != REG_SZ)
                    return std::string();
                return std::string(text);
            };
            // Stretching goes before tiling when both values are set.
            if (value("WallpaperStyle") == "2")
                style = WallpaperStyle::Stretch;
            else if (value("TileWallpaper") == "1")
                style = WallpaperStyle::Tile;
            RegCloseKey(key);
        }
        // Taken only after the file and the registry are read, so other threads do not wait for
        // them.
        auto lock = lockTree();
        Desktop& d = desktop();
        if (d.wallpaper)
            DeleteObject(d.wallpaper);
        d.wallpaper = picture;
        d.style = style;
        // The picture stays within the work area, so the strip needs no repainting.
        addDirty(d, workRect(d));
        desktopWakeLocked();
        return TRUE;
    }
    default:
        return FALSE;
    }
}
