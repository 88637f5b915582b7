#pragma once
// Deformation: the quadrilateral, in picture coordinates, onto which a
// layer's undeformed image (width x height) is drawn, with the forward
// projective matrix (image rectangle to quad), its inverse and whether the
// quad is usable (strictly convex, in either turning direction). A plain
// value. Corner indices run 0 top-left, 1 top-right, 2 bottom-right,
// 3 bottom-left and are taken modulo 4 everywhere (-1 is corner 3).
//
// The record, 225 bytes, every number an IEEE double in little-endian order:
//     0   8  width
//     8   8  height
//    16  64  corners 0 to 3, each x then y
//    80  72  matrix m0..m8
//   152  72  inverse m0..m8
//   224   1  valid, 0 or 1
// The reader takes the matrices and the flag as stored.

#include <cstdint>

#include "GGeometry.h"
#include "GMatrix3.h"

class GStream;
class PixMapARGB32;

class Deformation {
public:
    enum Quality : uint8_t { Nearest = 0, Bilinear = 1 };

    // A 0 x 0 image on the point (0, 0): invalid, both matrices the identity.
    Deformation() = default;

    // Size from the rectangle, corners at its corners; recalc.
    void setRect(const ClipRect& rect);
    static P2D cornerAsPoint(const GPoint& p) { return P2D(p.x, p.y); }
    const P2D& corner(int i) const { return m_corners[wrap(i)]; }
    // Each of these ends with recalc.
    void setCorner(int i, const P2D& p);
    void setCorners(int i, const P2D& p, const P2D& q);
    void setCorners(int i, const P2D& p, const P2D& q, const P2D& r);
    void setCorners(int i, const P2D& p, const P2D& q, const P2D& r, const P2D& s);
    void translate(const P2D& offset);
    // Mirror the corners about the middle of their smallest and largest x
    // (or y); the indices stay, so the image is drawn mirrored.
    void mirrorHorizontally();
    void mirrorVertically();
    // matrix := T(centre) R(angle) T(-centre) matrix (clockwise on the screen
    // for a positive angle), the inverse recomputed, the corners set to the
    // images of the rectangle's corners; the valid flag is left as it is.
    void rotate(double angle, const P2D& centre);

    // The smallest and largest x and y of the rectangle's corners mapped
    // through the matrix, truncated toward zero. A value within 1e-7 of an
    // integer counts as that integer first: a quarter or half turn leaves
    // corners a rounding error below whole numbers.
    ClipRect boundingRect() const;

    // Corners and size only; the matrices and the flag are not compared.
    bool operator==(const Deformation& o) const;
    bool operator!=(const Deformation& o) const { return !(*this == o); }

    // Each stops at the first incomplete field and answers false; a failed
    // read leaves the deformation as it was.
    bool write(GStream& stream) const;
    bool read(GStream& stream);

    // Draws source deformed into destination, which the caller sized to the
    // bounding rectangle: destination pixel (j, i) is the picture point
    // (left + j, top + i) of that rectangle, sampled through the inverse.
    // Nearest copies the source pixel at the rounded position (ties to
    // even); bilinear interpolates each byte on its own (not premultiplied,
    // so the quad's edges fade out), positions outside the source counting
    // as 0. An invalid quad fills the destination with transparent black;
    // another quality writes nothing.
    void render(PixMapARGB32& destination, const PixMapARGB32& source, uint8_t quality) const;

    double width() const { return m_width; }
    double height() const { return m_height; }
    const GMatrix3& matrix() const { return m_matrix; }
    const GMatrix3& inverse() const { return m_inverse; }
    bool isValid() const { return m_valid; }

    // Strict convexity of the ring of corners, then (only when valid) the
    // matrices from the rectangle (0, 0, width, height) with the sizes
    // truncated. An invalid quad keeps the matrices of its last valid state.
    void recalc();

private:
    static int wrap(int i) { return ((i % 4) + 4) % 4; }
    void mirror(double P2D::*axis);

    double m_width = 0.0;
    double m_height = 0.0;
    P2D m_corners[4];
    GMatrix3 m_matrix;
    GMatrix3 m_inverse;
    bool m_valid = false;
};
