#pragma once
// PictureView: draws a picture in blocks of 256 x 256 pixels. Each block is
// filled by a block renderer in one reusable block buffer and then copied to
// a device context or into a pixel map. For picture windows the view also
// keeps a back buffer of the client size holding the composed picture
// without outline and overlays: the moving selection outline is redrawn
// from it, and scrolling moves its content instead of composing again.
//
// Every picture owns one (the shell installs the factory); the object
// manager and the browsers make their own for thumbnails. One view renders
// one job at a time, on the GUI thread.

#include <cstdint>
#include <memory>

#include "GGeometry.h"
#include "PictureInterfaces.h"
#include "ViewEffect.h"
#include "ViewRecords.h"

class PixMapARGB32;

namespace GH {

class BlockRenderer;
class Picture;

class PictureView : public ::PictureView {
public:
    // What the last render call walked: its 16.16 step and offsets, the
    // picture rectangle and the number of blocks handed to the renderer.
    struct WalkFacts {
        int64_t step = 0;
        int64_t offsetX16 = 0;
        int64_t offsetY16 = 0;
        GRect pictureRect;
        int blocks = 0;
    };

    static constexpr int kBlockShift = 8;

    // Throws GExNoMemory when the block buffer cannot be made.
    PictureView();
    ~PictureView() override;
    PictureView(const PictureView&) = delete;
    PictureView& operator=(const PictureView&) = delete;

    // The view a picture owns, when the shell's factory made it.
    static PictureView* of(const Picture* picture);

    // A new back buffer of the size (content undefined); false, with none,
    // when it cannot be made.
    bool setBackBufferSize(const GSize& size);
    // Moves the back buffer's content by (dx, dy), positive to the right and
    // down; the uncovered strips keep their old content. True.
    bool scrollBackBuffer(int dx, int dy);

    void renderThumbnail(const RenderRequest& request) override;
    void renderFrame(const FrameRenderRequest& request);
    void renderSelection(const FrameRenderRequest& request);
    // The block walk, blocks aligned on the target rectangle's top-left
    // corner.
    void render(const ViewRenderJob& job, BlockRenderer& renderer);

    // Not owned; the owner removes an effect before deleting it.
    void addViewEffect(ViewEffect* effect);
    void removeViewEffect(ViewEffect* effect);

    // Each edge p becomes (p * 65536 - o16) / step, truncated toward zero.
    static GRect pictureRectToView(const GRect& rect, const RenderBlock& block);

    int blockShift() const { return m_blockShift; }
    int blockWidth() const { return m_blockWidth; }
    int blockHeight() const { return m_blockHeight; }
    PixMapARGB32& blockBuffer() { return *m_blockBuffer; }
    PixMapARGB32* backBuffer() const { return m_backBuffer.get(); }
    const ViewEffectVector& viewEffects() const { return m_viewEffects; }
    const WalkFacts& lastWalk() const { return m_lastWalk; }

private:
    int m_blockShift = kBlockShift;
    int m_blockWidth = 1 << kBlockShift;
    int m_blockHeight = 1 << kBlockShift;
    std::unique_ptr<PixMapARGB32> m_blockBuffer;
    std::unique_ptr<PixMapARGB32> m_backBuffer;
    ViewEffectVector m_viewEffects;
    WalkFacts m_lastWalk;
};

// Makes every new picture's view a PictureView; the program, ghtool and the
// tests install it at their start.
void installPictureViewFactory();

}  // namespace GH
