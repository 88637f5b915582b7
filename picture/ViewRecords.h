#pragma once
// The records of the picture view's block walk: the thumbnail request, the
// picture-window request, the job the view walks and the block record that
// block renderers and the tools' overlays receive. The view itself belongs to
// the shell; these live here so that the tools can take a RenderBlock
// without reaching the shell.
//
// Coordinates: picture pixels, and view pixels of the drawing surface (a
// window's client area, or a thumbnail's box from its top-left corner). With
// zoom z and offset (ox, oy) the view point (vx, vy) shows the picture point
// ((vx + ox) / z, (vy + oy) / z). Picture positions inside the renderers are
// 16.16 fixed point held in 64 bits, since a wide picture at a small zoom
// passes 2^31 in that form.

#include <cstdint>

#include "GGeometry.h"

class GCanvas;
class OverlayObjectVectors;
class PixMapARGB32;
class ViewEffectVector;
namespace GH {
class Picture;
}

// A thumbnail: the picture scaled into a box at a canvas position.
struct RenderRequest {
    GH::Picture* picture = nullptr;
    // None: nothing is output.
    GCanvas* canvas = nullptr;
    // When present, the blocks go into it instead of onto the canvas.
    PixMapARGB32* targetPixMap = nullptr;
    // The area to draw, in canvas coordinates.
    GRect clipRect;
    // The canvas position of the thumbnail's top-left corner.
    GPoint origin;
    int32_t boxWidth = 0;
    int32_t boxHeight = 0;
    // -1 every visible layer; otherwise only that layer, hidden or not.
    int32_t layerIndex = -1;
};

// One paint or outline step of a picture window.
struct FrameRenderRequest {
    GH::Picture* picture = nullptr;
    // None: only the back buffer is brought up to date.
    GCanvas* canvas = nullptr;
    // Drawn over the picture, list by list.
    OverlayObjectVectors* overlayLists = nullptr;
    // In client coordinates.
    GRect clipRect;
    GSize clientSize;
    double zoom = 1.0;
    int32_t scrollX = 0;
    int32_t scrollY = 0;
    int32_t outlinePhase = 0;
    // Handed on to the renderer; nothing drawn depends on it.
    uint8_t outlineFlag = 0;
    // Draw the foreground of a DVD-layout background picture.
    uint8_t foregroundFlag = 0;
};

// What PictureView::render walks; built by the three render operations.
struct ViewRenderJob {
    GH::Picture* picture = nullptr;
    // No canvas means no output at all, also when a pixel map is given.
    GCanvas* canvas = nullptr;
    PixMapARGB32* targetPixMap = nullptr;
    OverlayObjectVectors* overlayLists = nullptr;
    ViewEffectVector* viewEffects = nullptr;
    double zoom = 1.0;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    int32_t layerIndex = -1;
    // The view rectangle to render.
    GRect targetRect;
    // Added to a block's view position when the block is copied out.
    GPoint outputOrigin;
    // Right and bottom in view coordinates at which a copied block is cut;
    // 0 means no limit.
    int32_t limitRight = 0;
    int32_t limitBottom = 0;
};

// One 256 x 256 block handed to a block renderer.
struct RenderBlock {
    // View coordinates of the block buffer's top-left pixel (bx, by).
    GPoint blockPos;
    GH::Picture* picture = nullptr;
    PixMapARGB32* blockBuffer = nullptr;
    int32_t layerIndex = -1;
    OverlayObjectVectors* overlayLists = nullptr;
    ViewEffectVector* viewEffects = nullptr;
    // The part of the block inside the target rectangle, in block
    // coordinates.
    GRect blockRect;
    // The part of the block rectangle that shows the picture, in block
    // coordinates; all zero when the block shows none of it.
    GRect picturePart;
    // The picture pixels under the picture part; at least one wide and high.
    GRect sourceRect;
    // The picture in view coordinates: (-ox, -oy, trunc(w z - ox),
    // trunc(h z - oy)).
    GRect pictureRect;
    // trunc(65536 / z): the picture distance of one view pixel.
    int64_t step = 65536;
    // trunc(ox 65536 / z) and trunc(oy 65536 / z).
    int64_t offsetX16 = 0;
    int64_t offsetY16 = 0;
    // The 16.16 picture position of the picture part's top-left pixel.
    int64_t sourceX0 = 0;
    int64_t sourceY0 = 0;
};
