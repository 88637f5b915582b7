/*
 * Joins several images into one wide picture. computeMergeLayout must run first, because mergeRow
 * reads the positions it stores in the entries. For one output row mergeRow goes through the
 * entries in list order, gathers each one's pixels and layers in a scratch buffer and blends that
 * over what the earlier entries left in the output. mergePictures runs the layout, calls mergeRow
 * for every row at 1:1 and reports progress after each.
 */
#include "PictureMerge.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "GException.h"
#include "GResString.h"
#include "Layer.h"
#include "MainWindowLink.h"
#include "MixOp.h"
#include "Picture.h"
#include "PixMapARGB32.h"
#include "PlatGlobalMemory.h"

namespace {

constexpr int kPanoramaNameId = 50345;   // "Panorama"
constexpr int kMergeTitleId = 50346;     // "Bilder zusammenfügen"
constexpr int kMinCommonRows = 10;       // a shorter common height is not cropped to
constexpr int kStripMinEntries = 4;      // wide panoramas of this many entries go in strips
constexpr int32_t kStripMinWidth = 1001;
constexpr uint32_t kWhite = 0xFFFFFFu;

std::atomic<MergeProgressDialog*> g_progressDialog{nullptr};

// The caller must have checked that row lies inside the entry and that the pixel buffer is long
// enough. The offset is computed in 64 bits so that large images do not overflow it.
const uint32_t* elemRow(const MergeElem& elem, int32_t row, int32_t width)
{
    if (elem.fromPicture)
        return elem.picture->background()->image()->argb() + int64_t(row) * width;
    return elem.pixels.data() + int64_t(row) * width;
}

// The progress dialog for the merge: shown on construction, closed once.
class MergeProgress {
public:
    // The installed dialog is read once, so installing another during a merge does not change
    // which one this merge drives and closes.
    explicit MergeProgress(int64_t total) : m_dialog(g_progressDialog.load()), m_total(total)
    {
        if (m_dialog)
            m_dialog->show(LoadRStr(kMergeTitleId));
    }
    ~MergeProgress() { close(); }
    MergeProgress(const MergeProgress&) = delete;
    MergeProgress& operator=(const MergeProgress&) = delete;

    void step()
    {
        ++m_done;
        if (m_dialog)
            m_dialog->setProgress(m_done, m_total);
    }
    void close()
    {
        if (m_dialog)
            m_dialog->close();
        // Clearing the pointer makes the destructor's second call do nothing, while an early
        // return still closes the dialog.
        m_dialog = nullptr;
    }

private:
    MergeProgressDialog* m_dialog;
    int64_t m_total;
    int64_t m_done = 0;
};

}  // namespace

MergeProgressDialog* setMergeProgressDialog(MergeProgressDialog* dialog)
{
    return g_progressDialog.exchange(dialog);
}

// At zoom 2 view columns 0 to 3 all give source column 0; at zoom -1 view column 5 gives 10.
// Because of the truncation, -3 at zoom 2 gives 0, not -1.
int32_t mergeToSource(int32_t v, int32_t zoom)
{
    if (zoom > 0)
        return int32_t(int64_t(v) / (2 * int64_t(zoom)));
    if (zoom < 0)
        return int32_t(int64_t(v) * (-2 * int64_t(zoom)));
    return v;
}

// Not an exact inverse when reducing: at zoom -1 source column 5 gives view column 2, which maps
// back to 4.
int32_t mergeToView(int32_t v, int32_t zoom)
{
    if (zoom > 0)
        return int32_t(int64_t(v) * (2 * int64_t(zoom)));
    if (zoom < 0)
        return int32_t(int64_t(v) / (-2 * int64_t(zoom)));
    return v;
}

GSize mergeElemSize(const MergeElem& elem)
{
    if (elem.fromPicture)
        return elem.picture ? elem.picture->size() : GSize(0, 0);
    return GSize(elem.width, elem.height);
}

GSize computeMergeLayout(MergeElemList& list)
{
    if (list.count() == 0)
        return GSize(0, 0);
    int64_t right = 0;
    for (int i = 0; i < list.count(); ++i) {
        MergeElem& elem = *list[size_t(i)];
        const GSize size = mergeElemSize(elem);
        if (i == 0) {
            elem.x = 0;
            elem.y = 0;
            right = size.width;
            continue;
        }
        // right is the end of the joined image so far. With widths 100 and 80 and an overlap of
        // 20, the second entry starts at 80 and right becomes 160.
        elem.x = int32_t(right - elem.overlap);
        elem.y = list[size_t(i - 1)]->y + elem.verticalShift;
        // An entry that would start above the top pushes all earlier ones down instead, which
        // keeps their relative offsets. With the entry before at 0 and a shift of -5, the earlier
        // ones move down 5 and this one gets 0.
        if (elem.y < 0) {
            const int32_t down = -elem.y;
            for (int j = 0; j < i; ++j)
                list[size_t(j)]->y += down;
            elem.y = 0;
        }
        right += int64_t(size.width) - elem.overlap;
    }
    int64_t height = 0;
    for (MergeElem* elem : list)
        height = std::max(height, int64_t(elem->y) + mergeElemSize(*elem).height);
    return GSize(int32_t(right), int32_t(height));
}

void mergeRow(MergeElemList& list, int32_t row, const MergeRowContext& context, uint32_t* out, int32_t length)
{
    const int32_t z = context.zoom;
    uint32_t* buffer = context.buffer;
    // Columns that no entry covers stay opaque white.
    std::fill(out, out + std::max<int32_t>(length, 0), 0xFFFFFFFFu);

    for (int e = 0; e < list.count(); ++e) {
        MergeElem& elem = *list[size_t(e)];
        const GSize size = mergeElemSize(elem);
        const int32_t w = size.width;
        const int32_t h = size.height;
        // A pixel entry whose buffer is shorter than its stated size is skipped, as elemRow would
        // point past its end.
        if (!elem.fromPicture && int64_t(elem.pixels.size()) < int64_t(w) * h)
            continue;
        const int32_t sourceRow = mergeToSource(row + context.y0, z) - elem.y;
        if (sourceRow < 0 || sourceRow >= h)
            continue;
        // c is the entry's own view column at which this output starts, negative when the entry
        // begins further right. For x 80, width 80 and zoom 0, x0 of 0 gives c -80 and columns 80
        // to 159; x0 of 100 gives c 20 and columns 0 to 59.
        const int32_t c = mergeToView(-elem.x, z) + context.x0;
        const int32_t first = c < 0 ? -c : 0;
        const int32_t last = std::min(mergeToView(w, z) - c, length);
        if (first >= length || first >= last)
            continue;

        const uint32_t* src = elemRow(elem, sourceRow, w);
        for (int32_t i = first; i < last; ++i) {
            // Truncation in a reduced view can land left of the entry: with x 5 at zoom -1 the
            // first column is 2, which maps to 4 and so to -1. Hence the clamp to 0.
            const int32_t sc = std::max(mergeToSource(i + context.x0, z) - elem.x, 0);
            const uint32_t p = sc < w ? src[sc] : kWhite;
            // Only the colour is replaced; the blend at the end ignores the buffer's top byte.
            buffer[i] = (buffer[i] & 0xFF000000u) | (p & 0x00FFFFFFu);
        }

        if (elem.fromPicture) {
            const GH::Picture& picture = *elem.picture;
            // Starts at 1 because the background is already in the buffer. Later layers are mixed
            // over earlier ones, so the order matters.
            for (int l = 1; l < picture.layerCount(); ++l) {
                const GH::Layer* layer = picture.layer(l);
                if (!layer)
                    break;
                const GPoint& at = layer->position();
                const int32_t lw = layer->width();
                if (!layer->isVisible() || sourceRow < at.y || sourceRow >= at.y + layer->height())
                    continue;
                const uint32_t* lrow = layer->image()->argb() + int64_t(sourceRow - at.y) * lw;
                const int32_t left = elem.x + at.x;
                for (int32_t i = first; i < last; ++i) {
                    const int32_t lc = mergeToSource(i + context.x0, z) - left;
                    if (lc < 0 || lc >= lw || (lrow[lc] >> 24) == 0)
                        continue;
                    buffer[i] = mixColors(buffer[i], lrow[lc], layer->mixOp(), layer->transparency());
                }
            }
        }

        elem.blendWidth = std::clamp(elem.blendWidth, 0, 100);
        elem.blendPosition = std::clamp(elem.blendPosition, 0, 100);
        // The first entry overlaps nothing: it is copied whole.
        const int64_t overlap = e == 0 ? 0 : elem.overlap;
        // tw is the width of the transition and ts the columns before it that keep the earlier
        // entries. With an overlap of 40 and both values at 50, tw is 20 and ts is 10: columns 0
        // to 9 stay, 10 to 29 blend, and from 30 on this entry replaces.
        const int64_t tw = elem.blendWidth * overlap / 100;
        const int64_t ts = elem.blendPosition * (overlap - tw) / 100;
        for (int32_t i = first; i < last; ++i) {
            const int64_t d = std::max(mergeToSource(i + context.x0, z) - elem.x, 0) - ts;
            if (d < 0)
                continue;
            const uint32_t b = buffer[i];
            // This also catches a transition of zero width, so the division below never sees tw as
            // 0.
            if (d >= tw) {
                out[i] = 0xFF000000u | (b & 0x00FFFFFFu);
                continue;
            }
            // The weight runs from 0 to 255: d 5 of tw 20 gives 64, a quarter of the new entry.
            const uint32_t weight = uint32_t(d * 256 / tw);
            if (weight == 0)
                continue;
            const uint32_t o = out[i];
            uint32_t mixed = 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8) {
                const uint32_t nb = (b >> shift) & 0xFF;
                const uint32_t ob = (o >> shift) & 0xFF;
                // The two weights add up to 256, so a channel cannot overflow into the next: 200
                // over 100 at weight 64 gives 32000 >> 8, which is 125.
                mixed |= ((nb * weight + ob * (256 - weight)) >> 8) << shift;
            }
            out[i] = mixed;
        }
    }
}

GH::Picture* mergePictures(MergeElemList& list, bool cropToCommonHeight)
{
    if (list.count() == 0)
        return nullptr;
    const GSize size = computeMergeLayout(list);
    if (size.width <= 0 || size.height <= 0)
        return nullptr;

    int32_t firstRow = 0;
    int32_t endRow = size.height;
    // The common rows run from the lowest top to the highest bottom edge. Two entries 100 high at
    // y 0 and 20 share rows 20 to 99; if too few are shared, the full height stays.
    if (cropToCommonHeight) {
        int64_t top = 0;
        int64_t bottom = INT64_MAX;
        for (const MergeElem* elem : list) {
            top = std::max<int64_t>(top, elem->y);
            bottom = std::min<int64_t>(bottom, int64_t(elem->y) + mergeElemSize(*elem).height);
        }
        if (bottom - top >= kMinCommonRows) {
            firstRow = int32_t(top);
            endRow = int32_t(bottom);
        }
    }
    const int32_t rows = endRow - firstRow;
    if (rows <= 0)
        return nullptr;

    std::unique_ptr<GH::Picture> picture;
    try {
        picture = std::make_unique<GH::Picture>(GSize(size.width, rows));
    } catch (const GExNoMemory&) {
        return nullptr;
    }

    const bool strips = list.count() >= kStripMinEntries && size.width >= kStripMinWidth;
    // Each strip walks all rows, so four strips take four times the steps.
    MergeProgress progress(strips ? int64_t(rows) * 4 : rows);
    // One buffer of the full width serves every strip, since mergeRow indexes it from the strip's
    // own left edge.
    const HGLOBAL block = GlobalAlloc(GMEM_ZEROINIT, SIZE_T(size.width) * 4);
    if (!block)
        return nullptr;  // the progress dialog closes and the picture goes with their owners
    MergeRowContext context;
    context.buffer = static_cast<uint32_t*>(GlobalLock(block));

    uint32_t* target = picture->background()->image()->argb();
    const int32_t stripCount = strips ? 4 : 1;
    const int32_t stripWidth = size.width / stripCount;
    for (int32_t s = 0; s < stripCount; ++s) {
        context.x0 = s * stripWidth;
        // The last strip takes the remainder of the division: a width of 1003 gives 250, 250, 250
        // and 253.
        const int32_t width = s == stripCount - 1 ? size.width - context.x0 : stripWidth;
        for (int32_t r = 0; r < rows; ++r) {
            // mergeRow writes from index 0, so the strip's offset has to be added to the target
            // here.
            mergeRow(list, firstRow + r, context, target + int64_t(r) * size.width + context.x0, width);
            progress.step();
        }
    }

    progress.close();
    GlobalUnlock(block);
    GlobalFree(block);
    picture->setModified(true);
    GString number;
    number.format("%d", nextPictureNumber());
    picture->setFileName(LoadRStr(kPanoramaNameId) + number);
    // The caller owns the picture from here on; on the earlier returns it is deleted.
    return picture.release();
}
