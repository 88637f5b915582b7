#pragma once
// The least forms of two picture-geometry dialogs: the canvas size
// (TPageSizeDialog) and the free rotation (TRotateDialog). Each is a
// stand-in dialog with OK ("OkButton") and Cancel ("CancelButton"); the
// callers read the fields after OK. Text that is no number reads as 0.

#include <cstdint>

#include "GString.h"
#include "StandInDialog.h"

class TPageSizeDialog : public StandInDialog {
    VCL_CLASS(TPageSizeDialog, StandInDialog)

public:
    // Fields "width", "height", "color" (RRGGBB in hex, white at the start)
    // and "anchor" (0 to 9 positions from top left down the columns; the
    // centre, 4, at the start).
    explicit TPageSizeDialog(TComponent* owner);

    void setSize(int width, int height);
    int width() const;
    int height() const;
    // 0x00RRGGBB; text that is no colour reads as 0.
    uint32_t color() const;
    int anchor() const;
};

class TRotateDialog : public StandInDialog {
    VCL_CLASS(TRotateDialog, StandInDialog)

public:
    // Fields "angle" (degrees, may have a fraction) and the check box "crop".
    explicit TRotateDialog(TComponent* owner);

    double angle() const;
    bool cropChecked() const;
    bool cropEnabled() const;
};
