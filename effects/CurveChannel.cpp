/*
 * Computes a tone table from control points, smooths it, and moves both to and from a stream. The
 * table is the result that counts: it can also be changed directly, so the record stores it beside
 * the points and reading does not recompute it. The point setters recompute at once, but code that
 * edits the public point list has to call recompute itself, with the points in ascending x.
 */
#include "CurveChannel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "GStream.h"

namespace {

// Truncation toward zero, clamped to a level (NaN as 0).
uint8_t level(double v)
{
    // NaN has to be caught before the conversion, since converting it to an integer is undefined.
    if (std::isnan(v) || v <= 0.0)
        return 0;
    if (v >= 255.0)
        return 255;
    return uint8_t(int(v));
}

uint8_t levelOf(int32_t v)
{
    return uint8_t(std::clamp<int32_t>(v, 0, 255));
}

void putLE32(uint8_t* p, int32_t v)
{
    const uint32_t u = uint32_t(v);
    p[0] = uint8_t(u);
    p[1] = uint8_t(u >> 8);
    p[2] = uint8_t(u >> 16);
    p[3] = uint8_t(u >> 24);
}

int32_t getLE32(const uint8_t* p)
{
    // Each byte is widened to unsigned before the shift; a top byte of 0x80 or more would not fit
    // a signed int.
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

}  // namespace

CurveChannel::CurveChannel(uint8_t channelNumber) : channel(channelNumber)
{
    reset();
}

void CurveChannel::reset()
{
    setDefaultPoints();
    savedFirst = table[0];
}

void CurveChannel::setDefaultPoints()
{
    points.clear();
    points.append(GPoint(0, 0));
    points.append(GPoint(255, 255));
    recompute(Linear);
}

void CurveChannel::setWhitePoint(int v)
{
    points.clear();
    points.append(GPoint(0, 0));
    points.append(GPoint(v, 255));
    points.append(GPoint(255, 255));
    recompute(Linear);
}

bool CurveChannel::isIdentity() const
{
    for (int i = 0; i < 256; ++i)
        if (table[i] != i)
            return false;
    return true;
}

void CurveChannel::smooth()
{
    uint8_t e[256];
    // The sums read from a copy, so entries already averaged do not feed into the next ones.
    std::memcpy(e, table, sizeof e);
    for (int i = 1; i <= 254; ++i) {
        int sum = 0;
        // At the ends the border entry counts twice: on the identity, entry 1 becomes
        // (0+0+1+2+3)/5 = 1 and entry 254 becomes 1269/5 = 253.
        for (int k = i - 2; k <= i + 2; ++k)
            sum += e[std::clamp(k, 0, 255)];
        table[i] = uint8_t(sum / 5);
    }
}

void CurveChannel::recompute(int mode)
{
    const int n = points.count();
    if (n < 1)
        return;
    for (int i = 0; i < n; ++i) {
        const GPoint& p0 = points[std::size_t(std::max(i - 1, 0))];
        const GPoint& p1 = points[std::size_t(i)];
        const GPoint& p2 = points[std::size_t(std::min(i + 1, n - 1))];
        const GPoint& p3 = i + 2 < n ? points[std::size_t(i + 2)] : p2;
        if (mode == Linear) {
            // Covers the last pass, where p2 is p1 itself, and points sharing an x, which would
            // divide by zero.
            if (p1.x == p2.x)
                continue;
            const int64_t dx = int64_t(p2.x) - p1.x;
            const double step = double(int64_t(p2.y) - p1.y) / double(dx);
            // The steps from p1.x up to p2.x; only those inside the table
            // write, so the walk starts at entry 0 at the earliest.
            int64_t x = p1.x;
            double y = p1.y;
            // From (-10, 0) to (10, 100) the step is 5, so the walk starts at entry 0 with y = 50.
            if (x < 0) {
                y += step * double(-x);
                x = 0;
            }
            const int64_t end = std::min<int64_t>(p2.x, 255);
            for (; x <= end; ++x) {
                table[x] = level(y + 0.5);
                y += step;
            }
        } else {
            const double ax = 2.0 * p1.x, bx = double(p2.x) - p0.x,
                         cx = 2.0 * p0.x - 5.0 * p1.x + 4.0 * p2.x - double(p3.x),
                         dx = 3.0 * p1.x - double(p0.x) - 3.0 * p2.x + double(p3.x);
            const double ay = 2.0 * p1.y, by = double(p2.y) - p0.y,
                         cy = 2.0 * p0.y - 5.0 * p1.y + 4.0 * p2.y - double(p3.y),
                         dy = 3.0 * p1.y - double(p0.y) - 3.0 * p2.y + double(p3.y);
            double t = 0.0;
            // The spline is sampled by t, so the table index is computed too. A segment spanning
            // the whole table gets about four samples per entry, which keeps gaps out.
            for (int s = 0; s < 1000; ++s) {
                const double t2 = t * t, t3 = t2 * t;
                const double x = 0.5 * (ax + bx * t + cx * t2 + dx * t3);
                const double y = 0.5 * (ay + by * t + cy * t2 + dy * t3);
                table[level(x + 0.5)] = level(y + 0.5);
                t += 0.001;
            }
        }
    }
    const GPoint& first = points[0];
    const GPoint& last = points[std::size_t(n - 1)];
    for (int i = 0; i < 256; ++i)
        if (i < first.x)
            table[i] = levelOf(first.y);
    // This has to follow the segments: the last spline pass swings past the last point. With the
    // final two points at x 100 and 200 it reaches about 207, and those entries are overwritten
    // here.
    for (int i = 0; i < 256; ++i)
        if (i > last.x)
            table[i] = levelOf(last.y);
}

bool CurveChannel::write(GStream& stream) const
{
    if (stream.write(table, 256) != 256)
        return false;
    uint8_t buf[8];
    putLE32(buf, int32_t(points.size()));
    if (stream.write(buf, 4) != 4)
        return false;
    for (const GPoint& p : points) {
        putLE32(buf, p.x);
        putLE32(buf + 4, p.y);
        if (stream.write(buf, 8) != 8)
            return false;
    }
    return true;
}

bool CurveChannel::read(GStream& stream)
{
    // Read into a local array first, so a short table or a refused count leaves the channel
    // untouched.
    uint8_t t[256];
    if (stream.read(t, 256) != 256)
        return false;
    uint8_t buf[8];
    if (stream.read(buf, 4) != 4)
        return false;
    const int32_t n = getLE32(buf);
    if (n < 1)
        return false;
    std::memcpy(table, t, sizeof t);
    // The complete points replace the list; when not even the first one is
    // complete the list stays, so a channel never ends up without points.
    GVector<GPoint> got;
    bool complete = true;
    // The count serves only as a loop bound and reserves no memory, so a huge one ends at the
    // first short read.
    for (int32_t i = 0; i < n; ++i) {
        if (stream.read(buf, 8) != 8) {
            complete = false;
            break;
        }
        got.append(GPoint(getLE32(buf), getLE32(buf + 4)));
    }
    if (!got.empty())
        points = std::move(got);
    return complete;
}
