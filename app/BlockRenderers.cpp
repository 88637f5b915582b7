#include "BlockRenderers.h"

#include <algorithm>
#include <optional>

#include "Config.h"
#include "DisplayGamma.h"
#include "FxNegative.h"
#include "Layer.h"
#include "OverlayObject.h"
#include "Picture.h"
#include "PictureKinds.h"
#include "PictureView.h"
#include "PixMapARGB32.h"
#include "Selection.h"
#include "ViewEffect.h"

namespace GH {
namespace {

constexpr int kMaxBlock = 256;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kCheckerGrey = 0xFFD0D0D0u;  // red, green and blue 208

uint32_t* blockRow(const RenderBlock& b, int shift, int row)
{
    return b.blockBuffer->argb() + (int64_t(row) << shift);
}

// Cells of 2^cellShift view pixels anchored on the picture's top-left corner,
// grey first, so they scroll with the picture at every zoom.
void drawCheckerboard(const RenderBlock& b, int shift, int cellShift)
{
    const GRect& pp = b.picturePart;
    for (int i = pp.top; i < pp.bottom; ++i) {
        uint32_t* row = blockRow(b, shift, i);
        const int64_t dy = int64_t(b.blockPos.y) + i - b.pictureRect.top;
        for (int j = pp.left; j < pp.right; ++j) {
            const int64_t dx = int64_t(b.blockPos.x) + j - b.pictureRect.left;
            row[j] = ((dx ^ dy) >> cellShift & 1) ? kWhite : kCheckerGrey;
        }
    }
}

// Mixes upper[j] over row[j] for every j in [from, to) whose flag is set, in
// runs, so that fully transparent pixels cost no blend.
void mixRuns(uint32_t* row, const uint32_t* upper, const uint8_t* drawn, int from, int to, MixOp op, int transparency)
{
    int j = from;
    while (j < to) {
        while (j < to && !drawn[j])
            ++j;
        const int start = j;
        while (j < to && drawn[j])
            ++j;
        if (j > start)
            mixColorsPixels(row + start, row + start, upper + start, j - start, op, transparency);
    }
}

// Zoom 1 or more: the nearest picture pixel. The background is clamped into
// its image; an object's rows and columns outside it are skipped.
void drawLayerNearest(const RenderBlock& b, int shift, const Layer& layer, bool background)
{
    const GRect L = layer.rect();
    const int64_t lw = int64_t(L.right) - L.left, lh = int64_t(L.bottom) - L.top;
    const uint32_t* src = layer.image()->argb();
    const GRect& pp = b.picturePart;
    int32_t cols[kMaxBlock];
    uint8_t valid[kMaxBlock] = {};
    for (int j = pp.left; j < pp.right; ++j) {
        int64_t col = ((b.sourceX0 + int64_t(j - pp.left) * b.step) >> 16) - L.left;
        if (background)
            col = std::clamp<int64_t>(col, 0, lw - 1);
        valid[j] = col >= 0 && col < lw;
        cols[j] = valid[j] ? int32_t(col) : 0;
    }
    uint32_t upper[kMaxBlock];
    uint8_t drawn[kMaxBlock];
    for (int i = pp.top; i < pp.bottom; ++i) {
        int64_t r = ((b.sourceY0 + int64_t(i - pp.top) * b.step) >> 16) - L.top;
        if (background)
            r = std::clamp<int64_t>(r, 0, lh - 1);
        if (r < 0 || r >= lh)
            continue;
        const uint32_t* srow = src + r * lw;
        for (int j = pp.left; j < pp.right; ++j) {
            const uint32_t p = srow[cols[j]];
            upper[j] = p;
            drawn[j] = valid[j] && (p >> 24) != 0;
        }
        mixRuns(blockRow(b, shift, i), upper, drawn, pp.left, pp.right, layer.mixOp(), layer.transparency());
    }
}

// One axis of the box filter: the first source index, the count beyond it
// and the weights in 1/256 of at most six source pixels.
struct BoxSpan {
    int32_t first = 0;
    int32_t count = 0;  // 0: the view pixel is not drawn
    uint32_t weight[6] = {};
    uint32_t weightSum = 0;
};

BoxSpan boxSpan(int64_t f, int64_t step, int64_t length)
{
    BoxSpan s;
    const int64_t x0 = std::max<int64_t>(f >> 16, 0);
    int64_t x1 = std::min<int64_t>((f + step) >> 16, length - 1);
    x1 = std::min(x1, x0 + 5);
    if (x1 <= x0)
        return s;
    s.first = int32_t(x0);
    s.count = int32_t(x1 - x0);
    s.weight[0] = uint32_t(65536 - (f & 0xFFFF)) >> 8;
    for (int k = 1; k < s.count; ++k)
        s.weight[k] = 256;
    s.weight[s.count] = uint32_t((f + step) & 0xFFFF) >> 8;
    for (int k = 0; k <= s.count; ++k)
        s.weightSum += s.weight[k];
    return s;
}

// Zoom below 1: the integer box filter over the view pixel's footprint.
// Colours are not weighted by alpha; a zero alpha sum leaves the pixel.
void drawLayerBox(const RenderBlock& b, int shift, const Layer& layer)
{
    const GRect L = layer.rect();
    const int64_t lw = int64_t(L.right) - L.left, lh = int64_t(L.bottom) - L.top;
    const uint32_t* src = layer.image()->argb();
    const GRect& pp = b.picturePart;
    BoxSpan cols[kMaxBlock];
    for (int j = pp.left; j < pp.right; ++j)
        cols[j] = boxSpan(b.sourceX0 + int64_t(j - pp.left) * b.step - int64_t(L.left) * 65536, b.step, lw);
    uint32_t upper[kMaxBlock];
    uint8_t drawn[kMaxBlock];
    for (int i = pp.top; i < pp.bottom; ++i) {
        const BoxSpan ry = boxSpan(b.sourceY0 + int64_t(i - pp.top) * b.step - int64_t(L.top) * 65536, b.step, lh);
        if (ry.count == 0)
            continue;
        for (int j = pp.left; j < pp.right; ++j) {
            const BoxSpan& cx = cols[j];
            drawn[j] = 0;
            if (cx.count == 0)
                continue;
            // At most 36 * 65536 * 255: unsigned 32 bits hold every sum.
            uint32_t sb = 0, sg = 0, sr = 0, sa = 0;
            for (int r = 0; r <= ry.count; ++r) {
                const uint32_t* p = src + (ry.first + r) * lw + cx.first;
                for (int k = 0; k <= cx.count; ++k) {
                    const uint32_t w = ry.weight[r] * cx.weight[k];
                    const uint32_t v = p[k];
                    sb += w * (v & 0xFF);
                    sg += w * (v >> 8 & 0xFF);
                    sr += w * (v >> 16 & 0xFF);
                    sa += w * (v >> 24);
                }
            }
            if (sa == 0)
                continue;
            const uint32_t d = cx.weightSum * ry.weightSum;
            upper[j] = (sa / d) << 24 | (sr / d) << 16 | (sg / d) << 8 | sb / d;
            drawn[j] = 1;
        }
        mixRuns(blockRow(b, shift, i), upper, drawn, pp.left, pp.right, layer.mixOp(), layer.transparency());
    }
}

void drawLayer(const RenderBlock& b, int shift, const Layer& layer, bool background)
{
    const GRect L = layer.rect();
    if (L.isEmpty() || L.intersected(b.sourceRect).isEmpty())
        return;
    if (b.step <= 65536)
        drawLayerNearest(b, shift, layer, background);
    else
        drawLayerBox(b, shift, layer);
}

void drawLayers(const RenderBlock& b, int shift)
{
    const Picture& pic = *b.picture;
    if (b.layerIndex >= 0) {
        if (const Layer* l = pic.layer(b.layerIndex))
            drawLayer(b, shift, *l, b.layerIndex == 0);
        return;
    }
    for (int i = 0; i < pic.layerCount(); ++i) {
        const Layer* l = pic.layer(i);
        if (l && l->isVisible())
            drawLayer(b, shift, *l, i == 0);
    }
}

// A one-view-pixel line along the edges of the selected area, in black and
// white dashes of 4 pixels running diagonally; the phase moves them. The
// pixel that enters a run is also tested for the run's end, which keeps a
// selection one view pixel wide outlined on its own pixels.
void drawOutline(const RenderBlock& b, int shift, int phase)
{
    const Picture& pic = *b.picture;
    if (pic.activeLayer() || !pic.hasSelection())
        return;
    const Selection& sel = *pic.selection();
    const int64_t W = std::min(pic.width(), sel.width()), H = std::min(pic.height(), sel.height());
    const int64_t stride = sel.width();
    const uint8_t* mask = sel.pixels();
    auto selected = [&](int64_t x, int64_t y) {
        return x >= 0 && y >= 0 && x < W && y < H && mask[y * stride + x] != 0;
    };
    const GRect bounds = sel.bounds();
    const GRect& pp = b.picturePart;
    const int64_t step = b.step;
    const int64_t a = std::max<int64_t>(b.sourceX0, 0), c = std::max<int64_t>(b.sourceY0, 0);
    for (int i = pp.top; i < pp.bottom; ++i) {
        const int64_t sy = c + int64_t(i - pp.top) * step;
        const int64_t y = sy >> 16;
        // A row without a selected byte has no edge.
        if (y < bounds.top || y >= bounds.bottom)
            continue;
        uint32_t* row = blockRow(b, shift, i);
        const int64_t above = (sy - step) >> 16, below = (sy + step) >> 16;
        bool inside = false;
        for (int j = pp.left; j < pp.right; ++j) {
            const int64_t sx = a + int64_t(j - pp.left) * step;
            const int64_t x = sx >> 16;
            const int64_t diagonal = int64_t(b.blockPos.x) + j + b.blockPos.y + i - phase;
            const uint32_t colour = (diagonal >> 2 & 1) ? kWhite : kBlack;
            if (!inside && selected(x, y)) {
                inside = true;
                const int64_t xl = (sx - step) >> 16;
                if (xl < 0 || !selected(xl, y))
                    row[j] = colour;
            }
            if (inside) {
                const int64_t xr = (sx + step) >> 16;
                if (xr < W && selected(xr, y)) {
                    if (above < 0 || !selected(x, above) || below >= H || !selected(x, below))
                        row[j] = colour;
                } else {
                    row[j] = colour;
                    inside = false;
                }
            }
        }
    }
}

GRect inBuffer(const GRect& viewRect, const RenderBlock& b)
{
    return (viewRect - b.blockPos).intersected(GRect(0, 0, kMaxBlock, kMaxBlock));
}

void invertShapes(const RenderBlock& b, std::optional<FxNegative>& negative)
{
    for (ShapeRectVector* list : b.picture->shapeRects()) {
        if (!list)
            continue;
        for (const ShapeRect* s : *list) {
            const GRect r = inBuffer(
                PictureView::pictureRectToView(
                    GRect(s->x, s->y, int32_t(int64_t(s->x) + s->width), int32_t(int64_t(s->y) + s->height)), b),
                b);
            if (r.isEmpty())
                continue;
            if (!negative)
                negative.emplace();
            negative->apply(r, *b.blockBuffer, *b.blockBuffer, nullptr);
        }
    }
}

void runViewEffects(const RenderBlock& b)
{
    for (ViewEffect* e : *b.viewEffects) {
        const GRect r = inBuffer(PictureView::pictureRectToView(e->rect(), b), b);
        if (!r.isEmpty())
            e->applyToBlock(r, *b.blockBuffer);
    }
}

void drawOverlays(const RenderBlock& b)
{
    if (!b.overlayLists)
        return;
    for (OverlayObjectVector* list : *b.overlayLists) {
        if (!list)
            continue;
        for (OverlayObject* o : *list) {
            if (o && o->isVisible() && !(o->bounds() - b.blockPos).intersected(b.blockRect).isEmpty())
                o->drawAndRemember(b);
        }
    }
}

bool monitorGammaOn()
{
    return theConfig.gammaEnabled;
}

// Every pixel of the whole buffer, alpha 0.
void applyDisplayGamma(const RenderBlock& b, int shift, int width, int height)
{
    const uint8_t* t = displayGammaTables;
    for (int i = 0; i < height; ++i) {
        uint32_t* row = blockRow(b, shift, i);
        for (int j = 0; j < width; ++j)
            row[j] = gammaCorrect(row[j], t);
    }
}

}  // namespace

void ThumbnailBlockRenderer::renderBlock(const RenderBlock& b)
{
    if (b.picturePart.isEmpty())
        return;
    drawCheckerboard(b, blockShift, 2);
    drawLayers(b, blockShift);
    if (monitorGammaOn())
        applyDisplayGamma(b, blockShift, blockWidth, blockHeight);
}

void FrameBlockRenderer::renderBlock(const RenderBlock& b)
{
    b.blockBuffer->fill(theConfig.surroundColor);
    const bool showsPicture = !b.picturePart.isEmpty();
    if (showsPicture) {
        drawCheckerboard(b, blockShift, 3);
        drawLayers(b, blockShift);
        if (m_foreground && b.picture->kind() == pickind::DVDLayoutBackground) {
            // kind 2 is made only as this class.
            const auto* dvd = static_cast<const DVDLayoutBackgroundPicture*>(b.picture);
            if (const Layer* fg = dvd->foreground())
                drawLayer(b, blockShift, *fg, false);
        }
        if (!b.picture->shapeRects().empty())
            invertShapes(b, m_negative);
        if (b.viewEffects && !b.viewEffects->empty())
            runViewEffects(b);
    }
    if (monitorGammaOn())
        applyDisplayGamma(b, blockShift, blockWidth, blockHeight);
    if (m_backBuffer)
        m_backBuffer->blit(*b.blockBuffer, b.blockRect,
                           GPoint(b.blockPos.x + b.blockRect.left, b.blockPos.y + b.blockRect.top));
    if (m_noCanvas)
        return;
    if (showsPicture)
        drawOutline(b, blockShift, m_outlinePhase);
    drawOverlays(b);
}

void SelectionBlockRenderer::renderBlock(const RenderBlock& b)
{
    if (m_backBuffer)
        b.blockBuffer->blit(*m_backBuffer, b.blockRect + b.blockPos, GPoint(b.blockRect.left, b.blockRect.top));
    if (!b.picturePart.isEmpty())
        drawOutline(b, blockShift, m_outlinePhase);
    drawOverlays(b);
}

}  // namespace GH
