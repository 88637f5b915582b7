#pragma once
// The new-picture dialog: the picture's size in pixels, its two resolutions
// in dots per inch and the paper colour as six hex digits RRGGBB. A field
// that holds no whole number (or no colour) gives its start value.

#include <cstdint>

#include "StandInDialog.h"

class TNewDialog : public StandInDialog {
    VCL_CLASS(TNewDialog, StandInDialog)

public:
    explicit TNewDialog(TComponent* owner);

    int width() const;
    int height() const;
    int resolutionX() const;
    int resolutionY() const;
    // 0xRRGGBB.
    uint32_t paperColor() const;

private:
    int number(const char* name, int fallback) const;
};
