#pragma once
// What every effect of this library shares, and the conventions each one
// follows:
//
// - Registration: an effect is one file pair here and one row in FxTable.cpp
//   (its id and its create function); EffectSrv answers none for ids
//   without a row.
// - apply copies the effect's parameters into locals at its start (the
//   preview worker renders while the panel writes the fields) and keeps its
//   scratch tables on its own stack or in locals it owns.
// - apply limits its local copies to the range that keeps its arithmetic
//   defined (each effect names it); the stored value stays as imported, so
//   export and import round-trip exactly. Parameter sets and descriptor
//   tables come from batch scripts and preset files, that is from disk.
// - Every conversion from floating point to an integer whose value can leave
//   the integer's range goes through toInt32 (clamped in floating point
//   first, NaN as 0): the plain cast is undefined there.
// - Arithmetic that wraps on purpose (noise positions) is done in uint32_t.
// - Progress: a run opens only for rectangles of more than 160,000 pixels,
//   with total rows - 1 and one step (y - top) at the start of each row y;
//   RowProgress does exactly that.
// - The area is the rectangle clipped to the maps (applyArea); target,
//   source and mask of different sizes make apply answer false.
// - Threads: apply shares the area's rows out over the cores (forAreaRows,
//   forAreaBands, forEffectRows, gh::forRows). Each row is computed exactly
//   as on one thread, writes only its own part of the target and keeps its
//   scratch memory to itself, so the bytes are the same on any number of
//   threads; progress and the abort query stay on the calling thread. The
//   painterly strokes (laid one over another in order), the clone stroke
//   (which may read the target it writes) and the bevel's passes run on
//   one thread.

#include <cmath>
#include <cstdint>

#include "EffectModel.h"
#include "EffectParamTable.h"
#include "GParallel.h"
#include "GResString.h"
#include "PixChannel.h"
#include "PixMapARGB32.h"

namespace fx {

// The rectangle clipped to the maps (a reversed one is empty); false when the
// maps (and the mask, when there is one) are not of one size.
inline bool applyArea(const ClipRect& rect, const PixMapARGB32& target, const PixMapARGB32& source,
                      const PixChannel* mask, ClipRect& area)
{
    if (target.size() != source.size() || (mask && mask->size() != target.size()))
        return false;
    area = rect.intersected(ClipRect(target.size()));
    if (area.right < area.left || area.bottom < area.top)
        area = ClipRect();
    return true;
}

// Truncation toward zero into [lo, hi]; NaN gives 0 clamped into the range.
inline int32_t toInt32(double v, int32_t lo = INT32_MIN, int32_t hi = INT32_MAX)
{
    if (std::isnan(v))
        v = 0.0;
    if (v <= double(lo))
        return lo;
    if (v >= double(hi))
        return hi;
    const int32_t t = int32_t(v);
    return t < lo ? lo : t > hi ? hi : t;
}

// Division truncating toward zero by a divisor fixed for a run.
// Quotient32 takes sums of magnitude below 2^31 and replaces the division by
// a multiplication and a shift: with l = ceil(log2 |d|) and m = ceil(2^(31 +
// l) / |d|), m |d| lies in [2^(31 + l), 2^(31 + l) + 2^l], so (n m) >> (31 +
// l) is floor(n / |d|) for every n below 2^31 (Granlund and Montgomery,
// "Division by invariant integers using multiplication", theorem 4.2); m is
// at most 2^32, so n m fits 64 bits.
class Quotient32 {
public:
    explicit Quotient32(int64_t divisor) : m_negative(divisor < 0)
    {
        const uint64_t d = uint64_t(divisor < 0 ? -divisor : divisor);
        int l = 0;
        while ((uint64_t(1) << l) < d)
            ++l;
        m_shift = 31 + l;
        m_multiplier = ((uint64_t(1) << m_shift) + d - 1) / d;
    }
    int64_t operator()(int32_t sum) const
    {
        const uint64_t n = uint64_t(sum < 0 ? -int64_t(sum) : int64_t(sum));
        const int64_t q = int64_t((n * m_multiplier) >> m_shift);
        return (sum < 0) != m_negative ? -q : q;
    }

private:
    bool m_negative;
    int m_shift = 31;
    uint64_t m_multiplier = 0;
};

// The library's progress rule for one apply over an area.
class RowProgress {
public:
    RowProgress(GH::Effect& effect, const ClipRect& area, int64_t threshold = 160000)
        : m_effect(effect), m_top(area.top),
          m_on(int64_t(area.right - area.left) * (area.bottom - area.top) > threshold)
    {
        if (m_on)
            m_effect.beginProgress(area.bottom - area.top - 1);
    }
    void row(int y)
    {
        if (m_on)
            m_effect.stepProgress(y - m_top);
    }
    // Before a row, with the rows finished so far (on the calling thread of
    // a run over bands): false when the environment asks to stop.
    bool done(int rows)
    {
        if (m_on)
            m_effect.stepProgress(rows);
        return !m_effect.env.isAborted();
    }

private:
    GH::Effect& m_effect;
    int m_top;
    bool m_on;
};

// row(y) for every row of the area, the rows shared out over the cores:
// row(y) writes row y of the target only. Progress as RowProgress::row, from
// the calling thread; false when the run was stopped.
template <class Row>
bool forAreaRows(const ClipRect& area, RowProgress& progress, Row&& row)
{
    return gh::forRows(area.top, area.bottom, row, [&progress](int rows) { return progress.done(rows); });
}

// forAreaRows for an effect with a progress rule of its own (its run opened
// already): with progress on, stepProgress(offset + rows done so far).
template <class Row>
bool forEffectRows(GH::Effect& effect, const ClipRect& area, bool progress, int offset, Row&& row)
{
    return gh::forRows(area.top, area.bottom, row, [&](int rows) {
        if (progress)
            effect.stepProgress(offset + rows);
        return !effect.env.isAborted();
    });
}

// band(y0, y1, gate) over bands of the area's rows (see gh::forBands): for
// kernels that set up working memory once a band.
template <class Band>
bool forAreaBands(const ClipRect& area, RowProgress& progress, Band&& band, int minRows = 1)
{
    return gh::forBands(
        area.top, area.bottom, band, [&progress](int rows) { return progress.done(rows); }, minRows);
}

// For each pixel of row y of the area: a selected one (no mask, or a mask
// byte not 0) gets colour(source 0x00RRGGBB) as its blue, green and red, an
// unselected one the source's colour; the target's alpha byte stays. Each
// pixel is read before it is written, so target and source may be one map.
template <class Colour>
void mapColourRow(const ClipRect& area, int y, PixMapARGB32& target, const PixMapARGB32& source,
                  const PixChannel* mask, Colour& colour)
{
    const int64_t w = target.width();
    const uint32_t* in = source.argb() + y * w;
    uint32_t* out = target.argb() + y * w;
    const uint8_t* m = mask ? mask->pixels() + y * w : nullptr;
    for (int x = area.left; x < area.right; ++x) {
        const uint32_t c = in[x] & 0xFFFFFFu;
        const uint32_t rgb = !m || m[x] ? colour(c) & 0xFFFFFFu : c;
        out[x] = (out[x] & 0xFF000000u) | rgb;
    }
}

// mapColourRow over every row of the area, the rows shared out over the
// cores (colour is called from every thread).
template <class Colour>
void mapColours(const ClipRect& area, PixMapARGB32& target, const PixMapARGB32& source, const PixChannel* mask,
                Colour colour)
{
    gh::forRows(area.top, area.bottom, [&](int y) { mapColourRow(area, y, target, source, mask, colour); });
}

// The members every parameterless effect of the library shares: its id,
// group, hiding, display name (a string-table id) and, for those that can be
// batch steps, the header-only descriptor table.
template <EffectId Id, int16_t Group, int NameId, bool Hidden, bool Scriptable>
class NoParamsEffect : public InternEffectNoParams {
public:
    EffectId id() const override { return Id; }
    int16_t group() const override { return Group; }
    bool isHidden() const override { return Hidden; }
    GString name() const override { return LoadRStrG(NameId); }
    EffectParamTable* paramTable() override
    {
        if (!Scriptable)
            return nullptr;
        static EffectParamTable table;
        table.begin(Id);
        return &table;
    }
};

}  // namespace fx
