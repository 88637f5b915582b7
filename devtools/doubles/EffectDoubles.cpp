/*
 * Implements recording and pixel-changing doubles for the effect, brush, gradient and selection
 * interfaces. An InstalledServices object puts its own doubles into the global service slots and
 * restores the previous ones when destroyed. An effect reads one pixel map and writes another,
 * while the plug-in run and the warp change the layer's image in place. The pixel loops do not
 * clip, so a rectangle must already lie inside the image.
 */
#include "EffectDoubles.h"

#include <algorithm>

#include "GParamSet.h"
#include "Layer.h"
#include "Picture.h"
#include "Selection.h"
#include "PixMapARGB32.h"

namespace doubles {

namespace {
// Raised by the constructor and lowered by the destructor; comparing alive() before and after a
// piece of work shows effects that were not deleted.
int g_alive = 0;
}

EffectDouble::EffectDouble(EffectId id, int amount) : m_id(id), m_amount(amount)
{
    ++g_alive;
}

EffectDouble::~EffectDouble()
{
    --g_alive;
}

int EffectDouble::alive()
{
    return g_alive;
}

void EffectDouble::exportParams(GParamSet& params) const
{
    params.setInt("Amount", m_amount);
}

void EffectDouble::importParams(const GParamSet& params)
{
    log += "I";
    params.getInt("Amount", m_amount);
}

bool EffectDouble::apply(const ClipRect& rect, PixMapARGB32& target, const PixMapARGB32& source,
                         const PixChannel* /*mask*/)
{
    log += "A";
    applied = rect;
    // The 64-bit width makes the index product 64-bit as well. The same index serves both maps, so
    // the source must be as wide as the target. The XOR flips the three colour bytes only:
    // 0x80102030 becomes 0x80EFDFCF.
    const int64_t w = target.width();
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x)
            target.argb()[y * w + x] = source.argb()[y * w + x] ^ 0x00FFFFFFu;
    return true;
}

GString EffectDouble::name() const
{
    return m_id == kFxPaintId ? "Malen" : "Invertieren";
}

Effect* EffectSrvDouble::createEffect(EffectId id, int preset)
{
    if (id != kFxPaintId && id != 1)
        return nullptr;
    // Preset -1 gives amount 0, for which isNeutral() is true.
    return new EffectDouble(id, preset == -1 ? 0 : preset);
}

bool EffectSrvDouble::runPlugin(GH::Layer* layer, const ClipRect& rect, int plugin)
{
    // The containment test comes before the loops because they index the image without clipping.
    if (!layer || plugin != 1 || !ClipRect(layer->size()).contains(rect))
        return false;
    ++pluginRuns;
    PixMapARGB32& image = *layer->image();
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x) {
            uint32_t& p = image.argb()[int64_t(y) * image.width() + x];
            p = (p & 0xFF000000u) | (~p & 0x00FFFFFFu);
        }
    return true;
}

GString EffectSrvDouble::pluginName(int plugin) const
{
    return plugin == 1 ? "Invert" : "";
}

void WarpFormDouble::apply()
{
    ++applies;
    PixMapARGB32& image = *m_layer->image();
    const int64_t n = int64_t(image.width()) * image.height();
    for (int64_t i = 0; i < n; ++i) {
        uint32_t& p = image.argb()[i];
        // Green and alpha stay while the outer colour bytes change places: 0x80112233 becomes
        // 0x80332211. A second apply restores the image.
        p = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
    }
}

bool SelectionLoaderDouble::loadSelection(const GString& fileName, GH::Picture* picture)
{
    // Recorded before the checks, so a failed load leaves its name here too.
    lastName = fileName;
    if (fileName == GString("missing") || !picture)
        return false;
    return picture->selection()->selectRectangle(0, ClipRect(1, 1, 5, 4), 0);
}

ClipRect BrushDouble::segmentBounds(const GPoint& from, const GPoint& to, const Effect* effect)
{
    // With size 5 and no effect the margin is 6. A segment from (10, 10) to (20, 10) gives the box
    // (10, 10, 21, 11) before inflation; the added 1 keeps the far end point inside, as right and
    // bottom are exclusive.
    const int grow = m_size + 1 + (effect ? effect->margin() : 0);
    return ClipRect(std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x) + 1,
                    std::max(from.y, to.y) + 1)
        .inflated(grow);
}

bool BrushDouble::drawLine(GH::Layer* l, int ax, int ay, int bx, int by, uint8_t m, bool paint)
{
    layer = l;
    x0 = ax;
    y0 = ay;
    x1 = bx;
    y1 = by;
    mode = m;
    paintEffect = paint;
    ++calls;
    return true;
}

uint32_t GradientsDouble::colorAt(const GradientRef* /*gradient*/, int low, int high, int position) const
{
    const int64_t t = int64_t(high) - low;
    // Positions outside the range take the colour of the nearer end. The inner max keeps the upper
    // bound at 0 or more when high lies below low, since std::clamp needs ordered bounds.
    const int64_t i = std::clamp<int64_t>(int64_t(position) - low, 0, std::max<int64_t>(t, 0));
    // For low 0, high 100 and position 50, share is 127 and transparency 128, so the result is
    // 0x8080407F. An empty range takes 255, which also avoids dividing by zero.
    const uint32_t share = t > 0 ? uint32_t(255 * i / t) : 255;
    const uint32_t transparency = 255 - share;
    const uint32_t red = share, green = 64, blue = 255 - share;
    return transparency << 24 | blue << 16 | green << 8 | red;
}

// Each setter returns the source it replaces, which is kept for the destructor. Nested instances
// must therefore end in reverse order, or an outer one's doubles could stay installed after it is
// gone.
InstalledServices::InstalledServices()
    : m_oldGradients(setGradientSource(&gradients)),
      m_oldPaintColor(setPaintColorSource(&paintColor)),
      m_oldSession(setEffectSessionQuery(&session)),
      m_oldEffects(setEffectSrv(&effects)),
      m_oldSelectionLoader(setSelectionLoader(&selectionLoader))
{
}

InstalledServices::~InstalledServices()
{
    setGradientSource(m_oldGradients);
    setPaintColorSource(m_oldPaintColor);
    setEffectSessionQuery(m_oldSession);
    setEffectSrv(m_oldEffects);
    setSelectionLoader(m_oldSelectionLoader);
}

}  // namespace doubles
