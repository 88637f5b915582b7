/*
 * Builds and combines sets of pixels held as horizontal bands from top to bottom, each with a
 * sorted list of x edges that pair up into spans; the lower and right edges are exclusive. The
 * shape builders turn rectangles, ellipses and polygons into such bands, and combine() merges two
 * sets, which round rectangles and erosion build on. coalesce() then joins touching bands with
 * equal edges. Lookup, comparison and classification rely on the result: bands in order, none
 * empty, none that could be joined to the next.
 */
#include "PlatPixelSet_p.h"

#include <algorithm>

namespace plat::gdi {

namespace {

// Takes 64 bits so that a sum of two coordinates can be formed first and limited afterwards,
// before it is narrowed.
int32_t clampCoord(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, -PixelSet::kLimit, PixelSet::kLimit));
}

// Merges two sorted span lists by a rule on (in a, in b).
std::vector<int32_t> combineSpans(const std::vector<int32_t>* a, const std::vector<int32_t>* b,
                                  PixelSet::Op op)
{
    static const std::vector<int32_t> none;
    const std::vector<int32_t>& sa = a ? *a : none;
    const std::vector<int32_t>& sb = b ? *b : none;
    std::vector<int32_t> out;
    std::size_t ia = 0, ib = 0;
    bool inA = false, inB = false, inOut = false;
    // Sweeps over the edges of both lists from left to right, each edge switching its list in or
    // out, and writes an edge whenever the rule's answer changes. With a = {0, 10} and b = {5,
    // 15}, And gives {5, 10}, Diff {0, 5} and Xor {0, 5, 10, 15}.
    while (ia < sa.size() || ib < sb.size()) {
        int32_t x;
        if (ib >= sb.size() || (ia < sa.size() && sa[ia] <= sb[ib]))
            x = sa[ia];
        else
            x = sb[ib];
        // All edges at x in both lists are used up before the rule is asked, so touching spans
        // leave no seam: {0, 5} Or {5, 9} is {0, 9}.
        while (ia < sa.size() && sa[ia] == x) {
            inA = !inA;
            ++ia;
        }
        while (ib < sb.size() && sb[ib] == x) {
            inB = !inB;
            ++ib;
        }
        bool now = false;
        switch (op) {
        case PixelSet::Op::And: now = inA && inB; break;
        case PixelSet::Op::Or: now = inA || inB; break;
        case PixelSet::Op::Xor: now = inA != inB; break;
        case PixelSet::Op::Diff: now = inA && !inB; break;
        }
        if (now != inOut) {
            out.push_back(x);
            inOut = now;
        }
    }
    // Past the last edge both inputs are out and every rule says no, so the number of edges is
    // even.
    return out;
}

}  // namespace

PixelSet PixelSet::rect(int32_t l, int32_t t, int32_t r, int32_t b)
{
    PixelSet set;
    l = clampCoord(l), r = clampCoord(r), t = clampCoord(t), b = clampCoord(b);
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    // An empty rectangle gets no band at all, as other methods take every band to hold at least
    // one pixel.
    if (l < r && t < b)
        set.m_bands.push_back(Band{t, b, {l, r}});
    return set;
}

PixelSet PixelSet::fromSpans(std::vector<Span> spans)
{
    // The spans may come in any order and may overlap. Empty ones go first, or they would leave
    // edge pairs of no width.
    spans.erase(std::remove_if(spans.begin(), spans.end(), [](const Span& s) { return s.x0 >= s.x1; }),
                spans.end());
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.y != b.y ? a.y < b.y : a.x0 < b.x0; });
    PixelSet set;
    for (std::size_t i = 0; i < spans.size();) {
        const int32_t y = spans[i].y;
        Band band{y, y + 1, {}};
        for (; i < spans.size() && spans[i].y == y; ++i) {
            // Touching spans are joined as well as overlapping ones. The maximum matters for a
            // span inside the previous one: 2 to 4 after 0 to 5 must leave the end at 5.
            if (!band.xs.empty() && spans[i].x0 <= band.xs.back())
                band.xs.back() = std::max(band.xs.back(), spans[i].x1);
            else {
                band.xs.push_back(spans[i].x0);
                band.xs.push_back(spans[i].x1);
            }
        }
        set.m_bands.push_back(std::move(band));
    }
    set.coalesce();
    return set;
}

// Only rows from rowLo up to but not including rowHi are computed, which saves the work for rows
// the caller does not need.
PixelSet PixelSet::ellipse(int32_t l, int32_t t, int32_t r, int32_t b, int32_t rowLo, int32_t rowHi)
{
    l = clampCoord(l), r = clampCoord(r), t = clampCoord(t), b = clampCoord(b);
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    std::vector<Span> spans;
    if (l >= r || t >= b)
        return PixelSet();
    // In doubled coordinates the centre of pixel x is 2x + 1 and the
    // ellipse's centre l + r: the pixel is in when X^2 B^2 + Y^2 A^2 <= A^2 B^2
    // with X = 2x + 1 - (l + r), A = r - l (and so for y).
    using Wide = __int128;
    // The products multiply four lengths, which passes 64 bits once the sides exceed about 55,000.
    const int64_t A = int64_t(r) - l, B = int64_t(b) - t;
    const Wide AA = Wide(A) * A, BB = Wide(B) * B, AABB = AA * BB;
    // For l = 0 and r = 10 this is pixel 4, the left one of the middle pair 4 and 5; for r = 9 it
    // is 4, the exact middle.
    const int64_t xc = (int64_t(l) + r - 1) >> 1;  // the pixel nearest the centre (left of two)
    auto inside = [&](int64_t x, Wide yTerm) {
        const Wide X = 2 * x + 1 - (int64_t(l) + r);
        return X * X * BB + yTerm <= AABB;
    };
    for (int64_t y = std::max(t, rowLo); y < std::min(b, rowHi); ++y) {
        const Wide Y = 2 * y + 1 - (int64_t(t) + b);
        const Wide yTerm = Y * Y * AA;
        // If the pixel nearest the centre is outside, so is the rest of the row.
        if (!inside(xc, yTerm))
            continue;
        // Bisection works because, going from l towards the centre, pixels change from outside to
        // inside once.
        int64_t lo = l, hi = xc;  // the first x in [lo, hi] that is inside
        while (lo < hi) {
            const int64_t mid = lo + (hi - lo) / 2;
            if (inside(mid, yTerm))
                hi = mid;
            else
                lo = mid + 1;
        }
        // The right end mirrors the left one: for a box from 0 to 10 and lo = 2 it is 8, so two
        // pixels are left out on either side.
        spans.push_back(Span{int32_t(y), int32_t(lo), int32_t(int64_t(l) + r - lo)});
    }
    PixelSet set;
    for (const Span& s : spans)
        set.m_bands.push_back(Band{s.y, s.y + 1, {s.x0, s.x1}});
    set.coalesce();
    return set;
}

PixelSet PixelSet::roundRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t w, int32_t h, int32_t rowLo,
                             int32_t rowHi)
{
    l = clampCoord(l), r = clampCoord(r), t = clampCoord(t), b = clampCoord(b);
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    // One column and one row less than the box are covered: 0 to 10 fills pixels 0 to 8.
    const int32_t right = r - 1, bottom = b - 1;  // the box's exclusive edges
    PixelSet set = rect(l, t, right, bottom);
    if (set.empty())
        return set;
    // The sign of the ellipse size is ignored, and a size larger than the box is cut down to it.
    w = std::clamp(w < 0 ? -w : w, 0, right - l);
    h = std::clamp(h < 0 ? -h : h, 0, bottom - t);
    // Halves round down, so with an odd size the middle column or row belongs to no corner. A size
    // of 0 or 1 leaves the plain rectangle.
    const int32_t cw = w / 2, ch = h / 2;
    if (cw == 0 || ch == 0)
        return set;
    // The corner pieces to cut: each corner square less its ellipse.
    struct Corner {
        int32_t ex, ey;  // the corner ellipse's box origin
        int32_t sx, sy;  // the corner square's origin
    };
    // Each ellipse has the full w by h and touches its corner of the box; only the quarter inside
    // the corner square is compared with it.
    const Corner corners[4] = {
        {l, t, l, t},
        {right - w, t, right - cw, t},
        {l, bottom - h, l, bottom - ch},
        {right - w, bottom - h, right - cw, bottom - ch},
    };
    PixelSet cut;
    for (const Corner& c : corners) {
        PixelSet square = rect(c.sx, c.sy, c.sx + cw, c.sy + ch);
        // Outside rowLo to rowHi the ellipse has no rows, so there the whole corner square is cut
        // away. The result is therefore right only for the rows asked for.
        PixelSet piece = combine(square, ellipse(c.ex, c.ey, c.ex + w, c.ey + h, rowLo, rowHi), Op::Diff);
        cut = combine(cut, piece, Op::Or);
    }
    return combine(set, cut, Op::Diff);
}

PixelSet PixelSet::polygon(const POINT* points, int count, int32_t rowLo, int32_t rowHi)
{
    if (!points || count < 3)
        return PixelSet();
    std::vector<POINT> p(points, points + count);
    int32_t top = INT32_MAX, bottom = INT32_MIN;
    for (POINT& q : p) {
        q.x = clampCoord(q.x);
        q.y = clampCoord(q.y);
        top = std::min(top, q.y);
        bottom = std::max(bottom, q.y);
    }
    std::vector<Span> spans;
    std::vector<int64_t> ks;
    // The bottom row is exclusive, and horizontal edges add no crossing, as they are skipped
    // below.
    for (int64_t y = std::max(top, rowLo); y < std::min(bottom, rowHi); ++y) {
        ks.clear();
        for (int i = 0; i < count; ++i) {
            const POINT& a = p[i];
            const POINT& c = p[(i + 1) % count];
            if (a.y == c.y)
                continue;
            // The row's centre line 2y + 1 (doubled) crosses the edge when
            // min(y0, y1) <= y < max(y0, y1). Pixel x counts the crossing
            // when the crossing lies left of its centre, which is when
            // floor(crossing + 1/2) <= x.
            if (y < std::min(a.y, c.y) || y >= std::max(a.y, c.y))
                continue;
            // The crossing plus 1/2 as a fraction, kept in integers to stay exact. For the edge
            // from (0, 0) to (10, 10) and y = 3 it is (10 + 70) / 20 = 4.
            int64_t num = (2 * int64_t(a.x) + 1) * (int64_t(c.y) - a.y) +
                          (2 * y + 1 - 2 * int64_t(a.y)) * (int64_t(c.x) - a.x);
            int64_t den = 2 * (int64_t(c.y) - a.y);
            if (den < 0)
                num = -num, den = -den;
            // Integer division cuts towards zero, so negative values need their own floor: -5 / 4
            // gives -((5 + 3) / 4) = -2. This relies on den having been made positive.
            const int64_t k = num >= 0 ? num / den : -((-num + den - 1) / den);
            ks.push_back(k);
        }
        // Sorted crossings pair up as entry and exit, which fills by the even-odd rule: an area
        // wound around twice stays empty. A closed outline crosses a row an even number of times,
        // so none is left over.
        std::sort(ks.begin(), ks.end());
        for (std::size_t i = 0; i + 1 < ks.size(); i += 2)
            spans.push_back(Span{int32_t(y), int32_t(ks[i]), int32_t(ks[i + 1])});
    }
    return fromSpans(std::move(spans));
}

PixelSet PixelSet::combine(const PixelSet& a, const PixelSet& b, Op op)
{
    PixelSet out;
    std::vector<int32_t> ys;
    for (const Band& band : a.m_bands)
        ys.push_back(band.y0), ys.push_back(band.y1);
    for (const Band& band : b.m_bands)
        ys.push_back(band.y0), ys.push_back(band.y1);
    // Cuts the plane at every band edge of either set, so that within one strip neither set
    // changes. Rows 0 to 10 and 5 to 15 give the strips 0 to 5, 5 to 10 and 10 to 15.
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::size_t ia = 0, ib = 0;
    for (std::size_t i = 0; i + 1 < ys.size(); ++i) {
        const int32_t y0 = ys[i], y1 = ys[i + 1];
        // Strips come in rising order, so both indexes only move forward and no band is searched
        // for twice.
        while (ia < a.m_bands.size() && a.m_bands[ia].y1 <= y0)
            ++ia;
        while (ib < b.m_bands.size() && b.m_bands[ib].y1 <= y0)
            ++ib;
        // A band that begins at or above y0 covers the whole strip, since its own end is one of
        // the cuts. Otherwise the set is empty in this strip, which null stands for.
        const std::vector<int32_t>* sa =
            ia < a.m_bands.size() && a.m_bands[ia].y0 <= y0 ? &a.m_bands[ia].xs : nullptr;
        const std::vector<int32_t>* sb =
            ib < b.m_bands.size() && b.m_bands[ib].y0 <= y0 ? &b.m_bands[ib].xs : nullptr;
        if (!sa && !sb)
            continue;
        std::vector<int32_t> xs = combineSpans(sa, sb, op);
        if (!xs.empty())
            out.m_bands.push_back(Band{y0, y1, std::move(xs)});
    }
    // The cuts may have split rows that are alike in the result; without this step equal sets
    // could have different bands.
    out.coalesce();
    return out;
}

// Needs bands in order and without overlap; it joins only neighbours that touch and have identical
// edges.
void PixelSet::coalesce()
{
    std::vector<Band> merged;
    for (Band& band : m_bands) {
        if (!merged.empty() && merged.back().y1 == band.y0 && merged.back().xs == band.xs)
            merged.back().y1 = band.y1;
        else
            merged.push_back(std::move(band));
    }
    m_bands = std::move(merged);
}

bool PixelSet::contains(int32_t x, int32_t y) const
{
    // Finds the first band ending below y. That band may still start further down, hence the
    // second test.
    auto it = std::upper_bound(m_bands.begin(), m_bands.end(), y,
                               [](int32_t v, const Band& band) { return v < band.y1; });
    if (it == m_bands.end() || y < it->y0)
        return false;
    // The count of edges at or left of x is odd inside a span.
    auto edge = std::upper_bound(it->xs.begin(), it->xs.end(), x);
    // With the edges 2, 5, 8, 9, x = 5 has two and is outside, while x = 8 has three and is
    // inside.
    return (edge - it->xs.begin()) % 2 == 1;
}

RECT PixelSet::box() const
{
    if (m_bands.empty())
        return RECT{0, 0, 0, 0};
    RECT r{INT32_MAX, m_bands.front().y0, INT32_MIN, m_bands.back().y1};
    for (const Band& band : m_bands) {
        r.left = std::min(r.left, band.xs.front());
        r.right = std::max(r.right, band.xs.back());
    }
    return r;
}

int PixelSet::kind() const
{
    if (m_bands.empty())
        return NULLREGION;
    // Right only for joined bands: a rectangle split into two would be reported as complex.
    return m_bands.size() == 1 && m_bands[0].xs.size() == 2 ? SIMPLEREGION : COMPLEXREGION;
}

void PixelSet::offset(int32_t dx, int32_t dy)
{
    for (Band& band : m_bands) {
        band.y0 = clampCoord(int64_t(band.y0) + dy);
        band.y1 = clampCoord(int64_t(band.y1) + dy);
        for (int32_t& x : band.xs)
            x = clampCoord(int64_t(x) + dx);
    }
    // Clamping at the limit can squash bands or spans to nothing.
    std::vector<Band> kept;
    for (Band& band : m_bands) {
        if (band.y0 >= band.y1)
            continue;
        std::vector<int32_t> xs;
        for (std::size_t i = 0; i + 1 < band.xs.size(); i += 2)
            if (band.xs[i] < band.xs[i + 1])
                xs.push_back(band.xs[i]), xs.push_back(band.xs[i + 1]);
        if (!xs.empty())
            kept.push_back(Band{band.y0, band.y1, std::move(xs)});
    }
    m_bands = std::move(kept);
    // Bands that differed only in spans now gone may have become alike, so they are joined again.
    coalesce();
}

// Keeps a pixel when the pixels exactly dx to the left and right and dy above and below are in the
// set too; those in between are not tested. A square from 0 to 10 with steps of 1 becomes 1 to 9.
PixelSet PixelSet::eroded(int32_t dx, int32_t dy) const
{
    PixelSet out = *this;
    const int32_t shifts[4][2] = {{dx, 0}, {-dx, 0}, {0, dy}, {0, -dy}};
    for (const auto& s : shifts) {
        PixelSet moved = *this;
        moved.offset(s[0], s[1]);
        out = combine(out, moved, Op::And);
    }
    return out;
}

// Comparing band by band is enough because equal sets have the same joined bands.
bool PixelSet::operator==(const PixelSet& other) const
{
    if (m_bands.size() != other.m_bands.size())
        return false;
    for (std::size_t i = 0; i < m_bands.size(); ++i) {
        const Band& a = m_bands[i];
        const Band& b = other.m_bands[i];
        if (a.y0 != b.y0 || a.y1 != b.y1 || a.xs != b.xs)
            return false;
    }
    return true;
}

}  // namespace plat::gdi
