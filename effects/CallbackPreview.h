#pragma once
// An image whose rows an owner fills through a callback: while active it
// holds a 32-bit bitmap of its own size (blue, green, red and a fourth byte
// per pixel) and asks for every row again when it is redrawn or resized.

#include <cstdint>

#include "VclExtCtrls.h"

class TCallbackPreview : public TImage {
    VCL_CLASS(TCallbackPreview, TImage)

public:
    using RowCallback = void (*)(int row, uint8_t* pixels);

    explicit TCallbackPreview(TComponent* owner);

    // Set before activating.
    void setRowCallback(RowCallback callback) { m_callback = callback; }
    RowCallback rowCallback() const { return m_callback; }
    bool active() const { return m_active; }

    // A 32-bit bitmap of the control's size, then redraw.
    void activate();
    void deactivate() { m_active = false; }
    // Every row through the callback, then a repaint at once.
    void redraw();

protected:
    void BoundsChanged(bool moved, bool sized) override;

private:
    void fillRows();

    RowCallback m_callback = nullptr;
    bool m_active = false;
};
