/*
 * Implements the arithmetic, clipping and stream records of integer points, sizes and rectangles
 * and of double points and lines. Records pass through an array of plain numbers handed to the
 * grecord helpers, so no struct layout reaches the stream. Union and intersection of rectangles
 * work axis by axis and share one collapse rule, and containment of a rectangle is built on
 * intersection. Distance to a line goes through the perpendicular foot, itself a crossing of two
 * lines.
 */
#include "GGeometry.h"

#include <algorithm>
#include <cmath>

#include "GRecord_p.h"
#include "GStream.h"

using grecord::Order;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The readBE/writeBE/readLE/writeLE forms also answer false on a stream that
// reports a failure; read/write look at the byte counts alone.
bool readPair(GStream& stream, int32_t& a, int32_t& b, Order order)
{
    // The array starts from the present values, so a slot that a short read leaves unfilled hands
    // back what was there.
    int32_t v[2] = {a, b};
    const bool whole = grecord::readInt32s(stream, v, 2, order);
    a = v[0];
    b = v[1];
    return whole;
}

bool writePair(GStream& stream, int32_t a, int32_t b, Order order)
{
    const int32_t v[2] = {a, b};
    return grecord::writeInt32s(stream, v, 2, order);
}

GString pairText(int32_t a, int32_t b)
{
    GString text;
    text.format("(%d, %d)", a, b);
    return text;
}

// One axis of a union or intersection: an axis whose low is not below its
// high collapses to 0..0.
void collapseUnlessOrdered(int32_t& low, int32_t& high)
{
    if (!(low < high))
        low = high = 0;
}

}  // namespace

bool GPoint::readBE(GStream& stream)
{
    return readPair(stream, x, y, Order::Big) && stream.good();
}

bool GPoint::writeBE(GStream& stream) const
{
    return writePair(stream, x, y, Order::Big) && stream.good();
}

bool GPoint::readLE(GStream& stream)
{
    return readPair(stream, x, y, Order::Little) && stream.good();
}

bool GPoint::writeLE(GStream& stream) const
{
    return writePair(stream, x, y, Order::Little) && stream.good();
}

bool GPoint::read(GStream& stream)
{
    return readPair(stream, x, y, Order::Little);
}

bool GPoint::write(GStream& stream) const
{
    return writePair(stream, x, y, Order::Little);
}

GString GPoint::toString() const
{
    return pairText(x, y);
}

bool GSize::readBE(GStream& stream)
{
    return readPair(stream, width, height, Order::Big) && stream.good();
}

bool GSize::writeBE(GStream& stream) const
{
    return writePair(stream, width, height, Order::Big) && stream.good();
}

GString GSize::toString() const
{
    return pairText(width, height);
}

double P2D::length() const
{
    return std::sqrt(x * x + y * y);
}

// A quarter turn (a = pi/2) takes (1, 0) to (0, -1), the opposite sense to GMatrix3::rotate for
// the same angle.
P2D P2D::rotated(double a) const
{
    const double c = std::cos(a);
    const double s = std::sin(a);
    return P2D(x * c + y * s, -x * s + y * c);
}

bool P2D::read(GStream& stream)
{
    double v[2] = {x, y};
    const bool whole = grecord::readDoubles(stream, v, 2);
    x = v[0];
    y = v[1];
    return whole;
}

bool P2D::write(GStream& stream) const
{
    const double v[2] = {x, y};
    return grecord::writeDoubles(stream, v, 2);
}

double directionAngle(const P2D& from, const P2D& to)
{
    const P2D d = to - from;
    const double len = d.length();
    if (len == 0.0)
        return 0.0;
    // The dot product with the reference (0, -1) is -d.y.
    double angle = std::acos(-d.y / len);
    // acos covers only 0..pi and cannot tell left from right, so a vector pointing left is
    // mirrored: d = (-1, 0) gives pi/2, which becomes 3 pi/2.
    if (d.x < 0.0)
        angle = 2.0 * kPi - angle;
    return angle;
}

ClipRect::ClipRect(const GPoint& origin, const GSize& size)
    : left(origin.x), top(origin.y), right(origin.x + size.width), bottom(origin.y + size.height)
{
}

ClipRect::ClipRect(const GSize& size) : right(size.width), bottom(size.height) {}

ClipRect::ClipRect(const GPoint& point) : left(point.x), top(point.y), right(point.x), bottom(point.y) {}

ClipRect::ClipRect(const GPoint& first, const GPoint& second)
    : left(first.x), top(first.y), right(second.x), bottom(second.y)
{
}

ClipRect::ClipRect(const P2D& first, const P2D& second)
    : left(static_cast<int32_t>(first.x)), top(static_cast<int32_t>(first.y)),
      right(static_cast<int32_t>(second.x)), bottom(static_cast<int32_t>(second.y))
{
}

ClipRect ClipRect::normalized() const
{
    ClipRect r = *this;
    r.normalize();
    return r;
}

void ClipRect::normalize()
{
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
}

ClipRect ClipRect::operator+(const GPoint& p) const
{
    return ClipRect(left + p.x, top + p.y, right + p.x, bottom + p.y);
}

ClipRect ClipRect::operator-(const GPoint& p) const
{
    return ClipRect(left - p.x, top - p.y, right - p.x, bottom - p.y);
}

ClipRect ClipRect::operator+=(const GPoint& p)
{
    *this = *this + p;
    return *this;
}

ClipRect ClipRect::operator-=(const GPoint& p)
{
    *this = *this - p;
    return *this;
}

// A negative n shrinks, and past the middle the edges cross: (0, 0, 4, 4) with n = -3 gives (3, 3,
// 1, 1), which isEmpty does not report.
ClipRect ClipRect::inflated(int n) const
{
    return ClipRect(left - n, top - n, right + n, bottom + n);
}

void ClipRect::inflate(int n)
{
    *this = inflated(n);
}

// The result spans any gap: (0, 0, 2, 2) and (5, 5, 8, 8) give (0, 0, 8, 8). Empty operands are
// dropped first, as their position would otherwise stretch it.
ClipRect ClipRect::united(const ClipRect& other) const
{
    if (other.isEmpty())
        return *this;
    if (isEmpty())
        return other;
    ClipRect r(std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
               std::max(bottom, other.bottom));
    // This acts only on crossed edges, such as x 10..5 united with 8..6, which gives 8..6 and so
    // 0..0.
    collapseUnlessOrdered(r.left, r.right);
    collapseUnlessOrdered(r.top, r.bottom);
    return r;
}

// When both are empty this takes the other's position, while united keeps its own.
void ClipRect::unite(const ClipRect& other)
{
    *this = isEmpty() ? other : united(other);
}

// Its own emptiness needs no test, since a zero-wide axis cannot end up with low below high.
// Rectangles apart in x only, such as (0, 0, 2, 5) and (4, 0, 6, 5), give (0, 0, 0, 5): empty,
// though not all zero.
ClipRect ClipRect::intersected(const ClipRect& other) const
{
    if (other.isEmpty())
        return ClipRect();
    ClipRect r(std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
               std::min(bottom, other.bottom));
    collapseUnlessOrdered(r.left, r.right);
    collapseUnlessOrdered(r.top, r.bottom);
    return r;
}

bool ClipRect::contains(const GPoint& p) const
{
    return left <= p.x && p.x < right && top <= p.y && p.y < bottom;
}

// Of the empty rectangles only the all-zero one counts as contained: (3, 3, 3, 3) intersects to
// all zero and so is not inside (0, 0, 9, 9). One with crossed edges fails too.
bool ClipRect::contains(const ClipRect& other) const
{
    return intersected(other) == other;
}

bool ClipRect::readBE(GStream& stream)
{
    int32_t v[4] = {left, top, right, bottom};
    const bool whole = grecord::readInt32s(stream, v, 4, Order::Big);
    *this = ClipRect(v[0], v[1], v[2], v[3]);
    return whole && stream.good();
}

bool ClipRect::writeBE(GStream& stream) const
{
    const int32_t v[4] = {left, top, right, bottom};
    return grecord::writeInt32s(stream, v, 4, Order::Big) && stream.good();
}

P2D GDLine::normal() const
{
    return P2D(-(y2 - y1), x2 - x1);
}

double GDLine::length() const
{
    return (second() - first()).length();
}

P2D GDLine::direction() const
{
    const double len = length();
    if (len == 0.0)
        return P2D();
    return (second() - first()) * (1.0 / len);
}

int GDLine::intersection(const GDLine& other, P2D& point) const
{
    const P2D d1 = second() - first();
    const P2D d2 = other.second() - other.first();
    // The cross product of the two directions, also 0 when either line's points coincide. The test
    // is exact, so nearly parallel lines still give a point, possibly very far away.
    const double e = d2.y * d1.x - d2.x * d1.y;
    if (e == 0.0)
        return 1;
    // t is the position along the other line, 0 at its first point and 1 at its second. For (0,
    // 0)-(2, 0) against (1, -1)-(1, 1), e = 4 and t = 0.5, so the point is (1, 0).
    const double t = (d1.x * (y1 - other.y1) + d1.y * (other.x1 - x1)) / e;
    point = other.first() + d2 * t;
    return 0;
}

P2D GDLine::perpendicularFoot(const P2D& p) const
{
    // A line whose points coincide has no direction: its one point is nearest.
    P2D foot = first();
    // The result code can be dropped because a failed intersection leaves foot as it was set. For
    // the line (0, 0)-(1, 0) and p = (3, 4), t is 3 and the foot (3, 0).
    GDLine(p, p + normal()).intersection(*this, foot);
    return foot;
}

double GDLine::distanceTo(const P2D& p) const
{
    return (p - perpendicularFoot(p)).length();
}
