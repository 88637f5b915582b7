#pragma once
// Plane geometry values: integer points, sizes, rectangles and polygons, and
// points and lines with double coordinates. Plain values, copied bitwise.
//
// Stream records (field by field, never the struct):
//   point/size big-endian   8 bytes: x, y as signed 32-bit big-endian
//   point native            8 bytes: x, y as signed 32-bit little-endian
//   rectangle big-endian   16 bytes: left, top, right, bottom, 32-bit big-endian
//   double point           16 bytes: x, y as IEEE doubles, little-endian
// Every record operation answers true only when all its bytes moved, so a
// truncated record never passes for a good one.

#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "GContainers.h"
#include "GString.h"

class GStream;

struct GPoint {
    int32_t x = 0;
    int32_t y = 0;

    GPoint() = default;
    GPoint(int32_t px, int32_t py) : x(px), y(py) {}

    bool readBE(GStream& stream);
    bool writeBE(GStream& stream) const;
    bool readLE(GStream& stream);
    bool writeLE(GStream& stream) const;
    // The native record, as the layer record stores positions.
    bool read(GStream& stream);
    bool write(GStream& stream) const;
    // "(x, y)"
    GString toString() const;

    GPoint operator+(const GPoint& o) const { return GPoint(x + o.x, y + o.y); }
    GPoint operator-(const GPoint& o) const { return GPoint(x - o.x, y - o.y); }
    bool operator==(const GPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const GPoint& o) const { return !(*this == o); }
};

// Same record layout as GPoint (the pixel-map record stores its size so).
struct GSize {
    int32_t width = 0;
    int32_t height = 0;

    GSize() = default;
    GSize(int32_t w, int32_t h) : width(w), height(h) {}

    bool readBE(GStream& stream);
    bool writeBE(GStream& stream) const;
    // "(width, height)"
    GString toString() const;

    bool operator==(const GSize& o) const { return width == o.width && height == o.height; }
    bool operator!=(const GSize& o) const { return !(*this == o); }
};

struct P2D {
    double x = 0.0;
    double y = 0.0;

    P2D() = default;
    P2D(double px, double py) : x(px), y(py) {}

    double length() const;
    // (x cos a + y sin a, -x sin a + y cos a), a in radians.
    P2D rotated(double a) const;
    bool read(GStream& stream);
    bool write(GStream& stream) const;

    P2D operator+(const P2D& o) const { return P2D(x + o.x, y + o.y); }
    P2D operator-(const P2D& o) const { return P2D(x - o.x, y - o.y); }
    P2D operator*(double f) const { return P2D(x * f, y * f); }
    bool operator==(const P2D& o) const { return x == o.x && y == o.y; }
    bool operator!=(const P2D& o) const { return !(*this == o); }
};
using GDPoint = P2D;

// Angle of the vector from -> to, clockwise from straight up (0, -1) on the
// screen: 0 up, pi/2 right, pi down, up to just under 2 pi; 0 for a zero vector.
double directionAngle(const P2D& from, const P2D& to);

// Right and bottom are exclusive. Empty means a zero width or height; a
// rectangle with left > right is not empty, only not normalised.
struct ClipRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    ClipRect() = default;
    ClipRect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}
    ClipRect(const GPoint& origin, const GSize& size);
    explicit ClipRect(const GSize& size);
    // The empty rectangle at the point.
    explicit ClipRect(const GPoint& point);
    // Corner to corner as given, not normalised.
    ClipRect(const GPoint& first, const GPoint& second);
    // Each coordinate truncated toward zero.
    ClipRect(const P2D& first, const P2D& second);

    GSize size() const { return GSize(right - left, bottom - top); }
    bool isEmpty() const { return left == right || top == bottom; }

    ClipRect normalized() const;
    void normalize();

    ClipRect operator+(const GPoint& p) const;
    ClipRect operator-(const GPoint& p) const;
    ClipRect operator+=(const GPoint& p);
    ClipRect operator-=(const GPoint& p);

    ClipRect inflated(int n) const;
    void inflate(int n);

    ClipRect united(const ClipRect& other) const;
    // An empty rectangle becomes the other one.
    void unite(const ClipRect& other);
    // Disjoint rectangles give all zero; an axis without overlap becomes 0..0.
    ClipRect intersected(const ClipRect& other) const;

    bool contains(const GPoint& p) const;
    bool contains(const ClipRect& other) const;
    bool operator==(const ClipRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const ClipRect& o) const { return !(*this == o); }

    void setBottomRight(const GPoint& p)
    {
        right = p.x;
        bottom = p.y;
    }
    ClipRect leftEdge() const { return ClipRect(left, top, left, bottom); }
    ClipRect topEdge() const { return ClipRect(left, top, right, top); }
    void clear() { *this = ClipRect(); }

    bool readBE(GStream& stream);
    bool writeBE(GStream& stream) const;
};
using GRect = ClipRect;

// The infinite line through two points.
struct GDLine {
    double x1 = 0.0;
    double y1 = 0.0;
    double x2 = 0.0;
    double y2 = 0.0;

    GDLine() = default;
    GDLine(double ax, double ay, double bx, double by) : x1(ax), y1(ay), x2(bx), y2(by) {}
    GDLine(const P2D& a, const P2D& b) : x1(a.x), y1(a.y), x2(b.x), y2(b.y) {}

    P2D first() const { return P2D(x1, y1); }
    P2D second() const { return P2D(x2, y2); }

    // (-(y2 - y1), x2 - x1), not normalised.
    P2D normal() const;
    double length() const;
    // The unit vector from the first point to the second; (0, 0) when they coincide.
    P2D direction() const;
    // 0 with the crossing point of the two infinite lines, or 1 (point left
    // alone) when they are parallel.
    int intersection(const GDLine& other, P2D& point) const;
    // The point of the line nearest to p; the line's point when both of its
    // points coincide.
    P2D perpendicularFoot(const P2D& p) const;
    double distanceTo(const P2D& p) const;
};

// A polygon: its corner points in order.
class GPolygon : public GVector<GPoint> {
public:
    using GVector<GPoint>::GVector;

    // Inserts [first, last) before index at (0..count).
    template <typename It>
    void insertRange(std::size_t at, It first, It last)
    {
        if (at > size())
            throw std::out_of_range("vector");
        insert(begin() + static_cast<std::ptrdiff_t>(at), first, last);
    }
    // Removes the points from index from (0..count) to the end.
    void eraseFrom(std::size_t from)
    {
        if (from > size())
            throw std::out_of_range("vector");
        erase(begin() + static_cast<std::ptrdiff_t>(from), end());
    }
};
