#pragma once
// Clipboard: the program's access to the system clipboard. Layers go there
// in the private format "Glimmerhaus Layer 1.0" and as a bitmap; new layers
// come back from the private block, a bitmap handle or a packed DIB; drag and
// drop takes its data blocks from here; plain text is copied as CF_TEXT.
//
// The private block (all integers 32-bit little-endian, doubles IEEE 754
// little-endian):
//     0    4  width W of the pixel block
//     4    4  height H
//     8    4  the layer's transparency in percent
//    12    4  mix operation
//    16   64  layer name, cut at 64 bytes, zero-terminated only when shorter
//    80    4  1 when the layer has an undeformed base image, else 0
//    84    4  base width BW (the deformation's width, truncated)
//    88    4  base height BH
//    92    4  0
//    96   64  the deformation's corners 0 to 3, x then y each, relative to
//             the layer's top-left corner
//   160  4WH  the pixels, top row first, bytes blue, green, red, alpha
//   then 4 BW BH bytes of the base image, only with the flag.
// Without the flag offsets 84 to 159 carry nothing (written as 0).
//
// Blocks and DIBs come from other processes and from drops: every reader
// here checks sizes against the bytes there before it touches a pixel, and
// refuses (no layer, a 0 x 0 size) what does not fit. GUI thread only; each
// operation opens and closes the system clipboard itself.

#include <cstddef>
#include <cstdint>

#include "GGeometry.h"
#include "PlatClipboard.h"
#include "PlatGdiTypes.h"

class GString;

namespace GH {
class Layer;
class Object;
class Picture;
}  // namespace GH

class Clipboard {
public:
    static constexpr std::size_t kHeaderSize = 160;
    static constexpr std::size_t kNameSize = 64;

    // Registers the private format.
    Clipboard();
    // Empties the system clipboard, whatever it holds.
    ~Clipboard();
    Clipboard(const Clipboard&) = delete;
    Clipboard& operator=(const Clipboard&) = delete;

    // The active layer (or the background) as the private block and as
    // CF_BITMAP; true only when both were set. False without picture or
    // when the clipboard cannot be opened.
    bool copyLayer(GH::Picture* picture);
    // copyLayer, then the picture's undoable cut whether or not the copy
    // worked; true when both did.
    bool cutLayer(GH::Picture* picture);
    // A new layer from the private block, else from CF_BITMAP; none without
    // picture, clipboard or usable data. The caller adds it to the picture.
    GH::Object* paste(GH::Picture* picture);
    // The size of the picture the clipboard offers (the private block's,
    // else the CF_DIB's); 0 x 0 when there is none or it is refused.
    GSize getPictureSize();
    bool isEmpty();

    // New layers, named as any new object of the picture, at (0, 0); none
    // for refused input or when memory runs out. block and dib are size
    // bytes of locked memory.
    GH::Object* layerFromData(GH::Picture* picture, const void* block, std::size_t size);
    GH::Object* layerFromDib(GH::Picture* picture, const void* dib, std::size_t size);
    GH::Object* layerFromBitmap(GH::Picture* picture, HBITMAP bitmap);
    // pixels: width x height x 4 bytes, rows top-down; without keepAlpha
    // every alpha byte becomes 255.
    GH::Object* layerFromPixels(GH::Picture* picture, const uint8_t* pixels, int32_t width, int32_t height,
                                bool keepAlpha);

    // The private block of the picture's active layer (or background); 0
    // when memory runs out.
    HGLOBAL createLayerData(const GH::Picture* picture);
    // A packed 32-bit top-down DIB of the layer's pixels, alpha kept.
    HGLOBAL createDibData(const GH::Layer* layer);
    // A 32-bit device bitmap of the layer with fully transparent pixels white.
    HBITMAP createBitmap(const GH::Layer* layer);

    bool copyText(const GString& text);

    // The pixel block's size of a private block that holds everything its
    // header promises; false otherwise.
    static bool checkLayerData(const void* block, std::size_t size, GSize& pixelSize);
    // The width and row count of a packed DIB whose header, colour table or
    // masks and every row lie inside the bytes; false otherwise.
    static bool checkDib(const void* dib, std::size_t size, GSize& pixelSize);

private:
    UINT layerFormat() const;
};
