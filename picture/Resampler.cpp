/*
 * Rescales byte images in two passes that meet in rows of floats. For each output row
 * resampleImage either takes one resampled source row or lets combineRows blend several; both come
 * from RowCache, which runs the row kernel chosen by rowKernelFor when the slot holds another row.
 * Values stay floats until toByte, so rounding happens once per output byte. Width and height
 * choose separately between copying, enlarging and reducing, so one call can shrink across and
 * grow down.
 */
#include "Resampler.h"

#include "PlatGlobalMemory.h"
#include "ProgressListener.h"

namespace {

// The source cell under a position >= 0: floor, computed as trunc(p + 2) - 2,
// kept inside 0..last so that rounding never reads past the end.
inline int32_t cellOf(float pos, int32_t last)
{
    // The offset makes truncation act as floor: 1.75 becomes 3.75, then 3, then cell 1. The float
    // sum can round up to the next whole number, hence the limit below.
    int64_t e = int64_t(pos + 2.0f) - 2;
    if (e < 0)
        e = 0;
    return e > last ? last : int32_t(e);
}

// The cells a reduction box [b0, b1) touches, each with the part of it that
// lies inside the box: whole cells count 1, the cells cut by the edges less.
template <typename F>
inline void forEachCell(float b0, float b1, int32_t last, F&& add)
{
    // Reducing 5 cells to 2 gives boxes 2.5 wide: [0, 2.5) yields cells 0, 1, 2 with weights 1, 1,
    // 0.5, and [2.5, 5) yields 2, 3, 4 with 0.5, 1, 1. The weights add up to the box width, so
    // callers multiply by its inverse.
    for (int32_t i = cellOf(b0, last);; ++i) {
        const float lo = float(i) > b0 ? float(i) : b0;
        const float hi = float(i) + 1.0f < b1 ? float(i) + 1.0f : b1;
        if (hi > lo)
            add(i, hi - lo);
        if (i >= last || float(i) + 1.0f >= b1)
            break;
    }
}

// The curve passes through p0 at t = 0 and p1 at t = 1. It can leave the byte range in between: 0,
// 255, 255, 0 at t = 0.5 gives 286.875, which toByte clamps at the end.
inline float catmullRom(float pm1, float p0, float p1, float p2, float t)
{
    const float a3 = -pm1 + 3.0f * p0 - 3.0f * p1 + p2;
    const float a2 = 2.0f * pm1 - 5.0f * p0 + 4.0f * p1 - p2;
    const float a1 = p1 - pm1;
    const float a0 = 2.0f * p0;
    return 0.5f * (((a3 * t + a2) * t + a1) * t + a0);
}

inline uint8_t toByte(float v)
{
    // Negated so that not-a-number, which fails this comparison, is caught here and never reaches
    // the integer cast.
    if (!(v >= 0.0f))
        return 0;
    if (v > 255.0f)
        return 255;
    return uint8_t(int32_t(v + 0.5f));
}

// Row kernels. BPP 0 takes the pixel width at run time; 1 and 4, the widths
// of masks and colour maps, let the channel loops unroll.
using RowKernel = void (*)(const uint8_t* src, float* out, int32_t newWidth, int32_t oldWidth, int32_t bpp);

void copyRow(const uint8_t* src, float* out, int32_t width, int32_t, int32_t bpp)
{
    const int64_t n = int64_t(width) * bpp;
    for (int64_t i = 0; i < n; ++i)
        out[i] = src[i];
}

template <int BPP, int INTERPOLATION>
void enlargeRow(const uint8_t* src, float* out, int32_t newWidth, int32_t oldWidth, int32_t bppAtRunTime)
{
    const int32_t bpp = BPP ? BPP : bppAtRunTime;
    const float c = float(oldWidth) / float(newWidth);
    const int32_t last = oldWidth - 1;
    for (int32_t x = 0; x < newWidth; ++x, out += bpp) {
        // Left edges map to left edges, with no half-pixel shift. Pixels 10, 30 enlarged linearly
        // to four have positions 0, 0.5, 1, 1.5 and give 10, 20, 30, 30: the last cell is its own
        // neighbour, so t has no effect there.
        const float pos = float(x) * c;
        const int32_t e = cellOf(pos, last);
        const float t = pos - float(e);
        const uint8_t* p0 = src + int64_t(e) * bpp;
        if (INTERPOLATION == ResampleNearest) {
            for (int32_t k = 0; k < bpp; ++k)
                out[k] = p0[k];
        } else if (INTERPOLATION == ResampleLinear) {
            const uint8_t* p1 = e < last ? p0 + bpp : p0;
            for (int32_t k = 0; k < bpp; ++k)
                out[k] = float(p0[k]) + t * (float(p1[k]) - float(p0[k]));
        } else {
            const uint8_t* pm1 = e > 0 ? p0 - bpp : p0;
            const uint8_t* p1 = e < last ? p0 + bpp : p0;
            // A missing second neighbour is replaced by p0, not p1; combineRows does the same with
            // rows, so both directions treat the border alike.
            const uint8_t* p2 = e < last - 1 ? p0 + 2 * bpp : p0;
            for (int32_t k = 0; k < bpp; ++k)
                out[k] = catmullRom(pm1[k], p0[k], p1[k], p2[k], t);
        }
    }
}

template <int BPP>
void reduceRow(const uint8_t* src, float* out, int32_t newWidth, int32_t oldWidth, int32_t bppAtRunTime)
{
    const int32_t bpp = BPP ? BPP : bppAtRunTime;
    const float c = float(oldWidth) / float(newWidth);
    const float scale = 1.0f / c;
    const int32_t last = oldWidth - 1;
    for (int32_t x = 0; x < newWidth; ++x, out += bpp) {
        // A fixed width sums in registers; any other sums in place.
        float local[BPP ? BPP : 1];
        // With BPP 0 the one-element array is unused and out itself collects the sums; the scaling
        // at the end then works in place.
        float* sum = BPP ? local : out;
        for (int32_t k = 0; k < bpp; ++k)
            sum[k] = 0.0f;
        forEachCell(float(x) * c, float(x + 1) * c, last, [&](int32_t i, float w) {
            const uint8_t* p = src + int64_t(i) * bpp;
            for (int32_t k = 0; k < bpp; ++k)
                sum[k] += w * float(p[k]);
        });
        for (int32_t k = 0; k < bpp; ++k)
            out[k] = sum[k] * scale;
    }
}

// Copy, nearest, linear, cubic, reduction.
template <int BPP>
constexpr RowKernel kRowKernels[5] = {copyRow, enlargeRow<BPP, ResampleNearest>, enlargeRow<BPP, ResampleLinear>,
                                      enlargeRow<BPP, ResampleCubic>, reduceRow<BPP>};

// Null when the row would grow with an unknown interpolation.
RowKernel rowKernelFor(int32_t newWidth, int32_t oldWidth, int32_t bpp, int32_t interpolation)
{
    const RowKernel* kernels = bpp == 4 ? kRowKernels<4> : bpp == 1 ? kRowKernels<1> : kRowKernels<0>;
    if (newWidth == oldWidth)
        return kernels[0];
    if (newWidth < oldWidth)
        return kernels[4];
    if (interpolation < ResampleNearest || interpolation > ResampleCubic)
        return nullptr;
    // The table order is tied to the enum: 0, 1, 2 select entries 1, 2, 3. Reduction has already
    // returned, so it accepts any interpolation value.
    return kernels[1 + interpolation];
}

// Four source rows resampled across, kept by row number modulo 4, so that
// the rows a cubic step needs never evict each other and a row shared by
// two consecutive output rows is resampled once.
class RowCache {
public:
    RowCache(const uint8_t* src, int32_t oldWidth, int32_t newWidth, int32_t bpp, RowKernel kernel, float* slots)
        : m_src(src), m_srcRowBytes(int64_t(oldWidth) * bpp), m_oldWidth(oldWidth), m_newWidth(newWidth), m_bpp(bpp),
          m_kernel(kernel)
    {
        for (int i = 0; i < 4; ++i)
            m_slot[i] = slots + int64_t(i) * newWidth * bpp;
    }

    // The pointer stays good until another row with the same number modulo 4 is asked for. Rows h
    // - 1 to h + 2 take four different slots, so a cubic step can hold them together.
    const float* row(int32_t y)
    {
        const int s = y & 3;
        if (m_row[s] != y) {
            // Without a kernel the slot keeps the zeros resampleImage allocated it with, so an
            // unknown interpolation yields zeros across.
            if (m_kernel)
                m_kernel(m_src + y * m_srcRowBytes, m_slot[s], m_newWidth, m_oldWidth, m_bpp);
            m_row[s] = y;
        }
        return m_slot[s];
    }

private:
    const uint8_t* m_src;
    int64_t m_srcRowBytes;
    int32_t m_oldWidth;
    int32_t m_newWidth;
    int32_t m_bpp;
    RowKernel m_kernel;
    float* m_slot[4];
    int32_t m_row[4] = {-1, -1, -1, -1};
};

// One output row of floats from the cached rows; n floats a row.
void combineRows(RowCache& rows, float* out, int64_t n, int32_t y, int32_t newHeight, int32_t oldHeight,
                 int32_t interpolation)
{
    const int32_t last = oldHeight - 1;
    const float c = float(oldHeight) / float(newHeight);
    if (newHeight < oldHeight) {
        for (int64_t k = 0; k < n; ++k)
            out[k] = 0.0f;
        // Each row is added before the next is fetched, so a box may span more rows than there are
        // slots. A row cut by the edge between two boxes is still cached when the next output row
        // starts with it.
        forEachCell(float(y) * c, float(y + 1) * c, last, [&](int32_t i, float w) {
            const float* r = rows.row(i);
            for (int64_t k = 0; k < n; ++k)
                out[k] += w * r[k];
        });
        const float scale = 1.0f / c;
        for (int64_t k = 0; k < n; ++k)
            out[k] *= scale;
        return;
    }
    const float g = float(y) * c;
    const int32_t h = cellOf(g, last);
    const float t = g - float(h);
    switch (interpolation) {
    case ResampleNearest: {
        const float* r0 = rows.row(h);
        for (int64_t k = 0; k < n; ++k)
            out[k] = r0[k];
        break;
    }
    case ResampleLinear: {
        const float* r0 = rows.row(h);
        const float* r1 = rows.row(h < last ? h + 1 : h);
        for (int64_t k = 0; k < n; ++k)
            out[k] = r0[k] + t * (r1[k] - r0[k]);
        break;
    }
    case ResampleCubic: {
        const float* rm1 = rows.row(h > 0 ? h - 1 : h);
        const float* r0 = rows.row(h);
        const float* r1 = rows.row(h < last ? h + 1 : h);
        const float* r2 = rows.row(h < last - 1 ? h + 2 : h);
        const float t2 = t * t, t3 = t2 * t;
        // These are the catmullRom terms regrouped by sample, so the weights are worked out once
        // per output row. They sum to 1: t = 0.5 gives -0.0625, 0.5625, 0.5625, -0.0625.
        const float w0 = 0.5f * (-t3 + 2.0f * t2 - t);
        const float w1 = 0.5f * (3.0f * t3 - 5.0f * t2 + 2.0f);
        const float w2 = 0.5f * (-3.0f * t3 + 4.0f * t2 + t);
        const float w3 = 0.5f * (t3 - t2);
        for (int64_t k = 0; k < n; ++k)
            out[k] = w0 * rm1[k] + w1 * r0[k] + w2 * r1[k] + w3 * r2[k];
        break;
    }
    // The buffer is shared by all output rows, so an unknown interpolation has to overwrite it
    // when the height grows.
    default:
        for (int64_t k = 0; k < n; ++k)
            out[k] = 0.0f;
        break;
    }
}

// A row of floats wider than this is refused rather than allocated.
constexpr int64_t kMaxRowFloats = int64_t(1) << 36;

}  // namespace

void resampleRow(const uint8_t* src, float* out, int32_t newWidth, int32_t oldWidth, int32_t bytesPerPixel,
                 int32_t interpolation)
{
    if (newWidth < 1 || oldWidth < 1 || bytesPerPixel < 1)
        return;
    if (const RowKernel kernel = rowKernelFor(newWidth, oldWidth, bytesPerPixel, interpolation))
        kernel(src, out, newWidth, oldWidth, bytesPerPixel);
}

// Source rows are read between writes to dst, so overlapping buffers could feed output back in as
// input.
bool resampleImage(const uint8_t* src, uint8_t* dst, int32_t newWidth, int32_t newHeight, int32_t oldWidth,
                   int32_t oldHeight, int32_t bytesPerPixel, int32_t interpolation, GProgressListener* progress)
{
    // Announced before the arguments are checked, so that both return paths can pair it with
    // end().
    if (progress)
        progress->begin(uint32_t(newHeight > 0 ? newHeight : 0));
    const bool nothingToWrite = newWidth == 0 || newHeight == 0;
    const bool valid = newWidth >= 0 && newHeight >= 0 && bytesPerPixel >= 1 &&
                       (nothingToWrite || (src && dst && oldWidth >= 1 && oldHeight >= 1));
    const int64_t rowFloats = int64_t(newWidth) * bytesPerPixel;
    // The output row and four cached rows.
    HGLOBAL block = 0;
    if (valid && !nothingToWrite && rowFloats <= kMaxRowFloats)
        block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, SIZE_T(rowFloats) * sizeof(float) * 5);
    float* buffers = block ? static_cast<float*>(GlobalLock(block)) : nullptr;
    if (!buffers) {
        if (block)
            GlobalFree(block);
        if (progress)
            progress->end();
        // Only an empty target counts as success here; bad arguments and a failed allocation
        // answer false.
        return valid && nothingToWrite;
    }

    RowCache rows(src, oldWidth, newWidth, bytesPerPixel, rowKernelFor(newWidth, oldWidth, bytesPerPixel, interpolation),
                  buffers + rowFloats);
    float* out = buffers;
    for (int32_t y = 0; y < newHeight; ++y) {
        const float* row = out;
        // Equal heights need no combining. If the widths are equal too, the copied bytes pass
        // through float and come back unchanged.
        if (newHeight == oldHeight)
            row = rows.row(y);
        else
            combineRows(rows, out, rowFloats, y, newHeight, oldHeight, interpolation);
        uint8_t* d = dst + int64_t(y) * rowFloats;
        for (int64_t k = 0; k < rowFloats; ++k)
            d[k] = toByte(row[k]);
        if (progress)
            progress->step(uint32_t(y));
    }

    GlobalUnlock(block);
    GlobalFree(block);
    if (progress)
        progress->end();
    return true;
}
