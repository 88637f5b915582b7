/*
 * Resizes images of interleaved 8-bit channels in two passes: resampleRow turns a source row into
 * floats of the new width, then resampleImage blends such rows vertically and rounds to bytes once
 * at the end. Each axis picks its method separately: equal sizes copy, shrinking averages areas
 * whatever the interpolation, and only enlarging uses the interpolation mode. RowCache sits
 * between the passes, so that neighbouring output rows can share source rows already resampled.
 */
#include "Resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "MemSrv.h"
#include "ProgressListener.h"

namespace {

// floor(v) for v >= -2, as trunc(v + 2) - 2, and never below 0.
int32_t floorIndex(double v)
{
    return std::max<int32_t>(0, int32_t(v + 2) - 2);
}

// The source pixels under the box [i c, (i + 1) c) of output pixel i, each
// with the part of it that lies inside; never past the last source pixel.
template <typename Add>
void forAreaOf(int32_t i, double c, int32_t oldCount, Add add)
{
    // Shrinking 5 pixels to 2 gives c = 2.5: output 0 takes pixels 0, 1 and 2 with weights 1, 1
    // and 0.5, output 1 takes 2, 3 and 4 with 0.5, 1 and 1. The weights add up to c, which is why
    // callers scale the sum by 1 / c.
    const double lo = i * c;
    const double hi = (i + 1) * c;
    for (int32_t k = int32_t(lo); k < oldCount && k < hi; ++k) {
        const double inside = std::min<double>(k + 1, hi) - std::max<double>(k, lo);
        if (inside > 0)
            add(k, float(inside));
    }
}

// The Catmull-Rom curve between p0 (t = 0) and p1 (t = 1), with pm1 and p2 shaping the slopes. It
// can overshoot its inputs: 0, 255, 255, 0 at t = 0.5 gives about 287, so results need the clamp
// in toByte.
inline float cubic(float pm1, float p0, float p1, float p2, float t)
{
    const float a3 = -pm1 + 3 * p0 - 3 * p1 + p2;
    const float a2 = 2 * pm1 - 5 * p0 + 4 * p1 - p2;
    const float a1 = p1 - pm1;
    const float a0 = 2 * p0;
    return 0.5f * (((a3 * t + a2) * t + a1) * t + a0);
}

// Up to four horizontally resampled source rows, kept for the next output
// rows that need them again.
class RowCache {
public:
    // The storage stays the caller's and must hold kSlots rows of rowFloats floats.
    RowCache(float* storage, int64_t rowFloats, const uint8_t* src, int32_t newWidth, int32_t oldWidth, int bpp,
             int interpolation)
        : m_storage(storage), m_rowFloats(rowFloats), m_src(src), m_newWidth(newWidth), m_oldWidth(oldWidth),
          m_bpp(bpp), m_interpolation(interpolation)
    {
    }

    // The pointer refers to a cache slot and holds good only until a later call reuses that slot.
    const float* row(int32_t index)
    {
        const float* r;
        rows(&index, 1, &r);
        return r;
    }

    // The rows of up to four indices at once; a row computed for one of them
    // never takes the slot of another.
    void rows(const int32_t* index, int count, const float** out)
    {
        // All hits are marked before any miss picks a slot; otherwise an early miss could
        // overwrite a row that a later index still needs. count must not exceed kSlots, or the
        // search for an unused slot would never end.
        bool used[kSlots] = {};
        for (int i = 0; i < count; ++i) {
            out[i] = nullptr;
            for (int k = 0; k < kSlots; ++k)
                if (m_index[k] == index[i]) {
                    out[i] = slot(k);
                    used[k] = true;
                }
        }
        for (int i = 0; i < count; ++i) {
            if (out[i])
                continue;
            int k = m_next;
            while (used[k])
                k = (k + 1) % kSlots;
            // Slots are replaced in turn, which suits output rows that walk down the source.
            m_next = (k + 1) % kSlots;
            used[k] = true;
            m_index[k] = index[i];
            resampleRow(m_src + int64_t(index[i]) * m_oldWidth * m_bpp, slot(k), m_newWidth, m_oldWidth, m_bpp,
                        m_interpolation);
            out[i] = slot(k);
            // A repeated index in the same call shares the row.
            for (int j = i + 1; j < count; ++j)
                if (index[j] == index[i])
                    out[j] = out[i];
        }
    }

private:
    static constexpr int kSlots = 4;
    float* slot(int k) { return m_storage + k * m_rowFloats; }

    float* m_storage;
    int64_t m_rowFloats;
    const uint8_t* m_src;
    int32_t m_newWidth, m_oldWidth;
    int m_bpp, m_interpolation;
    // -1 marks an empty slot, as no source row has that index.
    int32_t m_index[kSlots] = {-1, -1, -1, -1};
    int m_next = 0;
};

uint8_t toByte(float v)
{
    // Written as a negated comparison so that NaN becomes 0 too, along with the negative overshoot
    // of the cubic.
    if (!(v >= 0))
        return 0;
    if (v > 255)
        return 255;
    return uint8_t(int32_t(v + 0.5f));
}

}  // namespace

// Writes newWidth * bpp floats on the 0..255 scale, neither rounded nor clamped, so the vertical
// pass works on full precision.
void resampleRow(const uint8_t* src, float* out, int32_t newWidth, int32_t oldWidth, int bpp, int interpolation)
{
    if (newWidth == oldWidth) {
        for (int64_t i = 0; i < int64_t(newWidth) * bpp; ++i)
            out[i] = src[i];
        return;
    }
    const double c = double(oldWidth) / newWidth;
    if (oldWidth > newWidth) {
        const float scale = float(1 / c);
        for (int32_t x = 0; x < newWidth; ++x) {
            float* o = out + int64_t(x) * bpp;
            std::fill(o, o + bpp, 0.0f);
            forAreaOf(x, c, oldWidth, [&](int32_t k, float w) {
                for (int b = 0; b < bpp; ++b)
                    o[b] += w * src[int64_t(k) * bpp + b];
            });
            for (int b = 0; b < bpp; ++b)
                o[b] *= scale;
        }
        return;
    }
    // The mode matters only from here on, when enlarging; with an unknown one, out is left as it
    // was.
    if (interpolation < ResampleNearest || interpolation > ResampleCubic)
        return;
    for (int32_t x = 0; x < newWidth; ++x) {
        // The position splits into pixel e and fraction t: enlarging 2 to 4 gives c = 0.5, so x =
        // 1 lies at e = 0, t = 0.5. Nearest takes pixel e itself, without rounding up.
        const int32_t e = floorIndex(x * c);
        const float t = float(x * c - e);
        const uint8_t* p0 = src + int64_t(e) * bpp;
        // A neighbour beyond either end of the row is replaced by pixel e, which keeps the reads
        // inside the source.
        const uint8_t* pm1 = e > 0 ? p0 - bpp : p0;
        const uint8_t* p1 = e < oldWidth - 1 ? p0 + bpp : p0;
        const uint8_t* p2 = e < oldWidth - 2 ? p0 + 2 * bpp : p0;
        float* o = out + int64_t(x) * bpp;
        for (int b = 0; b < bpp; ++b) {
            if (interpolation == ResampleNearest)
                o[b] = p0[b];
            else if (interpolation == ResampleLinear)
                o[b] = p0[b] + t * (float(p1[b]) - float(p0[b]));
            else
                o[b] = cubic(pm1[b], p0[b], p1[b], p2[b], t);
        }
    }
}

bool resampleImage(const uint8_t* src, uint8_t* dst, int32_t newWidth, int32_t newHeight, int32_t oldWidth,
                   int32_t oldHeight, int bpp, int interpolation, GProgressListener* progress)
{
    if (progress)
        progress->begin(uint32_t(std::max(newHeight, 0)));
    const int64_t rowFloats = int64_t(std::max(newWidth, 0)) * bpp;
    // Five rows of floats: four for the cache slots and one for the vertical sum. The size is
    // computed in 64 bits and checked against INT32_MAX because the allocation takes a 32-bit
    // count.
    const int64_t bufferBytes = rowFloats * 5 * int64_t(sizeof(float));
    // An empty result needs no source pixels and counts as success; a non-empty one from an empty
    // source fails.
    const bool sampleable = newWidth <= 0 || newHeight <= 0 || (oldWidth > 0 && oldHeight > 0);
    float* buffer = nullptr;
    if (sampleable && bpp > 0 && bufferBytes <= INT32_MAX)
        buffer = static_cast<float*>(MemSrv::current().heapAlloc(int32_t(std::max<int64_t>(bufferBytes, 4)), true));
    if (!buffer) {
        // Failure still closes the progress begun above, and dst is untouched.
        if (progress)
            progress->end();
        return false;
    }

    float* accumulated = buffer + 4 * rowFloats;
    RowCache rows(buffer, rowFloats, src, newWidth, oldWidth, bpp, interpolation);
    const double c = double(oldHeight) / newHeight;
    for (int32_t y = 0; y < newHeight; ++y) {
        // Points at the row to be written: the sum buffer, or a cached row directly where no
        // blending is needed.
        const float* line = accumulated;
        if (newHeight == oldHeight) {
            line = rows.row(y);
        } else if (oldHeight > newHeight) {
            std::fill(accumulated, accumulated + rowFloats, 0.0f);
            forAreaOf(y, c, oldHeight, [&](int32_t k, float w) {
                // A source row straddling two output rows is fetched for both; at 5 rows to 2, row
                // 2 serves outputs 0 and 1 and normally comes from the cache the second time.
                const float* r = rows.row(k);
                for (int64_t i = 0; i < rowFloats; ++i)
                    accumulated[i] += w * r[i];
            });
            const float scale = float(1 / c);
            for (int64_t i = 0; i < rowFloats; ++i)
                accumulated[i] *= scale;
        } else {
            const int32_t h = floorIndex(y * c);
            const float t = float(y * c - h);
            const int32_t last = oldHeight - 1;
            if (interpolation == ResampleNearest) {
                line = rows.row(h);
            } else if (interpolation == ResampleLinear) {
                const int32_t index[2] = {h, h < last ? h + 1 : h};
                const float* r[2];
                // Both rows are requested in one call so that fetching the second cannot evict the
                // first.
                rows.rows(index, 2, r);
                for (int64_t i = 0; i < rowFloats; ++i)
                    accumulated[i] = r[0][i] + t * (r[1][i] - r[0][i]);
            } else if (interpolation == ResampleCubic) {
                // The polynomial of cubic rearranged as one weight per row, computed once per
                // output row. At t = 0.5 the weights are -0.0625, 0.5625, 0.5625 and -0.0625,
                // adding up to 1.
                const float w[4] = {0.5f * (-t * t * t + 2 * t * t - t), 0.5f * (3 * t * t * t - 5 * t * t + 2),
                                    0.5f * (-3 * t * t * t + 4 * t * t + t), 0.5f * (t * t * t - t * t)};
                // Rows outside the image are replaced by h, as in resampleRow: with 5 source rows,
                // h = 0 asks for 0, 0, 1, 2 and h = 3 for 2, 3, 4, 3.
                const int32_t index[4] = {h > 0 ? h - 1 : h, h, h < last ? h + 1 : h, h < last - 1 ? h + 2 : h};
                const float* r[4];
                rows.rows(index, 4, r);
                for (int64_t i = 0; i < rowFloats; ++i)
                    accumulated[i] = w[0] * r[0][i] + w[1] * r[1][i] + w[2] * r[2][i] + w[3] * r[3][i];
            }
        }
        // One float stands for one byte, so rowFloats is also the byte length of an output row;
        // rows follow each other without padding.
        uint8_t* out = dst + int64_t(y) * rowFloats;
        for (int64_t i = 0; i < rowFloats; ++i)
            out[i] = toByte(line[i]);
        if (progress)
            progress->step(uint32_t(y));
    }
    MemSrv::current().heapFree(buffer);
    if (progress)
        progress->end();
    return true;
}
