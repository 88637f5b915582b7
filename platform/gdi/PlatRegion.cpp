// Region objects and the clip regions of DCs.

#include <algorithm>
#include <new>

#include "PlatGdi.h"
#include "PlatGdi_p.h"

using namespace plat::gdi;

namespace {

// Keeps regions as PixelSet values behind table handles and gives each DC a clip set of its own.
// The Create functions build a set through make, which locks, registers the result and turns
// exhausted memory into a 0 handle. The other calls look their handles up under the same lock, and
// those that change or measure a region return the kind of the resulting set. Clip sets are in
// device coordinates: SelectClipRgn copies a region unconverted, while the clip rectangle calls
// convert from logical coordinates first and GetClipBox converts back.
Region* findRegion(HRGN h) { return Table::instance().get<Region>(h, Kind::Region); }

HRGN addRegion(PixelSet set)
{
    auto region = std::make_unique<Region>();
    region->set = std::move(set);
    return Table::instance().add(std::move(region), Kind::Region);
}

// The lock is held while f builds the set as well as while it is registered. Only bad_alloc is
// caught.
template <class F>
HRGN make(F f)
{
    auto guard = lock();
    try {
        return addRegion(f());
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// Shapes made row by row have a height limit.
bool tooTall(int64_t top, int64_t bottom)
{
    return (bottom > top ? bottom - top : top - bottom) > PixelSet::kMaxShapeRows;
}

}  // namespace

// Has no height limit, unlike the curved shapes and polygons: a rectangle is one band however tall
// it is.
HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    return make([&] { return PixelSet::rect(left, top, right, bottom); });
}

HRGN CreateRectRgnIndirect(const RECT* rect)
{
    return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : 0;
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height)
{
    if (tooTall(top, bottom))
        return 0;
    return make([&] { return PixelSet::roundRect(left, top, right, bottom, width, height); });
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom)
{
    if (tooTall(top, bottom))
        return 0;
    return make([&] { return PixelSet::ellipse(left, top, right, bottom); });
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode)
{
    // Only ALTERNATE is accepted because PixelSet::polygon fills by the even-odd rule.
    if (!points || count < 0 || fillMode != ALTERNATE)
        return 0;
    // Finds the vertical extent first, so an oversized shape is refused before any row is made: y
    // from -40000 to 30000 is 70000 rows. With count 0 the extent stays 0 and passes.
    int64_t top = 0, bottom = 0;
    for (int i = 0; i < count; ++i) {
        top = i ? std::min<int64_t>(top, points[i].y) : points[i].y;
        bottom = i ? std::max<int64_t>(bottom, points[i].y) : points[i].y;
    }
    if (tooTall(top, bottom))
        return 0;
    return make([&] { return PixelSet::polygon(points, count); });
}

int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode)
{
    auto guard = lock();
    Region* d = findRegion(dst);
    Region* ra = findRegion(a);
    // RGN_COPY ignores b; reusing ra lets the shared null test below pass.
    Region* rb = mode == RGN_COPY ? ra : findRegion(b);
    if (!d || !ra || !rb)
        return ERROR;
    try {
        // combine returns a new set before dst is assigned, so dst may be the same region as a or
        // b. An unknown mode leaves dst as it was.
        switch (mode) {
        case RGN_COPY: d->set = ra->set; break;
        case RGN_AND: d->set = PixelSet::combine(ra->set, rb->set, PixelSet::Op::And); break;
        case RGN_OR: d->set = PixelSet::combine(ra->set, rb->set, PixelSet::Op::Or); break;
        case RGN_XOR: d->set = PixelSet::combine(ra->set, rb->set, PixelSet::Op::Xor); break;
        case RGN_DIFF: d->set = PixelSet::combine(ra->set, rb->set, PixelSet::Op::Diff); break;
        default: return ERROR;
        }
    } catch (const std::bad_alloc&) {
        return ERROR;
    }
    return d->set.kind();
}

int OffsetRgn(HRGN region, int dx, int dy)
{
    auto guard = lock();
    Region* r = findRegion(region);
    if (!r)
        return ERROR;
    r->set.offset(dx, dy);
    return r->set.kind();
}

BOOL PtInRegion(HRGN region, int x, int y)
{
    auto guard = lock();
    Region* r = findRegion(region);
    return r && r->set.contains(x, y) ? TRUE : FALSE;
}

int GetRgnBox(HRGN region, RECT* box)
{
    auto guard = lock();
    Region* r = findRegion(region);
    if (!r || !box)
        return ERROR;
    *box = r->set.box();
    return r->set.kind();
}

BOOL EqualRgn(HRGN a, HRGN b)
{
    auto guard = lock();
    Region* ra = findRegion(a);
    Region* rb = findRegion(b);
    if (!ra || !rb)
        return ERROR;
    return ra->set == rb->set ? TRUE : FALSE;
}

BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom)
{
    auto guard = lock();
    Region* r = findRegion(region);
    if (!r)
        return FALSE;
    r->set = PixelSet::rect(left, top, right, bottom);
    return TRUE;
}

int SelectClipRgn(HDC hdc, HRGN region)
{
    auto guard = lock();
    DC* dc = findDC(hdc);
    if (!dc)
        return ERROR;
    // A 0 handle removes the clip altogether, whereas an empty region is a clip that lets nothing
    // through.
    if (!region) {
        dc->state.hasClip = false;
        dc->state.clip = PixelSet();
        return reachable(*dc).kind();
    }
    Region* r = findRegion(region);
    if (!r)
        return ERROR;
    dc->state.hasClip = true;
    // A copy, so changing or deleting the region later does not alter the DC's clip.
    dc->state.clip = r->set;
    return reachable(*dc).kind();
}

namespace {

int clipWithRect(HDC hdc, int left, int top, int right, int bottom, PixelSet::Op op)
{
    auto guard = lock();
    DC* dc = findDC(hdc);
    if (!dc)
        return ERROR;
    // The arguments are logical coordinates, but the clip set is combined in device pixels.
    const RECT r = rectToDevice(dc->state, RECT{left, top, right, bottom});
    const PixelSet rect = PixelSet::rect(r.left, r.top, r.right, r.bottom);
    // Without this start value the clip would be empty, and both And and Diff would leave it
    // empty.
    if (!dc->state.hasClip) {
        // No clip region yet: everything the DC reaches.
        dc->state.clip = reachable(*dc);
        dc->state.hasClip = true;
    }
    dc->state.clip = PixelSet::combine(dc->state.clip, rect, op);
    // Reports what the DC can still reach, not the kind of the stored clip set.
    return reachable(*dc).kind();
}

}  // namespace

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    return clipWithRect(hdc, left, top, right, bottom, PixelSet::Op::And);
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    return clipWithRect(hdc, left, top, right, bottom, PixelSet::Op::Diff);
}

int GetClipBox(HDC hdc, RECT* box)
{
    auto guard = lock();
    DC* dc = findDC(hdc);
    if (!dc || !box)
        return ERROR;
    const PixelSet set = reachable(*dc);
    const RECT r = set.box();
    // Converts two opposite corners; the mapping may flip an axis, so the smaller and larger
    // values are sorted out again for the result.
    const POINT a = toLogical(dc->state, r.left, r.top);
    const POINT b = toLogical(dc->state, r.right, r.bottom);
    *box = RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    return set.kind();
}
