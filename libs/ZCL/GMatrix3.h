#pragma once
// A projective transform of the plane: nine doubles m0..m8 row by row,
// applied to the column vector (x, y, 1). Its record is the nine values as
// little-endian IEEE doubles in that order, 72 bytes.

#include "GGeometry.h"

class GStream;

class GMatrix3 {
public:
    // The identity.
    GMatrix3() { setIdentity(); }
    GMatrix3(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7,
             double a8)
        : m{a0, a1, a2, a3, a4, a5, a6, a7, a8}
    {
    }

    void setIdentity();
    double determinant() const;
    // False, and the matrix unchanged, when the determinant is exactly 0.
    bool invert();
    // Divides by w = m6 x + m7 y + m8, or by 1 where w is exactly 0.
    P2D map(const P2D& p) const;

    // These three multiply from the left: M := T M, S M, R M.
    void translate(double tx, double ty);
    void scale(double sx, double sy);
    void rotate(double a);
    // Multiplies from the right: M := M other.
    GMatrix3& operator*=(const GMatrix3& other);

    // The transform that maps rect onto the quadrilateral: (left, top) to
    // topLeft, (right, top) to topRight, (right, bottom) to bottomRight and
    // (left, bottom) to bottomLeft. Note the argument order.
    void setRectToQuad(const ClipRect& rect, const P2D& topLeft, const P2D& topRight, const P2D& bottomLeft,
                       const P2D& bottomRight);

    // Every one of the nine transfers is attempted; true only when all were whole.
    bool write(GStream& stream) const;
    // A short record answers false after taking the values it held whole; a
    // record holding a NaN or an infinity answers false with the matrix as it
    // was.
    bool read(GStream& stream);

    bool operator==(const GMatrix3& o) const;
    bool operator!=(const GMatrix3& o) const { return !(*this == o); }

    double m[9];
};
