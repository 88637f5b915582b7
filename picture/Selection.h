#pragma once
// Selection: the picture's selection mask, an 8-bit channel that keeps the
// bounding rectangle of its non-zero bytes. Every operation of the class
// that changes the bytes recomputes the bounds before it returns; code that
// changes them through what the channel and the pixel map offer (fill,
// fillRect, the transfers, turns, flips, crop, canvas, scaling, rotation
// with the map) or through pixels() calls recomputeBounds afterwards.
//
// The Selection record:
//   0  16  bounds: left, top, right, bottom (exclusive), each signed 32-bit
//          big-endian
//  16  14+n the pixel-map record of the channel (format 208, n = width * height)

#include <cstdint>

#include "GColor.h"
#include "GGeometry.h"
#include "PixChannel.h"

class GStream;
class PixMapARGB32;
struct WandTolerance;

// What the magic wand keeps while a fill runs: the clicked colour and the
// tolerances it is compared with.
struct MagicWandState {
    GColor refColor;
    int32_t refRed = 0;
    int32_t refGreen = 0;
    int32_t refBlue = 0;
    double refHue = 0.0;
    double refSaturation = 0.0;
    double refBrightness = 0.0;
    // As passed: red or hue difference in degrees, green or saturation in
    // percent, blue or brightness in percent.
    int32_t tolerance1 = 0;
    int32_t tolerance2 = 0;
    int32_t tolerance3 = 0;
    // The same as fractions: tolerance1 / 360, tolerance2 * 0.01, tolerance3 * 0.01.
    double hueTolerance = 0.0;
    double saturationTolerance = 0.0;
    double brightnessTolerance = 0.0;
    // Set to make a running fill stop; cleared when a fill starts.
    int32_t stop = 0;
    // Compare hue, saturation and brightness instead of red, green and blue.
    bool hsbTest = false;
};

class Selection : public PixChannel {
public:
    // All bytes 0, empty bounds; throws GExNoMemory when there is no storage.
    explicit Selection(const GSize& size);
    Selection(const Selection& other);
    // A 1 x 1 selection that then reads a Selection record; ok tells whether
    // the read succeeded.
    Selection(GStream& stream, bool& ok);
    ~Selection() override = default;

    // A new copy the caller owns; null when memory runs out.
    Selection* clone() const;

    bool write(GStream& stream) const override;
    // Takes size and bytes from a Selection record whose channel has this
    // format and a storage length that matches its size. The bounds are
    // computed from the bytes read, so a record cannot make them disagree.
    // False, with the selection as it was, on anything else.
    bool read(GStream& stream) override;

    bool blur(int radius, bool showProgress) override;
    bool grow(int amount) override;

    // Every byte 255; every byte 0; every byte b becomes 255 - b. True.
    bool selectAll();
    bool clear();
    bool invert();

    // The selection shapes (SelectionShapes.cpp), combined by a SelectMode:
    // replace clears first, add and subtract set or clear hard edges and add
    // or take off feathered values, saturating. Feather is a radius in
    // pixels, 0 for a hard edge; a feathered rectangle includes its right
    // and bottom edges; a feather above kMaxBlurRadius (ChannelKernels.h), or
    // no working memory for the feather, answers false with the selection as
    // it was. The polygon gets a copy of its first point appended, in the
    // caller's list too; false when its edge tables cannot be had.
    bool selectRectangle(int32_t mode, const ClipRect& rect, int feather);
    bool selectEllipse(int32_t mode, const ClipRect& rect, int feather);
    bool selectPolygon(int32_t mode, GPolygon& polygon);
    // The magic wand (MagicWand.cpp) clicked at point over an image of the
    // selection's size, usually the picture's background: replace mode (0)
    // clears first, any other adds. True for a point outside; false when the
    // queue cannot be had or the image has another size.
    bool selectByColor(const PixMapARGB32& image, int32_t mode, const GPoint& point, const WandTolerance& params);

    const ClipRect& bounds() const { return m_bounds; }
    bool isEmpty() const { return m_bounds.isEmpty(); }
    void recomputeBounds();

    MagicWandState& wandState() { return m_wand; }
    const MagicWandState& wandState() const { return m_wand; }

private:
    ClipRect m_bounds;
    MagicWandState m_wand;
};
