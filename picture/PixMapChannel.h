#pragma once
// PixMapChannel: what the 8-bit channels (PixChannel, Selection) and the byte
// views of ARGB maps (PixMapARGB32SubPixChannel) have in common, so that the
// selection and the alpha of a layer can be handled alike. A value of 0 is
// unselected or transparent, 255 fully selected or opaque.

#include <cstdint>

#include "GGeometry.h"

class PixMapChannel {
public:
    virtual ~PixMapChannel() = default;

    // The rectangle around the non-zero bytes; (0, 0, 0, 0) when there is none.
    virtual ClipRect boundingRect() const = 0;
    // The Gaussian blur of blurChannel; false when memory runs out.
    virtual bool blur(int radius, bool showProgress) = 0;
    virtual uint8_t valueAt(const GPoint& point) const = 0;

protected:
    PixMapChannel() = default;
    PixMapChannel(const PixMapChannel&) = default;
    PixMapChannel& operator=(const PixMapChannel&) = default;
};
