#pragma once
// The pixel sets behind regions, clip regions and drawn shapes: bands of rows
// with the same spans, each span [x0, x1) of one row range [y0, y1). Bands are
// sorted, do not overlap, hold sorted disjoint spans and never hold an empty
// span list; two neighbouring bands with equal spans are merged, so equal
// sets have equal representations.

#include <cstdint>
#include <vector>

#include "PlatGdiTypes.h"

namespace plat::gdi {

struct Span {
    int32_t y;
    int32_t x0;
    int32_t x1;
};

class PixelSet {
public:
    struct Band {
        int32_t y0;
        int32_t y1;
        std::vector<int32_t> xs;  // pairs: x0, x1, x0, x1, ...
    };

    PixelSet() = default;
    static PixelSet rect(int32_t l, int32_t t, int32_t r, int32_t b);
    // Spans of single rows in any order, overlapping allowed.
    static PixelSet fromSpans(std::vector<Span> spans);

    // Pixel (x, y) of [l, r) x [t, b) whose centre lies inside or on the
    // ellipse inscribed in that box.
    // The curved and polygon shapes are made row by row; only the rows in
    // [rowLo, rowHi) are made (drawing asks for the rows it can reach).
    static PixelSet ellipse(int32_t l, int32_t t, int32_t r, int32_t b, int32_t rowLo = INT32_MIN,
                            int32_t rowHi = INT32_MAX);
    // The box [l, r - 1) x [t, b - 1) less, in each corner square of
    // w/2 x h/2, the pixels whose centre lies outside the quarter of the
    // w x h ellipse of that corner.
    static PixelSet roundRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t w, int32_t h,
                              int32_t rowLo = INT32_MIN, int32_t rowHi = INT32_MAX);
    // Pixels whose centre is inside by the even-odd rule.
    static PixelSet polygon(const POINT* points, int count, int32_t rowLo = INT32_MIN, int32_t rowHi = INT32_MAX);

    enum class Op { And, Or, Xor, Diff };
    static PixelSet combine(const PixelSet& a, const PixelSet& b, Op op);

    bool empty() const { return m_bands.empty(); }
    bool contains(int32_t x, int32_t y) const;
    RECT box() const;
    // NULLREGION, SIMPLEREGION (one rectangle) or COMPLEXREGION.
    int kind() const;
    void offset(int32_t dx, int32_t dy);
    // The pixels of the set whose four neighbours at distance dx
    // horizontally and dy vertically are all in it.
    PixelSet eroded(int32_t dx, int32_t dy) const;
    const std::vector<Band>& bands() const { return m_bands; }

    bool operator==(const PixelSet& other) const;
    bool operator!=(const PixelSet& other) const { return !(*this == other); }

    // Coordinates of regions stay within this range, so that the exact
    // integer rules above never overflow 64 bits.
    static constexpr int32_t kLimit = 1 << 27;
    // Regions made row by row are refused above this height (a region is
    // a window's shape or a clip area, not a map of the plane).
    static constexpr int64_t kMaxShapeRows = 1 << 16;

private:
    void coalesce();
    std::vector<Band> m_bands;
};

}  // namespace plat::gdi
