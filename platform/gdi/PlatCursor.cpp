// Cursors and icons: the standard shapes, cursor resources, the shown cursor
// and masked drawing.

#include "PlatCursor.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include "PlatBitmap.h"
#include "PlatCursor_p.h"
#include "PlatGdi.h"
#include "PlatSystem.h"

namespace plat::gdi {
namespace {

constexpr int32_t kStandardSize = 32;

// A 32 x 32 shape: ink pixels black, with a one-pixel white outline, the rest
// transparent.
class Shape {
public:
    // The right and bottom edges are exclusive, and clipping to the grid lets the other drawing
    // methods run over its border freely.
    void rect(int x0, int y0, int x1, int y1)
    {
        for (int y = std::max(y0, 0); y < std::min(y1, kStandardSize); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, kStandardSize); ++x)
                m_ink[y][x] = true;
    }
    // A line two pixels thick.
    void line(int x0, int y0, int x1, int y1)
    {
        // The longer axis sets the step count, so the line has no gaps: from (9, 5) to (22, 26)
        // there are 21 steps, and step 10 lands on (15, 15). Equal end points give 0 steps, hence
        // the guard against dividing by it, and leave one 2 x 2 dot.
        const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        for (int i = 0; i <= steps; ++i) {
            const int x = x0 + (steps ? (x1 - x0) * i / steps : 0);
            const int y = y0 + (steps ? (y1 - y0) * i / steps : 0);
            rect(x, y, x + 2, y + 2);
        }
    }
    void arrow(int x0, int y0)
    {
        // Row y of the head is 1 + y * 2 / 3 pixels wide: 1 at the tip, 3 in row 3 and 11 in row
        // 15. The line afterwards adds the shaft.
        for (int y = 0; y < 16; ++y)
            rect(x0, y0 + y, x0 + 1 + y * 2 / 3, y0 + y + 1);
        line(x0 + 4, y0 + 12, x0 + 8, y0 + 20);
    }
    void ring(int cx, int cy, int r)
    {
        for (int y = 0; y < kStandardSize; ++y)
            for (int x = 0; x < kStandardSize; ++x) {
                // Comparing squared distances avoids a root: for r = 11 the pixels between 81 and
                // 121 are set, a band about two pixels wide.
                const int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                if (d <= r * r && d >= (r - 2) * (r - 2))
                    m_ink[y][x] = true;
            }
    }
    void toIcon(Icon& icon) const
    {
        // Mask 1 with colour 0 leaves the target visible, so the icon starts out fully
        // transparent; ink and outline then switch the mask to 0.
        icon.width = icon.height = kStandardSize;
        icon.colour.assign(kStandardSize * kStandardSize, 0);
        icon.mask.assign(kStandardSize * kStandardSize, 1);
        for (int y = 0; y < kStandardSize; ++y)
            for (int x = 0; x < kStandardSize; ++x) {
                const std::size_t i = std::size_t(y * kStandardSize + x);
                bool edge = false;
                // A pixel counts as edge when any of its 3 x 3 neighbourhood is ink, which
                // includes diagonals. Ink is tested first below, so the outline never covers it.
                // Ink at the grid's border has no outline on that side.
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx >= 0 && ny >= 0 && nx < kStandardSize && ny < kStandardSize && m_ink[ny][nx])
                            edge = true;
                    }
                if (m_ink[y][x]) {
                    icon.mask[i] = 0;
                } else if (edge) {
                    icon.mask[i] = 0;
                    icon.colour[i] = 0x00FFFFFF;
                }
            }
    }

private:
    bool m_ink[kStandardSize][kStandardSize] = {};
};

struct Standard {
    uint32_t id;
    int hotX, hotY;
};
// An id needs an entry here and a case in drawStandard: without the entry makeStandard answers 0,
// without the case the cursor is fully transparent. Hot spots have to follow the drawn shape, as
// (15, 2) sits on the tip of the upward arrow.
const Standard kStandards[] = {
    {32512, 0, 0},   {32513, 15, 15}, {32514, 15, 15}, {32515, 15, 15}, {32516, 15, 2},
    {32642, 15, 15}, {32643, 15, 15}, {32644, 15, 15}, {32645, 15, 15}, {32646, 15, 15},
    {32648, 15, 15}, {32649, 5, 0},   {32650, 0, 0},   {32651, 0, 0},
};

const Standard* standardOf(uint32_t id)
{
    for (const Standard& s : kStandards)
        if (s.id == id)
            return &s;
    return nullptr;
}

// The shapes by standard cursor id (the IDC_ values of PlatCursor.h).
void drawStandard(uint32_t id, Shape& s)
{
    switch (id) {
    case 32512: s.arrow(0, 0); break;
    case 32513: s.rect(15, 4, 17, 28); s.rect(11, 3, 21, 5); s.rect(11, 27, 21, 29); break;
    case 32514:
        s.rect(8, 3, 24, 5); s.rect(8, 27, 24, 29);
        s.line(9, 5, 22, 26); s.line(22, 5, 9, 26);
        break;
    case 32515: s.rect(15, 3, 17, 29); s.rect(3, 15, 29, 17); break;
    case 32516: s.rect(15, 2, 17, 29); s.line(15, 2, 9, 10); s.line(15, 2, 21, 10); break;
    case 32642:
        s.line(6, 6, 24, 24);
        s.rect(6, 6, 13, 8);
        s.rect(6, 6, 8, 13);
        s.rect(19, 24, 26, 26);
        s.rect(24, 19, 26, 26);
        break;
    case 32643:
        s.line(24, 6, 6, 24);
        s.rect(19, 6, 26, 8);
        s.rect(24, 6, 26, 13);
        s.rect(6, 24, 13, 26);
        s.rect(6, 19, 8, 26);
        break;
    case 32644:
        s.rect(3, 15, 29, 17);
        s.line(3, 15, 9, 9);
        s.line(3, 15, 9, 21);
        s.line(28, 15, 22, 9);
        s.line(28, 15, 22, 21);
        break;
    case 32645:
        s.rect(15, 3, 17, 29);
        s.line(15, 3, 9, 9);
        s.line(15, 3, 21, 9);
        s.line(15, 28, 9, 22);
        s.line(15, 28, 21, 22);
        break;
    case 32646:
        s.rect(15, 3, 17, 29); s.rect(3, 15, 29, 17);
        s.line(15, 3, 11, 7); s.line(15, 3, 19, 7); s.line(15, 28, 11, 24); s.line(15, 28, 19, 24);
        s.line(3, 15, 7, 11); s.line(3, 15, 7, 19); s.line(28, 15, 24, 11); s.line(28, 15, 24, 19);
        break;
    case 32648: s.ring(15, 15, 11); s.line(8, 8, 22, 22); break;
    case 32649: s.rect(4, 0, 8, 14); s.rect(4, 10, 18, 24); break;
    case 32650: s.arrow(0, 0); s.rect(16, 18, 26, 20); s.rect(16, 28, 26, 30); s.line(17, 20, 24, 27); break;
    case 32651: s.arrow(0, 0); s.ring(22, 20, 5); s.rect(21, 27, 24, 30); break;
    default: break;
    }
}

// Loaded resource cursors by module and name; they live as long as the program.
std::map<std::pair<HINSTANCE, std::string>, HICON>& loadedCursors()
{
    // The map is allocated once and not freed, so no destructor runs at exit while cursors may
    // still be in use. It has no lock of its own; LoadCursorA holds the lock around it.
    static auto* m = new std::map<std::pair<HINSTANCE, std::string>, HICON>;
    return *m;
}

std::string lowered(const char* name)
{
    // Folding ASCII letters alone keeps the key independent of the locale; "Hand" and "HAND" share
    // one entry.
    std::string s(name);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

HICON makeStandard(uint32_t id)
{
    const Standard* s = standardOf(id);
    if (!s)
        return 0;
    const HICON handle = plat::standardCursor(id);
    // The handle is fixed by the id, so a second request finds the icon made by the first and
    // draws nothing.
    if (Table::instance().find(handle, Kind::Icon))
        return handle;
    auto icon = std::make_unique<Icon>();
    // DestroyIcon answers TRUE for a stock icon but keeps it, so one caller cannot take a shared
    // cursor from the others.
    icon->stock = true;
    icon->isIcon = false;
    icon->hotX = s->hotX;
    icon->hotY = s->hotY;
    Shape shape;
    drawStandard(id, shape);
    shape.toIcon(*icon);
    return Table::instance().addFixed(handle, std::move(icon)) ? handle : 0;
}

HICON loadResourceCursor(HINSTANCE instance, const char* name)
{
    auto key = std::make_pair(instance, lowered(name));
    auto it = loadedCursors().find(key);
    if (it != loadedCursors().end())
        return it->second;
    const plat::ResourceEntry* entry = plat::findResource(instance, plat::ResourceKind::Cursor, name);
    if (!entry)
        return 0;
    const HBITMAP loaded = plat::dibSectionFromPacked(entry->data, entry->size);
    auto icon = std::make_unique<Icon>();
    // A picture that could not be decoded gives handle 0, which bitmapPixels reports as false. The
    // pixels are copied into the icon, so the temporary bitmap can go before the result is
    // examined.
    const bool read = bitmapPixels(loaded, icon->width, icon->height, icon->colour);
    DeleteObject(loaded);
    if (!read)
        return 0;
    // The handle stays in the cache, so it must survive DestroyCursor; otherwise later loads would
    // be given a dead handle.
    icon->stock = true;
    icon->isIcon = false;
    icon->hotX = entry->hotSpotX;
    icon->hotY = entry->hotSpotY;
    // The picture's alpha is the mask: half transparent or less shows the target.
    icon->mask.assign(icon->colour.size(), 0);
    for (std::size_t i = 0; i < icon->colour.size(); ++i) {
        // Alpha 127 becomes transparent and 128 opaque. A transparent pixel's colour must be 0,
        // because drawing inverts the target with it and any other value would show.
        if ((icon->colour[i] >> 24) < 128) {
            icon->mask[i] = 1;
            icon->colour[i] = 0;
        } else {
            icon->colour[i] &= 0x00FFFFFF;
        }
    }
    const HICON handle = Table::instance().add(std::move(icon), Kind::Icon);
    // Failures are not remembered, so a later call searches for the resource again.
    if (handle)
        loadedCursors()[key] = handle;
    return handle;
}

// Rows for CreateBitmap: 32-bit pixels need no padding.
HBITMAP bitmapOf(int32_t w, int32_t h, const uint32_t* pixels) { return CreateBitmap(w, h, 1, 32, pixels); }

}  // namespace

Icon* findIcon(HICON handle)
{
    if (Icon* icon = Table::instance().get<Icon>(handle, Kind::Icon))
        return icon;
    // A standard handle carries the icon kind in its low 4 bits and the cursor id above them, so
    // id 0x7F00 is found again by shifting right by 4. This lets such a handle work before
    // LoadCursorA was asked for it; the icon is made on the spot.
    if ((handle & 0xF) == uint32_t(Kind::Icon) && standardOf(handle >> 4) && makeStandard(handle >> 4))
        return Table::instance().get<Icon>(handle, Kind::Icon);
    return nullptr;
}

bool bitmapPixels(HBITMAP bitmap, int32_t& width, int32_t& height, std::vector<uint32_t>& pixels)
{
    Bitmap* b = findBitmap(bitmap);
    if (!b || b->width <= 0 || b->height <= 0)
        return false;
    // The surface is brought up to date before it is read, or the copy below could miss what the
    // bitmap's own bits hold.
    if (b->shadowed())
        b->pull();
    width = b->width;
    height = b->height;
    pixels.resize(std::size_t(width) * std::size_t(height));
    // Rows are copied one at a time because the surface has its own row step, while the result is
    // packed with exactly width pixels per row. The outputs are not touched when the answer is
    // false.
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* row = b->surface.row(y);
        std::copy(row, row + width, pixels.begin() + std::ptrdiff_t(y) * width);
    }
    return true;
}

// Masked drawing in two steps: ANDing the mask clears the target where the mask is 0 and keeps it
// where it is 1, then inverting with the colour fills the cleared pixels. A pixel with mask 1 and
// a white colour inverts the target. Both vectors must hold w * h entries.
bool drawMasked(HDC hdc, int x, int y, int cx, int cy, int32_t w, int32_t h, const std::vector<uint32_t>& colour,
                const std::vector<uint8_t>& mask, bool drawMask, bool drawColour)
{
    if (!findDC(hdc) || w <= 0 || h <= 0)
        return false;
    std::vector<uint32_t> maskPixels(mask.size());
    for (std::size_t i = 0; i < mask.size(); ++i)
        maskPixels[i] = mask[i] ? 0x00FFFFFF : 0;
    const HBITMAP maskBitmap = bitmapOf(w, h, maskPixels.data());
    const HBITMAP colourBitmap = bitmapOf(w, h, colour.data());
    const HDC source = CreateCompatibleDC(hdc);
    bool ok = maskBitmap && colourBitmap && source;
    if (ok) {
        // With COLORONCOLOR both passes pick the same source pixels at any size; averaging would
        // give partial mask values and blend the edges. The mode belongs to the caller's DC and is
        // put back afterwards.
        const int oldMode = SetStretchBltMode(hdc, COLORONCOLOR);
        const HGDIOBJ old = SelectObject(source, maskBitmap);
        if (drawMask)
            ok = StretchBlt(hdc, x, y, cx, cy, source, 0, 0, w, h, SRCAND) != FALSE;
        SelectObject(source, colourBitmap);
        if (ok && drawColour)
            ok = StretchBlt(hdc, x, y, cx, cy, source, 0, 0, w, h, SRCINVERT) != FALSE;
        // DeleteObject refuses a bitmap that is still selected, so the old one goes back in before
        // the clean-up below.
        SelectObject(source, old);
        SetStretchBltMode(hdc, oldMode);
    }
    DeleteDC(source);
    DeleteObject(maskBitmap);
    DeleteObject(colourBitmap);
    return ok;
}

}  // namespace plat::gdi

using namespace plat::gdi;

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    if (!name)
        return 0;
    // The lock is taken again by calls further down, such as CreateBitmap's and StretchBlt's users
    // here, so it has to be one the same thread may enter repeatedly.
    auto guard = lock();
    // A small integer passed as the name is a standard cursor's id, valid with instance 0 alone;
    // an integer together with a module answers 0.
    if (IS_INTRESOURCE(name))
        return instance ? 0 : makeStandard(uint32_t(reinterpret_cast<uintptr_t>(name)));
    return loadResourceCursor(instance, name);
}

HCURSOR SetCursor(HCURSOR cursor)
{
    {
        // An unknown handle leaves the shown cursor as it is, while 0 is passed on. The inner
        // block ends the lock, so plat::setCursor runs without it.
        auto guard = lock();
        if (cursor && !findIcon(cursor))
            return 0;
    }
    return plat::setCursor(cursor);
}

HCURSOR GetCursor() { return plat::currentCursor(); }

HICON CreateIconIndirect(const ICONINFO* info)
{
    if (!info)
        return 0;
    auto guard = lock();
    auto icon = std::make_unique<Icon>();
    int32_t mw = 0, mh = 0;
    std::vector<uint32_t> maskPixels;
    // Pixels are copied out of both bitmaps, so they remain the caller's to delete.
    if (!bitmapPixels(info->hbmMask, mw, mh, maskPixels))
        return 0;
    icon->isIcon = info->fIcon != FALSE;
    icon->hotX = int32_t(info->xHotspot);
    icon->hotY = int32_t(info->yHotspot);
    if (info->hbmColor) {
        if (!bitmapPixels(info->hbmColor, icon->width, icon->height, icon->colour) || icon->width != mw ||
            icon->height != mh)
            return 0;
        icon->mask.resize(maskPixels.size());
        for (std::size_t i = 0; i < maskPixels.size(); ++i) {
            icon->mask[i] = (maskPixels[i] & 0xFFFFFF) ? 1 : 0;
            icon->colour[i] &= 0x00FFFFFF;
        }
    } else {
        // Without a colour bitmap the mask holds two pictures, one above the other, so its height
        // must be even: 32 x 64 makes a 32 x 32 icon.
        if (mh < 2 || mh % 2)
            return 0;
        icon->monochrome = true;
        icon->width = mw;
        icon->height = mh / 2;
        const std::size_t n = std::size_t(mw) * std::size_t(icon->height);
        icon->mask.resize(n);
        icon->colour.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            icon->mask[i] = (maskPixels[i] & 0xFFFFFF) ? 1 : 0;
            // The lower half starts n pixels in. Upper and lower bits together mean: 0, 0 black;
            // 0, 1 white; 1, 0 transparent; 1, 1 inverts the target.
            icon->colour[i] = (maskPixels[n + i] & 0xFFFFFF) ? 0x00FFFFFF : 0;
        }
    }
    // A cursor's hot spot is forced inside the picture, so 40 in a width of 32 becomes 31. An icon
    // ignores the given one and takes its centre, 16 for 32.
    if (!icon->isIcon) {
        icon->hotX = std::min(std::max(icon->hotX, 0), icon->width - 1);
        icon->hotY = std::min(std::max(icon->hotY, 0), icon->height - 1);
    } else {
        icon->hotX = icon->width / 2;
        icon->hotY = icon->height / 2;
    }
    return Table::instance().add(std::move(icon), Kind::Icon);
}

// The reverse of CreateIconIndirect: the two bitmaps are new ones that the caller must delete. A
// monochrome icon gets its colour half back below the mask, in a bitmap of double height, and no
// colour bitmap.
BOOL GetIconInfo(HICON handle, ICONINFO* info)
{
    if (!info)
        return FALSE;
    auto guard = lock();
    const Icon* icon = findIcon(handle);
    if (!icon)
        return FALSE;
    const std::size_t n = icon->mask.size();
    std::vector<uint32_t> maskPixels(icon->monochrome ? 2 * n : n);
    for (std::size_t i = 0; i < n; ++i) {
        maskPixels[i] = icon->mask[i] ? 0x00FFFFFF : 0;
        if (icon->monochrome)
            maskPixels[n + i] = icon->colour[i] & 0x00FFFFFF;
    }
    ICONINFO out{};
    out.fIcon = icon->isIcon ? TRUE : FALSE;
    out.xHotspot = DWORD(icon->hotX);
    out.yHotspot = DWORD(icon->hotY);
    out.hbmMask = bitmapOf(icon->width, icon->monochrome ? 2 * icon->height : icon->height, maskPixels.data());
    out.hbmColor = icon->monochrome ? 0 : bitmapOf(icon->width, icon->height, icon->colour.data());
    // If either bitmap is lacking, the other is given back, and info is left unwritten because the
    // result was collected in out.
    if (!out.hbmMask || (!icon->monochrome && !out.hbmColor)) {
        DeleteObject(out.hbmMask);
        DeleteObject(out.hbmColor);
        return FALSE;
    }
    *info = out;
    return TRUE;
}

BOOL DrawIconEx(HDC hdc, int x, int y, HICON handle, int cx, int cy, UINT, HBRUSH, UINT flags)
{
    auto guard = lock();
    const Icon* icon = findIcon(handle);
    // DI_NORMAL is DI_MASK and DI_IMAGE together, so this refuses flags with neither. Each can
    // also be given alone, which runs just that one of drawMasked's two steps.
    if (!icon || !(flags & DI_NORMAL))
        return FALSE;
    if (cx == 0)
        cx = icon->width;
    if (cy == 0)
        cy = icon->height;
    return drawMasked(hdc, x, y, cx, cy, icon->width, icon->height, icon->colour, icon->mask, flags & DI_MASK,
                      flags & DI_IMAGE)
               ? TRUE
               : FALSE;
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) { return DrawIconEx(hdc, x, y, icon, 0, 0, 0, 0, DI_NORMAL); }

BOOL DestroyIcon(HICON handle)
{
    auto guard = lock();
    Icon* icon = findIcon(handle);
    if (!icon)
        return FALSE;
    if (icon->stock)
        return TRUE;
    // Here the icon object goes away, so the pointer from findIcon must not be used after this
    // call.
    Table::instance().remove(handle);
    return TRUE;
}

BOOL DestroyCursor(HCURSOR cursor) { return DestroyIcon(cursor); }
