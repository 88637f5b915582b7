// Device contexts: memory and surface DCs, their state, SaveDC, selection,
// mapping and the pixels a DC may reach.

#include <algorithm>
#include <utility>

#include "PlatGdi.h"
#include "PlatGdi_p.h"
#include "PlatFont_p.h"

namespace plat::gdi {

// Carries the drawing state of device contexts and turns their logical coordinates into pixels a
// call may touch. A DC draws either on the bitmap selected into it or, for a surface DC, on a
// bitmap fixed at creation. Drawing maps points or sets to device units, limits them with
// reachable and wraps the pixel work in a SurfaceAccess, which syncs the DIB bits before and
// after. The exported calls take the table's lock, look the handle up and change one DCState;
// SaveDC and RestoreDC copy that state whole. A bitmap's selectedInto mark must follow each change
// of selection.
int32_t roundDiv(int64_t num, int64_t den)
{
    // The sign moves to the numerator, because extents may be negative and the rounding below
    // needs a positive divisor. Zero must not get here; the extent setters refuse it.
    if (den < 0)
        num = -num, den = -den;
    // Rounds to nearest with halves away from zero, the same on both sides: 7/2 gives (14 + 2) / 4
    // = 4, and -7/2 gives -4. Plain division would cut towards zero.
    const int64_t q = num >= 0 ? (2 * num + den) / (2 * den) : -((-2 * num + den) / (2 * den));
    return int32_t(std::clamp<int64_t>(q, INT32_MIN, INT32_MAX));
}

namespace {

bool anisotropic(const DCState& s) { return s.mapMode == MM_ANISOTROPIC; }

}  // namespace

// Logical to device units. The sums run in 64 bits and are clamped, so extreme coordinates stop at
// the int32_t limits instead of wrapping round.
POINT toDevice(const DCState& s, LONG x, LONG y)
{
    if (!anisotropic(s))
        return POINT{int32_t(std::clamp<int64_t>(int64_t(x) - s.windowOrg.x + s.viewportOrg.x, INT32_MIN, INT32_MAX)),
                     int32_t(std::clamp<int64_t>(int64_t(y) - s.windowOrg.y + s.viewportOrg.y, INT32_MIN, INT32_MAX))};
    // Scales the distance from the window origin, then adds the viewport origin. With window
    // extent 100, viewport extent 50 and viewport origin 10, x = 25 gives 12.5, rounded to 13, so
    // 23.
    const int64_t dx = int64_t(roundDiv((int64_t(x) - s.windowOrg.x) * s.viewportExt.cx, s.windowExt.cx)) + s.viewportOrg.x;
    const int64_t dy = int64_t(roundDiv((int64_t(y) - s.windowOrg.y) * s.viewportExt.cy, s.windowExt.cy)) + s.viewportOrg.y;
    return POINT{int32_t(std::clamp<int64_t>(dx, INT32_MIN, INT32_MAX)), int32_t(std::clamp<int64_t>(dy, INT32_MIN, INT32_MAX))};
}

// The inverse of toDevice with the extents swapped. Rounding makes it inexact when the mapping
// shrinks: with extents 100 to 50 and viewport origin 10, 25 maps to 23 and comes back as 26.
POINT toLogical(const DCState& s, LONG x, LONG y)
{
    if (!anisotropic(s))
        return POINT{int32_t(std::clamp<int64_t>(int64_t(x) - s.viewportOrg.x + s.windowOrg.x, INT32_MIN, INT32_MAX)),
                     int32_t(std::clamp<int64_t>(int64_t(y) - s.viewportOrg.y + s.windowOrg.y, INT32_MIN, INT32_MAX))};
    const int64_t lx = int64_t(roundDiv((int64_t(x) - s.viewportOrg.x) * s.windowExt.cx, s.viewportExt.cx)) + s.windowOrg.x;
    const int64_t ly = int64_t(roundDiv((int64_t(y) - s.viewportOrg.y) * s.windowExt.cy, s.viewportExt.cy)) + s.windowOrg.y;
    return POINT{int32_t(std::clamp<int64_t>(lx, INT32_MIN, INT32_MAX)), int32_t(std::clamp<int64_t>(ly, INT32_MIN, INT32_MAX))};
}

// Sorts the mapped corners, since extents of opposite sign flip an axis and would leave left
// greater than right.
RECT rectToDevice(const DCState& s, const RECT& r)
{
    const POINT a = toDevice(s, r.left, r.top);
    const POINT b = toDevice(s, r.right, r.bottom);
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

PixelSet setToDevice(const DCState& s, const PixelSet& set)
{
    // Equal extents only shift, even in MM_ANISOTROPIC, so the set can move as a whole instead of
    // being rebuilt rectangle by rectangle.
    const bool scaled = anisotropic(s) && (s.viewportExt.cx != s.windowExt.cx || s.viewportExt.cy != s.windowExt.cy);
    if (!scaled) {
        PixelSet out = set;
        // Where the logical origin lands is the offset for the entire set.
        const POINT o = toDevice(s, 0, 0);
        out.offset(o.x, o.y);
        return out;
    }
    PixelSet out;
    for (const PixelSet::Band& band : set.bands())
        for (std::size_t i = 0; i + 1 < band.xs.size(); i += 2) {
            // xs holds pairs of left and right edges. Each edge is mapped by itself, so rectangles
            // that touched before scaling still share an edge and no gap opens between them.
            const RECT r = rectToDevice(s, RECT{band.xs[i], band.y0, band.xs[i + 1], band.y1});
            out = PixelSet::combine(out, PixelSet::rect(r.left, r.top, r.right, r.bottom), PixelSet::Op::Or);
        }
    return out;
}

// A memory DC draws on its selected bitmap, a surface DC on its owner's. The handle is looked up
// anew on each call, so callers must be ready for null.
Bitmap* targetOf(const DC& dc)
{
    return findBitmap(dc.memory ? dc.state.bitmap : dc.surfaceOwner);
}

PixelSet reachable(const DC& dc)
{
    const Bitmap* b = targetOf(dc);
    if (!b || !b->surface.top)
        return PixelSet();
    // Device (0, 0) lies at dc.origin in the bitmap, so the bitmap's own area is shifted back by
    // it. With origin (10, 20) and a 100 x 50 bitmap it runs from (-10, -20) to (90, 30).
    PixelSet set = PixelSet::rect(-dc.origin.x, -dc.origin.y, b->width - dc.origin.x, b->height - dc.origin.y);
    if (dc.hasVisible)
        set = PixelSet::combine(set, dc.visible, PixelSet::Op::And);
    if (dc.state.hasClip)
        set = PixelSet::combine(set, dc.state.clip, PixelSet::Op::And);
    return set;
}

uint32_t devicePixel(const DC& dc, COLORREF colour)
{
    // COLORREF keeps red in its low byte while surface pixels keep blue there, so the channels
    // change places.
    const uint32_t pixel = uint32_t(GetRValue(colour)) << 16 | uint32_t(GetGValue(colour)) << 8 | GetBValue(colour);
    const Bitmap* b = targetOf(dc);
    if (b && b->monochrome()) {
        // Nearer to white than to black: white.
        const int sum = GetRValue(colour) + GetGValue(colour) + GetBValue(colour);
        // Half of 3 * 255 is 382.5: grey 128 sums to 384 and turns white, grey 127 sums to 381 and
        // turns black.
        return sum >= 383 ? 0x00FFFFFF : 0;
    }
    return pixel;
}

// Fetches what the program wrote straight into the DIB bits before anything is drawn or read. The
// bitmap pointer is kept until the destructor, so the bitmap must stay alive that long.
SurfaceAccess::SurfaceAccess(DC& dc, bool writes) : m_bitmap(targetOf(dc)), m_writes(writes)
{
    if (m_bitmap)
        m_bitmap->pull();
}

SurfaceAccess::~SurfaceAccess()
{
    // Read-only access skips the push, which would encode every row again for nothing.
    if (m_bitmap && m_writes)
        m_bitmap->push();
}

namespace {

DC* liveDC(HDC hdc) { return findDC(hdc); }

// Stock bitmaps are left unmarked, so they can sit in several memory DCs at once. A handle that
// finds no bitmap is ignored.
void setSelected(HBITMAP bitmap, HDC hdc)
{
    if (Bitmap* b = findBitmap(bitmap))
        if (!b->stock)
            b->selectedInto = hdc;
}

HDC addDC(std::unique_ptr<DC> dc)
{
    return Table::instance().add(std::move(dc), Kind::DC);
}

}  // namespace

}  // namespace plat::gdi

using namespace plat::gdi;

// hdc is only checked to be live; nothing is taken over from it. The new DC starts on the default
// bitmap, so it has a target before the first SelectObject.
HDC CreateCompatibleDC(HDC hdc)
{
    auto guard = lock();
    if (hdc && !liveDC(hdc))
        return 0;
    auto dc = std::make_unique<DC>();
    dc->memory = true;
    dc->state.bitmap = defaultBitmap();
    dc->state.brush = GetStockObject(WHITE_BRUSH);
    dc->state.pen = GetStockObject(BLACK_PEN);
    dc->state.palette = GetStockObject(DEFAULT_PALETTE);
    dc->state.font = stockFont(SYSTEM_FONT);
    return addDC(std::move(dc));
}

BOOL DeleteDC(HDC hdc)
{
    auto guard = lock();
    DC* dc = liveDC(hdc);
    if (!dc)
        return FALSE;
    // Without this the bitmap would keep naming a dead DC and SelectObject would refuse it
    // everywhere else.
    if (dc->memory)
        setSelected(dc->state.bitmap, 0);
    // Taken out first, because removing the table entry ends the DC that holds the pointer.
    PrinterDevice* printer = std::exchange(dc->printer, nullptr);
    Table::instance().remove(hdc);
    if (printer)
        releasePrinterDevice(printer);
    return TRUE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object)
{
    auto guard = lock();
    DC* dc = liveDC(hdc);
    Object* o = Table::instance().findAny(object);
    if (!dc || !o)
        return 0;
    switch (o->kind) {
    case Kind::Bitmap: {
        Bitmap* b = static_cast<Bitmap*>(o);
        // Bitmaps go into memory DCs only, and a bitmap that is not stock into one DC at a time.
        // Selecting it again into the same DC is allowed.
        if (!dc->memory || (!b->stock && b->selectedInto && b->selectedInto != hdc))
            return 0;
        const HBITMAP old = dc->state.bitmap;
        // The old mark is cleared before the new one is set. When both are the same bitmap, the
        // other order would leave it unmarked while selected.
        setSelected(old, 0);
        dc->state.bitmap = object;
        setSelected(object, hdc);
        return old;
    }
    case Kind::Brush: std::swap(dc->state.brush, object); return object;
    case Kind::Pen: std::swap(dc->state.pen, object); return object;
    // A region becomes the clip and is not held by the DC, so the answer is SelectClipRgn's result
    // code and not an earlier handle.
    case Kind::Region: return HGDIOBJ(SelectClipRgn(hdc, object));
    case Kind::Font: std::swap(dc->state.font, object); return object;
    case Kind::Palette: case Kind::DC: case Kind::Icon: case Kind::ImageList: case Kind::None: break;
    }
    return 0;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type)
{
    auto guard = lock();
    DC* dc = liveDC(hdc);
    if (!dc)
        return 0;
    switch (type) {
    case OBJ_PEN: return dc->state.pen;
    case OBJ_BRUSH: return dc->state.brush;
    case OBJ_PAL: return dc->state.palette;
    case OBJ_FONT: return dc->state.font;
    case OBJ_BITMAP: return dc->memory ? dc->state.bitmap : dc->surfaceOwner;
    default: return 0;
    }
}

// The level returned counts from 1. Only DCState is saved: a surface DC's origin and visible area
// are outside it and survive a RestoreDC.
int SaveDC(HDC hdc)
{
    auto guard = lock();
    DC* dc = liveDC(hdc);
    if (!dc)
        return 0;
    dc->saved.push_back(dc->state);
    return int(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int level)
{
    auto guard = lock();
    DC* dc = liveDC(hdc);
    if (!dc || level == 0)
        return FALSE;
    const int count = int(dc->saved.size());
    // Negative levels count back from the newest: with three saved, -1 means 3 and -3 means 1.
    const int target = level < 0 ? count + level + 1 : level;  // the SaveDC level to go back to
    if (target < 1 || target > count)
        return FALSE;
    const HBITMAP before = dc->state.bitmap;
    dc->state = dc->saved[std::size_t(target - 1)];
    // The restored level and those above it are dropped, so going back to 2 of 3 leaves one.
    dc->saved.resize(std::size_t(target - 1));
    // The state copy changes the bitmap handle behind SelectObject's back, so the selection marks
    // are moved here.
    if (dc->memory && before != dc->state.bitmap) {
        setSelected(before, 0);
        setSelected(dc->state.bitmap, hdc);
    }
    return TRUE;
}

int GetDeviceCaps(HDC hdc, int index)
{
    // Asked before the lock: the first question about the screen starts the
    // desktop, which takes the window manager's lock.
    const SIZE screen = plat::screenSize();
    auto guard = lock();
    const DC* dc = liveDC(hdc);
    if (!dc)
        return 0;
    if (dc->printer)
        return printerDeviceCaps(*dc->printer, index);
    switch (index) {
    case HORZRES: return screen.cx;
    case VERTRES: return screen.cy;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case LOGPIXELSX: case LOGPIXELSY: return 96;
    case RASTERCAPS: return RC_BITBLT | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    default: return 0;
    }
}

namespace {

// Runs f on the DC's state under the lock, or answers failure for a handle that is no DC. The
// getters and setters below share it.
template <class T, class F>
T setField(HDC hdc, T failure, F f)
{
    auto guard = lock();
    DC* dc = liveDC(hdc);
    return dc ? f(dc->state) : failure;
}

}  // namespace

COLORREF SetBkColor(HDC hdc, COLORREF colour)
{
    // Dropping the top byte also means that a colour stored here can't equal CLR_INVALID when it
    // is handed back as the old value.
    return setField(hdc, CLR_INVALID, [&](DCState& s) { return std::exchange(s.bkColour, colour & 0xFFFFFF); });
}

COLORREF GetBkColor(HDC hdc)
{
    return setField(hdc, CLR_INVALID, [](DCState& s) { return s.bkColour; });
}

int SetBkMode(HDC hdc, int mode)
{
    if (mode != TRANSPARENT && mode != OPAQUE)
        return 0;
    return setField(hdc, 0, [&](DCState& s) { return std::exchange(s.bkMode, mode); });
}

COLORREF SetTextColor(HDC hdc, COLORREF colour)
{
    return setField(hdc, CLR_INVALID, [&](DCState& s) { return std::exchange(s.textColour, colour & 0xFFFFFF); });
}

COLORREF GetTextColor(HDC hdc)
{
    return setField(hdc, CLR_INVALID, [](DCState& s) { return s.textColour; });
}

int SetROP2(HDC hdc, int mode)
{
    if (mode < R2_BLACK || mode > R2_WHITE)
        return 0;
    return setField(hdc, 0, [&](DCState& s) { return std::exchange(s.rop2, mode); });
}

int GetROP2(HDC hdc)
{
    return setField(hdc, 0, [](DCState& s) { return s.rop2; });
}

int SetStretchBltMode(HDC hdc, int mode)
{
    if (mode < BLACKONWHITE || mode > HALFTONE)
        return 0;
    return setField(hdc, 0, [&](DCState& s) { return std::exchange(s.stretchMode, mode); });
}

int GetStretchBltMode(HDC hdc)
{
    return setField(hdc, 0, [](DCState& s) { return s.stretchMode; });
}

int SetMapMode(HDC hdc, int mode)
{
    if (mode != MM_TEXT && mode != MM_ANISOTROPIC)
        return 0;
    return setField(hdc, 0, [&](DCState& s) {
        const int old = s.mapMode;
        s.mapMode = mode;
        // MM_TEXT puts the extents back to 1:1, so a later switch to MM_ANISOTROPIC starts
        // unscaled. The origins stay as they are.
        if (mode == MM_TEXT)
            s.windowExt = SIZE{1, 1}, s.viewportExt = SIZE{1, 1};
        return old;
    });
}

int GetMapMode(HDC hdc)
{
    return setField(hdc, 0, [](DCState& s) { return s.mapMode; });
}

BOOL SetWindowExtEx(HDC hdc, int x, int y, SIZE* old)
{
    return setField(hdc, FALSE, [&](DCState& s) -> BOOL {
        if (old)
            *old = s.windowExt;
        if (s.mapMode != MM_ANISOTROPIC)
            return TRUE;  // fixed extents ignore it
        // toDevice divides by the window extent, so zero is refused. The old extent has been
        // written by then, even though the call fails.
        if (x == 0 || y == 0)
            return FALSE;
        s.windowExt = SIZE{x, y};
        return TRUE;
    });
}

BOOL SetViewportExtEx(HDC hdc, int x, int y, SIZE* old)
{
    return setField(hdc, FALSE, [&](DCState& s) -> BOOL {
        if (old)
            *old = s.viewportExt;
        if (s.mapMode != MM_ANISOTROPIC)
            return TRUE;
        // Here toLogical is the one that would divide by zero.
        if (x == 0 || y == 0)
            return FALSE;
        s.viewportExt = SIZE{x, y};
        return TRUE;
    });
}

BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* old)
{
    return setField(hdc, FALSE, [&](DCState& s) -> BOOL {
        if (old)
            *old = s.windowOrg;
        // Unlike the extents, the origins count in both mapping modes.
        s.windowOrg = POINT{x, y};
        return TRUE;
    });
}

BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* old)
{
    return setField(hdc, FALSE, [&](DCState& s) -> BOOL {
        if (old)
            *old = s.viewportOrg;
        s.viewportOrg = POINT{x, y};
        return TRUE;
    });
}

BOOL GetWindowExtEx(HDC hdc, SIZE* size)
{
    return setField(hdc, FALSE, [&](DCState& s) -> BOOL {
        if (size)
            *size = s.windowExt;
        return TRUE;
    });
}

BOOL GetViewportExtEx(HDC hdc, SIZE* size)
{
    return setField(hdc, FALSE, [&](DCState& s) -> BOOL {
        if (size)
            *size = s.viewportExt;
        return TRUE;
    });
}

// Converts the points in place; a count of 0 succeeds.
BOOL LPtoDP(HDC hdc, POINT* points, int count)
{
    return setField(hdc, FALSE, [&](DCState& s) -> BOOL {
        if (!points || count < 0)
            return FALSE;
        for (int i = 0; i < count; ++i)
            points[i] = toDevice(s, points[i].x, points[i].y);
        return TRUE;
    });
}

BOOL DPtoLP(HDC hdc, POINT* points, int count)
{
    return setField(hdc, FALSE, [&](DCState& s) -> BOOL {
        if (!points || count < 0)
            return FALSE;
        for (int i = 0; i < count; ++i)
            points[i] = toLogical(s, points[i].x, points[i].y);
        return TRUE;
    });
}

HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL)
{
    auto guard = lock();
    DC* dc = liveDC(hdc);
    if (!dc || !Table::instance().find(palette, Kind::Palette))
        return 0;
    return std::exchange(dc->state.palette, palette);
}

UINT RealizePalette(HDC hdc)
{
    auto guard = lock();
    // Every surface is 32-bit: no entry ever needs mapping.
    return liveDC(hdc) ? 0 : UINT(GDI_ERROR);
}

namespace plat {

// The surface is not marked as selected, so several surface DCs can share it. The visible region
// is copied, and a bad region handle ends the call before the DC enters the table.
HDC createSurfaceDC(HBITMAP surface, POINT origin, HRGN visible)
{
    auto guard = lock();
    Bitmap* b = findBitmap(surface);
    if (!b || b->stock)
        return 0;
    auto dc = std::make_unique<DC>();
    dc->memory = false;
    dc->surfaceOwner = surface;
    dc->origin = origin;
    if (visible) {
        const Region* r = Table::instance().get<Region>(visible, Kind::Region);
        if (!r)
            return 0;
        dc->hasVisible = true;
        dc->visible = r->set;
    }
    dc->state.brush = GetStockObject(WHITE_BRUSH);
    dc->state.pen = GetStockObject(BLACK_PEN);
    dc->state.palette = GetStockObject(DEFAULT_PALETTE);
    dc->state.font = stockFont(SYSTEM_FONT);
    return addDC(std::move(dc));
}

bool setSurfaceDCArea(HDC hdc, POINT origin, HRGN visible)
{
    auto guard = lock();
    DC* dc = liveDC(hdc);
    if (!dc || dc->memory)
        return false;
    // The region is checked before anything is changed, so a failed call leaves the DC as it was.
    if (visible) {
        const Region* r = Table::instance().get<Region>(visible, Kind::Region);
        if (!r)
            return false;
        dc->visible = r->set;
    }
    // Without a region the whole surface counts as visible; the old set stays behind but reachable
    // no longer looks at it.
    dc->hasVisible = visible != 0;
    dc->origin = origin;
    return true;
}

}  // namespace plat
