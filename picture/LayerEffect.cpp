// The attached effect of a layer: attaching and detaching, applying and
// mixing, the paint colour fill, the stroke snapshots, brush segments and the
// effect gradient into the paint mask. Also the installers of the services
// the layer reaches through small interfaces (effect service, gradient store,
// paint colour, effect-session query).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "Brush.h"
#include "Effect.h"
#include "GException.h"
#include "GParamSet.h"
#include "GradientSource.h"
#include "Layer.h"
#include "LayerRecord_p.h"
#include "Picture.h"
#include "PictureInterfaces.h"
#include "PixMapARGB32.h"
#include "ProgressListener.h"
#include "Selection.h"

namespace {

EffectSrv* g_effectSrv = nullptr;
GradientSource* g_gradients = nullptr;
PaintColorSource* g_paintColorSource = nullptr;
EffectSessionQuery* g_effectSessionQuery = nullptr;

template <typename T>
T* exchange(T*& slot, T* value)
{
    T* old = slot;
    slot = value;
    return old;
}

}  // namespace

EffectSrv* setEffectSrv(EffectSrv* service)
{
    return exchange(g_effectSrv, service);
}

EffectSrv* effectSrv()
{
    return g_effectSrv;
}

GradientSource* setGradientSource(GradientSource* store)
{
    return exchange(g_gradients, store);
}

GradientSource* gradientSource()
{
    return g_gradients;
}

PaintColorSource* setPaintColorSource(PaintColorSource* source)
{
    return exchange(g_paintColorSource, source);
}

GColor currentPaintColor()
{
    return g_paintColorSource ? g_paintColorSource->paintColor() : GColor(0, 0, 0, 255);
}

EffectSessionQuery* setEffectSessionQuery(EffectSessionQuery* query)
{
    return exchange(g_effectSessionQuery, query);
}

bool isEffectSessionOpen()
{
    return g_effectSessionQuery && g_effectSessionQuery->isEffectSessionOpen();
}

namespace GH {

using layerrecord::replaceOwned;

namespace {

// The mask bytes when the mask covers the layer pixel for pixel; a mask of
// another size is never read.
bool maskFits(const PixChannel* mask, const GSize& size)
{
    return !mask || mask->size() == size;
}

// A new cleared mask of the size, or none when memory runs out.
Selection* newMask(const GSize& size)
{
    try {
        return new Selection(size);
    } catch (const GExNoMemory&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

bool Layer::attachEffect(Effect* effect, uint8_t paintMode)
{
    if (m_effect || !effect) {
        delete effect;
        return false;
    }
    std::unique_ptr<PixMapARGB32> unaltered(m_image->clone());
    std::unique_ptr<PixMapARGB32> effectImage(unaltered ? m_image->clone() : nullptr);
    // A mask kept from an earlier attachment serves only while the layer
    // still has its size.
    const bool keepMask = m_paintMask && m_paintMask->size() == size();
    std::unique_ptr<Selection> mask;
    if (effectImage && !keepMask)
        mask.reset(newMask(size()));
    if (!effectImage || (!keepMask && !mask)) {
        delete effect;
        return false;
    }
    m_unaltered = unaltered.release();
    m_effectImage = effectImage.release();
    if (mask)
        replaceOwned(m_paintMask, mask.release());
    m_effect = effect;
    replaceOwned(m_effectParams, new GParamSet);
    m_effect->exportParams(*m_effectParams);
    m_paintMode = paintMode;
    return true;
}

void Layer::detachEffect(bool keepResult, bool keepMask, bool deleteEffect)
{
    if (!keepResult && m_unaltered)
        m_image->copyFrom(*m_unaltered);
    if (!keepMask)
        replaceOwned(m_paintMask, static_cast<Selection*>(nullptr));
    replaceOwned(m_paintMaskSnapshot, static_cast<Selection*>(nullptr));
    replaceOwned(m_effectImage, static_cast<PixMapARGB32*>(nullptr));
    replaceOwned(m_effectImageSnapshot, static_cast<PixMapARGB32*>(nullptr));
    replaceOwned(m_unaltered, static_cast<PixMapARGB32*>(nullptr));
    if (deleteEffect)
        delete m_effect;
    m_effect = nullptr;
}

Selection* Layer::effectMask() const
{
    if (m_paintMode)
        return m_paintMask;
    if (index() != 0)
        return nullptr;
    Selection* selection = m_owner->selection();
    return selection && !selection->isEmpty() ? selection : nullptr;
}

ClipRect Layer::effectRect() const
{
    const ClipRect whole(size());
    if (index() != 0)
        return whole;
    const Selection* mask = effectMask();
    return mask ? mask->bounds() : whole;
}

ClipRect Layer::paintModeRect() const
{
    if (index() != 0)
        return ClipRect(size());
    const Selection* selection = m_owner->selection();
    if (!selection || selection->isEmpty())
        return m_owner->backgroundRect();
    ClipRect rect = m_paintMask ? m_paintMask->bounds() + m_position : ClipRect();
    rect.unite(selection->bounds());
    return rect;
}

bool Layer::getEffectParams(GParamSet& params) const
{
    if (m_effect)
        m_effect->exportParams(params);
    return true;
}

bool Layer::setEffectParams(const GParamSet& params)
{
    if (!m_effect || (m_effectParams && m_effectParams->equals(params)))
        return false;
    m_effect->importParams(params);
    m_effect->updatePanel();
    applyEffect(effectRect(), effectMask());
    if (!m_effectParams)
        m_effectParams = new GParamSet;
    m_effectParams->assign(params);
    return true;
}

bool Layer::setEffectMixOp(MixOp mixOp)
{
    if (mixOp == m_effectMixOp)
        return true;
    m_effectMixOp = mixOp;
    mixEffect(effectRect(), effectMask());
    if (m_effectMixOpListener)
        m_effectMixOpListener->invoke(this);
    return true;
}

bool Layer::setEffectTransparency(int32_t percent)
{
    if (percent == m_effectTransparency)
        return true;
    m_effectTransparency = percent;
    mixEffect(effectRect(), effectMask());
    if (m_effectTransparencyListener)
        m_effectTransparencyListener->invoke(this);
    return true;
}

void Layer::setPaintMode(uint8_t paintMode)
{
    m_paintMode = paintMode;
    applyEffect(paintModeRect(), effectMask());
    if (m_paintModeListener)
        m_paintModeListener->invoke(this);
}

void Layer::setEffectMixOpListener(CbLayer* listener)
{
    replaceOwned(m_effectMixOpListener, listener);
}

void Layer::setEffectTransparencyListener(CbLayer* listener)
{
    replaceOwned(m_effectTransparencyListener, listener);
}

void Layer::setPaintModeListener(CbLayer* listener)
{
    replaceOwned(m_paintModeListener, listener);
}

void Layer::applyEffect(const ClipRect& rect)
{
    applyEffect(rect, effectMask());
}

void Layer::applyEffect(const ClipRect& rect, const PixChannel* mask)
{
    if (!m_effect || !m_unaltered || !m_effectImage)
        return;
    const ClipRect area = rect.inflated(m_effect->margin()).intersected(ClipRect(size()));
    if (m_effect->id() != kFxPaintId) {
        m_effect->apply(area, *m_effectImage, *m_unaltered, mask);
        m_effect->endProgress();
    } else if (!m_paintMode) {
        fillEffectColor(area, mask);
    }
    mixEffect(area, mask);
}

void Layer::applyEffectToWholeLayer()
{
    applyEffect(ClipRect(size()), nullptr);
}

void Layer::mixEffect(const ClipRect& rect, const PixChannel* mask)
{
    if (!m_unaltered || !m_effectImage || !maskFits(mask, size()))
        return;
    const ClipRect area = rect.intersected(ClipRect(size()));
    if (area.isEmpty())
        return;
    m_image->mix(*m_unaltered, *m_effectImage, mask ? mask->pixels() : nullptr, m_effectTransparency,
                 m_effectMixOp, area.left, area.top, area.right, area.bottom);
    // The windows that show the picture draw what changed.
    if (m_owner)
        m_owner->invalidate(area + m_position);
}

void Layer::fillEffectColor(const ClipRect& rect, const PixChannel* mask)
{
    if (!m_unaltered || !m_effectImage || !maskFits(mask, size()))
        return;
    const ClipRect area = rect.intersected(ClipRect(size()));
    if (area.isEmpty())
        return;
    const GColor colour = currentPaintColor();
    const uint32_t c[3] = {uint32_t(colour.blue >> 8), uint32_t(colour.green >> 8), uint32_t(colour.red >> 8)};
    const uint32_t solid = 0xFF000000u | c[2] << 16 | c[1] << 8 | c[0];
    const int64_t w = width();
    for (int y = area.top; y < area.bottom; ++y) {
        uint32_t* out = m_effectImage->argb() + y * w;
        if (!mask) {
            std::fill(out + area.left, out + area.right, solid);
            continue;
        }
        const uint32_t* under = m_unaltered->argb() + y * w;
        const uint8_t* m = mask->pixels() + y * w;
        for (int x = area.left; x < area.right; ++x) {
            const uint32_t mv = m[x], u = under[x];
            uint32_t px = 0xFF000000u;
            for (int i = 0; i < 3; ++i)
                px |= (((255 - mv) * ((u >> (8 * i)) & 0xFF) + mv * c[i]) / 255) << (8 * i);
            out[x] = px;
        }
    }
}

void Layer::fillEffectColorAndMix(const ClipRect& rect, const PixChannel* mask)
{
    fillEffectColor(rect, mask);
    mixEffect(rect, mask);
}

void Layer::restoreUnaltered()
{
    if (!isEffectSessionOpen() || !m_unaltered)
        return;
    m_image->copyFrom(*m_unaltered);
    if (m_owner)
        m_owner->invalidate(m_owner->backgroundRect());
}

bool Layer::beginStrokeSnapshot()
{
    replaceOwned(m_paintMaskSnapshot, m_paintMask ? m_paintMask->clone() : static_cast<Selection*>(nullptr));
    if (!m_paintMaskSnapshot)
        return false;
    if (m_effect && m_effect->id() == kFxPaintId && m_effectImage) {
        replaceOwned(m_effectImageSnapshot, m_effectImage->clone());
        if (m_effectImageSnapshot)
            return true;
    }
    replaceOwned(m_paintMaskSnapshot, static_cast<Selection*>(nullptr));
    return false;
}

bool Layer::endStrokeSnapshot()
{
    replaceOwned(m_paintMaskSnapshot, static_cast<Selection*>(nullptr));
    replaceOwned(m_effectImageSnapshot, static_cast<PixMapARGB32*>(nullptr));
    return true;
}

bool Layer::drawLine(const GPoint& from, const GPoint& to, ::Brush* brush, uint8_t mode)
{
    if (!brush)
        return false;
    // Tip centres in picture coordinates become the tip's top-left in layer
    // coordinates; the half tip is halved toward zero.
    const int halfW = brush->width() / 2, halfH = brush->height() / 2;
    const bool paintEffect = m_effect && m_effect->id() == kFxPaintId;
    brush->drawLine(this, from.x - m_position.x - halfW, from.y - m_position.y - halfH, to.x - m_position.x - halfW,
                    to.y - m_position.y - halfH, mode, paintEffect);
    return true;
}

namespace {

// The gradient value of every pixel of one row, before the repeat rule.
// h and k are the pixel's offset from the start (64-bit: the start may lie
// anywhere in 32 bits); the floating forms run in the order written, so
// that every value is reproducible from the same formulas.
struct GradientGeometry {
    int64_t sx, sy;      // start
    int64_t width, height;
    double ux, uy;       // unit vector of the line
    double length;       // L as a double
    int64_t lengthInt;   // L
    int64_t t;           // highest colour index
};

void rowLinear(const GradientGeometry& g, int64_t y, int64_t* v)
{
    const double k = double(y - g.sy);
    const double t = double(g.t);
    for (int64_t x = 0; x < g.width; ++x) {
        const double h = double(x - g.sx);
        v[x] = int64_t(std::trunc((h * g.ux + k * g.uy) * t / g.length));
    }
}

void rowCircular(const GradientGeometry& g, int64_t y, int64_t* v)
{
    const double k = double(y - g.sy);
    const double t = double(g.t);
    for (int64_t x = 0; x < g.width; ++x) {
        const double h = double(x - g.sx);
        v[x] = int64_t(std::trunc(t * std::sqrt(h * h + k * k) / g.length));
    }
}

void rowConical(const GradientGeometry& g, int64_t y, int64_t* v)
{
    const double k = double(y - g.sy);
    const double t = double(g.t);
    for (int64_t x = 0; x < g.width; ++x) {
        const double h = double(x - g.sx);
        const double d = std::sqrt(h * h + k * k);
        if (d == 0.0) {
            v[x] = 0;
            continue;
        }
        const double c = std::clamp(h / d * g.ux + k / d * g.uy, -1.0, 1.0);
        const double a = std::clamp(std::acos(c) / M_PI, 0.0, 1.0);
        v[x] = int64_t(std::trunc(t * a));
    }
}

void rowSquare(const GradientGeometry& g, int64_t y, int64_t* v)
{
    const int64_t k = std::abs(y - g.sy);
    for (int64_t x = 0; x < g.width; ++x)
        v[x] = g.t * std::max(std::abs(x - g.sx), k) / g.lengthInt;
}

// The way from the start to the border along the ray through the pixel: the
// ray leaves through a side edge when |h| / (distance to that side) is at
// least |k| / (distance to the top or bottom), which is the comparison of
// the ray's slope with the slope to the corner between them. The distances
// are those to the edges x = 0, x = width, y = 0, y = height.
void rowRectangle(const GradientGeometry& g, int64_t y, int64_t* v)
{
    const int64_t k = y - g.sy;
    const int64_t ak = std::abs(k);
    const int64_t distY = k < 0 ? g.sy : g.height - g.sy;
    for (int64_t x = 0; x < g.width; ++x) {
        const int64_t h = x - g.sx;
        const int64_t ah = std::abs(h);
        const int64_t distX = h < 0 ? g.sx : g.width - g.sx;
        // Products of two 33-bit magnitudes: compared in 128 bits.
        const bool sideEdge = static_cast<__int128>(ah) * distY >= static_cast<__int128>(ak) * distX;
        const int64_t along = sideEdge ? ah : ak;
        const int64_t dist = sideEdge ? distX : distY;
        v[x] = dist == 0 ? 0 : g.t * along / dist;
    }
}

}  // namespace

bool Layer::fillGradient(const GPoint& start, const GPoint& end, const GradientToolModeDlg& settings,
                         bool paintEffect)
{
    GradientSource* store = gradientSource();
    const GradientRef* gradient = store ? store->current() : nullptr;
    if (!gradient || !m_paintMask || m_paintMask->size() != size())
        return false;
    const int type = settings.fillType();
    const int64_t dx = int64_t(end.x) - start.x, dy = int64_t(end.y) - start.y;
    const int64_t length = type == GradientSquare
                               ? std::max(std::abs(dx), std::abs(dy))
                               : int64_t(std::trunc(std::sqrt(double(dx) * double(dx) + double(dy) * double(dy))));
    if (length == 0)
        return true;
    const int64_t t = settings.limitColors() ? int64_t(settings.colorCount()) - 1 : 16383;
    if (t < 0)
        return false;
    std::vector<uint32_t> table;
    std::vector<int64_t> values;
    try {
        table.resize(size_t(t + 1));
        values.resize(size_t(width()));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int64_t i = 0; i <= t; ++i)
        table[size_t(i)] = store->colorAt(gradient, 0, int(t), int(i));

    GradientGeometry g;
    g.sx = start.x;
    g.sy = start.y;
    g.width = width();
    g.height = height();
    g.length = double(length);
    g.lengthInt = length;
    g.ux = double(dx) / g.length;
    g.uy = double(dy) / g.length;
    g.t = t;
    void (*row)(const GradientGeometry&, int64_t, int64_t*) = rowLinear;
    switch (type) {
    case GradientCircular: row = rowCircular; break;
    case GradientConical: row = rowConical; break;
    case GradientSquare: row = rowSquare; break;
    case GradientRectangle: row = rowRectangle; break;
    default: break;
    }

    // Each repetition runs back and forth: v * (repetitions + 1) is taken
    // modulo two runs, 2 (t + 1), which gives the same run and position as
    // the full product without its overflow (a short line on a large layer
    // passes 32 bits, and the product of a far pixel and many repetitions
    // even 64).
    const bool repeat = settings.repeat();
    const int64_t runs = int64_t(std::max(settings.repetitions(), 0)) + 1;
    const int64_t period = 2 * (t + 1);
    const int64_t runsMod = runs % period;

    const Selection* selection = nullptr;
    if (index() == 0 && m_owner && m_owner->selection() && !m_owner->selection()->isEmpty() &&
        m_owner->selection()->size() == size())
        selection = m_owner->selection();
    PixMapARGB32* effectPixels = paintEffect && m_effectImage && m_effectImage->size() == size() ? m_effectImage
                                                                                                  : nullptr;
    const int64_t w = width();
    const int h = height();
    uint8_t* mask = m_paintMask->pixels();
    for (int y = 0; y < h; ++y) {
        row(g, y, values.data());
        uint8_t* maskRow = mask + y * w;
        const uint8_t* selRow = selection ? selection->pixels() + y * w : nullptr;
        uint32_t* effectRow = effectPixels ? effectPixels->argb() + y * w : nullptr;
        for (int64_t x = 0; x < w; ++x) {
            int64_t v = values[size_t(x)];
            v = repeat ? std::abs(v) : std::clamp<int64_t>(v, 0, t);
            const int64_t r = (v % period) * runsMod % period;
            v = r > t ? t - (r - (t + 1)) : r;
            const uint32_t entry = table[size_t(v)];
            uint32_t o = 255 - (entry >> 24);
            if (selRow)
                o = o * selRow[x] / 255;
            maskRow[x] = uint8_t(std::min<uint32_t>(255, maskRow[x] + o));
            if (effectRow) {
                // The table is 0xTTBBGGRR, the image 0xAARRGGBB.
                const uint32_t old = effectRow[x];
                const uint32_t c[3] = {(entry >> 16) & 0xFF, (entry >> 8) & 0xFF, entry & 0xFF};
                uint32_t px = std::min<uint32_t>(255, (old >> 24) + o) << 24;
                for (int i = 0; i < 3; ++i)
                    px |= ((o * c[i] + (255 - o) * ((old >> (8 * i)) & 0xFF) + 255) >> 8) << (8 * i);
                effectRow[x] = px;
            }
        }
        showProgress(y, h);
    }
    showProgress(0, 1);
    m_paintMask->recomputeBounds();
    return true;
}

}  // namespace GH
