// The skinned window's virtual client area: its two own scroll bars, their
// layout for a window size, and scrolling by arrows, pages and the thumb.

#include <algorithm>
#include <cstdint>

#include "GFormSkin.h"
#include "GTimer.h"
#include "PlatPaint.h"
#include "SkinForm.h"
#include "VclGraphics.h"

namespace {

// lo wins over hi where a short bar leaves no room between them.
int clampTo(int v, int lo, int hi)
{
    // The outer max is what lets lo win: for v = 5, lo = 10 and hi = 3 the min gives 3 and the max
    // 10.
    return std::max(lo, std::min(v, hi));
}

}  // namespace

SkinScrollBar::~SkinScrollBar()
{
    // The bar owns its bitmap, which layoutBar makes when the bar is first laid out.
    delete layout.bitmap;
    layout.bitmap = nullptr;
}

void SkinScrollBar::setExtent(int value, int pos)
{
    if (!allowed)
        return;
    extent = value;
    SkinScrollBar* h = form->getHorzScrollBar();
    SkinScrollBar* v = form->getVertScrollBar();
    // Moves this bar's axis alone and passes the other's present position on unchanged. The new
    // extent is already stored, so it is among those handed to setScroll.
    const GPoint wanted(horizontal ? pos : h->position, horizontal ? v->position : pos);
    form->setScroll(GSize(h->extent, v->extent), wanted);
}

void SkinScrollBar::setEnabled(bool flag)
{
    if (flag && !allowed) {
        // The shown flag is provisional here: the layout that setScroll starts works it out again
        // from the extents, so a bar over content that fits stays hidden.
        allowed = true;
        shown = true;
    } else if (!flag && allowed && shown) {
        allowed = false;
        shown = false;
    } else {
        return;
    }
    SkinScrollBar* h = form->getHorzScrollBar();
    SkinScrollBar* v = form->getVertScrollBar();
    form->setScroll(GSize(h->extent, v->extent), GPoint(h->position, v->position));
}

// --- geometry -----------------------------------------------------------------

void SkinForm::geometry(int left, int top, int width, int height)
{
    geometry(left, top, width, height, GSize(horzScrollBar->extent, vertScrollBar->extent),
             GPoint(horzScrollBar->position, vertScrollBar->position));
}

// Every change of place, size, content or scroll position made through these setters ends here.
// The extents are stored first, because the layout reads them from the bars.
void SkinForm::geometry(int left, int top, int width, int height, const GSize& contentSize, const GPoint& scrollPos)
{
    horzScrollBar->extent = contentSize.width;
    vertScrollBar->extent = contentSize.height;
    // The size is limited before the layout, so the bars are laid out for the size the window will
    // really get.
    const GcSizeRange range = getSizeRange();
    width = range.clampWidth(width);
    height = range.clampHeight(height);
    const bool changed = layoutScrollBars(width, height, scrollPos.x, scrollPos.y);
    if (width != GetWidth() || height != GetHeight()) {
        // A change of size makes Windows work out the frame again by itself, so no frameChanged is
        // needed here.
        TForm::SetBounds(left, top, width, height);
    } else if (left != GetLeft() || top != GetTop()) {
        // A mere move does not recalculate the frame; if a bar appeared or went, or the insets
        // changed, that has to be asked for.
        TForm::SetBounds(left, top, width, height);
        if (changed && HandleAllocated())
            frameChanged();
    } else if (changed && HandleAllocated()) {
        frameChanged();
    } else {
        // The frame stays as it is, but the thumbs may have a new length or place, so the bars are
        // redrawn.
        drawScrollBars();
    }
}

void SkinForm::scrollTo(const GPoint& p)
{
    // Turned into a distance, so that limiting to the valid range happens in scrollBy alone.
    scrollBy(p.x - horzScrollBar->position, p.y - vertScrollBar->position);
}

void SkinForm::setSizeAndScroll(const GSize& size, const GSize& contentSize, const GPoint& scrollPos)
{
    geometry(GetLeft(), GetTop(), size.width, size.height, contentSize, scrollPos);
}

void SkinForm::setScroll(const GSize& contentSize, const GPoint& scrollPos)
{
    geometry(GetLeft(), GetTop(), GetWidth(), GetHeight(), contentSize, scrollPos);
}

// Decides which bars show, then limits the positions, then computes the insets and lays out the
// bars, each step using the one before. True tells geometry() that the frame has to be
// recalculated.
bool SkinForm::layoutScrollBars(int w, int h, int px, int py)
{
    SkinScrollBar* hb = horzScrollBar;
    SkinScrollBar* vb = vertScrollBar;
    const bool wasH = hb->shown;
    const bool wasV = vb->shown;
    const int s = formSkin ? formSkin->scrollBarSize : 0;
    int fw = 0, fh = 0;
    // A maximized window is laid out as if it had no frame, so its whole size counts as room for
    // content.
    if (windowState != StateMaximized && formSkin) {
        fw = formSkin->borderLeft + formSkin->borderRight;
        fh = formSkin->borderTop + formSkin->borderBottom + (hasTitleBar ? formSkin->titleBarHeight : 0) +
             (hasMenuBar ? formSkin->menuBarHeight : 0);
    }
    // A window smaller than its frame has negative free space: a bar over
    // nothing would divide its thumb by an extent of 0.
    hb->shown = hb->allowed && hb->extent > 0 && w - fw < hb->extent;
    vb->shown = vb->allowed && vb->extent > 0 && h - fh < vb->extent;
    // A bar takes room from the other axis and may make the second one necessary. With 500 x 400
    // free, content of 800 x 390 and bars 17 thick, the horizontal bar leaves 383 for 390, so the
    // vertical one appears too. One test each way is enough: if this line turns the vertical bar
    // on, the horizontal one is already showing.
    if (hb->shown && vb->allowed && vb->extent > 0 && h - fh - s < vb->extent)
        vb->shown = true;
    if (vb->shown && hb->allowed && hb->extent > 0 && w - fw - s < hb->extent)
        hb->shown = true;
    if (vb->shown)
        fw += s;
    if (hb->shown)
        fh += s;
    if (leftArrowButton) {
        leftArrowButton->visible = rightArrowButton->visible = hb->shown;
        upArrowButton->visible = downArrowButton->visible = vb->shown;
    }
    const auto place = [](SkinScrollBar* bar, int free, int wanted) {
        // Content smaller than the room is centred by a negative position: 300 in 500 gives -100.
        // Larger content is held between 0 and the overhang, so 800 in 500 allows 0 to 300.
        if (bar->extent < free)
            bar->position = (bar->extent - free) / 2;
        else
            bar->position = clampTo(wanted, 0, bar->extent - free);
    };
    place(hb, w - fw, px);
    place(vb, h - fh, py);
    // Has to come before layoutBar, which places the bars by these insets.
    const bool insetsChanged = computeInsets();
    if (hb->shown)
        layoutBar(hb, w, h);
    if (vb->shown)
        layoutBar(vb, w, h);
    return insetsChanged || wasH != hb->shown || wasV != vb->shown;
}

void SkinForm::layoutBar(SkinScrollBar* bar, int w, int h)
{
    if (!formSkin)
        return;
    const GFormSkin& k = *formSkin;
    const int s = k.scrollBarSize;
    const int e = k.scrollEndPartSize;
    const int b = k.scrollButtonWidth;
    const int g = k.scrollGripperEndSize;
    ScrollBarLayout& l = bar->layout;
    const GButtonPhases* center = bar->horizontal ? k.gripperCenter : k.vertGripperCenter;
    const GBitmap* centerNormal = center ? center->normal : nullptr;
    const int c = !centerNormal ? 0 : bar->horizontal ? centerNormal->getSize().width : centerNormal->getSize().height;
    if (bar->horizontal)
        l.rect = GRect(insetLeft, h - insetBottom, w - insetRight, h - insetBottom + s);
    else
        l.rect = GRect(w - insetRight, insetTop, w - insetRight + s, h - insetBottom);
    const int first = bar->horizontal ? l.rect.left : l.rect.top;
    const int last = bar->horizontal ? l.rect.right : l.rect.bottom;
    const int len = last - first;
    // Takes off both end parts, both arrow buttons and the four one-pixel gaps between them and
    // the track. A bar of 200 with end parts of 4 and arrows of 16 keeps a track of 156, which
    // equals trackEnd - trackStart below.
    int track = len - 4 - 2 * e - 2 * b;
    // A picture wide enough at a high zoom takes the products past 32 bits.
    const int64_t extent = std::max(bar->extent, 1);
    l.thumbLength = int(int64_t(len) * track / extent);
    // A thumb under 10 pixels is enlarged, and the track used for scaling shrinks by as much, so
    // the thumb still ends inside it. With length 200, track 156 and extent 10000 the thumb would
    // be 3; it grows by 7 and the scale becomes 149. At position 9800 it starts 146 along and ends
    // at 156, the track's end.
    if (l.thumbLength < 10) {
        l.thumbEnlargement = 10 - l.thumbLength;
        l.thumbLength = 10;
        track -= l.thumbEnlargement;
    } else {
        l.thumbEnlargement = 0;
    }
    l.start = first;
    l.endPart1End = l.start + e;
    l.arrow1Start = l.endPart1End + 1;
    l.arrow1End = l.arrow1Start + b;
    l.trackStart = l.arrow1End + 1;
    l.thumbPos = int(int64_t(bar->position) * track / extent) + l.trackStart;
    l.thumbStart = l.thumbPos;
    l.grip1End = l.thumbStart + g;
    // The mark sits midway between the grips: a thumb of 31 with grips of 4 and a mark of 7 leaves
    // 16, so it starts 8 after the first grip.
    l.centerStart = l.grip1End + (l.thumbLength - 2 * g - c) / 2;
    l.centerEnd = l.centerStart + c;
    l.grip2Start = l.thumbStart + l.thumbLength - g;
    l.thumbEnd = l.grip2Start + g;
    l.trackEnd = last - e - 1 - b - 1;
    l.arrow2Start = l.trackEnd + 1;
    l.arrow2End = l.arrow2Start + b;
    l.endPart2Start = l.arrow2End + 1;
    l.end = l.endPart2Start + e;
    // Centres the arrow buttons across the bar's thickness.
    const int across = (s - k.scrollButtonHeight) / 2;
    NcGcButton* a1 = bar->horizontal ? leftArrowButton : upArrowButton;
    NcGcButton* a2 = bar->horizontal ? rightArrowButton : downArrowButton;
    if (a1 && a2) {
        if (bar->horizontal) {
            a1->x = l.arrow1Start;
            a2->x = l.arrow2Start;
            a1->y = a2->y = across + l.rect.top;
        } else {
            a1->y = l.arrow1Start;
            a2->y = l.arrow2Start;
            a1->x = a2->x = across + l.rect.left;
        }
    }
    // A window smaller than its insets would give negative sizes.
    const int bw = std::max(0, l.rect.right - l.rect.left);
    const int bh = std::max(0, l.rect.bottom - l.rect.top);
    if (!l.bitmap) {
        l.bitmap = new TBitmap();
        l.bitmap->SetPixelFormat(pf32bit);
    }
    // Scrolling lays the bar out again at each step, so the bitmap is remade just when its size
    // differs.
    if (l.bitmap->GetWidth() != bw || l.bitmap->GetHeight() != bh)
        l.bitmap->SetSize(bw, bh);
}

// --- scrolling ----------------------------------------------------------------

void SkinForm::scrollBy(int dx, int dy)
{
    const GSize size = windowSize();
    const auto move = [](SkinScrollBar* bar, int client, int d) {
        // Content smaller than the room stays where the layout centred it.
        if (client > bar->extent)
            return 0;
        const int old = bar->position;
        // The sum is made in 64 bits and cut back to the int range, so a huge distance ends at the
        // limit instead of wrapping round.
        bar->position = clampTo(int(std::min<int64_t>(INT32_MAX, std::max<int64_t>(INT32_MIN, int64_t(old) + d))), 0,
                                bar->extent - client);
        // Reports how far the content moves on screen, opposite to the position. With extent 800
        // and client 500, going from 290 by 30 stops at 300 and gives -10: the picture shifts 10
        // to the left.
        return old - bar->position;
    };
    const int ax = move(horzScrollBar, size.width - insetLeft - insetRight, dx);
    const int ay = move(vertScrollBar, size.height - insetTop - insetBottom, dy);
    const HDC dc = HandleAllocated() ? GetWindowDC(GetHandle()) : 0;
    for (const auto& [bar, amount] : {std::pair{horzScrollBar, ax}, std::pair{vertScrollBar, ay}})
        if (amount != 0 && bar->allowed && bar->shown) {
            // The thumb's place follows from the position, so the bar is laid out anew before it
            // is drawn.
            layoutBar(bar, size.width, size.height);
            if (dc)
                drawScrollBar(bar, dc);
        }
    if (dc)
        ReleaseDC(GetHandle(), dc);
    if (ax == 0 && ay == 0)
        return;
    // A true answer means the move has been dealt with: neither the window's pixels are shifted
    // nor scrolled() called. The positions and bars are already updated by then.
    if (scrolling(ax, ay))
        return;
    if (HandleAllocated())
        ScrollWindowEx(GetHandle(), ax, ay, nullptr, nullptr, 0, nullptr,
                       scrollChildren ? SW_SCROLLCHILDREN | SW_INVALIDATE : SW_INVALIDATE);
    scrolled();
}

bool SkinForm::isArrow(const NcButton* b) const
{
    return b && (b == leftArrowButton || b == rightArrowButton || b == upArrowButton || b == downArrowButton);
}

void SkinForm::arrowStep(const NcButton* arrow)
{
    const bool horizontal = arrow == leftArrowButton || arrow == rightArrowButton;
    const SkinScrollBar* bar = horizontal ? horzScrollBar : vertScrollBar;
    // A content under 63 pixels would step by nothing.
    const int step = std::max(1, int(int64_t(bar->extent) * 16 / 1000));
    const int d = arrow == leftArrowButton || arrow == upArrowButton ? -step : step;
    scrollBy(horizontal ? d : 0, horizontal ? 0 : d);
}

void SkinForm::onRepeatTick(GTimer* timer)
{
    // Each tick has to earn the next one: the timer starts again, now at 50 ms, just while the
    // pressed arrow is still the one under the pointer. Sliding off the arrow or letting go ends
    // the repeat.
    timer->stop();
    if (pressedButton && isArrow(pressedButton) && pressedButton == hotButton) {
        arrowStep(pressedButton);
        timer->setInterval(50);
        timer->start();
    }
}

void SkinForm::followThumb(const GPoint& p)
{
    const bool horizontal = dragMode == DragHorzThumb;
    SkinScrollBar* bar = horizontal ? horzScrollBar : vertScrollBar;
    ScrollBarLayout& l = bar->layout;
    const int pointer = horizontal ? p.x : p.y;
    // thumbGrab is taken off the pointer, so the thumb keeps its offset to the pointer instead of
    // jumping to it.
    l.thumbPos = clampTo(pointer - thumbGrab, l.trackStart, l.trackEnd - l.thumbLength);
    // The same scale as in layoutBar, where an enlarged thumb shortens the track; otherwise thumb
    // and content would drift apart. With an extent of 1000 and a run of 156, a thumb 78 along the
    // track means position 500.
    const int run = l.trackEnd - l.trackStart - l.thumbEnlargement;
    // A track no longer than the thumb leaves nothing to drag along.
    if (run <= 0)
        return;
    const int wanted = int(int64_t(bar->extent) * (l.thumbPos - l.trackStart) / run);
    if (horizontal)
        scrollBy(wanted - bar->position, 0);
    else
        scrollBy(0, wanted - bar->position);
}

void SkinForm::setHotThumbBar(SkinScrollBar* bar)
{
    if (bar == hotThumbBar)
        return;
    SkinScrollBar* previous = hotThumbBar;
    // Set before the drawing, since drawScrollBar compares against it: the previous bar then comes
    // out normal and the new one hot.
    hotThumbBar = bar;
    if (!HandleAllocated())
        return;
    const HDC dc = GetWindowDC(GetHandle());
    for (SkinScrollBar* b : {previous, bar})
        if (b && b->shown)
            drawScrollBar(b, dc);
    ReleaseDC(GetHandle(), dc);
}

void SkinForm::drawScrollBars()
{
    // Without a handle or a skin there is nothing to draw on or with; the next full painting of
    // the frame shows the bars from the stored layout.
    if (!HandleAllocated() || !formSkin)
        return;
    const HDC dc = GetWindowDC(GetHandle());
    paintScrollBars(dc);
    ReleaseDC(GetHandle(), dc);
}
