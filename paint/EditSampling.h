#pragma once
// Two helpers the dialogs and the brush share: reading a bounded number from
// an edit box, and reading one pixel of a scaled copy of a small square grey
// image without building the copy.

#include <cstdint>

class TCustomEdit;

namespace GH {

// Reads the edit's text as a decimal integer into value: "", "-" and "-0"
// are 0; below minimum the text becomes the minimum, above maximum the
// maximum; text that is no integer (or leaves 32 bits) becomes the fallback,
// which is not clamped. A text it replaces is written back in decimal with the
// modified flag set. Answers the edit's modified flag afterwards (so it also
// reports what the user typed before).
bool readClampedInt(TCustomEdit* edit, int& value, int minimum, int maximum, int fallback);

// The value at (x, y) of the n × n image (n bytes a row) scaled by scale:
// the byte itself at 1, a bilinear blend in 1/256 weights when enlarging, the
// average of the covered box when reducing. Reducing needs (x, y) inside the
// scaled image.
uint8_t sampleScaled(int x, int y, double scale, const uint8_t* image, int n);

}  // namespace GH
