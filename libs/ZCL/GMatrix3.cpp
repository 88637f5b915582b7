/*
 * Builds, combines, inverts and applies projective transforms, and moves them to and from a
 * stream. translate, scale and rotate take effect after what the matrix already does, while
 * operator*= puts the other transform before it; setRectToQuad relies on both orders. The methods
 * work on the one array m, so those that still need old entries compute into locals or a temporary
 * before overwriting them.
 */
#include "GMatrix3.h"

#include <algorithm>
#include <cmath>

#include "GRecord_p.h"

void GMatrix3::setIdentity()
{
    *this = GMatrix3(1, 0, 0, 0, 1, 0, 0, 0, 1);
}

double GMatrix3::determinant() const
{
    // Expansion down the first column: m0, m3 and m6, each times its 2x2 minor, with the middle
    // sign reversed.
    return (m[4] * m[8] - m[5] * m[7]) * m[0] - (m[1] * m[8] - m[2] * m[7]) * m[3] +
           (m[1] * m[5] - m[2] * m[4]) * m[6];
}

bool GMatrix3::invert()
{
    const double det = determinant();
    if (det == 0.0)
        return false;
    const double f = 1.0 / det;
    // The adjugate: the transposed cofactors.
    const GMatrix3 a((m[4] * m[8] - m[5] * m[7]) * f, (m[2] * m[7] - m[1] * m[8]) * f,
                     (m[1] * m[5] - m[2] * m[4]) * f, (m[5] * m[6] - m[3] * m[8]) * f,
                     (m[0] * m[8] - m[2] * m[6]) * f, (m[2] * m[3] - m[0] * m[5]) * f,
                     (m[3] * m[7] - m[4] * m[6]) * f, (m[1] * m[6] - m[0] * m[7]) * f,
                     (m[0] * m[4] - m[1] * m[3]) * f);
    *this = a;
    return true;
}

P2D GMatrix3::map(const P2D& p) const
{
    const double w = m[6] * p.x + m[7] * p.y + m[8];
    const double f = w == 0.0 ? 1.0 : 1.0 / w;
    return P2D((m[0] * p.x + m[1] * p.y + m[2]) * f, (m[3] * p.x + m[4] * p.y + m[5]) * f);
}

void GMatrix3::translate(double tx, double ty)
{
    // The last row is multiplied in because it yields w: after map divides by w, the point has
    // moved by tx, ty even when the matrix is projective.
    for (int c = 0; c < 3; ++c) {
        m[c] += tx * m[6 + c];
        m[3 + c] += ty * m[6 + c];
    }
}

void GMatrix3::scale(double sx, double sy)
{
    for (int c = 0; c < 3; ++c) {
        m[c] *= sx;
        m[3 + c] *= sy;
    }
}

void GMatrix3::rotate(double a)
{
    const double c = std::cos(a);
    const double s = std::sin(a);
    for (int k = 0; k < 3; ++k) {
        const double r0 = m[k];
        const double r1 = m[3 + k];
        m[k] = c * r0 - s * r1;
        m[3 + k] = s * r0 + c * r1;
    }
}

GMatrix3& GMatrix3::operator*=(const GMatrix3& other)
{
    // The other matrix may be this one, since m is not written until the product is complete.
    GMatrix3 product;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            product.m[3 * r + c] =
                m[3 * r] * other.m[c] + m[3 * r + 1] * other.m[3 + c] + m[3 * r + 2] * other.m[6 + c];
    *this = product;
    return *this;
}

void GMatrix3::setRectToQuad(const ClipRect& rect, const P2D& topLeft, const P2D& topRight,
                             const P2D& bottomLeft, const P2D& bottomRight)
{
    // Corners 0..3 run around the quad: TL, TR, BR, BL.
    const double x0 = topLeft.x, y0 = topLeft.y;
    const double x1 = topRight.x, y1 = topRight.y;
    const double x2 = bottomRight.x, y2 = bottomRight.y;
    const double x3 = bottomLeft.x, y3 = bottomLeft.y;
    // Both sums are 0 when TL + BR equals TR + BL, the mark of a parallelogram: (0, 0), (2, 0),
    // (2, 1), (0, 1) gives 0 and 0.
    const double sx = x0 - x1 + x2 - x3;
    const double sy = y0 - y1 + y2 - y3;
    if (sx == 0.0 && sy == 0.0) {
        // A parallelogram: affine.
        *this = GMatrix3(x1 - x0, x2 - x1, x0, y1 - y0, y2 - y1, y0, 0, 0, 1);
    } else {
        // The unit square onto the quad, projective.
        const double dx1 = x1 - x2, dx2 = x3 - x2;
        const double dy1 = y1 - y2, dy2 = y3 - y2;
        const double den = dx1 * dy2 - dy1 * dx2;
        // g and h form the last row and bend the square to the fourth corner. For TL (0, 0), TR
        // (4, 0), BR (3, 2), BL (1, 2), den = -4, g = 0 and h = 1, so (1, 1) gets w = 2 and lands
        // on (6/2, 4/2) = (3, 2). A zero den skips the division.
        const double g = den == 0.0 ? 1.0 : (sx * dy2 - sy * dx2) / den;
        const double h = den == 0.0 ? 1.0 : (sy * dx1 - sx * dy1) / den;
        *this = GMatrix3((g + 1) * x1 - x0, (h + 1) * x3 - x0, x0, (g + 1) * y1 - y0, (h + 1) * y3 - y0, y0,
                         g, h, 1);
    }
    // The rectangle onto the unit square; a width or height <= 0 is not scaled.
    const GSize size = rect.size();
    // n shifts first and scales second, and the product from the right runs n before the quad
    // transform. For a rectangle with x from 10 to 30, x = 20 becomes 10 and then 0.5.
    GMatrix3 n;
    n.translate(-double(rect.left), -double(rect.top));
    n.scale(size.width > 0 ? 1.0 / size.width : 1.0, size.height > 0 ? 1.0 / size.height : 1.0);
    *this *= n;
}

bool GMatrix3::write(GStream& stream) const
{
    return grecord::writeDoubles(stream, m, 9);
}

bool GMatrix3::read(GStream& stream)
{
    // A NaN or an infinity makes every point it maps meaningless and slips
    // past comparisons, so such a record is refused like a short one.
    double v[9];
    std::copy(m, m + 9, v);
    if (!grecord::readDoubles(stream, v, 9)) {
        // A short record still takes its whole values.
        std::copy(v, v + 9, m);
        return false;
    }
    for (double d : v)
        if (!std::isfinite(d))
            return false;
    std::copy(v, v + 9, m);
    return true;
}

bool GMatrix3::operator==(const GMatrix3& o) const
{
    // The comparison is exact, without tolerance, so a matrix holding a NaN differs even from
    // itself.
    for (int i = 0; i < 9; ++i)
        if (m[i] != o.m[i])
            return false;
    return true;
}
