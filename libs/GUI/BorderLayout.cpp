/*
 * Arranges a container's visible children at its four edges and in its centre, and works out the
 * size they need. The size queries and the placing each sort the children into regions anew, so no
 * state is kept between calls and a hidden or moved child counts from the next call on. North and
 * south span the full width; west, centre and east share the band between them.
 */
#include "BorderLayout.h"

#include <algorithm>

#include "GDebug.h"

namespace {

// The child placed in each region, null where there is none.
struct Regions {
    GcComponent* west = nullptr;
    GcComponent* north = nullptr;
    GcComponent* east = nullptr;
    GcComponent* south = nullptr;
    GcComponent* center = nullptr;
};

Regions regionsOf(const GcContainer& container)
{
    Regions r;
    for (GcComponent* child : container.getChildren()) {
        // A hidden child leaves its region empty, so the neighbours take its room.
        if (!child->isVisible())
            continue;
        switch (child->getLayoutRegion()) {
        case brWest: r.west = child; break;
        case brNorth: r.north = child; break;
        case brEast: r.east = child; break;
        case brSouth: r.south = child; break;
        case brCenter: r.center = child; break;
        }
    }
    return r;
}

GSize preferredOf(GcComponent* c)
{
    return c ? c->getPreferredSize() : GSize(0, 0);
}

}  // namespace

GSize BorderLayout::preferredLayoutSize(GcContainer& container)
{
    const Regions r = regionsOf(container);
    const GSize w = preferredOf(r.west), n = preferredOf(r.north), e = preferredOf(r.east), s = preferredOf(r.south),
                c = preferredOf(r.center);
    return GSize(std::max({n.width, s.width, w.width + c.width + e.width}),
                 std::max({w.height, c.height, e.height}) + n.height + s.height);
}

int BorderLayout::widthForHeight(GcContainer& container, int height)
{
    const Regions r = regionsOf(container);
    // North and south children that trade width for height leave the
    // height undetermined; the others take their preferred heights.
    int undetermined = 0;
    // The height left for the middle band. With height 103 and a fixed south of 20, a is 83; if
    // north trades width for height, the band gets 83 / 4 * 3 + 83 % 4 = 63.
    int a = height;
    for (GcComponent* edge : {r.north, r.south}) {
        if (!edge)
            continue;
        if (edge->hasHeightForWidth())
            ++undetermined;
        else
            a -= edge->getPreferredSize().height;
    }
    // C's division truncates toward zero and its remainder takes a's sign.
    if (undetermined == 2)
        a = a / 5 * 3 + a % 5;
    else if (undetermined == 1)
        a = a / 4 * 3 + a % 4;
    // The centre counts with its minimum width only, and the sides add to it. North and south
    // share no row with them, so they can only raise the sum.
    int result = r.center ? r.center->getSizeRange().minWidth : 0;
    for (GcComponent* side : {r.west, r.east}) {
        if (!side)
            continue;
        result += side->hasHeightForWidth() ? side->widthForHeight(a) : side->getPreferredSize().width;
    }
    if (r.north)
        result = std::max(result, r.north->getSizeRange().minWidth);
    if (r.south)
        result = std::max(result, r.south->getSizeRange().minWidth);
    return result;
}

int BorderLayout::heightForWidth(GcContainer&, int)
{
    GH_DEBUG_MESSAGE("X");
    return 0;
}

void BorderLayout::layoutContainer(GcContainer& container)
{
    const Regions r = regionsOf(container);
    const int w = container.getWidth();
    const int h = container.getHeight();
    int top = 0;
    if (r.north) {
        const int nh = r.north->getPreferredSize().height;
        r.north->setBounds(0, 0, w, nh);
        top = nh;
    }
    int bottom = h;
    if (r.south) {
        const int sh = r.south->getPreferredSize().height;
        bottom = h - sh;
        r.south->setBounds(0, bottom, w, sh);
    }
    // North and south are placed first because they bound this band. Height 100 with 20 and 30
    // leaves 50 from y 20; height 40 with 30 and 20 would give -10, so the band becomes 0.
    const int mid = std::max(0, bottom - top);
    int left = 0;
    if (r.west) {
        left = r.west->getPreferredSize().width;
        r.west->setBounds(0, top, left, mid);
    }
    int right = w;
    if (r.east) {
        const int ew = r.east->getPreferredSize().width;
        right = w - ew;
        r.east->setBounds(right, top, ew, mid);
    }
    if (r.center)
        r.center->setBounds(left, top, std::max(0, right - left), mid);
}
