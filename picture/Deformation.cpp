/*
 * Keeps a quad's corners, its image size, a forward matrix, the inverse and a valid flag together,
 * and resamples an image through the inverse. The corner setters, translate and the mirrors change
 * the ring and then call recalc, which judges it and rebuilds both matrices; rotate works the
 * other way, extending the matrix and reading the corners off it. render maps each destination
 * pixel back into the source and takes the picture position of its first pixel from boundingRect,
 * so a destination of another size comes out cropped or padded. read fills a temporary and assigns
 * it only once every field has arrived.
 */
#include "Deformation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "GRecord_p.h"
#include "GStream.h"
#include "PixMapARGB32.h"

namespace {

// Truncation toward zero into 32 bits; NaN gives 0, values beyond the range
// its ends, so that a hostile record cannot make a conversion overflow.
int32_t truncToInt32(double v)
{
    // NaN has to be caught first: both range tests below are false for it, and casting it to an
    // integer is undefined.
    if (!(v == v))
        return 0;
    if (v <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (v >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v);
}

// Corners that a quarter or half turn leaves a rounding error below an
// integer (99.99999999999997) count as that integer before truncating.
int32_t snapTrunc(double v)
{
    // An infinite v makes the difference NaN, so the test fails and v reaches the clamp unchanged.
    // 2.9999 is too far from 3 to snap and gives 2.
    const double nearest = std::round(v);
    if (std::fabs(v - nearest) <= 1e-7)
        v = nearest;
    return truncToInt32(v);
}

// Round half to even for |v| < 2^51: adding 1.5 * 2^52 leaves a unit in the
// last place of 1, so the sum is rounded to an integer by the current
// (nearest-even) mode, and 1.5 * 2^52 itself is even.
inline double roundHalfEven(double v)
{
    // 2.5 becomes 2 and 3.5 becomes 4. Building with value-changing floating-point optimisation
    // such as -ffast-math may cancel the two operations and hand v back unrounded.
    constexpr double magic = 0x1.8p52;
    return (v + magic) - magic;
}

}  // namespace

void Deformation::setRect(const ClipRect& rect)
{
    // Subtracted as doubles, so edges far apart cannot overflow an integer difference. The corner
    // setters leave this size alone; moving a corner stretches the same image.
    m_width = double(rect.right) - double(rect.left);
    m_height = double(rect.bottom) - double(rect.top);
    m_corners[0] = P2D(rect.left, rect.top);
    m_corners[1] = P2D(rect.right, rect.top);
    m_corners[2] = P2D(rect.right, rect.bottom);
    m_corners[3] = P2D(rect.left, rect.bottom);
    recalc();
}

void Deformation::setCorner(int i, const P2D& p)
{
    m_corners[wrap(i)] = p;
    recalc();
}

void Deformation::setCorners(int i, const P2D& p, const P2D& q)
{
    // With i = 3 the second point lands on corner 0. Both are stored before the one recalc, so a
    // half-moved ring is not judged.
    m_corners[wrap(i)] = p;
    m_corners[wrap(i + 1)] = q;
    recalc();
}

void Deformation::setCorners(int i, const P2D& p, const P2D& q, const P2D& r)
{
    m_corners[wrap(i)] = p;
    m_corners[wrap(i + 1)] = q;
    m_corners[wrap(i + 2)] = r;
    recalc();
}

void Deformation::setCorners(int i, const P2D& p, const P2D& q, const P2D& r, const P2D& s)
{
    m_corners[wrap(i)] = p;
    m_corners[wrap(i + 1)] = q;
    m_corners[wrap(i + 2)] = r;
    m_corners[wrap(i + 3)] = s;
    recalc();
}

void Deformation::translate(const P2D& offset)
{
    for (P2D& c : m_corners)
        c = c + offset;
    recalc();
}

void Deformation::mirror(double P2D::*axis)
{
    double lo = m_corners[0].*axis, hi = lo;
    for (const P2D& c : m_corners) {
        lo = std::min(lo, c.*axis);
        hi = std::max(hi, c.*axis);
    }
    // Corners at x 10 and 30 have their middle at 20, so 10 becomes 30 and 30 becomes 10 and the
    // extent stays. Mirroring reverses the turning direction of the ring, which recalc accepts.
    const double m = lo + (hi - lo) * 0.5;
    for (P2D& c : m_corners)
        c.*axis = 2 * m - c.*axis;
    recalc();
}

void Deformation::mirrorHorizontally()
{
    mirror(&P2D::x);
}

void Deformation::mirrorVertically()
{
    mirror(&P2D::y);
}

void Deformation::rotate(double angle, const P2D& centre)
{
    // The three steps are appended to the existing matrix, so turns accumulate. The corners are
    // then taken from the result instead of being turned themselves, which keeps them in agreement
    // with the matrix without a recalc.
    m_matrix.translate(-centre.x, -centre.y);
    m_matrix.rotate(angle);
    m_matrix.translate(centre.x, centre.y);
    m_inverse = m_matrix;
    m_inverse.invert();
    m_corners[0] = m_matrix.map(P2D(0, 0));
    m_corners[1] = m_matrix.map(P2D(m_width, 0));
    m_corners[2] = m_matrix.map(P2D(m_width, m_height));
    m_corners[3] = m_matrix.map(P2D(0, m_height));
}

ClipRect Deformation::boundingRect() const
{
    const P2D p[4] = {m_matrix.map(P2D(0, 0)), m_matrix.map(P2D(m_width, 0)),
                      m_matrix.map(P2D(m_width, m_height)), m_matrix.map(P2D(0, m_height))};
    double left = p[0].x, right = p[0].x, top = p[0].y, bottom = p[0].y;
    for (const P2D& q : p) {
        left = std::min(left, q.x);
        right = std::max(right, q.x);
        top = std::min(top, q.y);
        bottom = std::max(bottom, q.y);
    }
    return ClipRect(snapTrunc(left), snapTrunc(top), snapTrunc(right), snapTrunc(bottom));
}

bool Deformation::operator==(const Deformation& o) const
{
    if (m_width != o.m_width || m_height != o.m_height)
        return false;
    for (int i = 0; i < 4; ++i)
        if (m_corners[i] != o.m_corners[i])
            return false;
    return true;
}

void Deformation::recalc()
{
    bool valid = true;
    double firstSign = 0.0;
    for (int i = 0; i < 4 && valid; ++i) {
        const P2D& a = m_corners[i];
        const P2D& b = m_corners[(i + 1) % 4];
        const P2D& c = m_corners[(i + 2) % 4];
        // Cross product of two successive edges, whose sign tells which way the ring turns at b.
        // For the square (0,0), (10,0), (10,10), (0,10) the first k is (-10)(-10) - 0 = 100, and
        // the other three are 100 too; mirrored, all four are -100.
        const double k = (a.x - b.x) * (b.y - c.y) - (b.x - c.x) * (a.y - b.y);
        // Zero means three successive corners on one line or two that coincide. A ring that
        // crosses itself or has a dent mixes signs, so four equal signs are what proves strict
        // convexity.
        if (k == 0.0 || !(k == k))
            valid = false;
        else if (i == 0)
            firstSign = k;
        else if ((k > 0) != (firstSign > 0))
            valid = false;
    }
    m_valid = valid;
    // A collapsed quad has no usable inverse, so nothing is rebuilt; render checks the flag before
    // it touches m_inverse.
    if (!valid)
        return;
    // Corners 0, 1, 3, 2: the matrix takes top-left, top-right, bottom-left,
    // bottom-right.
    m_matrix.setRectToQuad(ClipRect(0, 0, truncToInt32(m_width), truncToInt32(m_height)), m_corners[0],
                           m_corners[1], m_corners[3], m_corners[2]);
    m_inverse = m_matrix;
    m_inverse.invert();
}

bool Deformation::write(GStream& stream) const
{
    const double size[2] = {m_width, m_height};
    if (!grecord::writeDoubles(stream, size, 2))
        return false;
    for (const P2D& c : m_corners)
        if (!c.write(stream))
            return false;
    if (!m_matrix.write(stream) || !m_inverse.write(stream))
        return false;
    const uint8_t valid = m_valid ? 1 : 0;
    return stream.write(&valid, 1) == 1;
}

bool Deformation::read(GStream& stream)
{
    Deformation d;
    double size[2];
    // Width and height are two fields: a short width stops before the height.
    for (double& v : size)
        if (!grecord::readDoubles(stream, &v, 1))
            return false;
    d.m_width = size[0];
    d.m_height = size[1];
    for (P2D& c : d.m_corners)
        if (!c.read(stream))
            return false;
    if (!d.m_matrix.read(stream) || !d.m_inverse.read(stream))
        return false;
    uint8_t valid = 0;
    if (stream.read(&valid, 1) != 1)
        return false;
    // Any nonzero byte counts as valid, though write stores only 0 and 1.
    d.m_valid = valid != 0;
    *this = d;
    return true;
}

void Deformation::render(PixMapARGB32& destination, const PixMapARGB32& source, uint8_t quality) const
{
    if (quality != Nearest && quality != Bilinear)
        return;
    const int32_t dw = destination.width();
    const int32_t dh = destination.height();
    if (dw <= 0 || dh <= 0)
        return;
    uint32_t* out = destination.argb();
    if (!m_valid) {
        std::memset(out, 0, size_t(dw) * size_t(dh) * 4);
        return;
    }
    const ClipRect bounds = boundingRect();
    // Used row by row: m[0] to m[2] give x, m[3] to m[5] give y and m[6] to m[8] give the divisor
    // w.
    const double* m = m_inverse.m;
    const int32_t sw = source.width();
    const int32_t sh = source.height();
    const double swd = sw;
    const double shd = sh;

    // GMatrix3::map term by term, ((a x + b y) + c) / w as f = 1 / w: the
    // products of a column's x are the same in every row, those of a row's y
    // in every column, so they are computed once; the sums keep map's order.
    std::vector<double> colTerms(size_t(dw) * 3);
    for (int32_t j = 0; j < dw; ++j) {
        // Destination column 0 is the left edge of the bounds: with left at -4 it is sampled at x
        // = -4. Adding in double avoids integer overflow.
        const double x = double(bounds.left) + j;
        colTerms[size_t(j) * 3] = m[0] * x;
        colTerms[size_t(j) * 3 + 1] = m[3] * x;
        colTerms[size_t(j) * 3 + 2] = m[6] * x;
    }
    const uint32_t* src = source.argb();
    const uint8_t* srcBytes = source.pixels();

    for (int32_t i = 0; i < dh; ++i) {
        const double y = double(bounds.top) + i;
        const double ry0 = m[1] * y, ry1 = m[4] * y, ry2 = m[7] * y;
        uint32_t* row = out + int64_t(i) * dw;
        const double* ct = colTerms.data();
        if (quality == Nearest) {
            for (int32_t j = 0; j < dw; ++j, ct += 3) {
                const double w = ct[2] + ry2 + m[8];
                // Where w is 0 the projection has no finite point; the factor 1 avoids dividing by
                // zero, and the range test below still decides whether a pixel is read.
                const double f = w == 0.0 ? 1.0 : 1.0 / w;
                const double sx = (ct[0] + ry0 + m[2]) * f;
                const double sy = (ct[1] + ry1 + m[5]) * f;
                uint32_t pixel = 0;
                // Decided in floating point first: a quad far outside (or a
                // NaN) must never reach the integer conversion.
                if (sx >= -0.5 && sx <= swd && sy >= -0.5 && sy <= shd) {
                    // The rounded value needs its own range test, since a position inside the
                    // outer limits can still round out: with a width of 4, 3.5 rounds to 4 and is
                    // rejected, while with a width of 5, 4.5 rounds to 4, the last column. -0.5
                    // rounds to 0 and is kept.
                    const double rx = roundHalfEven(sx);
                    const double ry = roundHalfEven(sy);
                    if (rx >= 0.0 && rx < swd && ry >= 0.0 && ry < shd)
                        pixel = src[int64_t(ry) * sw + int64_t(rx)];
                }
                row[j] = pixel;
            }
        } else {
            for (int32_t j = 0; j < dw; ++j, ct += 3) {
                const double w = ct[2] + ry2 + m[8];
                const double f = w == 0.0 ? 1.0 : 1.0 / w;
                const double sx = (ct[0] + ry0 + m[2]) * f;
                const double sy = (ct[1] + ry1 + m[5]) * f;
                // All four samples lie outside unless -1 < s < size.
                if (!(sx > -1.0 && sx < swd && sy > -1.0 && sy < shd)) {
                    row[j] = 0;
                    continue;
                }
                // The cast truncates toward zero, so negative positions need one step down to get
                // the floor: -0.25 casts to 0, is corrected to -1, and fx becomes 0.75.
                int32_t x0 = int32_t(sx);
                if (double(x0) > sx)
                    --x0;
                int32_t y0 = int32_t(sy);
                if (double(y0) > sy)
                    --y0;
                const double fx = sx - x0;
                const double fy = sy - y0;
                // After the range test x0 lies between -1 and sw - 1, so the left sample can only
                // miss on the low side and the right one only on the high side; rows behave alike.
                // At x0 = -1 just the right sample, column 0, contributes.
                const bool inX0 = x0 >= 0, inX1 = x0 + 1 < sw;
                const bool inY0 = y0 >= 0, inY1 = y0 + 1 < sh;
                const uint8_t* p00 = inX0 && inY0 ? srcBytes + (int64_t(y0) * sw + x0) * 4 : nullptr;
                const uint8_t* p10 = inX1 && inY0 ? srcBytes + (int64_t(y0) * sw + x0 + 1) * 4 : nullptr;
                const uint8_t* p01 = inX0 && inY1 ? srcBytes + (int64_t(y0 + 1) * sw + x0) * 4 : nullptr;
                const uint8_t* p11 = inX1 && inY1 ? srcBytes + (int64_t(y0 + 1) * sw + x0 + 1) * 4 : nullptr;
                uint8_t result[4];
                for (int b = 0; b < 4; ++b) {
                    const double c00 = p00 ? p00[b] : 0.0;
                    const double c10 = p10 ? p10[b] : 0.0;
                    const double c01 = p01 ? p01[b] : 0.0;
                    const double c11 = p11 ? p11[b] : 0.0;
                    // Blends along x in the upper and lower row, then along y. With 100 and 200
                    // above, 0 below, fx 0.25 and fy 0.5, the upper row gives 125 and the result
                    // is 62.5, stored as 62 because the cast drops the fraction.
                    const double v = (c00 + (c10 - c00) * fx) * (1 - fy) + fy * (c01 + fx * (c11 - c01));
                    result[b] = uint8_t(v <= 0.0 ? 0 : v >= 255.0 ? 255 : int(v));
                }
                // Copying bytes keeps each channel at the memory position it had in the source,
                // whatever the byte order of the machine.
                std::memcpy(&row[j], result, 4);
            }
        }
    }
}
