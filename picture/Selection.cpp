/*
 * Keeps a selection mask and its bounding rectangle in step. Operations that change bytes let
 * PixChannel or a loop do the work, then derive the bounds from the result; when the channel step
 * fails they return early and leave the bounds alone.
 */
#include "Selection.h"

#include <new>

#include "GException.h"
#include "GStream.h"

Selection::Selection(const GSize& size) : PixChannel(size)
{
    fill(0);
}

Selection::Selection(const Selection& other) = default;

// Delegating first gives the object valid storage, so a failed read still leaves a usable
// selection.
Selection::Selection(GStream& stream, bool& ok) : Selection(GSize(1, 1))
{
    ok = read(stream);
}

Selection* Selection::clone() const
{
    try {
        return new Selection(*this);
    } catch (const GExNoMemory&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool Selection::write(GStream& stream) const
{
    return m_bounds.writeBE(stream) && PixChannel::write(stream);
}

bool Selection::read(GStream& stream)
{
    // The stored bounds are read past: the bytes decide them.
    ClipRect stored;
    if (!stored.readBE(stream) || !PixChannel::read(stream))
        return false;
    recomputeBounds();
    return true;
}

bool Selection::blur(int radius, bool showProgress)
{
    if (!PixChannel::blur(radius, showProgress))
        return false;
    recomputeBounds();
    return true;
}

bool Selection::grow(int amount)
{
    if (!PixChannel::grow(amount))
        return false;
    recomputeBounds();
    return true;
}

bool Selection::selectAll()
{
    fill(255);
    recomputeBounds();
    return true;
}

bool Selection::clear()
{
    fill(0);
    // No scan is needed, since a mask of zeros has empty bounds.
    m_bounds.clear();
    return true;
}

bool Selection::invert()
{
    uint8_t* p = pixels();
    for (int64_t i = 0, n = byteCount(); i < n; ++i)
        p[i] = uint8_t(~p[i]);
    recomputeBounds();
    return true;
}

void Selection::recomputeBounds()
{
    // Cleared first because uniting alone could only extend the old rectangle, never shrink it.
    m_bounds.clear();
    m_bounds.unite(boundingRect());
}
