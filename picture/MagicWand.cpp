// The magic wand's colour test, its queue-driven scan and Selection::selectByColor.

#include "MagicWand.h"

#include <cmath>
#include <cstdlib>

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
        : m_service(MemSrv::current()), m_bytes(entries * int64_t(sizeof(WandQueueEntry)))
    {
        if (m_bytes <= INT32_MAX)
            m_entries = static_cast<WandQueueEntry*>(m_service.allocate(int32_t(m_bytes), false));
    }
    ~WandQueue()
    {
        if (m_entries)
            m_service.release(m_entries, int32_t(m_bytes));
    }
    WandQueue(const WandQueue&) = delete;
    WandQueue& operator=(const WandQueue&) = delete;

    WandQueueEntry* entries() const { return m_entries; }

private:
    MemSrv& m_service;
    int64_t m_bytes;
    WandQueueEntry* m_entries = nullptr;
};

template <typename Test>
void scan(const MaskSpan& mask, const uint32_t* image, int64_t imageStride, const GPoint& seed, WandRing& queue,
          Test matches)
{
    queue.push(WandQueueEntry{seed.x, seed.y});
    const int32_t width = mask.width;
    const int32_t lastRow = mask.height - 1;
    while (!queue.empty()) {
        const WandQueueEntry at = queue.pop();
        uint8_t* row = mask.row(at.y);
        const uint32_t* pixels = image + at.y * imageStride;
        auto take = [&](int32_t i) {
            row[i] = 255;
            if (at.y > 0)
                queue.push(WandQueueEntry{i, at.y - 1});
            if (at.y < lastRow)
                queue.push(WandQueueEntry{i, at.y + 1});
        };
        for (int32_t i = at.x; i >= 0 && row[i] == 0 && matches(pixels[i]); --i)
            take(i);
        // From the pixel after the queued one even when that one failed, so
        // the fill reaches diagonal neighbours.
        for (int32_t i = at.x + 1; i < width && row[i] == 0 && matches(pixels[i]); ++i)
            take(i);
    }
}

}  // namespace

namespace selshape {

bool magicWandFill(const MaskSpan& mask, const uint32_t* image, int64_t imageStride, const GPoint& seed,
                   const MagicWandState& state)
{
    // Every pixel set queues at most two entries, those of the top and bottom
    // rows one, so 2 * width * height entries hold the seed and all after it.
    const int64_t capacity = int64_t(mask.width) * mask.height * 2;
    WandQueue block(capacity);
    if (!block.entries())
        return false;
    WandRing queue(block.entries(), capacity);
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
