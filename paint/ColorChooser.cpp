/*
 * Shows a colour by writing it into the pixels of the button's own face bitmaps, so the base
 * button draws it like any other face. The constructor clones the skin's phases and hands them to
 * the base; setColor then rewrites the swatch in the five faces before asking for a repaint.
 */
#include "ColorChooser.h"

#include <algorithm>
#include <cstring>

#include "GBitmap.h"
#include "GSkin.h"

namespace {

void paintSwatch(GBitmap* bitmap, uint32_t color)
{
    if (!bitmap || !bitmap->pixels())
        return;
    const GSize size = bitmap->getSize();
    // A face smaller than the swatch clips it: one 20 pixels wide gets columns 6 to 19 instead of
    // 6 to 24.
    const int right = std::min(size.width, CtColorChooser::kSwatchLeft + CtColorChooser::kSwatchWidth);
    const int bottom = std::min(size.height, CtColorChooser::kSwatchTop + CtColorChooser::kSwatchHeight);
    for (int y = CtColorChooser::kSwatchTop; y < bottom; ++y) {
        uint8_t* row = bitmap->pixels() + size_t(y) * size_t(size.width) * 4;
        for (int x = CtColorChooser::kSwatchLeft; x < right; ++x)
            std::memcpy(row + size_t(x) * 4, &color, 4);
    }
}

}  // namespace

CtColorChooser::CtColorChooser(GcContainer* owner, GSkin* skin) : GcButton(owner)
{
    if (const GButtonPhases* phases = skin ? skin->getButtonPhases("Color") : nullptr) {
        // Painting changes the bitmaps, so working on the skin's own phases would alter the skin.
        m_phases = phases->clone();
        setPhases(m_phases);
    }
    setOnClick(new GFunctor1_void<CtColorChooser, GcButton*>(this, &CtColorChooser::clickedButton));
}

CtColorChooser::~CtColorChooser()
{
    delete m_onChange;
    delete m_phases;
}

void CtColorChooser::setColor(uint32_t color)
{
    m_color = color;
    if (m_phases) {
        for (GBitmap* face : {m_phases->normal, m_phases->hot, m_phases->pressed, m_phases->disabled, m_phases->down})
            paintSwatch(face, color);
    }
    repaint();
}

void CtColorChooser::setOnChange(CbColorChooser* callback)
{
    delete m_onChange;
    m_onChange = callback;
}

void CtColorChooser::clickedButton(GcButton*) {}
