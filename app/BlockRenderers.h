#pragma once
// The block renderers: each fills the 256 x 256 block buffer of a
// PictureView for one RenderBlock of the area being drawn. A thumbnail
// renderer draws the checkerboard and the layers; a frame renderer (picture
// windows) adds the surround colour, the DVD-layout foreground, the text
// tool's shape rectangles, the view effects, the back-buffer copy, the
// selection outline and the overlays; a selection renderer only redraws the
// outline and the overlays over what the back buffer holds. Monitor gamma,
// when switched on, passes the whole composed block through the display
// tables.
//
// Renderers are short-lived stack values of one render call, never deleted
// through the base.

#include <cstdint>
#include <optional>

#include "FxNegative.h"
#include "MixOp.h"
#include "ViewRecords.h"

class PixMapARGB32;

namespace GH {

class BlockRenderer {
public:
    // Copied from the view by PictureView::render before the walk: pixel
    // (row, column) of the block buffer is at (row << blockShift) + column.
    int blockShift = 8;
    int blockWidth = 256;
    int blockHeight = 256;

    virtual void renderBlock(const RenderBlock& block) = 0;

protected:
    BlockRenderer() = default;
    ~BlockRenderer() = default;
};

class ThumbnailBlockRenderer final : public BlockRenderer {
public:
    void renderBlock(const RenderBlock& block) override;
};

class FrameBlockRenderer final : public BlockRenderer {
public:
    FrameBlockRenderer(bool foreground, int outlinePhase, PixMapARGB32* backBuffer, bool noCanvas)
        : m_foreground(foreground), m_outlinePhase(outlinePhase), m_backBuffer(backBuffer), m_noCanvas(noCanvas)
    {
    }
    void renderBlock(const RenderBlock& block) override;

private:
    bool m_foreground;
    int m_outlinePhase;
    PixMapARGB32* m_backBuffer;
    bool m_noCanvas;
    // Made at the first shape rectangle of the render call.
    std::optional<FxNegative> m_negative;
};

class SelectionBlockRenderer final : public BlockRenderer {
public:
    SelectionBlockRenderer(int outlinePhase, PixMapARGB32* backBuffer)
        : m_outlinePhase(outlinePhase), m_backBuffer(backBuffer)
    {
    }
    void renderBlock(const RenderBlock& block) override;

private:
    int m_outlinePhase;
    PixMapARGB32* m_backBuffer;
};

}  // namespace GH
