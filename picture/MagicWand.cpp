// The magic wand's colour test, its queue-driven scan and Selection::selectByColor.

#include "MagicWand.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <algorithm>

#include "MagicWandRing_p.h"
#include "MemSrv.h"
#include "PixMapARGB32.h"
#include "SelectionMask_p.h"

namespace {

struct RgbTest {
    const MagicWandState& s;
    bool operator()(uint32_t argb) const
    {
        return !s.stop && std::abs(s.refRed - int32_t(argb >> 16 & 0xFF)) <= s.tolerance1 &&
               std::abs(s.refGreen - int32_t(argb >> 8 & 0xFF)) <= s.tolerance2 &&
               std::abs(s.refBlue - int32_t(argb & 0xFF)) <= s.tolerance3;
    }
};

struct HsbTest {
    const MagicWandState& s;
    bool operator()(uint32_t argb) const
    {
        if (s.stop)
            return false;
        GColor color;
        color.setARGB(argb);
        const HSB h(color);
        if (std::fabs(s.refSaturation - h.saturation) > s.saturationTolerance ||
            std::fabs(s.refBrightness - h.brightness) > s.brightnessTolerance)
            return false;
        // Hue is a turn: 0.99 and 0.01 lie 0.02 apart.
        const double d = std::fabs(s.refHue - h.hue);
        return d <= s.hueTolerance || 1.0 - d <= s.hueTolerance;
    }
};

// The queue's block from the MemSrv, given back when the fill ends.
class WandQueue {
public:
    // A block beyond what the MemSrv hands out (above INT32_MAX bytes) is
    // missing like any other.
    explicit WandQueue(int64_t entries)
        : m_service(MemSrv::current()), m_bytes(entries * int64_t(sizeof(WandRunEntry)))
    {
        if (m_bytes <= INT32_MAX)
            m_entries = static_cast<WandRunEntry*>(m_service.allocate(int32_t(m_bytes), false));
    }
    ~WandQueue()
    {
        if (m_entries)
            m_service.release(m_entries, int32_t(m_bytes));
    }
    WandQueue(const WandQueue&) = delete;
    WandQueue& operator=(const WandQueue&) = delete;

    WandRunEntry* entries() const { return m_entries; }

private:
    MemSrv& m_service;
    int64_t m_bytes;
    WandRunEntry* m_entries = nullptr;
};

// The first column at or after i below end whose mask byte is 0. Bytes this
// fill has set are 255, so whole words of them are passed at once.
inline int32_t nextClear(const uint8_t* row, int32_t i, int32_t end)
{
    while (i + 8 <= end) {
        uint64_t word;
        std::memcpy(&word, row + i, 8);
        if (word != ~uint64_t(0))
            break;
        i += 8;
    }
    while (i < end && row[i] != 0)
        ++i;
    return i;
}

// The fill by runs. A queued point (x, y) of the pixel-by-pixel rule takes
// the unselected, matching run left from x and the one right from x + 1,
// that is every such run of row y that meets columns x .. x + 1; a run once
// taken is whole, since its ends were unselected or failing before the fill
// reached it. So a run taken over columns l .. r - 1 stands for the points
// l .. r - 1 it would queue above and below, together the runs of those rows
// that meet columns l .. r: one queued stretch instead of 2 (r - l) points,
// and the same pixels in the end whatever the order.
template <typename Test>
void scan(const MaskSpan& mask, const uint32_t* image, int64_t imageStride, const GPoint& seed,
          WandRingOf<WandRunEntry>& queue, Test matches)
{
    const int32_t width = mask.width;
    const int32_t lastRow = mask.height - 1;
    queue.push(WandRunEntry{seed.y, seed.x, std::min(seed.x + 2, width)});
    while (!queue.empty()) {
        const WandRunEntry at = queue.pop();
        uint8_t* row = mask.row(at.y);
        const uint32_t* pixels = image + at.y * imageStride;
        int32_t i = at.from;
        // Only the stretch's first column can continue a run from its left:
        // every later one follows a column found selected or failing.
        bool first = true;
        while (true) {
            i = nextClear(row, i, at.to);
            if (i >= at.to)
                break;
            if (!matches(pixels[i])) {
                ++i;
                first = false;
                continue;
            }
            int32_t l = i;
            if (first)
                while (l > 0 && row[l - 1] == 0 && matches(pixels[l - 1]))
                    --l;
            int32_t r = i + 1;
            while (r < width && row[r] == 0 && matches(pixels[r]))
                ++r;
            std::memset(row + l, 255, std::size_t(r - l));
            const int32_t reach = std::min(r + 1, width);
            if (at.y > 0)
                queue.push(WandRunEntry{at.y - 1, l, reach});
            if (at.y < lastRow)
                queue.push(WandRunEntry{at.y + 1, l, reach});
            // Column r is selected or failing.
            i = r + 1;
            first = false;
        }
    }
}

}  // namespace

namespace selshape {

bool magicWandFill(const MaskSpan& mask, const uint32_t* image, int64_t imageStride, const GPoint& seed,
                   const MagicWandState& state)
{
    // Every run taken queues at most two stretches, and a row holds at most
    // (width + 1) / 2 runs, each followed by a column that is not taken: with
    // the seed, height * (width + 1) + 1 entries hold all a fill can queue.
    const int64_t capacity = int64_t(mask.height) * (int64_t(mask.width) + 1) + 1;
    WandQueue block(capacity);
    if (!block.entries())
        return false;
    WandRingOf<WandRunEntry> queue(block.entries(), capacity);
    if (state.hsbTest)
        scan(mask, image, imageStride, seed, queue, HsbTest{state});
    else
        scan(mask, image, imageStride, seed, queue, RgbTest{state});
    return true;
}

}  // namespace selshape

bool Selection::selectByColor(const PixMapARGB32& image, int32_t mode, const GPoint& point, const WandTolerance& params)
{
    // The wand knows only replace and add.
    if (mode == kSelectReplace)
        fill(0);
    MagicWandState& s = wandState();
    s.stop = 0;
    s.tolerance1 = params.tolerance1;
    s.tolerance2 = params.tolerance2;
    s.tolerance3 = params.tolerance3;
    s.hueTolerance = params.tolerance1 / 360.0;
    s.saturationTolerance = params.tolerance2 * 0.01;
    s.brightnessTolerance = params.tolerance3 * 0.01;
    s.hsbTest = params.hsb;
    // Every early return recomputes the bounds too, since replace mode has
    // cleared the bytes. An image of another size would be read out of
    // bounds: refused.
    if (image.size() != size()) {
        recomputeBounds();
        return false;
    }
    if (point.x < 0 || point.y < 0 || point.x >= width() || point.y >= height()) {
        recomputeBounds();
        return true;
    }
    const uint32_t reference = image.argb()[int64_t(point.y) * image.width() + point.x];
    s.refColor.setARGB(reference);
    if (s.hsbTest) {
        const HSB hsb(s.refColor);
        s.refHue = hsb.hue;
        s.refSaturation = hsb.saturation;
        s.refBrightness = hsb.brightness;
    } else {
        s.refRed = int32_t(reference >> 16 & 0xFF);
        s.refGreen = int32_t(reference >> 8 & 0xFF);
        s.refBlue = int32_t(reference & 0xFF);
    }
    const bool ok = selshape::magicWandFill(maskSpan(*this), image.argb(), image.width(), point, s);
    recomputeBounds();
    return ok;
}
