/*
 * Composes a picture in blocks and copies them to a canvas or a pixel map. The frame, selection
 * and thumbnail calls each turn their request into a job, choose a block renderer and pass both to
 * render, which walks the target rectangle. One block buffer serves the whole walk, so a block has
 * to be copied out before the next is composed. The back buffer outlives the calls: the frame
 * renderer receives it, and the selection renderer takes the picture from it. Coordinates are
 * calculated in 64 bits and clamped when stored in 32.
 */
#include "PictureView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "BlockRenderers.h"
#include "GCanvas.h"
#include "GException.h"
#include "Picture.h"
#include "PixMapARGB32.h"

namespace GH {
namespace {

// Saturates where a plain cast would wrap: 3,000,000,000 becomes 2,147,483,647, so a far edge
// stays on its own side of the picture.
int32_t clampToInt32(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Truncation toward zero into 64 bits; what no 64-bit value holds (a zoom of
// 0, not a number) saturates instead of being undefined.
int64_t truncTo64(double v)
{
    // Not a number fails both comparisons below and would reach the cast, so it is caught first.
    if (std::isnan(v))
        return 0;
    // 9.2e18 lies just under 2^63 (about 9.223e18), so whatever passes both limits fits the cast.
    if (v >= 9.2e18)
        return std::numeric_limits<int64_t>::max();
    if (v <= -9.2e18)
        return std::numeric_limits<int64_t>::min();
    return int64_t(v);
}

// The picture in view coordinates: (-ox, -oy, trunc(w z - ox), trunc(h z - oy)).
GRect pictureRectOf(const Picture& picture, double zoom, int32_t ox, int32_t oy)
{
    // A 100 x 50 picture at zoom 2 scrolled by (30, 10) gives (-30, -10, 170, 90). The offsets are
    // widened before they are negated, because the smallest 32-bit value has no positive
    // counterpart.
    const GSize s = picture.size();
    return GRect(clampToInt32(-int64_t(ox)), clampToInt32(-int64_t(oy)), clampToInt32(truncTo64(s.width * zoom - ox)),
                 clampToInt32(truncTo64(s.height * zoom - oy)));
}

::PictureView* makeView(Picture*)
{
    // Running out of memory becomes a null view instead of an exception leaving the factory.
    try {
        return new PictureView();
    } catch (const GExNoMemory&) {
        return nullptr;
    }
}

}  // namespace

// The block sizes are declared before the buffer in the class and so are set when it is made;
// declaring them after it would size it from unset values.
PictureView::PictureView() : m_blockBuffer(new PixMapARGB32(GSize(m_blockWidth, m_blockHeight))) {}

PictureView::~PictureView() = default;

PictureView* PictureView::of(const Picture* picture)
{
    return picture ? dynamic_cast<PictureView*>(picture->view()) : nullptr;
}

bool PictureView::setBackBufferSize(const GSize& size)
{
    // The old buffer goes first, so the two never take memory together. After a failure none is
    // left, and renderSelection then composes the layers itself.
    m_backBuffer.reset();
    if (size.width < 0 || size.height < 0 || PixMap::storageSize(size, 32) < 0)
        return false;
    try {
        m_backBuffer.reset(new PixMapARGB32(size));
    } catch (const GExNoMemory&) {
        return false;
    }
    return true;
}

bool PictureView::scrollBackBuffer(int dx, int dy)
{
    if (!m_backBuffer)
        return true;
    // Only the part that stays inside the buffer is moved: with a width of 800 and dx = 30, 770
    // columns go from x = 0 to x = 30; with dx = -30 they go from 30 to 0. A shift of the whole
    // size or more returns early, which also keeps the negations below from overflowing.
    const int64_t w = int64_t(m_backBuffer->width()) - std::abs(int64_t(dx));
    const int64_t h = int64_t(m_backBuffer->height()) - std::abs(int64_t(dy));
    if (w <= 0 || h <= 0)
        return true;
    const GPoint from(std::max(-dx, 0), std::max(-dy, 0));
    m_backBuffer->blit(*m_backBuffer, GRect(from, GSize(int32_t(w), int32_t(h))), GPoint(std::max(dx, 0), std::max(dy, 0)));
    return true;
}

void PictureView::render(const ViewRenderJob& job, BlockRenderer& renderer)
{
    renderer.blockShift = m_blockShift;
    renderer.blockWidth = m_blockWidth;
    renderer.blockHeight = m_blockHeight;
    // Cleared before the picture is checked, so a job without one does not leave the facts of an
    // earlier walk.
    m_lastWalk = WalkFacts();
    if (!job.picture)
        return;
    RenderBlock b;
    b.picture = job.picture;
    b.blockBuffer = m_blockBuffer.get();
    b.layerIndex = job.layerIndex;
    b.overlayLists = job.overlayLists;
    b.viewEffects = job.viewEffects;
    const double z = job.zoom;
    // Picture pixels per view pixel in 16.16: zoom 2 gives 32768, zoom 0.5 gives 131072. The
    // offsets are scaled the same way, so a scroll of 30 at zoom 2 is 983040, or 15 picture
    // pixels.
    b.step = truncTo64(65536 / z);
    b.offsetX16 = truncTo64(job.offsetX * 65536.0 / z);
    b.offsetY16 = truncTo64(job.offsetY * 65536.0 / z);
    b.pictureRect = pictureRectOf(*job.picture, z, job.offsetX, job.offsetY);
    // A step of 0 (a zoom above 65536) would stand still; below a picture
    // pixel per view pixel of 1/65536 nothing sensible is left to show.
    m_lastWalk = WalkFacts{b.step, b.offsetX16, b.offsetY16, b.pictureRect, 0};
    if (b.step <= 0)
        return;
    const GRect& target = job.targetRect;
    // A target from 10 to 310 gives blocks at 10 and 266, the second cut to 44 pixels. The 64-bit
    // counters can step past a right or bottom edge near the 32-bit limit without wrapping.
    for (int64_t by = target.top; by < target.bottom; by += m_blockHeight) {
        for (int64_t bx = target.left; bx < target.right; bx += m_blockWidth) {
            b.blockPos = GPoint(int32_t(bx), int32_t(by));
            GRect blockRect = GRect(int32_t(bx), int32_t(by), clampToInt32(bx + m_blockWidth),
                                    clampToInt32(by + m_blockHeight))
                                  .intersected(target);
            if (blockRect.isEmpty())
                continue;
            // Both rectangles are made relative to the block, as the renderer writes into the
            // block buffer. A block wholly beside the picture is still rendered, with an empty
            // picture part.
            GRect pp = blockRect.intersected(b.pictureRect);
            if (pp.isEmpty())
                pp = GRect();
            else
                pp -= b.blockPos;
            blockRect -= b.blockPos;
            b.blockRect = blockRect;
            b.picturePart = pp;
            // Adding the block position turns the relative edge back into a view coordinate before
            // it is scaled to picture pixels.
            b.sourceX0 = (pp.left + bx) * b.step + b.offsetX16;
            b.sourceY0 = (pp.top + by) * b.step + b.offsetY16;
            GRect src(clampToInt32(b.sourceX0 >> 16), clampToInt32(b.sourceY0 >> 16),
                      clampToInt32(((pp.right + bx) * b.step + b.offsetX16) >> 16),
                      clampToInt32(((pp.bottom + by) * b.step + b.offsetY16) >> 16));
            // When enlarged, a narrow part can start and end in the same picture pixel: three view
            // pixels from 0 at zoom 8 give 0 to 0. It is widened to one pixel so that the source
            // is not empty.
            if (src.right == src.left)
                src.right = src.left + 1;
            if (src.bottom == src.top)
                src.bottom = src.top + 1;
            b.sourceRect = src;
            renderer.renderBlock(b);
            ++m_lastWalk.blocks;

            // Without a canvas the renderer still runs for every block, but nothing is copied out
            // of the block buffer.
            if (!job.canvas)
                continue;
            int64_t w = std::min<int64_t>(m_blockWidth, target.right - bx);
            int64_t h = std::min<int64_t>(m_blockHeight, target.bottom - by);
            // A limit of 0 means none. Limits count in target coordinates, before the output
            // origin is added: with 300, the block at 256 puts out 44 columns.
            if (job.limitRight != 0)
                w = std::min<int64_t>(w, job.limitRight - bx);
            if (job.limitBottom != 0)
                h = std::min<int64_t>(h, job.limitBottom - by);
            if (w <= 0 || h <= 0)
                continue;
            const GPoint at(clampToInt32(bx + job.outputOrigin.x), clampToInt32(by + job.outputOrigin.y));
            const GSize size{int32_t(w), int32_t(h)};
            if (job.targetPixMap)
                job.targetPixMap->blit(*m_blockBuffer, GRect(GPoint(0, 0), size), at);
            else
                job.canvas->drawPixels(GRect(at, size), GRect(GPoint(0, 0), size), m_blockBuffer->pixels(),
                                       m_blockBuffer->size());
        }
    }
}

void PictureView::renderFrame(const FrameRenderRequest& request)
{
    ViewRenderJob job;
    job.picture = request.picture;
    job.canvas = request.canvas;
    job.overlayLists = request.overlayLists;
    // The view effects go with this job alone; the selection and thumbnail jobs do not set them.
    job.viewEffects = &m_viewEffects;
    job.zoom = request.zoom;
    job.offsetX = request.scrollX;
    job.offsetY = request.scrollY;
    job.layerIndex = -1;
    job.targetRect = request.clipRect.intersected(GRect(request.clientSize));
    FrameBlockRenderer renderer(request.foregroundFlag != 0, request.outlinePhase, m_backBuffer.get(),
                                request.canvas == nullptr);
    render(job, renderer);
}

void PictureView::renderSelection(const FrameRenderRequest& request)
{
    // Returns before render, so lastWalk keeps describing the previous walk.
    if (request.clipRect.isEmpty())
        return;
    // Without a back buffer there is nothing to copy the picture from: the
    // layers are composed as a paint would, so the window never shows a
    // stale block.
    if (!m_backBuffer) {
        renderFrame(request);
        return;
    }
    // A newly sized back buffer has undefined content, so a frame must have been rendered into it
    // before this path is used.
    ViewRenderJob job;
    job.picture = request.picture;
    job.canvas = request.canvas;
    job.overlayLists = request.overlayLists;
    job.zoom = request.zoom;
    job.offsetX = request.scrollX;
    job.offsetY = request.scrollY;
    job.layerIndex = -1;
    job.targetRect = request.clipRect.intersected(GRect(request.clientSize));
    SelectionBlockRenderer renderer(request.outlinePhase, m_backBuffer.get());
    render(job, renderer);
}

void PictureView::renderThumbnail(const RenderRequest& request)
{
    if (!request.picture)
        return;
    const Picture& pic = *request.picture;
    // The smaller ratio makes the whole picture fit: 400 x 200 in a 100 x 100 box gives 0.25, a
    // thumbnail of 100 x 50.
    const double zoom = std::min(double(request.boxWidth) / pic.width(), double(request.boxHeight) / pic.height());
    ViewRenderJob job;
    job.picture = request.picture;
    job.canvas = request.canvas;
    job.targetPixMap = request.targetPixMap;
    job.zoom = zoom;
    job.layerIndex = request.layerIndex;
    const GRect& c = request.clipRect;
    const GPoint& o = request.origin;
    // Moves the clip into the thumbnail's own coordinates; render adds the origin again on output.
    // A clip edge at 50 with the origin at 60 would be -10 and is raised to 0.
    job.targetRect = GRect(clampToInt32(std::max<int64_t>(int64_t(c.left) - o.x, 0)),
                           clampToInt32(std::max<int64_t>(int64_t(c.top) - o.y, 0)),
                           clampToInt32(std::max<int64_t>(int64_t(c.right) - o.x, 0)),
                           clampToInt32(std::max<int64_t>(int64_t(c.bottom) - o.y, 0)));
    job.outputOrigin = o;
    // Only composed pixels leave the view: a box that is not of the
    // picture's proportions is wider or taller than the picture, and the
    // block buffer holds stale pixels of an earlier block there.
    const GRect picture = pictureRectOf(pic, zoom, 0, 0);
    job.limitRight = std::min(request.boxWidth, picture.right);
    job.limitBottom = std::min(request.boxHeight, picture.bottom);
    // A side can truncate to 0, as for 1000 x 1 in a 100 x 100 box. It must end here, since render
    // would take the 0 as no limit.
    if (job.limitRight <= 0 || job.limitBottom <= 0)
        return;
    ThumbnailBlockRenderer renderer;
    render(job, renderer);
}

void PictureView::addViewEffect(ViewEffect* effect)
{
    m_viewEffects.append(effect);
}

void PictureView::removeViewEffect(ViewEffect* effect)
{
    // Takes out one entry a call; an effect that is not in the list is ignored.
    const int i = m_viewEffects.indexOf(effect);
    if (i >= 0)
        m_viewEffects.eraseAt(size_t(i));
}

GRect PictureView::pictureRectToView(const GRect& rect, const RenderBlock& block)
{
    // The reverse of the source mapping in render: at zoom 2 with a scroll of 30, picture edge 15
    // lands on 0 and edge 100 on 170. The block's step must not be 0.
    auto edge = [&](int32_t p, int64_t o16) { return clampToInt32((int64_t(p) * 65536 - o16) / block.step); };
    return GRect(edge(rect.left, block.offsetX16), edge(rect.top, block.offsetY16), edge(rect.right, block.offsetX16),
                 edge(rect.bottom, block.offsetY16));
}

void installPictureViewFactory()
{
    setPictureViewFactory(makeView);
}

}  // namespace GH
