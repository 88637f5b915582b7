// The skinned frame's painting and its window region.

#include <algorithm>

#include "GCanvas.h"
#include "GFormSkin.h"
#include "PlatFont.h"
#include "PlatPaint.h"
#include "PlatRegion.h"
#include "PlatText.h"
#include "SkinForm.h"
#include "VclGraphics.h"

namespace {

// A frame piece the skin lacks counts as 0 x 0 and is not drawn.
GSize sizeOf(const GBitmap* b)
{
    return b ? b->getSize() : GSize(0, 0);
}

// Null both for a piece the skin lacks and for a missing phase; sizeOf and the drawing helpers
// accept that.
GBitmap* variant(const GBorderPhases* p, bool active)
{
    return p ? (active ? p->active : p->inactive) : nullptr;
}

// Skin pixels are 0x00RRGGBB; the fill wants red in the low byte.
COLORREF colourAt(const GBitmap& b, int x, int y)
{
    // Rows are packed at four bytes a pixel. The pixel 0x00112233 lies in memory as 33 22 11 00,
    // so p[2] is the red 0x11 and the result is 0x00332211.
    const uint8_t* p = b.pixels() + (std::size_t(y) * std::size_t(b.getSize().width) + std::size_t(x)) * 4;
    return RGB(p[2], p[1], p[0]);
}

void fill(HDC dc, int left, int top, int right, int bottom, COLORREF colour)
{
    // Windows smaller than their frame produce empty or reversed spans, which are dropped here so
    // that callers need not check.
    if (right <= left || bottom <= top)
        return;
    const RECT r{left, top, right, bottom};
    const HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// One line a row of the piece, each in the colour of the row's first pixel,
// from top downwards across [left, right).
void fillRows(HDC dc, const GBitmap* piece, int left, int top, int right)
{
    if (!piece)
        return;
    const int rows = piece->getSize().height;
    if (piece->getSize().width < 1)
        return;
    // Just the first pixel of a row counts, so a piece one pixel wide is enough for a span of any
    // length. The piece's height sets how many lines are painted.
    for (int r = 0; r < rows; ++r)
        fill(dc, left, top + r, right, top + r + 1, colourAt(*piece, 0, r));
}

// One column a column of the piece, each in the colour of its top pixel,
// from left rightwards across [top, bottom).
void fillColumns(HDC dc, const GBitmap* piece, int left, int top, int bottom)
{
    if (!piece)
        return;
    const int columns = piece->getSize().width;
    if (piece->getSize().height < 1)
        return;
    for (int c = 0; c < columns; ++c)
        fill(dc, left + c, top, left + c + 1, bottom, colourAt(*piece, c, 0));
}

void drawPiece(HDC dc, const GBitmap* piece, int x, int y)
{
    if (!piece || piece->getSize().width < 1 || piece->getSize().height < 1)
        return;
    GCanvas canvas(dc);
    canvas.drawBitmap(GPoint(x, y), *piece);
}

}  // namespace

// Fits the buttons, the off-screen bitmaps and the window's shape to the present size. The bitmaps
// are made here and not while painting, so the painters rely on this having run after a change of
// size.
void SkinForm::sizeHandling()
{
    placeButtons();
    const bool frameless = isFrameless();
    if (!frameless && formSkin) {
        updateMaximizePhases();
        const int width = windowSize().width;
        // A window narrower than its frame pieces gets empty bitmaps, not
        // turned-over ones.
        const int titleWidth = std::max(0, width - sizeOf(variant(formSkin->topLeft, true)).width -
                                               sizeOf(variant(formSkin->topRight, true)).width);
        titleBitmap->SetSize(titleWidth, std::max(0, formSkin->titleBarHeight));
        menuBarBitmap->SetSize(std::max(0, width - formSkin->borderLeft - formSkin->borderRight),
                               std::max(0, formSkin->menuBarHeight));
    }
    if (!HandleAllocated())
        return;
    region = 0;
    if (frameless) {
        // A null region takes the shape off again, leaving the plain rectangle.
        SetWindowRgn(GetHandle(), 0, TRUE);
        return;
    }
    const GSize size = windowSize();
    // The region's right and bottom edges are exclusive, hence the 1 added: an 800 x 600 window
    // asks for 801 x 601. After SetWindowRgn succeeds the system owns the region, so the handle
    // kept here must not be deleted.
    region = CreateRoundRectRgn(0, 0, size.width + 1, size.height + 1, 5, 5);
    SetWindowRgn(GetHandle(), region, TRUE);
}

void SkinForm::paintFrame(HDC dc)
{
    if (!formSkin || !dc)
        return;
    if (!isFrameless()) {
        paintTitleBar(dc);
        paintMenuBar(dc);
        // The border comes after the two bars, so its corner pieces lie on top wherever they reach
        // into them.
        paintBorder(dc);
    }
    // Scroll bars belong to a frameless window too, so they are painted outside the test.
    paintScrollBars(dc);
}

void SkinForm::paintScrollBars(HDC dc)
{
    if (!formSkin)
        return;
    for (SkinScrollBar* bar : {horzScrollBar, vertScrollBar})
        if (bar->shown)
            drawScrollBar(bar, dc);
    if (!horzScrollBar->shown || !vertScrollBar->shown)
        return;
    // Where both bars show, neither covers the square beyond their ends, and it would keep stale
    // pixels. A frameless window gets plain grey there, a framed one the resize gripper.
    const int x = horzScrollBar->layout.end;
    const int y = vertScrollBar->layout.end;
    const int s = formSkin->scrollBarSize;
    if (isFrameless())
        fill(dc, x, y, x + s, y + s, RGB(228, 228, 228));
    else
        drawPiece(dc, variant(formSkin->resizeGripper, activeLook()), x, y);
}

// Composes the bar in its own bitmap and copies it to the window in one go, so no half-drawn state
// shows. All positions come from the bar's layout, so layoutBar must have run for the present
// size; before its first run there is no bitmap and nothing is drawn.
void SkinForm::drawScrollBar(SkinScrollBar* bar, HDC dc)
{
    ScrollBarLayout& l = bar->layout;
    if (!bar->shown || !l.bitmap || !formSkin)
        return;
    const int bw = l.bitmap->GetWidth();
    const int bh = l.bitmap->GetHeight();
    if (bw < 1 || bh < 1)
        return;
    const GFormSkin& k = *formSkin;
    const bool horizontal = bar->horizontal;
    const HDC bdc = l.bitmap->GetCanvas()->GetHandle();
    // Along the bar from its own start; across it from 0.
    const int origin = horizontal ? l.rect.left : l.rect.top;
    const auto at = [&](const GBitmap* piece, int along) {
        drawPiece(bdc, piece, horizontal ? along - origin : 0, horizontal ? 0 : along - origin);
    };
    const auto stripes = [&](const GBitmap* piece, int from, int to) {
        if (to <= from)
            return;
        if (horizontal)
            fillRows(bdc, piece, from - origin, 0, to - origin);
        else
            fillColumns(bdc, piece, 0, from - origin, to - origin);
    };
    at(horizontal ? k.scrollBarLeft : k.scrollBarTop, l.start);
    // The background runs from one end part to the other, beneath the arrows and the thumb, so
    // those have to be drawn after it.
    stripes(horizontal ? k.scrollBarGradient : k.vertScrollBarGradient, l.endPart1End, l.endPart2Start);
    at(horizontal ? k.scrollBarRight : k.scrollBarBottom, l.endPart2Start);
    {
        GCanvas canvas(bdc);
        // The arrow buttons hold window coordinates as well; the offset shifts them into the
        // bitmap on both axes.
        const GPoint offset(-l.rect.left, -l.rect.top);
        NcGcButton* const arrows[2] = {horizontal ? leftArrowButton : upArrowButton,
                                       horizontal ? rightArrowButton : downArrowButton};
        for (NcGcButton* b : arrows)
            if (b)
                b->draw(canvas, activeLook(), offset);
    }
    const bool dragged = dragMode == (horizontal ? DragHorzThumb : DragVertThumb);
    const auto phase = [&](const GButtonPhases* p) -> const GBitmap* {
        if (!p)
            return nullptr;
        // The bar under the pointer alone leaves the normal look; it shows the pressed one while
        // its own thumb is dragged.
        if (bar != hotThumbBar)
            return p->normal;
        return dragged ? p->pressed : p->hot;
    };
    at(phase(horizontal ? k.gripperLeft : k.gripperTop), l.thumbStart);
    stripes(phase(horizontal ? k.gripperGradient : k.vertGripperGradient), l.grip1End, l.grip2Start);
    const GBitmap* center = phase(horizontal ? k.gripperCenter : k.vertGripperCenter);
    const int c = horizontal ? sizeOf(center).width : sizeOf(center).height;
    // The centre mark is left out unless it is smaller than the room between the grips. A thumb of
    // 10 with two grips of 4 leaves 2, so a mark of 7 is skipped.
    if (center && c < l.grip2Start - l.grip1End)
        at(center, l.centerStart);
    at(phase(horizontal ? k.gripperRight : k.gripperBottom), l.grip2Start);
    BitBlt(dc, l.rect.left, l.rect.top, bw, bh, bdc, 0, 0, SRCCOPY);
}

// The edges go first and the corners over them: the top and bottom edges run from border to
// border, beneath any corner wider than the border. Unlike the other painters this one does not
// test formSkin, so the caller must have done so, as paintFrame does.
void SkinForm::paintBorder(HDC dc)
{
    const bool a = activeLook();
    const GSize size = windowSize();
    const int width = size.width;
    const int height = size.height;
    const GFormSkin& s = *formSkin;
    const GBitmap* topLeft = variant(s.topLeft, a);
    const GBitmap* topRight = variant(s.topRight, a);
    const GBitmap* bottomLeft = variant(s.bottomLeft, a);
    const GBitmap* bottomRight = variant(s.bottomRight, a);
    // The side edges start below the top corners, whose heights may differ between left and right.
    fillColumns(dc, variant(s.leftEdge, a), 0, sizeOf(topLeft).height, height - s.borderBottom);
    fillRows(dc, variant(s.topEdge, a), s.borderLeft, 0, width - s.borderRight);
    fillColumns(dc, variant(s.rightEdge, a), width - s.borderRight, sizeOf(topRight).height, height - s.borderBottom);
    fillRows(dc, variant(s.bottomEdge, a), s.borderLeft, height - s.borderBottom, width - s.borderRight);
    drawPiece(dc, topLeft, 0, 0);
    drawPiece(dc, topRight, width - sizeOf(topRight).width, 0);
    drawPiece(dc, bottomLeft, 0, height - sizeOf(bottomLeft).height);
    drawPiece(dc, bottomRight, width - sizeOf(bottomRight).width, height - sizeOf(bottomRight).height);
}

void SkinForm::paintTitleBar(HDC dc)
{
    if (!hasTitleBar || isFrameless() || !formSkin)
        return;
    const GFormSkin& s = *formSkin;
    const bool a = activeLook();
    const int tlw = sizeOf(variant(s.topLeft, true)).width;
    const int trw = sizeOf(variant(s.topRight, true)).width;
    const int bw = titleBitmap->GetWidth();
    const int bh = titleBitmap->GetHeight();
    if (bw < 1 || bh < 1)
        return;
    const HDC bdc = titleBitmap->GetCanvas()->GetHandle();
    const int tb = s.getCloseButtonWidth();

    fillRows(bdc, variant(s.gradientTitleBar, a), 0, 0, bw);

    int textStart = 0;
    if (s.logoShow) {
        const GBitmap* logo = s.logo ? s.logo->active : nullptr;
        const int lw = sizeOf(logo).width;
        int x = 0;
        if (s.logoCenter) {
            x = (bw - tlw - trw - lw) / 2;
        } else {
            // A logo at the left pushes the caption along, a centred one does not: without an icon
            // button a logo 60 wide makes the text start from 60, before the margins added below.
            x = hasIconButton ? 20 + tb : 0;
            textStart = x + lw;
        }
        drawPiece(bdc, logo, x, s.logoOffsetY);
    }
    if (s.rightLogoShow) {
        // The minimize button's place, whether or not the button exists.
        const int step = tb + s.titleButtonGap;
        // Counts back from the right edge past three button steps. For a window 800 wide, a right
        // offset of 6, buttons of 20 and gaps of 2, a step is 22 and the place is 800 - 6 - 22 -
        // 44 = 728. Keeping it fixed stops the logo from moving with the set of buttons.
        const int minimizeX = windowSize().width - s.titleButtonOffsetRight - step - 2 * step;
        const GBitmap* logo = s.rightLogo ? s.rightLogo->active : nullptr;
        // Taking off tlw turns the window coordinate into one of the bitmap. With tlw 30 and a
        // logo 100 wide, 728 becomes 728 - 30 - 100 - 10 = 588.
        drawPiece(bdc, logo, minimizeX - tlw - sizeOf(logo).width - 10, s.rightLogoOffsetY);
    }
    if (s.captionShow) {
        int end = bw;
        if (hasCloseButton) {
            textStart += 6;
            if (hasIconButton)
                textStart += tb + 10;
            end = bw - 10;
            // Each button present takes its width and gap from the caption's room. A bitmap 730
            // wide with three buttons of 20 and gaps of 2 leaves 720 - 66 = 654 as the end of the
            // text.
            for (bool present : {hasCloseButton, hasMaximizeButton, hasMinimizeButton})
                if (present)
                    end -= tb + s.titleButtonGap;
        } else {
            textStart += 3;
        }
        // The negative height asks for the height of the characters themselves, without the font's
        // internal leading.
        const HFONT font = CreateFontA(-s.captionFontHeight, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0,
                                       s.captionFontFamily.c_str());
        const HGDIOBJ old = SelectObject(bdc, font);
        SetBkMode(bdc, TRANSPARENT);
        SetTextColor(bdc, COLORREF(s.captionFontColor));
        // With no room between the logo and the buttons the caption is dropped; a longer one than
        // fits is cut at the clip's right edge.
        if (end > textStart) {
            const RECT clip{textStart, s.captionOffsetY, end, bh};
            ExtTextOutA(bdc, textStart, s.captionOffsetY, ETO_CLIPPED, &clip, caption.c_str(),
                        UINT(caption.length()), nullptr);
        }
        // A font still selected into a DC must not be deleted, so the old one goes back first.
        SelectObject(bdc, old);
        DeleteObject(font);
    }
    {
        GCanvas canvas(bdc);
        // Buttons are placed in window coordinates, and the bitmap's corner lies at (tlw,
        // borderTop).
        const GPoint offset(-tlw, -s.borderTop);
        for (NcGcButton* b : {titleIconButton, titleMinimizeButton, titleMaximizeButton, titleCloseButton})
            if (b)
                b->draw(canvas, a, offset);
    }
    BitBlt(dc, tlw, s.borderTop, bw, bh, bdc, 0, 0, SRCCOPY);
}

void SkinForm::paintMenuBar(HDC dc)
{
    if (!hasMenuBar || isFrameless() || !formSkin)
        return;
    const int bw = menuBarBitmap->GetWidth();
    const int bh = menuBarBitmap->GetHeight();
    if (bw < 1 || bh < 1)
        return;
    const HDC bdc = menuBarBitmap->GetCanvas()->GetHandle();
    // The menu bar has a single gradient for active and inactive windows; the active state reaches
    // its buttons alone.
    fillRows(bdc, formSkin->menuBarGradient, 0, 0, bw);
    {
        GCanvas canvas(bdc);
        const bool a = activeLook();
        // The same origin as the final copy below, with its sign turned; the two must change
        // together or the buttons are painted away from where they are placed.
        const GPoint offset(-formSkin->borderLeft, -(formSkin->borderTop + formSkin->titleBarHeight));
        for (NcButton* b : menuBarButtons)
            b->draw(canvas, a, offset);
        for (NcGcButton* b : {childMinimizeButton, childRestoreButton, childCloseButton})
            if (b)
                b->draw(canvas, a, offset);
    }
    BitBlt(dc, formSkin->borderLeft, formSkin->borderTop + formSkin->titleBarHeight, bw, bh, bdc, 0, 0, SRCCOPY);
}

void SkinForm::repaintTitleBar()
{
    // Before the skin is applied, or without a window handle, there is nothing to paint on yet.
    if (!skinApplied || !HandleAllocated() || !hasTitleBar || isFrameless())
        return;
    const HDC dc = GetWindowDC(GetHandle());
    paintTitleBar(dc);
    ReleaseDC(GetHandle(), dc);
}
